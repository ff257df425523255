#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <utility>

#include "models/etiqueta_modelo_model.h"
#include "services/pricing/price_resolver.h"

struct ProdutoModel;

// One bindable field of the editor's catalogue.
struct LabelFieldDefinition {
  QString key;
  QString label;
  QString category;
  LabelElementType elementType = LabelElementType::field;
  QString sampleValue;
};

// One product to print: its field map and how many labels.
struct LabelPrintItem {
  QVariantMap productData;
  int quantity = 1;
  std::optional<QString> productId;
  std::optional<QString> lotId;
};

// Where a product becomes label text: the map of field values ("product.*", "company.*")
// every renderer works from, the text an element shows, its visibility and a barcode
// content that is safe for its symbology.
class EtiquetaCampoRegistro {
 public:
  // Without a price result the price is resolved for one unit without promotions. The CNPJ
  // is printed in its canonical form with the usual mask, letters kept.
  static QVariantMap resolveProductData(const ProdutoModel& produto, const std::optional<QString>& companyName = {},
                                        const std::optional<QString>& companyCnpj = {},
                                        const std::optional<PriceResolutionResult>& priceResult = {});
  static QString resolveElementText(const EtiquetaElementoModel& elemento, const QVariantMap& dados);
  static bool shouldDisplayElement(const EtiquetaElementoModel& elemento, const QVariantMap& dados);
  static std::pair<QString, LabelBarcodeFormat> resolveBarcodeSafe(const QString& fallbackCode,
                                                                   const std::optional<QString>& valor,
                                                                   LabelBarcodeFormat formato);
  static bool isValidEan13(const QString& codigo);
  static bool isValidEan8(const QString& codigo);
  static const QList<LabelFieldDefinition>& fields();
};
