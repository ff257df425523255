/*
 * Gives a print job status its text code; preparing, and any status without its own case, yields
 * "PREPARING".
 */
#include "models/etiqueta_impressao_model.h"

namespace LabelCodigos {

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
}  // namespace LabelCodigos
