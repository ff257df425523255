/*
 * Completes column maps with author, time, company and version before a repository writes them; no
 * database is touched here. Values come from the current AuditContext and the clock. An insert
 * keeps what the caller already supplied, while an update overwrites its stamps.
 */
#include "core/audit/auditable_repository_helper.h"

#include "core/audit/audit_context.h"
#include "core/utils/date_formatter.h"

#include <QDateTime>

namespace {

// UTC, so stamps from computers in different time zones stay comparable.
QString agora() { return DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()); }

// A missing key and a null value both count as absent; 0 counts as present.
bool presente(const QVariantMap& row, const QString& key) {
  const QVariant v = row.value(key);
  return v.isValid() && !v.isNull();
}

// An empty user id is treated like no login.
bool comUsuario(const AuditContext& ctx) { return ctx.usuarioId() && !ctx.usuarioId()->isEmpty(); }

}  // namespace

QVariantMap AuditableRepositoryHelper::applyAuditOnInsert(const QVariantMap& row) {
  // One reading of the clock serves both columns, so a new row starts with equal creation and
  // update times.
  const QString now = agora();
  const AuditContext ctx = AuditContext::current();
  QVariantMap out = row;
  for (const QString& key : {QStringLiteral("criado_em"), QStringLiteral("atualizado_em")}) {
    if (!presente(out, key)) out.insert(key, now);
  }
  if (comUsuario(ctx)) {
    for (const QString& key : {QStringLiteral("criado_por"), QStringLiteral("atualizado_por")}) {
      if (!presente(out, key)) out.insert(key, ctx.usuarioNome());
    }
  }
  // Independent of the login test above: a context with a company but no user still stamps the
  // company.
  if (ctx.empresaId() && !ctx.empresaId()->isEmpty() && !presente(out, QStringLiteral("empresa_id"))) {
    out.insert(QStringLiteral("empresa_id"), *ctx.empresaId());
  }
  if (!out.contains(QStringLiteral("version"))) out.insert(QStringLiteral("version"), 1);
  return out;
}

QVariantMap AuditableRepositoryHelper::applyAuditOnUpdate(const QVariantMap& row, int currentVersion) {
  const AuditContext ctx = AuditContext::current();
  QVariantMap out = row;
  out.insert(QStringLiteral("atualizado_em"), agora());
  // Without a logged-in user the column stays as the caller's row has it.
  if (comUsuario(ctx)) out.insert(QStringLiteral("atualizado_por"), ctx.usuarioNome());
  // Replaces any version in the row: current version 3 writes 4.
  out.insert(QStringLiteral("version"), currentVersion + 1);
  return out;
}

QVariantMap AuditableRepositoryHelper::buildSoftDeleteMap(const QString& motivo, std::optional<int> currentVersion) {
  const QString now = agora();
  // Used without the login test, so the author columns are written whatever name the context
  // gives.
  const QString autor = AuditContext::current().usuarioNome();
  const QString razao = motivo.trimmed();
  QVariantMap out{
      {QStringLiteral("deletado_em"), now},
      {QStringLiteral("deletado_por"), autor},
      {QStringLiteral("motivo_exclusao"), razao.isEmpty() ? QStringLiteral("Exclusão solicitada pelo usuário") : razao},
      {QStringLiteral("ativo"), 0},
      {QStringLiteral("atualizado_em"), now},
      {QStringLiteral("atualizado_por"), autor},
  };
  // Without a known version the column is left out of the map, and an update with it does not
  // touch the stored number.
  if (currentVersion) out.insert(QStringLiteral("version"), *currentVersion + 1);
  return out;
}
