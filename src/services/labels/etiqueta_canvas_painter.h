#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

#include "services/labels/etiqueta_layout_engine.h"

class QPainter;

// Draws one laid-out label at a given scale: the printed look of every raster output.
// Images are decoded by the caller and handed in by path; nothing here reads files.
class EtiquetaCanvasPainter {
 public:
  // The preview look: font sizes are screen pixels times `zoom`, no template border, a grey
  // placeholder for a missing picture, and only filled or bordered rectangles show.
  struct Previa {
    double zoom = 1.0;
  };

  EtiquetaCanvasPainter(LabelRenderTree tree, double pixelsPerMm, QHash<QString, QImage> images = {},
                        std::optional<Previa> previa = std::nullopt);

  void paint(QPainter& p, const QSizeF& tamanho) const;

  // The first frame of an image file; nothing when it is missing or does not decode.
  static std::optional<QImage> carregarUiImageDeArquivo(const QString& caminho);
  // "#RRGGBB" opaque, eight digits with the alpha first, anything unreadable black.
  static QColor parseColor(const QString& texto);
  static Qt::Alignment parseTextAlign(const QString& texto);
  static QRectF calculateFittedRect(const QSizeF& imagem, const QRectF& caixa, bool cobrir);

 private:
  double pxFonte(double fontSize) const;
  void drawTextOrPrice(QPainter& p, const CalculatedLabelNode& n, const QRectF& caixa) const;
  void drawHeroPrice(QPainter& p, const CalculatedLabelNode& n, const QRectF& caixa) const;
  void drawBarcode(QPainter& p, const CalculatedLabelNode& n, const QRectF& caixa) const;
  bool drawFallbackBarcode(QPainter& p, const CalculatedLabelNode& n, const QString& codigo, const QRectF& caixa,
                           double q) const;
  void drawQrCode(QPainter& p, const CalculatedLabelNode& n, const QRectF& caixa) const;
  void drawImage(QPainter& p, const CalculatedLabelNode& n, const QRectF& caixa) const;
  void drawLine(QPainter& p, const CalculatedLabelNode& n, const QRectF& caixa) const;

  LabelRenderTree tree_;
  double s_;
  QHash<QString, QImage> images_;
  std::optional<Previa> previa_;
};
