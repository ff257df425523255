/*
 * Prepares a database file in a temporary directory for each test and offers helpers that read and
 * seed it. SetUp works in a fixed order: choose the file, open it through db(), complete the
 * columns, add the security tables, then reset the authorization service. The database helper, the
 * audit context and that service are shared by the whole process, so what one test leaves in them
 * would reach the next. The seeding helpers write inside a system operation scope, which ends when
 * the helper returns.
 */
#pragma once

#include <gtest/gtest.h>
#include "support/banco_modelo.h"

#include <QTemporaryDir>

#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/migrations/database_migrations.h"
#include "services/auth/autorizacao_service.h"
#include "support/preparo_do_teste.h"

// A fresh local database file per test, opened through the helper as the app does. The
// security tables are created here when the schema does not have them yet (same columns).
class AuthDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp ends it here, and gtest then skips the test body, so nothing opens
    // a database on a bad path.
    ASSERT_TRUE(dir_.isValid());
    AuditContext::clear();
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    auto d = db();
    // the full structure, as on a file the column pass has seen
    DatabaseMigrations::ensureColumnsExist(*d, true);
    const char* ddl[] = {
        "CREATE TABLE IF NOT EXISTS roles (id TEXT PRIMARY KEY, nome TEXT, descricao TEXT, ativo INTEGER DEFAULT 1, "
        "is_system INTEGER DEFAULT 0, parametros_json TEXT, criado_em TEXT, atualizado_em TEXT, deletado_em TEXT)",
        "CREATE TABLE IF NOT EXISTS permissions (id TEXT PRIMARY KEY, code TEXT UNIQUE, modulo TEXT, nome TEXT, "
        "descricao TEXT, is_critical INTEGER DEFAULT 0, ordem INTEGER DEFAULT 0)",
        "CREATE TABLE IF NOT EXISTS role_permissions (role_id TEXT, permission_code TEXT, allowed INTEGER DEFAULT 1, "
        "parametros_json TEXT, PRIMARY KEY (role_id, permission_code))",
        "CREATE TABLE IF NOT EXISTS user_roles (user_id TEXT, role_id TEXT, PRIMARY KEY (user_id, role_id))",
        "CREATE TABLE IF NOT EXISTS user_permission_overrides (user_id TEXT, permission_code TEXT, effect TEXT, "
        "motivo TEXT, concedido_por TEXT, concedido_em TEXT, PRIMARY KEY (user_id, permission_code))",
        "CREATE TABLE IF NOT EXISTS user_scopes (id TEXT PRIMARY KEY, user_id TEXT, scope_type TEXT, scope_value TEXT, "
        "permitido INTEGER DEFAULT 1, criado_em TEXT)",
        "CREATE TABLE IF NOT EXISTS supervisor_authorizations (id TEXT PRIMARY KEY, solicitante_id TEXT, "
        "solicitante_nome TEXT, autorizador_id TEXT, autorizador_nome TEXT, permissao_codigo TEXT, operacao TEXT, "
        "documento_id TEXT, motivo TEXT, consumida INTEGER DEFAULT 0, criado_em TEXT, expira_em TEXT)",
    };
    {
      // The scope lasts to the closing brace: it covers the table creation and is gone before the
      // test body runs.
      const auto estrutura = estruturaDoTeste();
      // IF NOT EXISTS leaves a table the schema already has untouched, so the definitions above
      // only fill gaps.
      for (const char* sql : ddl) d->execute(QString::fromLatin1(sql));
    }
    AutorizacaoService::instance().setDatabase(nullptr);
    AutorizacaoService::instance().invalidateCache();
  }
  void TearDown() override {
    // Must happen here: dir_ is destroyed after TearDown and removes the file, which should no
    // longer be open by then.
    DatabaseHelper::instance().close();
    AuditContext::clear();
  }
  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }
  // Gives -1 when the query yields no value, so a missing row can't pass for a count of 0.
  qint64 count(const QString& sql, const QVariantList& args = {}) {
    return db()->firstIntValue(sql, args).value_or(-1);
  }

  // A state the test forces, as another terminal or the program would store it, whoever is logged in here.
  void forcar(const QString& sql, const QVariantList& args = {}) {
    // The scope needs a name: an unnamed temporary would end at the semicolon, before the
    // statement below runs.
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    db()->execute(sql, args);
  }

  // Calling this again with the same id replaces the role and its whole permission list: codes {A,
  // B} followed by {B} leave only B.
  void role(const QString& id, const QString& nome, const QStringList& codes, const QString& params = "{}",
            int ativo = 1) {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    db()->insert("roles",
                 {{"id", id},
                  {"nome", nome},
                  {"ativo", ativo},
                  {"is_system", 1},
                  {"parametros_json", params},
                  {"criado_em", "2024-01-01T00:00:00.000Z"}},
                 ConflictAlgorithm::Upsert);
    // Old rows go first, because the inserts below would otherwise meet the (role, code) primary
    // key.
    db()->execute("DELETE FROM role_permissions WHERE role_id = ?", {id});
    for (const QString& c : codes)
      db()->insert("role_permissions", {{"role_id", id}, {"permission_code", c}, {"allowed", 1}});
  }

  QTemporaryDir dir_;
};
