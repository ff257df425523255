/*
 * Builds the receiving form for one purchase order and turns what is typed into a receipt for the
 * purchase provider. The rows in linhas_ hold the input fields, and both the total on screen and
 * the receipt read them through the same two parsers. Control runs from confirmar, which locks the
 * form, to gravar, which sends the receipt and may ask about a surplus before sending again;
 * liberar unlocks the form when the screen stays. The screen may be gone once a callback or
 * provider call returns, so a QPointer to it is checked.
 */
#include "screens/compras/recebimento_mercadoria_screen.h"

#include "core/navigation/app_keyboard_navigation.h"
#include "core/navigation/app_screen_shortcuts.h"

#include "providers/produto_provider.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

#include "core/utils/currency_formatter.h"
#include "core/utils/mask_utils.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_loading_indicator.h"
#include "providers/compra_provider.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/date/custom_date_picker_dialog.h"

namespace {

// The label is created without a parent; the layout it is added to gives it one. An empty style
// leaves the inherited look.
QLabel* rmTexto(const QString& t, const QString& estilo = {}) {
  auto* l = new QLabel(t);
  l->setWordWrap(true);
  if (!estilo.isEmpty()) l->setStyleSheet(estilo);
  return l;
}

QWidget* rmCampoRotulado(const QString& rotulo, QWidget* campo) {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(4);
  v->addWidget(rmTexto(rotulo, QStringLiteral("color:#475569; font-size:12px; font-weight:600;")));
  v->addWidget(campo);
  return w;
}

// The selector uses the name as an id, so the white box and its border apply to this frame alone
// and don't spread to the labels and fields inside.
QFrame* rmPainel(const QString& nome) {
  auto* f = new QFrame;
  f->setObjectName(nome);
  f->setStyleSheet(QStringLiteral("#%1{background:white; border:1px solid #E2E8F0; border-radius:12px;}").arg(nome));
  return f;
}

}  // namespace

qint64 RecebimentoMercadoriaScreen::parseCentavos(const QString& t) {
  // 1.234,56 becomes 123456 centavos, and a currency sign or a space does no harm. No digits at
  // all, or more than a qint64 can hold, make toLongLong fail and give 0.
  QString d;
  for (QChar c : t)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) d += c;
  bool ok = false;
  const qint64 v = d.toLongLong(&ok);
  return ok ? v : 0;
}

double RecebimentoMercadoriaScreen::lerQuantidade(const QString& t) {
  bool ok = false;
  const double v = QString(t).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
  return ok && std::isfinite(v) ? v : 0;
}

QString RecebimentoMercadoriaScreen::textoQuantidadeInicial(double pendente) {
  // Nothing pending, a negative balance or NaN all start at 0, and confirmar leaves out lines at
  // 0. A line already received in full is thus not received again unless the user types a
  // quantity.
  if (!(pendente > 0)) return QStringLiteral("0");
  // written the Brazilian way, with up to three decimals: a pending 0,25 is never rounded up
  return CurrencyFormatter::formatQuantity(pendente);
}

RecebimentoMercadoriaScreen::RecebimentoMercadoriaScreen(PedidoCompraModel pedido, ComprasDependencias deps,
                                                         QWidget* parent)
    : QWidget(parent), pedido_(std::move(pedido)), deps_(std::move(deps)) {
  deps_.completar();
  setObjectName(QStringLiteral("RecebimentoMercadoriaScreen"));
  // a form whose confirmation sits in its top bar: the last field's Enter goes up to it
  setProperty(AppKeyboardNavigation::kFormularioProperty, true);
  // Set before construir, which writes this date into the label. It is the moment the screen was
  // created, until the user picks a day.
  dataRecebimento_ = QDateTime::currentDateTime();
  construir();
  // Escape is the back arrow's, wherever the focus is in the window
  QPointer<RecebimentoMercadoriaScreen> self(this);
  AppScreenShortcutActions teclas;
  teclas.onBack = AppAction([self] {
    if (self) self->fechar();
  });
  new AppScreenShortcuts(this, std::move(teclas));
}

RecebimentoMercadoriaScreen::~RecebimentoMercadoriaScreen() = default;

void RecebimentoMercadoriaScreen::construir() {
  QPointer<RecebimentoMercadoriaScreen> self(this);
  setStyleSheet(QStringLiteral("RecebimentoMercadoriaScreen{background:#F1F5F9;}"));
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->setSpacing(0);
  auto* barra = new QFrame;
  barra->setObjectName(QStringLiteral("barraRecebimento"));
  barra->setStyleSheet(QStringLiteral("#barraRecebimento{background:white; border-bottom:1px solid #E2E8F0;}"));
  auto* bh = new QHBoxLayout(barra);
  bh->setContentsMargins(16, 10, 16, 10);
  auto* voltar = AppButton::ghost(QStringLiteral("arrow_back"), {}, [self] {
    if (self) self->fechar();
  });
  voltar->setToolTip(QStringLiteral("Voltar"));
  bh->addWidget(voltar);
  bh->addWidget(rmTexto(QStringLiteral("Recebimento de Mercadorias • Pedido ") + pedido_.numeroPedido,
                        QStringLiteral("font-size:18px; font-weight:800; color:#0F172A;")),
                1);
  confirmar_ = AppButton::primary(QStringLiteral("Confirmar Entrada no Estoque"), [self] {
    if (self) self->confirmar();
  });
  confirmar_->setIconName(QStringLiteral("check_circle"));
  confirmar_->setObjectName(QStringLiteral("botaoConfirmarEntrada"));
  bh->addWidget(confirmar_);
  raiz->addWidget(barra);

  // Two pages: the form goes in first as index 0 and the loading indicator second as index 1.
  // confirmar and liberar switch by these numbers, so the order of the two addWidget calls must
  // stay.
  corpo_ = new QStackedWidget;
  raiz->addWidget(corpo_, 1);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* conteudo = new QWidget;
  auto* cv = new QVBoxLayout(conteudo);
  cv->setContentsMargins(24, 20, 24, 20);
  cv->setSpacing(16);

  // invoice data
  auto* nf = rmPainel(QStringLiteral("painelNota"));
  auto* nv = new QVBoxLayout(nf);
  nv->addWidget(
      rmTexto(QStringLiteral("Dados da Nota Fiscal de Entrega"), QStringLiteral("font-weight:800; color:#0F172A;")));
  auto* nh = new QHBoxLayout;
  numero_ = new QLineEdit;
  numero_->setObjectName(QStringLiteral("numeroNota"));
  numero_->setPlaceholderText(QStringLiteral("000123"));
  data_ = new QLabel(dataRecebimento_.toString(QStringLiteral("dd/MM/yyyy")));
  data_->setObjectName(QStringLiteral("dataRecebimento"));
  data_->setCursor(Qt::PointingHandCursor);
  data_->setStyleSheet(QStringLiteral("border:1px solid #CBD5E1; border-radius:6px; padding:6px; background:white;"));
  auto* escolherData = AppButton::ghost(QStringLiteral("calendar_today"), {}, [self] {
    if (!self) return;
    // The limits are worked out on each press, so a screen left open past midnight still offers
    // the current day. They run from the start of the day 90 days back to the last second of
    // today.
    const QDate hoje = QDate::currentDate();
    showCustomDatePicker(
        self, self->dataRecebimento_,
        [self](std::optional<QDateTime> d) {
          // No value means nothing was picked, and the date stays. A picked day is stored at
          // 00:00, while the untouched default keeps its time of day.
          if (self && d) self->setDataRecebimento(QDateTime(d->date(), QTime(0, 0)));
        },
        QDateTime(hoje.addDays(-90), QTime(0, 0)), QDateTime(hoje, QTime(23, 59, 59)));
  });
  auto* dataBox = new QWidget;
  auto* dh = new QHBoxLayout(dataBox);
  dh->setContentsMargins(0, 0, 0, 0);
  dh->addWidget(data_, 1);
  dh->addWidget(escolherData);
  chave_ = new QLineEdit;
  chave_->setObjectName(QStringLiteral("chaveAcesso"));
  chave_->setPlaceholderText(QStringLiteral("44 dígitos da nota eletrônica"));
  nh->addWidget(rmCampoRotulado(QStringLiteral("Número da Nota Fiscal (NF-e)"), numero_), 2);
  nh->addWidget(rmCampoRotulado(QStringLiteral("Data de Recebimento"), dataBox), 2);
  nh->addWidget(rmCampoRotulado(QStringLiteral("Chave de Acesso da NF-e (Opcional)"), chave_), 3);
  nv->addLayout(nh);
  cv->addWidget(nf);

  // conference
  auto* cf = rmPainel(QStringLiteral("painelConferencia"));
  auto* fv = new QVBoxLayout(cf);
  auto* fh = new QHBoxLayout;
  fh->addWidget(
      rmTexto(QStringLiteral("Conferência de Produtos Recebidos"), QStringLiteral("font-weight:800; color:#0F172A;")),
      1);
  fh->addWidget(rmTexto(QStringLiteral("Fornecedor: ") + pedido_.fornecedorNome, QStringLiteral("color:#64748B;")));
  fv->addLayout(fh);
  for (const PedidoCompraItemModel& i : pedido_.itens) {
    // Each order line gets a row, even with nothing pending. The copy in c keeps the item beside
    // its fields, so confirmar can pair the typed values with their order line.
    Conferencia c;
    c.item = i;
    auto* row = new QFrame;
    row->setObjectName(QStringLiteral("linhaConferencia"));
    row->setStyleSheet(QStringLiteral("#linhaConferencia{border-top:1px solid #F1F5F9;}"));
    auto* h = new QHBoxLayout(row);
    auto* d = new QVBoxLayout;
    d->addWidget(rmTexto(i.descricaoProduto, QStringLiteral("font-weight:700; color:#0F172A;")));
    d->addWidget(rmTexto(QStringLiteral("Cód: %1 • Pedido: %2 %3 (Já recebido: %4)")
                             .arg(i.codigoProduto, MaskUtils::formatarQuantidade(i.quantidadePedida, 3, true),
                                  i.unidade, MaskUtils::formatarQuantidade(i.quantidadeRecebida, 3, true)),
                         QStringLiteral("color:#64748B; font-size:12px;")));
    h->addLayout(d, 4);
    c.quantidade = new QLineEdit(textoQuantidadeInicial(i.quantidadePendente()));
    c.quantidade->setObjectName(QStringLiteral("qtdRecebida"));
    c.quantidade->setAlignment(Qt::AlignCenter);
    c.custo = new QLineEdit(CurrencyFormatter::formatCentavos(i.precoCustoUnitarioCentavos, false).trimmed());
    c.custo->setObjectName(QStringLiteral("custoNota"));
    c.custo->setAlignment(Qt::AlignRight);
    c.lote = new QLineEdit;
    c.lote->setObjectName(QStringLiteral("lote"));
    c.atualizarCusto = new QCheckBox(QStringLiteral("Atu. Custo"));
    c.atualizarCusto->setChecked(true);
    c.atualizarCusto->setToolTip(QStringLiteral("Atualizar preço de custo no cadastro do produto"));
    h->addWidget(rmCampoRotulado(QStringLiteral("Qtd. Recebida"), c.quantidade), 1);
    h->addWidget(rmCampoRotulado(QStringLiteral("Custo Nota (R$)"), c.custo), 1);
    h->addWidget(rmCampoRotulado(QStringLiteral("Lote"), c.lote), 1);
    h->addWidget(c.atualizarCusto);
    // The total depends on quantity and cost, so these two fields trigger it and the batch
    // doesn't. They are connected after their initial text is set; the call at the end of
    // construir gives the first figure.
    connect(c.quantidade, &QLineEdit::textChanged, this, &RecebimentoMercadoriaScreen::atualizarTotal);
    connect(c.custo, &QLineEdit::textChanged, this, &RecebimentoMercadoriaScreen::atualizarTotal);
    fv->addWidget(row);
    linhas_.append(c);
  }
  cv->addWidget(cf);

  auto* tot = new QFrame;
  tot->setObjectName(QStringLiteral("painelTotal"));
  tot->setStyleSheet(QStringLiteral("#painelTotal{background:#F0FDF4; border:1px solid #BBF7D0; border-radius:12px;}"));
  auto* th = new QHBoxLayout(tot);
  auto* tv = new QVBoxLayout;
  tv->addWidget(rmTexto(QStringLiteral("TOTAL DA ENTRADA DE NOTA"), QStringLiteral("font-weight:800; color:#15803D;")));
  tv->addWidget(rmTexto(QStringLiteral("Ao confirmar, o estoque físico de cada produto será aumentado imediatamente."),
                        QStringLiteral("color:#166534;")));
  th->addLayout(tv, 1);
  total_ = rmTexto({}, QStringLiteral("font-size:26px; font-weight:800; color:#15803D;"));
  total_->setObjectName(QStringLiteral("totalEntrada"));
  th->addWidget(total_);
  cv->addWidget(tot);
  cv->addStretch(1);
  scroll->setWidget(conteudo);
  corpo_->addWidget(scroll);
  corpo_->addWidget(new AppLoadingIndicator(QStringLiteral("Registrando entrada..."), 28));
  atualizarTotal();
}

void RecebimentoMercadoriaScreen::setDataRecebimento(const QDateTime& d) {
  dataRecebimento_ = d;
  if (data_) data_->setText(d.toString(QStringLiteral("dd/MM/yyyy")));
}

// Multiplies each quantity by its unit cost in centavos and divides by 100: 2,5 at 10,40 is 2.5 *
// 1040 / 100 = 26 reais. Nothing is rounded here.
double RecebimentoMercadoriaScreen::totalNotaReais() const {
  double t = 0;
  for (const Conferencia& c : linhas_)
    t += lerQuantidade(c.quantidade->text()) * static_cast<double>(parseCentavos(c.custo->text())) / 100.0;
  return t;
}

QString RecebimentoMercadoriaScreen::textoTotal() const { return total_ ? total_->text() : QString(); }

void RecebimentoMercadoriaScreen::atualizarTotal() {
  // Rounded once, on the sum: two lines of half a centavo each make 1 centavo, where rounding each
  // line would make 2. confirmar rounds the same way, so the receipt carries the total shown.
  if (total_) total_->setText(CurrencyFormatter::formatCentavos(std::llround(totalNotaReais() * 100.0)));
}

void RecebimentoMercadoriaScreen::fechar() {
  if (deps_.onVoltar) deps_.onVoltar();
}

void RecebimentoMercadoriaScreen::confirmar() {
  if (processando_) return;
  // These pointers lead into linhas_, which must not grow or shrink while they are in use;
  // construir is the one place that fills it.
  QList<const Conferencia*> receber;
  for (const Conferencia& c : linhas_)
    if (lerQuantidade(c.quantidade->text()) > 0) receber.append(&c);
  if (receber.isEmpty()) {
    BlurredPopupOptions o;
    o.confirmText = QStringLiteral("ENTENDI / FECHAR");
    showBlurredPopup(this, QStringLiteral("Informe a quantidade recebida de pelo menos um produto."),
                     QStringLiteral("Nenhum Item para Receber"), PopupType::warning, o);
    return;
  }
  // From here the form is locked: a second press ends at the check above, the button is off and
  // the loading page covers the fields. Each way out that leaves the screen open has to reach
  // liberar.
  processando_ = true;
  confirmar_->setActionEnabled(false);
  corpo_->setCurrentIndex(1);
  QPointer<RecebimentoMercadoriaScreen> self(this);
  try {
    PedidoCompraRecebimentoModel r;
    r.pedidoId = pedido_.id;
    r.numeroNotaFiscal = numero_->text().trimmed();
    r.chaveAcessoNfe = chave_->text().trimmed();
    r.dataRecebimento = dataRecebimento_;
    r.valorTotalNotaCentavos = std::llround(totalNotaReais() * 100.0);
    r.usuarioId = deps_.usuarioId();
    r.usuarioNome = deps_.usuarioNome();
    r.observacoes = QString();
    r.criadoEm = QDateTime::currentDateTime();
    QList<PedidoCompraRecebimentoItemModel> itens;
    for (const Conferencia* c : receber) {
      PedidoCompraRecebimentoItemModel i;
      i.recebimentoId = r.id;
      i.pedidoItemId = c->item.id;
      i.produtoId = c->item.produtoId;
      i.quantidadeRecebida = lerQuantidade(c->quantidade->text());
      const qint64 custo = parseCentavos(c->custo->text());
      // A cost left blank or at 0 falls back to the unit cost of the order line, so the receipt
      // item takes zero only when the order itself had zero.
      i.precoCustoAplicadoCentavos = custo > 0 ? custo : c->item.precoCustoUnitarioCentavos;
      i.atualizarCustoProduto = c->atualizarCusto->isChecked();
      const QString lote = c->lote->text().trimmed();
      if (!lote.isEmpty()) i.lote = lote;
      itens.append(i);
    }
    // gravar unlocks the form itself, or keeps it locked while its question is open, so this path
    // must return before the liberar below. That one serves a failure while the receipt is being
    // put together.
    gravar(itens, r, false);
    return;
  } catch (const std::exception&) {
    if (self) {
      mostrarErro(describeException(std::current_exception()));
    }
  }
  if (self) liberar();
}

void RecebimentoMercadoriaScreen::mostrarErro(const QString& mensagem) {
  BlurredPopupOptions o;
  o.confirmText = QStringLiteral("ENTENDI / FECHAR");
  showBlurredPopup(this, mensagem, QStringLiteral("Erro no Recebimento"), PopupType::error, o);
}

// Undoes the three steps of the lock in confirmar: flag, button and page. A step added there needs
// its reverse here.
void RecebimentoMercadoriaScreen::liberar() {
  processando_ = false;
  confirmar_->setActionEnabled(true);
  corpo_->setCurrentIndex(0);
}

void RecebimentoMercadoriaScreen::gravar(const QList<PedidoCompraRecebimentoItemModel>& itens,
                                         const PedidoCompraRecebimentoModel& r, bool alemDoPendenteAceito) {
  QPointer<RecebimentoMercadoriaScreen> self(this);
  try {
    const bool ok = deps_.compras && deps_.compras->registrarRecebimento(itens, pedido_, r, alemDoPendenteAceito);
    if (!self) return;
    if (ok) {
      // the stock the receipt raised, for every screen that shows it (the dashboard's total)
      if (deps_.produtos) deps_.produtos->carregarProdutos();
      // Taken before fechar, because the callback behind it may destroy this screen, and the popup
      // needs a window to show over.
      QWidget* janela = window();
      fechar();
      showBlurredPopup(janela, QStringLiteral("Mercadorias recebidas e lançadas fisicamente no estoque com sucesso."),
                       QStringLiteral("Estoque Atualizado"), PopupType::success);
      if (!self) return;
    } else if (deps_.compras && deps_.compras->recebimentoAlemDoPendente() && !alemDoPendenteAceito) {
      // over-receipt stays possible, never silently: the user says the supplier sent more. The
      // question comes first: a long list of lines scrolls, and the question must not scroll away.
      BlurredPopupOptions o;
      o.confirmText = QStringLiteral("SIM, RECEBER ASSIM");
      o.cancelText = QStringLiteral("NÃO, CORRIGIR");
      o.autoClose = false;
      // The lambda copies itens and r, as the references may end with this call while the answer
      // comes later. Only an explicit yes sends again, now with true, which keeps this branch from
      // asking a second time; a no, or closing without an answer, unlocks the form with the typed
      // values still there.
      showBlurredPopup(this,
                       QStringLiteral("O fornecedor realmente enviou mais do que o pedido ainda aguarda?\n\n") +
                           deps_.compras->recusaRecebimento().value_or(QString()),
                       QStringLiteral("Quantidade Acima do Pedido"), PopupType::warning, o,
                       [self, itens, r](std::optional<bool> sim) {
                         if (!self) return;
                         if (sim && *sim)
                           self->gravar(itens, r, true);
                         else
                           self->liberar();
                       });
      // Leaves without liberar: the form stays locked until the answer, so the fields can't change
      // between the question and the second send.
      return;
    } else if (deps_.compras && deps_.compras->recusaRecebimento()) {
      // Other refusals, or a surplus still refused after it was accepted, show the provider's own
      // reason, and the form is unlocked afterwards.
      mostrarErro(*deps_.compras->recusaRecebimento());
      if (!self) return;
    }
  } catch (const std::exception&) {
    if (self) {
      mostrarErro(describeException(std::current_exception()));
    }
  }
  if (self) liberar();
}
