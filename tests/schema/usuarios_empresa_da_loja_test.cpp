#include "schema_fixture.h"

namespace {

using UsuariosEmpresaDaLojaTest = SchemaTest;

// An older file's users stored under the shop's other ids (the tenant the CNPJ road kept, the
// placeholder of a till without company, none at all) are brought to the shop's id, its first
// company row's, with their company scopes; a user of another company row here keeps its own, and
// a login the shop already holds live stays apart for the twins' merge to meet.
TEST_F(UsuariosEmpresaDaLojaTest, AnOlderFilesUsersUnderTheShopsOtherIdsTakeTheShopsId) {
  {
    auto db = openAsNewProcess();
    DatabaseMigrations::ensureColumnsExist(*db, true);
    db->close();
  }
  const QString loja = QStringLiteral("COD-11222333000181");
  struct Caso {
    const char* login;
    QVariant gravada;
    QString esperada;
  };
  const QList<Caso> casos = {
      {"carla", QStringLiteral("empresa-principal"), loja},
      {"caixa9", QStringLiteral("TENANT-11222333000181"), loja},
      {"sem.empresa", QVariant(), loja},
      {"em.branco", QStringLiteral(""), loja},
      {"ja.da.loja", loja, loja},
      {"de.outra", QStringLiteral("EMP-OUTRA"), QStringLiteral("EMP-OUTRA")},
      // the same login live under the shop's id already: left for the merge of twins
      {"ja.da.loja", QStringLiteral("TENANT-11222333000181"), QStringLiteral("TENANT-11222333000181")},
      // one login under two of the shop's other ids: the older one moves, one statement would break
      // the unique (company, login) index and leave the whole pass to be tried at every open
      {"dupla", QStringLiteral("empresa-principal"), loja},
      {"dupla", QStringLiteral("TENANT-11222333000181"), QStringLiteral("TENANT-11222333000181")},
  };
  {
    auto raw = SqliteDatabase::open(path());
    const auto preparo = preparoDoTeste();
    raw->execute(QStringLiteral("DELETE FROM empresa"));
    raw->insert("empresa", {{"id", loja},
                            {"cnpj", "11222333000181"},
                            {"razao_social", "Loja da Carla"},
                            {"uf", "SP"},
                            {"criado_em", "2026-01-01T00:00:00.000Z"},
                            {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
    raw->insert("empresa", {{"id", "EMP-OUTRA"},
                            {"cnpj", "11444777000161"},
                            {"razao_social", "Outra"},
                            {"uf", "SP"},
                            {"criado_em", "2026-02-01T00:00:00.000Z"},
                            {"atualizado_em", "2026-02-01T00:00:00.000Z"}});
    int n = 0;
    for (const Caso& c : casos) {
      const QString id = QStringLiteral("u-%1").arg(++n);
      raw->insert("usuarios", {{"id", id},
                               {"empresa_id", c.gravada},
                               {"nome", c.login},
                               {"login", c.login},
                               {"senha", ""},
                               {"cargo", "Operador"},
                               {"permissoes_json", "{}"},
                               {"criado_em", "2026-03-01T00:00:00.000Z"}});
      raw->insert("user_scopes", {{"id", "s-" + id},
                                  {"user_id", id},
                                  {"scope_type", "EMPRESA"},
                                  {"scope_value", c.gravada.isNull() ? QStringLiteral("") : c.gravada.toString()},
                                  {"criado_em", "2026-03-01T00:00:00.000Z"}});
    }
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kUsuariosNaEmpresaDaLoja - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  int n = 0;
  for (const Caso& c : casos) {
    const QString id = QStringLiteral("u-%1").arg(++n);
    SCOPED_TRACE(id.toStdString() + " " + c.login);
    const DbRows r = db->rawQuery(QStringLiteral("SELECT empresa_id FROM usuarios WHERE id = ?"), {id});
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r.first().value("empresa_id").toString(), c.esperada);
    EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT scope_value FROM user_scopes WHERE id = ?"), {"s-" + id})
                  .value(0)
                  .value("scope_value")
                  .toString(),
              c.esperada);
  }
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

// An older file whose company row kept a placeholder id beside the shop's document (the CNPJ
// road, a till that learnt its document later) takes the id the document gives at its next open:
// the company row, every row of every table naming it, the users and their scopes.
TEST_F(UsuariosEmpresaDaLojaTest, AnOlderFilesCompanyTakesTheIdOfItsDocumentWithEveryRowNamingIt) {
  {
    auto db = openAsNewProcess();
    DatabaseMigrations::ensureColumnsExist(*db, true);
    db->close();
  }
  const QString antigo = QStringLiteral("empresa-principal");
  const QString loja = QStringLiteral("COD-11222333000181");
  {
    auto raw = SqliteDatabase::open(path());
    const auto preparo = preparoDoTeste();
    raw->execute(QStringLiteral("DELETE FROM empresa"));
    raw->insert("empresa", {{"id", antigo},
                            {"cnpj", "11222333000181"},
                            {"razao_social", "Loja da Carla"},
                            {"uf", "SP"},
                            {"criado_em", "2026-01-01T00:00:00.000Z"},
                            {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
    raw->execute(QStringLiteral("DELETE FROM configuracoes WHERE chave = 'cnpj_cpf'"));
    raw->insert("configuracoes", {{"chave", "cnpj_cpf"}, {"valor", "11.222.333/0001-81"}});
    raw->insert("usuarios", {{"id", "u-carla"},
                             {"empresa_id", antigo},
                             {"nome", "Carla"},
                             {"login", "carla"},
                             {"senha", ""},
                             {"cargo", "Administrador"},
                             {"permissoes_json", "{}"},
                             {"criado_em", "2026-03-01T00:00:00.000Z"}});
    raw->insert("user_scopes", {{"id", "s-carla"},
                                {"user_id", "u-carla"},
                                {"scope_type", "EMPRESA"},
                                {"scope_value", antigo},
                                {"criado_em", "2026-03-01T00:00:00.000Z"}});
    // a file from before its company took its document's id
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kEmpresaDaLojaNoDocumento - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  QStringList empresas;
  for (const DbRow& r : db->rawQuery(QStringLiteral("SELECT id FROM empresa")))
    empresas << r.value(QStringLiteral("id")).toString();
  EXPECT_EQ(empresas, QStringList{loja});
  EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT empresa_id FROM usuarios WHERE id = 'u-carla'"))
                .value(0)
                .value("empresa_id")
                .toString(),
            loja);
  EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT scope_value FROM user_scopes WHERE id = 's-carla'"))
                .value(0)
                .value("scope_value")
                .toString(),
            loja);
  // the seeded rows (head office, warehouse, fiscal settings...) went with it
  int tabelas = 0;
  for (const DbRow& t : db->rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
    const QString nome = t.value(QStringLiteral("name")).toString();
    if (!DatabaseMigrations::_getTableColumns(*db, nome).contains(QStringLiteral("empresa_id"))) continue;
    ++tabelas;
    SCOPED_TRACE(nome.toStdString());
    EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE empresa_id = ?").arg(nome), {antigo})
                  .value_or(-1),
              0);
  }
  EXPECT_GT(tabelas, 10);
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);

  // a file already at this revision is not renamed by a later pass (the wipe's, a copy's): only
  // the roads rename it, while a session may hold its id
  db->execute(QStringLiteral("UPDATE empresa SET id = ? WHERE id = ?"), {antigo, loja});
  DatabaseMigrations::ensureColumnsExist(*db, true);
  EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT id FROM empresa")).value(0).value("id").toString(), antigo);
  db->close();
}

}  // namespace
