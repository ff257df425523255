/*
 * Paints a heat map and answers the mouse over it, all from one geometry: `retanguloCelula` places
 * the cells for painting, and `posicao` scans the same rectangles to turn a pointer position back
 * into a row and column. `setDados` replaces the whole content at once, and tooltips and clicks
 * look cells up in that stored list.
 */
#include "widgets/charts/mapa_calor_chart.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

MapaCalorChart::MapaCalorChart(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MapaCalorChart::setDados(QStringList linhas, QStringList colunas, QList<CelulaMapaCalor> celulas, QColor vazia,
                              std::function<QString(int, int)> dicaVazia) {
  linhas_ = std::move(linhas);
  colunas_ = std::move(colunas);
  celulas_ = std::move(celulas);
  vazia_ = std::move(vazia);
  dicaVazia_ = std::move(dicaVazia);
  // `sizeHint` counts `linhas_`, so the height can be fixed only after the new rows are stored.
  setFixedHeight(sizeHint().height());
  updateGeometry();
  update();
}

QSize MapaCalorChart::sizeHint() const {
  // Each row takes 28 + 2 * 2.5 = 33 px, so 7 rows give 20 + 8 + 231 = 259.
  const int h = kAlturaCabecalho + 8 + int(linhas_.size() * (kAlturaCelula + 2 * kEspacoLinha));
  return {620, h};
}

QSize MapaCalorChart::minimumSizeHint() const { return {620, sizeHint().height()}; }

QRectF MapaCalorChart::retanguloCelula(int linha, int coluna) const {
  if (colunas_.isEmpty()) return {};
  // At width 620 with 4 columns, w is 137; column 1 starts at 72 + 137 + 1.5 = 210.5 and is 134
  // wide, which leaves 3 px between neighbours.
  const double w = double(width() - kLarguraRotulo) / colunas_.size();
  const double y = kAlturaCabecalho + 8 + linha * (kAlturaCelula + 2 * kEspacoLinha) + kEspacoLinha;
  return {kLarguraRotulo + coluna * w + 1.5, y, w - 3, double(kAlturaCelula)};
}

// The pointer leads into `celulas_`, so it must not be kept past the next `setDados`. Null means
// the pair has no cell.
const CelulaMapaCalor* MapaCalorChart::celulaEm(int linha, int coluna) const {
  const CelulaMapaCalor* achada = nullptr;  // the later one wins
  for (const CelulaMapaCalor& c : celulas_)
    if (c.linha == linha && c.coluna == coluna) achada = &c;
  return achada;
}

// Each rectangle is widened by its own margins, so the hit areas meet and a pointer in the gap
// between two cells still finds one. `linha` and `coluna` are written only when the result is
// true.
bool MapaCalorChart::posicao(const QPoint& ponto, int& linha, int& coluna) const {
  for (int l = 0; l < linhas_.size(); ++l)
    for (int c = 0; c < colunas_.size(); ++c)
      if (retanguloCelula(l, c).adjusted(-1.5, -kEspacoLinha, 1.5, kEspacoLinha).contains(ponto)) {
        linha = l;
        coluna = c;
        return true;
      }
  return false;
}

QString MapaCalorChart::dicaEm(const QPoint& ponto) const {
  int l = 0, c = 0;
  if (!posicao(ponto, l, c)) return {};
  const CelulaMapaCalor* cel = celulaEm(l, c);
  // A cell without sales is treated like a missing one here; with no `dicaVazia_` the text is
  // empty, which makes `event` hide the tooltip.
  if (cel && cel->comVendas) return cel->dica;
  return dicaVazia_ ? dicaVazia_(l, c) : QString();
}

void MapaCalorChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QFont f = font();
  f.setPixelSize(11);
  p.setFont(f);
  p.setPen(QColor(0x64, 0x74, 0x8B));
  p.drawText(QRectF(0, 0, kLarguraRotulo, kAlturaCabecalho), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Dia / Hora"));
  for (int c = 0; c < colunas_.size(); ++c) {
    const QRectF r = retanguloCelula(0, c);
    p.drawText(QRectF(r.left(), 0, r.width(), kAlturaCabecalho), Qt::AlignCenter, colunas_.at(c));
  }
  for (int l = 0; l < linhas_.size(); ++l) {
    const QRectF primeira = retanguloCelula(l, 0);
    p.setPen(QColor(0x33, 0x41, 0x55));
    p.drawText(QRectF(0, primeira.top(), kLarguraRotulo, primeira.height()), Qt::AlignLeft | Qt::AlignVCenter,
               linhas_.at(l));
    for (int c = 0; c < colunas_.size(); ++c) {
      const CelulaMapaCalor* cel = celulaEm(l, c);
      const bool comVendas = cel && cel->comVendas;
      QColor borda = comVendas ? QColor(0, 0, 0, 13) : QColor(0xE2, 0xE8, 0xF0);
      p.setPen(QPen(borda, 1));
      // The fill depends on whether a cell exists, the border on `comVendas`, so a cell without
      // sales keeps its own colour under the grey border.
      p.setBrush(cel ? cel->cor : vazia_);
      p.drawRoundedRect(retanguloCelula(l, c), 4, 4);
    }
  }
}

void MapaCalorChart::mouseReleaseEvent(QMouseEvent* event) {
  int l = 0, c = 0;
  // Any existing cell reports the click, even one without sales; an empty pair stays silent.
  if (event->button() == Qt::LeftButton && posicao(event->position().toPoint(), l, c) && celulaEm(l, c))
    emit celulaClicada(l, c);
}

bool MapaCalorChart::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* ajuda = static_cast<QHelpEvent*>(event);
    const QString dica = dicaEm(ajuda->pos());
    if (dica.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(ajuda->globalPos(), dica, this);
    return true;
  }
  return QWidget::event(event);
}
