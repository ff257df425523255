/*
 * Draws the counter's cart table and the product suggestion list, with delegates that paint whole
 * cells by hand. PdvCartTable passes the cart lines to its model, whose custom roles feed
 * PdvCartDelegate; the selected line is kept in the table as a cart index, apart from Qt's own
 * selection. PdvSugestoesLista does the same for search hits, with the highlighted row kept in
 * PdvSugestoesModel and moved by setDestacado or by the mouse. Neither view takes keyboard focus,
 * so the keys stay with the field being typed in. Row heights are fixed, and both the painting and
 * the scrolling arithmetic depend on them.
 */
#include "screens/pdv/pdv_cart_table.h"

#include <algorithm>

#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/dinheiro_exato.h"
#include "core/utils/plural.h"
#include "providers/pdv_item_cart.h"
#include "services/pdv/pdv_entrada.h"

namespace {

// The application font may be set in pixels, where pointSizeF() is -1.
QFont escalada(QFont f, double fator) {
  // Scales whichever unit the font uses: at 0.85 a 20 px font becomes 17 px and a 10 pt font 8.5
  // pt. The lower limit of 1 is there because Qt rejects a pixel size of zero.
  if (f.pixelSize() > 0)
    f.setPixelSize(std::max(1, qRound(f.pixelSize() * fator)));
  else
    f.setPointSizeF(f.pointSizeF() * fator);
  return f;
}

// Returns a null pixmap for an empty path, a missing file or an unreadable image, and the caller
// draws an icon instead. Loading and smooth scaling are too slow to repeat on each repaint, so the
// result goes into Qt's pixmap cache.
QPixmap miniatura(const QString& caminho, int lado) {
  if (caminho.isEmpty() || !QFileInfo::exists(caminho)) return {};
  // The side is part of the key because the cart and the suggestions ask for the same photo in
  // different sizes, 36 and 44 pixels.
  const QString chave = QStringLiteral("pdvmini:%1:%2").arg(lado).arg(caminho);
  QPixmap px;
  if (QPixmapCache::find(chave, &px)) return px;
  QPixmap lido(caminho);
  if (lido.isNull()) return {};
  px = lido.scaled(lado, lado, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QPixmapCache::insert(chave, px);
  return px;
}

void desenharMiniatura(QPainter* p, const QRect& r, const QString& caminho) {
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  p->setPen(QColor(AppColors::kBorder));
  p->setBrush(QColor(AppColors::kSurfaceLight));
  // An outline is drawn one pixel past the right and bottom of its rectangle, so the box is shrunk
  // by one to keep the border inside.
  p->drawRoundedRect(r.adjusted(0, 0, -1, -1), 6, 6);
  const QPixmap px = miniatura(caminho, r.width() - 4);
  if (!px.isNull()) {
    // The photo keeps its proportions and may be narrower or lower than the box, hence the
    // centring by its actual size.
    p->drawPixmap(r.center().x() - px.width() / 2, r.center().y() - px.height() / 2, px);
  } else {
    p->setFont(MaterialIcons::font(r.width() / 2));
    p->setPen(QColor(AppColors::kTextFaint));
    p->drawText(r, Qt::AlignCenter, MaterialIcons::glyph(QStringLiteral("inventory_2")));
  }
  p->restore();
}

// Paints the cart cells completely, without calling the base class, so neither Qt's selection
// colours nor its default text layout appear. Anything a cell should show must be drawn here.
class PdvCartDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The selected line is known to the table, not to the model. In another kind of widget the
    // cast gives null and the cells are drawn without a highlight.
    const auto* view = qobject_cast<const PdvCartTable*>(option.widget);
    // The model's role translates the row into a cart index, which is what the table stores as its
    // selection; comparing plain rows would tie the highlight to the display order.
    const int indice = index.data(PdvCartTableModel::IndiceCarrinho).toInt();
    p->save();
    // the selected line (the one F5 removes) stands out: tinted, with a bar at its start
    const bool selecionada = view && view->linhaSelecionada() == indice;
    p->fillRect(option.rect, selecionada ? AppColors::primarySubtle() : QColor(Qt::white));
    // Cells are painted one by one, so the bar is limited to the first column; otherwise it would
    // appear at the start of every cell.
    if (selecionada && index.column() == 0)
      p->fillRect(QRect(option.rect.left(), option.rect.top(), 4, option.rect.height()), AppColors::primary());
    p->setPen(QColor(AppColors::kBorder));
    p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    p->restore();

    const QRect r = option.rect.adjusted(8, 4, -8, -4);
    p->save();
    switch (index.column()) {
      case PdvCartTableModel::produto: {
        // In a 64 pixel row the margins leave 56, enough for the 40 pixel thumbnail centred in it.
        // The text starts at 50, which leaves a gap of 10.
        const QRect mini(r.left(), r.center().y() - 20, 40, 40);
        desenharMiniatura(p, mini, index.data(PdvCartTableModel::FotoPath).toString());
        const QString nota = index.data(PdvCartTableModel::NotaLinha).toString();
        QRect texto = r.adjusted(50, 0, 0, 0);
        QFont f = option.font;
        f.setBold(true);
        p->setFont(f);
        p->setPen(QColor(AppColors::kText));
        const QFontMetrics fm(f);
        // A line with a note gives up one text line at the bottom, so the description is centred
        // in what remains and does not run into the note.
        const int alturaTexto = nota.isEmpty() ? texto.height() : texto.height() - fm.height();
        QRect desc(texto.left(), texto.top(), texto.width(), alturaTexto);
        // two lines at most, the second cut with an ellipsis
        const QString d = index.data(Qt::DisplayRole).toString();
        const QString l1 = fm.elidedText(d, Qt::ElideNone, desc.width());
        QString primeira = d;
        QString resto;
        if (fm.horizontalAdvance(d) > desc.width()) {
          // Shortens the text one character at a time until it fits, then moves back to a space.
          // If 15 characters of "Arroz branco tipo 1" fit, the last space is at 12, giving "Arroz
          // branco" and "tipo 1".
          int corte = d.size();
          while (corte > 0 && fm.horizontalAdvance(d.left(corte)) > desc.width()) --corte;
          const int espaco = d.lastIndexOf(QLatin1Char(' '), corte);
          // A word too long for the line has no space to break at and is cut where it stops
          // fitting. A space at position 0 is not accepted, as it would leave the first line
          // empty.
          if (espaco > 0) corte = espaco;
          primeira = d.left(corte);
          resto = fm.elidedText(d.mid(corte).trimmed(), Qt::ElideRight, desc.width());
        }
        Q_UNUSED(l1);
        const int linhas = resto.isEmpty() ? 1 : 2;
        const int y0 = desc.top() + (desc.height() - linhas * fm.height()) / 2;
        p->drawText(QRect(desc.left(), y0, desc.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter, primeira);
        if (!resto.isEmpty())
          p->drawText(QRect(desc.left(), y0 + fm.height(), desc.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      resto);
        if (!nota.isEmpty()) {
          QFont fn = option.font;
          fn = escalada(fn, 0.85);
          p->setFont(fn);
          p->setPen(QColor(AppColors::kSuccess));
          p->drawText(QRect(texto.left(), texto.bottom() - fm.height(), texto.width(), fm.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(fn).elidedText(nota, Qt::ElideRight, texto.width()));
        }
        break;
      }
      case PdvCartTableModel::valorUnitario: {
        // A valid value means the line is charged below its list price or has a discount. The cell
        // is then split, with the struck list price in the upper half and the charged price in the
        // lower.
        const QVariant riscado = index.data(PdvCartTableModel::PrecoRiscado);
        QFont f = option.font;
        if (riscado.isValid()) {
          QFont fr = f;
          fr.setStrikeOut(true);
          fr = escalada(fr, 0.85);
          p->setFont(fr);
          p->setPen(QColor(AppColors::kTextFaint));
          p->drawText(r.adjusted(0, 0, 0, -r.height() / 2), Qt::AlignRight | Qt::AlignBottom, riscado.toString());
          f.setBold(true);
          p->setFont(f);
          p->setPen(QColor(AppColors::kSuccess));
          p->drawText(r.adjusted(0, r.height() / 2, 0, 0), Qt::AlignRight | Qt::AlignTop,
                      index.data(Qt::DisplayRole).toString());
        } else {
          p->setFont(f);
          p->setPen(QColor(AppColors::kText));
          p->drawText(r, Qt::AlignRight | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
        }
        break;
      }
      case PdvCartTableModel::remover: {
        p->setFont(MaterialIcons::font(20));
        p->setPen(QColor(AppColors::kDanger));
        // Centred in the full cell and not in the reduced rectangle. This is only a picture: the
        // click is recognised by the table, from the column number.
        p->drawText(option.rect, Qt::AlignCenter, MaterialIcons::glyph(QStringLiteral("delete_outline")));
        break;
      }
      // The remaining columns take colour and alignment from the model's standard roles, with dark
      // text and left alignment when the model gives none.
      default: {
        QFont f = option.font;
        if (index.column() == PdvCartTableModel::total) f.setBold(true);
        p->setFont(f);
        const QVariant cor = index.data(Qt::ForegroundRole);
        p->setPen(cor.isValid() ? cor.value<QColor>() : QColor(AppColors::kText));
        const QVariant alin = index.data(Qt::TextAlignmentRole);
        p->drawText(r, alin.isValid() ? alin.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter),
                    index.data(Qt::DisplayRole).toString());
        break;
      }
    }
    p->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // Must equal the default section size set in PdvCartTable: the vertical header is fixed and
    // takes its row height from there, and the layout in paint is measured for it.
    s.setHeight(64);
    return s;
  }
};

// Paints one search hit: photo at the left, title with badge and detail line in the middle, price
// at the right. It reads the hit itself from the model, not through roles.
class PdvSugestaoDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* modelo = qobject_cast<const PdvSugestoesModel*>(index.model());
    // The view has to use PdvSugestoesModel directly; with a proxy model in between, the cast
    // would fail and the rows would stay blank.
    if (!modelo) return;
    const ProdutoBuscaItem& hit = modelo->hits().at(index.row());
    const bool destacado = modelo->destacado() == index.row();
    const QColor primaria = AppColors::primary();
    p->save();
    p->fillRect(option.rect, destacado ? AppColors::primarySubtle() : QColor(Qt::white));
    if (destacado) p->fillRect(QRect(option.rect.left(), option.rect.top(), 4, option.rect.height()), primaria);
    p->setPen(QColor(AppColors::kBorder));
    p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    const QRect r = option.rect.adjusted(14, 8, -14, -8);
    desenharMiniatura(p, QRect(r.left(), r.top(), 48, 48), hit.produto.fotoPath.value_or(QString()));

    // price block at the right
    const bool promo = hit.produto.isPromocaoAtiva() && hit.produto.precoPromocionalCentavos.has_value();
    qint64 preco = hit.produto.precoEfetivoCentavos();
    qint64 riscado = hit.produto.precoVendaCentavos;
    // a packaging shows what picking it charges: its units at the cart's price
    if (hit.embalagem) {
      preco = PDVItemCart::precoDaEmbalagemCentavos(hit.produto, *hit.embalagem);
      // The struck price has to cover the same number of units as the charged one, so a factor of
      // 12 gives the list price of twelve units. A factor of zero or less counts as 1.
      riscado = DinheiroExato::totalLinha(hit.embalagem->fatorConversao > 0 ? hit.embalagem->fatorConversao : 1.0,
                                          hit.produto.precoVendaCentavos);
    }
    QFont fp = option.font;
    fp.setBold(true);
    const int larguraPreco = 110;
    const QRect precoR(r.right() - larguraPreco, r.top(), larguraPreco, r.height());
    if (promo) {
      QFont fr = option.font;
      fr.setStrikeOut(true);
      fr = escalada(fr, 0.85);
      p->setFont(fr);
      p->setPen(QColor(AppColors::kTextFaint));
      p->drawText(precoR.adjusted(0, 0, 0, -precoR.height() / 2), Qt::AlignRight | Qt::AlignBottom,
                  CurrencyFormatter::formatCentavos(riscado));
    }
    p->setFont(fp);
    p->setPen(QColor(AppColors::kSuccess));
    p->drawText(promo ? precoR.adjusted(0, precoR.height() / 2, 0, 0) : precoR,
                promo ? int(Qt::AlignRight | Qt::AlignTop) : int(Qt::AlignRight | Qt::AlignVCenter),
                CurrencyFormatter::formatCentavos(preco));

    // title with its badge, and the detail line
    const QRect texto(r.left() + 60, r.top(), r.width() - 60 - larguraPreco - 8, r.height());
    QFont ft = option.font;
    ft.setBold(true);
    const QFontMetrics fmt(ft);
    QString badge;
    QColor corBadge;
    // One badge at most: a promotion takes precedence over wholesale. Wholesale needs a price and
    // a minimum quantity, both above zero, and a missing value counts as zero.
    if (hit.produto.isPromocaoAtiva()) {
      badge = QStringLiteral("PROMOÇÃO");
      corBadge = QColor(AppColors::kSuccess);
    } else if (hit.produto.precoAtacadoCentavos.value_or(0) > 0 && hit.produto.quantidadeAtacado.value_or(0) > 0) {
      badge = QStringLiteral("ATACADO");
      corBadge = QColor(AppColors::kWarning);
    }
    QFont fb = option.font;
    fb.setBold(true);
    fb = escalada(fb, 0.75);
    // The badge is measured before the title, because the title is shortened to leave room for it.
    // The extra 14 pixels are the padding around the word.
    const int larguraBadge = badge.isEmpty() ? 0 : QFontMetrics(fb).horizontalAdvance(badge) + 14;
    const QString titulo =
        fmt.elidedText(PdvSugestoesModel::titulo(hit), Qt::ElideRight, texto.width() - larguraBadge - 6);
    p->setFont(ft);
    p->setPen(QColor(AppColors::kText));
    const QRect tituloR(texto.left(), texto.top() + 2, texto.width(), fmt.height());
    p->drawText(tituloR, Qt::AlignLeft | Qt::AlignVCenter, titulo);
    if (!badge.isEmpty()) {
      // Placed by the width of the shortened title, so the badge follows the text directly instead
      // of sitting at a fixed column.
      const QRect b(texto.left() + fmt.horizontalAdvance(titulo) + 6, tituloR.top() + 1, larguraBadge,
                    fmt.height() - 2);
      p->setRenderHint(QPainter::Antialiasing);
      p->setPen(Qt::NoPen);
      p->setBrush(corBadge);
      p->drawRoundedRect(b, 4, 4);
      p->setFont(fb);
      p->setPen(Qt::white);
      p->drawText(b, Qt::AlignCenter, badge);
    }
    QFont fd = option.font;
    fd = escalada(fd, 0.85);
    p->setFont(fd);
    const QFontMetrics fmd(fd);
    const QString detalhe = PdvSugestoesModel::linhaDetalhe(hit);
    const QString estoque = QStringLiteral("Estoque: ") + PdvSugestoesModel::textoEstoque(hit.produto);
    // The stock part is cut off the end by its length, so that it can have its own colour. This
    // works only while linhaDetalhe ends with exactly this text; a change to its wording or order
    // must be made in both places.
    const QString semEstoque = detalhe.left(detalhe.size() - estoque.size());
    const QRect detR(texto.left(), texto.bottom() - fmd.height() - 2, texto.width(), fmd.height());
    p->setPen(QColor(AppColors::kTextSecondary));
    // Only the part before the stock is shortened, so a long barcode costs its own last characters
    // and the stock figure stays readable.
    const QString cortado = fmd.elidedText(semEstoque, Qt::ElideRight, detR.width() - fmd.horizontalAdvance(estoque));
    p->drawText(detR, Qt::AlignLeft | Qt::AlignVCenter, cortado);
    // Zero and negative stock both turn red.
    p->setPen(hit.produto.estoque <= 0 ? QColor(AppColors::kDanger) : QColor(AppColors::kTextSecondary));
    p->drawText(detR.adjusted(fmd.horizontalAdvance(cortado), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, estoque);
    p->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    // Has to match the constant that alturaIdeal and setDestacado multiply by, or the list's
    // height and scroll positions would no longer fit the rows.
    return {100, PdvSugestoesLista::kAlturaLinha};
  }
};

}  // namespace

PdvCartTableModel::PdvCartTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// Replaces everything inside a model reset, which makes the view drop its old indexes. An index
// kept from before this call must not be used afterwards.
void PdvCartTableModel::setLinhas(const QList<PDVItemCart>& linhas) {
  beginResetModel();
  linhas_ = linhas;
  endResetModel();
}

// A table has no child rows, so a valid parent answers 0, as Qt expects of a flat model.
int PdvCartTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(linhas_.size());
}

int PdvCartTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColunas; }

// Gives one note at most, the first case that applies: promotion, then wholesale within reach,
// then wholesale applied. The middle case quotes the saving that is still possible, the other two
// the saving already in the line. An empty text makes the delegate skip the note.
QString PdvCartTableModel::notaDaLinha(const PDVItemCart& l) {
  if (l.isPromocao())
    return QStringLiteral("Promoção ativa · Economize ") +
           CurrencyFormatter::formatCentavos(l.economiaTotalItemCentavos());
  if (l.isAtacadoElegivel())
    return QStringLiteral("Faltam %1 un. para atacado · Economize %2")
        .arg(static_cast<qint64>(std::floor(l.faltamParaAtacado())))
        .arg(CurrencyFormatter::formatCentavos(l.economiaTotalPotencialCentavos()));
  if (l.isAtacadoAplicado())
    return QStringLiteral("Atacado aplicado · Economize ") +
           CurrencyFormatter::formatCentavos(l.economiaTotalItemCentavos());
  return {};
}

// The custom roles are answered first and do not depend on the column, so a delegate can ask for
// them from any cell of the row. Alignment, colour and tooltip come next, and the display text
// last.
QVariant PdvCartTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= linhas_.size()) return {};
  // The row is turned into a cart index once, and the rest of the method works with that index, so
  // the line shown and the index reported cannot drift apart.
  const int indice = indiceCarrinhoDaLinha(index.row());
  const PDVItemCart& l = linhas_.at(indice);
  if (role == IndiceCarrinho) return indice;
  if (role == NotaLinha) return notaDaLinha(l);
  if (role == FotoPath) return l.produto.fotoPath.value_or(QString());
  if (role == TemEconomia) return l.isPromocao() || l.isAtacadoAplicado() || l.descontoCentavos > 0;
  if (role == PrecoRiscado) {
    // The same condition as TemEconomia. The invalid value returned otherwise is what tells the
    // delegate to draw a single price.
    if (l.isPromocao() || l.isAtacadoAplicado() || l.descontoCentavos > 0)
      return CurrencyFormatter::formatCentavos(l.produto.precoVendaCentavos);
    return {};
  }
  if (role == Qt::TextAlignmentRole) {
    switch (index.column()) {
      case numero:
      case quantidade:
      case unidade:
        return int(Qt::AlignCenter);
      case valorUnitario:
      case desconto:
      case total:
        return int(Qt::AlignRight | Qt::AlignVCenter);
      default:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
  }
  if (role == Qt::ForegroundRole && index.column() == desconto) {
    // A saving below one centavo is shown in pale grey, so the zero amounts recede behind the real
    // discounts.
    return l.economiaTotalItemCentavos() < 1 ? QColor(0xCB, 0xD5, 0xE1) : QColor(AppColors::kTextSecondary);
  }
  if (role == Qt::ToolTipRole && index.column() == remover) return QStringLiteral("Remover item");
  // From here on only display text is produced. Without this test, roles such as the font or the
  // icon would receive strings.
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case numero:
      // The number comes from the cart position, not from the row, so it stays with its line
      // whatever order the rows are shown in.
      return QString::number(indice + 1);
    case produto:
      return PdvEntrada::formatarDescricaoProduto(l.produto.descricao);
    case quantidade:
      return CurrencyFormatter::formatQuantity(l.quantidade);
    case unidade: {
      const QString u = l.produto.unidade.trimmed().toLower();
      return u.isEmpty() ? QStringLiteral("un") : u;
    }
    case valorUnitario:
      return CurrencyFormatter::formatCentavos(l.precoUnitarioCentavos);
    case desconto: {
      const qint64 e = l.economiaTotalItemCentavos();
      // A negative saving is shown as zero: -50 centavos appears as 0 and not as a negative
      // discount.
      return CurrencyFormatter::formatCentavos(e < 1 ? 0 : e);
    }
    case total:
      return CurrencyFormatter::formatCentavos(l.totalCentavos());
    default:
      return {};
  }
}

QVariant PdvCartTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::TextAlignmentRole) {
    // Relies on the money columns being neighbours in the enum, from valorUnitario to total. A
    // column inserted between them would be right-aligned as well.
    if (section >= valorUnitario && section <= total) return int(Qt::AlignRight | Qt::AlignVCenter);
    if (section == produto) return int(Qt::AlignLeft | Qt::AlignVCenter);
    return int(Qt::AlignCenter);
  }
  if (role != Qt::DisplayRole) return {};
  // The titles are looked up by column number, so their order must follow the enum and their
  // number kColunas. The empty one belongs to the remove column.
  static const char* const titulos[] = {"#", "Produto", "Qtd.", "Unid.", "Valor unitário", "Desconto", "Total", ""};
  return section >= 0 && section < kColunas ? QString::fromUtf8(titulos[section]) : QString();
}

PdvCartTable::PdvCartTable(QWidget* parent) : QTableView(parent), modelo_(new PdvCartTableModel(this)) {
  setObjectName(QStringLiteral("pdvCartTable"));
  setModel(modelo_);
  setItemDelegate(new PdvCartDelegate(this));
  // Qt's selection is switched off because the table keeps its own selected line, which the
  // delegate reads.
  setSelectionMode(QAbstractItemView::NoSelection);
  // A click on a row must not take the keyboard away from the field in use.
  setFocusPolicy(Qt::NoFocus);
  setShowGrid(false);
  setWordWrap(false);
  setMouseTracking(true);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(64);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setMinimumSectionSize(36);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setStyleSheet(QStringLiteral(
      "QTableView#pdvCartTable { background:#FFFFFF; border:1px solid #E2E8F0; border-radius:10px; }"
      "QHeaderView { font-weight:600; } QHeaderView::section { background:#F8FAFC; color:#475569; border:none;"
      " border-bottom:1px solid #E2E8F0; padding:8px; }"));
  // The line is selected before the signal goes out, so a receiver that asks for the selected line
  // finds the one that was clicked. The remove column emits removerClicado in place of
  // linhaClicada.
  connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) {
    const int indice = index.data(PdvCartTableModel::IndiceCarrinho).toInt();
    if (index.column() == PdvCartTableModel::remover) {
      setLinhaSelecionada(indice);
      emit removerClicado(indice);
    } else {
      setLinhaSelecionada(indice);
      emit linhaClicada(indice);
    }
  });
  ajustarColunas();
}

void PdvCartTable::setLinhas(const QList<PDVItemCart>& linhas) {
  modelo_->setLinhas(linhas);
  if (selecionada_ && *selecionada_ >= linhas.size()) selecionada_.reset();
  viewport()->update();
}

// Accepts nullopt to clear the selection. Scrolling happens only for a row that exists, and the
// repaint is requested explicitly because Qt knows nothing of this selection.
void PdvCartTable::setLinhaSelecionada(std::optional<int> indiceCarrinho) {
  selecionada_ = indiceCarrinho;
  if (selecionada_) {
    const int row = modelo_->linhaDoIndiceCarrinho(*selecionada_);
    if (row >= 0 && row < modelo_->rowCount()) scrollTo(modelo_->index(row, 0));
  }
  viewport()->update();
}

// The product column receives what the fixed ones leave. They add up to 508, so a viewport of 900
// gives it 392; below 668 it stays at its minimum of 160.
void PdvCartTable::ajustarColunas() {
  const int w = viewport()->width();
  // Indexed by column number; the 0 is the place of the product column, which the loop skips.
  const int fixas[] = {40, 0, 64, 54, 110, 92, 104, 44};
  int soma = 0;
  for (int c = 0; c < PdvCartTableModel::kColunas; ++c) {
    if (c == PdvCartTableModel::produto) continue;
    setColumnWidth(c, fixas[c]);
    soma += fixas[c];
  }
  setColumnWidth(PdvCartTableModel::produto, std::max(160, w - soma));
}

void PdvCartTable::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  ajustarColunas();
}

// Adds the empty-cart message on top of the normal painting, only when there are no rows. In a
// scroll area the painter has to be opened on the viewport, not on the widget itself.
void PdvCartTable::paintEvent(QPaintEvent* event) {
  QTableView::paintEvent(event);
  if (modelo_->rowCount() > 0) return;
  QPainter p(viewport());
  p.setRenderHint(QPainter::Antialiasing);
  const QRect r = viewport()->rect();
  // Raised by 30 pixels so that the icon and the two text lines below it look centred as a group.
  // The circle reaches 34 pixels down, and the lines start at 44 and 70.
  const QPoint c(r.center().x(), r.center().y() - 30);
  p.setPen(Qt::NoPen);
  p.setBrush(AppColors::primarySubtle());
  p.drawEllipse(c, 34, 34);
  p.setFont(MaterialIcons::font(34));
  p.setPen(AppColors::primary());
  p.drawText(QRect(c.x() - 34, c.y() - 34, 68, 68), Qt::AlignCenter,
             MaterialIcons::glyph(QStringLiteral("shopping_cart")));
  QFont f = font();
  f.setBold(true);
  f = escalada(f, 1.15);
  p.setFont(f);
  p.setPen(QColor(AppColors::kText));
  p.drawText(QRect(r.left(), c.y() + 44, r.width(), 24), Qt::AlignCenter, QStringLiteral("Nenhum item adicionado"));
  p.setFont(font());
  p.setPen(QColor(AppColors::kTextSecondary));
  p.drawText(QRect(r.left(), c.y() + 70, r.width(), 22), Qt::AlignCenter,
             QStringLiteral("Escaneie ou digite um código de barras para iniciar."));
}

PdvSugestoesModel::PdvSugestoesModel(QObject* parent) : QAbstractListModel(parent) {}

// The highlight returns to the first row inside the reset, so the view never paints new hits with
// an old highlight.
void PdvSugestoesModel::setHits(const QList<ProdutoBuscaItem>& hits) {
  beginResetModel();
  hits_ = hits;
  destacado_ = 0;
  endResetModel();
}

// Announces only the two rows that change. The range tests cover an empty list, where the
// highlight is 0 without a row 0; an index out of range is stored but signals no row of its own.
void PdvSugestoesModel::setDestacado(int indice) {
  if (indice == destacado_) return;
  const int antigo = destacado_;
  destacado_ = indice;
  if (antigo >= 0 && antigo < hits_.size()) emit dataChanged(index(antigo), index(antigo));
  if (indice >= 0 && indice < hits_.size()) emit dataChanged(index(indice), index(indice));
}

QString PdvSugestoesModel::textoEstoque(const ProdutoModel& produto) {
  return ProdutoBuscaInteligenteService::textoQuantidade(produto, produto.estoque);
}

// A packaging is named by its description or, when that is empty, by its type, added in brackets:
// "Café (Caixa)".
QString PdvSugestoesModel::titulo(const ProdutoBuscaItem& hit) {
  if (!hit.embalagem) return hit.produto.descricao;
  const QString e =
      hit.embalagem->descricaoEmbalagem.isEmpty() ? hit.embalagem->tipoEmbalagem : hit.embalagem->descricaoEmbalagem;
  return hit.produto.descricao + QStringLiteral(" (") + e + QLatin1Char(')');
}

// The stock must remain the last part, as the delegate cuts it off the end to colour it. The
// product's barcode is left out when empty, separator included, and the unit is the packaging's
// type when there is one.
QString PdvSugestoesModel::linhaDetalhe(const ProdutoBuscaItem& hit) {
  const QString sep = QStringLiteral(" • ");
  QString s = QStringLiteral("Cód: ") + hit.produto.codigoInterno;
  if (hit.produto.codigoBarras && !hit.produto.codigoBarras->isEmpty()) s += sep + *hit.produto.codigoBarras;
  s += sep + QStringLiteral("UN: ") + (hit.embalagem ? hit.embalagem->tipoEmbalagem : hit.produto.unidade);
  s += sep + QStringLiteral("Estoque: ") + textoEstoque(hit.produto);
  return s;
}

int PdvSugestoesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(hits_.size());
}

QVariant PdvSugestoesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= hits_.size()) return {};
  // Only the plain title is offered here; the delegate takes the rest of the row from hits().
  if (role == Qt::DisplayRole) return titulo(hits_.at(index.row()));
  return {};
}

PdvSugestoesLista::PdvSugestoesLista(QWidget* parent)
    : QFrame(parent), modelo_(new PdvSugestoesModel(this)), lista_(new QListView(this)), cabecalho_(new QLabel(this)) {
  setObjectName(QStringLiteral("pdvSugestoes"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(
      QStringLiteral("QFrame#pdvSugestoes { background:#FFFFFF; border:1px solid #CBD5E1; border-radius:10px; }"
                     "QListView { border:none; background:transparent; }"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(1, 1, 1, 1);
  l->setSpacing(0);
  auto* topo = new QWidget(this);
  auto* tl = new QHBoxLayout(topo);
  tl->setContentsMargins(14, 8, 14, 8);
  cabecalho_->setStyleSheet(QStringLiteral("font-weight:600; color:#0F172A;"));
  tl->addWidget(cabecalho_);
  tl->addStretch();
  auto* ajuda = new QLabel(QStringLiteral("Use ↑↓ para navegar, Enter para escolher, Esc para fechar"), topo);
  ajuda->setStyleSheet(QStringLiteral("color:#64748B; font-size:11px;"));
  tl->addWidget(ajuda);
  l->addWidget(topo);
  lista_->setModel(modelo_);
  lista_->setItemDelegate(new PdvSugestaoDelegate(lista_));
  // Lets the view measure a single row for all of them, which holds because the delegate gives
  // each the same height.
  lista_->setUniformItemSizes(true);
  lista_->setFocusPolicy(Qt::NoFocus);
  lista_->setMouseTracking(true);
  // Makes the scroll bar count in pixels. setDestacado computes its target in pixels and would
  // jump to wrong places if the bar counted rows.
  lista_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  lista_->setSelectionMode(QAbstractItemView::NoSelection);
  // Mouse moves are delivered to the viewport and not to the list, so the filter has to sit there.
  // Mouse tracking, set above, makes them arrive without a pressed button.
  lista_->viewport()->installEventFilter(this);
  l->addWidget(lista_);
  connect(lista_, &QListView::clicked, this, [this](const QModelIndex& i) { emit hitEscolhido(i.row()); });
  // Started now because the event filter reads the elapsed time, which is undefined for a
  // QElapsedTimer that was never started.
  ultimoMovimentoTeclado_.start();
  hide();
}

// The list goes back to the top because the model has moved the highlight to the first row.
void PdvSugestoesLista::setHits(const QList<ProdutoBuscaItem>& hits) {
  modelo_->setHits(hits);
  cabecalho_->setText(
      Plural::contagem(hits.size(), QStringLiteral("produto encontrado"), QStringLiteral("produtos encontrados")));
  lista_->verticalScrollBar()->setValue(0);
}

int PdvSugestoesLista::alturaIdeal() const {
  const int linhas = static_cast<int>(modelo_->hits().size());
  // The header takes 38 pixels and the top and bottom borders 2, so an empty list asks for 40.
  // Longer lists grow by one row height per hit until the maximum, and scroll from there.
  return std::min(kAlturaMaxima, 38 + linhas * kAlturaLinha + 2);
}

// Moves the highlight and scrolls just enough to show it. The first and last rows go to the ends
// of the scroll range; a row between them moves the list only when it is partly or wholly out of
// view.
void PdvSugestoesLista::setDestacado(int indice, bool saltar) {
  Q_UNUSED(saltar);
  modelo_->setDestacado(indice);
  const int n = static_cast<int>(modelo_->hits().size());
  QScrollBar* sb = lista_->verticalScrollBar();
  int alvo = sb->value();
  const int janela = lista_->viewport()->height();
  if (indice <= 0) {
    alvo = 0;
  } else if (indice >= n - 1) {
    alvo = sb->maximum();
  } else {
    const int inicio = indice * kAlturaLinha;
    if (inicio < sb->value()) {
      alvo = inicio;
    } else if (inicio + kAlturaLinha > sb->value() + janela) {
      // Aligns the bottom of the row with the bottom of the window. With rows of 60, a window of
      // 300 and the bar at 0, index 5 spans 300 to 360, so the target is 60.
      alvo = inicio + kAlturaLinha - janela;
    }
  }
  sb->setValue(std::clamp(alvo, sb->minimum(), sb->maximum()));
}

// Lets the pointer move the highlight through the model directly, not through the list's
// setDestacado, so that the rows do not scroll away under the mouse.
bool PdvSugestoesLista::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lista_->viewport() && event->type() == QEvent::MouseMove) {
    // the pointer takes the highlight only once the keys have rested for a while
    const auto* m = static_cast<QMouseEvent*>(event);
    const QModelIndex i = lista_->indexAt(m->position().toPoint());
    if (i.isValid() && i.row() != modelo_->destacado() && ultimoMovimentoTeclado_.elapsed() >= 450)
      modelo_->setDestacado(i.row());
  }
  // The event is passed on and not consumed, so the list still handles the move itself.
  return QFrame::eventFilter(watched, event);
}
