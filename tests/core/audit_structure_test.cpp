/*
 * Checks the schema step that brings the audit structure up to date, on a file with an old
 * audit_logs table and on an empty one. Each test opens its own SQLite file, prepares the starting
 * schema, runs the step and reads the result from SQLite's catalogue. The step is run more than
 * once on the same file, so it must neither duplicate rows nor overwrite stored values.
 */
#include <gtest/gtest.h>

#include "core/database/migrations/database_migrations.h"
#include "core/database/sqlite/sqlite_database.h"

#include <QSet>
#include <QTemporaryDir>
#include "support/preparo_do_teste.h"

namespace {

QStringList columnsOf(Database& db, const QString& table) {
  QStringList out;
  for (const DbRow& r : db.rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
    out.append(r.value("name").toString());
  }
  return out;
}

// The result can include indexes SQLite made itself for a primary key, so test for membership and
// not for the exact set.
QSet<QString> indexesOf(Database& db, const QString& table) {
  QSet<QString> out;
  for (const DbRow& r : db.rawQuery("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=?", {table})) {
    out.insert(r.value("name").toString());
  }
  return out;
}

}  // namespace

TEST(AuditAdvancedStructureTest, BringsAnOlderAuditTableToTheFullLayout) {
  // Declared before the database so that it is destroyed after it: the file is closed before its
  // directory is removed.
  QTemporaryDir dir;
  auto db = SqliteDatabase::open(dir.filePath("velho.db"));
  // the first, twelve-column layout of older files
  {
    const auto estrutura = estruturaDoTeste();
    db->execute(
        "CREATE TABLE audit_logs (id TEXT PRIMARY KEY, evento TEXT NOT NULL, usuario_id TEXT, usuario_nome TEXT, "
        "empresa_id TEXT, filial_id TEXT, terminal_id TEXT, entidade_tipo TEXT, entidade_id TEXT, detalhes_json TEXT, "
        "motivo TEXT, criado_em TEXT NOT NULL)");
  }
  // Written before the step runs, so its values in the added columns can come from the step alone.
  db->insert("audit_logs", {{"id", "antigo"}, {"evento", "LOGIN"}, {"criado_em", "2020-01-01T00:00:00Z"}});

  DatabaseMigrations::garantirEstruturaAuditoriaAvancada(*db);
  DatabaseMigrations::garantirEstruturaAuditoriaAvancada(*db);  // idempotent

  const QStringList cols = columnsOf(*db, "audit_logs");
  // Twelve original columns plus the sixteen listed below make 28.
  EXPECT_EQ(cols.size(), 28);
  for (const char* c : {"acao", "source", "operation_id", "before_json", "after_json", "versao", "usuario_perfil",
                        "autorizador_id", "autorizador_nome", "autorizador_perfil", "ip_origem", "modulo", "descricao",
                        "situacao", "origem", "sync_status"}) {
    EXPECT_TRUE(cols.contains(c)) << c;
  }
  const DbRow old = db->rawQuery("SELECT * FROM audit_logs WHERE id='antigo'").value(0);
  EXPECT_EQ(old.value("acao").toString(), "UPDATE");
  EXPECT_EQ(old.value("origem").toString(), "Terminal local");
  EXPECT_EQ(old.value("sync_status").toString(), "pending");
  EXPECT_EQ(old.value("versao").toInt(), 1);

  const QSet<QString> idx = indexesOf(*db, "audit_logs");
  for (const char* i : {"idx_audit_evento", "idx_audit_usuario", "idx_audit_criado", "idx_audit_modulo",
                        "idx_audit_terminal", "idx_audit_situacao", "idx_audit_empresa", "idx_audit_sync"}) {
    EXPECT_TRUE(idx.contains(i)) << i;
  }
  // One row after two runs: the second run must not add another configuration.
  EXPECT_EQ(db->firstIntValue("SELECT COUNT(*) FROM sistema_atualizacao_config"), 1);
  EXPECT_EQ(columnsOf(*db, "sistema_versoes_historico").size(), 10);
}

TEST(AuditAdvancedStructureTest, CreatesTheTableAndGrantsPermissionsWhenTheirTablesExist) {
  QTemporaryDir dir;
  auto db = SqliteDatabase::open(dir.filePath("novo.db"));
  // without the permission tables the step goes on quietly
  EXPECT_NO_THROW(
      db->transaction([](DatabaseTransaction& tx) { DatabaseMigrations::garantirEstruturaAuditoriaAvancada(tx); }));
  EXPECT_EQ(columnsOf(*db, "audit_logs").size(), 28);
  // Counted from zero, so this is the eighteenth column of a freshly created table.
  EXPECT_EQ(columnsOf(*db, "audit_logs").value(17), "criado_em");

  {
    const auto estrutura = estruturaDoTeste();
    db->execute(
        "CREATE TABLE permissions (id TEXT PRIMARY KEY, code TEXT NOT NULL UNIQUE, modulo TEXT, nome TEXT, "
        "descricao TEXT, is_critical INTEGER, ordem INTEGER)");
    db->execute(
        "CREATE TABLE role_permissions (role_id TEXT NOT NULL, permission_code TEXT NOT NULL, allowed INTEGER, "
        "PRIMARY KEY (role_id, permission_code))");
  }
  {
    const auto preparo = preparoDoTeste();
    // A right refused beforehand: the step would grant it if it overwrote existing rows.
    db->insert("role_permissions", {{"role_id", "role-admin"}, {"permission_code", "AUDIT_EXPORT"}, {"allowed", 0}});
  }
  DatabaseMigrations::garantirEstruturaAuditoriaAvancada(*db);
  DatabaseMigrations::garantirEstruturaAuditoriaAvancada(*db);
  // Still three after two runs with the permission tables in place.
  EXPECT_EQ(db->firstIntValue("SELECT COUNT(*) FROM permissions WHERE code LIKE 'AUDIT_%'"), 3);
  // a grant already stored keeps its value
  EXPECT_EQ(db->firstIntValue("SELECT allowed FROM role_permissions WHERE permission_code='AUDIT_EXPORT'"), 0);
  EXPECT_EQ(db->firstIntValue("SELECT allowed FROM role_permissions WHERE permission_code='AUDIT_VIEW'"), 1);
}
