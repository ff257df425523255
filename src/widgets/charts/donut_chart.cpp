/*
 * Paints a ring chart whose slices grow in as a progress value goes from 0 to 1. The setters only
 * store their input and request a repaint; `paintEvent` recomputes the angles through the
 * stateless `arcos`, which works in clockwise radians, and converts them to Qt's units.
 */
#include "widgets/charts/donut_chart.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

DonutChart::DonutChart(QWidget* parent) : QWidget(parent) { setMinimumSize(40, 40); }

void DonutChart::setFatias(QList<FatiaDonut> fatias) {
  fatias_ = std::move(fatias);
  update();
}

void DonutChart::setProgresso(double progresso) {
  progresso_ = std::clamp(progresso, 0.0, 1.0);
  update();
}

QList<DonutChart::Arco> DonutChart::arcos(const QList<FatiaDonut>& fatias, double t) {
  qint64 total = 0;
  for (const FatiaDonut& f : fatias) total += f.valor;
  QList<Arco> out;
  if (total <= 0) return out;
  double inicio = 0;
  for (const FatiaDonut& f : fatias) {
    // For values 3 and 1 at t = 0.5, the first arc sweeps about 2.34 from 0 and the second starts
    // at 4.71: starts ignore `t`, so slices grow in place.
    const double a = double(f.valor) / double(total) * 2 * M_PI;
    if (a * t > kFolga) out << Arco{inicio, a * t - kFolga, f.cor};
    inicio += a;
  }
  return out;
}

void DonutChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // 7 is half the 14 px pen, which keeps the stroke inside the widget.
  const double r = std::min(width(), height()) / 2.0 - 7;
  if (r <= 0) return;
  const QRectF caixa(width() / 2.0 - r, height() / 2.0 - r, 2 * r, 2 * r);
  qint64 total = 0;
  for (const FatiaDonut& f : fatias_) total += f.valor;
  if (total <= 0 || fatias_.isEmpty()) {
    p.setPen(QPen(QColor(0xF1, 0xF5, 0xF9), 14));
    p.drawEllipse(caixa);
    return;
  }
  for (const Arco& a : arcos(fatias_, progresso_)) {
    p.setPen(QPen(a.cor, 14, Qt::SolidLine, Qt::FlatCap));
    // Qt counts sixteenths of a degree, anticlockwise from three o'clock
    const int de = int(std::lround((90.0 - a.inicio * 180 / M_PI) * 16));
    // Negative sweeps run clockwise; a quarter turn is -1440.
    const int varre = -int(std::lround(a.varredura * 180 / M_PI * 16));
    p.drawArc(caixa, de, varre);
  }
}
