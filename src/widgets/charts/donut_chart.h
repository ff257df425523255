#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

struct FatiaDonut {
  qint64 valor = 0;
  QColor cor;
};

// A ring of slices from the top, clockwise, each followed by a small gap; a slice of 0.02
// radians or less leaves no mark. Without a total, a light grey ring.
class DonutChart : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(DonutChart)

 public:
  static constexpr double kFolga = 0.02;

  explicit DonutChart(QWidget* parent = nullptr);
  void setFatias(QList<FatiaDonut> fatias);
  void setProgresso(double progresso);

  struct Arco {
    double inicio;  // radians, from the top, clockwise
    double varredura;
    QColor cor;
  };
  // The arcs drawn at `progresso`; empty when the grey ring is drawn.
  static QList<Arco> arcos(const QList<FatiaDonut>& fatias, double progresso);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QList<FatiaDonut> fatias_;
  double progresso_ = 1.0;
};
