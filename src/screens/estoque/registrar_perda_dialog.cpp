/*
 * Runs the form that takes stock out of, or puts it into, one warehouse for one product, then
 * shows a receipt that can be printed. Choosing a product or warehouse queries the balance again,
 * while choosing a reason sets the adjustment type, which decides the sign of the change and
 * whether the balance limits it. Handlers change the state and then call redesenhar(), which
 * copies it to the widgets. Saving goes through solicitarConfirmacao(), which checks the input,
 * then executarAjuste(), which writes, and mostrarSucesso(), which needs the stored record.
 * inicializar() must run before a warehouse or reason is available.
 */
#include "screens/estoque/registrar_perda_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/mask_utils.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "models/ajuste_estoque_politicas.h"
#include "providers/ajuste_estoque_provider.h"
#include "providers/armazem_provider.h"
#include "providers/estoque_provider.h"
#include "providers/produto_provider.h"
#include "services/printing/impressao_service.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_product_search_autocomplete.h"
#include "widgets/impressao/aviso_falha_impressao.h"

namespace {

QLabel* rpRotulo(const QString& texto, QWidget* parent = nullptr) {
  auto* l = new QLabel(texto, parent);
  l->setStyleSheet(QStringLiteral("color:#334155; font-size:12px; font-weight:600;"));
  return l;
}

// Set on the content widget, so the rules reach the input fields below it without styling each
// one.
QString rpEstiloCampo() {
  return QStringLiteral(
      "QLineEdit, QComboBox, QPlainTextEdit{border:1px solid #CBD5E1; border-radius:8px; padding:6px 8px;"
      " background:white; font-size:13px; min-height:22px;}");
}

// Returns the value label for the caller to fill later. The label is created without a parent and
// gets one when the grid takes it, so the grid must already belong to a widget.
QLabel* rpLinhaResumo(QGridLayout* g, int linha, const QString& titulo) {
  g->addWidget(rpRotulo(titulo), linha, 0);
  auto* v = new QLabel;
  v->setStyleSheet(QStringLiteral("color:#0F172A; font-size:13px; font-weight:700;"));
  g->addWidget(v, linha, 1, Qt::AlignRight);
  return v;
}

}  // namespace

// Returns nullptr when the permission check refuses, so callers must test the result. The mode
// picks the wording of that check, and deps is moved into the content only after the check has
// used it.
AppDialog* RegistrarPerdaDialog::abrir(QWidget* context, bool modoPerda, EstoqueDependencias deps) {
  if (!deps.verificar(
          context, QStringLiteral("ajuste_estoque"),
          modoPerda ? QStringLiteral("registrar perdas no estoque") : QStringLiteral("ajustar o estoque manualmente")))
    return nullptr;
  auto* conteudo = new RegistrarPerdaDialog(modoPerda, std::move(deps));
  AppDialog::Options o;
  o.subtitle = modoPerda ? QStringLiteral("Baixa operacional por avaria, vencimento, quebra ou extravio")
                         : QStringLiteral("Correção formal de saldo com motivo e rastreabilidade");
  o.maxWidth = 620;
  o.dismissible = false;
  QPointer<RegistrarPerdaDialog> c(conteudo);
  // Enter follows the same path as the confirm button. Once an adjustment is registered it does
  // nothing here, so the receipt page cannot open a second confirmation.
  o.onEnter = [c] {
    if (c && !c->registrado() && !c->temErroSaldo()) c->solicitarConfirmacao();
  };
  auto* d = new AppDialog(
      context, modoPerda ? QStringLiteral("Registrar Perda de Estoque") : QStringLiteral("Ajuste de Estoque"), conteudo,
      o);
  d->setObjectName(QStringLiteral("RegistrarPerdaDialog"));
  // The dialog destroys itself on close, so a caller that keeps the returned pointer beyond that
  // needs a QPointer. The lambdas below hold guarded pointers for the same reason.
  d->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<AppDialog> dp(d);
  QObject::connect(conteudo, &RegistrarPerdaDialog::fechar, d, [dp] {
    if (dp) dp->close();
  });
  d->openOver();
  // The lists load on the next pass of the event loop, after the dialog has opened and abrir() has
  // returned. A caller that needs the warehouses or reasons at once has to let events run first.
  // With the content as the timer's context, the call is dropped if the content is destroyed
  // before then.
  QTimer::singleShot(0, conteudo, [c] {
    if (c) c->inicializar();
  });
  return d;
}

// The starting type follows the mode and holds until inicializar() finds a reason, whose own type
// then replaces it. With no reasons loaded, the starting type stays.
RegistrarPerdaDialog::RegistrarPerdaDialog(bool modoPerda, EstoqueDependencias deps, QWidget* parent)
    : QWidget(parent),
      modoPerda_(modoPerda),
      deps_(std::move(deps)),
      tipo_(modoPerda ? TipoAjusteEstoque::PERDA : TipoAjusteEstoque::CORRECAO_SALDO) {
  setObjectName(QStringLiteral("RegistrarPerdaConteudo"));
  setStyleSheet(rpEstiloCampo());
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  // The form is added first and the receipt second. registrarOutra() goes back to the form by
  // index 0, so this order matters.
  pilha_ = new QStackedWidget(this);
  raiz->addWidget(pilha_);
  QPointer<RegistrarPerdaDialog> self(this);

  auto* form = new QWidget;
  auto* v = new QVBoxLayout(form);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);

  armazemBloco_ = new QWidget;
  auto* va = new QVBoxLayout(armazemBloco_);
  va->setContentsMargins(0, 0, 0, 0);
  va->addWidget(rpRotulo(QStringLiteral("Armazém / Depósito")));
  armazemCombo_ = new QComboBox;
  armazemCombo_->setObjectName(QStringLiteral("perdaArmazem"));
  va->addWidget(armazemCombo_);
  // activated fires on a choice by the user and not on setCurrentIndex(), so selecionarArmazem()
  // can set the combo itself without being called again. The reason combo depends on the same
  // behaviour.
  connect(armazemCombo_, &QComboBox::activated, this, [self](int i) {
    if (self && i >= 0) self->selecionarArmazem(self->armazemCombo_->itemData(i).toString());
  });
  armazemBloco_->hide();
  v->addWidget(armazemBloco_);

  v->addWidget(rpRotulo(QStringLiteral("Produto")));
  AppProductSearchAutocomplete::Options po;
  po.hint = QStringLiteral("Selecione o produto...");
  // The search field is set to clear after a choice, so the label below it is what shows which
  // product is selected.
  po.clearAfterSelect = true;
  po.refocusAfterSelect = false;
  // Searches the products the provider already holds. The text is trimmed and lowercased, then
  // looked for anywhere in the description, internal code or barcode: " 789 " finds a barcode
  // containing 789. Empty text returns the whole list, and a product without a barcode is compared
  // as if its barcode were empty.
  po.onSearch = [self](const QString& texto) {
    QList<ProdutoModel> out;
    if (!self || !self->deps_.produtos) return out;
    const QString q = texto.trimmed().toLower();
    for (const ProdutoModel& p : self->deps_.produtos->produtos())
      if (q.isEmpty() || p.descricao.toLower().contains(q) || p.codigoInterno.toLower().contains(q) ||
          p.codigoBarras.value_or(QString()).toLower().contains(q))
        out << p;
    return out;
  };
  po.onSelected = [self](const ProdutoModel& p) {
    if (self) self->selecionarProduto(p);
  };
  produtoPicker_ = new AppProductSearchAutocomplete(po);
  produtoPicker_->setObjectName(QStringLiteral("perdaProduto"));
  v->addWidget(produtoPicker_);
  produtoEscolhido_ = new QLabel(QStringLiteral("Nenhum produto selecionado"));
  produtoEscolhido_->setObjectName(QStringLiteral("perdaProdutoEscolhido"));
  produtoEscolhido_->setStyleSheet(QStringLiteral("color:#475569; font-size:12px;"));
  v->addWidget(produtoEscolhido_);

  auto* linha = new QHBoxLayout;
  auto* caixaSaldo = new QFrame;
  caixaSaldo->setObjectName(QStringLiteral("caixaSaldo"));
  // The rule names the frame by its object name, so the border does not spread to the labels
  // inside it.
  caixaSaldo->setStyleSheet(
      QStringLiteral("#caixaSaldo{background:#F8FAFC; border:1px solid #E2E8F0; border-radius:8px;}"));
  auto* vs = new QVBoxLayout(caixaSaldo);
  vs->addWidget(rpRotulo(QStringLiteral("Saldo Disponível")));
  saldoLabel_ = new QLabel;
  saldoLabel_->setObjectName(QStringLiteral("perdaSaldo"));
  saldoLabel_->setStyleSheet(QStringLiteral("color:#0F172A; font-size:16px; font-weight:700;"));
  vs->addWidget(saldoLabel_);
  linha->addWidget(caixaSaldo, 1);
  auto* vq = new QVBoxLayout;
  vq->addWidget(rpRotulo(modoPerda ? QStringLiteral("Quantidade Perdida") : QStringLiteral("Quantidade do Ajuste")));
  quantidade_ = new QLineEdit(QStringLiteral("1"));
  quantidade_->setObjectName(QStringLiteral("perdaQuantidade"));
  quantidade_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  vq->addWidget(quantidade_);
  linha->addLayout(vq, 1);
  v->addLayout(linha);
  // Connected after the initial "1" is in place, because redesenhar() writes to labels that are
  // created further down. textChanged also fires for setText(), so setQuantidade() refreshes the
  // summary just as typing does.
  connect(quantidade_, &QLineEdit::textChanged, this, [self] {
    if (self) self->redesenhar();
  });
  erroSaldo_ = new QLabel(QStringLiteral("Quantidade informada é maior que o estoque disponível."));
  erroSaldo_->setObjectName(QStringLiteral("perdaErroSaldo"));
  erroSaldo_->setStyleSheet(QStringLiteral("color:#DC2626; font-size:12px; font-weight:600;"));
  v->addWidget(erroSaldo_);

  v->addWidget(rpRotulo(QStringLiteral("Motivo")));
  motivoCombo_ = new QComboBox;
  motivoCombo_->setObjectName(QStringLiteral("perdaMotivo"));
  connect(motivoCombo_, &QComboBox::activated, this, [self](int i) {
    if (self && i >= 0) self->selecionarMotivo(self->motivoCombo_->itemData(i).toString());
  });
  v->addWidget(motivoCombo_);

  loteBloco_ = new QWidget;
  auto* vl = new QVBoxLayout(loteBloco_);
  vl->setContentsMargins(0, 0, 0, 0);
  vl->addWidget(rpRotulo(QStringLiteral("Identificação do Lote (Obrigatório)")));
  lote_ = new QLineEdit;
  lote_->setObjectName(QStringLiteral("perdaLote"));
  lote_->setPlaceholderText(QStringLiteral("Ex: LOTE-ABC-2026"));
  vl->addWidget(lote_);
  loteBloco_->hide();
  v->addWidget(loteBloco_);

  notaRotulo_ = rpRotulo(QStringLiteral("Observação (Opcional)"));
  v->addWidget(notaRotulo_);
  nota_ = new QPlainTextEdit;
  nota_->setObjectName(QStringLiteral("perdaObservacao"));
  nota_->setPlaceholderText(QStringLiteral("Detalhe a ocorrência ou motivo operacional..."));
  nota_->setFixedHeight(56);
  v->addWidget(nota_);

  auto* resumo = new QFrame;
  resumo->setObjectName(QStringLiteral("resumoPerda"));
  resumo->setStyleSheet(QStringLiteral("#resumoPerda{background:%1; border:1px solid %2; border-radius:10px;}")
                            .arg(modoPerda ? QStringLiteral("#FEF2F2") : QStringLiteral("#F0FDF4"),
                                 modoPerda ? QStringLiteral("#FECACA") : QStringLiteral("#BBF7D0")));
  auto* g = new QGridLayout(resumo);
  auto* tituloResumo = rpRotulo(QStringLiteral("Resumo da Operação"));
  g->addWidget(tituloResumo, 0, 0, 1, 2);
  resumoNovoSaldo_ = rpLinhaResumo(g, 1, QStringLiteral("Novo Saldo Físico:"));
  resumoNovoSaldo_->setObjectName(QStringLiteral("perdaNovoSaldo"));
  resumoCustoUnitario_ = rpLinhaResumo(g, 2, QStringLiteral("Custo Unitário Real:"));
  resumoCustoTotal_ = rpLinhaResumo(g, 3, QStringLiteral("Custo Total da Baixa:"));
  resumoCustoTotal_->setObjectName(QStringLiteral("perdaCustoTotal"));
  alerta_ = new QLabel;
  alerta_->setObjectName(QStringLiteral("perdaAlerta"));
  alerta_->setStyleSheet(QStringLiteral("color:#B45309; font-size:12px; font-weight:600;"));
  g->addWidget(alerta_, 4, 0, 1, 2);
  v->addWidget(resumo);

  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  auto* cancelar = AppButton::ghost({}, QStringLiteral("Cancelar"), [self] {
    if (self) emit self->fechar();
  });
  cancelar->setShortcutLabel(QStringLiteral("ESC"));
  botoes->addWidget(cancelar);
  confirmar_ = modoPerda ? AppButton::danger(QStringLiteral("Registrar Perda"), {})
                         : AppButton::primary(QStringLiteral("Confirmar Ajuste"), {});
  confirmar_->setObjectName(QStringLiteral("perdaConfirmar"));
  confirmar_->setIconName(QStringLiteral("check"));
  confirmar_->setShortcutLabel(QStringLiteral("ENTER"));
  // The balance is tested again here, in addition to the disabled state that redesenhar() gives
  // the button.
  confirmar_->setOnPressed([self] {
    if (self && !self->temErroSaldo()) self->solicitarConfirmacao();
  });
  botoes->addWidget(confirmar_);
  v->addLayout(botoes);
  pilha_->addWidget(form);

  // the receipt of the registered adjustment
  sucesso_ = new QWidget;
  auto* vsu = new QVBoxLayout(sucesso_);
  vsu->setSpacing(10);
  sucessoTitulo_ = new QLabel;
  sucessoTitulo_->setObjectName(QStringLiteral("perdaSucessoTitulo"));
  sucessoTitulo_->setStyleSheet(QStringLiteral("color:#15803D; font-size:18px; font-weight:800;"));
  vsu->addWidget(sucessoTitulo_, 0, Qt::AlignHCenter);
  sucessoDocumento_ = new QLabel;
  sucessoDocumento_->setStyleSheet(QStringLiteral("color:#475569; font-size:13px;"));
  vsu->addWidget(sucessoDocumento_, 0, Qt::AlignHCenter);
  sucessoFiscal_ = new QLabel(
      QStringLiteral("Este ajuste possui revisão fiscal pendente. O estoque operacional já foi atualizado."));
  sucessoFiscal_->setObjectName(QStringLiteral("perdaNotaFiscal"));
  sucessoFiscal_->setWordWrap(true);
  sucessoFiscal_->setStyleSheet(
      QStringLiteral("background:#FFFBEB; border:1px solid #FDE68A; border-radius:8px; padding:8px; color:#92400E;"));
  vsu->addWidget(sucessoFiscal_);
  // This label holds the receipt as plain text, and imprimir() sends exactly that text to the
  // printer. Changing what is shown here changes what is printed.
  comprovante_ = new QLabel;
  comprovante_->setObjectName(QStringLiteral("perdaComprovante"));
  comprovante_->setStyleSheet(
      QStringLiteral("background:#F8FAFC; border:1px dashed #94A3B8; border-radius:8px; padding:12px; color:#0F172A;"
                     " font-family:monospace; font-size:12px;"));
  vsu->addWidget(comprovante_);
  auto* bs = new QHBoxLayout;
  auto* imprimir = AppButton::secondary(QStringLiteral("Imprimir"), [self] {
    if (self) self->imprimir();
  });
  imprimir->setIconName(QStringLiteral("print"));
  auto* outra = AppButton::secondary(QStringLiteral("Registrar Outra"), [self] {
    if (self) self->registrarOutra();
  });
  outra->setIconName(QStringLiteral("add"));
  auto* concluir = AppButton::primary(QStringLiteral("Concluir e Fechar"), [self] {
    if (self) emit self->fechar();
  });
  concluir->setObjectName(QStringLiteral("ajusteConcluir"));
  concluir_ = concluir;
  bs->addWidget(imprimir);
  bs->addWidget(outra);
  bs->addStretch();
  bs->addWidget(concluir);
  vsu->addLayout(bs);
  pilha_->addWidget(sucesso_);
  // The first redraw has to come last, since it touches widgets from the whole form and would meet
  // unset pointers any earlier.
  redesenhar();
}

RegistrarPerdaDialog::~RegistrarPerdaDialog() = default;

// Loads warehouses and reasons, picks a default of each and then reads the balance. Both loads
// come before the lists are read. The combos are cleared first, so a second call does not
// duplicate their entries.
void RegistrarPerdaDialog::inicializar() {
  const QString filial = deps_.filialId();
  if (deps_.armazens) deps_.armazens->carregarParaFilial(filial);
  if (deps_.ajustes) deps_.ajustes->carregarMotivos();
  armazensAtivos_ = deps_.armazens ? deps_.armazens->armazensAtivos() : QList<ArmazemModel>{};
  armazem_.reset();
  // The first warehouse marked as default wins, even if several are marked. Without one, the first
  // active warehouse is used, and with an empty list armazem_ stays unset and no balance is
  // queried.
  for (const ArmazemModel& a : armazensAtivos_)
    if (a.isPadrao && !armazem_) armazem_ = a;
  if (!armazem_ && !armazensAtivos_.isEmpty()) armazem_ = armazensAtivos_.first();
  armazemCombo_->clear();
  for (const ArmazemModel& a : armazensAtivos_) {
    armazemCombo_->addItem(a.nome + QStringLiteral(" (") + a.codigo + QLatin1Char(')'), a.id);
    if (armazem_ && a.id == armazem_->id) armazemCombo_->setCurrentIndex(armazemCombo_->count() - 1);
  }
  // With a single warehouse there is nothing to choose, so the selector stays hidden, but that
  // warehouse is still the one used for the balance and the record.
  armazemBloco_->setVisible(armazensAtivos_.size() > 1);

  const QList<MotivoAjusteEstoqueModel> motivos =
      deps_.ajustes ? deps_.ajustes->motivos() : QList<MotivoAjusteEstoqueModel>{};
  motivoCombo_->clear();
  for (const MotivoAjusteEstoqueModel& m : motivos) motivoCombo_->addItem(m.descricao, m.id);
  motivo_.reset();
  if (!motivos.isEmpty()) {
    for (const MotivoAjusteEstoqueModel& m : motivos) {
      // Takes the first reason in list order that suits the mode. For a loss, a list of
      // CORRECAO_SALDO, VENCIMENTO, PERDA gives VENCIMENTO, the second entry. If none suits, the
      // first reason of the list is taken, whatever its type.
      const bool serve = modoPerda_ ? (m.tipo == TipoAjusteEstoque::VENCIMENTO || m.tipo == TipoAjusteEstoque::PERDA)
                                    : m.tipo == TipoAjusteEstoque::CORRECAO_SALDO;
      if (serve) {
        motivo_ = m;
        break;
      }
    }
    if (!motivo_) motivo_ = motivos.first();
    tipo_ = motivo_->tipo;
    // The combo lists every reason regardless of the mode, so the user can move to another type.
    // tipo_ has to follow the selected reason, not modoPerda_.
    motivoCombo_->setCurrentIndex(motivoCombo_->findData(motivo_->id));
  }
  atualizarSaldo();
}

void RegistrarPerdaDialog::selecionarProduto(const ProdutoModel& produto) {
  produto_ = produto;
  atualizarSaldo();
}

void RegistrarPerdaDialog::selecionarArmazem(const QString& armazemId) {
  for (const ArmazemModel& a : armazensAtivos_)
    if (a.id == armazemId) armazem_ = a;
  armazemCombo_->setCurrentIndex(armazemCombo_->findData(armazemId));
  atualizarSaldo();
}

// The reason brings its type along, which can turn a subtraction into an addition and lift the
// balance limit. The balance itself does not depend on the reason, so a redraw is enough and no
// query is made.
void RegistrarPerdaDialog::selecionarMotivo(const QString& motivoId) {
  if (!deps_.ajustes) return;
  for (const MotivoAjusteEstoqueModel& m : deps_.ajustes->motivos())
    if (m.id == motivoId) {
      motivo_ = m;
      tipo_ = m.tipo;
    }
  motivoCombo_->setCurrentIndex(motivoCombo_->findData(motivoId));
  redesenhar();
}

void RegistrarPerdaDialog::setQuantidade(const QString& texto) { quantidade_->setText(texto); }
void RegistrarPerdaDialog::setObservacao(const QString& texto) { nota_->setPlainText(texto); }
void RegistrarPerdaDialog::setLote(const QString& texto) { lote_->setText(texto); }

// Queries the balance for the current product and warehouse pair, and does nothing but redraw
// while either is missing. Call it after changing one of them, otherwise the checks compare the
// quantity with the previous pair's balance.
void RegistrarPerdaDialog::atualizarSaldo() {
  if (produto_ && armazem_) {
    // Until the query returns, saldo_ still belongs to the previous selection. The flag makes
    // redesenhar() show "..." and hide the balance error in the meantime.
    carregandoSaldo_ = true;
    redesenhar();
    saldo_ = deps_.ajustes ? deps_.ajustes->consultarSaldoArmazem(armazem_->id, produto_->id) : 0.0;
    carregandoSaldo_ = false;
    // A product that carries a lot overwrites whatever was typed in the lot field, and this
    // happens on a change of warehouse too.
    if (produto_->lote) lote_->setText(*produto_->lote);
  }
  redesenhar();
}

// Empty text and non-finite results both count as 0, which solicitarConfirmacao() rejects. The
// arithmetic that uses this value therefore never meets NaN or infinity.
double RegistrarPerdaDialog::quantidadeDigitada() const {
  const QString t = quantidade_->text().trimmed();
  if (t.isEmpty()) return 0;
  const double q = MaskUtils::parseBrDouble(t, 0.0);
  return std::isfinite(q) ? q : 0.0;
}

qint64 RegistrarPerdaDialog::custoUnitarioCentavos() const { return produto_ ? produto_->precoCustoCentavos : 0; }

// the adjustment still stores its cost; only its display follows the profile
QString RegistrarPerdaDialog::custoExibido(qint64 centavos) const {
  // The summary, the confirmation and the receipt all format costs here, so they hide them under
  // the same condition. Without a product provider the cost is hidden as well.
  return deps_.produtos && deps_.produtos->mostraCusto() ? CurrencyFormatter::formatCentavos(centavos)
                                                         : QStringLiteral("\u2014");
}

qint64 RegistrarPerdaDialog::custoTotalCentavos() const {
  // Rounds to the nearest centavo, with halves going away from zero: a unit cost of 333 and a
  // quantity of 1.5 give 499.5, stored as 500.
  return std::llround(static_cast<double>(custoUnitarioCentavos()) * quantidadeDigitada());
}

double RegistrarPerdaDialog::novoSaldoCalculado() const {
  // Only ENTRADA_MANUAL adds. With a balance of 10 and a quantity of 3 it gives 13, while any
  // other type gives 7.
  return tipo_ == TipoAjusteEstoque::ENTRADA_MANUAL ? saldo_ + quantidadeDigitada() : saldo_ - quantidadeDigitada();
}

bool RegistrarPerdaDialog::temErroSaldo() const {
  // Taking out the exact balance is allowed: 10 out of 10 passes and leaves 0, while 10.5 is an
  // error. A manual entry has no upper limit here.
  return tipo_ != TipoAjusteEstoque::ENTRADA_MANUAL && quantidadeDigitada() > saldo_;
}

// This warning is advisory. The form and the confirmation show its text when there is one, but it
// does not stop the adjustment.
std::optional<QString> RegistrarPerdaDialog::alertaPerdaGrande() const {
  return StockAdjustmentPolicyService::instance().checkBigLossWarning(quantidadeDigitada(), saldo_);
}

// isHidden() reports the block's own flag. isVisible() would also be false whenever the dialog is
// not showing or the receipt page is in front.
bool RegistrarPerdaDialog::seletorDeArmazemVisivel() const { return !armazemBloco_->isHidden(); }
bool RegistrarPerdaDialog::campoLoteVisivel() const { return !loteBloco_->isHidden(); }

QString RegistrarPerdaDialog::unidade() const {
  return produto_ && !produto_->unidade.trimmed().isEmpty() ? produto_->unidade : QStringLiteral("UN");
}

// Derives the widgets from the current state without changing that state, so it can be repeated
// freely. Any new method that alters the product, reason, balance or type should end by calling
// it.
void RegistrarPerdaDialog::redesenhar() {
  const QString un = unidade();
  if (produto_)
    produtoEscolhido_->setText(produto_->descricao + QStringLiteral(" (") + produto_->codigoInterno + QLatin1Char(')'));
  saldoLabel_->setText(carregandoSaldo_ ? QStringLiteral("...")
                                        : CurrencyFormatter::formatQuantity(saldo_) + QLatin1Char(' ') + un);
  // the balance's message speaks of a chosen product's balance: none before one is chosen
  erroSaldo_->setVisible(produto_ && !carregandoSaldo_ && temErroSaldo());
  // With a balance of 0 and the default quantity of 1 the button is disabled, even before a
  // product is chosen, when the error text above is still hidden.
  confirmar_->setActionEnabled(!temErroSaldo());
  const bool exigeLote =
      motivo_ && StockAdjustmentPolicyService::instance().requiresLot(*motivo_, produto_ ? &*produto_ : nullptr);
  loteBloco_->setVisible(exigeLote);
  const bool exigeNota = motivo_ && motivo_->exigeObservacao;
  notaRotulo_->setText(exigeNota ? QStringLiteral("Observação (Obrigatória)")
                                 : QStringLiteral("Observação (Opcional)"));
  notaRotulo_->setStyleSheet(exigeNota ? QStringLiteral("color:#DC2626; font-size:12px; font-weight:600;")
                                       : QStringLiteral("color:#334155; font-size:12px; font-weight:600;"));
  resumoNovoSaldo_->setText(CurrencyFormatter::formatQuantity(novoSaldoCalculado()) + QLatin1Char(' ') + un);
  resumoCustoUnitario_->setText(custoExibido(custoUnitarioCentavos()));
  resumoCustoTotal_->setText(custoExibido(custoTotalCentavos()));
  const auto alerta = alertaPerdaGrande();
  alerta_->setText(alerta.value_or(QString()));
  alerta_->setVisible(alerta.has_value());
}

// Checks run in order and the first failure shows a popup and returns nullptr, so the product and
// reason can be dereferenced further down. On success it returns the open confirmation without
// waiting for the answer, and nothing has been written yet.
AppDialog* RegistrarPerdaDialog::solicitarConfirmacao() {
  auto aviso = [this](const QString& titulo, const QString& msg, PopupType tipo = PopupType::warning) {
    showBlurredPopup(this, msg, titulo, tipo);
    return nullptr;
  };
  if (!produto_)
    return aviso(QStringLiteral("Selecione um Produto"),
                 QStringLiteral("Por favor, selecione o produto que sofrerá o ajuste."));
  if (!motivo_)
    return aviso(QStringLiteral("Selecione o Motivo"), QStringLiteral("Por favor, selecione o motivo do ajuste."));
  // Also catches an empty field, which quantidadeDigitada() reads as 0.
  if (quantidadeDigitada() <= 0)
    return aviso(QStringLiteral("Quantidade Inválida"), QStringLiteral("A quantidade deve ser maior que zero."));
  if (temErroSaldo())
    return aviso(QStringLiteral("Saldo Insuficiente"),
                 QStringLiteral("Quantidade informada é maior que o estoque disponível no armazém."), PopupType::error);
  if (motivo_->exigeObservacao && nota_->toPlainText().trimmed().isEmpty())
    return aviso(QStringLiteral("Observação Obrigatória"),
                 QStringLiteral("O motivo \"") + motivo_->descricao +
                     QStringLiteral("\" exige o preenchimento de uma justificativa/observação."));

  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  auto* pergunta = new QLabel(QStringLiteral("Deseja confirmar a baixa de ") +
                              CurrencyFormatter::formatQuantity(quantidadeDigitada()) + QStringLiteral(" unidade(s)?"));
  pergunta->setStyleSheet(QStringLiteral("font-weight:700; font-size:14px; color:#0F172A;"));
  v->addWidget(pergunta);
  auto* g = new QGridLayout;
  const QList<QPair<QString, QString>> linhas = {
      {QStringLiteral("Produto:"), produto_->descricao},
      {QStringLiteral("Motivo:"), motivo_->descricao},
      {QStringLiteral("Armazém:"), armazem_ ? armazem_->nome : QStringLiteral("Padrão")},
      {QStringLiteral("Saldo Anterior:"), CurrencyFormatter::formatQuantity(saldo_)},
      {QStringLiteral("Novo Saldo:"), CurrencyFormatter::formatQuantity(novoSaldoCalculado())},
      {QStringLiteral("Custo Estimado:"), custoExibido(custoTotalCentavos())}};
  for (int i = 0; i < linhas.size(); ++i) {
    g->addWidget(rpRotulo(linhas[i].first), i, 0);
    g->addWidget(new QLabel(linhas[i].second), i, 1, Qt::AlignRight);
  }
  v->addLayout(g);
  if (const auto alerta = alertaPerdaGrande()) {
    auto* a = new QLabel(*alerta);
    a->setStyleSheet(
        QStringLiteral("background:#FFFBEB; border:1px solid #FDE68A; border-radius:8px; padding:8px; color:#92400E;"));
    v->addWidget(a);
  }
  QPointer<RegistrarPerdaDialog> self(this);
  // Both buttons start without a handler because their handlers need the dialog, which can only be
  // built once the buttons are in its options.
  auto* voltar = AppButton::secondary(QStringLiteral("Voltar / Corrigir"), {});
  auto* sim = modoPerda_ ? AppButton::danger(QStringLiteral("Sim, Confirmar"), {})
                         : AppButton::primary(QStringLiteral("Sim, Confirmar"), {});
  sim->setObjectName(QStringLiteral("perdaSimConfirmar"));
  if (!modoPerda_) sim->setBackgroundColor(QColor(0x16, 0xA3, 0x4A));
  AppDialog::Options o;
  o.actions = {voltar, sim};
  o.maxWidth = 460;
  auto* d = new AppDialog(
      this, modoPerda_ ? QStringLiteral("Confirmar Registro de Perda") : QStringLiteral("Confirmar Ajuste de Estoque"),
      conteudo, o);
  d->setObjectName(QStringLiteral("ConfirmarPerdaDialog"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<AppDialog> dp(d);
  voltar->setOnPressed([dp] {
    if (dp) dp->close();
  });
  // The confirmation closes before the write starts, so an error popup or the receipt is not left
  // behind it.
  sim->setOnPressed([dp, self] {
    if (dp) dp->close();
    if (self) self->executarAjuste();
  });
  d->openOver();
  return d;
}

// Reads the fields again instead of relying on the confirmation's text, writes the record and then
// refreshes the lists. The flag turns away a second call while the write is running, and it is
// cleared before the result is examined, so a failed attempt can be repeated.
void RegistrarPerdaDialog::executarAjuste() {
  if (sincronizando_ || !produto_ || !motivo_) return;
  const auto usuario = deps_.usuarioLogado();
  if (!usuario || !deps_.ajustes) {
    showBlurredPopup(this, QStringLiteral("Ocorreu uma falha ao registrar o ajuste."), QStringLiteral("Erro ao Gravar"),
                     PopupType::error);
    return;
  }
  sincronizando_ = true;
  RegistroAjusteEstoque r;
  r.filialId = deps_.filialId();
  r.empresaId = deps_.empresaId();
  // Without a selected warehouse, the id is built from the branch: branch "f1" gives
  // "armazem-principal-f1". r.filialId must be filled before this line.
  r.armazemId = armazem_ ? armazem_->id : QStringLiteral("armazem-principal-") + r.filialId;
  AjusteEstoqueItemModel linha(quantidadeDigitada());
  linha.produtoId = produto_->id;
  if (!lote_->text().trimmed().isEmpty()) linha.lote = lote_->text().trimmed();
  // The item stores the figures the user saw as well as the quantity. A balance of 10, a quantity
  // of 3 and a unit cost of 250 centavos are recorded as 10, 7, 250 and 750.
  linha.saldoAnterior = saldo_;
  linha.novoSaldo = novoSaldoCalculado();
  linha.precoCustoUnitarioCentavos = custoUnitarioCentavos();
  linha.custoTotalCentavos = custoTotalCentavos();
  r.itens = {linha};
  r.motivo = *motivo_;
  if (!nota_->toPlainText().trimmed().isEmpty()) r.observacao = nota_->toPlainText().trimmed();
  r.tipo = tipo_;
  const auto feito = deps_.ajustes->registrarAjuste(r, *usuario);
  sincronizando_ = false;
  // On failure the form keeps its contents and stays in front, and the provider's own message is
  // preferred over the general one.
  if (!feito) {
    showBlurredPopup(this, deps_.ajustes->erro().value_or(QStringLiteral("Ocorreu uma falha ao registrar o ajuste.")),
                     QStringLiteral("Erro ao Gravar"), PopupType::error);
    return;
  }
  // Must be set before mostrarSucesso(), which dereferences it without a check. It also switches
  // off the Enter handler installed by abrir().
  registrado_ = feito;
  mostrarSucesso();
  if (deps_.produtos) deps_.produtos->carregarProdutos();
  // a confirmed adjustment is a movement of the list behind the dialog
  if (deps_.estoque) deps_.estoque->carregarMovimentacoes();
}

void RegistrarPerdaDialog::mostrarSucesso() {
  const AjusteEstoqueModel& a = *registrado_;
  sucessoTitulo_->setText(modoPerda_ ? QStringLiteral("Perda Registrada com Sucesso")
                                     : QStringLiteral("Ajuste Realizado com Sucesso"));
  // the record has no number of its own: its time says which one it is (its id means nothing to the staff)
  sucessoDocumento_->setText(QStringLiteral("Documento interno registrado em ") +
                             DateFormatter::formatDateTime(a.criadoEm.toLocalTime()) + QLatin1Char('.'));
  // The notice says the stock has already been updated, so it is limited to confirmed records that
  // need a fiscal review. A record awaiting approval gets a status line on the receipt instead.
  sucessoFiscal_->setVisible(a.status == StatusAjusteEstoque::CONFIRMED &&
                             a.fiscalStatus == StatusFiscalAjuste::REVIEW_REQUIRED);
  const double q = a.itens.isEmpty() ? 0.0 : a.itens.first().quantidade;
  QStringList l;
  l << QStringLiteral("COMPROVANTE DE AJUSTE DE ESTOQUE")
    << QStringLiteral("Produto: ") + (produto_ ? produto_->descricao : QStringLiteral("-"))
    << QStringLiteral("Quantidade: ") + CurrencyFormatter::formatQuantity(q)
    << QStringLiteral("Motivo: ") + (motivo_ ? motivo_->descricao : QStringLiteral("-"))
    << QStringLiteral("Custo Total: ") + custoExibido(a.custoTotalCentavos)
    << QStringLiteral("Data / Hora: ") + DateFormatter::formatDateTime(a.criadoEm);
  if (a.status == StatusAjusteEstoque::PENDING_APPROVAL) l << QStringLiteral("Situação: Aguardando aprovação");
  comprovante_->setText(l.join(QLatin1Char('\n')));
  pilha_->setCurrentWidget(sucesso_);
  // the success page's own action has the keys: Enter closes, and printing is a choice
  if (concluir_) concluir_->setFocus(Qt::OtherFocusReason);
}

// Keeps the product, warehouse and reason so that similar entries go faster. Clearing registrado_
// lets Enter open the confirmation again, and the balance is queried anew so the next quantity is
// checked against the stock after the last write.
void RegistrarPerdaDialog::registrarOutra() {
  registrado_.reset();
  quantidade_->setText(QStringLiteral("1"));
  nota_->clear();
  pilha_->setCurrentIndex(0);
  atualizarSaldo();
}

void RegistrarPerdaDialog::imprimir() {
  // The text is copied out of the label first because the background task must not touch widgets.
  // The same copy goes to the failure notice, so both work from one receipt.
  const QString texto = comprovante_->text();
  QPointer<RegistrarPerdaDialog> self(this);
  QPointer<QWidget> contexto = window();
  runInBackground<ResultadoImpressaoRaw>(
      this,
      [texto] {
        auto& s = ImpressaoService::instance();
        return s.imprimirCupom(texto, s.configuracaoAtual().impressoraNome);
      },
      [self, contexto, texto](ResultadoImpressaoRaw r, std::exception_ptr erro) {
        // The dialog may have been closed while the job was running, in which case the outcome is
        // dropped without a message.
        if (!self) return;
        // the toast only once the spooler took the job
        if (erro || r.situacao == ResultadoImpressaoRaw::Situacao::falhou) {
          // On failure the dialog stays open, and the notice receives the receipt text and a PDF
          // file name. An exception supplies its own description, otherwise the printing result's
          // message is used.
          AvisoFalhaImpressao::mostrarCupom(self, QStringLiteral("O comprovante da perda não foi impresso"),
                                            erro ? describeException(erro) : r.mensagem, texto,
                                            QStringLiteral("comprovante_perda.pdf"));
          return;
        }
        // The toast goes to the widget behind the dialog, because the dialog itself is about to
        // close. That parent is looked up before fechar() is emitted, while the window is still
        // there to ask.
        QWidget* alvo = contexto ? contexto->parentWidget() : nullptr;
        emit self->fechar();
        if (alvo) AppToast::success(alvo, QStringLiteral("Documento enviado para impressão."));
      });
}
