/*
 * Converts label templates and their elements to and from column-keyed QVariantMap rows, and their
 * enumerations to and from stored text codes. A read goes through the EtiquetaModeloRow helpers,
 * which apply fallbacks and type checks, and then through LabelCodigos for the codes. A write uses
 * the same column keys, with flags as 0 or 1, instants as UTC text and missing optionals as null.
 * A template row and its elements are converted separately, and the caller joins them. The code
 * tables are constant and no other state is shared, so the conversions need no set order.
 */
#include "models/etiqueta_modelo_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

#include "core/app_exception.h"

namespace LabelCodigos {

namespace {
// One row of an enumeration's table. The row's index is the enumerator's numeric value, so the
// rows must stand in the order of the enum in the header; moving or inserting an entry on one side
// alone changes what stored codes mean.
struct ParCodigoLabel {
  // The text kept in the column. Renaming one makes rows saved under the old text read as the
  // table's first entry.
  const char* codigo;
  // Display text in Portuguese. Reading a row does not look at it, so it can change without
  // touching stored data.
  const char* label;
};

// Takes the array by reference so that N is its real length. An index past the end, which a
// negative value also becomes once cast to size_t, uses entry 0 instead of reading outside the
// table. With kCutMode, perLabel is 1 and gives "PER_LABEL", while a value of 7 would give "NONE".
template <class E, size_t N>
QString codigoDe(const ParCodigoLabel (&t)[N], E v) {
  const auto i = static_cast<size_t>(v);
  return QString::fromUtf8(t[i < N ? i : 0].codigo);
}
// Keeps the same bounds rule as codigoDe, on the display column.
template <class E, size_t N>
QString labelDe(const ParCodigoLabel (&t)[N], E v) {
  const auto i = static_cast<size_t>(v);
  return QString::fromUtf8(t[i < N ? i : 0].label);
}
// Searches from the top and turns the matching index into the enumerator. With kCutMode,
// "AFTER_ALL" matches at index 2 and gives afterAll, while "after_all" matches nothing and gives
// none. E appears just in the return type, so the caller has to name it.
template <class E, size_t N>
E deCodigoEm(const ParCodigoLabel (&t)[N], const QString& c) {
  for (size_t i = 0; i < N; ++i)
    if (c == QString::fromUtf8(t[i].codigo)) return static_cast<E>(i);
  // An unknown code is not reported, so the caller cannot tell it from a stored first code.
  return static_cast<E>(0);
}
// Counts table rows, not enumerators: a value added to the enum without a row here would be absent
// from the list.
template <class E, size_t N>
QList<E> valoresDe(const ParCodigoLabel (&)[N]) {
  QList<E> out;
  for (size_t i = 0; i < N; ++i) out << static_cast<E>(i);
  return out;
}

// The first entry doubles as the fallback, so an unrecognised type reads as PRODUCT and not as
// CUSTOM, which stands last.
const ParCodigoLabel kTemplateType[] = {{"PRODUCT", "Produto"},
                             {"SHELF", "Gôndola / Prateleira"},
                             {"PRICE_TAG", "Etiqueta de Preço"},
                             {"PROMOTIONAL", "Promocional / Destaque"},
                             {"WEIGHT", "Pesável / Balança"},
                             {"LOT_EXPIRY", "Lote e Validade"},
                             {"CUSTOM", "Personalizado"}};
// CUSTOM stands first here, unlike in kTemplateType, so it is the fallback for paper.
const ParCodigoLabel kPaperType[] = {{"CUSTOM", "Personalizado"},
                          {"A4", "Folha A4 (210 x 297 mm)"},
                          {"A5", "Folha A5 (148 x 210 mm)"},
                          {"THERMAL_ROLL", "Bobina Térmica Contínua"},
                          {"LABEL_PRINTER", "Rolo de Etiquetas Destacáveis"}};
// LABEL_PRINTER and THERMAL_ROLL also occur in kPaperType, at other positions. Codes are looked up
// within one table, so the two uses do not clash.
const ParCodigoLabel kPrinterType[] = {{"LABEL_PRINTER", "Impressora de Etiquetas (Zebra, Argox, Elgin, etc.)"},
                            {"THERMAL_ROLL", "Impressora Térmica Não Fiscal (58mm / 80mm)"},
                            {"DESKTOP_A4", "Impressora Laser / Jato de Tinta A4"}};
const ParCodigoLabel kOrientation[] = {{"PORTRAIT", "Retrato"}, {"LANDSCAPE", "Paisagem"}};
const ParCodigoLabel kCutMode[] = {
    {"NONE", "Não cortar"}, {"PER_LABEL", "Cortar a cada etiqueta"}, {"AFTER_ALL", "Cortar ao finalizar a impressão"}};
const ParCodigoLabel kFeedMode[] = {
    {"GAP_LABEL", "Etiquetas com intervalo (gap)"}, {"CONTINUOUS", "Bobina contínua"}, {"SHEET", "Folha (A4 / A5)"}};
const ParCodigoLabel kElementType[] = {{"TEXT", "Texto Fixo"},        {"FIELD", "Campo Dinâmico"},
                            {"IMAGE", "Imagem"},           {"BARCODE", "Código de Barras"},
                            {"QRCODE", "QR Code"},         {"LINE", "Linha Divisória"},
                            {"RECTANGLE", "Retângulo / Moldura"}};
// The QR code is spelled "QR_CODE" here and "QRCODE" in kElementType. The spellings are not
// interchangeable: swapped, they would read as EAN_13 and TEXT.
const ParCodigoLabel kBarcodeFormat[] = {{"EAN_13", "EAN-13 (Padrão Varejo GS1)"},
                              {"EAN_8", "EAN-8 (Embalagens Pequenas)"},
                              {"CODE_128", "Code 128 (Alfanumérico / Código Interno)"},
                              {"CODE_39", "Code 39 (Alfanumérico Industrial)"},
                              {"UPC_A", "UPC-A (12 Dígitos)"},
                              {"QR_CODE", "QR Code"}};
// ALWAYS must stay first, so that a missing or unrecognised rule does not make an element
// conditional.
const ParCodigoLabel kVisibility[] = {{"ALWAYS", "Sempre Exibir"},
                           {"ONLY_IF_PROMO", "Apenas se em Promoção"},
                           {"ONLY_IF_WHOLESALE", "Apenas se tiver Atacado"},
                           {"ONLY_IF_LOT", "Apenas se tiver Lote / Validade"},
                           {"HIDE_IF_EMPTY", "Ocultar se Vazio"}};
}  // namespace

#define BALCORA_LABEL_ENUM_IMPL(E, T)                                       \
  QString codigo(E v) { return codigoDe(T, v); }                            \
  QString label(E v) { return labelDe(T, v); }                              \
  QList<E> valores(E) { return valoresDe<E>(T); }                           \
  void deCodigo(const QString& c, E& out) { out = deCodigoEm<E>(T, c); }
// A pairing with the wrong table would still compile, since the helpers accept any enum with any
// table. A new enumeration needs its table, a line here and a line in the header's macro list.
BALCORA_LABEL_ENUM_IMPL(LabelTemplateType, kTemplateType)
BALCORA_LABEL_ENUM_IMPL(LabelPaperType, kPaperType)
BALCORA_LABEL_ENUM_IMPL(LabelPrinterType, kPrinterType)
BALCORA_LABEL_ENUM_IMPL(LabelOrientation, kOrientation)
BALCORA_LABEL_ENUM_IMPL(LabelCutMode, kCutMode)
BALCORA_LABEL_ENUM_IMPL(LabelFeedMode, kFeedMode)
BALCORA_LABEL_ENUM_IMPL(LabelElementType, kElementType)
BALCORA_LABEL_ENUM_IMPL(LabelBarcodeFormat, kBarcodeFormat)
BALCORA_LABEL_ENUM_IMPL(LabelVisibilityRule, kVisibility)
#undef BALCORA_LABEL_ENUM_IMPL

QString rotulo(LabelCutMode v) {
  // Shorter wording than label(), kept apart from the table.
  switch (v) {
    case LabelCutMode::perLabel:
      return QStringLiteral("por etiqueta");
    case LabelCutMode::afterAll:
      return QStringLiteral("ao final");
    // Covers none as well as any value outside the enumeration.
    default:
      return QStringLiteral("sem corte");
  }
}

}  // namespace LabelCodigos

namespace EtiquetaModeloRow {

// Converts to UTC before formatting, so the text does not depend on the machine's time zone: 10:00
// at UTC-3 is written as 13:00 with a trailing Z.
QString iso(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }
// An instant that is present but invalid is also written as null, so no empty text reaches the
// column.
QVariant isoOuNulo(const std::optional<QDateTime>& t) {
  return t && t->isValid() ? QVariant(iso(*t)) : QVariant();
}
// Keeps a missing value apart from an empty one: nullopt becomes a null QVariant, while an empty
// string stays a string.
QVariant opcional(const std::optional<QString>& s) { return s ? QVariant(*s) : QVariant(); }

// An absent key and a null column both give nullopt. Other values are converted with toString, so
// a number in a text column is accepted, while real and inteiro refuse text in a numeric one.
std::optional<QString> texto(const QVariantMap& row, const QString& key) {
  const QVariant v = row.value(key);
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toString();
}
// The fallback replaces an absent or null value but not an empty string: a template whose name is
// "" keeps it and does not become "Modelo sem nome".
QString texto(const QVariantMap& row, const QString& key, const QString& fallback) {
  return texto(row, key).value_or(fallback);
}

namespace {
// Lists the numeric types by hand because QVariant would also convert text such as "12" to a
// number. Bool counts as numeric, so true reads as 1 and can serve as a flag.
bool valorNumericoEtiqueta(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
      return true;
    default:
      return false;
  }
}
// Gives three outcomes: an invalid QVariant for an absent or null column, which real and inteiro
// turn into their fallback; the value itself when it is numeric; an AppException naming the column
// otherwise.
QVariant numeroDaColuna(const QVariantMap& row, const QString& key) {
  const QVariant v = row.value(key);
  if (!v.isValid() || v.isNull()) return {};
  if (!valorNumericoEtiqueta(v))
    throw AppException(QStringLiteral("Valor não numérico na coluna %1 do modelo de etiqueta.").arg(key));
  return v;
}
}  // namespace

// The fallback stands in for a missing value alone. A stored 0 stays 0.
double real(const QVariantMap& row, const QString& key, double fallback) {
  const QVariant v = numeroDaColuna(row, key);
  return v.isValid() ? v.toDouble() : fallback;
}
// Goes through double and drops the fraction toward zero, so a column holding 2.9 reads as 2 and
// -2.9 as -2. Callers that need an int narrow the result themselves.
qint64 inteiro(const QVariantMap& row, const QString& key, qint64 fallback) {
  const QVariant v = numeroDaColuna(row, key);
  return v.isValid() ? static_cast<qint64>(std::trunc(v.toDouble())) : fallback;
}
// Absent, null, empty and unparseable text all give nullopt; unlike the numeric readers, this one
// does not throw on a malformed value.
std::optional<QDateTime> instanteOpcional(const QVariantMap& row, const QString& key) {
  const auto t = texto(row, key);
  if (!t || t->isEmpty()) return std::nullopt;
  QDateTime d = QDateTime::fromString(*t, Qt::ISODateWithMs);
  if (!d.isValid()) d = QDateTime::fromString(*t, Qt::ISODate);
  if (!d.isValid()) return std::nullopt;
  return d;
}
// Text that cannot be parsed also becomes the current time, so two reads of such a row give
// different instants.
QDateTime instante(const QVariantMap& row, const QString& key) {
  return instanteOpcional(row, key).value_or(QDateTime::currentDateTime());
}

}  // namespace EtiquetaModeloRow

using namespace EtiquetaModeloRow;

namespace {
// Encodes one string as a JSON literal. QJsonDocument holds an array or object at its top level,
// so the string goes into a one-element array and the outer brackets are cut off: ["a\"b"] becomes
// "a\"b" with its quotes and escapes. A missing value becomes null, which fromMap reads back as
// missing.
QString jsonTextoFormato(const std::optional<QString>& s) {
  if (!s) return QStringLiteral("null");
  const QByteArray a = QJsonDocument(QJsonArray{*s}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(a.mid(1, a.size() - 2));
}
// Strict flag test: a missing column, 0 and 2 are all false, while 1 and a boolean true are true.
bool colunaIgualA1(const QVariantMap& row, const QString& key) {
  return EtiquetaModeloRow::inteiro(row, key, 0) == 1;
}
}  // namespace

// Fills a local element, so an exception from a numeric column leaves the caller with no half-read
// object. The fallbacks repeat the member defaults in the header, and the two must change
// together.
EtiquetaElementoModel EtiquetaElementoModel::fromMap(const QVariantMap& r) {
  EtiquetaElementoModel e;
  e.id = texto(r, QStringLiteral("id"), QString());
  e.uuid = texto(r, QStringLiteral("uuid"), QString());
  e.templateId = texto(r, QStringLiteral("template_id"), QString());
  e.elementType = LabelCodigos::fromCode<LabelElementType>(texto(r, QStringLiteral("element_type"), QString()));
  e.fieldKey = texto(r, QStringLiteral("field_key"));
  e.staticText = texto(r, QStringLiteral("static_text"));
  e.xMm = real(r, QStringLiteral("x_mm"), 0);
  e.yMm = real(r, QStringLiteral("y_mm"), 0);
  e.widthMm = real(r, QStringLiteral("width_mm"), 10);
  e.heightMm = real(r, QStringLiteral("height_mm"), 5);
  e.rotation = static_cast<int>(inteiro(r, QStringLiteral("rotation"), 0));
  e.fontFamily = texto(r, QStringLiteral("font_family"), QStringLiteral("Inter"));
  e.fontSize = real(r, QStringLiteral("font_size"), 10);
  e.fontWeight = texto(r, QStringLiteral("font_weight"), QStringLiteral("NORMAL"));
  e.textAlign = texto(r, QStringLiteral("text_align"), QStringLiteral("LEFT"));
  e.verticalAlign = texto(r, QStringLiteral("vertical_align"), QStringLiteral("TOP"));
  e.color = texto(r, QStringLiteral("color"), QStringLiteral("#000000"));
  e.backgroundColor = texto(r, QStringLiteral("background_color"));
  e.borderColor = texto(r, QStringLiteral("border_color"));
  e.borderWidth = real(r, QStringLiteral("border_width"), 0);
  e.borderRadius = real(r, QStringLiteral("border_radius"), 0);
  e.padding = real(r, QStringLiteral("padding"), 0);
  e.format = texto(r, QStringLiteral("format"));
  // The format column has two forms: plain text, or a JSON object that also carries prefix, suffix
  // and two flags. A leading brace marks the second, and text that then fails to parse as an
  // object stays as the plain format.
  if (e.format && e.format->trimmed().startsWith(QLatin1Char('{'))) {
    QJsonParseError erro;
    const QJsonDocument doc = QJsonDocument::fromJson(e.format->toUtf8(), &erro);
    if (erro.error == QJsonParseError::NoError && doc.isObject()) {
      const QJsonObject o = doc.object();
      // Absent and null keys give nullopt. A value that is not a string is converted, so a number
      // 2 reads as "2".
      const auto campo = [&o](const char* k) -> std::optional<QString> {
        const QJsonValue v = o.value(QLatin1String(k));
        if (v.isUndefined() || v.isNull()) return std::nullopt;
        return v.isString() ? v.toString() : v.toVariant().toString();
      };
      // Replaces the raw JSON with its inner format, which may be missing. Without this the whole
      // JSON text would be taken as the format, and toMap would nest it in another object.
      e.format = campo("format");
      e.prefix = campo("prefix");
      e.suffix = campo("suffix");
      // Compares with a JSON true, so 1 or the string "true" leaves the flag off.
      e.isStrikethrough = o.value(QLatin1String("strikethrough")) == QJsonValue(true);
      e.autoShrink = o.value(QLatin1String("auto_shrink")) == QJsonValue(true);
    }
  }
  e.barcodeFormat = LabelCodigos::fromCode<LabelBarcodeFormat>(texto(r, QStringLiteral("barcode_format"), QString()));
  // Looser than colunaIgualA1: a missing column means shown, and any number that does not truncate
  // to 0 counts as true.
  e.barcodeShowText = inteiro(r, QStringLiteral("barcode_show_text"), 1) != 0;
  e.imageFit = texto(r, QStringLiteral("image_fit"), QStringLiteral("contain"));
  e.visibilityRule =
      LabelCodigos::fromCode<LabelVisibilityRule>(texto(r, QStringLiteral("visibility_rule"), QString()));
  e.zIndex = static_cast<int>(inteiro(r, QStringLiteral("z_index"), 0));
  e.locked = colunaIgualA1(r, QStringLiteral("locked"));
  e.createdAt = instante(r, QStringLiteral("created_at"));
  e.createdBy = texto(r, QStringLiteral("created_by"));
  e.updatedAt = instante(r, QStringLiteral("updated_at"));
  e.updatedBy = texto(r, QStringLiteral("updated_by"));
  e.deletedAt = instanteOpcional(r, QStringLiteral("deleted_at"));
  e.deletedBy = texto(r, QStringLiteral("deleted_by"));
  return e;
}

// Uses the column keys that fromMap reads. A key spelled differently on one side would not fail
// but would read back as its fallback.
QVariantMap EtiquetaElementoModel::toMap() const {
  QVariant formato = opcional(format);
  // Switches to the JSON form when at least one of the extras is set, so a simple format stays
  // plain text. With just the prefix "R$ ", the column holds {"format":null,"prefix":"R$
  // ","suffix":null,"strikethrough":false,"auto_shrink":false}. The five arguments go into a
  // single arg call, which replaces the markers in one pass, so a "%1" inside a prefix is left
  // alone.
  if (prefix || suffix || isStrikethrough || autoShrink)
    formato = QStringLiteral("{\"format\":%1,\"prefix\":%2,\"suffix\":%3,\"strikethrough\":%4,\"auto_shrink\":%5}")
                  .arg(jsonTextoFormato(format), jsonTextoFormato(prefix), jsonTextoFormato(suffix),
                       isStrikethrough ? QStringLiteral("true") : QStringLiteral("false"),
                       autoShrink ? QStringLiteral("true") : QStringLiteral("false"));
  return {{QStringLiteral("id"), id},
          {QStringLiteral("uuid"), uuid},
          {QStringLiteral("template_id"), templateId},
          {QStringLiteral("element_type"), LabelCodigos::codigo(elementType)},
          {QStringLiteral("field_key"), opcional(fieldKey)},
          {QStringLiteral("static_text"), opcional(staticText)},
          {QStringLiteral("x_mm"), xMm},
          {QStringLiteral("y_mm"), yMm},
          {QStringLiteral("width_mm"), widthMm},
          {QStringLiteral("height_mm"), heightMm},
          {QStringLiteral("rotation"), rotation},
          {QStringLiteral("font_family"), fontFamily},
          {QStringLiteral("font_size"), fontSize},
          {QStringLiteral("font_weight"), fontWeight},
          {QStringLiteral("text_align"), textAlign},
          {QStringLiteral("vertical_align"), verticalAlign},
          {QStringLiteral("color"), color},
          {QStringLiteral("background_color"), opcional(backgroundColor)},
          {QStringLiteral("border_color"), opcional(borderColor)},
          {QStringLiteral("border_width"), borderWidth},
          {QStringLiteral("border_radius"), borderRadius},
          {QStringLiteral("padding"), padding},
          {QStringLiteral("format"), formato},
          {QStringLiteral("barcode_format"), LabelCodigos::codigo(barcodeFormat)},
          {QStringLiteral("barcode_show_text"), barcodeShowText ? 1 : 0},
          {QStringLiteral("image_fit"), imageFit},
          {QStringLiteral("visibility_rule"), LabelCodigos::codigo(visibilityRule)},
          {QStringLiteral("z_index"), zIndex},
          {QStringLiteral("locked"), locked ? 1 : 0},
          {QStringLiteral("created_at"), iso(createdAt)},
          {QStringLiteral("created_by"), opcional(createdBy)},
          {QStringLiteral("updated_at"), iso(updatedAt)},
          {QStringLiteral("updated_by"), opcional(updatedBy)},
          {QStringLiteral("deleted_at"), isoOuNulo(deletedAt)},
          {QStringLiteral("deleted_by"), opcional(deletedBy)}};
}

// Missing, empty and "transparent" backgrounds count as no fill. The comparison is case-sensitive.
bool EtiquetaElementoModel::hasFill() const {
  return backgroundColor && *backgroundColor != u"transparent" && !backgroundColor->isEmpty();
}

EtiquetaElementoModel EtiquetaElementoModel::comPreenchimento(bool preencher) const {
  EtiquetaElementoModel e = *this;
  if (!preencher)
    e.backgroundColor.reset();
  else if (!e.backgroundColor)
    e.backgroundColor = QStringLiteral("#E2E8F0");
  return e;
}

// Works on a copy and leaves elements of other types unchanged. A 50 x 0.5 line given 1 becomes 50
// x 1, and a 0.5 x 50 line becomes 1 x 50. Equal sides count as horizontal, so the height changes.
EtiquetaElementoModel EtiquetaElementoModel::comEspessuraLinha(double espessuraMm) const {
  EtiquetaElementoModel e = *this;
  if (e.elementType != LabelElementType::line) return e;
  if (e.widthMm >= e.heightMm)
    e.heightMm = espessuraMm;
  else
    e.widthMm = espessuraMm;
  return e;
}

// Applies the same helpers and fallback rules as the element reader. The numeric fallbacks match
// the member defaults in the header, so a sparse row and a new template start with the same
// geometry.
EtiquetaModeloModel EtiquetaModeloModel::fromMap(const QVariantMap& r, const QList<EtiquetaElementoModel>& elementos) {
  EtiquetaModeloModel m;
  m.id = texto(r, QStringLiteral("id"), QString());
  m.uuid = texto(r, QStringLiteral("uuid"), QString());
  m.companyId = texto(r, QStringLiteral("company_id"));
  m.name = texto(r, QStringLiteral("name"), QStringLiteral("Modelo sem nome"));
  m.description = texto(r, QStringLiteral("description"));
  m.templateType = LabelCodigos::fromCode<LabelTemplateType>(texto(r, QStringLiteral("template_type"), QString()));
  m.paperType = LabelCodigos::fromCode<LabelPaperType>(texto(r, QStringLiteral("paper_type"), QString()));
  m.widthMm = real(r, QStringLiteral("width_mm"), 40);
  m.heightMm = real(r, QStringLiteral("height_mm"), 30);
  m.marginTopMm = real(r, QStringLiteral("margin_top_mm"), 0);
  m.marginBottomMm = real(r, QStringLiteral("margin_bottom_mm"), 0);
  m.marginLeftMm = real(r, QStringLiteral("margin_left_mm"), 0);
  m.marginRightMm = real(r, QStringLiteral("margin_right_mm"), 0);
  m.borderEnabled = colunaIgualA1(r, QStringLiteral("border_enabled"));
  m.borderOffsetMm = real(r, QStringLiteral("border_offset_mm"), 1.0);
  m.borderThicknessMm = real(r, QStringLiteral("border_thickness_mm"), 0.3);
  m.borderColor = texto(r, QStringLiteral("border_color"), QStringLiteral("#000000"));
  m.pageMarginTopMm = real(r, QStringLiteral("page_margin_top_mm"), 0);
  m.pageMarginBottomMm = real(r, QStringLiteral("page_margin_bottom_mm"), 0);
  m.pageMarginLeftMm = real(r, QStringLiteral("page_margin_left_mm"), 0);
  m.pageMarginRightMm = real(r, QStringLiteral("page_margin_right_mm"), 0);
  m.columns = static_cast<int>(inteiro(r, QStringLiteral("columns"), 1));
  m.rows = static_cast<int>(inteiro(r, QStringLiteral("rows"), 1));
  m.horizontalGapMm = real(r, QStringLiteral("horizontal_gap_mm"), 0);
  m.verticalGapMm = real(r, QStringLiteral("vertical_gap_mm"), 0);
  m.printerType = LabelCodigos::fromCode<LabelPrinterType>(texto(r, QStringLiteral("printer_type"), QString()));
  m.orientation = LabelCodigos::fromCode<LabelOrientation>(texto(r, QStringLiteral("orientation"), QString()));
  m.cutMode = LabelCodigos::fromCode<LabelCutMode>(texto(r, QStringLiteral("cut_mode"), QString()));
  m.feedMode = LabelCodigos::fromCode<LabelFeedMode>(texto(r, QStringLiteral("feed_mode"), QString()));
  m.gapMm = real(r, QStringLiteral("gap_mm"), 3.0);
  m.isDefault = colunaIgualA1(r, QStringLiteral("is_default"));
  m.isSystem = colunaIgualA1(r, QStringLiteral("is_system"));
  m.active = colunaIgualA1(r, QStringLiteral("active"));
  // Taken as given: neither the order of the elements nor their templateId is checked against this
  // row.
  m.elements = elementos;
  m.createdAt = instante(r, QStringLiteral("created_at"));
  m.createdByUserId = texto(r, QStringLiteral("created_by_user_id"));
  m.updatedAt = instante(r, QStringLiteral("updated_at"));
  m.updatedByUserId = texto(r, QStringLiteral("updated_by_user_id"));
  m.deletedAt = instanteOpcional(r, QStringLiteral("deleted_at"));
  m.deletedByUserId = texto(r, QStringLiteral("deleted_by_user_id"));
  m.deleteReason = texto(r, QStringLiteral("delete_reason"));
  return m;
}

// Leaves the elements out, so saving a whole template also needs toMap on its elements. Flags go
// out as 0 or 1, the form colunaIgualA1 expects on the way back.
QVariantMap EtiquetaModeloModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("uuid"), uuid},
          {QStringLiteral("company_id"), opcional(companyId)},
          {QStringLiteral("name"), name},
          {QStringLiteral("description"), opcional(description)},
          {QStringLiteral("template_type"), LabelCodigos::codigo(templateType)},
          {QStringLiteral("paper_type"), LabelCodigos::codigo(paperType)},
          {QStringLiteral("width_mm"), widthMm},
          {QStringLiteral("height_mm"), heightMm},
          {QStringLiteral("margin_top_mm"), marginTopMm},
          {QStringLiteral("margin_bottom_mm"), marginBottomMm},
          {QStringLiteral("margin_left_mm"), marginLeftMm},
          {QStringLiteral("margin_right_mm"), marginRightMm},
          {QStringLiteral("border_enabled"), borderEnabled ? 1 : 0},
          {QStringLiteral("border_offset_mm"), borderOffsetMm},
          {QStringLiteral("border_thickness_mm"), borderThicknessMm},
          {QStringLiteral("border_color"), borderColor},
          {QStringLiteral("page_margin_top_mm"), pageMarginTopMm},
          {QStringLiteral("page_margin_bottom_mm"), pageMarginBottomMm},
          {QStringLiteral("page_margin_left_mm"), pageMarginLeftMm},
          {QStringLiteral("page_margin_right_mm"), pageMarginRightMm},
          {QStringLiteral("columns"), columns},
          {QStringLiteral("rows"), rows},
          {QStringLiteral("horizontal_gap_mm"), horizontalGapMm},
          {QStringLiteral("vertical_gap_mm"), verticalGapMm},
          {QStringLiteral("printer_type"), LabelCodigos::codigo(printerType)},
          {QStringLiteral("orientation"), LabelCodigos::codigo(orientation)},
          {QStringLiteral("cut_mode"), LabelCodigos::codigo(cutMode)},
          {QStringLiteral("feed_mode"), LabelCodigos::codigo(feedMode)},
          {QStringLiteral("gap_mm"), gapMm},
          {QStringLiteral("is_default"), isDefault ? 1 : 0},
          {QStringLiteral("is_system"), isSystem ? 1 : 0},
          {QStringLiteral("active"), active ? 1 : 0},
          {QStringLiteral("created_at"), iso(createdAt)},
          {QStringLiteral("created_by_user_id"), opcional(createdByUserId)},
          {QStringLiteral("updated_at"), iso(updatedAt)},
          {QStringLiteral("updated_by_user_id"), opcional(updatedByUserId)},
          {QStringLiteral("deleted_at"), isoOuNulo(deletedAt)},
          {QStringLiteral("deleted_by_user_id"), opcional(deletedByUserId)},
          {QStringLiteral("delete_reason"), opcional(deleteReason)}};
}
