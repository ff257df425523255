#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// Label templates and their elements (`label_templates`, `label_template_elements`).
// Lengths in millimetres, font sizes in points, colours "#RRGGBB". Every enumeration is
// stored as its code; an absent or unknown code reads as its first value.
enum class LabelTemplateType { product, shelf, priceTag, promotional, weight, lotExpiry, custom };
enum class LabelPaperType { custom, a4, a5, thermalRoll, labelPrinter };
enum class LabelPrinterType { labelPrinter, thermalRoll, desktopA4 };
enum class LabelOrientation { portrait, landscape };
enum class LabelCutMode { none, perLabel, afterAll };
enum class LabelFeedMode { gapLabel, continuous, sheet };
enum class LabelElementType { text, field, image, barcode, qrcode, line, rectangle };
enum class LabelBarcodeFormat { ean13, ean8, code128, code39, upcA, qrcode };
enum class LabelVisibilityRule { always, onlyIfPromo, onlyIfWholesale, onlyIfLot, hideIfEmpty };

namespace LabelCodigos {
#define BALCORA_LABEL_ENUM(E)                        \
  QString codigo(E v);                               \
  QString label(E v);                                \
  QList<E> valores(E);                               \
  /* exact (case-sensitive) code; else the first */ \
  void deCodigo(const QString& c, E& out);
BALCORA_LABEL_ENUM(LabelTemplateType)
BALCORA_LABEL_ENUM(LabelPaperType)
BALCORA_LABEL_ENUM(LabelPrinterType)
BALCORA_LABEL_ENUM(LabelOrientation)
BALCORA_LABEL_ENUM(LabelCutMode)
BALCORA_LABEL_ENUM(LabelFeedMode)
BALCORA_LABEL_ENUM(LabelElementType)
BALCORA_LABEL_ENUM(LabelBarcodeFormat)
BALCORA_LABEL_ENUM(LabelVisibilityRule)
#undef BALCORA_LABEL_ENUM

template <class E>
E fromCode(const QString& c) {
  E v{};
  deCodigo(c, v);
  return v;
}
template <class E>
QList<E> todos() {
  return valores(E{});
}

// "sem corte", "por etiqueta", "ao final" (log lines)
QString rotulo(LabelCutMode v);
}  // namespace LabelCodigos

// One element of a template. Equality is by id.
struct EtiquetaElementoModel {
  QString id;
  QString uuid;
  QString templateId;
  LabelElementType elementType = LabelElementType::text;
  std::optional<QString> fieldKey;
  std::optional<QString> staticText;
  double xMm = 0;
  double yMm = 0;
  double widthMm = 10;
  double heightMm = 5;
  int rotation = 0;
  QString fontFamily = QStringLiteral("Inter");
  double fontSize = 10;
  QString fontWeight = QStringLiteral("NORMAL");
  QString textAlign = QStringLiteral("LEFT");
  QString verticalAlign = QStringLiteral("TOP");
  QString color = QStringLiteral("#000000");
  std::optional<QString> backgroundColor;
  std::optional<QString> borderColor;
  double borderWidth = 0;
  double borderRadius = 0;
  double padding = 0;
  std::optional<QString> format;
  std::optional<QString> prefix;
  std::optional<QString> suffix;
  bool isStrikethrough = false;
  bool autoShrink = false;
  LabelBarcodeFormat barcodeFormat = LabelBarcodeFormat::ean13;
  bool barcodeShowText = true;
  QString imageFit = QStringLiteral("contain");
  LabelVisibilityRule visibilityRule = LabelVisibilityRule::always;
  int zIndex = 0;
  bool locked = false;
  QDateTime createdAt = QDateTime::currentDateTime();
  std::optional<QString> createdBy;
  QDateTime updatedAt = QDateTime::currentDateTime();
  std::optional<QString> updatedBy;
  std::optional<QDateTime> deletedAt;
  std::optional<QString> deletedBy;

  // Throws AppException when a numeric column holds something else.
  static EtiquetaElementoModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;

  bool hasFill() const;
  // true: keeps a background it has, else light grey; false: none.
  EtiquetaElementoModel comPreenchimento(bool preencher) const;
  // A line's thickness: its height when it lies horizontally (width >= height), else its width.
  EtiquetaElementoModel comEspessuraLinha(double espessuraMm) const;

  bool operator==(const EtiquetaElementoModel& o) const { return id == o.id; }
};

// A template: one label's size and paper, the roll or sheet grid, feed and cut, border and
// its elements. Equality is by id.
struct EtiquetaModeloModel {
  QString id;
  QString uuid;
  std::optional<QString> companyId;
  QString name = QStringLiteral("Modelo sem nome");
  std::optional<QString> description;
  LabelTemplateType templateType = LabelTemplateType::product;
  LabelPaperType paperType = LabelPaperType::custom;
  double widthMm = 40;
  double heightMm = 30;
  double marginTopMm = 0;
  double marginBottomMm = 0;
  double marginLeftMm = 0;
  double marginRightMm = 0;
  bool borderEnabled = false;
  double borderOffsetMm = 1.0;
  double borderThicknessMm = 0.3;
  QString borderColor = QStringLiteral("#000000");
  double pageMarginTopMm = 0;
  double pageMarginBottomMm = 0;
  double pageMarginLeftMm = 0;
  double pageMarginRightMm = 0;
  int columns = 1;
  int rows = 1;
  double horizontalGapMm = 0;
  double verticalGapMm = 0;
  LabelPrinterType printerType = LabelPrinterType::labelPrinter;
  LabelOrientation orientation = LabelOrientation::portrait;
  LabelCutMode cutMode = LabelCutMode::none;
  LabelFeedMode feedMode = LabelFeedMode::gapLabel;
  double gapMm = 3.0;
  bool isDefault = false;
  bool isSystem = false;
  bool active = true;
  QList<EtiquetaElementoModel> elements;
  QDateTime createdAt = QDateTime::currentDateTime();
  std::optional<QString> createdByUserId;
  QDateTime updatedAt = QDateTime::currentDateTime();
  std::optional<QString> updatedByUserId;
  std::optional<QDateTime> deletedAt;
  std::optional<QString> deletedByUserId;
  std::optional<QString> deleteReason;

  // The row never carries the elements; the reader gives them. A row without `active`
  // reads as inactive. Throws AppException when a numeric column holds something else.
  static EtiquetaModeloModel fromMap(const QVariantMap& row, const QList<EtiquetaElementoModel>& elementos = {});
  QVariantMap toMap() const;

  bool operator==(const EtiquetaModeloModel& o) const { return id == o.id; }
};

namespace EtiquetaModeloRow {
// Shared by the label records: UTC ISO-8601 text of an instant.
QString iso(const QDateTime& t);
QVariant isoOuNulo(const std::optional<QDateTime>& t);
QVariant opcional(const std::optional<QString>& s);
std::optional<QString> texto(const QVariantMap& row, const QString& key);
QString texto(const QVariantMap& row, const QString& key, const QString& fallback);
double real(const QVariantMap& row, const QString& key, double fallback);
qint64 inteiro(const QVariantMap& row, const QString& key, qint64 fallback);
QDateTime instante(const QVariantMap& row, const QString& key);  // absent: now
std::optional<QDateTime> instanteOpcional(const QVariantMap& row, const QString& key);
}  // namespace EtiquetaModeloRow
