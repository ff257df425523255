#include <gtest/gtest.h>

#include "core/app_exception.h"
#include "core/database/nova_empresa_limpeza.h"
#include "server_test_database.h"
#include "support/passe_dos_dados_de_teste.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"

namespace {

// The company wipe on PostgreSQL, where a failed statement spoils the transaction and
// foreign keys stay on: the tables exist only for this test.
class CompanyWipeServerTest : public ::testing::Test {
 protected:
  // the engine's own SQL is the subject: the test holds its operation for its life
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  void SetUp() override {
    BALCORA_REQUIRE_SERVER("BALCORA_TEST_PG_HOST");
    banco = std::make_unique<ServerTestDatabase>(DatabaseType::postgresql);
    db = banco->open();
    for (const char* sql :
         {"CREATE TABLE usuarios (id TEXT PRIMARY KEY, nome TEXT NOT NULL, login TEXT NOT NULL, senha TEXT, "
          "password_hash TEXT, cargo TEXT, is_admin INTEGER, ativo INTEGER, permissoes_json TEXT, version INTEGER, "
          "criado_em TEXT)",
          "CREATE TABLE produtos (id TEXT PRIMARY KEY, nome TEXT)",
          "CREATE TABLE vendas (id TEXT PRIMARY KEY, usuario_id TEXT REFERENCES usuarios(id))",
          "CREATE TABLE venda_itens (id TEXT PRIMARY KEY, venda_id TEXT NOT NULL REFERENCES vendas(id), "
          "produto_id TEXT REFERENCES produtos(id))",
          "CREATE TABLE configuracoes (chave TEXT PRIMARY KEY, valor TEXT)",
          "CREATE TABLE empresa (id TEXT PRIMARY KEY, cnpj TEXT, razao_social TEXT, nome_fantasia TEXT)",
          "CREATE TABLE estados (id INTEGER PRIMARY KEY, sigla TEXT NOT NULL)",
          // a kept table that points at a company row
          "CREATE TABLE audit_logs (id TEXT PRIMARY KEY, usuario_id TEXT REFERENCES usuarios(id))"}) {
      db->execute(QString::fromLatin1(sql));
    }
    db->execute(QStringLiteral("INSERT INTO usuarios (id, nome, login) VALUES ('u1', 'Antigo', 'antigo')"));
    db->execute(QStringLiteral("INSERT INTO produtos (id, nome) VALUES ('p1', 'Arroz')"));
    db->execute(QStringLiteral("INSERT INTO vendas (id, usuario_id) VALUES ('v1', 'u1')"));
    db->execute(QStringLiteral("INSERT INTO venda_itens (id, venda_id, produto_id) VALUES ('i1', 'v1', 'p1')"));
    db->execute(QStringLiteral("INSERT INTO configuracoes (chave, valor) VALUES ('razao_social', 'Antiga')"));
    db->execute(QStringLiteral("INSERT INTO empresa (id, razao_social) VALUES ('e1', 'Antiga')"));
    db->execute(QStringLiteral("INSERT INTO estados (id, sigla) VALUES (35, 'SP')"));
  }
  void TearDown() override {
    if (db) db->close();
    banco.reset();
  }
  qint64 count(const char* table) {
    return db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table))).value_or(-1);
  }
  QString valor(const char* sql) {
    const DbRows rows = db->rawQuery(QString::fromLatin1(sql));
    return rows.isEmpty() ? QString() : rows.first().first().toString();
  }

  std::unique_ptr<ServerTestDatabase> banco;
  std::shared_ptr<Database> db;
};

TEST_F(CompanyWipeServerTest, OneTransactionThatAFailureRollsBackWhole) {
  // the kept log row still points at the old user: deleting the users fails after the
  // sale tables were already emptied, and the rollback brings them back
  db->execute(QStringLiteral("INSERT INTO audit_logs (id, usuario_id) VALUES ('a1', 'u1')"));
  const QVariantMap novas{{"razao_social", "Nova Ltda"}, {"cnpj_cpf", "11.222.333/0001-81"}};
  try {
    NovaEmpresaLimpeza::limpar(PasseDosDadosDeTeste::semEmpresa(), *db, novas, QStringLiteral("$argon2id$hash"));
    ADD_FAILURE() << "a limpeza terminou apesar da falha";
  } catch (const AppException& e) {
    EXPECT_TRUE(e.mensagem().contains(QStringLiteral("tabela usuarios"))) << e.mensagem().toStdString();
  }
  EXPECT_EQ(count("venda_itens"), 1);
  EXPECT_EQ(count("vendas"), 1);
  EXPECT_EQ(count("produtos"), 1);
  EXPECT_EQ(count("usuarios"), 1);
  EXPECT_EQ(valor("SELECT valor FROM configuracoes WHERE chave = 'razao_social'"), QStringLiteral("Antiga"));
  EXPECT_EQ(count("configuracoes"), 1);

  // without the blocking row it runs through, children before their parents
  db->execute(QStringLiteral("DELETE FROM audit_logs"));
  NovaEmpresaLimpeza::limpar(PasseDosDadosDeTeste::semEmpresa(), *db, novas, QStringLiteral("$argon2id$hash"));
  EXPECT_EQ(count("venda_itens"), 0);
  EXPECT_EQ(count("vendas"), 0);
  EXPECT_EQ(count("produtos"), 0);
  EXPECT_EQ(valor("SELECT login FROM usuarios"), QStringLiteral("admin"));
  EXPECT_EQ(valor("SELECT password_hash FROM usuarios"), QStringLiteral("$argon2id$hash"));
  EXPECT_EQ(valor("SELECT valor FROM configuracoes WHERE chave = 'razao_social'"), QStringLiteral("Nova Ltda"));
  EXPECT_EQ(valor("SELECT valor FROM configuracoes WHERE chave = 'last_server_cursor'"), QStringLiteral("0"));
  EXPECT_EQ(valor("SELECT cnpj FROM empresa"), QStringLiteral("11222333000181"));  // stored canonical
  EXPECT_EQ(count("estados"), 1);
}

// Audit rows written without a company: a user's take the user's company, the rest go;
// the statements as PostgreSQL runs them.
TEST_F(CompanyWipeServerTest, AuditRowsWithoutACompanyAreAttributedOrRemoved) {
  db->execute(QStringLiteral("ALTER TABLE usuarios ADD COLUMN empresa_id TEXT"));
  db->execute(QStringLiteral("ALTER TABLE audit_logs ADD COLUMN empresa_id TEXT"));
  db->execute(QStringLiteral("ALTER TABLE audit_logs DROP CONSTRAINT audit_logs_usuario_id_fkey"));
  db->execute(QStringLiteral("UPDATE usuarios SET empresa_id = 'emp-velha'"));
  db->execute(
      QStringLiteral("INSERT INTO audit_logs (id, usuario_id, empresa_id) VALUES ('a1', 'u1', NULL), "
                     "('a2', NULL, NULL), ('a3', 'u9', ''), ('a4', 'u9', 'emp-outra')"));
  NovaEmpresaLimpeza::limpar(PasseDosDadosDeTeste::semEmpresa(), *db, {{"razao_social", "Nova Ltda"}},
                             QStringLiteral("$argon2id$hash"));
  QStringList ficaram;
  for (const DbRow& r : db->rawQuery(QStringLiteral("SELECT id, empresa_id FROM audit_logs ORDER BY id")))
    ficaram << r.value("id").toString() + QLatin1Char('=') + r.value("empresa_id").toString();
  EXPECT_EQ(ficaram, QStringList({"a1=emp-velha", "a4=emp-outra"}));
}

}  // namespace
