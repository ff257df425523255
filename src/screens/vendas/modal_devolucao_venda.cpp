/*
 * Carries a sale's return from the choice of items to the stored record. The constructor builds a
 * first form, and carregar fetches the balances on the next turn of the event loop and builds it
 * again. Controls write into selecao_ and a few fields and then call atualizar, which repaints the
 * widgets from that state. confirmar checks the request, may wait for a supervisor, stores the
 * return and reads it back, and construirSucesso then takes the form's place. The caller's
 * callback is answered at most once, guarded by respondido_.
 */
#include "screens/vendas/modal_devolucao_venda.h"

#include <QCheckBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/navigation/app_keyboard_navigation.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "core/utils/plural.h"
#include "core/widgets/app_loading_indicator.h"
#include "core/widgets/app_toast.h"
#include "core/widgets/product_image_widget.h"
#include "providers/app_state_registry.h"
#include "providers/caixa_provider.h"
#include "providers/financeiro_provider.h"
#include "providers/produto_provider.h"
#include "providers/venda_provider.h"
#include "repositories/venda_repository.h"
#include "screens/admin_shared_widgets/supervisor_authorization_dialog.h"
#include "screens/main_layout/main_layout.h"
#include "screens/main_layout/module_access.h"
#include "screens/vendas/devolucao_venda_acoes.h"
#include "services/auth/guarda_de_acesso.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_check_box.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/leitor_codigo_guarda.h"
#include "widgets/list/app_flow_layout.h"

namespace {

// Kept as one constant because the chip's label, the test in motivoTexto and the placeholder
// chosen in atualizar must all agree on the same text.
const QString kMdOutroMotivo = QStringLiteral("Outro Motivo");

QLabel* mdRotulo(const QString& texto, const QString& css, const QString& nome = {}) {
  auto* l = new QLabel(texto);
  l->setStyleSheet(css);
  l->setWordWrap(true);
  if (!nome.isEmpty()) l->setObjectName(nome);
  return l;
}

// A heading on one line.
QLabel* mdTitulo(const QString& texto, const QString& css, const QString& nome = {}) {
  QLabel* l = mdRotulo(texto, css, nome);
  l->setWordWrap(false);
  return l;
}

QString mdDinheiro(qint64 c) { return CurrencyFormatter::formatCentavos(c); }
QString mdQtd(double q) { return MaskUtils::formatarQuantidade(q, 3, true); }

// Climbs from w itself through its parents to the first MainLayout. A null w, or one outside such
// a layout, gives null, and the constructor then works with only what the caller supplied.
AppStateRegistry* mdRegistro(QWidget* w) {
  for (QWidget* p = w; p; p = p->parentWidget())
    if (auto* layout = qobject_cast<MainLayout*>(p)) return layout->registry();
  return nullptr;
}

}  // namespace

// These texts are the chip labels and also the reason that gets stored, and atualizar finds the
// chosen chip by comparing them. The first one is selected when the dialog opens, so the order
// matters.
const QStringList& ModalDevolucaoVenda::motivos() {
  static const QStringList m = {QStringLiteral("Desistência do Cliente"),     QStringLiteral("Produto com Defeito"),
                                QStringLiteral("Produto Vencido / Avariado"), QStringLiteral("Troca por Outro Item"),
                                QStringLiteral("Erro de Lançamento no PDV"),  kMdOutroMotivo};
  return m;
}

// Each pair holds the label first and the stored code second. The codes reach the record as they
// are, and ModalDetalhesDevolucao matches on four of them, so changing one here means changing it
// there.
const QList<QPair<QString, QString>>& ModalDevolucaoVenda::formasReembolso() {
  static const QList<QPair<QString, QString>> f = {
      {QStringLiteral("Dinheiro Físico (Saída de Caixa)"), QStringLiteral("DINHEIRO")},
      {QStringLiteral("PIX / Transferência Bancária"), QStringLiteral("PIX")},
      {QStringLiteral("Crédito / Vale Troca do Cliente"), QStringLiteral("CREDITO_CLIENTE")},
      {QStringLiteral("Estorno de Crediário / Fiado"), QStringLiteral("ESTORNO_CREDIARIO")},
      {QStringLiteral("Apenas Devolução Física (Sem Estorno Financeiro)"), QStringLiteral("SEM_REEMBOLSO")}};
  return f;
}

ModalDevolucaoVenda* ModalDevolucaoVenda::abrir(QWidget* contexto, const std::optional<UsuarioDevolucao>& usuario,
                                                const VendaModel& venda, std::function<void(bool)> done,
                                                ModalDevolucaoVendaDeps deps) {
  // The dialog frees itself on close; the caller gets a pointer to use while it is open, not to
  // own.
  auto* d = new ModalDevolucaoVenda(contexto, usuario, venda, std::move(done), std::move(deps));
  d->openOver();
  return d;
}

ModalDevolucaoVenda::ModalDevolucaoVenda(QWidget* contexto, const std::optional<UsuarioDevolucao>& usuario,
                                         const VendaModel& venda, std::function<void(bool)> done,
                                         ModalDevolucaoVendaDeps deps)
    : AppOverlayDialog(contexto, 0.55, true),
      usuario_(usuario),
      venda_(venda),
      done_(std::move(done)),
      deps_(std::move(deps)),
      motivo_(motivos().first()) {
  setObjectName(QStringLiteral("ModalDevolucaoVenda"));
  setAttribute(Qt::WA_DeleteOnClose);
  setCardMaxWidth(820);
  // The registry only fills gaps: a dependency set by the caller is kept. Without a registry the
  // providers may remain null, which is why every later use tests them first.
  if (AppStateRegistry* r = mdRegistro(contexto)) {
    if (!deps_.vendas) deps_.vendas = r->as<VendaProvider>(HolderId::venda);
    if (!deps_.caixa) deps_.caixa = r->as<CaixaProvider>(HolderId::caixa);
    if (!deps_.produtos) deps_.produtos = r->as<ProdutoProvider>(HolderId::produto);
    if (!deps_.financeiro) deps_.financeiro = qobject_cast<FinanceiroProvider*>(r->existing(HolderId::financeiro));
  }
  if (!deps_.imprimirComprovante) deps_.imprimirComprovante = DevolucaoVendaAcoes::imprimirComprovante;
  if (!deps_.pedirSupervisor) {
    // Looked up from the widget the dialog was opened on and captured, so the handler does not
    // have to search again when a supervisor is needed.
    AppStateRegistry* registro = mdRegistro(contexto);
    deps_.pedirSupervisor = [registro](QWidget* ctx, const QString& mensagem, const AlvoDaLiberacao& alvo,
                                       std::function<void(std::optional<std::pair<QString, QString>>)> done) {
      solicitarAutorizacaoSuperior(
          ctx, ModuleAccess(registro), mensagem, QStringLiteral("Autorização de Devolução / Estorno"),
          QStringLiteral("devolucao_venda"),
          [done](std::optional<UsuarioDoTerminal> a) {
            // Reduces the approver to an id and name pair. No approver becomes nullopt, which
            // confirmar treats as a refusal. This done is the lambda's own parameter, not the
            // constructor's, which has already been moved into done_.
            done(a ? std::optional<std::pair<QString, QString>>({a->id, a->nome}) : std::nullopt);
          },
          alvo);
    };
  }
  // This layout lasts as long as the dialog. Only the one widget inside it is replaced, by
  // trocarConteudo.
  raiz_ = new QVBoxLayout(card());
  raiz_->setContentsMargins(0, 0, 0, 0);
  // Gives selecao_ the lines already at hand, with no balances yet, because construirPrincipal and
  // atualizar read from it straight away.
  selecao_.carregar(venda_.itens, {}, {}, venda_.formaPagamento, {}, venda_.descontoCentavos);
  construirPrincipal();
  // Deferred to the event loop so that the constructor and openOver can finish before the
  // repository is queried. With this as context, the call is dropped if the dialog is destroyed
  // first.
  QTimer::singleShot(0, this, [this] { carregar(); });
}

ModalDevolucaoVenda::~ModalDevolucaoVenda() = default;

void ModalDevolucaoVenda::done(int r) {
  // a click outside or Esc answers false, once
  if (!respondido_) {
    // Set before the callback runs, so a callback that closes the dialog again cannot be answered
    // twice.
    respondido_ = true;
    if (done_) done_(false);
  }
  AppOverlayDialog::done(r);
}

void ModalDevolucaoVenda::fechar(bool resultado) {
  if (!respondido_) {
    // The answer goes out before close(). If closing then leads to done(int), the flag is already
    // set and no false follows a true.
    respondido_ = true;
    if (done_) done_(resultado);
  }
  close();
}

// Reads what the form needs to know about earlier returns, then builds the form again. Typed notes
// and the chosen reason live in members, so they carry over to the new widgets.
void ModalDevolucaoVenda::carregar() {
  QList<VendaItemModel> itens = venda_.itens;
  QHash<QString, double> saldos;
  QHash<QString, double> devolvidos;
  QHash<QString, ProdutoModel> produtos;
  try {
    if (deps_.vendas) {
      VendaRepository& repo = deps_.vendas->repository();
      // A sale may arrive without its lines, as from a listing. They are fetched only then, and an
      // empty result leaves the list as it was.
      if (itens.isEmpty()) {
        if (auto v = repo.getById(venda_.id); v && !v->itens.isEmpty()) itens = v->itens;
      }
      saldos = repo.obterSaldoItensParaDevolucao(venda_.id);
      devolvidos = repo.obterQuantidadeJaDevolvida(venda_.id);
      produtos = repo.obterUnidadesDosItens(venda_.id);
    }
  } catch (const std::exception& e) {
    // A failure is logged and the form still comes up with whatever was read before it: if the
    // third query throws, the balances and returned quantities from the first two are kept.
    Log::warn(QStringLiteral("Erro ao carregar dados e saldo da venda para devolução: ") + QString::fromUtf8(e.what()));
  }
  venda_.itens = itens;
  selecao_.carregar(itens, saldos, devolvidos, venda_.formaPagamento, produtos, venda_.descontoCentavos);
  // Must be cleared before the rebuild: tabelaItens chooses between the loading indicator and the
  // rows by it, and atualizar keeps the confirm button off while it is set.
  carregando_ = false;
  construirPrincipal();
}

// Puts a new part in the dialog in place of the old one and takes the keyboard focus along. It
// first notes which widget had the focus, then swaps, then looks for its counterpart once the new
// part is visible.
void ModalDevolucaoVenda::trocarConteudo(QWidget* novo) {
  // the keys keep their place over the part built again (the sale's lines loaded, the success):
  // hiding the old part would hand them to whatever the window finds, or to nothing
  bool tinhaAsTeclas = !focusWidget();
  QString nome, texto;
  if (conteudo_) {
    if (QWidget* f = focusWidget(); f && conteudo_->isAncestorOf(f)) {
      tinhaAsTeclas = true;
      // The object name alone is not enough to find the widget again, since all reason chips are
      // called "motivoChip". The text tells "Produto com Defeito" from its neighbours.
      nome = f->objectName();
      texto = f->property("text").toString();
    }
    conteudo_->hide();
    // Deletion has to wait for the event loop: the swap to the success screen can start inside a
    // button press of this very part, and deleting it at once would destroy the button while its
    // handler is running.
    conteudo_->deleteLater();
  }
  conteudo_ = novo;
  raiz_->addWidget(novo);
  if (!tinhaAsTeclas) return;
  // once the new part is shown (the layout shows it on the next turn of the loop)
  QPointer<QWidget> parte = novo;
  QTimer::singleShot(0, this, [this, parte, nome, texto] {
    // By now the new part may be deleted or replaced by a later swap, or the dialog hidden. In
    // each case there is nothing to focus.
    if (!parte || parte != conteudo_ || !isVisible()) return;
    // A field of the new part that already has the focus keeps it.
    if (QWidget* f = focusWidget(); f && parte->isAncestorOf(f) && f->isVisible()) return;
    QWidget* alvo = nullptr;
    if (!nome.isEmpty())
      for (QWidget* w : parte->findChildren<QWidget*>(nome))
        if (w->isVisible() && w->isEnabled() && w->property("text").toString() == texto) {
          alvo = w;
          break;
        }
    // With no counterpart found, the part's opening field is tried, and after that an active
    // primary button. That last loop does not stop at the first match, so the last one wins.
    if (!alvo) alvo = AppKeyboardNavigation::openingField(parte);
    if (!alvo)
      for (AppButton* b : parte->findChildren<AppButton*>())
        if (b->isVisible() && b->isActive() && b->emphasisName() == QLatin1String("primary")) alvo = b;
    if (alvo) alvo->setFocus(Qt::OtherFocusReason);
  });
}

// Joins reason and note: "Produto com Defeito" with the note " riscado " gives "Produto com
// Defeito: riscado", and with a blank note just the reason. For the free reason the note stands
// alone, so the result can be empty, which confirmar turns down.
QString ModalDevolucaoVenda::motivoTexto() const {
  const QString obs = observacao_.trimmed();
  if (motivo_ == kMdOutroMotivo) return obs;
  return obs.isEmpty() ? motivo_ : motivo_ + QStringLiteral(": ") + obs;
}

void ModalDevolucaoVenda::escolherMotivo(const QString& motivo) {
  motivo_ = motivo;
  // Repainting is needed even when the same chip is clicked again: a checkable button unchecks
  // itself on that click, and atualizar puts the mark back.
  atualizar();
}

void ModalDevolucaoVenda::definirObservacao(const QString& texto) {
  observacao_ = texto;
  // The comparison avoids rewriting equal text, which would send the cursor to the end. setText
  // does not emit textEdited, so the handler on the field is not set off.
  if (observacaoEdit_ && observacaoEdit_->text() != texto) observacaoEdit_->setText(texto);
}

void ModalDevolucaoVenda::escolherForma(const QString& forma) {
  selecao_.escolherForma(forma);
  // Brings the dropdown in line when the choice comes from code. The pointer is null on the
  // success screen, where the dropdown no longer exists.
  if (forma_) forma_->setValue(forma);
  atualizar();
}

void ModalDevolucaoVenda::construirPrincipal() {
  // These lists point into the part about to be replaced. They are emptied before the new widgets
  // are added, otherwise atualizar would pair old rows with new lines.
  linhasUi_.clear();
  cartoesModo_.clear();
  chipsMotivo_.clear();
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("devolucaoPrincipal"));
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(24, 20, 24, 16);
  col->setSpacing(12);

  // header
  auto* topo = new QHBoxLayout;
  auto* titulos = new QVBoxLayout;
  auto* linhaTitulo = new QHBoxLayout;
  linhaTitulo->addWidget(mdTitulo(QStringLiteral("Devolução / Estorno de Venda #") + venda_.numeroVenda,
                                  QStringLiteral("font-size:18px;font-weight:800;color:#0F172A;"),
                                  QStringLiteral("devolucaoTitulo")));
  linhaTitulo->addWidget(mdTitulo(StatusVendaTexto::nome(venda_.status),
                                  QStringLiteral("background:#E0E7FF;color:#3730A3;border-radius:8px;padding:2px 8px;"
                                                 "font-size:11px;font-weight:700;")));
  linhaTitulo->addStretch(1);
  titulos->addLayout(linhaTitulo);
  const QString cliente =
      venda_.clienteNome && !venda_.clienteNome->isEmpty() ? *venda_.clienteNome : QStringLiteral("Consumidor Final");
  // One arg call fills all three values together, so a "%" followed by a digit in the client's
  // name is left as text.
  titulos->addWidget(mdRotulo(QStringLiteral("Realizada em %1 • Cliente: %2 • Total: %3")
                                  .arg(venda_.dataHora.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                                       cliente, mdDinheiro(venda_.totalCentavos)),
                              QStringLiteral("color:#475569;")));
  topo->addLayout(titulos, 1);
  auto* fecharBtn = new AppIconButton(QStringLiteral("close"), QStringLiteral("Fechar"), [this] { fechar(false); });
  fecharBtn->setObjectName(QStringLiteral("devolucaoFechar"));
  topo->addWidget(fecharBtn, 0, Qt::AlignTop);
  col->addLayout(topo);

  if (usuario_)
    col->addWidget(mdRotulo(QStringLiteral("Ação autorizada por: %1 (%2)").arg(usuario_->nome, usuario_->papel),
                            QStringLiteral("background:#DCFCE7;color:#166534;border-radius:8px;padding:8px;"),
                            QStringLiteral("devolucaoAutorizado")));
  // Built empty: atualizar supplies the text and hides the label when there is none.
  erroLabel_ = mdRotulo({}, QStringLiteral("background:#FEE2E2;color:#991B1B;border-radius:8px;padding:8px;"),
                        QStringLiteral("devolucaoErro"));
  col->addWidget(erroLabel_);

  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setMaximumHeight(460);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* corpo = new QWidget;
  auto* cv = new QVBoxLayout(corpo);
  cv->setContentsMargins(0, 0, 8, 0);
  cv->setSpacing(12);

  // mode cards
  auto* modos = new QHBoxLayout;
  // The order is relied upon: atualizar treats index 0 as the total return and the other as the
  // partial one.
  const QList<std::tuple<bool, QString, QString>> cartoes = {
      {true, QStringLiteral("Devolução Total da Venda"), QStringLiteral("Devolve todos os itens e cancela a venda")},
      {false, QStringLiteral("Devolução Parcial de Itens"),
       QStringLiteral("Escolha produtos e quantidades específicas")}};
  for (const auto& [total, titulo, sub] : cartoes) {
    auto* b = new QPushButton(titulo + QLatin1Char('\n') + sub);
    b->setObjectName(total ? QStringLiteral("modoTotal") : QStringLiteral("modoParcial"));
    b->setCheckable(true);
    b->setMinimumHeight(56);
    b->setStyleSheet(QStringLiteral(
        "QPushButton{text-align:left;padding:8px 12px;border:1px solid #E2E8F0;border-radius:10px;background:#FFFFFF;"
        "color:#0F172A;}QPushButton:checked{border:2px solid #2563EB;background:#EFF6FF;}"));
    // The copy total = total is there because a structured binding cannot be captured by name
    // before C++20. The clicked signal is emitted for user clicks but not for setChecked, so
    // repainting the cards does not call this handler again.
    connect(b, &QPushButton::clicked, this, [this, total = total] {
      selecao_.definirModoTotal(total);
      atualizar();
    });
    cartoesModo_ << b;
    modos->addWidget(b, 1);
  }
  cv->addLayout(modos);

  auto* secao = new QHBoxLayout;
  secao->addWidget(mdTitulo(QStringLiteral("ITENS A DEVOLVER / RETORNAR AO ESTOQUE"),
                            QStringLiteral("font-weight:800;color:#334155;")));
  // Decided once per build. The notice can therefore change when carregar brings the balances and
  // the form is built again, not while the user edits.
  if (selecao_.todosItensJaDevolvidos())
    secao->addWidget(mdTitulo(QStringLiteral("TODOS OS ITENS JÁ FORAM DEVOLVIDOS"),
                              QStringLiteral("background:#FEE2E2;color:#B91C1C;border-radius:6px;padding:2px 8px;"
                                             "font-size:11px;font-weight:700;")));
  secao->addStretch(1);
  cv->addLayout(secao);
  if (selecao_.todosItensJaDevolvidos())
    cv->addWidget(
        mdRotulo(QStringLiteral("Atenção: Todos os itens desta venda foram devolvidos em operações anteriores. "
                                "Não há saldo pendente para uma nova devolução."),
                 QStringLiteral("background:#FEF3C7;color:#92400E;border-radius:8px;padding:8px;"),
                 QStringLiteral("devolucaoAvisoTodos")));
  cv->addWidget(tabelaItens());

  // reason
  cv->addWidget(mdRotulo(QStringLiteral("MOTIVO DA DEVOLUÇÃO"), QStringLiteral("font-weight:800;color:#334155;")));
  // the chips wrap within the dialog's width
  auto* chipsHost = new QWidget;
  auto* chips = new AppFlowLayout(chipsHost, 6);
  for (const QString& m : motivos()) {
    auto* c = new QPushButton(m);
    c->setCheckable(true);
    c->setObjectName(QStringLiteral("motivoChip"));
    c->setStyleSheet(
        QStringLiteral("QPushButton{padding:4px 10px;border:1px solid #CBD5E1;border-radius:12px;background:#FFFFFF;"
                       "color:#334155;}QPushButton:checked{background:#2563EB;color:#FFFFFF;border-color:#2563EB;}"));
    connect(c, &QPushButton::clicked, this, [this, m] { escolherMotivo(m); });
    chipsMotivo_ << c;
    chips->addWidget(c);
  }
  cv->addWidget(chipsHost);
  // Starts from observacao_, so a note typed while the items were loading survives the rebuild.
  observacaoEdit_ = new QLineEdit(observacao_);
  observacaoEdit_->setObjectName(QStringLiteral("devolucaoObservacao"));
  observacaoEdit_->setMinimumHeight(44);
  // Stores the note without a repaint, as nothing drawn by atualizar depends on its content.
  connect(observacaoEdit_, &QLineEdit::textEdited, this, [this](const QString& t) { observacao_ = t; });
  // the refund's means and the cash register follow the note: Enter goes on to them, and the
  // cancellation is confirmed by its button (or Enter from the last of them)
  AppKeyboardNavigation::enterConfirmaNoFim(observacaoEdit_, [this] { confirmar(); });
  cv->addWidget(observacaoEdit_);
  cv->addWidget(secaoReembolso());
  cv->addStretch(1);
  scroll->setWidget(corpo);
  col->addWidget(scroll, 1);

  // Created in both modes; atualizar shows it only for a total return with something left to
  // return.
  avisoCancelamento_ = mdRotulo(
      QStringLiteral("Devolução total: a venda #%1 será CANCELADA, todos os itens voltam ao estoque e o valor é "
                     "estornado. Para devolver só alguns itens, escolha \"Devolução Parcial de Itens\".")
          .arg(venda_.numeroVenda),
      QStringLiteral("background:#FEF2F2;color:#991B1B;border:1px solid #FECACA;border-radius:8px;padding:8px;"
                     "font-weight:700;"),
      QStringLiteral("devolucaoAvisoCancelamento"));
  avisoCancelamento_->setWordWrap(true);
  col->addWidget(avisoCancelamento_);

  // footer
  auto* rodape = new QHBoxLayout;
  auto* resumo = new QVBoxLayout;
  contagem_ = mdRotulo({}, QStringLiteral("color:#475569;"), QStringLiteral("devolucaoContagem"));
  totalLabel_ =
      mdRotulo({}, QStringLiteral("font-size:16px;font-weight:800;color:#B91C1C;"), QStringLiteral("devolucaoTotal"));
  resumo->addWidget(contagem_);
  resumo->addWidget(totalLabel_);
  rodape->addLayout(resumo, 1);
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), [this] { fechar(false); });
  cancelar->setObjectName(QStringLiteral("devolucaoCancelar"));
  rodape->addWidget(cancelar);
  confirmar_ = AppButton::danger(QStringLiteral("Confirmar Devolução de Itens"), [this] { confirmar(); });
  confirmar_->setObjectName(QStringLiteral("devolucaoConfirmar"));
  rodape->addWidget(confirmar_);
  col->addLayout(rodape);
  // The swap comes first and the repaint second. Up to here the counters, totals and check marks
  // are blank, and atualizar fills them from selecao_.
  trocarConteudo(w);
  atualizar();
}

// Builds the header row and one row per line of the sale. While loading, or for a sale without
// lines, it stops early with a single message and linhasUi_ stays empty. The check box for all
// items is created before either exit because atualizar uses it in every case.
QWidget* ModalDevolucaoVenda::tabelaItens() {
  auto* t = new QFrame;
  t->setObjectName(QStringLiteral("devolucaoItens"));
  t->setStyleSheet(QStringLiteral("#devolucaoItens{border:1px solid #E2E8F0;border-radius:10px;background:#FFFFFF;}"));
  corpoItens_ = new QVBoxLayout(t);
  corpoItens_->setContentsMargins(10, 8, 10, 8);
  corpoItens_->setSpacing(4);
  auto* cab = new QHBoxLayout;
  marcarTodos_ = new AppCheckBox;
  marcarTodos_->setObjectName(QStringLiteral("devolucaoMarcarTodos"));
  connect(marcarTodos_, &QCheckBox::clicked, this, [this](bool v) {
    selecao_.marcarTodos(v);
    atualizar();
  });
  cab->addWidget(marcarTodos_);
  const QString css = QStringLiteral("font-size:11px;font-weight:700;color:#64748B;");
  cab->addWidget(mdRotulo(QStringLiteral("PRODUTO"), css), 5);
  cab->addWidget(mdRotulo(QStringLiteral("SALDO DISPONÍVEL"), css), 2);
  cab->addWidget(mdRotulo(QStringLiteral("QTD A DEVOLVER"), css), 3);
  auto* v = mdRotulo(QStringLiteral("VALOR ESTORNO"), css);
  v->setAlignment(Qt::AlignRight);
  cab->addWidget(v, 2);
  corpoItens_->addLayout(cab);
  if (carregando_) {
    corpoItens_->addWidget(new AppLoadingIndicator(QStringLiteral("Carregando itens da venda...")));
    return t;
  }
  if (selecao_.linhas().isEmpty()) {
    corpoItens_->addWidget(mdRotulo(QStringLiteral("Nenhum item encontrado nesta venda."),
                                    QStringLiteral("color:#64748B;"), QStringLiteral("devolucaoSemItens")));
    return t;
  }
  // The index i ties together the line in selecao_, the entry in linhasUi_ and the handlers below.
  // Rows must be added in this order without skipping any, or a click would change another item.
  for (int i = 0; i < selecao_.linhas().size(); ++i) {
    // The reference serves only while the row is built. The handlers capture i instead, since
    // selecao_ may replace its lines when it is loaded again.
    const DevolucaoSelecao::Linha& l = selecao_.linhas().at(i);
    const bool comSaldo = selecao_.temSaldo(i);
    LinhaUi ui;
    auto* linha = new QFrame;
    linha->setObjectName(QStringLiteral("devolucaoLinha"));
    ui.linha = linha;
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(4, 6, 4, 6);
    ui.check = new AppCheckBox;
    ui.check->setEnabled(comSaldo);
    connect(ui.check, &QCheckBox::clicked, this, [this, i] {
      // Flips the state kept in selecao_; atualizar then sets the box from that state, so the two
      // agree even if the selection ends up different from what the click suggested.
      selecao_.alternarItem(i);
      atualizar();
    });
    h->addWidget(ui.check);
    ProductImageWidget::Options io;
    io.imageRef = l.item.fotoPath.value_or(QString());
    io.width = 34;
    io.height = 34;
    auto* foto = new ProductImageWidget(io);
    if (!comSaldo) {
      auto* esmaecer = new QGraphicsOpacityEffect(foto);
      esmaecer->setOpacity(0.4);
      foto->setGraphicsEffect(esmaecer);
    }
    h->addWidget(foto);
    auto* desc = new QVBoxLayout;
    auto* dl = new QHBoxLayout;
    auto* nome = mdRotulo(l.item.descricaoProduto,
                          comSaldo ? QStringLiteral("font-weight:700;color:#0F172A;")
                                   : QStringLiteral("font-weight:700;color:#94A3B8;text-decoration:line-through;"));
    dl->addWidget(nome, 1);
    // Three cases: nothing left gives "Já Devolvido"; 2 of 5 returned gives "Devolvido: 2 •
    // Restam: 3"; a line never returned gets no badge.
    if (!comSaldo) {
      ui.badge = mdRotulo(QStringLiteral("Já Devolvido"),
                          QStringLiteral("background:#F1F5F9;color:#64748B;border-radius:6px;padding:1px 6px;"
                                         "font-size:10px;"));
    } else if (l.jaDevolvido > 0) {
      ui.badge = mdRotulo(QStringLiteral("Devolvido: %1 • Restam: %2").arg(mdQtd(l.jaDevolvido), mdQtd(l.saldo)),
                          QStringLiteral("background:#FEF3C7;color:#92400E;border-radius:6px;padding:1px 6px;"
                                         "font-size:10px;"));
    }
    if (ui.badge) {
      ui.badge->setObjectName(QStringLiteral("devolucaoBadge"));
      ui.badge->setWordWrap(false);
      dl->addWidget(ui.badge);
    }
    desc->addLayout(dl);
    desc->addWidget(mdRotulo(
        QStringLiteral("Cód: %1 • Unit: %2").arg(l.item.codigoProduto, mdDinheiro(l.item.precoUnitarioCentavos)),
        QStringLiteral("color:#64748B;font-size:11px;")));
    h->addLayout(desc, 5);
    auto* saldoCol = new QVBoxLayout;
    auto* saldo = mdRotulo(mdQtd(l.saldo) + QLatin1Char(' ') + l.unidade,
                           l.jaDevolvido > 0 && comSaldo ? QStringLiteral("font-weight:700;color:#D97706;")
                                                         : QStringLiteral("font-weight:700;color:#0F172A;"));
    saldo->setObjectName(QStringLiteral("devolucaoSaldo"));
    saldoCol->addWidget(saldo);
    saldoCol->addWidget(mdRotulo(QStringLiteral("de %1 vendidas").arg(mdQtd(l.item.quantidade)),
                                 QStringLiteral("color:#94A3B8;font-size:11px;")));
    h->addLayout(saldoCol, 2);
    auto* qbox = new QHBoxLayout;
    auto* menos = new AppIconButton(QStringLiteral("remove"), QStringLiteral("Diminuir quantidade"), [this, i] {
      // The step is passed to selecao_, and the field shows whatever textoCampo holds afterwards,
      // so the button itself does no arithmetic on the text.
      selecao_.ajustarQuantidade(i, -1);
      atualizar();
    });
    menos->setObjectName(QStringLiteral("devolucaoMenos"));
    menos->setEnabled(comSaldo);
    ui.quantidade = new QLineEdit(l.textoCampo);
    ui.quantidade->setObjectName(QStringLiteral("devolucaoQuantidade"));
    ui.quantidade->setMaximumWidth(80);
    ui.quantidade->setAlignment(Qt::AlignCenter);
    ui.quantidade->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    ui.quantidade->setEnabled(comSaldo);
    // textEdited reports typing only. With textChanged, the setText in atualizar would come back
    // here and be taken for user input.
    connect(ui.quantidade, &QLineEdit::textEdited, this, [this, i](const QString& t) {
      selecao_.digitarQuantidade(i, t);
      atualizar();
    });
    // a code scanned into the quantity is no quantity: the earlier one comes back
    LeitorCodigoGuarda::instalar(ui.quantidade, [this, i, campo = ui.quantidade](const QString& t) {
      // setText does not emit textEdited, so the restored quantity has to be handed to selecao_ as
      // well. The field is captured as a pointer of its own because ui is local to this pass of
      // the loop.
      campo->setText(t);
      selecao_.digitarQuantidade(i, t);
      atualizar();
    });
    auto* mais = new AppIconButton(QStringLiteral("add"), QStringLiteral("Aumentar quantidade"), [this, i] {
      selecao_.ajustarQuantidade(i, 1);
      atualizar();
    });
    mais->setObjectName(QStringLiteral("devolucaoMais"));
    mais->setEnabled(comSaldo);
    qbox->addWidget(menos);
    qbox->addWidget(ui.quantidade);
    qbox->addWidget(mais);
    h->addLayout(qbox, 3);
    ui.valor = mdRotulo({}, QStringLiteral("font-weight:700;color:#B91C1C;"), QStringLiteral("devolucaoValorLinha"));
    ui.valor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(ui.valor, 2);
    // A copy goes into the list, so every pointer in ui must be set before this line.
    linhasUi_ << ui;
    corpoItens_->addWidget(linha);
  }
  return t;
}

QWidget* ModalDevolucaoVenda::secaoReembolso() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(mdRotulo(QStringLiteral("FORMA DE REEMBOLSO / ESTORNO FINANCEIRO"),
                        QStringLiteral("font-weight:800;color:#334155;")));
  AppDropdown::Options o;
  o.label = QStringLiteral("Meio de Devolução Financeira");
  o.value = selecao_.formaReembolso();
  // The pair is turned round here: the dropdown item takes the code as its value and the label as
  // its text.
  for (const auto& [rotuloForma, valor] : formasReembolso()) o.items << AppDropdownItem{valor, rotuloForma, {}};
  o.onChanged = [this](const QVariant& valor) {
    // An invalid value means no choice was made, and the current refund form is kept.
    if (!valor.isValid()) return;
    selecao_.escolherForma(valor.toString());
    atualizar();
  };
  forma_ = new AppDropdown(o);
  forma_->setObjectName(QStringLiteral("devolucaoForma"));
  v->addWidget(forma_);
  caixaCheck_ = new AppCheckBox;
  caixaCheck_->setObjectName(QStringLiteral("devolucaoCaixa"));
  connect(caixaCheck_, &QCheckBox::clicked, this, [this](bool marcado) {
    selecao_.definirDevolverAoCaixa(marcado);
    atualizar();
  });
  v->addWidget(caixaCheck_);
  return w;
}

// The one place that paints the form from the state. It only sets properties of existing widgets,
// so it can run after each edit without losing focus or cursor. It does nothing once the success
// screen is up or while there is no confirm button.
void ModalDevolucaoVenda::atualizar() {
  if (sucesso_ || !confirmar_) return;
  if (erroLabel_) {
    // An error from confirmar takes precedence over the selection's own notice and stays until a
    // later attempt passes the checks and clears it.
    const QString texto = erro_.isEmpty() ? selecao_.aviso() : erro_;
    erroLabel_->setText(texto);
    erroLabel_->setVisible(!texto.isEmpty());
  }
  // Bounded by both lists, since linhasUi_ is empty while loading although selecao_ may already
  // have lines.
  for (int i = 0; i < linhasUi_.size() && i < selecao_.linhas().size(); ++i) {
    const auto& l = selecao_.linhas().at(i);
    LinhaUi& ui = linhasUi_[i];
    ui.check->setChecked(l.selecionada);
    // Written only when it differs: setting the same text again would move the cursor to the end
    // in the middle of typing.
    if (ui.quantidade->text() != l.textoCampo) ui.quantidade->setText(l.textoCampo);
    const qint64 v = selecao_.valorLinha(i);
    ui.valor->setText(v > 0 ? mdDinheiro(v) : QStringLiteral("R$ 0,00"));
    ui.linha->setStyleSheet(l.selecionada ? QStringLiteral("#devolucaoLinha{background:#EFF6FF;border-radius:8px;}")
                                          : QStringLiteral("#devolucaoLinha{background:transparent;}"));
  }
  if (marcarTodos_) {
    marcarTodos_->setChecked(selecao_.todosSelecionados());
    marcarTodos_->setEnabled(!carregando_ && !selecao_.todosItensJaDevolvidos());
  }
  // For a total return index 0 gives true == true and index 1 gives false == true, so only the
  // first is checked. For a partial one the results swap.
  for (int i = 0; i < cartoesModo_.size(); ++i) cartoesModo_.at(i)->setChecked((i == 0) == selecao_.isTotal());
  for (QPushButton* c : chipsMotivo_) c->setChecked(c->text() == motivo_);
  if (observacaoEdit_)
    observacaoEdit_->setPlaceholderText(motivo_ == kMdOutroMotivo
                                            ? QStringLiteral("Descreva detalhadamente o motivo da devolução...")
                                            : QStringLiteral("Observações adicionais (opcional)..."));
  if (caixaCheck_) {
    // Only a cash refund can leave the register, so the box is hidden for the other forms. Without
    // a provider the register counts as closed, and the label says that none is open.
    const bool dinheiroForma = selecao_.formaReembolso() == DevolucaoSelecao::kDinheiro;
    caixaCheck_->setVisible(dinheiroForma);
    caixaCheck_->setChecked(selecao_.devolverAoCaixa());
    std::optional<CaixaModel> caixa;
    if (deps_.caixa) caixa = deps_.caixa->caixaAtual();
    if (caixa && caixa->isAberto()) {
      caixaCheck_->setText(QStringLiteral("Registrar saída/estorno no Caixa #%1 Aberto").arg(caixa->rotulo()));
      caixaCheck_->setStyleSheet({});
    } else {
      caixaCheck_->setText(QStringLiteral("Nenhum caixa aberto no momento para saída física"));
      caixaCheck_->setStyleSheet(QStringLiteral("color:#DC2626;"));
    }
  }
  if (avisoCancelamento_) avisoCancelamento_->setVisible(selecao_.isTotal() && !selecao_.todosItensJaDevolvidos());
  contagem_->setText(
      QStringLiteral("%1 item(ns) selecionado(s) para devolução").arg(selecao_.totalItensDevolvidosCount()));
  totalLabel_->setText(QStringLiteral("Total a Estornar: ") + mdDinheiro(selecao_.valorTotalEstornoCentavos()));
  // Being in progress outranks the mode, so the label reads "Processando..." for both kinds of
  // return until processando_ is cleared.
  confirmar_->setLabel(processando_         ? QStringLiteral("Processando...")
                       : selecao_.isTotal() ? QStringLiteral("Confirmar Cancelamento e Estorno")
                                            : QStringLiteral("Confirmar Devolução de Itens"));
  confirmar_->setActionEnabled(!processando_ && !carregando_ && selecao_.podeConfirmar());
}

// Checks the request, fills the record, obtains approval where required, stores it and verifies
// it. When a supervisor approves, it is called again and runs from the top, so every check is made
// afresh on the second pass.
void ModalDevolucaoVenda::confirmar() {
  // Repeats the conditions that disable the button, because Enter in the note field and the
  // approval callback get here without it.
  if (processando_ || carregando_ || !selecao_.podeConfirmar()) return;
  const QString motivo = motivoTexto();
  // Empty only for the free reason with a blank note; the listed reasons supply their own text.
  if (motivo.isEmpty()) {
    erro_ = QStringLiteral("Informe o motivo da devolução.");
    atualizar();
    return;
  }
  const QList<ItemDevolucaoModel> itens = selecao_.itensParaDevolucao(motivo);
  if (itens.isEmpty()) {
    erro_ = QStringLiteral("Selecione ao menos um item com quantidade maior que zero.");
    atualizar();
    return;
  }
  std::optional<CaixaModel> caixa;
  if (deps_.caixa) caixa = deps_.caixa->caixaAtual();
  const bool caixaAberto = caixa && caixa->isAberto();
  const bool emDinheiro = selecao_.formaReembolso() == DevolucaoSelecao::kDinheiro;
  // An open register is required only when cash is to come out of it. Cash with the box unticked,
  // or another refund form, goes through without one.
  if (emDinheiro && selecao_.devolverAoCaixa() && !caixaAberto) {
    erro_ = QStringLiteral("Nenhum caixa aberto encontrado para registrar o estorno em dinheiro.");
    atualizar();
    return;
  }
  // Set before any call that leaves this method, so that a second confirmation arriving in the
  // meantime stops at the first line.
  processando_ = true;
  erro_.clear();
  atualizar();

  DevolucaoVendaModel d;
  d.vendaId = venda_.id;
  d.numeroVenda = venda_.numeroVenda;
  if (usuario_) {
    d.usuarioId = usuario_->id;
    d.usuarioNome = usuario_->nome;
    if (!usuario_->autorizadorId.isEmpty()) {
      d.autorizadorId = usuario_->autorizadorId;
      d.autorizadorNome = usuario_->autorizadorNome;
    }
  }
  d.formaReembolso = selecao_.formaReembolso();
  // The box is meaningful for cash alone. Its state may still be set in selecao_ when another form
  // is chosen, so the form is tested as well.
  d.devolverAoCaixa = emDinheiro && selecao_.devolverAoCaixa();
  // Prefers the register open now and falls back to the one the sale was made on. It is filled in
  // for every refund form, so devolverAoCaixa is what tells whether the register is involved.
  d.caixaId = caixaAberto ? std::optional<QString>(caixa->id) : venda_.caixaId;
  d.isTotal = selecao_.isTotal();
  d.itens = itens;
  d.motivo = motivo;
  // The record asks for the full amount to be refunded. What was really paid or left owing is
  // taken from the stored record afterwards.
  d.valorTotalCentavos = selecao_.valorTotalEstornoCentavos();
  d.valorReembolsadoCentavos = d.valorTotalCentavos;

  // The calls below go out to providers and callbacks, during which the dialog may be closed and
  // deleted. self is tested after them before any member is touched.
  QPointer<ModalDevolucaoVenda> self(this);
  // what the user may not return alone is released for this sale and this amount, now that both are
  // known; a release given for another sale or a smaller amount is not spent here
  const double valor = static_cast<double>(d.valorTotalCentavos) / 100.0;
  // An approval covers exactly one amount: granted for 5000 cents, it is not reused for 8000, nor
  // for 3000, because any difference asks the guard again. On the pass after approval both values
  // match and the question is skipped.
  if (d.autorizadorId.value_or(QString()).isEmpty() || liberadoCentavos_ != d.valorTotalCentavos) {
    if (const std::optional<QString> recusa = GuardaDeAcesso::recusa({.codigo = QStringLiteral("SALE_RETURN"),
                                                                      .descricao = QStringLiteral("efetuar devoluções"),
                                                                      .parametroLimite = GuardaDeAcesso::kTetoEstorno,
                                                                      .valor = valor})) {
      const QString pedido =
          QStringLiteral("a devolução de %1 da Venda #%2 (%3)")
              .arg(mdDinheiro(d.valorTotalCentavos), venda_.numeroVenda, GuardaDeAcesso::comoOracao(*recusa));
      const qint64 centavos = d.valorTotalCentavos;
      // The answer comes later through the callback, so the method returns with processando_ still
      // set, which keeps the form from being confirmed again while the request is pending.
      deps_.pedirSupervisor(this, pedido, {venda_.id, valor, GuardaDeAcesso::kTetoEstorno},
                            [self, centavos](std::optional<std::pair<QString, QString>> aprovador) {
                              if (!self) return;
                              // Has to be cleared before confirmar is called below, which would
                              // otherwise return at its first check. After a refusal it makes the
                              // button usable again.
                              self->processando_ = false;
                              if (!aprovador) {
                                self->atualizar();
                                return;
                              }
                              if (!self->usuario_) self->usuario_ = UsuarioDevolucao{};
                              self->usuario_->autorizadorId = aprovador->first;
                              self->usuario_->autorizadorNome = aprovador->second;
                              // Records the amount the supervisor was asked about, captured with
                              // the request, and not one computed again now.
                              self->liberadoCentavos_ = centavos;
                              self->confirmar();
                            });
      return;
    }
  }
  try {
    // A missing provider counts as a failure and gets the general message below, since there is no
    // provider error to show.
    const bool ok = deps_.vendas && deps_.vendas->processarDevolucao(d);
    if (!self) return;
    if (!ok) {
      std::optional<QString> e;
      if (deps_.vendas) e = deps_.vendas->erro();
      erro_ = e && !e->isEmpty() ? *e : QStringLiteral("Falha ao processar devolução.");
      // Cleared together with showing the error, so the user can correct the form and try again
      // with the selection intact.
      processando_ = false;
      atualizar();
      return;
    }
  } catch (const std::exception& e) {
    if (!self) return;
    erro_ = QStringLiteral("Erro: ") + QString::fromUtf8(e.what());
    processando_ = false;
    atualizar();
    return;
  }
  // each reload on its own: a failure of one leaves the others
  for (const auto& recarregar : QList<std::function<void()>>{[this] {
                                                               if (deps_.caixa) deps_.caixa->carregarCaixaAberto();
                                                             },
                                                             [this] {
                                                               if (deps_.produtos) deps_.produtos->carregarProdutos();
                                                             },
                                                             [this] {
                                                               // a refund owed is a payable; a credit
                                                               // note may settle a receivable
                                                               if (!deps_.financeiro) return;
                                                               deps_.financeiro->carregarContasPagar();
                                                               deps_.financeiro->carregarContasReceber();
                                                             }}) {
    try {
      recarregar();
    } catch (const std::exception& e) {
      // Logged and not shown, because the return is already stored by now: a stale list elsewhere
      // must not look like a failed return.
      Log::warn(QStringLiteral("[DEVOLUCAO] Recarga após a devolução falhou: ") + QString::fromUtf8(e.what()));
    }
    // A reload may notify other parts of the program and end with this dialog deleted. The next
    // reload captures this, so the loop must not go on.
    if (!self) return;
  }
  // the success screen tells what was stored (a refund left owed says so), not what was asked
  // and only once it is read back: a return that cannot be found is no success
  std::optional<DevolucaoVendaModel> lida;
  try {
    // The provider cannot be null here, since a missing one ended the method earlier. The match is
    // by id because the same sale may have earlier returns.
    for (const DevolucaoVendaModel& g : deps_.vendas->repository().getDevolucoesPorVenda(venda_.id))
      if (g.id == d.id) lida = g;
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[DEVOLUCAO] Devolução gravada não relida: ") + QString::fromUtf8(e.what()));
  }
  processando_ = false;
  if (!lida) {
    // A failed read ends here as well. The text asks for a look at the history first, because the
    // provider had reported success and a repeat could register the return twice.
    erro_ = QStringLiteral(
        "A devolução não foi encontrada depois de gravada. Confira o histórico da venda antes de "
        "repetir a operação.");
    atualizar();
    return;
  }
  // construirSucesso reads registrada_ without testing it, so it is set first. From sucesso_ on,
  // atualizar leaves the widgets alone.
  registrada_ = lida;
  sucesso_ = true;
  construirSucesso();
}

// Builds the final screen from the record read back and drops the form. registrada_ must hold a
// value.
void ModalDevolucaoVenda::construirSucesso() {
  const DevolucaoVendaModel& d = *registrada_;
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("devolucaoSucesso"));
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(32, 28, 32, 24);
  col->setSpacing(12);
  auto* titulo = mdRotulo(
      d.isTotal ? QStringLiteral("Venda Cancelada & Estornada!") : QStringLiteral("Devolução Registrada com Sucesso!"),
      QStringLiteral("font-size:20px;font-weight:800;color:#166534;"), QStringLiteral("devolucaoSucessoTitulo"));
  titulo->setAlignment(Qt::AlignCenter);
  col->addWidget(titulo);
  QString texto;
  // A completed refund states the amount paid. Otherwise a positive pending amount is announced as
  // owed, and with nothing pending the client is told that no money is due.
  if (d.statusReembolso == QStringLiteral("CONCLUIDO"))
    texto = QStringLiteral("Os itens retornaram ao estoque e o estorno financeiro de %1 foi concluído.")
                .arg(mdDinheiro(d.valorReembolsadoCentavos));
  else if (d.valorPendenteCentavos > 0)
    texto = QStringLiteral(
                "Os itens retornaram ao estoque. O reembolso de %1 ficou pendente em Contas a Pagar, "
                "aguardando saída em caixa aberto.")
                .arg(mdDinheiro(d.valorPendenteCentavos));
  else
    texto = QStringLiteral("Os itens retornaram ao estoque. Não há valor a reembolsar ao cliente.");
  auto* t = mdRotulo(texto, QStringLiteral("color:#334155;font-size:13px;"), QStringLiteral("devolucaoSucessoTexto"));
  t->setAlignment(Qt::AlignCenter);
  col->addWidget(t);
  auto* resumo = new QFrame;
  resumo->setObjectName(QStringLiteral("devolucaoResumo"));
  resumo->setStyleSheet(
      QStringLiteral("#devolucaoResumo{background:#F8FAFC;border:1px solid #E2E8F0;border-radius:10px;}"));
  auto* rv = new QVBoxLayout(resumo);
  const QString situacao = d.statusReembolso == QStringLiteral("CONCLUIDO")
                               ? QStringLiteral("Concluído")
                               : QStringLiteral("Pendente (%1 a pagar)").arg(mdDinheiro(d.valorPendenteCentavos));
  for (const auto& [r, v] : QList<QPair<QString, QString>>{
           {QStringLiteral("Venda Original:"), QStringLiteral("#") + d.numeroVenda},
           {QStringLiteral("Forma de Reembolso:"), d.formaReembolso},
           {QStringLiteral("Itens Devolvidos:"),
            Plural::contagem(d.itens.size(), QStringLiteral("produto"), QStringLiteral("produtos"))},
           {QStringLiteral("Total Estornado:"), mdDinheiro(d.valorTotalCentavos)},
           {QStringLiteral("Situação do Reembolso:"), situacao}}) {
    auto* h = new QHBoxLayout;
    h->addWidget(mdRotulo(r, QStringLiteral("color:#64748B;")));
    auto* valor = mdRotulo(v, QStringLiteral("font-weight:700;color:#0F172A;"));
    valor->setAlignment(Qt::AlignRight);
    h->addWidget(valor);
    rv->addLayout(h);
  }
  col->addWidget(resumo);
  auto* botoes = new QHBoxLayout;
  auto* imprimir = AppButton::secondary(QStringLiteral("Imprimir Comprovante"), [this] {
    if (!registrada_) return;
    // Prints the stored record, so the receipt agrees with the screen. Client and user names come
    // from the sale and the session, empty when absent.
    deps_.imprimirComprovante(this, *registrada_, venda_.clienteNome.value_or(QString()),
                              usuario_ ? usuario_->nome : QString());
  });
  imprimir->setObjectName(QStringLiteral("devolucaoImprimir"));
  imprimir->setIconName(QStringLiteral("print"));
  // Reports true to the caller, whereas the form's close and cancel buttons report false.
  auto* concluir = AppButton::primary(QStringLiteral("Concluir & Fechar"), [this] { fechar(true); });
  concluir->setObjectName(QStringLiteral("devolucaoConcluir"));
  botoes->addWidget(imprimir);
  botoes->addStretch(1);
  botoes->addWidget(concluir);
  col->addLayout(botoes);
  // These widgets go away with the form. Null pointers let the checks in atualizar, escolherForma
  // and definirObservacao hold if one of them is called later.
  confirmar_ = nullptr;
  erroLabel_ = nullptr;
  marcarTodos_ = nullptr;
  caixaCheck_ = nullptr;
  observacaoEdit_ = nullptr;
  forma_ = nullptr;
  linhasUi_.clear();
  cartoesModo_.clear();
  chipsMotivo_.clear();
  // Comes last, once no member list or tested pointer leads to the old form, which this call hides
  // and schedules for deletion.
  trocarConteudo(w);
}
