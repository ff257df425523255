/*
 * Converts fiscal audit records between the struct and a database row map. Both directions pass
 * through withDefaults, so a record read or written has an id and a time. Absent optional texts
 * become invalid variants on the way out and are read back as absent.
 */
#include "core/audit/auditoria_fiscal_model.h"

#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"

namespace {

// Missing column and null give nullopt; an empty text is a value and is kept.
std::optional<QString> optFiscalText(const QVariantMap& row, const char* key) {
  const QVariant v = row.value(QString::fromLatin1(key));
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toString();
}

QVariant optFiscalVariant(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }

}  // namespace

// Works on a copy, so the caller's own record keeps its empty id and must be replaced by the
// result if the id is needed later.
AuditoriaFiscalModel AuditoriaFiscalModel::withDefaults() const {
  AuditoriaFiscalModel out = *this;
  if (out.id.isEmpty()) out.id = UuidUtil::v7();
  if (!out.criadoEm.isValid()) out.criadoEm = QDateTime::currentDateTime();
  return out;
}

// Fixed-width fields from year down to milliseconds make the order of the texts equal to the order
// of the times.
QString AuditoriaFiscalModel::formatarCriadoEm(const QDateTime& moment) {
  return moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

AuditoriaFiscalModel AuditoriaFiscalModel::fromMap(const QVariantMap& row) {
  AuditoriaFiscalModel m;
  m.id = optFiscalText(row, "id").value_or(QString());
  m.empresaId = optFiscalText(row, "empresa_id").value_or(QString());
  m.usuarioId = optFiscalText(row, "usuario_id");
  // The fallback texts apply to missing or null columns only; an empty text in the row is kept.
  m.usuarioNome = optFiscalText(row, "usuario_nome").value_or(QStringLiteral("Sistema"));
  m.categoria = optFiscalText(row, "categoria").value_or(QStringLiteral("GERAL"));
  m.operacao = optFiscalText(row, "operacao").value_or(QStringLiteral("OPERACAO"));
  m.entidadeTipo = optFiscalText(row, "entidade_tipo");
  m.entidadeId = optFiscalText(row, "entidade_id");
  m.resultado = optFiscalText(row, "resultado").value_or(QStringLiteral("SUCESSO"));
  m.detalhes = optFiscalText(row, "detalhes");
  // If no valid time comes out of the column, withDefaults below puts in the current time, so such
  // a row appears as if just written.
  m.criadoEm = DateFormatter::parseIsoStringOrNull(optFiscalText(row, "criado_em").value_or(QString()));
  return m.withDefaults();
}

QVariantMap AuditoriaFiscalModel::toMap() const {
  // For a record without an id each call makes a new one, so two calls describe two different
  // rows. Call withDefaults first when the same row may be written again.
  const AuditoriaFiscalModel m = withDefaults();
  return {
      {QStringLiteral("id"), m.id},
      {QStringLiteral("empresa_id"), m.empresaId},
      {QStringLiteral("usuario_id"), optFiscalVariant(m.usuarioId)},
      {QStringLiteral("usuario_nome"), m.usuarioNome},
      {QStringLiteral("categoria"), m.categoria},
      {QStringLiteral("operacao"), m.operacao},
      {QStringLiteral("entidade_tipo"), optFiscalVariant(m.entidadeTipo)},
      {QStringLiteral("entidade_id"), optFiscalVariant(m.entidadeId)},
      {QStringLiteral("resultado"), m.resultado},
      {QStringLiteral("detalhes"), optFiscalVariant(m.detalhes)},
      {QStringLiteral("criado_em"), formatarCriadoEm(m.criadoEm)},
  };
}
