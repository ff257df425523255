/*
 * Recognises the first-start users by the ids the seeder derives from two fixed logins, and
 * retires them once another active administrator exists. The same login list yields the bound ids
 * and their placeholders, so the queries follow it when it changes. Retirement updates the rows
 * and writes the audit event in one transaction, then removes the passwords file outside it.
 */
#include "core/database/usuarios_do_primeiro_inicio.h"

#include <QDateTime>
#include <QFile>

#include "core/audit/audit_log_repository.h"
#include "core/database/database_seeder.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/initial_password.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"

namespace UsuariosDoPrimeiroInicio {

namespace {

QVariantList ids() {
  QVariantList out;
  for (const QString& l : logins()) out << DatabaseSeeder::idSemeado(QStringLiteral("usuarios"), l);
  return out;
}

// One placeholder per login, to match what ids() binds: two logins give "?, ?".
QString marcas() {
  QStringList m;
  for (int i = 0; i < logins().size(); ++i) m << QStringLiteral("?");
  return m.join(QStringLiteral(", "));
}

}  // namespace

const QStringList& logins() {
  static const QStringList l{QStringLiteral("admin"), QStringLiteral("operador")};
  return l;
}

// Ignores case and surrounding spaces; a blank id is nobody's.
bool eh(const QString& id) {
  const QString t = id.trimmed();
  if (t.isEmpty()) return false;
  for (const QVariant& s : ids())
    if (s.toString().compare(t, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// A missing table or a query with no value counts as no administrator, so nothing is retired.
bool lojaTemAdministrador(DatabaseExecutor& db) {
  if (!db.hasTable(QStringLiteral("usuarios"))) return false;
  return db.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM usuarios WHERE is_admin = 1 AND ativo = 1 AND "
                                         "deletado_em IS NULL AND id NOT IN (%1)")
                              .arg(marcas()),
                          ids())
             .value_or(0) > 0;
}

bool aposentarSeALojaTemAdministrador(Database& db) {
  if (!lojaTemAdministrador(db)) return false;
  const EscopoDeOperacao sistema =
      EscopoDeOperacao::sistema(QStringLiteral("retirada dos usuários do primeiro início"));
  const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
  QVariantList args{agora, agora};
  // Bound in the order of the SQL: the two stamps, then the ids, four values for two logins.
  args << ids();
  int retirados = 0;
  db.transaction([&](DatabaseTransaction& tx) {
    // An earlier deletion stamp is kept. A row already inactive and deleted does not match, so a
    // repeated call counts 0.
    retirados =
        tx.rawUpdate(QStringLiteral("UPDATE usuarios SET ativo = 0, deletado_em = COALESCE(deletado_em, ?), "
                                    "atualizado_em = ? WHERE id IN (%1) AND (ativo <> 0 OR deletado_em IS NULL)")
                         .arg(marcas()),
                     args);
    // Leaves only the lambda: no audit row is written, but the file step below still runs.
    if (retirados <= 0) return;
    AuditLogEventOptions o;
    o.entidadeTipo = QStringLiteral("usuario");
    o.detalhes = AuditDetails{{QStringLiteral("logins"), logins().join(QStringLiteral(", "))},
                              {QStringLiteral("retirados"), retirados}};
    // Written through the transaction, so the event and the update commit or roll back together.
    o.executor = &tx;
    AuditLogRepository().logEvent(QStringLiteral("USUARIOS_PRIMEIRO_INICIO_RETIRADOS"),
                                  QStringLiteral("Usuários do primeiro início retirados: a loja tem administrador "
                                                 "próprio"),
                                  o);
  });
  // the passwords it named open nothing now
  auto* local = dynamic_cast<SqliteDatabase*>(&db);
  const QString arquivo = InitialPassword::arquivoPara(local ? local->path() : QString());
  // Tried even when no row changed, so a removal that failed is attempted again on the next call;
  // failure only warns.
  if (!arquivo.isEmpty() && QFile::exists(arquivo) && !QFile::remove(arquivo))
    Log::warn(QStringLiteral("[USUARIOS] Arquivo de senhas iniciais não removido: ") + arquivo);
  if (retirados > 0)
    Log::info(QStringLiteral("[USUARIOS] %1 usuário(s) do primeiro início retirado(s): a loja tem administrador "
                             "próprio.")
                  .arg(retirados));
  return retirados > 0;
}

}  // namespace UsuariosDoPrimeiroInicio
