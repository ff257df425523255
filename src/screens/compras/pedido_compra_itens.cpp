// Item entry, the order lines, the supplier catalogue and suggestion pickers and the
// suggestion banner of the purchase order form.
#include "core/utils/mask_utils.h"
#include "screens/compras/pedido_compra_form_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/utils/currency_formatter.h"
#include "core/utils/plural.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "providers/produto_provider.h"
#include "providers/sugestao_compra_provider.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_product_search_autocomplete.h"
#include "widgets/form/app_search_field.h"
#include "widgets/form/app_text_field.h"

namespace {

QString piDinheiro(qint64 c) { return CurrencyFormatter::formatCentavos(c); }

// The label starts without a parent and gets one when the layout it is added to belongs to a
// widget.
QLabel* piTexto(const QString& t, const QString& estilo = {}) {
  auto* l = new QLabel(t);
  if (!estilo.isEmpty()) l->setStyleSheet(estilo);
  return l;
}

// Empties a layout so it can be filled again. Nested layouts are emptied first by recursion, and
// deleting the item then deletes the nested layout itself; a widget's inner layout needs no visit,
// because it goes with the widget.
void piLimpar(QLayout* box) {
  while (QLayoutItem* item = box->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Deletion waits for the event loop because a redraw is often started by a button inside the
      // very box being emptied, and that button must outlive its own handler. Hiding it first
      // keeps the old widget from showing beside its replacement until then.
      w->hide();
      w->deleteLater();
    } else if (QLayout* l = item->layout()) {
      piLimpar(l);
    }
    delete item;
  }
}

QString piUmDecimal(double v) { return MaskUtils::formatarQuantidade(v, 3, true); }
// Rounds to the nearest whole number, halves away from zero: 12.4 gives 12 and 12.5 gives 13.
QString piInteiro(double v) { return QString::number(std::llround(v)); }

// Commits a field on Enter and on losing the focus.
class piCommitFilter : public QObject {
 public:
  // The filter is a child of the field it watches, so it is deleted along with the field and needs
  // no owner elsewhere.
  piCommitFilter(QLineEdit* e, std::function<void()> f) : QObject(e), f_(std::move(f)) { e->installEventFilter(this); }
  // Only the loss of focus is handled here; Enter is connected separately for each field.
  // Returning false lets the field still process the event itself.
  bool eventFilter(QObject*, QEvent* ev) override {
    if (ev->type() == QEvent::FocusOut) f_();
    return false;
  }

 private:
  std::function<void()> f_;
};

}  // namespace

// Redraws the entry section from the supplier, its products and the selection. It must be called
// after a change to one of these, since nothing here watches them. It leaves the typed quantity
// and cost alone.
void PedidoCompraFormScreen::atualizarEntrada() {
  // The subtitle stands for the whole section: while it is null the section has not been built and
  // there is nothing to refresh.
  if (!entradaSubtitulo_) return;
  const QList<ProdutoModel> produtos = produtosDoFornecedor();
  const QString nome = fornecedor_ ? fornecedor_->nomeExibicao() : QString();
  entradaSubtitulo_->setText(
      fornecedor_
          ? QStringLiteral("Exibindo exclusivamente produtos de %1 (%2 disponíveis)").arg(nome).arg(produtos.size())
          : QStringLiteral("Selecione o Fornecedor Principal na Seção 1 para carregar seus produtos"));
  QString aviso;
  if (!fornecedor_)
    aviso = QStringLiteral(
        "Selecione o Fornecedor Principal na seção acima para listar automaticamente apenas os "
        "produtos deste fornecedor.");
  else if (produtos.isEmpty() && !carregandoFornecedor_)
    aviso = QStringLiteral(
                "Nenhum produto vinculado ao fornecedor \"%1\". Adicione produtos vinculando este fornecedor "
                "no cadastro de produtos ou via XML de notas fiscais.")
                .arg(nome);
  entradaAviso_->setText(aviso);
  entradaAviso_->setVisible(!aviso.isEmpty());
  rotuloProduto_->setText(fornecedor_
                              ? QStringLiteral("Selecionar Produto (%1 itens deste fornecedor)").arg(produtos.size())
                              : QStringLiteral("Selecionar Produto"));
  // Searching makes sense only within the products of the chosen supplier, so the field stays
  // disabled until there is a supplier with at least one product.
  if (busca_) {
    const bool habilitado = fornecedor_ && !produtos.isEmpty();
    busca_->setEnabled(habilitado);
    if (QLineEdit* e = busca_->input())
      e->setPlaceholderText(!fornecedor_ ? QStringLiteral("Selecione primeiro o Fornecedor Principal acima...")
                            : produtos.isEmpty()
                                ? QStringLiteral("Nenhum produto cadastrado para ") + nome
                                : QStringLiteral("Buscar produto de %1 (↑ ↓ navega, Enter escolhe)...").arg(nome));
  }
  // Counts links rather than products, so the number can differ from the one in the subtitle when
  // a linked product is not among the products found.
  catalogoBtn_->setLabel(QStringLiteral("Catálogo (%1)").arg(vinculos_.size()));
  catalogoBtn_->setVisible(!vinculos_.isEmpty());
  adicionarBtn_->setActionEnabled(produtoSel_.has_value());
  if (qtd_) qtd_->setProperty("unidade", produtoSel_ ? produtoSel_->unidade : QString());

  // The card is rebuilt on each call, even when the selection is gone, so that details of the
  // previous product do not linger in the hidden box.
  piLimpar(cartaoProdutoBox_);
  cartaoProduto_->setVisible(produtoSel_.has_value());
  if (produtoSel_) {
    QPointer<PedidoCompraFormScreen> self(this);
    const ProdutoModel& p = *produtoSel_;
    auto* topo = new QHBoxLayout;
    topo->addWidget(piTexto(p.descricao, QStringLiteral("font-weight:700; color:#0F172A;")), 1);
    auto* limparBtn = AppButton::ghost(QStringLiteral("close"), QStringLiteral("Limpar (ESC)"), [self] {
      if (self) self->limparCamposAdicao(true);
    });
    limparBtn->setToolTip(QStringLiteral("Limpar seleção e campos (ESC)"));
    topo->addWidget(limparBtn);
    cartaoProdutoBox_->addLayout(topo);
    auto* info = new QHBoxLayout;
    // Stock equal to the minimum already counts as low: with 10 in stock and a minimum of 10 the
    // text is red, with 11 it is green. The catalogue applies the same test.
    const bool ok = p.estoque > p.estoqueMinimo;
    auto* est = piTexto(QStringLiteral("Estoque: %1 %2").arg(piUmDecimal(p.estoque), p.unidade),
                        ok ? QStringLiteral("color:#16A34A;") : QStringLiteral("color:#DC2626; font-weight:700;"));
    est->setObjectName(QStringLiteral("estoqueSelecionado"));
    info->addWidget(est);
    info->addWidget(piTexto(QStringLiteral("Mínimo: %1 %2").arg(piUmDecimal(p.estoqueMinimo), p.unidade),
                            QStringLiteral("color:#64748B;")));
    if (vinculoSel_) {
      info->addWidget(piTexto(QStringLiteral("Múltiplo: %1 un/cx").arg(piInteiro(vinculoSel_->multiploEmbalagem)),
                              QStringLiteral("color:#64748B;")));
      info->addWidget(piTexto(QStringLiteral("Prazo: %1 dias").arg(vinculoSel_->prazoEntregaDias),
                              QStringLiteral("color:#64748B;")));
    }
    info->addStretch(1);
    cartaoProdutoBox_->addLayout(info);
  }
}

// Makes the product the current choice and fills the entry row with the supplier's terms for it.
// With an empty product only the selection is dropped; the quantity and cost fields keep their
// text, which limparCamposAdicao is there to reset.
void PedidoCompraFormScreen::selecionarProduto(const std::optional<ProdutoModel>& produto) {
  produtoSel_ = produto;
  vinculoSel_.reset();
  if (produto) {
    vinculoSel_ = vinculoDe(produto->id);
    // The supplier's price wins when it is above zero, otherwise the product's own cost is used. A
    // link with cost 0 and a product with cost 890 give 890 centavos.
    const qint64 custo = vinculoSel_ && vinculoSel_->precoCustoCentavos > 0 ? vinculoSel_->precoCustoCentavos
                                                                            : produto->precoCustoCentavos;
    // Starts from one full package: a multiple of 12 proposes 12, while no link or a multiple of 1
    // or less proposes 1.
    const double q = vinculoSel_ && vinculoSel_->multiploEmbalagem > 1 ? vinculoSel_->multiploEmbalagem : 1.0;
    custo_->setText(textoCustoLinha(custo));
    qtd_->setText(piInteiro(q));
    QPointer<PedidoCompraFormScreen> self(this);
    // Put off until the event that chose the product has been handled, so that focus changes made
    // during that event do not undo this one. Selecting the text lets the next key typed replace
    // the proposed quantity.
    QTimer::singleShot(0, this, [self] {
      if (!self || !self->qtd_ || !self->isVisible()) return;
      self->qtd_->input()->setFocus();
      self->qtd_->input()->selectAll();
    });
  }
  atualizarEntrada();
}

// Returns the entry row to its resting state of no product, quantity 1 and cost zero. The
// selection is reset before atualizarEntrada, which reads it to hide the product card and disable
// the add button.
void PedidoCompraFormScreen::limparCamposAdicao(bool refocar) {
  produtoSel_.reset();
  vinculoSel_.reset();
  if (qtd_) qtd_->setText(QStringLiteral("1"));
  if (custo_) custo_->setText(QStringLiteral("0,00"));
  atualizarEntrada();
  QPointer<PedidoCompraFormScreen> self(this);
  // The search field is cleared on the next turn of the event loop because this method can be
  // reached from within an event that is still being handled. The form may be gone by then, hence
  // the guarded pointer.
  QTimer::singleShot(0, this, [self, refocar] {
    if (!self || !self->busca_) return;
    self->busca_->clear(refocar);
    if (refocar) self->busca_->requestFocus();
  });
}

// The single way in for order lines, used by the entry row, both pickers and the suggestion
// banner. Each value comes from the argument if given, otherwise from the entry row or the
// supplier link. It then appends a line or merges into the product's existing one, and refreshes
// the rows, the totals and any open picker.
void PedidoCompraFormScreen::adicionarItem(const Adicao& a) {
  const std::optional<ProdutoModel> produto = a.produto ? a.produto : produtoSel_;
  if (!produto) return;
  const double q = a.quantidade ? *a.quantidade : lerQuantidadeEntrada(qtd_ ? qtd_->text() : QString());
  // Written as a negation so that a quantity that is not a number is refused too, which a test for
  // q <= 0 would let through.
  if (!(q > 0)) {
    AppToast::warning(this, QStringLiteral("Informe uma quantidade válida maior que zero"));
    if (qtd_) qtd_->input()->setFocus();
    return;
  }
  const qint64 custo = a.custoCentavos ? *a.custoCentavos : parseCentavos(custo_ ? custo_->text() : QString());
  // Looked up by product instead of taken from vinculoSel_, because the product may come from a
  // picker and not be the selected one.
  const std::optional<ProdutoFornecedorModel> link = vinculoDe(produto->id);
  const double multiplo = a.multiplo ? *a.multiplo : (link ? link->multiploEmbalagem : 1.0);
  const std::optional<QString> codForn = a.codigoFornecedor ? a.codigoFornecedor
                                         : link             ? link->codigoNoFornecedor
                                                            : std::nullopt;
  // Finds the product's line so that adding it again changes that line and does not make a second
  // one.
  int existente = -1;
  for (int i = 0; i < itens_.size(); ++i)
    if (itens_.at(i).produtoId == produto->id) {
      existente = i;
      break;
    }
  if (existente < 0) {
    PedidoCompraItemModel n;
    n.pedidoId = pedido_ ? pedido_->id : QString();
    n.produtoId = produto->id;
    // The barcode identifies the line when the product has one, otherwise the internal code does.
    // The value is copied into the line, as are the description and unit.
    n.codigoProduto = produto->codigoBarras.value_or(produto->codigoInterno);
    n.descricaoProduto = produto->descricao;
    n.unidade = produto->unidade;
    n.quantidadePedida = q;
    n.precoCustoUnitarioCentavos = custo;
    n.totalItemCentavos = totalLinha(q, custo);
    n.multiploEmbalagem = multiplo;
    n.codigoNoFornecedor = codForn;
    itens_.append(n);
  } else {
    PedidoCompraItemModel l = itens_.at(existente);
    // A line of 10 becomes 15 when 5 is typed in the entry row, but becomes 24 when a caller
    // passes 24. Replacing is what lets the suggestions be loaded twice without doubling the
    // order.
    l.quantidadePedida = a.quantidade ? q : l.quantidadePedida + q;
    // Zero here means no cost was informed: adding 5 more with the cost field at 0,00 keeps the
    // price already agreed on the line.
    if (custo > 0) l.precoCustoUnitarioCentavos = custo;
    l.multiploEmbalagem = multiplo;
    if (codForn) l.codigoNoFornecedor = codForn;
    // Computed last, from the merged quantity and cost, since either may have just changed.
    l.totalItemCentavos = totalLinha(l.quantidadePedida, l.precoCustoUnitarioCentavos);
    itens_[existente] = l;
  }
  // Only an addition from the entry row is announced and clears that row. Callers that pass a
  // product may add many in a loop and keep whatever the user was typing.
  if (!a.produto) {
    AppToast::success(this, produto->descricao + QStringLiteral(" adicionado ao pedido!"));
    limparCamposAdicao(true);
  }
  atualizarItens();
  atualizarResumo();
  // Lets an open picker swap its add button for the mark that the product is now in the order.
  if (redesenharSeletor_) redesenharSeletor_();
}

// Stores an edited copy of a line and recomputes its total, so callers change only quantity or
// cost. The position is not checked here; callers must have done so.
void PedidoCompraFormScreen::substituirLinha(int posicao, PedidoCompraItemModel item) {
  item.totalItemCentavos = totalLinha(item.quantidadePedida, item.precoCustoUnitarioCentavos);
  itens_[posicao] = item;
  atualizarItens();
  atualizarResumo();
}

// The lines after the removed one move up by one position, so the rows are rebuilt and their
// buttons get the new positions. A position outside the list is ignored.
void PedidoCompraFormScreen::removerItem(int posicao) {
  if (posicao < 0 || posicao >= itens_.size()) return;
  itens_.removeAt(posicao);
  atualizarItens();
  atualizarResumo();
}

// Sets the exact quantity typed in a row, without rounding it to the package multiple. Zero,
// negative and non-numeric values are ignored and the line stays as it was.
void PedidoCompraFormScreen::atualizarQtdDireta(int posicao, double q) {
  if (posicao < 0 || posicao >= itens_.size() || !(q > 0)) return;
  PedidoCompraItemModel l = itens_.at(posicao);
  l.quantidadePedida = q;
  substituirLinha(posicao, l);
}

// A cost of zero or less is ignored, so a price cannot be cleared from the row.
void PedidoCompraFormScreen::atualizarCustoDireto(int posicao, qint64 c) {
  if (posicao < 0 || posicao >= itens_.size() || c <= 0) return;
  PedidoCompraItemModel l = itens_.at(posicao);
  l.precoCustoUnitarioCentavos = c;
  substituirLinha(posicao, l);
}

// Moves the quantity by one package in the sign of direcao, or by 1 when the multiple is 1 or
// less. With a multiple of 12, one step up takes 24 to 36.
void PedidoCompraFormScreen::alterarQtd(int posicao, int direcao) {
  if (posicao < 0 || posicao >= itens_.size()) return;
  PedidoCompraItemModel l = itens_.at(posicao);
  const double passo = l.multiploEmbalagem > 1 ? l.multiploEmbalagem : 1.0;
  // The lower bound keeps the minus button from emptying a line: 6 less a package of 12 would be
  // -6 and becomes 1. Taking a line out is left to removerItem.
  l.quantidadePedida = std::clamp(l.quantidadePedida + direcao * passo, 1.0, 999999.0);
  substituirLinha(posicao, l);
}

// Brings the title, the totals in the subtitle and the rows in line with itens_. It first works
// out which lines pass the filter, then either updates the texts of the present rows or rebuilds
// the box.
void PedidoCompraFormScreen::atualizarItens() {
  if (!itensBox_) return;
  itensTitulo_->setText(QStringLiteral("ITENS DO PEDIDO (%1)").arg(itens_.size()));
  itensSubtitulo_->setText(itens_.isEmpty() ? QStringLiteral("Nenhum produto adicionado")
                                            : piInteiro(totalVolumes()) + QStringLiteral(" volumes • ") +
                                                  piDinheiro(totalItensCentavos()));
  itensFiltro_->setVisible(!itens_.isEmpty());

  // Holds positions in itens_, not copies, so a filtered row still edits the right line: if only
  // the third line matches, its row carries position 2.
  QList<int> mostradas;
  for (int i = 0; i < itens_.size(); ++i) {
    const PedidoCompraItemModel& l = itens_.at(i);
    if (filtroItens_.isEmpty() || l.descricaoProduto.toLower().contains(filtroItens_) ||
        l.codigoProduto.toLower().contains(filtroItens_))
      mostradas.append(i);
  }
  // rows whose line kept its place are refreshed in place, so a field being edited keeps
  // its text and focus; any other change makes the rows anew
  bool mesmas = linhas_.size() == mostradas.size() && !mostradas.isEmpty();
  // A row's key joins product id and position, such as P7_2. Removing an earlier line turns that
  // into P7_1, the keys no longer match and the rows are rebuilt, which is needed because their
  // handlers hold the position they were made with.
  for (int k = 0; mesmas && k < mostradas.size(); ++k)
    mesmas = linhas_.at(k) && linhas_.at(k)->property("chave").toString() == itens_.at(mostradas.at(k)).produtoId +
                                                                                 QLatin1Char('_') +
                                                                                 QString::number(mostradas.at(k));
  if (mesmas) {
    for (int k = 0; k < mostradas.size(); ++k) {
      QWidget* w = linhas_.at(k);
      const PedidoCompraItemModel& l = itens_.at(mostradas.at(k));
      // Found by the object names given when the row is built further down; a name changed in one
      // place only would silently stop this update.
      auto* q = w->findChild<QLineEdit*>(QStringLiteral("qtdLinha"));
      auto* c = w->findChild<QLineEdit*>(QStringLiteral("custoLinha"));
      if (q && !q->hasFocus()) q->setText(textoQuantidadeLinha(l.quantidadePedida));
      if (c && !c->hasFocus()) c->setText(textoCustoLinha(l.precoCustoUnitarioCentavos));
      if (auto* t = w->findChild<QLabel*>(QStringLiteral("totalLinha"))) t->setText(piDinheiro(l.totalItemCentavos));
    }
    return;
  }
  // The row pointers are cleared together with the box, since the widgets behind them are now
  // waiting to be deleted.
  piLimpar(itensBox_);
  linhas_.clear();
  // Shown only when the order itself is empty. A filter that matches nothing goes on and leaves
  // just the column headings.
  if (itens_.isEmpty()) {
    auto* vazio = new QWidget;
    auto* v = new QVBoxLayout(vazio);
    v->addWidget(
        piTexto(QStringLiteral("Nenhum produto no pedido ainda."), QStringLiteral("font-weight:700; color:#475569;")),
        0, Qt::AlignHCenter);
    v->addWidget(piTexto(QStringLiteral("Use o campo acima, o Catálogo do Fornecedor ou as Sugestões."),
                         QStringLiteral("color:#94A3B8;")),
                 0, Qt::AlignHCenter);
    itensBox_->addWidget(vazio);
    return;
  }
  // The weights 5, 2, 2 and 2 repeat the stretch factors used in each row below, so headings and
  // columns line up only while both are changed together.
  auto* cab = new QHBoxLayout;
  for (const auto& [t, peso] : QList<QPair<QString, int>>{{QStringLiteral("PRODUTO"), 5},
                                                          {QStringLiteral("QUANTIDADE"), 2},
                                                          {QStringLiteral("CUSTO UNIT."), 2},
                                                          {QStringLiteral("TOTAL"), 2}})
    cab->addWidget(piTexto(t, QStringLiteral("color:#64748B; font-size:11px; font-weight:700;")), peso);
  // Leaves room at the end for the remove button, which has no heading.
  cab->addSpacing(36);
  itensBox_->addLayout(cab);
  QPointer<PedidoCompraFormScreen> self(this);
  for (int pos : mostradas) {
    const PedidoCompraItemModel& l = itens_.at(pos);
    auto* row = new QFrame;
    row->setObjectName(QStringLiteral("linhaItem"));
    row->setStyleSheet(QStringLiteral("#linhaItem{border-top:1px solid #F1F5F9;}"));
    row->setProperty("posicao", pos);
    // Must be built exactly like the key compared above, or each refresh would rebuild the rows
    // and take the focus from the field being edited.
    row->setProperty("chave", l.produtoId + QLatin1Char('_') + QString::number(pos));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 6, 0, 6);
    auto* desc = new QVBoxLayout;
    auto* d = piTexto(l.descricaoProduto, QStringLiteral("font-weight:700; color:#0F172A;"));
    d->setWordWrap(true);
    desc->addWidget(d);
    QString sub = QStringLiteral("Cód: ") + l.codigoProduto;
    // An absent supplier code and an empty one are treated alike, so no bare label is shown.
    if (!l.codigoNoFornecedor.value_or(QString()).isEmpty()) sub += QStringLiteral("   Ref: ") + *l.codigoNoFornecedor;
    if (l.multiploEmbalagem > 1) sub += QStringLiteral("   Cx %1 un").arg(piInteiro(l.multiploEmbalagem));
    desc->addWidget(piTexto(sub, QStringLiteral("color:#64748B; font-size:12px;")));
    h->addLayout(desc, 5);
    auto* qbox = new QHBoxLayout;
    auto* menos = AppButton::ghost(QStringLiteral("remove"), {}, [self, pos] {
      if (self) self->alterarQtd(pos, -1);
    });
    menos->setObjectName(QStringLiteral("menosLinha"));
    auto* q = new QLineEdit(textoQuantidadeLinha(l.quantidadePedida));
    q->setObjectName(QStringLiteral("qtdLinha"));
    q->setAlignment(Qt::AlignCenter);
    q->setMaximumWidth(80);
    auto* mais = AppButton::ghost(QStringLiteral("add"), {}, [self, pos] {
      if (self) self->alterarQtd(pos, +1);
    });
    mais->setObjectName(QStringLiteral("maisLinha"));
    qbox->addWidget(menos);
    qbox->addWidget(q);
    qbox->addWidget(mais);
    h->addLayout(qbox, 2);
    auto* c = new QLineEdit(textoCustoLinha(l.precoCustoUnitarioCentavos));
    c->setObjectName(QStringLiteral("custoLinha"));
    c->setAlignment(Qt::AlignRight);
    auto* cbox = new QHBoxLayout;
    cbox->addWidget(piTexto(QStringLiteral("R$ "), QStringLiteral("color:#64748B;")));
    cbox->addWidget(c);
    h->addLayout(cbox, 2);
    auto* total = piTexto(piDinheiro(l.totalItemCentavos), QStringLiteral("font-weight:700; color:#0F172A;"));
    total->setObjectName(QStringLiteral("totalLinha"));
    total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(total, 2);
    auto* rem = AppButton::ghost(QStringLiteral("delete_outline"), {}, [self, pos] {
      if (self) self->removerItem(pos);
    });
    rem->setForegroundColor(QColor(0xDC, 0x26, 0x26));
    rem->setToolTip(QStringLiteral("Remover"));
    rem->setObjectName(QStringLiteral("removerLinha"));
    h->addWidget(rem);

    // The handlers below can run when the row has been replaced, so they hold guarded pointers
    // that turn null once the field is deleted.
    QPointer<QLineEdit> qp(q);
    QPointer<QLineEdit> cp(c);
    auto salvarQtd = [self, qp, pos] {
      // Hiding a focused row during a rebuild can itself trigger this handler. If the last of
      // three lines was just removed, position 2 is beyond the two that remain and nothing is
      // done.
      if (!self || !qp || pos >= self->itens_.size()) return;
      bool ok = false;
      // Comma and dot both serve as the decimal point here, so 2,5 and 2.5 are the same quantity.
      // Text with both, such as 1.234,5, becomes 1.234.5, fails to parse and is rejected.
      const double v = QString(qp->text()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
      const double atual = self->itens_.at(pos).quantidadePedida;
      if (ok && v > 0 && v != atual) {
        // Queued because this runs inside the field's own focus event, and applying the value may
        // redraw the rows. When the call arrives the field has given up the focus, so the refresh
        // can rewrite its text. The position is checked again by atualizarQtdDireta, as the list
        // may have changed in between.
        QMetaObject::invokeMethod(
            self,
            [self, pos, v] {
              if (self) self->atualizarQtdDireta(pos, v);
            },
            Qt::QueuedConnection);
      } else {
        // Invalid or unchanged input goes back to the stored quantity in its usual format.
        qp->setText(textoQuantidadeLinha(atual));
      }
    };
    auto salvarCusto = [self, cp, pos] {
      if (!self || !cp || pos >= self->itens_.size()) return;
      const qint64 v = lerCustoLinha(cp->text());
      const qint64 atual = self->itens_.at(pos).precoCustoUnitarioCentavos;
      if (v > 0 && v != atual) {
        // Written here because after Enter the field still has the focus, and atualizarItens skips
        // a focused field. Without this line the text would stay as typed.
        cp->setText(textoCustoLinha(v));
        QMetaObject::invokeMethod(
            self,
            [self, pos, v] {
              if (self) self->atualizarCustoDireto(pos, v);
            },
            Qt::QueuedConnection);
      } else {
        // Also reached when the focus leaves after an Enter that already applied the cost: the
        // value then equals the stored one and only the text is normalised.
        cp->setText(textoCustoLinha(atual));
      }
    };
    new piCommitFilter(q, salvarQtd);
    new piCommitFilter(c, salvarCusto);
    // Enter in the quantity saves nothing directly. Moving the focus to the cost makes the
    // quantity field lose it, and the filter above then commits the value.
    connect(q, &QLineEdit::returnPressed, row, [cp] {
      if (cp) {
        cp->setFocus();
        cp->selectAll();
      }
    });
    // Enter leaves the focus in the cost field, so no focus event would come and the commit has to
    // be called explicitly.
    connect(c, &QLineEdit::returnPressed, row, salvarCusto);
    itensBox_->addWidget(row);
    linhas_.append(row);
  }
}

// Rebuilds the banner from sugestoesFornecedor_, or leaves the box empty when the supplier has no
// suggestions. Before the box is built the call does nothing.
void PedidoCompraFormScreen::atualizarBanner() {
  if (!bannerBox_) return;
  piLimpar(bannerBox_);
  if (sugestoesFornecedor_.isEmpty()) return;
  qint64 soma = 0;
  // Adds up the totals stored in the suggestions instead of multiplying quantity by cost again:
  // totals of 10000, 2550 and 450 centavos show as an estimate of 13000.
  for (const SugestaoCompraItemModel& s : sugestoesFornecedor_) soma += s.custoTotalCentavos;
  auto* b = new QFrame;
  b->setObjectName(QStringLiteral("bannerSugestoes"));
  b->setStyleSheet(
      QStringLiteral("#bannerSugestoes{background:#FFFBEB; border:1px solid #FDE68A; border-radius:10px;}"));
  auto* h = new QHBoxLayout(b);
  auto* v = new QVBoxLayout;
  auto* t = new QHBoxLayout;
  t->addWidget(piTexto(QStringLiteral("⚡ Sugestões de Reposição!"), QStringLiteral("font-weight:800; color:#92400E;")));
  t->addWidget(piTexto(QStringLiteral("%1 itens críticos").arg(sugestoesFornecedor_.size()),
                       QStringLiteral("color:#B45309; background:#FEF3C7; border-radius:6px; padding:2px 8px;")));
  t->addStretch(1);
  v->addLayout(t);
  v->addWidget(piTexto(QStringLiteral("Em ruptura ou alerta. Estimativa: ") + piDinheiro(soma) + QLatin1Char('.'),
                       QStringLiteral("color:#92400E;")));
  h->addLayout(v, 1);
  QPointer<PedidoCompraFormScreen> self(this);
  h->addWidget(AppButton::primary(QStringLiteral("Carregar no Pedido"), [self] {
    if (self) self->carregarTodasSugestoes();
  }));
  bannerBox_->addWidget(b);
}

// Puts the supplier's suggestions into the order through adicionarItem. Because a quantity is
// passed, a product already in the order takes the suggested one: a line of 30 with a suggestion
// of 24 ends at 24. Repeating the load therefore does not add up.
void PedidoCompraFormScreen::carregarTodasSugestoes() {
  if (sugestoesFornecedor_.isEmpty()) return;
  int n = 0;
  // Loops over its own copy, which stays unchanged whatever the additions cause the form to
  // refresh. Qt lists share their data, so the copy costs little.
  const QList<SugestaoCompraItemModel> linhas = sugestoesFornecedor_;
  for (const SugestaoCompraItemModel& s : linhas) {
    const auto p = produtoPorId(s.produtoId);
    // A suggestion whose product cannot be found is skipped and left out of the count in the
    // message.
    if (!p) continue;
    const auto link = vinculoDe(p->id);
    Adicao a;
    a.produto = p;
    a.quantidade = s.quantidadeSugerida;
    a.custoCentavos = s.custoUnitarioCentavos;
    a.multiplo = link ? link->multiploEmbalagem : 1.0;
    a.codigoFornecedor = link ? link->codigoNoFornecedor : std::nullopt;
    adicionarItem(a);
    ++n;
  }
  AppToast::success(this, QStringLiteral("%1 itens sugeridos carregados no pedido!").arg(n));
}

namespace {

// Wraps the given content in the dialog shared by both pickers, opens it and returns it. Its
// parent is the top-level window and not the form, so a picker may outlive the form; that is why
// the pickers' handlers test their pointer to it.
AppDialog* piAbrirSeletor(QWidget* dono, const QString& titulo, QWidget* conteudo, const QString& nome) {
  // The button has to exist before the dialog, whose options list it, yet its action needs the
  // dialog. It therefore starts with an empty action and gets the real one afterwards.
  auto* concluido = AppButton::secondary(QStringLiteral("Concluído"), [] {});
  concluido->setShortcutLabel(QStringLiteral("ESC"));
  AppDialog::Options o;
  o.maxWidth = 900;
  o.actions = {concluido};
  auto* d = new AppDialog(dono->window(), titulo, conteudo, o);
  d->setObjectName(nome);
  // Closing also destroys the dialog, and both pickers rely on that destruction to drop their
  // redraw function.
  d->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<AppDialog> ref(d);
  concluido->setOnPressed([ref] {
    if (ref) ref->reject();
  });
  d->openOver();
  return d;
}

}  // namespace

// Opens the list of products linked to the supplier, searchable and with a button to add each one.
// Without a supplier it shows a warning and returns nullptr, so callers must test the result.
AppDialog* PedidoCompraFormScreen::abrirCatalogo() {
  if (!fornecedor_) {
    showBlurredPopup(this, QStringLiteral("Selecione um fornecedor antes de abrir o catálogo."),
                     QStringLiteral("Fornecedor Obrigatório"), PopupType::warning);
    return nullptr;
  }
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(piTexto(
      Plural::contagem(vinculos_.size(), QStringLiteral("produto cadastrado"), QStringLiteral("produtos cadastrados")),
      QStringLiteral("color:#64748B;")));
  // Shared by the search field, which writes it, and the drawing, which reads it, so a redraw
  // after an addition keeps the current search.
  auto busca = std::make_shared<QString>();
  auto* lista = new QWidget;
  auto* lv = new QVBoxLayout(lista);
  lv->setContentsMargins(0, 0, 0, 0);
  QPointer<PedidoCompraFormScreen> self(this);
  QPointer<QWidget> listaRef(lista);
  auto redesenhar = [self, listaRef, lv, busca] {
    // The layout lv belongs to this list widget, so testing the widget covers the layout too.
    if (!self || !listaRef) return;
    piLimpar(lv);
    const QString q = busca->toLower();
    int n = 0;
    for (const ProdutoFornecedorModel& l : self->vinculos_) {
      // A blank search shows the whole catalogue. Otherwise a link stays if its description,
      // product code or supplier code contains the text, whatever the case.
      if (!busca->trimmed().isEmpty() && !l.produtoDescricao.value_or(QString()).toLower().contains(q) &&
          !l.produtoCodigo.value_or(QString()).toLower().contains(q) &&
          !l.codigoNoFornecedor.value_or(QString()).toLower().contains(q))
        continue;
      ++n;
      // May be empty when the linked product is not among those known to the form. The row is
      // still drawn from the link's own data, but without stock and with its button disabled.
      const auto p = self->produtoPorId(l.produtoId);
      auto* row = new QFrame;
      row->setObjectName(QStringLiteral("linhaCatalogo"));
      auto* h = new QHBoxLayout(row);
      auto* d = new QVBoxLayout;
      d->addWidget(piTexto(l.produtoDescricao ? *l.produtoDescricao
                           : p                ? p->descricao
                                              : QStringLiteral("Produto"),
                           QStringLiteral("font-weight:700;")));
      QString sub = QStringLiteral("Cód: ") + (l.produtoCodigo        ? *l.produtoCodigo
                                               : p && p->codigoBarras ? *p->codigoBarras
                                                                      : QStringLiteral("-"));
      if (!l.codigoNoFornecedor.value_or(QString()).isEmpty())
        sub += QStringLiteral("   Ref: ") + *l.codigoNoFornecedor;
      if (l.multiploEmbalagem > 1) sub += QStringLiteral("   Múlt: ") + piInteiro(l.multiploEmbalagem);
      d->addWidget(piTexto(sub, QStringLiteral("color:#64748B; font-size:12px;")));
      if (p)
        d->addWidget(piTexto(QStringLiteral("Est: %1 %2").arg(piUmDecimal(p->estoque), p->unidade),
                             p->estoque > p->estoqueMinimo ? QStringLiteral("color:#16A34A;")
                                                           : QStringLiteral("color:#DC2626; font-weight:700;")));
      h->addLayout(d, 1);
      auto* pr = new QVBoxLayout;
      pr->addWidget(piTexto(piDinheiro(l.precoCustoCentavos), QStringLiteral("font-weight:700;")));
      pr->addWidget(piTexto(QStringLiteral("Prazo: %1d").arg(l.prazoEntregaDias), QStringLiteral("color:#64748B;")));
      h->addLayout(pr);
      // Points into itens_ and is good only during this drawing, as adding a line may move the
      // elements. It must not be captured by a handler.
      const PedidoCompraItemModel* presente = nullptr;
      for (const PedidoCompraItemModel& i : self->itens_)
        if (i.produtoId == l.produtoId) {
          presente = &i;
          break;
        }
      // A product already in the order gets a mark in place of the button. A second press would
      // replace the line's quantity with one package, undoing what the user had set.
      if (presente) {
        auto* ok = piTexto(QStringLiteral("✔ %1 un").arg(piInteiro(presente->quantidadePedida)),
                           QStringLiteral("color:#16A34A; font-weight:700;"));
        ok->setObjectName(QStringLiteral("presenteNoPedido"));
        h->addWidget(ok);
      } else {
        // Copied for the handler, because l refers to an element of vinculos_ that may have been
        // reloaded by the time the button is pressed.
        const ProdutoFornecedorModel link = l;
        auto* add = AppButton::primary(QStringLiteral("Adicionar"), [self, link, p] {
          if (!self || !p) return;
          Adicao a;
          a.produto = p;
          // Adds one package: 12 for a multiple of 12, and 1 when the multiple is 1 or less.
          a.quantidade = link.multiploEmbalagem > 1 ? link.multiploEmbalagem : 1.0;
          a.custoCentavos = link.precoCustoCentavos;
          a.multiplo = link.multiploEmbalagem;
          a.codigoFornecedor = link.codigoNoFornecedor;
          self->adicionarItem(a);
        });
        add->setActionEnabled(p.has_value());
        h->addWidget(add);
      }
      lv->addWidget(row);
    }
    if (n == 0)
      lv->addWidget(piTexto(self->vinculos_.isEmpty() ? QStringLiteral("Nenhum produto cadastrado.")
                                                      : QStringLiteral("Nenhum produto encontrado."),
                            QStringLiteral("color:#64748B;")));
    lv->addStretch(1);
  };
  AppSearchField::Options so;
  so.hint = QStringLiteral("Buscar por nome, código ou referência...");
  // Waits for a pause in typing, since each change rebuilds the whole list.
  so.debounceMs = 300;
  so.onChanged = [busca, redesenhar](const QString& t) {
    *busca = t;
    redesenhar();
  };
  v->addWidget(new AppSearchField(so));
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setMinimumHeight(380);
  scroll->setWidget(lista);
  v->addWidget(scroll);
  redesenhar();
  // From here on adicionarItem redraws this list, including when the addition came from one of its
  // own buttons.
  redesenharSeletor_ = redesenhar;
  seletor_ = piAbrirSeletor(this, QStringLiteral("Catálogo: ") + fornecedor_->nomeExibicao(), conteudo,
                            QStringLiteral("seletorCatalogo"));
  // The stored function refers to widgets of the dialog, so it is dropped when they go. With the
  // form as context, the connection ends if the form is destroyed first.
  connect(seletor_, &QObject::destroyed, this, [self] {
    if (self) self->redesenharSeletor_ = nullptr;
  });
  return seletor_;
}

// Opens the current suggestion with a filter by criticality and a button to import each line.
// Unlike the catalogue it works without a supplier and then lists the lines of all suppliers. With
// no suggestion, or an empty one, it informs the user and returns nullptr.
AppDialog* PedidoCompraFormScreen::abrirSugestao() {
  if (!deps_.sugestoes || !deps_.sugestoes->sugestaoAtual() || deps_.sugestoes->sugestaoAtual()->itens.isEmpty()) {
    showBlurredPopup(this, QStringLiteral("Nenhuma sugestão analítica gerada recentemente."),
                     QStringLiteral("Sem Sugestão Aberta"), PopupType::info);
    return nullptr;
  }
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(piTexto(fornecedor_ ? QStringLiteral("Filtrado para: ") + fornecedor_->nomeExibicao()
                                   : QStringLiteral("Todos os produtos sugeridos"),
                       QStringLiteral("color:#64748B;")));
  // Shared between the chips, which set it, and the drawing, which reads it; it starts by showing
  // everything.
  auto filtro = std::make_shared<QString>(CriticidadeSugestao::kTodos);
  auto* chips = new QHBoxLayout;
  v->addLayout(chips);
  auto* lista = new QWidget;
  auto* lv = new QVBoxLayout(lista);
  lv->setContentsMargins(0, 0, 0, 0);
  QPointer<PedidoCompraFormScreen> self(this);
  QPointer<QWidget> listaRef(lista);
  // The drawing creates chips that must call the drawing again, so it is kept behind a shared
  // pointer that it can capture itself.
  auto redesenhar = std::make_shared<std::function<void()>>();
  *redesenhar = [self, listaRef, lv, filtro, chips, redesenhar] {
    // The suggestion is tested again because this also runs later, after a chip or an addition,
    // when the current one may have been discarded.
    if (!self || !listaRef || !self->deps_.sugestoes || !self->deps_.sugestoes->sugestaoAtual()) return;
    // The chips are remade along with the list so that the active one is highlighted after the
    // filter changes.
    piLimpar(chips);
    for (const auto& [valor, rot] :
         QList<QPair<QString, QString>>{{CriticidadeSugestao::kTodos, QStringLiteral("Todos")},
                                        {CriticidadeSugestao::kRuptura, QStringLiteral("Ruptura")},
                                        {CriticidadeSugestao::kAlerta, QStringLiteral("Alerta")}}) {
      const QString val = valor;
      // The chips hold the drawing weakly, so they do not become further owners that keep it
      // alive.
      std::weak_ptr<std::function<void()>> fraco = redesenhar;
      // Chooses the button style for the active or the other chips. The trailing nullptr has to be
      // written out, because default arguments do not apply when a function is called through a
      // pointer.
      auto* b = (*filtro == valor ? AppButton::primary : AppButton::secondary)(
          rot,
          [filtro, val, fraco] {
            *filtro = val;
            // redrawn after the button has finished reporting
            if (auto f = fraco.lock()) QTimer::singleShot(0, [f] { (*f)(); });
          },
          nullptr);
      chips->addWidget(b);
    }
    chips->addStretch(1);
    piLimpar(lv);
    int n = 0;
    for (const SugestaoCompraItemModel& s : self->deps_.sugestoes->sugestaoAtual()->itens) {
      if (*filtro != CriticidadeSugestao::kTodos && s.criticidade != *filtro) continue;
      // Drops lines that belong to another supplier. Lines without a supplier id, or with an empty
      // one, stay in the list whichever supplier is chosen.
      if (self->fornecedor_ && s.fornecedorId && !s.fornecedorId->isEmpty() && *s.fornecedorId != self->fornecedor_->id)
        continue;
      ++n;
      // Without a matching product the line is still listed, but its import button is disabled.
      const auto p = self->produtoPorId(s.produtoId);
      auto* row = new QFrame;
      row->setObjectName(QStringLiteral("linhaSugestao"));
      auto* h = new QHBoxLayout(row);
      auto* d = new QVBoxLayout;
      d->addWidget(piTexto(s.produtoDescricao.value_or(QStringLiteral("Item")), QStringLiteral("font-weight:700;")));
      d->addWidget(piTexto(QStringLiteral("Cód: %1 • Sug: %2 %3 • %4 • %5")
                               .arg(s.produtoCodigo.value_or(QStringLiteral("-")), piUmDecimal(s.quantidadeSugerida),
                                    s.produtoUnidade.value_or(QString()), piDinheiro(s.custoUnitarioCentavos),
                                    s.motivoSugestao.value_or(QString())),
                           QStringLiteral("color:#64748B; font-size:12px;")));
      h->addLayout(d, 1);
      bool presente = false;
      for (const PedidoCompraItemModel& i : self->itens_) presente = presente || i.produtoId == s.produtoId;
      if (presente) {
        h->addWidget(piTexto(QStringLiteral("✔"), QStringLiteral("color:#16A34A; font-weight:700;")));
      } else {
        // The handler needs its own copy, since s refers into a suggestion that may be replaced
        // while the picker is open.
        const SugestaoCompraItemModel linha = s;
        auto* imp = AppButton::primary(QStringLiteral("Importar"), [self, linha, p] {
          if (!self || !p) return;
          // Multiple and supplier code are left out on purpose of the lookup in adicionarItem,
          // which takes them from the supplier link if there is one.
          Adicao a;
          a.produto = p;
          a.quantidade = linha.quantidadeSugerida;
          a.custoCentavos = linha.custoUnitarioCentavos;
          self->adicionarItem(a);
        });
        imp->setActionEnabled(p.has_value());
        h->addWidget(imp);
      }
      lv->addWidget(row);
    }
    if (n == 0)
      lv->addWidget(piTexto(QStringLiteral("Nenhum item corresponde ao filtro."), QStringLiteral("color:#64748B;")));
    lv->addStretch(1);
  };
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setMinimumHeight(380);
  scroll->setWidget(lista);
  v->addWidget(scroll);
  (*redesenhar)();
  // Calls through the shared pointer, so that additions and chips run the same drawing with the
  // same filter.
  redesenharSeletor_ = [redesenhar] { (*redesenhar)(); };
  seletor_ =
      piAbrirSeletor(this, QStringLiteral("Importar Sugestão Analítica"), conteudo, QStringLiteral("seletorSugestao"));
  connect(seletor_, &QObject::destroyed, this, [self, redesenhar] {
    *redesenhar = nullptr;  // breaks the cycle the drawing holds on itself
    if (self) self->redesenharSeletor_ = nullptr;
  });
  return seletor_;
}
