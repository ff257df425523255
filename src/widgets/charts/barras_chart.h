#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

// One slot of a bar chart: its label under the bars, the label above them and one value
// per bar (the chart's own unit).
struct SlotBarras {
  QString rotulo;
  QString rotuloValor;
  QList<double> valores;
};

struct EstiloBarras {
  double escala = 10;    // the value that fills the bar's height
  int reserva = 54;      // height kept for labels
  int larguraBarra = 0;  // 0: (W - 6 n) / n, at least 8
  int espacoBarras = 3;  // between the bars of one slot
  int alturaRotuloValor = 14;
  int alturaRotulo = 20;
  QList<QColor> cores;              // per bar of a slot
  QList<QColor> coresSelecionadas;  // the same for the selected slot
  QColor corRotuloValor = QColor(0x33, 0x41, 0x55);
  QColor corRotulo = QColor(0x64, 0x74, 0x8B);
  QColor corSelecao = QColor(0x25, 0x63, 0xEB);  // labels of the selected slot
  bool clicavel = true;
};

// Bars standing on a common baseline, one equal slot per entry, with a value label above
// and the category label below; a click on a slot reports its index.
class BarrasChart : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(BarrasChart)

 public:
  explicit BarrasChart(QWidget* parent = nullptr);

  void setDados(QList<SlotBarras> entradas, EstiloBarras estilo);
  void setSelecionado(std::optional<int> indice);
  const QList<SlotBarras>& slotsBarras() const { return slots_; }
  const EstiloBarras& estilo() const { return estilo_; }
  std::optional<int> selecionado() const { return selecionado_; }

  // (H - reserve) x clamp(value / scale, 0, 1), at least 4 for a value above 0; 0 otherwise.
  static double alturaBarra(double valor, double escala, double disponivel);
  QRectF areaSlot(int indice) const;
  // The bars of a slot as drawn.
  QList<QRectF> barrasDoSlot(int indice) const;

 signals:
  void slotClicado(int indice);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QList<SlotBarras> slots_;
  EstiloBarras estilo_;
  std::optional<int> selecionado_;
};
