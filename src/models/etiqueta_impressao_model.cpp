#include "models/etiqueta_impressao_model.h"

namespace LabelCodigos {

QString codigo(LabelPaperType v) {
  switch (v) {
    case LabelPaperType::thermalRoll:
      return QStringLiteral("THERMAL_ROLL");
    case LabelPaperType::a4:
      return QStringLiteral("A4");
    default:
      return QStringLiteral("CUSTOM");
  }
}
QString codigo(LabelPrinterType v) {
  switch (v) {
    case LabelPrinterType::thermalRoll:
      return QStringLiteral("THERMAL_ROLL");
    case LabelPrinterType::a4:
      return QStringLiteral("A4");
    default:
      return QStringLiteral("LABEL_PRINTER");
  }
}
QString codigo(LabelCutMode v) {
  switch (v) {
    case LabelCutMode::perLabel:
      return QStringLiteral("PER_LABEL");
    case LabelCutMode::afterAll:
      return QStringLiteral("AFTER_ALL");
    default:
      return QStringLiteral("NONE");
  }
}
QString codigo(LabelFeedMode v) {
  return v == LabelFeedMode::continuous ? QStringLiteral("CONTINUOUS") : QStringLiteral("GAP_LABEL");
}
QString codigo(LabelJobStatus v) {
  switch (v) {
    case LabelJobStatus::sent:
      return QStringLiteral("SENT");
    case LabelJobStatus::error:
      return QStringLiteral("ERROR");
    default:
      return QStringLiteral("PREPARING");
  }
}
LabelPaperType paperType(const QString& c) {
  const QString u = c.trimmed().toUpper();
  if (u == u"THERMAL_ROLL") return LabelPaperType::thermalRoll;
  if (u == u"A4") return LabelPaperType::a4;
  return LabelPaperType::custom;
}
LabelPrinterType printerType(const QString& c) {
  const QString u = c.trimmed().toUpper();
  if (u == u"THERMAL_ROLL") return LabelPrinterType::thermalRoll;
  if (u == u"A4") return LabelPrinterType::a4;
  return LabelPrinterType::labelPrinter;
}
LabelCutMode cutMode(const QString& c) {
  const QString u = c.trimmed().toUpper();
  if (u == u"PER_LABEL") return LabelCutMode::perLabel;
  if (u == u"AFTER_ALL") return LabelCutMode::afterAll;
  return LabelCutMode::none;
}
LabelFeedMode feedMode(const QString& c) {
  return c.trimmed().toUpper() == u"CONTINUOUS" ? LabelFeedMode::continuous : LabelFeedMode::gapLabel;
}
QString rotulo(LabelCutMode v) {
  switch (v) {
    case LabelCutMode::perLabel:
      return QStringLiteral("por etiqueta");
    case LabelCutMode::afterAll:
      return QStringLiteral("ao final");
    default:
      return QStringLiteral("sem corte");
  }
}

}  // namespace LabelCodigos
