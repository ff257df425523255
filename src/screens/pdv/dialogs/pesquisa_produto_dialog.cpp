/*
 * Shows the product catalogue over the counter and returns the product picked, with its packaging
 * if one was clicked, or nothing. The constructor loads the products once; each change of search,
 * filter or order then rebuilds resultados_ in memory through aplicarFiltrosEOrdenacao. The list's
 * model carries just a row count, and the delegate paints row i from resultados_[i] and highlights
 * selecionado_. Keys typed in the search field come through eventFilter, clicks through the
 * delegate's editorEvent, and both pick with selecionarProduto. fechando_ lets the first close
 * win, and the finished handler delivers escolha_.
 */
#include "screens/pdv/dialogs/pesquisa_produto_dialog.h"
#include "core/widgets/rotulos_texto_simples.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/icons/material_icons.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/log.h"
#include "screens/caixa/caixa_ui_kit.h"
#include "services/produtos/produto_busca_inteligente_service.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

namespace {

// Both the delegate's sizeHint and the scrolling in mover rely on this height. Less the gap of 8
// the card is 70 high, and less 11 at top and bottom it leaves the 48 of the picture.
constexpr int kAlturaLinha = 78;  // picture 48, padding 10+10, borders, gap 8
const QColor kPesquisaPrimaria(0x25, 0x63, 0xEB);

// Wholesale needs a positive price and a positive minimum quantity; a missing value counts as 0.
// The filter and the painting share this test, so a row listed under "Atacado" shows a wholesale
// price.
bool atacadoValido(const ProdutoModel& p) {
  return p.precoAtacadoCentavos.value_or(0) > 0 && p.quantidadeAtacado.value_or(0) > 0;
}

// The parts of one row, worked out in a single place so that painting and click detection agree.
// chips[k] belongs to embalagens[k], and the list stays empty for a product without temGrade.
struct GeometriaLinha {
  QRect cartao, foto, texto, estoque, varejo, atacado, adicionar;
  QList<QRect> chips;
};

}  // namespace

// Draws one result row and turns clicks on it into a pick.
class PesquisaProdutoDelegate : public QStyledItemDelegate {
 public:
  explicit PesquisaProdutoDelegate(PesquisaProdutoDialog* d) : QStyledItemDelegate(d), d_(d) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {d_->lista_->viewport()->width() - 2, kAlturaLinha};
  }

  // Columns are placed from the right edge leftwards and the text gets what remains. For a row at
  // x 0 that is 1000 wide, the inner area runs from 11 to 986, so the button starts at 890,
  // wholesale at 750, retail at 630 and stock at 518. The text starts at 70 and is 440 wide, which
  // leaves 8 pixels before the stock.
  GeometriaLinha geometria(const QRect& r, const ProdutoModel& p, const QFont& f) const {
    GeometriaLinha g;
    g.cartao = r.adjusted(0, 0, -2, -8);
    const QRect in = g.cartao.adjusted(11, 11, -11, -11);
    g.foto = QRect(in.left(), in.top(), 48, 48);
    g.adicionar = QRect(in.right() - 96, in.top() + 10, 96, 28);
    g.atacado = QRect(g.adicionar.left() - 140, in.top(), 130, 48);
    g.varejo = QRect(g.atacado.left() - 120, in.top(), 112, 48);
    g.estoque = QRect(g.varejo.left() - 112, in.top(), 104, 48);
    g.texto = QRect(g.foto.right() + 12, in.top(), g.estoque.left() - g.foto.right() - 20, 48);
    if (p.temGrade) {
      // Widths are measured with the 10 pixel font that paint uses for the chips; the two must
      // change together. A label 60 wide gives a chip of 74, and the next one starts 78 further
      // on.
      QFont cf = f;
      cf.setPixelSize(10);
      const QFontMetrics fm(cf);
      int x = g.texto.left();
      for (const auto& e : p.embalagens) {
        const QString t = chipTexto(p, e);
        const int w = fm.horizontalAdvance(t) + 14;
        g.chips << QRect(x, g.texto.top() + 33, w, 15);
        x += w + 4;
      }
    }
    return g;
  }

  // Used both to measure a chip and to draw it, so the box fits its label.
  static QString chipTexto(const ProdutoModel& p, const ProdutoEmbalagemModel& e) {
    return e.descricaoEmbalagem + QStringLiteral(" (") +
           CurrencyFormatter::formatCentavos(PesquisaProdutoDialog::precoEmbalagemCentavos(p, e)) + QStringLiteral(")");
  }

  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& idx) const override {
    const int i = idx.row();
    // resultados_ is replaced before the model's row count follows, so a row index is checked
    // against the list and not trusted from the model.
    if (i < 0 || i >= d_->resultados_.size()) return;
    const ProdutoModel& pr = d_->resultados_[i];
    // The highlight comes from the dialog's own index, since the view's selection is switched off.
    const bool sel = i == d_->selecionado_;
    const GeometriaLinha g = geometria(o.rect, pr, o.font);
    // The painter is shared with the other rows, so its state is saved here and restored at the
    // end; a return added in between would have to restore it too.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(sel ? kPesquisaPrimaria : QColor(0xE2, 0xE8, 0xF0), sel ? 2 : 1));
    p->setBrush(sel ? QColor(0xEF, 0xF6, 0xFF) : Qt::white);
    p->drawRoundedRect(g.cartao, 10, 10);
    // picture placeholder
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(0xF1, 0xF5, 0xF9));
    p->drawRoundedRect(g.foto, 6, 6);
    QFont ic = MaterialIcons::font(24);
    p->setFont(ic);
    p->setPen(QColor(0x94, 0xA3, 0xB8));
    p->drawText(g.foto, Qt::AlignCenter, MaterialIcons::glyph(QStringLiteral("inventory_2")));

    QFont f = o.font;
    f.setPixelSize(13);
    f.setBold(true);
    p->setFont(f);
    int x = g.texto.left();
    const bool promo = pr.isPromocaoAtiva();
    if (promo) {
      QFont tf = f;
      tf.setPixelSize(10);
      p->setFont(tf);
      const QRect tag(x, g.texto.top() + 1, QFontMetrics(tf).horizontalAdvance(QStringLiteral("Promoção")) + 10, 16);
      p->setPen(Qt::NoPen);
      p->setBrush(QColor(0xDC, 0x26, 0x26));
      p->drawRoundedRect(tag, 4, 4);
      p->setPen(Qt::white);
      p->drawText(tag, Qt::AlignCenter, QStringLiteral("Promoção"));
      x = tag.right() + 6;
      p->setFont(f);
    }
    p->setPen(QColor(0x0F, 0x17, 0x2A));
    // The title takes the width left after the promotion tag and is elided to fit. Title, codes
    // and chips stack as 18, 15 and 15 pixels, which fills the 48 of the text area.
    const QRect desc(x, g.texto.top(), g.texto.right() - x, 18);
    p->drawText(desc, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(f).elidedText(pr.descricao.toUpper(), Qt::ElideRight, desc.width()));
    QFont sf = o.font;
    sf.setPixelSize(11);
    p->setFont(sf);
    p->setPen(QColor(0x64, 0x74, 0x8B));
    QString codigos;
    if (!pr.codigoBarras.value_or(QString()).isEmpty())
      codigos = QStringLiteral("Cód. barras: ") + *pr.codigoBarras + QStringLiteral("  •  ");
    codigos += QStringLiteral("Cód. interno: ") + pr.codigoInterno;
    p->drawText(QRect(g.texto.left(), g.texto.top() + 18, g.texto.width(), 15), Qt::AlignLeft | Qt::AlignVCenter,
                codigos);
    QFont cf = o.font;
    cf.setPixelSize(10);
    p->setFont(cf);
    // Bounded by both lists, because a product without temGrade may have packagings but gets no
    // chips.
    for (int k = 0; k < g.chips.size() && k < pr.embalagens.size(); ++k) {
      p->setPen(QColor(0xBF, 0xDB, 0xFE));
      p->setBrush(QColor(0xEF, 0xF6, 0xFF));
      p->drawRoundedRect(g.chips[k], 7, 7);
      p->setPen(kPesquisaPrimaria);
      p->drawText(g.chips[k], Qt::AlignCenter, chipTexto(pr, pr.embalagens[k]));
    }
    // stock
    const bool disp = pr.estoque > 0;
    const QRect st(g.estoque.left(), g.estoque.top() + 4, 80, 18);
    p->setPen(Qt::NoPen);
    p->setBrush(disp ? QColor(0xDC, 0xFC, 0xE7) : QColor(0xFE, 0xE2, 0xE2));
    p->drawRoundedRect(st, 9, 9);
    p->setPen(disp ? QColor(0x15, 0x80, 0x3D) : QColor(0xB9, 0x1C, 0x1C));
    p->setFont(cf);
    p->drawText(st, Qt::AlignCenter, disp ? QStringLiteral("Disponível") : QStringLiteral("Esgotado"));
    p->setPen(QColor(0x64, 0x74, 0x8B));
    p->setFont(sf);
    p->drawText(QRect(g.estoque.left(), g.estoque.top() + 26, g.estoque.width(), 16), Qt::AlignLeft,
                CurrencyFormatter::formatQuantity(pr.estoque) + QLatin1Char(' ') + pr.unidade);
    // retail
    QFont pf = o.font;
    pf.setPixelSize(14);
    pf.setBold(true);
    // An active promotion without a promotional price falls through to the normal price in the
    // other branch; otherwise the normal price is struck out above the promotional one.
    if (promo && pr.precoPromocionalCentavos) {
      QFont riscado = sf;
      riscado.setStrikeOut(true);
      p->setFont(riscado);
      p->setPen(QColor(0x94, 0xA3, 0xB8));
      p->drawText(QRect(g.varejo.left(), g.varejo.top() + 2, g.varejo.width(), 16), Qt::AlignLeft,
                  CurrencyFormatter::formatCentavos(pr.precoVendaCentavos));
      p->setFont(pf);
      p->setPen(QColor(0xDC, 0x26, 0x26));
      p->drawText(QRect(g.varejo.left(), g.varejo.top() + 20, g.varejo.width(), 20), Qt::AlignLeft,
                  CurrencyFormatter::formatCentavos(*pr.precoPromocionalCentavos));
    } else {
      p->setFont(pf);
      p->setPen(QColor(0x0F, 0x17, 0x2A));
      p->drawText(g.varejo, Qt::AlignLeft | Qt::AlignVCenter, CurrencyFormatter::formatCentavos(pr.precoVendaCentavos));
    }
    // wholesale
    if (atacadoValido(pr)) {
      // atacadoValido has established that both optionals hold a value, which the dereferences
      // below need. The minimum is shown as a whole number, so 12.0 reads "A partir de 12 un".
      p->setFont(cf);
      p->setPen(QColor(0x7C, 0x3A, 0xED));
      p->drawText(QRect(g.atacado.left(), g.atacado.top() + 2, g.atacado.width(), 14), Qt::AlignLeft,
                  QStringLiteral("A partir de %1 un").arg(static_cast<qint64>(std::trunc(*pr.quantidadeAtacado))));
      p->setFont(pf);
      p->drawText(QRect(g.atacado.left(), g.atacado.top() + 20, g.atacado.width(), 20), Qt::AlignLeft,
                  CurrencyFormatter::formatCentavos(*pr.precoAtacadoCentavos));
    } else {
      p->setFont(pf);
      p->setPen(QColor(0x94, 0xA3, 0xB8));
      p->drawText(g.atacado, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("—"));
    }
    // add button
    p->setPen(sel ? Qt::NoPen : QPen(kPesquisaPrimaria, 1));
    p->setBrush(sel ? kPesquisaPrimaria : Qt::white);
    p->drawRoundedRect(g.adicionar, 8, 8);
    QFont bf = o.font;
    bf.setPixelSize(12);
    bf.setBold(true);
    p->setFont(bf);
    p->setPen(sel ? Qt::white : kPesquisaPrimaria);
    p->drawText(g.adicionar, Qt::AlignCenter, QStringLiteral("Adicionar"));
    p->restore();
  }

  // Acts on the release of the mouse and leaves other events to the view. A hit on a chip picks
  // that packaging; a click elsewhere on the row, the "Adicionar" area included, picks the product
  // without one.
  bool editorEvent(QEvent* e, QAbstractItemModel*, const QStyleOptionViewItem& o, const QModelIndex& idx) override {
    if (e->type() != QEvent::MouseButtonRelease) return false;
    const int i = idx.row();
    if (i < 0 || i >= d_->resultados_.size()) return false;
    const ProdutoModel pr = d_->resultados_[i];
    const auto pos = static_cast<QMouseEvent*>(e)->position().toPoint();
    // Same rectangle, product and font as in paint, so the areas tested are the ones drawn.
    const GeometriaLinha g = geometria(o.rect, pr, o.font);
    d_->selecionado_ = i;
    for (int k = 0; k < g.chips.size() && k < pr.embalagens.size(); ++k) {
      if (g.chips[k].contains(pos)) {
        d_->selecionarProduto(pr, pr.embalagens[k]);
        return true;
      }
    }
    d_->selecionarProduto(pr);
    return true;
  }

 private:
  PesquisaProdutoDialog* d_;
};

// The constructor loads the products synchronously, so the overlay opens with its results ready.
// done_ is set before openOver so that no close can come ahead of it.
PesquisaProdutoDialog* PesquisaProdutoDialog::abrir(QWidget* context, const QString& initialQuery, Fontes fontes,
                                                    Resultado done) {
  auto* d = new PesquisaProdutoDialog(context, initialQuery, std::move(fontes));
  d->done_ = std::move(done);
  d->openOver();
  return d;
}

// Asks for the unit price that applies to the packaging's quantity, so a price that depends on
// quantity is taken into account, then multiplies and rounds to a whole cent. A unit price of 199
// and a factor of 12 give 2388; a product of 497.5 becomes 498.
qint64 PesquisaProdutoDialog::precoEmbalagemCentavos(const ProdutoModel& produto, const ProdutoEmbalagemModel& e) {
  return std::llround(static_cast<double>(produto.getPrecoUnitarioParaQuantidade(e.fatorConversao)) * e.fatorConversao);
}

// Works on its arguments alone. A product must pass the search, the category and the type
// together. The sorts are stable, so ties keep the order of the input, and an order key with no
// branch below, such as "relevancia", leaves that order untouched.
QList<ProdutoModel> PesquisaProdutoDialog::filtrarEOrdenar(const QList<ProdutoModel>& produtos, const QString& busca,
                                                           FiltroTipo tipo, const std::optional<QString>& categoriaId,
                                                           const QString& ordem) {
  QList<ProdutoModel> r;
  for (const ProdutoModel& p : produtos) {
    // the code field's rule: accents, case and word order do not matter; every word is found
    if (!ProdutoBuscaInteligenteService::encontraTodasAsPalavras(
            busca,
            {p.descricao, p.codigoInterno, p.codigoBarras.value_or(QString()), p.categoriaNome.value_or(QString())}))
      continue;
    if (categoriaId && p.categoriaId != categoriaId) continue;
    if (tipo == FiltroTipo::disponiveis && !(p.estoque > 0)) continue;
    if (tipo == FiltroTipo::promocoes && !p.isPromocaoAtiva()) continue;
    if (tipo == FiltroTipo::atacado && !atacadoValido(p)) continue;
    r << p;
  }
  // Both price orders compare the regular sale price: a product of 1000 on promotion at 700 is
  // still placed as 1000.
  if (ordem == QStringLiteral("menor_preco")) {
    std::stable_sort(r.begin(), r.end(),
                     [](const auto& a, const auto& b) { return a.precoVendaCentavos < b.precoVendaCentavos; });
  } else if (ordem == QStringLiteral("maior_preco")) {
    std::stable_sort(r.begin(), r.end(),
                     [](const auto& a, const auto& b) { return a.precoVendaCentavos > b.precoVendaCentavos; });
  } else if (ordem == QStringLiteral("nome")) {
    std::stable_sort(r.begin(), r.end(), [](const auto& a, const auto& b) {
      return QString::compare(a.descricao.toLower(), b.descricao.toLower(), Qt::CaseSensitive) < 0;
    });
  } else if (ordem == QStringLiteral("estoque")) {
    std::stable_sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.estoque > b.estoque; });
  }
  return r;
}

PesquisaProdutoDialog::PesquisaProdutoDialog(QWidget* context, const QString& initialQuery, Fontes fontes)
    : AppOverlayDialog(context, 0.45, true), fontes_(std::move(fontes)) {
  using namespace CaixaUi;
  setCardMaxWidth(1100);
  card()->setStyleSheet(QStringLiteral("QWidget#appDialogCard{background:white;border-radius:16px;}"));
  card()->setMinimumHeight(560);
  auto* v = new QVBoxLayout(card());
  v->setContentsMargins(24, 20, 24, 16);
  v->setSpacing(12);

  auto* cab = new QHBoxLayout;
  cab->addWidget(selo(QStringLiteral("inventory_2"), kPesquisaPrimaria));
  auto* titulos = new QVBoxLayout;
  titulos->addWidget(texto(QStringLiteral("Catálogo de Produtos"), 18, true));
  titulos->addWidget(
      texto(QStringLiteral("Pesquise e selecione um produto para adicionar à venda (F2)"), 12, false, kCxCinza));
  cab->addLayout(titulos, 1);
  auto* fechar = new QToolButton;
  MaterialIcons::ensureLoaded();
  fechar->setText(MaterialIcons::glyph(QStringLiteral("close")));
  fechar->setFont(MaterialIcons::font(20));
  fechar->setAutoRaise(true);
  fechar->setToolTip(QStringLiteral("Fechar (ESC)"));
  connect(fechar, &QToolButton::clicked, this, [this] { fecharModal(); });
  cab->addWidget(fechar, 0, Qt::AlignTop);
  v->addLayout(cab);

  AppTextField::Options bo;
  bo.initialValue = initialQuery;
  bo.hint = QStringLiteral("Digite o nome, código interno ou código de barras...");
  bo.prefixIcon = QStringLiteral("search");
  bo.onChanged = [this](const QString&) { aplicarFiltrosEOrdenacao(); };
  busca_ = new AppTextField(bo);
  auto* limpar = new QToolButton;
  limpar->setText(MaterialIcons::glyph(QStringLiteral("close")));
  limpar->setFont(MaterialIcons::font(16));
  limpar->setAutoRaise(true);
  limpar->setToolTip(QStringLiteral("Limpar busca"));
  limpar->setVisible(!initialQuery.isEmpty());
  // Filters explicitly after emptying the field, so the result does not depend on setText reaching
  // onChanged.
  connect(limpar, &QToolButton::clicked, this, [this] {
    busca_->setText(QString());
    aplicarFiltrosEOrdenacao();
  });
  connect(busca_->input(), &QLineEdit::textChanged, limpar,
          [limpar](const QString& t) { limpar->setVisible(!t.isEmpty()); });
  busca_->setSuffixWidget(limpar);
  v->addWidget(busca_);
  // Lets teclaBusca see arrows, Enter and Esc before the line edit does, so the list can be worked
  // while the cursor stays in the search.
  busca_->input()->installEventFilter(this);

  auto* filtros = new QHBoxLayout;
  const QList<QPair<QString, FiltroTipo>> chips{{QStringLiteral("Todos"), FiltroTipo::todos},
                                                {QStringLiteral("Disponíveis"), FiltroTipo::disponiveis},
                                                {QStringLiteral("Promoções"), FiltroTipo::promocoes},
                                                {QStringLiteral("Atacado"), FiltroTipo::atacado}};
  for (const auto& [rot, tipo] : chips) {
    auto* b = AppButton::secondary(rot, [this, tipo = tipo] { setFiltroTipo(tipo); });
    b->setButtonSize(AppButtonSize::small);
    chips_ << b;
    filtros->addWidget(b);
  }
  categoriaBotao_ = new QToolButton;
  categoriaBotao_->setToolTip(QStringLiteral("Filtrar por Categoria"));
  categoriaBotao_->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(categoriaBotao_);
  menu->addAction(QStringLiteral("Todas as Categorias"), this, [this] { setCategoria(std::nullopt); });
  menu->addSeparator();
  for (const CategoriaModel& c : fontes_.categorias) {
    menu->addAction(c.nome, this, [this, c] {
      // The name goes in before setCategoria, which refreshes the button's label from it.
      categoriaNome_ = c.nome;
      setCategoria(c.id);
    });
  }
  categoriaBotao_->setMenu(menu);
  filtros->addWidget(categoriaBotao_);
  filtros->addStretch();
  filtros->addWidget(texto(QStringLiteral("Ordenar por: "), 12, false, kCxCinza));
  ordemCombo_ = new QComboBox;
  const QList<QPair<QString, QString>> ordens{{QStringLiteral("relevancia"), QStringLiteral("Relevância")},
                                              {QStringLiteral("menor_preco"), QStringLiteral("Menor Preço")},
                                              {QStringLiteral("maior_preco"), QStringLiteral("Maior Preço")},
                                              {QStringLiteral("nome"), QStringLiteral("Nome (A-Z)")},
                                              {QStringLiteral("estoque"), QStringLiteral("Maior Estoque")}};
  // The key travels as item data and must match the strings compared in filtrarEOrdenar.
  for (const auto& [k, t] : ordens) ordemCombo_->addItem(t, k);
  ordemCombo_->setFocusPolicy(Qt::ClickFocus);
  // activated fires for a choice by the user and not for setCurrentIndex, so setOrdem can move the
  // combo without calling itself again.
  connect(ordemCombo_, &QComboBox::activated, this, [this](int i) { setOrdem(ordemCombo_->itemData(i).toString()); });
  filtros->addWidget(ordemCombo_);
  v->addLayout(filtros);

  auto* colunas = new QHBoxLayout;
  colunas->setContentsMargins(12, 0, 130, 0);
  colunas->addWidget(texto(QStringLiteral("PRODUTO"), 11, true, kCxCinza), 1);
  // 112, 120 and 140 are the column steps that geometria subtracts; a change there needs the same
  // change here.
  for (const auto& [t, w] : QList<QPair<QString, int>>{{QStringLiteral("ESTOQUE"), 112},
                                                       {QStringLiteral("PREÇO VAREJO"), 120},
                                                       {QStringLiteral("PREÇO ATACADO"), 140}}) {
    auto* l = texto(t, 11, true, kCxCinza);
    l->setFixedWidth(w);
    colunas->addWidget(l);
  }
  v->addLayout(colunas);

  // The rows carry no data; their number is what gives the view something to paint and click.
  modelo_ = new QStandardItemModel(0, 1, this);
  lista_ = new QListView;
  lista_->setModel(modelo_);
  lista_->setItemDelegate(new PesquisaProdutoDelegate(this));
  lista_->setFrameShape(QFrame::NoFrame);
  lista_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lista_->setResizeMode(QListView::Adjust);
  // Lets the view measure one row for all of them, which holds because sizeHint returns the same
  // size for every index.
  lista_->setUniformItemSizes(true);
  // Keeps the focus in the search field when the list is clicked, so the keys go on reaching
  // teclaBusca.
  lista_->setFocusPolicy(Qt::NoFocus);
  // mover treats the scroll bar's value as pixels, which holds only in this mode.
  lista_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  lista_->setSelectionMode(QAbstractItemView::NoSelection);
  lista_->setMouseTracking(true);
  v->addWidget(lista_, 1);
  vazio_ = new QLabel;
  vazio_->setAlignment(Qt::AlignCenter);
  vazio_->setWordWrap(true);
  vazio_->hide();
  v->addWidget(vazio_, 1);

  auto* rodape = new QHBoxLayout;
  rodape_ = texto(QString(), 12, true, kCxCinza);
  rodape->addWidget(rodape_);
  rodape->addStretch();
  rodape->addWidget(
      texto(QStringLiteral("[ ↑ / ↓ ] Navegar   •   [ ENTER ] Selecionar   •   [ ESC ] Fechar"), 11, false, kCxCinza));
  v->addLayout(rodape);

  // done_ is moved out and emptied before the call, so the callback runs at most once even if it
  // leads back here. escolha_ has no value unless selecionarProduto set it. Setting fechando_ here
  // covers closes that did not go through the dialog's own methods.
  connect(this, &QDialog::finished, this, [this] {
    fechando_ = true;
    if (done_) {
      auto d = std::move(done_);
      done_ = {};
      d(escolha_);
    }
  });
  atualizarChips();

  // loading
  carregando_ = true;
  mostrarResultados();
  // A failed load is logged and leaves an empty catalogue, so the dialog still opens and can be
  // closed as usual. Without a load function the catalogue is empty as well.
  try {
    carregados_ = fontes_.carregarProdutos ? fontes_.carregarProdutos() : QList<ProdutoModel>();
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[PDV] Falha ao carregar produtos da pesquisa: ") + QString::fromUtf8(e.what()));
    carregados_.clear();
  }
  // Cleared before filtering, because aplicarFiltrosEOrdenacao returns at once while it is set.
  // That call also applies the initial query.
  carregando_ = false;
  aplicarFiltrosEOrdenacao();
  // Focus is set once the event loop runs, when openOver has put the dialog on screen.
  QTimer::singleShot(0, this, [this] {
    if (isVisible()) busca_->input()->setFocus(Qt::OtherFocusReason);
  });
}

QString PesquisaProdutoDialog::rotuloCategoria() const {
  return categoriaId_ ? QStringLiteral("Cat: ") + categoriaNome_ : QStringLiteral("Mais filtros");
}

// The singular is for exactly one: "Exibindo 1 produto", but "Exibindo 0 produtos".
QString PesquisaProdutoDialog::rodapeTexto() const {
  return QStringLiteral("Exibindo %1 %2")
      .arg(resultados_.size())
      .arg(resultados_.size() == 1 ? QStringLiteral("produto") : QStringLiteral("produtos"));
}

void PesquisaProdutoDialog::atualizarChips() {
  const QList<FiltroTipo> tipos{FiltroTipo::todos, FiltroTipo::disponiveis, FiltroTipo::promocoes, FiltroTipo::atacado};
  for (int i = 0; i < chips_.size(); ++i) {
    const bool marcado = i == 0 ? (tipo_ == FiltroTipo::todos && !categoriaId_) : tipo_ == tipos[i];
    chips_[i]->setEmphasis(marcado ? AppButtonEmphasis::primary : AppButtonEmphasis::standard);
  }
  categoriaBotao_->setText(rotuloCategoria());
  categoriaBotao_->setStyleSheet(categoriaId_ ? QStringLiteral("QToolButton{color:#2563EB;font-weight:700;}")
                                              : QString());
}

void PesquisaProdutoDialog::setFiltroTipo(FiltroTipo tipo) {
  if (tipo == FiltroTipo::todos) {
    tipo_ = FiltroTipo::todos;
    categoriaId_.reset();
  } else {
    tipo_ = tipo_ == tipo ? FiltroTipo::todos : tipo;
  }
  atualizarChips();
  aplicarFiltrosEOrdenacao();
}

// Clears the name when the filter is removed; for a real category the caller has to set
// categoriaNome_ first.
void PesquisaProdutoDialog::setCategoria(const std::optional<QString>& id) {
  categoriaId_ = id;
  if (!id) categoriaNome_.clear();
  atualizarChips();
  aplicarFiltrosEOrdenacao();
}

// A key the combo does not have leaves its display as it was, while the key is still stored and
// used for filtering.
void PesquisaProdutoDialog::setOrdem(const QString& ordem) {
  ordem_ = ordem;
  const int i = ordemCombo_->findData(ordem);
  if (i >= 0) ordemCombo_->setCurrentIndex(i);
  aplicarFiltrosEOrdenacao();
}

// Common end of every change to the search, filters or order. The selection returns to the first
// row, or to -1 when nothing matches, so an old index does not point at another product.
void PesquisaProdutoDialog::aplicarFiltrosEOrdenacao() {
  if (carregando_) return;
  resultados_ = filtrarEOrdenar(carregados_, busca_->text(), tipo_, categoriaId_, ordem_);
  selecionado_ = resultados_.isEmpty() ? -1 : 0;
  mostrarResultados();
}

void PesquisaProdutoDialog::mostrarResultados() {
  using namespace CaixaUi;
  if (carregando_) {
    vazio_->setText(QStringLiteral("Carregando produtos..."));
    vazio_->show();
    lista_->hide();
    return;
  }
  // The scroll position is carried across the change of row count; the scroll bar clamps it to its
  // range.
  const int rolagem = lista_->verticalScrollBar()->value();
  modelo_->setRowCount(resultados_.size());
  // When the new result has as many rows as the old one the model reports no change, so the
  // repaint has to be asked for.
  lista_->viewport()->update();
  lista_->verticalScrollBar()->setValue(rolagem);
  if (resultados_.isEmpty()) {
    rico(vazio_)->setText(
        QStringLiteral("<b style='font-size:15px;color:#0F172A'>Nenhum produto encontrado</b><br>"
                       "<span style='color:#64748B'>Tente outros termos de busca ou remova os filtros "
                       "selecionados.</span>"));
    vazio_->show();
    lista_->hide();
  } else {
    vazio_->hide();
    lista_->show();
  }
  rodape_->setText(rodapeTexto());
}

// Needs at least one result, since the clamp would otherwise have an upper bound of -1, below its
// lower one; teclaBusca returns earlier for an empty list. The selection stops at both ends and
// does not wrap.
void PesquisaProdutoDialog::mover(int passo, bool repeticao) {
  const int novo = std::clamp(selecionado_ + passo, 0, static_cast<int>(resultados_.size()) - 1);
  if (novo == selecionado_) return;
  selecionado_ = novo;
  lista_->viewport()->update();
  auto* barra = lista_->verticalScrollBar();
  const int visivel = lista_->viewport()->height();
  int alvo = barra->value();
  if (novo <= 0) {
    alvo = 0;
  } else if (novo >= resultados_.size() - 1) {
    alvo = barra->maximum();
  } else {
    // Scrolls just far enough to show the whole row. With 400 pixels visible from 0, row 5 spans
    // 390 to 468, so the bar moves to 68; a row already in full view moves nothing.
    const int topo = novo * kAlturaLinha;
    if (topo < barra->value()) {
      alvo = topo;
    } else if (topo + kAlturaLinha > barra->value() + visivel) {
      alvo = topo + kAlturaLinha - visivel;
    }
  }
  alvo = std::clamp(alvo, 0, barra->maximum());
  if (alvo == barra->value()) return;
  // A held key jumps straight to the target, so quick repeats do not start overlapping animations
  // on the same value.
  if (repeticao) {
    barra->setValue(alvo);
    return;
  }
  // With no start value set, the animation begins at the bar's current position; it deletes itself
  // when done.
  auto* anim = new QPropertyAnimation(barra, "value", barra);
  anim->setDuration(70);
  anim->setEasingCurve(QEasingCurve::OutCubic);
  anim->setEndValue(alvo);
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

// Returning true swallows the key; false lets the search field handle it as typing.
bool PesquisaProdutoDialog::teclaBusca(QKeyEvent* e) {
  const bool repeticao = e->isAutoRepeat();
  if (e->key() == Qt::Key_Escape) {
    if (!repeticao) fecharModal();
    return true;
  }
  // Enter in the search picks a result or nothing: never a button of the dialog (a filter chip)
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  // Also keeps the arrows away from mover when there is nothing to move through.
  if (resultados_.isEmpty()) return enter;
  switch (e->key()) {
    case Qt::Key_Down:
      mover(1, repeticao);
      return true;
    case Qt::Key_Up:
      mover(-1, repeticao);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // A repeat from an Enter held down is swallowed without picking, so a pick takes a fresh
      // press.
      if (repeticao) return true;
      if (selecionado_ >= 0 && selecionado_ < resultados_.size()) selecionarProduto(resultados_[selecionado_]);
      return true;
    default:
      return false;
  }
}

// A second pick, or one after a close has begun, is ignored. escolha_ is filled before accept
// because the finished handler reads it during that call. Without a packaging the choice carries
// the product alone.
void PesquisaProdutoDialog::selecionarProduto(const ProdutoModel& produto,
                                              const std::optional<ProdutoEmbalagemModel>& embalagem) {
  if (fechando_) return;
  fechando_ = true;
  escolha_ = EscolhaProdutoPdv{embalagem, produto};
  accept();
}

void PesquisaProdutoDialog::fecharModal() {
  if (fechando_) return;
  fechando_ = true;
  // Goes to the base class directly: the dialog's own reject would return at once, as fechando_ is
  // already set.
  AppOverlayDialog::reject();
}

bool PesquisaProdutoDialog::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses in the search field are taken here; the rest goes on to the base class's
  // filter.
  if (busca_ && watched == busca_->input() && event->type() == QEvent::KeyPress)
    return teclaBusca(static_cast<QKeyEvent*>(event));
  return AppOverlayDialog::eventFilter(watched, event);
}

void PesquisaProdutoDialog::reject() {
  // Esc with the focus elsewhere, or a click outside
  if (fechando_) return;
  // Set before the base call, which emits finished, so a close requested by the callback meanwhile
  // does nothing.
  fechando_ = true;
  AppOverlayDialog::reject();
}
