#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "models/etiqueta_modelo_model.h"

// One element of one laid-out label, in millimetres from the label's top-left corner.
struct CalculatedLabelNode {
  EtiquetaElementoModel element;
  double xMm = 0;
  double yMm = 0;
  double widthMm = 0;
  double heightMm = 0;
  bool isVisible = true;
  QString text;
  std::optional<QString> prefix;
  std::optional<QString> suffix;
  bool isStrikethrough = false;
  double fontSize = 10;
  std::optional<QString> barcodeData;
  LabelBarcodeFormat barcodeFormat = LabelBarcodeFormat::ean13;
  bool barcodeShowText = true;
  std::optional<QString> qrData;
  std::optional<QString> imagePath;

  QString fullDisplayText() const;
};

// A template filled with one product's data, in paint order (hidden nodes kept).
struct LabelRenderTree {
  EtiquetaModeloModel modelo;
  QVariantMap productData;
  QList<CalculatedLabelNode> nodes;
};

class EtiquetaLayoutEngine {
 public:
  static LabelRenderTree computeLayout(const EtiquetaModeloModel& modelo, const QVariantMap& dados);

 private:
  static bool _checkVisibility(const EtiquetaElementoModel& elemento, const QString& texto, const QVariantMap& dados);
};

class LabelCoordinateSystem {
 public:
  // Nearest whole dot, halves away from zero.
  static int mmToDeviceDots(double mm, double dpi);
};

// This machine's print offsets in millimetres (positive: right, down), applied to PDF output.
class LabelPrintCalibration {
 public:
  static double getOffsetX();
  static double getOffsetY();
  static void saveCalibration(double offsetXMm, double offsetYMm);
};
