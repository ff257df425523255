/*
 * Converts a voided number range between a database row and its struct, in both directions. The
 * reading side goes through small helpers that each settle what a missing value means for their
 * type, and the writing side uses the same column names, so a map from `toMap` can be read back by
 * `fromMap`.
 */
#include "models/fiscal_inutilizacao_model.h"

#include "core/app_exception.h"

namespace {

// A missing column and a null one both give no value; an empty text is kept as an empty text, so
// it does not trigger the callers' `value_or` defaults.
std::optional<QString> inutTexto(const QVariantMap& row, const char* coluna) {
  const QVariant v = row.value(QString::fromLatin1(coluna));
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toString();
}

qint64 inutNumero(const QVariantMap& row, const char* coluna) {
  const QVariant v = row.value(QString::fromLatin1(coluna));
  if (!v.isValid() || v.isNull()) return 0;
  // `toLongLong` also returns 0 on failure, so only `ok` tells a stored 0 from a text such as
  // "abc", which throws.
  bool ok = false;
  const qint64 n = v.toLongLong(&ok);
  if (!ok) throw AppException(QStringLiteral("Inutilização fiscal com número inválido na coluna %1.").arg(coluna));
  return n;
}

// Unlike a bad number, a text that is not an ISO date does not throw: it reads as no date.
std::optional<QDateTime> inutData(const QVariantMap& row, const char* coluna) {
  const auto t = inutTexto(row, coluna);
  if (!t || t->isEmpty()) return std::nullopt;
  const QDateTime d = QDateTime::fromString(*t, Qt::ISODateWithMs);
  return d.isValid() ? std::optional<QDateTime>(d) : std::nullopt;
}

QVariant inutOpcional(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }

}  // namespace

FiscalInutilizacaoModel FiscalInutilizacaoModel::fromMap(const QVariantMap& row) {
  FiscalInutilizacaoModel m;
  // `m` already holds the struct's defaults, so a row without an id keeps the new UUID, a
  // different one at each read.
  m.id = inutTexto(row, "id").value_or(m.id);
  m.empresaId = inutTexto(row, "empresa_id").value_or(QString());
  m.ambiente = inutTexto(row, "ambiente").value_or(m.ambiente);
  m.modelo = inutTexto(row, "modelo").value_or(m.modelo);
  m.serie = inutTexto(row, "serie").value_or(m.serie);
  m.numeroInicial = inutNumero(row, "numero_inicial");
  m.numeroFinal = inutNumero(row, "numero_final");
  m.justificativa = inutTexto(row, "justificativa").value_or(QString());
  m.protocolo = inutTexto(row, "protocolo");
  m.cstat = inutTexto(row, "cstat");
  m.xmotivo = inutTexto(row, "xmotivo");
  m.dataRecebimento = inutData(row, "data_recebimento");
  m.xmlEnvio = inutTexto(row, "xml_envio");
  m.xmlRetorno = inutTexto(row, "xml_retorno");
  m.xmlProc = inutTexto(row, "xml_proc");
  m.usuarioId = inutTexto(row, "usuario_id");
  m.filialId = inutTexto(row, "filial_id");
  // A missing or unreadable creation date becomes the time of this read.
  m.criadoEm = inutData(row, "criado_em").value_or(m.criadoEm);
  return m;
}

// An absent optional keeps its key with an invalid QVariant, which `inutTexto` reads back as no
// value.
QVariantMap FiscalInutilizacaoModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("empresa_id"), empresaId},
          {QStringLiteral("ambiente"), ambiente},
          {QStringLiteral("modelo"), modelo},
          {QStringLiteral("serie"), serie},
          {QStringLiteral("numero_inicial"), numeroInicial},
          {QStringLiteral("numero_final"), numeroFinal},
          {QStringLiteral("justificativa"), justificativa},
          {QStringLiteral("protocolo"), inutOpcional(protocolo)},
          {QStringLiteral("cstat"), inutOpcional(cstat)},
          {QStringLiteral("xmotivo"), inutOpcional(xmotivo)},
          {QStringLiteral("data_recebimento"),
           dataRecebimento ? QVariant(dataRecebimento->toString(Qt::ISODateWithMs)) : QVariant()},
          {QStringLiteral("xml_envio"), inutOpcional(xmlEnvio)},
          {QStringLiteral("xml_retorno"), inutOpcional(xmlRetorno)},
          {QStringLiteral("xml_proc"), inutOpcional(xmlProc)},
          {QStringLiteral("usuario_id"), inutOpcional(usuarioId)},
          {QStringLiteral("filial_id"), inutOpcional(filialId)},
          {QStringLiteral("criado_em"), criadoEm.toString(Qt::ISODateWithMs)}};
}
