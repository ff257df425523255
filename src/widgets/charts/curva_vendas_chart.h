#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

// One point of the sales curve: axis label, tooltip label, money and number of sales.
struct PontoCurvaVendas {
  QString rotuloCurto;
  QString rotuloCompleto;
  qint64 totalCentavos = 0;
  int quantidadeVendas = 0;
};

// The smoothed sales curve: value grid in reais, time labels, a gradient area, point
// markers and, for the point under the mouse, a guide line and a tooltip. `progresso`
// (0..1) raises the points from the baseline as the drawing-in runs.
class CurvaVendasChart : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CurvaVendasChart)

 public:
  static constexpr int kEsquerda = 52;
  static constexpr int kDireita = 16;
  static constexpr int kTopo = 16;
  static constexpr int kBase = 28;

  explicit CurvaVendasChart(QWidget* parent = nullptr);

  void setPontos(QList<PontoCurvaVendas> pontos);
  void setProgresso(double progresso);
  void setIndiceHover(std::optional<int> indice);
  const QList<PontoCurvaVendas>& pontos() const { return pontos_; }
  std::optional<int> indiceHover() const { return hover_; }

  // The scale's top in reais: 1.25 x the largest point, or 100 when none is above 0.
  static double topoEscala(const QList<PontoCurvaVendas>& pontos);
  // The value labels of the grid, bottom to top ("R$ 0" ... ).
  static QStringList rotulosValor(const QList<PontoCurvaVendas>& pontos);
  // Which point labels the time axis shows: all of them, or every other one (and the
  // last) from 13 points on.
  static QList<int> rotulosTempoVisiveis(int n);
  // The point a pointer at `x` points at, over a plot `largura` wide starting at x = 52.
  static std::optional<int> indiceEm(double x, double largura, int n);
  // The tooltip box for point `indice` on a canvas of `tamanho`.
  QRectF caixaTooltip(int indice, const QSize& tamanho) const;
  QString textoTooltip(int indice) const;
  QPointF posicaoPonto(int indice, const QSize& tamanho) const;

 signals:
  void indiceHoverMudou(std::optional<int> indice);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QList<PontoCurvaVendas> pontos_;
  double progresso_ = 1.0;
  std::optional<int> hover_;
};
