#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

#include "models/etiqueta_modelo_model.h"

// Whether a code fits its format, the code to encode (check digit completed, digits only,
// Code 39 upper-cased) and the format to fall back to.
struct BarcodeValidationResult {
  bool isValid = false;
  std::optional<QString> errorMessage;
  std::optional<QString> infoMessage;
  QString normalizedCode;
  LabelBarcodeFormat fallbackFormat = LabelBarcodeFormat::code128;
};

// A generated symbol in the size asked for: dark bars (QR modules) and the human-readable
// text runs, each with its box.
struct SimboloCodigoBarras {
  struct Texto {
    QString texto;
    QRectF caixa;
  };
  QList<QRectF> barras;
  QList<Texto> textos;
};

class EtiquetaCodigoBarrasHelper {
 public:
  // The generator's symbology for a format (QR at error correction L).
  static int getGenerator(LabelBarcodeFormat formato);
  static BarcodeValidationResult validate(LabelBarcodeFormat formato, const QString& codigo);
  static std::optional<int> calcularDigitoVerificadorGS1(const QString& digitos);
  // The symbol in largura x altura (a QR in its square); the text runs, when asked, take
  // `alturaTexto` under the bars. Throws AppException for data the symbology cannot encode.
  static SimboloCodigoBarras gerar(LabelBarcodeFormat formato, const QString& codigo, double largura, double altura,
                                   bool mostrarTexto = false, double alturaTexto = 0);
};
