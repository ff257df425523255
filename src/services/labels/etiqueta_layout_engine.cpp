/*
 * Turns a label template and one product's data map into a render tree: computeLayout orders the
 * elements, resolves their text, codes and picture path, and decides visibility, leaving the
 * drawing to whoever reads the nodes. Missing or null data becomes an empty optional on the way,
 * so fallbacks are chosen here. The rest converts millimetres to device dots and reads or saves
 * the print offsets, which come from the settings table first and the computer's preferences
 * second.
 */
#include "services/labels/etiqueta_layout_engine.h"

#include <QSettings>

#include <algorithm>
#include <cmath>

#include "core/database/database_helper.h"
#include "repositories/configuracao_repository.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/labels/etiqueta_campo_registro.h"

namespace {
// The settings table and the per-computer preferences share these keys; under a renamed key the
// stored offsets would read as zero.
const QString kChaveCalibracaoX = QStringLiteral("label_print_calibration_offset_x_mm");
const QString kChaveCalibracaoY = QStringLiteral("label_print_calibration_offset_y_mm");

// Absent and null both give nullopt, but a present empty string is a value, so value_or does not
// replace it.
std::optional<QString> valorLayout(const QVariantMap& dados, const QString& chave) {
  const QVariant v = dados.value(chave);
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toString();
}
// Strict on type: the text "true" or the number 1 counts as false.
bool verdadeiroLayout(const QVariantMap& dados, const QString& chave) {
  const QVariant v = dados.value(chave);
  return v.typeId() == QMetaType::Bool && v.toBool();
}

double lerCalibracao(const QString& chave, std::shared_ptr<Database> db) {
  QVariant v;
  try {
    if (!db) db = DatabaseHelper::instance().database();
    const QString guardado = ConfiguracaoRepository(db).get(chave);
    if (!guardado.isEmpty()) v = guardado;
  } catch (const std::exception&) {
    // an unreadable store prints without offset rather than not at all
  }
  // Reached when the table holds nothing or cannot be read. A stored "0" is a value and stops the
  // search, and so does text that is no number, which ends as 0.0 below instead of falling back.
  if (!v.isValid()) v = QSettings().value(chave);  // older versions kept it per computer
  if (!v.isValid()) return 0.0;
  bool ok = false;
  const double d = v.toDouble(&ok);
  return ok && std::isfinite(d) ? d : 0.0;
}
}  // namespace

QString CalculatedLabelNode::fullDisplayText() const {
  QString s;
  if (prefix && !prefix->isEmpty()) s += *prefix;
  s += text;
  if (suffix && !suffix->isEmpty()) s += *suffix;
  return s;
}

bool EtiquetaLayoutEngine::usaCodigoSubstituto(const EtiquetaModeloModel& modelo, const QVariantMap& dados) {
  // Lays out the whole label, since the format really used is known after resolveBarcodeSafe has
  // run; a visible barcode whose format changed is the sign of a substitution.
  for (const CalculatedLabelNode& n : computeLayout(modelo, dados).nodes)
    if (n.element.elementType == LabelElementType::barcode && n.isVisible && n.barcodeFormat != n.element.barcodeFormat)
      return true;
  return false;
}

LabelRenderTree EtiquetaLayoutEngine::computeLayout(const EtiquetaModeloModel& modelo, const QVariantMap& dados) {
  LabelRenderTree tree{modelo, dados, {}};
  QList<EtiquetaElementoModel> elementos = modelo.elements;
  // Higher zIndex paints later, so on top. The sort is stable, so equal values keep the template's
  // order: z 2, 0, 2 comes out as second, first, third.
  std::stable_sort(elementos.begin(), elementos.end(),
                   [](const EtiquetaElementoModel& a, const EtiquetaElementoModel& b) { return a.zIndex < b.zIndex; });
  for (const EtiquetaElementoModel& e : elementos) {
    if (e.deletedAt) continue;
    CalculatedLabelNode n;
    n.element = e;
    n.text = EtiquetaCampoRegistro::resolveElementText(e, dados);
    // The text has to be resolved first, because the hideIfEmpty rule judges it.
    n.isVisible = _checkVisibility(e, n.text, dados);
    n.barcodeFormat = e.barcodeFormat;
    switch (e.elementType) {
      case LabelElementType::barcode: {
        const auto [codigo, formato] = EtiquetaCampoRegistro::resolveBarcodeSafe(
            valorLayout(dados, QStringLiteral("product.internal_code")).value_or(QStringLiteral("000000")),
            valorLayout(dados, QStringLiteral("product.barcode")), e.barcodeFormat);
        n.barcodeData = codigo;
        n.barcodeFormat = formato;
        break;
      }
      case LabelElementType::qrcode: {
        std::optional<QString> q = valorLayout(dados, QStringLiteral("product.qrcode"));
        if (!q) q = valorLayout(dados, QStringLiteral("product.barcode"));
        if (!q) q = valorLayout(dados, QStringLiteral("product.internal_code"));
        n.qrData = q.value_or(QString());
        break;
      }
      case LabelElementType::image:
        n.imagePath = valorLayout(dados, QStringLiteral("product.image"));
        break;
      default:
        break;
    }
    n.isStrikethrough = e.isStrikethrough || (e.fieldKey == QStringLiteral("product.regular_price") &&
                                              verdadeiroLayout(dados, QStringLiteral("product.is_promotional")));
    n.xMm = e.xMm;
    n.yMm = e.yMm;
    n.widthMm = e.widthMm;
    n.heightMm = e.heightMm;
    n.fontSize = e.fontSize;
    n.prefix = e.prefix;
    n.suffix = e.suffix;
    n.barcodeShowText = e.barcodeShowText;
    tree.nodes << n;
  }
  return tree;
}

bool EtiquetaLayoutEngine::_checkVisibility(const EtiquetaElementoModel& e, const QString& texto,
                                            const QVariantMap& dados) {
  if (!EtiquetaCampoRegistro::shouldDisplayElement(e, dados)) return false;
  // A picture element without a path is hidden whatever its own rule says.
  if (e.elementType == LabelElementType::image &&
      valorLayout(dados, QStringLiteral("product.image")).value_or(QString()).trimmed().isEmpty())
    return false;
  switch (e.visibilityRule) {
    case LabelVisibilityRule::always:
      return true;
    case LabelVisibilityRule::onlyIfPromo:
      return verdadeiroLayout(dados, QStringLiteral("product.is_promotional"));
    case LabelVisibilityRule::onlyIfWholesale:
      return verdadeiroLayout(dados, QStringLiteral("product.has_wholesale"));
    case LabelVisibilityRule::onlyIfLot:
      return !valorLayout(dados, QStringLiteral("product.lot_number")).value_or(QString()).trimmed().isEmpty();
    case LabelVisibilityRule::hideIfEmpty:
      return !texto.trimmed().isEmpty();
  }
  return true;
}

int LabelCoordinateSystem::mmToDeviceDots(double mm, double dpi) {
  // 25.4 mm to the inch: 100 mm at 203 dpi gives 799.2, so 799 dots.
  return static_cast<int>(std::round(mm / 25.4 * dpi));
}

double LabelPrintCalibration::getOffsetX(std::shared_ptr<Database> database) {
  return lerCalibracao(kChaveCalibracaoX, std::move(database));
}
double LabelPrintCalibration::getOffsetY(std::shared_ptr<Database> database) {
  return lerCalibracao(kChaveCalibracaoY, std::move(database));
}

void LabelPrintCalibration::saveCalibration(double offsetXMm, double offsetYMm, std::shared_ptr<Database> database) {
  // kept with the company's settings: the printer's set-up is the company's
  const auto ato =
      GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("calibrar a impressora de etiquetas"), database);
  ConfiguracaoRepository(database).setAll({{kChaveCalibracaoX, QString::number(offsetXMm, 'g', 15)},
                                           {kChaveCalibracaoY, QString::number(offsetYMm, 'g', 15)}});
}
