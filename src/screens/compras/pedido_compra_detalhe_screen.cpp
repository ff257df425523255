/*
 * Draws a small loading card first and swaps it for the full order once the data has been read.
 * The constructor calls construir while pedido_ is still empty, and a zero-delay timer then runs
 * carregar, which fills pedido_ and recebimentos_ and calls construir again. From then on the
 * layout, the export and the hand-off to goods receipt all read pedido_, and each checks it before
 * use. Money and quantities go through the same two helpers on screen and in the export. Going on
 * to goods receipt closes the dialog before the callback runs.
 */
#include "screens/compras/pedido_compra_detalhe_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/mask_utils.h"
#include "core/utils/plural.h"
#include "core/widgets/app_loading_indicator.h"
#include "providers/compra_provider.h"
#include "services/printing/export_service.h"
#include "widgets/button/app_button.h"

namespace {

QString pdDinheiro(qint64 c) { return CurrencyFormatter::formatCentavos(c); }
// The item rows and the export both format quantities here, so a change of precision reaches the
// two together.
QString pdUmDecimal(double v) { return MaskUtils::formatarQuantidade(v, 3, true); }

// The label is created without a parent. The layout it is added to gives it one, so a label that
// never reaches a layout would leak.
QLabel* pdTexto(const QString& t, const QString& estilo = {}) {
  auto* l = new QLabel(t);
  if (!estilo.isEmpty()) l->setStyleSheet(estilo);
  return l;
}

// The value label takes its object name from the caption, for example info_Responsável, so
// rewording a caption also changes the name the value is found by.
QWidget* pdInfoColuna(const QString& rotulo, const QString& valor) {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(2);
  v->addWidget(pdTexto(rotulo, QStringLiteral("color:#64748B; font-size:11px;")));
  auto* l = pdTexto(valor, QStringLiteral("color:#0F172A; font-weight:700;"));
  l->setObjectName(QStringLiteral("info_") + rotulo);
  v->addWidget(l);
  return w;
}

}  // namespace

// raiz_ has to exist before construir runs, because that method begins by emptying it.
PedidoCompraDetalheScreen::PedidoCompraDetalheScreen(QWidget* context, QString pedidoId, ComprasDependencias deps,
                                                     std::function<void(const PedidoCompraModel&)> onReceber)
    : AppOverlayDialog(context, 0.45, true),
      id_(std::move(pedidoId)),
      deps_(std::move(deps)),
      onReceber_(std::move(onReceber)) {
  setObjectName(QStringLiteral("PedidoCompraDetalheScreen"));
  deps_.completar();
  deps_.resolverDe(context);
  card()->setStyleSheet(QStringLiteral("#appDialogCard{background:#FFFFFF;border-radius:14px;}"));
  raiz_ = new QVBoxLayout(card());
  raiz_->setContentsMargins(24, 20, 24, 20);
  construir();
  QPointer<PedidoCompraDetalheScreen> self(this);
  // Loading waits for the event loop, so abrir has already set the delete attribute and called
  // openOver when the data is read. With this as the timer's context, the call is dropped if the
  // dialog is destroyed first.
  QTimer::singleShot(0, this, [self] {
    if (self) self->carregar();
  });
}

PedidoCompraDetalheScreen::~PedidoCompraDetalheScreen() = default;

// The dialog owns itself: WA_DeleteOnClose deletes it when it closes. A caller that keeps the
// returned pointer past that moment should hold it in a QPointer.
PedidoCompraDetalheScreen* PedidoCompraDetalheScreen::abrir(QWidget* context, const QString& pedidoId,
                                                            ComprasDependencias deps,
                                                            std::function<void(const PedidoCompraModel&)> onReceber) {
  auto* d = new PedidoCompraDetalheScreen(context, pedidoId, std::move(deps), std::move(onReceber));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
  return d;
}

// Without a provider, or when the order is not found, pedido_ stays empty. carregando() then
// remains true, construir draws the loading card again, and exportar and receber return without
// acting.
void PedidoCompraDetalheScreen::carregar() {
  std::optional<PedidoCompraModel> p;
  QList<PedidoCompraRecebimentoModel> r;
  if (deps_.compras) {
    p = deps_.compras->getPedidoDetalhe(id_);
    r = deps_.compras->getRecebimentos(id_);
  }
  pedido_ = p;
  recebimentos_ = r;
  construir();
}

void PedidoCompraDetalheScreen::construir() {
  // takeAt hands over the layout item but not the widget inside it, so the two are released
  // separately. Direct widgets are hidden at once because deleteLater keeps them alive until the
  // event loop runs, and they would otherwise show behind the new content.
  while (QLayoutItem* item = raiz_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    } else if (QLayout* l = item->layout()) {
      while (QLayoutItem* i2 = l->takeAt(0)) {
        if (QWidget* w2 = i2->widget()) w2->deleteLater();
        delete i2;
      }
    }
    delete item;
  }
  if (!pedido_) {
    setCardMaxWidth(300);
    card()->setFixedSize(300, 200);
    raiz_->addWidget(new AppLoadingIndicator({}, 28));
    return;
  }
  // The loading card was given a fixed size, which sets both minimum and maximum to 300 x 200.
  // Both limits have to be replaced here or the full order would stay squeezed into that box.
  card()->setMinimumSize(0, 0);
  card()->setMaximumSize(850, 680);
  setCardMaxWidth(850);
  // p refers into pedido_ and serves this method alone. The button handlers capture self instead
  // and read pedido_ again when they are clicked.
  const PedidoCompraModel& p = *pedido_;
  QPointer<PedidoCompraDetalheScreen> self(this);

  auto* topo = new QHBoxLayout;
  auto* icone = pdTexto(MaterialIcons::glyph(QStringLiteral("shopping_bag")), QStringLiteral("color:#2563EB;"));
  icone->setFont(MaterialIcons::font(28));
  topo->addWidget(icone, 0, Qt::AlignTop);
  auto* tv = new QVBoxLayout;
  auto* titulo = pdTexto(QStringLiteral("Pedido de Compra ") + p.numeroPedido,
                         QStringLiteral("font-size:18px; font-weight:800; color:#0F172A;"));
  titulo->setObjectName(QStringLiteral("tituloDetalhe"));
  tv->addWidget(titulo);
  // Both values go into one arg call, which substitutes them in a single pass. With two chained
  // calls, a supplier name containing "%2" would be filled with the date.
  tv->addWidget(pdTexto(QStringLiteral("Fornecedor: %1 • Emissão: %2")
                            .arg(p.fornecedorNome, p.dataEmissao.toString(QStringLiteral("dd/MM/yyyy"))),
                        QStringLiteral("color:#64748B;")));
  topo->addLayout(tv, 1);
  // Amber is the default, and each matching status below overwrites the pair of text and
  // background colours.
  QString fundo = QStringLiteral("#FEF3C7"), cor = QStringLiteral("#D97706");
  if (p.isRecebido()) fundo = QStringLiteral("#DCFCE7"), cor = QStringLiteral("#16A34A");
  if (p.isCancelado()) fundo = QStringLiteral("#FEE2E2"), cor = QStringLiteral("#DC2626");
  if (p.isEnviado()) {
    QColor c = AppColors::primary();
    cor = c.name();
    // The text colour is taken before the alpha is lowered. The background needs HexArgb, since
    // the plain name() leaves the alpha out and would give a solid badge with the text colour on
    // itself.
    c.setAlphaF(0.10);
    fundo = c.name(QColor::HexArgb);
  }
  auto* badge = pdTexto(
      p.statusFormatado(),
      QStringLiteral("font-weight:700; color:%1; background:%2; border-radius:6px; padding:3px 10px;").arg(cor, fundo));
  badge->setObjectName(QStringLiteral("statusDetalhe"));
  topo->addWidget(badge, 0, Qt::AlignTop);
  auto* fechar = new QToolButton;
  fechar->setText(MaterialIcons::glyph(QStringLiteral("close")));
  fechar->setFont(MaterialIcons::font(20));
  fechar->setToolTip(QStringLiteral("Fechar (ESC)"));
  fechar->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;color:#475569;}"));
  connect(fechar, &QToolButton::clicked, this, [self] {
    if (self) self->reject();
  });
  topo->addWidget(fechar, 0, Qt::AlignTop);
  raiz_->addLayout(topo);

  auto* info = new QFrame;
  info->setObjectName(QStringLiteral("painelInfo"));
  info->setStyleSheet(QStringLiteral("#painelInfo{background:#F8FAFC; border:1px solid #E2E8F0; border-radius:10px;}"));
  auto* ih = new QHBoxLayout(info);
  ih->addWidget(pdInfoColuna(
      QStringLiteral("Previsão Entrega"),
      p.previsaoEntrega ? p.previsaoEntrega->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("Não informada")));
  // An empty text counts as missing here, as it does for the person responsible below, so a blank
  // stored value shows the fallback and not an empty column.
  ih->addWidget(pdInfoColuna(QStringLiteral("Condição Pagto."), p.condicaoPagamento && !p.condicaoPagamento->isEmpty()
                                                                    ? *p.condicaoPagamento
                                                                    : QStringLiteral("Padrão")));
  ih->addWidget(pdInfoColuna(QStringLiteral("Responsável"), p.usuarioNome && !p.usuarioNome->isEmpty()
                                                                ? *p.usuarioNome
                                                                : QStringLiteral("Administrador")));
  ih->addWidget(pdInfoColuna(QStringLiteral("Total de Itens"),
                             Plural::contagem(p.itens.size(), QStringLiteral("produto"), QStringLiteral("produtos"))));
  // The column is left out while the order has no receipts, rather than showing zero.
  if (!recebimentos_.isEmpty())
    ih->addWidget(
        pdInfoColuna(QStringLiteral("Entregas / NF-e"), QStringLiteral("%1 registradas").arg(recebimentos_.size())));
  raiz_->addSpacing(12);
  raiz_->addWidget(info);
  raiz_->addSpacing(12);
  raiz_->addWidget(pdTexto(QStringLiteral("Itens do Pedido"), QStringLiteral("font-weight:800; color:#0F172A;")));
  auto* lista = new QWidget;
  auto* lv = new QVBoxLayout(lista);
  lv->setContentsMargins(0, 0, 0, 0);
  for (const PedidoCompraItemModel& i : p.itens) {
    auto* row = new QFrame;
    row->setObjectName(QStringLiteral("linhaDetalhe"));
    row->setStyleSheet(QStringLiteral("#linhaDetalhe{border-bottom:1px solid #F1F5F9;}"));
    auto* h = new QHBoxLayout(row);
    auto* d = new QVBoxLayout;
    d->addWidget(pdTexto(i.descricaoProduto, QStringLiteral("font-weight:700;")));
    d->addWidget(pdTexto(QStringLiteral("Cód: ") + i.codigoProduto, QStringLiteral("color:#64748B; font-size:12px;")));
    h->addLayout(d, 3);
    h->addWidget(pdTexto(QStringLiteral("Ped: %1 %2").arg(pdUmDecimal(i.quantidadePedida), i.unidade)), 1);
    // Green means the line is fully received, also when more arrived than was ordered: with 10
    // ordered, 10 and 12 are green while 9,5 is amber.
    auto* rec = pdTexto(QStringLiteral("Rec: %1 %2").arg(pdUmDecimal(i.quantidadeRecebida), i.unidade),
                        i.quantidadeRecebida >= i.quantidadePedida ? QStringLiteral("color:#16A34A; font-weight:700;")
                                                                   : QStringLiteral("color:#D97706; font-weight:700;"));
    rec->setObjectName(QStringLiteral("recebidoLinha"));
    h->addWidget(rec, 1);
    h->addWidget(pdTexto(QStringLiteral("Unit: ") + pdDinheiro(i.precoCustoUnitarioCentavos)), 1);
    auto* t = pdTexto(pdDinheiro(i.totalItemCentavos), QStringLiteral("font-weight:700;"));
    t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(t, 1);
    lv->addWidget(row);
  }
  // The stretch keeps a short list at the top; without it a few rows would spread over the whole
  // scroll area.
  lv->addStretch(1);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setMinimumHeight(260);
  scroll->setWidget(lista);
  // The scroll area is the one part of the card with a stretch factor, so a long order scrolls its
  // lines while the header and the totals stay in view.
  raiz_->addWidget(scroll, 1);

  auto* rodape = new QHBoxLayout;
  auto* imprimir = AppButton::secondary(QStringLiteral("Imprimir / Exportar"), [self] {
    if (self) self->exportar();
  });
  imprimir->setIconName(QStringLiteral("print"));
  imprimir->setShortcutLabel(QStringLiteral("Ctrl+P"));
  rodape->addWidget(imprimir);
  // The button exists only for an order that can be received. receber tests the same condition
  // again because it is public and can be called without the button.
  if (p.podeReceber()) {
    auto* rb = AppButton::primary(QStringLiteral("Receber Mercadoria"), [self] {
      if (self) self->receber();
    });
    rb->setObjectName(QStringLiteral("botaoReceberMercadoria"));
    rb->setIconName(QStringLiteral("inventory_2"));
    rb->setShortcutLabel(QStringLiteral("F2"));
    rodape->addWidget(rb);
  }
  rodape->addStretch(1);
  if (p.freteCentavos > 0 || p.descontoCentavos > 0) {
    QString s = QStringLiteral("Itens: ") + pdDinheiro(p.totalItensCentavos);
    if (p.freteCentavos > 0) s += QStringLiteral(" + Frete: ") + pdDinheiro(p.freteCentavos);
    if (p.descontoCentavos > 0) s += QStringLiteral(" - Desc: ") + pdDinheiro(p.descontoCentavos);
    auto* l = pdTexto(s, QStringLiteral("color:#64748B; font-size:12px;"));
    l->setObjectName(QStringLiteral("composicaoTotal"));
    rodape->addWidget(l);
  }
  auto* total = pdTexto(QStringLiteral("Total: ") + pdDinheiro(p.totalPedidoCentavos),
                        QStringLiteral("font-size:20px; font-weight:800; color:#16A34A;"));
  total->setObjectName(QStringLiteral("totalDetalhe"));
  rodape->addWidget(total);
  raiz_->addSpacing(12);
  raiz_->addLayout(rodape);
}

// Builds the export as plain texts without touching a widget or a file, so its content can be
// checked alone. Before the order is loaded it returns an empty structure.
PedidoCompraDetalheScreen::Exportacao PedidoCompraDetalheScreen::exportacao() const {
  Exportacao e;
  if (!pedido_) return e;
  const PedidoCompraModel& p = *pedido_;
  e.arquivo = QStringLiteral("pedido_compra_") + p.numeroPedido;
  e.titulo = QStringLiteral("Pedido de Compra ") + p.numeroPedido;
  e.colunas = {QStringLiteral("Cód."),          QStringLiteral("Produto"),  QStringLiteral("Qtd. Pedida"),
               QStringLiteral("Qtd. Recebida"), QStringLiteral("Pendente"), QStringLiteral("Custo Unit."),
               QStringLiteral("Total")};
  // The seven cells follow the order of the columns above; adding or moving a column means
  // changing both lists. Quantities carry their unit in the same cell.
  for (const PedidoCompraItemModel& i : p.itens)
    e.linhas.append({i.codigoProduto, i.descricaoProduto,
                     pdUmDecimal(i.quantidadePedida) + QLatin1Char(' ') + i.unidade,
                     pdUmDecimal(i.quantidadeRecebida) + QLatin1Char(' ') + i.unidade,
                     pdUmDecimal(i.quantidadePendente()) + QLatin1Char(' ') + i.unidade,
                     pdDinheiro(i.precoCustoUnitarioCentavos), pdDinheiro(i.totalItemCentavos)});
  e.totais = {{QStringLiteral("Fornecedor"), p.fornecedorNome},
              {QStringLiteral("Emissão"), p.dataEmissao.toString(QStringLiteral("dd/MM/yyyy"))},
              {QStringLiteral("Status"), p.statusFormatado()},
              {QStringLiteral("Total do Pedido"), pdDinheiro(p.totalPedidoCentavos)}};
  return e;
}

void PedidoCompraDetalheScreen::exportar() {
  if (!pedido_) return;
  const Exportacao e = exportacao();
  // The fields are matched by position. File name and title are both strings, so swapping them
  // would still compile.
  ExportService::exportarListagem(this, {e.arquivo, e.titulo, e.colunas, e.linhas, e.totais});
}

void PedidoCompraDetalheScreen::receber() {
  if (!pedido_ || !pedido_->podeReceber()) return;
  // The order and the callback are copied to locals before reject, because closing can lead to the
  // dialog's deletion. After reject nothing here reads a member.
  const PedidoCompraModel p = *pedido_;
  auto depois = onReceber_;
  reject();
  if (depois) depois(p);
}
