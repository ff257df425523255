/*
 * Answers small questions about an NF-e already read: the supplier's display name, whether a
 * barcode is usable and whether the note is authorised.
 */
#include "models/nfe_xml_model.h"

QString NfeEmitenteXmlModel::nomeExibicao() const {
  if (nomeFantasia && !nomeFantasia->trimmed().isEmpty()) return *nomeFantasia;
  return razaoSocial;
}

bool NfeItemXmlModel::temCodigoBarrasValido() const {
  if (!codigoBarras) return false;
  const QString c = codigoBarras->trimmed().toUpper();
  if (c.isEmpty() || c == QLatin1String("SEM GTIN") || c == QLatin1String("SEMGTIN") || c.size() < 8) return false;
  // Compares with '0' to '9' because QChar::isDigit also accepts digits of other scripts.
  for (QChar ch : c)
    if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) return false;
  return true;
}

bool NfeXmlModel::isAutorizada() const {
  return codigoStatus == QStringLiteral("100") || (protocolo && !protocolo->trimmed().isEmpty());
}
