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

}  // namespace
