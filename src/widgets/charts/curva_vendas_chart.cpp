/*
 * Draws sales totals as a smooth filled curve over a labelled grid, with a marker and tooltip on
 * the hovered point. Totals are held in centavos and divided by 100 for the scale. posicaoPonto is
 * the one mapping from a point to pixels, shared by the curve, the time labels and the tooltip
 * box. Mouse moves go the other way through indiceEm, and setIndiceHover stores the result,
 * repaints and signals it.
 */
#include "widgets/charts/curva_vendas_chart.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "core/utils/currency_formatter.h"

namespace {

const QColor kCvVerde(0x16, 0xA3, 0x4A);

QFont cvFonte(int px, int peso) {
  QFont f(QStringLiteral("Segoe UI"));
  f.setPixelSize(px);
  f.setWeight(QFont::Weight(peso));
  return f;
}

}  // namespace

CurvaVendasChart::CurvaVendasChart(QWidget* parent) : QWidget(parent) {
  // Without tracking, Qt sends move events only while a button is held, and hovering would do
  // nothing.
  setMouseTracking(true);
  setMinimumHeight(120);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CurvaVendasChart::setPontos(QList<PontoCurvaVendas> pontos) {
  pontos_ = std::move(pontos);
  update();
}

// Scales the curve's height: 0 lays it flat on the baseline, 1 shows the real values.
void CurvaVendasChart::setProgresso(double progresso) {
  progresso_ = std::clamp(progresso, 0.0, 1.0);
  update();
}

void CurvaVendasChart::setIndiceHover(std::optional<int> indice) {
  // Moves within the same point stop here, with no repaint or signal. It also ends the exchange
  // when two charts forward their hover to each other.
  if (indice == hover_) return;
  hover_ = indice;
  update();
  emit indiceHoverMudou(hover_);
}

double CurvaVendasChart::topoEscala(const QList<PontoCurvaVendas>& pontos) {
  double maior = 0;
  for (const PontoCurvaVendas& p : pontos) maior = std::max(maior, double(p.totalCentavos) / 100.0);
  // A largest total of 80000 centavos is 800, giving a top of 1000, so the peak leaves a fifth of
  // the plot free. With no positive total the top is 100, which keeps the division in posicaoPonto
  // away from zero.
  return maior > 0 ? maior * 1.25 : 100.0;
}

QStringList CurvaVendasChart::rotulosValor(const QList<PontoCurvaVendas>& pontos) {
  const double topo = topoEscala(pontos);
  QStringList out;
  // Runs from the bottom up, the order in which paintEvent places the grid lines: a top of 1000
  // gives 0, 250, 500, 750 and 1000.
  for (int k = 0; k <= 4; ++k) out << QStringLiteral("R$ ") + QString::number(topo / 4 * k, 'f', 0);
  return out;
}

// From 13 points on, every second label is dropped but the last is kept: 14 points show 0, 2, 4
// and so on to 12, then 13.
QList<int> CurvaVendasChart::rotulosTempoVisiveis(int n) {
  QList<int> out;
  for (int i = 0; i < n; ++i)
    if (n < 13 || i % 2 == 0 || i == n - 1) out << i;
  return out;
}

std::optional<int> CurvaVendasChart::indiceEm(double x, double largura, int n) {
  if (largura <= 0 || n <= 0) return std::nullopt;
  const double pos = std::clamp(x - kEsquerda, 0.0, largura);
  // Rounds to the nearest point: with 7 points over 600 pixels the step is 100, so 149 into the
  // plot gives 1 and 151 gives 2. A single point divides by 1 instead of 0.
  const long idx = std::lround(pos / (largura / std::max(n - 1, 1)));
  return int(std::clamp<long>(idx, 0, n - 1));
}

// The index must be valid for pontos_. A lone point sits at the left edge of the plot.
QPointF CurvaVendasChart::posicaoPonto(int i, const QSize& tamanho) const {
  const double largura = tamanho.width() - kEsquerda - kDireita;
  const double altura = tamanho.height() - kTopo - kBase;
  const int n = int(pontos_.size());
  const double passo = n > 1 ? largura / (n - 1) : largura;
  const double y0 = kTopo + altura;
  const double v = double(pontos_.at(i).totalCentavos) / 100.0;
  return {kEsquerda + i * passo, y0 - v / topoEscala(pontos_) * altura * progresso_};
}

QString CurvaVendasChart::textoTooltip(int i) const {
  const PontoCurvaVendas& p = pontos_.at(i);
  return p.rotuloCompleto + QStringLiteral(": ") + CurrencyFormatter::formatCentavos(p.totalCentavos) +
         QStringLiteral(" (") + QString::number(p.quantidadeVendas) + QStringLiteral(" vendas)");
}

QRectF CurvaVendasChart::caixaTooltip(int i, const QSize& tamanho) const {
  // Must be the font paintEvent writes the tooltip with, or the box won't fit its text.
  const QFontMetricsF fm(cvFonte(11, 700));
  const QString texto = textoTooltip(i);
  const double w = fm.horizontalAdvance(texto) + 16;
  const double h = fm.height() + 10;
  const QPointF p = posicaoPonto(i, tamanho);
  double x = p.x() - w / 2;
  if (x < kEsquerda) x = kEsquerda;
  // Checked after the left edge, so a box wider than the plot keeps its right side inside and runs
  // over on the left.
  if (x + w > tamanho.width() - kDireita) x = tamanho.width() - kDireita - w;
  double y = p.y() - h - 8;
  // No room above the point, so the box goes below it.
  if (y < kTopo) y = p.y() + 8;
  return {x, y, w, h};
}

void CurvaVendasChart::paintEvent(QPaintEvent*) {
  const int n = int(pontos_.size());
  if (n == 0) return;
  const QSize tam = size();
  const double largura = tam.width() - kEsquerda - kDireita;
  const double altura = tam.height() - kTopo - kBase;
  if (largura <= 0 || altura <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double y0 = kTopo + altura;

  const QFont eixo = cvFonte(10, 500);
  p.setFont(eixo);
  const QFontMetricsF fm(eixo);
  const QStringList valores = rotulosValor(pontos_);
  for (int k = 0; k <= 4; ++k) {
    const double y = y0 - altura / 4 * k;
    p.setPen(QPen(QColor(0xF1, 0xF5, 0xF9), 1));
    p.drawLine(QPointF(kEsquerda, y), QPointF(tam.width() - kDireita, y));
    p.setPen(QColor(0x94, 0xA3, 0xB8));
    const double w = fm.horizontalAdvance(valores.at(k));
    // drawText takes the text's baseline, so the ascent is added to turn a top position into one.
    p.drawText(QPointF(kEsquerda - 6 - w, y - 6 + fm.ascent()), valores.at(k));
  }
  QList<QPointF> pts;
  for (int i = 0; i < n; ++i) pts << posicaoPonto(i, tam);
  for (int i : rotulosTempoVisiveis(n)) {
    const QString& r = pontos_.at(i).rotuloCurto;
    p.drawText(QPointF(pts.at(i).x() - fm.horizontalAdvance(r) / 2, y0 + 6 + fm.ascent()), r);
  }
  if (n == 1) return;

  QPainterPath curva(pts.first());
  for (int i = 0; i + 1 < n; ++i) {
    const double mx = (pts.at(i).x() + pts.at(i + 1).x()) / 2;
    // Both control points sit halfway across, each at the height of its own end. The curve is
    // level at every point and never overshoots the two values it joins.
    curva.cubicTo(QPointF(mx, pts.at(i).y()), QPointF(mx, pts.at(i + 1).y()), pts.at(i + 1));
  }
  // Starts and ends on the baseline, so closing the path runs along it and the fill stays under
  // the curve.
  QPainterPath area(QPointF(pts.first().x(), y0));
  area.lineTo(pts.first());
  area.connectPath(curva);
  area.lineTo(QPointF(pts.last().x(), y0));
  area.closeSubpath();
  QLinearGradient g(QPointF(kEsquerda, kTopo), QPointF(kEsquerda, y0));
  QColor alto = kCvVerde;
  alto.setAlphaF(std::clamp(0.22 * progresso_, 0.0, 1.0));
  QColor baixo = kCvVerde;
  baixo.setAlphaF(0.01);
  g.setColorAt(0, alto);
  g.setColorAt(1, baixo);
  p.fillPath(area, g);
  p.setPen(QPen(kCvVerde, 2.5, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawPath(curva);
  // Clears the curve's thick pen, which would otherwise outline each marker.
  p.setPen(Qt::NoPen);
  for (const QPointF& pt : pts) {
    p.setBrush(kCvVerde);
    p.drawEllipse(pt, 4, 4);
    p.setBrush(Qt::white);
    p.drawEllipse(pt, 2, 2);
  }
  // The index is checked again because setIndiceHover accepts any value and setPontos may have
  // shortened the list.
  if (hover_ && *hover_ >= 0 && *hover_ < n) {
    const QPointF h = pts.at(*hover_);
    QColor guia(0x64, 0x74, 0x8B);
    guia.setAlphaF(0.4);
    p.setPen(QPen(guia, 1));
    p.drawLine(QPointF(h.x(), kTopo), QPointF(h.x(), y0));
    p.setPen(Qt::NoPen);
    p.setBrush(kCvVerde);
    p.drawEllipse(h, 6, 6);
    p.setBrush(Qt::white);
    p.drawEllipse(h, 3, 3);
    const QRectF caixa = caixaTooltip(*hover_, tam);
    p.setBrush(QColor(0x0F, 0x17, 0x2A));
    p.drawRoundedRect(caixa, 6, 6);
    const QFont dica = cvFonte(11, 700);
    p.setFont(dica);
    p.setPen(Qt::white);
    // The offsets 8 and 5 are half of the 16 and 10 that caixaTooltip adds around the text.
    p.drawText(QPointF(caixa.left() + 8, caixa.top() + 5 + QFontMetricsF(dica).ascent()), textoTooltip(*hover_));
  }
}

void CurvaVendasChart::mouseMoveEvent(QMouseEvent* event) {
  // against this chart's own plot, so the highlighted point is the one under the pointer
  const auto i = indiceEm(event->position().x(), width() - kEsquerda - kDireita, int(pontos_.size()));
  if (i) setIndiceHover(i);
}

void CurvaVendasChart::leaveEvent(QEvent*) {
  // Goes through the setter so that listeners also hear that the hover ended.
  if (hover_) setIndiceHover(std::nullopt);
}
