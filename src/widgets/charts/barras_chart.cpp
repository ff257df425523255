/*
 * Paints a bar chart and turns clicks into slot indexes. The setters store data, style and
 * selection and schedule a repaint. Painting and hit testing both take their geometry from
 * areaSlot, so a click always lands on the slot drawn there. Positions are worked out from the
 * current widget size on each call, so a resize leaves nothing stale.
 */
#include "widgets/charts/barras_chart.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

BarrasChart::BarrasChart(QWidget* parent) : QWidget(parent) {
  setMinimumHeight(80);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// The selection survives a change of data; an index past the new list matches no slot when
// painting.
void BarrasChart::setDados(QList<SlotBarras> entradas, EstiloBarras estilo) {
  slots_ = std::move(entradas);
  estilo_ = std::move(estilo);
  setCursor(estilo_.clicavel && !slots_.isEmpty() ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

void BarrasChart::setSelecionado(std::optional<int> indice) {
  selecionado_ = indice;
  update();
}

// With 146 available and a scale of 10, a value of 5 gives 73, while 0.1 gives 1.46 and is raised
// to 4 so it stays visible. A scale of zero or less fills the whole height instead of dividing by
// it.
double BarrasChart::alturaBarra(double valor, double escala, double disponivel) {
  if (valor <= 0 || disponivel <= 0) return 0;
  const double h = disponivel * std::clamp(escala > 0 ? valor / escala : 1.0, 0.0, 1.0);
  return std::max(4.0, h);
}

QRectF BarrasChart::areaSlot(int i) const {
  const int n = int(slots_.size());
  if (n == 0) return {};
  const double w = double(width()) / n;
  return {i * w, 0, w, double(height())};
}

QList<QRectF> BarrasChart::barrasDoSlot(int i) const {
  QList<QRectF> out;
  if (i < 0 || i >= slots_.size()) return out;
  const int n = int(slots_.size());
  const QRectF area = areaSlot(i);
  const double largura = estilo_.larguraBarra > 0 ? estilo_.larguraBarra : std::max(8.0, (width() - 6.0 * n) / n);
  const QList<double>& v = slots_.at(i).valores;
  const double total = v.size() * largura + std::max<qsizetype>(0, v.size() - 1) * estilo_.espacoBarras;
  double x = area.center().x() - total / 2;
  const double base = height() - estilo_.alturaRotulo;
  // At height 200 with the default style, the baseline is at 180 and 146 is available, so a full
  // bar tops out at 34. The value label then fits above it, from 18 to 32.
  const double disponivel = height() - estilo_.reserva;
  for (double valor : v) {
    const double h = alturaBarra(valor, estilo_.escala, disponivel);
    out << QRectF(x, base - h, largura, h);
    x += largura + estilo_.espacoBarras;
  }
  return out;
}

void BarrasChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QFont f = font();
  f.setPixelSize(11);
  if (slots_.isEmpty()) {
    p.setFont(f);
    p.setPen(estilo_.corRotulo);
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Sem dados"));
    return;
  }
  const double base = height() - estilo_.alturaRotulo;
  for (int i = 0; i < slots_.size(); ++i) {
    const bool sel = selecionado_ && *selecionado_ == i;
    const QList<QRectF> barras = barrasDoSlot(i);
    // Starts at the baseline, so a slot with no visible bar still gets its value label just above
    // it.
    double topo = base;
    for (int b = 0; b < barras.size(); ++b) {
      const QRectF& r = barras.at(b);
      if (r.height() <= 0) continue;
      const QList<QColor>& cores =
          sel && !estilo_.coresSelecionadas.isEmpty() ? estilo_.coresSelecionadas : estilo_.cores;
      // When there are more bars than colours, the last colour repeats.
      const QColor cor = cores.isEmpty() ? QColor(0x25, 0x63, 0xEB) : cores.at(std::min<int>(b, int(cores.size()) - 1));
      QPainterPath caminho;
      caminho.addRoundedRect(r, 3, 3);
      // This rectangle squares off the lower corners. Its offset is at most half the bar, so a bar
      // 4 high starts it 2 down rather than 3.
      QPainterPath base2;
      base2.addRect(QRectF(r.left(), r.top() + std::min(3.0, r.height() / 2), r.width(),
                           r.height() - std::min(3.0, r.height() / 2)));
      p.fillPath(caminho.united(base2), cor);  // rounded top corners only
      topo = std::min(topo, r.top());
    }
    const QRectF area = areaSlot(i);
    const QString& valor = slots_.at(i).rotuloValor;
    if (!valor.isEmpty()) {
      QFont fv = f;
      fv.setPixelSize(10);
      p.setFont(fv);
      p.setPen(sel ? estilo_.corSelecao : estilo_.corRotuloValor);
      const QRectF r(area.left(), topo - 2 - estilo_.alturaRotuloValor, area.width(), estilo_.alturaRotuloValor);
      p.drawText(r, Qt::AlignHCenter | Qt::AlignBottom,
                 QFontMetrics(fv).elidedText(valor, Qt::ElideRight, int(area.width())));
    }
    QFont fr = f;
    fr.setBold(sel);
    p.setFont(fr);
    p.setPen(sel ? estilo_.corSelecao : estilo_.corRotulo);
    p.drawText(QRectF(area.left(), base + 2, area.width(), estilo_.alturaRotulo - 2), Qt::AlignHCenter | Qt::AlignTop,
               slots_.at(i).rotulo);
  }
}

void BarrasChart::mouseReleaseEvent(QMouseEvent* event) {
  if (!estilo_.clicavel || event->button() != Qt::LeftButton) return;
  // A slot spans the widget's full height, so its labels and empty space are clickable too. A
  // point on a shared edge goes to the left slot, the first match.
  for (int i = 0; i < slots_.size(); ++i)
    if (areaSlot(i).contains(event->position())) {
      emit slotClicado(i);
      return;
    }
}
