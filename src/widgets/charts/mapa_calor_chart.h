#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

struct CelulaMapaCalor {
  int linha = 0;
  int coluna = 0;
  QColor cor;
  bool comVendas = false;
  QString dica;
};

// A painted grid of rows by columns: labels at the left and on top, one rounded cell per
// pair with a tooltip; a click on a cell that has data reports it. Never narrower than
// 620 px (its owner scrolls it).
class MapaCalorChart : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(MapaCalorChart)

 public:
  static constexpr int kLarguraRotulo = 72;
  static constexpr int kAlturaCabecalho = 20;
  static constexpr int kAlturaCelula = 28;
  static constexpr double kEspacoLinha = 2.5;

  explicit MapaCalorChart(QWidget* parent = nullptr);

  // `vazia` fills a pair that has no cell; `dicaVazia` gives its tooltip.
  void setDados(QStringList linhas, QStringList colunas, QList<CelulaMapaCalor> celulas, QColor vazia,
                std::function<QString(int linha, int coluna)> dicaVazia);
  QRectF retanguloCelula(int linha, int coluna) const;
  const CelulaMapaCalor* celulaEm(int linha, int coluna) const;
  QString dicaEm(const QPoint& ponto) const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void celulaClicada(int linha, int coluna);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  bool posicao(const QPoint& ponto, int& linha, int& coluna) const;

  QStringList linhas_;
  QStringList colunas_;
  QList<CelulaMapaCalor> celulas_;
  QColor vazia_;
  std::function<QString(int, int)> dicaVazia_;
};
