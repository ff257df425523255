#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

#include "models/etiqueta_modelo_model.h"

class Database;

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
  // A barcode the label shows is not the product's own code in the template's format: it
  // falls back to the internal code in Code 128 (a wrong check digit, a code of the wrong size).
  static bool usaCodigoSubstituto(const EtiquetaModeloModel& modelo, const QVariantMap& dados);

 private:
  static bool _checkVisibility(const EtiquetaElementoModel& elemento, const QString& texto, const QVariantMap& dados);
};

class LabelCoordinateSystem {
 public:
  // Nearest whole dot, halves away from zero.
  static int mmToDeviceDots(double mm, double dpi);
};

// This machine's print offsets in millimetres (positive: right, down), applied to PDF output.
// This installation's print offsets in the settings table (the open database when none is
// given). A value kept by older versions in the computer's preferences is still read until
// the first save.
class LabelPrintCalibration {
 public:
  static double getOffsetX(std::shared_ptr<Database> database = {});
  static double getOffsetY(std::shared_ptr<Database> database = {});
  // Both in one transaction, read back; throws when the store did not keep them.
  static void saveCalibration(double offsetXMm, double offsetYMm, std::shared_ptr<Database> database = {});
};
