/*
 * Builds and drives the page on which a purchase order is created or edited. The constructor lays
 * out the widgets once, and a zero-delay timer then runs inicializarDados, which fills the state
 * from the order and the providers. Most of that state sits in members, and the atualizar methods
 * redraw the widgets from it; freight, other expenses, discount and notes live in their fields and
 * are read from there. Choosing a supplier drops the previous one's links, suggestions and
 * selected product, then loads the new ones. salvar validates, assembles and stores the order, and
 * on success leaves through onVoltar.
 */
#include "screens/compras/pedido_compra_form_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <QDebug>
#include <QSet>

#include <algorithm>
#include <cmath>

#include "core/constants/app_colors.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_loading_indicator.h"
#include "core/widgets/app_toast.h"
#include "providers/compra_provider.h"
#include "providers/fornecedor_provider.h"
#include "providers/produto_provider.h"
#include "providers/sugestao_compra_provider.h"
#include "screens/financeiro/condicoes_pagamento_screen.h"
#include "services/financeiro/condicoes_pagamento_service.h"
#include "services/produtos/produto_busca_inteligente_service.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/date/custom_date_field.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_product_search_autocomplete.h"
#include "widgets/form/app_search_field.h"
#include "widgets/form/app_text_area.h"
#include "widgets/form/app_text_field.h"
#include "widgets/page/app_form_page.h"
#include "widgets/page/app_page_header.h"

namespace {

QString pfDinheiro(qint64 centavos) { return CurrencyFormatter::formatCentavos(centavos); }

// Word wrap lets a long supplier name or notice grow downwards instead of widening the page.
QLabel* pfRotulo(const QString& t, const QString& estilo = {}) {
  auto* l = new QLabel(t);
  l->setWordWrap(true);
  if (!estilo.isEmpty()) l->setStyleSheet(estilo);
  return l;
}

// Empties a layout so that it can be filled again, going down into nested layouts. A nested layout
// is itself the item, so the final delete frees it too. Widgets go through deleteLater because a
// rebuild can start inside the click handler of a button that is being removed, as with the
// delivery shortcuts; hiding them first keeps the old ones from showing until the event loop runs.
void pfEsvaziar(QLayout* box) {
  while (QLayoutItem* item = box->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    } else if (QLayout* l = item->layout()) {
      pfEsvaziar(l);
    }
    delete item;
  }
}

QLabel* pfChip(const QString& t, const QString& cor, const QString& fundo) {
  auto* l = new QLabel(t);
  l->setStyleSheet(
      QStringLiteral("font-weight:700; color:%1; background:%2; border-radius:6px; padding:2px 8px;").arg(cor, fundo));
  return l;
}

// A given colour applies to both caption and value. Without one the caption is grey and the value
// dark.
QWidget* pfLinhaResumo(const QString& a, const QString& b, bool negrito, const QString& cor = {}) {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 2, 0, 2);
  const QString peso = negrito ? QStringLiteral("font-weight:700;") : QString();
  auto* l = pfRotulo(a, peso + QStringLiteral("color:%1;").arg(cor.isEmpty() ? QStringLiteral("#64748B") : cor));
  auto* v = new QLabel(b);
  v->setStyleSheet(peso + QStringLiteral("color:%1;").arg(cor.isEmpty() ? QStringLiteral("#0F172A") : cor));
  h->addWidget(l, 1);
  h->addWidget(v);
  return w;
}

// The result must be a colour QColor can parse, since construir derives the chip's translucent
// background from it. A status not listed here, the draft included, comes out grey.
QString pfCorStatus(const QString& s) {
  if (s == StatusPedidoCompra::kEnviado) return AppColors::primary().name();
  if (s == StatusPedidoCompra::kRecebido) return QStringLiteral("#16A34A");
  if (s == StatusPedidoCompra::kCancelado) return QStringLiteral("#DC2626");
  return QStringLiteral("#64748B");
}

// Rounds to the nearest whole number, halves away from zero: 12.4 shows as 12 and 2.5 as 3.
QString pfSemDecimais(double v) { return QString::number(std::llround(v)); }

}  // namespace

// Keeps the digits and reads them as centavos, so "1.234,56" becomes 123456. The text therefore
// has to show both decimals: "12,5" would read as 125 centavos. An empty text, or a number too
// large for 64 bits, gives 0.
qint64 PedidoCompraFormScreen::parseCentavos(const QString& texto) {
  QString d;
  for (QChar c : texto)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) d += c;
  bool ok = false;
  const qint64 v = d.toLongLong(&ok);
  return ok ? v : 0;
}

// Reads the Brazilian notation, with points for thousands and a comma for decimals: "1.234,5"
// becomes "1234.5" and then 1234.5. Text that is not a number gives 0.
double PedidoCompraFormScreen::lerQuantidadeEntrada(const QString& texto) {
  QString t = texto.trimmed();
  t.remove(QLatin1Char('.'));
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = t.toDouble(&ok);
  return ok && std::isfinite(v) ? v : 0;
}

// Takes two kinds of input. With a comma or point the text is an amount in reais, so "R$ 1.234,56"
// gives 123456 and "12,5" gives 1250. With neither, the digits are centavos already, so "1250"
// also gives 1250.
qint64 PedidoCompraFormScreen::lerCustoLinha(const QString& texto) {
  QString t = texto.trimmed();
  if (t.contains(QLatin1Char(',')) || t.contains(QLatin1Char('.'))) {
    t.remove(QStringLiteral("R$"));
    t = t.trimmed();
    t.remove(QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Rounding is needed because the product can fall just under the whole centavo: 19.99 * 100 is
    // stored as slightly less than 1999, and plain truncation would lose one centavo.
    return ok && std::isfinite(v) ? std::llround(v * 100.0) : 0;
  }
  return parseCentavos(t);
}

QString PedidoCompraFormScreen::textoQuantidadeLinha(double q) {
  // read back by lerQuantidadeEntrada, which takes a point for thousands
  return CurrencyFormatter::formatQuantity(q);
}

// Writes what lerCustoLinha reads back: 123456 gives "1234,56" and 5 gives "0,05". The comma is
// always present, so the text is taken as reais there and not as bare centavos.
QString PedidoCompraFormScreen::textoCustoLinha(qint64 c) {
  return QString::number(static_cast<double>(c) / 100.0, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

// The quantity may be fractional, so the product is rounded once to whole centavos: 1.5 units at
// 333 centavos make 499.5, stored as 500.
qint64 PedidoCompraFormScreen::totalLinha(double q, qint64 custo) {
  return std::llround(q * static_cast<double>(custo));
}

// The supplier argument counts for a new order only. For an existing order the supplier comes from
// the order itself, in inicializarDados.
PedidoCompraFormScreen::PedidoCompraFormScreen(std::optional<PedidoCompraModel> pedido,
                                               std::optional<FornecedorModel> fornecedor, ComprasDependencias deps,
                                               QWidget* parent)
    : QWidget(parent), pedido_(std::move(pedido)), deps_(std::move(deps)) {
  deps_.completar();
  setObjectName(QStringLiteral("PedidoCompraFormScreen"));
  emissao_ = QDateTime::currentDateTime();
  // The built-in conditions fill the dropdown until inicializarDados asks for the registered ones,
  // and they remain if that call throws.
  condicoes_ = CondicoesPagamentoService::padrao();
  if (!pedido_ && fornecedor) fornecedor_ = fornecedor;
  construir();
  QPointer<PedidoCompraFormScreen> self(this);
  // The providers are read from the event loop, after the constructor has returned and the caller
  // has had the chance to place the widget.
  QTimer::singleShot(0, this, [self] {
    if (self) self->inicializarDados();
  });
}

PedidoCompraFormScreen::~PedidoCompraFormScreen() = default;

// Runs after the widgets exist. The payment methods have to be loaded before the saved one can be
// matched, and the supplier has to be known before its links are fetched.
void PedidoCompraFormScreen::inicializarDados() {
  deps_.resolverDe(this);
  try {
    // A failure here counts as having no payment methods: the page still opens, and the notice
    // under the dropdown becomes visible.
    formas_ = deps_.formasCompra ? deps_.formasCompra() : QList<FormaPagamentoModel>{};
  } catch (const std::exception&) {
    formas_.clear();
  }
  try {
    condicoes_ = CondicoesPagamentoService::getCondicoes();
  } catch (const std::exception&) {
  }
  // The order stores its payment method as text, so the registered one is found by name, ignoring
  // case and outer spaces, or by exact id: " pix " matches "Pix". Without a match formaTexto_ is
  // left as it was, so the stored text is not lost by the lookup.
  auto casarForma = [this] {
    const QString t = formaTexto_.trimmed();
    if (t.isEmpty() || forma_) return;
    for (const FormaPagamentoModel& f : formas_)
      if (f.nome.trimmed().toLower() == t.toLower() || f.id == t) {
        forma_ = f;
        return;
      }
  };
  if (pedido_) {
    const PedidoCompraModel& p = *pedido_;
    emissao_ = p.dataEmissao;
    previsao_ = p.previsaoEntrega;
    formaTexto_ = p.formaPagamento.value_or(QString());
    condicaoTexto_ = p.condicaoPagamento.value_or(QString());
    if (obs_) obs_->setText(p.observacoes.value_or(QString()));
    // These texts are read back by parseCentavos, which takes the last two digits as centavos, so
    // they need both decimals.
    auto decimal = [](qint64 c) { return CurrencyFormatter::formatCentavos(c, false); };
    if (frete_) frete_->setText(decimal(p.freteCentavos));
    if (outras_) outras_->setText(decimal(p.outrasDespesasCentavos));
    if (desconto_) desconto_->setText(decimal(p.descontoCentavos));
    // The supplier is taken from the provider's current list. If it is no longer there,
    // fornecedor_ stays empty and salvar asks for one.
    if (deps_.fornecedores)
      for (const FornecedorModel& f : deps_.fornecedores->fornecedores())
        if (f.id == p.fornecedorId) {
          fornecedor_ = f;
          break;
        }
    casarForma();
    // The lines are read from storage by id, not from the order passed to the constructor. If the
    // order is not found, itens_ stays as it is.
    if (deps_.compras)
      if (const auto lido = deps_.compras->getPedidoDetalhe(p.id)) itens_ = lido->itens;
  }
  casarForma();
  // carregarDadosFornecedor redraws by itself; the call below also covers an order without a
  // supplier.
  if (fornecedor_) carregarDadosFornecedor();
  atualizarTudo();
}

// A product belongs to the supplier if it names it as its own supplier or is linked to it through
// vinculos_. The loop runs over the products and not the links, so one that meets both conditions
// is listed once.
QList<ProdutoModel> PedidoCompraFormScreen::produtosDoFornecedor() const {
  QList<ProdutoModel> out;
  if (!fornecedor_ || !deps_.produtos) return out;
  QSet<QString> ids;
  for (const ProdutoFornecedorModel& v : vinculos_) ids.insert(v.produtoId);
  for (const ProdutoModel& p : deps_.produtos->produtos())
    if (p.fornecedorId.value_or(QString()) == fornecedor_->id || ids.contains(p.id)) out.append(p);
  return out;
}

// The search stays inside the chosen supplier's products, and without a supplier it finds nothing.
// Description, internal code and barcode are handed over together as the texts to match.
QList<ProdutoModel> PedidoCompraFormScreen::pesquisarProdutos(const QString& texto) const {
  QList<ProdutoModel> out;
  if (!fornecedor_) return out;
  // as the counter's search: "acucar" finds "Açúcar", "agua serra" finds "Água Mineral Serra Azul"
  for (const ProdutoModel& p : produtosDoFornecedor())
    if (ProdutoBuscaInteligenteService::encontraTodasAsPalavras(
            texto, {p.descricao, p.codigoInterno, p.codigoBarras.value_or(QString())}))
      out.append(p);
  return out;
}

std::optional<ProdutoModel> PedidoCompraFormScreen::produtoPorId(const QString& id) const {
  if (!deps_.produtos) return std::nullopt;
  for (const ProdutoModel& p : deps_.produtos->produtos())
    if (p.id == id) return p;
  return std::nullopt;
}

// If a product has several links, the first one in vinculos_ is used.
std::optional<ProdutoFornecedorModel> PedidoCompraFormScreen::vinculoDe(const QString& produtoId) const {
  for (const ProdutoFornecedorModel& v : vinculos_)
    if (v.produtoId == produtoId) return v;
  return std::nullopt;
}

// Adds the stored line totals, which are already whole centavos, so the sum agrees with the
// amounts shown on the lines.
qint64 PedidoCompraFormScreen::totalItensCentavos() const {
  qint64 t = 0;
  for (const PedidoCompraItemModel& i : itens_) t += i.totalItemCentavos;
  return t;
}

// Adds the quantities whatever their unit: 2 boxes and 1.5 kg count as 3.5.
double PedidoCompraFormScreen::totalVolumes() const {
  double t = 0;
  for (const PedidoCompraItemModel& i : itens_) t += i.quantidadePedida;
  return t;
}

// The three amounts are parsed from the fields on each call, so what was just typed counts at
// once. Lines of 10000 centavos with 1500 freight and 500 discount give 11000. A field not yet
// created counts as zero.
qint64 PedidoCompraFormScreen::totalGeralCentavos() const {
  const qint64 frete = frete_ ? parseCentavos(frete_->text()) : 0;
  const qint64 outras = outras_ ? parseCentavos(outras_->text()) : 0;
  const qint64 desc = desconto_ ? parseCentavos(desconto_->text()) : 0;
  return frete + totalItensCentavos() + outras - desc;
}

// atualizarResumo depends on the shape of this list. It leaves out the last entry, which must stay
// the net total, and picks bold and green by comparing the captions "Subtotal dos Itens" and "(-)
// Desconto". Changing the order or wording here means changing it there.
QList<QPair<QString, QString>> PedidoCompraFormScreen::linhasResumo() const {
  QList<QPair<QString, QString>> r;
  const qint64 frete = frete_ ? parseCentavos(frete_->text()) : 0;
  const qint64 outras = outras_ ? parseCentavos(outras_->text()) : 0;
  const qint64 desc = desconto_ ? parseCentavos(desconto_->text()) : 0;
  r.append({QStringLiteral("Itens distintos"), QString::number(itens_.size())});
  r.append({QStringLiteral("Volume total"), pfSemDecimais(totalVolumes()) + QStringLiteral(" un")});
  r.append({QStringLiteral("Subtotal dos Itens"), pfDinheiro(totalItensCentavos())});
  if (frete > 0) r.append({QStringLiteral("(+) Frete"), pfDinheiro(frete)});
  if (outras > 0) r.append({QStringLiteral("(+) Outras Desp."), pfDinheiro(outras)});
  if (desc > 0) r.append({QStringLiteral("(-) Desconto"), pfDinheiro(desc)});
  r.append({QStringLiteral("TOTAL LÍQUIDO"), pfDinheiro(totalGeralCentavos())});
  return r;
}

// An unknown name gives a null pointer, so callers have to check the result.
AppTextField* PedidoCompraFormScreen::campo(const QString& nome) const {
  if (nome == QLatin1String("frete")) return frete_;
  if (nome == QLatin1String("outras")) return outras_;
  if (nome == QLatin1String("desconto")) return desconto_;
  if (nome == QLatin1String("qtd")) return qtd_;
  if (nome == QLatin1String("custo")) return custo_;
  return nullptr;
}

// The row is found through its "posicao" property and not by its index in linhas_. Null entries
// are skipped, and null is returned when no row carries that position.
QWidget* PedidoCompraFormScreen::linhaItens(int posicao) const {
  for (QWidget* w : linhas_)
    if (w && w->property("posicao").toInt() == posicao) return w;
  return nullptr;
}

// Runs once, from the constructor, and creates the widgets without data from the providers. The
// callbacks hold a QPointer instead of a bare this, so one that fires after the page is gone does
// nothing.
void PedidoCompraFormScreen::construir() {
  QPointer<PedidoCompraFormScreen> self(this);
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);

  AppPageHeader::Options h;
  h.title = pedido_ ? QStringLiteral("Pedido ") + pedido_->numeroPedido : QStringLiteral("Novo Pedido de Compra");
  h.subtitle = QStringLiteral("Compras > Pedidos > ") + (pedido_ ? QStringLiteral("Editar") : QStringLiteral("Novo"));
  // Going back passes through escOuFechar, so with a product selected the first press clears it.
  // The Cancelar button in the footer calls fechar and leaves at once.
  h.onBack = [self] {
    if (self) self->escOuFechar();
  };
  h.backInTitle = true;
  if (pedido_) {
    const QString cor = pfCorStatus(pedido_->status);
    QColor fundo(cor);
    // The background is the status colour at 12% opacity. HexArgb keeps that alpha in the text,
    // which the default format would drop.
    fundo.setAlphaF(0.12);
    auto* c = pfChip(pedido_->status, cor, fundo.name(QColor::HexArgb));
    c->setObjectName(QStringLiteral("chipStatusPedido"));
    h.extraActions = {c};
  }

  QList<QWidget*> secoes;
  auto* banner = new QWidget;
  bannerBox_ = new QVBoxLayout(banner);
  bannerBox_->setContentsMargins(0, 0, 0, 0);
  secoes << banner;

  // FORNECEDOR & CONDIÇÕES
  auto* fc = new QWidget;
  auto* fcv = new QVBoxLayout(fc);
  fcv->setContentsMargins(0, 0, 0, 0);
  fcv->setSpacing(12);
  AppDropdown::Options fd;
  fd.label = QStringLiteral("Fornecedor Principal *");
  // The empty row arrives as an invalid value and leaves f unset, which clears the supplier.
  fd.onChanged = [self](const QVariant& v) {
    if (!self) return;
    std::optional<FornecedorModel> f;
    if (v.isValid() && self->deps_.fornecedores)
      for (const FornecedorModel& x : self->deps_.fornecedores->fornecedores())
        if (x.id == v.toString()) f = x;
    const std::optional<FornecedorModel> escolhido = f;
    // The choice is applied from the event loop and not inside the callback. escolherFornecedor
    // ends by refilling this same dropdown, which would otherwise happen while it is still
    // reporting the change. The supplier is captured by value, so it does not depend on the
    // provider's list staying unchanged until then.
    QMetaObject::invokeMethod(
        self,
        [self, escolhido] {
          if (self) self->escolherFornecedor(escolhido);
        },
        Qt::QueuedConnection);
  };
  fornecedorDrop_ = new AppDropdown(fd);
  fornecedorDrop_->setObjectName(QStringLiteral("dropFornecedor"));
  auto* emissao = new CustomDateField(
      emissao_,
      [self](std::optional<QDateTime> d) {
        if (self && d) self->emissao_ = *d;
        // An emptied date does not change emissao_. The redraw writes the kept date back into the
        // field, so the order always has an issue date.
        if (self) self->atualizarTudo();
      },
      QStringLiteral("dd/mm/aaaa"));
  emissaoCampo_ = emissao;
  auto* previsao = new CustomDateField(
      std::nullopt,
      [self](std::optional<QDateTime> d) {
        if (self && d) self->definirPrevisao(*d);
      },
      QStringLiteral("dd/mm/aaaa"));
  previsaoCampo_ = previsao;
  previsao->setObjectName(QStringLiteral("campoPrevisao"));
  auto coluna = [](const QString& t, QWidget* w) {
    auto* c = new QWidget;
    auto* v = new QVBoxLayout(c);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(new FieldLabel(t));
    v->addWidget(w);
    return c;
  };
  auto* l1 = new QHBoxLayout;
  l1->addWidget(fornecedorDrop_, 3);
  l1->addWidget(coluna(QStringLiteral("Data de Emissão"), emissao), 1);
  l1->addWidget(coluna(QStringLiteral("Previsão de Entrega"), previsao), 1);
  fcv->addLayout(l1);
  atalhosBox_ = new QHBoxLayout;
  fcv->addLayout(atalhosBox_);

  AppDropdown::Options fp;
  fp.label = QStringLiteral("Forma de Pagamento (Compras)");
  fp.onChanged = [self](const QVariant& v) {
    if (!self) return;
    // The chosen method and its text change together, since formaTexto_ is what salvar stores. The
    // empty row clears both.
    self->forma_.reset();
    for (const FormaPagamentoModel& f : self->formas_)
      if (v.isValid() && f.id == v.toString()) self->forma_ = f;
    self->formaTexto_ = self->forma_ ? self->forma_->nome : QString();
  };
  formaDrop_ = new AppDropdown(fp);
  formaDrop_->setObjectName(QStringLiteral("dropForma"));
  formaAviso_ = pfRotulo(QStringLiteral("Nenhuma forma cadastrada para Compras. Configure em Cadastros > Formas de "
                                        "Pagamento."),
                         QStringLiteral("color:#B45309; font-size:12px;"));
  auto* formaCol = new QWidget;
  auto* fv = new QVBoxLayout(formaCol);
  fv->setContentsMargins(0, 0, 0, 0);
  fv->addWidget(formaDrop_);
  fv->addWidget(formaAviso_);
  AppDropdown::Options cp;
  cp.label = QStringLiteral("Condição de Pagamento / Vencimentos");
  cp.hint = QStringLiteral("Selecione a condição de pagamento...");
  // A condition has no id: the dropdown's value is the text itself, and that text is stored with
  // the order.
  cp.onChanged = [self](const QVariant& v) {
    if (self) self->condicaoTexto_ = v.isValid() ? v.toString() : QString();
  };
  condicaoDrop_ = new AppDropdown(cp);
  auto* l3 = new QHBoxLayout;
  l3->addWidget(formaCol, 1, Qt::AlignTop);
  l3->addWidget(condicaoDrop_, 1, Qt::AlignTop);
  fcv->addLayout(l3);
  AppDropdown::Options tr;
  tr.label = QStringLiteral("Transportadora / Freteiro (Opcional)");
  // no carrier register yet: only the supplier's own freight
  tr.items = {{QVariant(), QStringLiteral("Nenhuma / Frete por conta do fornecedor"), {}}};
  tr.onChanged = [](const QVariant&) {};
  fcv->addWidget(new AppDropdown(tr));
  AppTextArea::Options ob;
  ob.label = QStringLiteral("Observações ao Fornecedor");
  ob.hint = QStringLiteral("Ex: Contatar antes, descarregar portão 2, horário 8h-16h...");
  ob.minLines = 2;
  ob.maxLines = 3;
  obs_ = new AppTextArea(ob);
  fcv->addWidget(obs_);
  auto* cardF = new QWidget;
  fornecedorCardBox_ = new QVBoxLayout(cardF);
  fornecedorCardBox_->setContentsMargins(0, 0, 0, 0);
  fcv->addWidget(cardF);
  secoes << new AppFormSection(QStringLiteral("FORNECEDOR & CONDIÇÕES DO PEDIDO"), fc,
                               QStringLiteral("Distribuidor, datas e formas de pagamento"));

  // ADICIONAR PRODUTOS
  auto* ent = new QWidget;
  auto* ev = new QVBoxLayout(ent);
  ev->setContentsMargins(0, 0, 0, 0);
  ev->setSpacing(10);
  entradaSubtitulo_ = pfRotulo({}, QStringLiteral("color:#64748B;"));
  entradaSubtitulo_->setObjectName(QStringLiteral("entradaSubtitulo"));
  ev->addWidget(entradaSubtitulo_);
  ev->addWidget(pfRotulo(QStringLiteral("ATALHOS: [F1] Buscar Produto • [TAB / ENTER] Próximo Campo • [ENTER no Custo] "
                                        "Adicionar ao Pedido • [ESC] Limpar • [Ctrl+S] Salvar"),
                         QStringLiteral("color:#94A3B8; font-size:11px;")));
  entradaAviso_ = pfRotulo({}, QStringLiteral("color:#B45309; background:#FFFBEB; border-radius:6px; padding:6px;"));
  entradaAviso_->setObjectName(QStringLiteral("entradaAviso"));
  ev->addWidget(entradaAviso_);
  auto* linhaEntrada = new QHBoxLayout;
  auto* buscaCol = new QVBoxLayout;
  rotuloProduto_ = new FieldLabel(QStringLiteral("Selecionar Produto"));
  buscaCol->addWidget(rotuloProduto_);
  AppProductSearchAutocomplete::Options bo;
  bo.onSearch = [self](const QString& t) { return self ? self->pesquisarProdutos(t) : QList<ProdutoModel>{}; };
  bo.onSelected = [self](const ProdutoModel& p) {
    if (self) self->selecionarProduto(p);
  };
  // Clearing the search also puts quantity and cost back to their initial values, so the figures
  // of the dropped product are not carried over to the next one.
  bo.onClear = [self] {
    if (!self) return;
    self->produtoSel_.reset();
    self->vinculoSel_.reset();
    if (self->qtd_) self->qtd_->setText(QStringLiteral("1"));
    if (self->custo_) self->custo_->setText(QStringLiteral("0,00"));
    self->atualizarEntrada();
  };
  // The chosen product stays written in the box, and the focus is not pulled back to it, because
  // quantity and cost still have to be entered before the line is added.
  bo.clearAfterSelect = false;
  bo.refocusAfterSelect = false;
  busca_ = new AppProductSearchAutocomplete(bo);
  buscaCol->addWidget(busca_);
  linhaEntrada->addLayout(buscaCol, 4);
  AppTextField::Options qo;
  qo.label = QStringLiteral("Quantidade");
  qo.initialValue = QStringLiteral("1");
  qo.align = Qt::AlignCenter;
  qo.onSubmitted = [self](const QString&) {
    if (self && self->custo_) {
      // Enter moves on to the cost with its text selected, so typing replaces the amount instead
      // of adding to it.
      self->custo_->input()->setFocus();
      self->custo_->input()->selectAll();
    }
  };
  AppNumberField::NumberOptions qn;
  qn.decimalPlaces = 3;
  qtd_ = new AppNumberField(qo, qn);
  qtd_->setObjectName(QStringLiteral("campoQuantidade"));
  linhaEntrada->addWidget(qtd_, 1, Qt::AlignBottom);
  AppTextField::Options co;
  co.label = QStringLiteral("Custo Unitário");
  co.hint = QStringLiteral("0,00");
  co.initialValue = QStringLiteral("0,00");
  co.align = Qt::AlignRight;
  // Enter in the cost field adds the line only while a product is selected; otherwise it does
  // nothing.
  co.onSubmitted = [self](const QString&) {
    if (self && self->produtoSel_) self->adicionarItem();
  };
  custo_ = new AppCurrencyField(co);
  custo_->setObjectName(QStringLiteral("campoCusto"));
  linhaEntrada->addWidget(custo_, 1, Qt::AlignBottom);
  adicionarBtn_ = AppButton::primary(QStringLiteral("Adicionar"), [self] {
    if (self) self->adicionarItem();
  });
  adicionarBtn_->setObjectName(QStringLiteral("botaoAdicionar"));
  linhaEntrada->addWidget(adicionarBtn_, 0, Qt::AlignBottom);
  ev->addLayout(linhaEntrada);
  cartaoProduto_ = new QFrame;
  cartaoProduto_->setObjectName(QStringLiteral("cartaoProduto"));
  cartaoProduto_->setStyleSheet(
      QStringLiteral("#cartaoProduto{background:#F8FAFC; border:1px solid #E2E8F0; border-radius:8px;}"));
  cartaoProdutoBox_ = new QVBoxLayout(cartaoProduto_);
  ev->addWidget(cartaoProduto_);
  auto* acoesEntrada = new QWidget;
  auto* ah = new QHBoxLayout(acoesEntrada);
  ah->setContentsMargins(0, 0, 0, 0);
  catalogoBtn_ = AppButton::secondary(QStringLiteral("Catálogo (0)"), [self] {
    if (self) self->abrirCatalogo();
  });
  ah->addWidget(catalogoBtn_);
  ah->addWidget(AppButton::secondary(QStringLiteral("Sugestão"), [self] {
    if (self) self->abrirSugestao();
  }));
  secoes << new AppFormSection(QStringLiteral("ADICIONAR PRODUTOS AO PEDIDO"), ent, {}, true, acoesEntrada);

  // ITENS
  auto* it = new QWidget;
  auto* iv = new QVBoxLayout(it);
  iv->setContentsMargins(0, 0, 0, 0);
  auto* topoItens = new QHBoxLayout;
  auto* titulos = new QVBoxLayout;
  itensTitulo_ = pfRotulo({}, QStringLiteral("font-weight:800; color:#0F172A; letter-spacing:0.5px;"));
  itensTitulo_->setObjectName(QStringLiteral("itensTitulo"));
  itensSubtitulo_ = pfRotulo({}, QStringLiteral("color:#64748B;"));
  itensSubtitulo_->setObjectName(QStringLiteral("itensSubtitulo"));
  titulos->addWidget(itensTitulo_);
  titulos->addWidget(itensSubtitulo_);
  topoItens->addLayout(titulos, 1);
  AppSearchField::Options so;
  so.hint = QStringLiteral("Filtrar itens...");
  so.debounceMs = 300;
  so.onChanged = [self](const QString& t) {
    if (!self) return;
    // Trimmed and lowercased once here, so that atualizarItens gets a ready-made term. Only the
    // item list is redrawn; the totals do not depend on the filter.
    self->filtroItens_ = t.trimmed().toLower();
    self->atualizarItens();
  };
  auto* filtro = new AppSearchField(so);
  itensFiltro_ = filtro;
  topoItens->addWidget(filtro, 1);
  iv->addLayout(topoItens);
  auto* corpoItens = new QWidget;
  itensBox_ = new QVBoxLayout(corpoItens);
  itensBox_->setContentsMargins(0, 0, 0, 0);
  itensBox_->setSpacing(0);
  iv->addWidget(corpoItens);
  auto* secItens = new AppFormSection({}, it);
  secoes << secItens;

  // RESUMO FINANCEIRO
  auto* rf = new QWidget;
  auto* rh = new QHBoxLayout(rf);
  rh->setContentsMargins(0, 0, 0, 0);
  auto* dinheiros = new QVBoxLayout;
  // Makes the three amount fields alike. A change redraws just the summary, because
  // totalGeralCentavos reads the amounts straight from the fields, and the rest of the page does
  // not depend on them.
  auto moeda = [self](const QString& rot, const char* nome) {
    AppTextField::Options o;
    o.label = rot;
    o.hint = QStringLiteral("0,00");
    o.initialValue = QStringLiteral("0,00");
    o.onChanged = [self](const QString&) {
      if (self) self->atualizarResumo();
    };
    auto* f = new AppCurrencyField(o);
    f->setObjectName(QLatin1String(nome));
    return f;
  };
  frete_ = moeda(QStringLiteral("(+) Frete / CIF"), "campoFrete");
  outras_ = moeda(QStringLiteral("(+) Outras Despesas"), "campoOutras");
  desconto_ = moeda(QStringLiteral("(-) Desconto Negociado"), "campoDesconto");
  dinheiros->addWidget(frete_);
  dinheiros->addWidget(outras_);
  dinheiros->addWidget(desconto_);
  dinheiros->addStretch(1);
  rh->addLayout(dinheiros, 1);
  auto* caixa = new QFrame;
  caixa->setObjectName(QStringLiteral("totalizador"));
  caixa->setStyleSheet(
      QStringLiteral("#totalizador{background:#F8FAFC; border:1px solid #E2E8F0; border-radius:10px;}"));
  resumoBox_ = new QVBoxLayout(caixa);
  rh->addWidget(caixa, 1);
  secoes << new AppFormSection(QStringLiteral("RESUMO FINANCEIRO"), rf,
                               QStringLiteral("Acréscimos, descontos e total líquido do pedido"));

  // footer
  auto* rodape = new QFrame;
  rodape->setObjectName(QStringLiteral("rodapePedido"));
  rodape->setStyleSheet(QStringLiteral("#rodapePedido{background:white; border-top:1px solid #E2E8F0;}"));
  auto* fh = new QHBoxLayout(rodape);
  fh->setContentsMargins(0, 10, 0, 10);
  rodapeTexto_ = pfRotulo({}, QStringLiteral("color:#334155; font-weight:600;"));
  rodapeTexto_->setMinimumWidth(120);
  rodapeTexto_->setObjectName(QStringLiteral("rodapeTexto"));
  fh->addWidget(rodapeTexto_, 1);
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), [self] {
    if (self) self->fechar();
  });
  cancelar->setShortcutLabel(QStringLiteral("ESC"));
  rascunhoBtn_ = AppButton::secondary(QStringLiteral("Salvar Rascunho"), [self] {
    if (self) self->salvar(false);
  });
  rascunhoBtn_->setShortcutLabel(QStringLiteral("Ctrl+S"));
  rascunhoBtn_->setObjectName(QStringLiteral("botaoSalvarRascunho"));
  enviarBtn_ = AppButton::primary(QStringLiteral("Salvar e Enviar"), [self] {
    if (self) self->salvar(true);
  });
  enviarBtn_->setObjectName(QStringLiteral("botaoSalvarEnviar"));
  fh->addWidget(cancelar);
  fh->addWidget(rascunhoBtn_);
  fh->addWidget(enviarBtn_);

  AppFormPage::Options p;
  p.header = new AppPageHeader(h);
  p.children = secoes;
  p.footer = rodape;
  p.maxWidth = 1240;
  // The page's own save request does the same as the draft button, so it never sends the order.
  p.onSave = [self] {
    if (self) self->salvar(false);
  };
  raiz->addWidget(new AppFormPage(p, this));

  // the keys work wherever the focus is in the window (the menu, the header)
  AppScreenShortcutActions teclas;
  teclas.onSearch = AppAction([self] {
    if (self && self->busca_) self->busca_->requestFocus();
  });
  // Refreshing fetches the supplier's links and suggestions again. The order's lines and the typed
  // amounts are not reloaded.
  teclas.onRefresh = AppAction([self] {
    if (self && self->fornecedor_) self->carregarDadosFornecedor();
  });
  new AppScreenShortcuts(this, std::move(teclas));
  // This first redraw has to come last. atualizarFornecedorSecao checks just the supplier dropdown
  // and then uses the payment widgets, the shortcut row and the card box without testing them.
  atualizarTudo();
}

void PedidoCompraFormScreen::atualizarTudo() {
  atualizarBanner();
  atualizarFornecedorSecao();
  atualizarEntrada();
  atualizarItens();
  atualizarResumo();
}

// Refills the dropdowns, dates, shortcuts and supplier card from the members. Here the state wins
// over the widgets, so a choice that was not stored in a member first is lost on the next redraw.
void PedidoCompraFormScreen::atualizarFornecedorSecao() {
  if (!fornecedorDrop_) return;
  QPointer<PedidoCompraFormScreen> self(this);
  QList<AppDropdownItem> itens{{QVariant(), QStringLiteral("Selecione o fornecedor..."), {}}};
  if (deps_.fornecedores)
    for (const FornecedorModel& f : deps_.fornecedores->fornecedores())
      itens.append({f.id,
                    f.nomeExibicao() +
                        (f.cnpjCpf.value_or(QString()).isEmpty() ? QString() : QStringLiteral(" • ") + *f.cnpjCpf),
                    {}});
  fornecedorDrop_->setItems(itens);
  fornecedorDrop_->setValue(fornecedor_ ? QVariant(fornecedor_->id) : QVariant());
  // no supplier yet: "Selecione o fornecedor..." is the current row, so Down from it reaches the
  // first supplier instead of choosing that row again (and the list being rebuilt on it)
  if (!fornecedor_) fornecedorDrop_->combo()->setCurrentIndex(0);

  if (auto* e = qobject_cast<CustomDateField*>(emissaoCampo_)) e->setValue(emissao_);
  if (auto* p = qobject_cast<CustomDateField*>(previsaoCampo_)) p->setValue(previsao_);
  pfEsvaziar(atalhosBox_);
  atalhosBox_->addWidget(pfRotulo(QStringLiteral("Atalho entrega:"), QStringLiteral("color:#64748B;")));
  const QDateTime agora = QDateTime::currentDateTime();
  for (int d : {3, 7, 15, 30}) {
    // Only the day is compared, not the time, so a forecast set this morning to seven days ahead
    // still marks +7d in the evening.
    const bool marcado = previsao_ && previsao_->date() == agora.addDays(d).date();
    // The date is worked out at the click, not when the button was drawn, so a page left open past
    // midnight still counts from the current day. The click also rebuilds this row, and the
    // pressed button is removed with it.
    auto* b = AppButton::ghost({}, QStringLiteral("+%1d").arg(d), [self, d] {
      if (self) self->definirPrevisao(QDateTime::currentDateTime().addDays(d));
    });
    b->setObjectName(QStringLiteral("atalhoEntrega%1").arg(d));
    b->setProperty("marcado", marcado);
    if (marcado) b->setStyleSheet(QStringLiteral("font-weight:700; color:%1;").arg(AppColors::primary().name()));
    atalhosBox_->addWidget(b);
  }
  atalhosBox_->addStretch(1);

  QList<AppDropdownItem> fi{{QVariant(), QStringLiteral("Selecione a forma de pagamento cadastrada..."), {}}};
  for (const FormaPagamentoModel& f : formas_) fi.append({f.id, f.nome, {}});
  formaDrop_->setItems(fi);
  formaDrop_->setValue(forma_ ? QVariant(forma_->id) : QVariant());
  formaAviso_->setVisible(formas_.isEmpty());
  QList<AppDropdownItem> ci{{QVariant(), QStringLiteral("Selecione a condição de pagamento..."), {}}};
  const QString termo = condicaoTexto_.trimmed();
  // A saved condition that is no longer registered gets a row of its own, or the dropdown would
  // have no entry to select for it. An order stored with "28/56 dias" thus keeps showing it after
  // that condition is removed from the list.
  if (!termo.isEmpty() && !condicoes_.contains(termo)) ci.append({termo, termo, {}});
  for (const QString& c : condicoes_) ci.append({c, c, {}});
  condicaoDrop_->setItems(ci);
  condicaoDrop_->setValue(termo.isEmpty() ? QVariant() : QVariant(termo));

  pfEsvaziar(fornecedorCardBox_);
  // The box has been emptied above, so without a supplier no card remains.
  if (fornecedor_) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("cartaoFornecedor"));
    card->setStyleSheet(
        QStringLiteral("#cartaoFornecedor{background:#F8FAFC; border:1px solid #E2E8F0; border-radius:8px;}"));
    auto* h = new QHBoxLayout(card);
    auto* v = new QVBoxLayout;
    v->addWidget(pfRotulo(fornecedor_->nomeExibicao(), QStringLiteral("font-weight:700; color:#0F172A;")));
    if (!fornecedor_->cnpjCpf.value_or(QString()).isEmpty())
      v->addWidget(pfRotulo(QStringLiteral("CNPJ: ") + *fornecedor_->cnpjCpf, QStringLiteral("color:#64748B;")));
    h->addLayout(v, 1);
    if (carregandoFornecedor_) h->addWidget(new AppLoadingIndicator({}, 16));
    if (!vinculos_.isEmpty())
      h->addWidget(pfChip(QStringLiteral("%1 itens no catálogo").arg(vinculos_.size()), QStringLiteral("#1D4ED8"),
                          QStringLiteral("#DBEAFE")));
    if (previsao_)
      h->addWidget(pfChip(QStringLiteral("Entrega: ") + previsao_->toString(QStringLiteral("dd/MM/yyyy")),
                          QStringLiteral("#15803D"), QStringLiteral("#DCFCE7")));
    fornecedorCardBox_->addWidget(card);
  }
}

void PedidoCompraFormScreen::definirPrevisao(const QDateTime& data) {
  previsao_ = data;
  // This section holds everything on which the date is drawn: the field, the marked shortcut and
  // the chip on the card. No other section needs a redraw.
  atualizarFornecedorSecao();
}

void PedidoCompraFormScreen::escolherFornecedor(const std::optional<FornecedorModel>& fornecedor) {
  // Choosing the current supplier again changes nothing, so its links and the selected product
  // survive.
  if (fornecedor_ && fornecedor && fornecedor_->id == fornecedor->id) return;
  fornecedor_ = fornecedor;
  // What was loaded for the previous supplier goes before the new load starts. If that load fails,
  // the page is left with empty lists and not with another supplier's data. The lines already in
  // itens_ stay in the order.
  vinculos_.clear();
  sugestoesFornecedor_.clear();
  produtoSel_.reset();
  vinculoSel_.reset();
  limparCamposAdicao(false);
  if (fornecedor_) carregarDadosFornecedor();
  atualizarTudo();
}

// Joins two sources: the items of the current purchase suggestion that concern this supplier, then
// suggestions worked out here from the linked products' stock. It only reads state and returns the
// list; the caller decides whether to keep it.
QList<SugestaoCompraItemModel> PedidoCompraFormScreen::montarSugestoesFornecedor(
    const FornecedorModel& f, const QList<ProdutoFornecedorModel>& links) const {
  QList<SugestaoCompraItemModel> out;
  QSet<QString> ids;
  for (const ProdutoFornecedorModel& l : links) ids.insert(l.produtoId);
  // An item qualifies if it names this supplier or its product is linked to it, and if it is out
  // of stock, on alert or has a positive suggested quantity.
  if (deps_.sugestoes && deps_.sugestoes->sugestaoAtual())
    for (const SugestaoCompraItemModel& i : deps_.sugestoes->sugestaoAtual()->itens)
      if ((i.fornecedorId.value_or(QString()) == f.id || ids.contains(i.produtoId)) &&
          (i.isRuptura() || i.isAlerta() || i.quantidadeSugerida > 0))
        out.append(i);
  for (const ProdutoFornecedorModel& l : links) {
    const auto p = produtoPorId(l.produtoId);
    // A product that exactly meets its minimum is included; just those above it, and links whose
    // product is not found, are passed over.
    if (!p || p->estoque > p->estoqueMinimo) continue;
    // The target is twice the minimum: with a minimum of 10 and 4 in stock the need is 16. The
    // clamp makes it at least 1, which matters when both minimum and stock are zero, and at most
    // 9999.
    const double necessidade = std::clamp(2 * p->estoqueMinimo - p->estoque, 1.0, 9999.0);
    // A pack size of zero or less counts as single units, which also keeps the division below from
    // dividing by zero.
    const double pacote = l.multiploEmbalagem > 0 ? l.multiploEmbalagem : 1.0;
    SugestaoCompraItemModel s;
    // Rounded up to whole packs: a need of 16 in packs of 6 gives 3 packs, so 18 is suggested.
    s.quantidadeSugerida = std::ceil(necessidade / pacote) * pacote;
    s.quantidadeAprovada = s.quantidadeSugerida;
    // The supplier's own price comes first. If it is below one centavo, the product's general cost
    // is used.
    s.custoUnitarioCentavos = l.precoCustoCentavos >= 1 ? l.precoCustoCentavos : p->precoCustoCentavos;
    s.custoTotalCentavos = SugestaoCompraItemModel::custoDe(s.quantidadeSugerida, s.custoUnitarioCentavos);
    // Zero and negative stock both count as out of stock; anything above zero, down here at or
    // under the minimum, is an alert.
    const bool temEstoque = p->estoque > 0;
    s.criticidade = temEstoque ? CriticidadeSugestao::kAlerta : CriticidadeSugestao::kRuptura;
    s.motivoSugestao = temEstoque ? QStringLiteral("Abaixo do mínimo") : QStringLiteral("Estoque esgotado");
    s.estoqueAtual = p->estoque;
    // Minimum, safety stock and reorder point all take the product's minimum in this simple
    // calculation.
    s.estoqueMinimo = s.estoqueSeguranca = s.pontoPedido = p->estoqueMinimo;
    s.necessidadeBruta = necessidade;
    s.diasCoberturaAlvo = 15;
    s.leadTimeDias = l.prazoEntregaDias;
    s.fornecedorId = f.id;
    s.fornecedorNome = f.nomeExibicao();
    s.produtoId = p->id;
    s.produtoDescricao = p->descricao;
    s.produtoCodigo = p->codigoBarras.value_or(p->codigoInterno);
    s.produtoUnidade = p->unidade;
    s.aprovadoParaPedido = true;
    out.append(s);
  }
  return out;
}

// Fetches the links, derives the suggestions from them and redraws the page. It works on a copy of
// the supplier, so the id it asked for stays known even if fornecedor_ changes during the calls.
void PedidoCompraFormScreen::carregarDadosFornecedor() {
  if (!fornecedor_) return;
  const FornecedorModel f = *fornecedor_;
  carregandoFornecedor_ = true;
  try {
    const QList<ProdutoFornecedorModel> links =
        deps_.vinculosDoFornecedor ? deps_.vinculosDoFornecedor(f.id) : QList<ProdutoFornecedorModel>{};
    const QList<SugestaoCompraItemModel> sugestoes = montarSugestoesFornecedor(f, links);
    // The results are stored only if the same supplier is still chosen, and both lists are set
    // together, so links and suggestions always belong to one supplier.
    if (fornecedor_ && fornecedor_->id == f.id) {
      vinculos_ = links;
      sugestoesFornecedor_ = sugestoes;
    }
  } catch (const std::exception& e) {
    // A failure is logged and vinculos_ and sugestoesFornecedor_ keep what they held. The loading
    // flag is cleared after the catch, so both outcomes end with the indicator gone.
    qWarning().noquote() << "Erro fornecedor:" << e.what();
  }
  carregandoFornecedor_ = false;
  atualizarTudo();
}

void PedidoCompraFormScreen::fechar() {
  // Set before leaving, so that a save request arriving afterwards is turned away by the first
  // check in salvar.
  concluido_ = true;
  if (deps_.onVoltar) deps_.onVoltar();
}

// Steps back one level at a time: a selected product is cleared first, and the page closes when
// none is selected.
void PedidoCompraFormScreen::escOuFechar() {
  if (produtoSel_) {
    limparCamposAdicao(true);
    return;
  }
  fechar();
}

void PedidoCompraFormScreen::atualizarResumo() {
  if (!resumoBox_) return;
  pfEsvaziar(resumoBox_);
  resumoBox_->addWidget(pfRotulo(QStringLiteral("TOTALIZADOR"), QStringLiteral("font-weight:800; color:#475569;")));
  const auto linhas = linhasResumo();
  // Stops before the last entry, the net total, which the coloured band below draws. Writing the
  // condition as i + 1 also holds for an empty list.
  for (int i = 0; i + 1 < linhas.size(); ++i) {
    const auto& [a, b] = linhas.at(i);
    const bool negrito = a == QLatin1String("Subtotal dos Itens");
    resumoBox_->addWidget(
        pfLinhaResumo(a, b, negrito, a == QLatin1String("(-) Desconto") ? QStringLiteral("#16A34A") : QString()));
  }
  auto* divisor = new QFrame;
  divisor->setFrameShape(QFrame::HLine);
  divisor->setStyleSheet(QStringLiteral("color:#E2E8F0;"));
  resumoBox_->addWidget(divisor);
  auto* faixa = new QFrame;
  faixa->setObjectName(QStringLiteral("faixaTotal"));
  faixa->setStyleSheet(QStringLiteral("#faixaTotal{background:%1; border-radius:8px;} QLabel{color:white;}")
                           .arg(AppColors::primary().name()));
  auto* fh = new QHBoxLayout(faixa);
  fh->addWidget(pfRotulo(QStringLiteral("TOTAL LÍQUIDO"), QStringLiteral("font-weight:800;")), 1);
  auto* total = new QLabel(pfDinheiro(totalGeralCentavos()));
  total->setObjectName(QStringLiteral("totalLiquido"));
  total->setStyleSheet(QStringLiteral("font-size:22px; font-weight:800;"));
  fh->addWidget(total);
  resumoBox_->addWidget(faixa);
  // The footer repeats the count and total from the same functions as the box, so both show the
  // same amount.
  if (rodapeTexto_)
    rodapeTexto_->setText(QStringLiteral("%1 item(s) • ").arg(itens_.size()) + pfDinheiro(totalGeralCentavos()));
  // While saving, the send button shows the loading state and the draft button is hidden,
  // whichever of the two was pressed.
  if (enviarBtn_) enviarBtn_->setLoading(salvando_);
  if (rascunhoBtn_) rascunhoBtn_->setVisible(!salvando_);
}

// Checks the input, builds the order from the page and stores it. Passing true marks it as sent;
// passing false saves it without changing the status of an existing order. On a refusal or an
// exception the page stays open with its content, and the order can be saved again.
void PedidoCompraFormScreen::salvar(bool enviar) {
  // A save in progress, or one already completed, stops any further request before the date fields
  // are examined.
  if (salvando_ || concluido_ || CustomDateField::recusarTextoSemData(this)) return;
  if (!fornecedor_) {
    showBlurredPopup(this, QStringLiteral("Selecione o fornecedor."), QStringLiteral("Fornecedor Obrigatório"),
                     PopupType::warning);
    return;
  }
  if (itens_.isEmpty()) {
    showBlurredPopup(this, QStringLiteral("Adicione ao menos um produto."), QStringLiteral("Sem Itens"),
                     PopupType::warning);
    return;
  }
  // The flag is raised before the redraw, because atualizarResumo is what turns it into the
  // loading button.
  salvando_ = true;
  atualizarResumo();
  QPointer<PedidoCompraFormScreen> self(this);
  try {
    // An existing order keeps its number; the provider is asked for one only when the order is
    // new.
    const QString numero =
        pedido_ ? pedido_->numeroPedido : (deps_.compras ? deps_.compras->gerarProximoNumero() : QString());
    // Starting from the existing order keeps the fields that this page does not edit.
    PedidoCompraModel p = pedido_ ? *pedido_ : PedidoCompraModel();
    p.numeroPedido = numero;
    p.fornecedorId = fornecedor_->id;
    p.fornecedorNome = fornecedor_->nomeExibicao();
    // Saving without sending leaves an order that was already sent as sent; only a new order
    // becomes a draft.
    p.status = enviar ? StatusPedidoCompra::kEnviado : (pedido_ ? pedido_->status : StatusPedidoCompra::kRascunho);
    p.dataEmissao = emissao_;
    p.previsaoEntrega = previsao_;
    p.totalItensCentavos = totalItensCentavos();
    // Parsed in the same way as in totalGeralCentavos, so the stored parts add up to the stored
    // total.
    p.freteCentavos = parseCentavos(frete_->text());
    p.outrasDespesasCentavos = parseCentavos(outras_->text());
    p.descontoCentavos = parseCentavos(desconto_->text());
    p.totalPedidoCentavos = totalGeralCentavos();
    p.formaPagamento = formaTexto_.trimmed();
    p.condicaoPagamento = condicaoTexto_.trimmed();
    p.observacoes = obs_ ? obs_->text().trimmed() : QString();
    p.usuarioId = deps_.usuarioId();
    p.usuarioNome = deps_.usuarioNome();
    if (!pedido_) p.criadoEm = QDateTime::currentDateTime();
    p.atualizadoEm = QDateTime::currentDateTime();
    // The order id is written into a copy of the lines, so a failed save leaves itens_ untouched.
    QList<PedidoCompraItemModel> linhas = itens_;
    for (PedidoCompraItemModel& i : linhas) i.pedidoId = p.id;
    const bool ok = deps_.compras && deps_.compras->salvarPedido(p, linhas);
    // The page may have been destroyed during the call, so members are used only after this check.
    if (!self) return;
    if (ok) {
      pedido_ = p;  // a further request updates this order, never a second one
      concluido_ = true;
      // The window is fetched while the page still exists. onVoltar may destroy the page, so the
      // message is shown over the window, and the flags are settled beforehand; no member is used
      // after that call.
      QWidget* janela = window();
      const QString msg =
          QStringLiteral("Pedido %1 — %2.")
              .arg(p.numeroPedido, enviar ? StatusPedidoCompra::kEnviado : StatusPedidoCompra::kRascunho);
      salvando_ = false;
      if (deps_.onVoltar) deps_.onVoltar();
      showBlurredPopup(janela, msg, QStringLiteral("Pedido Salvo!"), PopupType::success);
      return;
    }
    // refused where it is stored (another terminal moved the order meanwhile): said, never silent
    if (deps_.compras)
      showBlurredPopup(this,
                       deps_.compras->recusaPedido().value_or(QString::fromUtf8(CompraProvider::kFalhaAoSalvarPedido)),
                       QStringLiteral("Erro ao Salvar"), PopupType::error);
  } catch (const std::exception&) {
    if (self)
      showBlurredPopup(this, describeException(std::current_exception()), QStringLiteral("Erro ao Salvar"),
                       PopupType::error);
  }
  // Reached after a refusal or an error. Once the page is known to exist, the flag is lowered and
  // the redraw brings both buttons back.
  if (!self) return;
  salvando_ = false;
  atualizarResumo();
}
