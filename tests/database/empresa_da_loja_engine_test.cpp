// The shop's company on every engine: one reading of which company row is the shop's, the id its
// document gives it whichever road made the row, and the rename that brings a file's rows to it.
#include "engine_suite.h"

#include "core/database/empresa_da_loja.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/sync_payload_codec.h"
#include "models/empresa_fiscal_config_model.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "services/sync_service/sync_aplicacao.h"

namespace {

// Digits only, with valid check digits: over 112223330001 the first weighted sum is 102, and 102
// mod 11 is 3, giving 11 - 3 = 8; the second sum is 120, remainder 10, giving 1. Hence the final
// 81.
const QString kDoc = QStringLiteral("11222333000181");
const QString kOutroDoc = QStringLiteral("11444777000161");
// The id every road must end on: the prefix COD- followed by the digits of kDoc. The two constants
// have to change together.
const QString kLoja = QStringLiteral("COD-11222333000181");

// Deleting first lets the same call create a setting or replace it, in plain SQL that is the same
// on every engine. Without the delete, a second write of the same chave would break the table's
// primary key.
void config(Database& db, const QString& chave, const QString& valor) {
  db.rawUpdate(QStringLiteral("DELETE FROM configuracoes WHERE chave = ?"), {chave});
  db.rawUpdate(QStringLiteral("INSERT INTO configuracoes (chave, valor) VALUES (?, ?)"), {chave, valor});
}

void empresa(Database& db, const QString& id, const QString& cnpj, const QString& criadoEm) {
  db.insert(QStringLiteral("empresa"), {{QStringLiteral("id"), id},
                                        {QStringLiteral("cnpj"), cnpj},
                                        {QStringLiteral("razao_social"), QStringLiteral("Empresa ") + id},
                                        {QStringLiteral("uf"), QStringLiteral("SP")},
                                        {QStringLiteral("criado_em"), criadoEm},
                                        {QStringLiteral("atualizado_em"), criadoEm}});
}

// Sorted, so a result can be compared whole with a literal list. Expected ids have to be written
// in that order, and an extra or missing row fails the comparison too.
QStringList idsDasEmpresas(Database& db) {
  QStringList out;
  for (const DbRow& r : db.rawQuery(QStringLiteral("SELECT id FROM empresa ORDER BY id")))
    out << r.value(QStringLiteral("id")).toString();
  return out;
}

// Every table of the database with a company column, as its catalogue lists them.
QStringList tabelasComEmpresa(Database& db) {
  // Reading the catalogue instead of a fixed list means a table that gains the column later is
  // checked by the rename test without an edit here.
  QStringList out;
  for (const DbRow& t : db.rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
    const QString nome = t.value(QStringLiteral("name")).toString();
    // Names starting with sqlite_ belong to SQLite itself and hold no company rows.
    if (nome.startsWith(QLatin1String("sqlite_"))) continue;
    if (DatabaseMigrations::_getTableColumns(db, nome).contains(QStringLiteral("empresa_id"))) out << nome;
  }
  return out;
}

}  // namespace

// The company's row rebuilt from the settings, whichever of the shop's names the settings carry
// (the sign-up's code, the CNPJ road's tenant, the pairing's central id, a document learnt later),
// keeps the id a running session holds; the step that ends every road that gives the till its shop
// brings it to the id of its document, with the rows the file holds under its earlier id.
TEST_P(EngineSuite, AnEditKeepsTheShopsIdAndTheRoadsStepGivesItTheIdOfItsDocument) {
  if (onMigratedDatabase()) GTEST_SKIP() << "a base migrada já tem a sua empresa";
  useFiscalStructure();
  DatabaseMigrations::garantirEstruturaFiscal(*db);
  // The key is a VARCHAR with a length because MySQL and MariaDB refuse a TEXT column as a primary
  // key without one.
  db->execute(QStringLiteral("CREATE TABLE IF NOT EXISTS configuracoes (chave VARCHAR(120) PRIMARY KEY, valor TEXT)"));
  createItemTables();
  const QString itens = table("itens");
  const QVariantMap base{{QStringLiteral("razao_social"), QStringLiteral("Loja da Carla")},
                         {QStringLiteral("uf"), QStringLiteral("SP")}};
  // Each call works on its own copy of base, so one road's settings never reach the next; a key
  // given again replaces the base's value.
  auto com = [&base](std::initializer_list<std::pair<QString, QString>> mais) {
    QVariantMap m = base;
    for (const auto& [k, v] : mais) m.insert(k, v);
    return m;
  };
  struct Caminho {
    const char* nome;
    QVariantMap configuracoes;
    QString idAntes;  // the id the rebuild gives and every edit keeps
  };
  // The expected ids show the choice: a saas_tenant_id that is a plain code becomes the row's id,
  // one of the form TENANT-digits does not and leaves kIdSemLoja, and with no tenant the
  // empresa_id setting is taken.
  const QList<Caminho> caminhos = {
      {"cadastro: o código da central",
       com({{QStringLiteral("cnpj_cpf"), QStringLiteral("11.222.333/0001-81")},
            {QStringLiteral("saas_tenant_id"), QStringLiteral("c0d1g0-da-central")}}),
       QStringLiteral("c0d1g0-da-central")},
      {"CNPJ: o inquilino ao lado",
       com({{QStringLiteral("cnpj_cpf"), QStringLiteral("11.222.333/0001-81")},
            {QStringLiteral("saas_tenant_id"), QStringLiteral("TENANT-11222333000181")}}),
       EmpresaDaLoja::kIdSemLoja},
      {"pareamento: o id que a central dá à empresa",
       com({{QStringLiteral("cnpj_cpf"), kDoc}, {QStringLiteral("empresa_id"), QStringLiteral("0b6e-central")}}),
       QStringLiteral("0b6e-central")},
  };
  for (const Caminho& c : caminhos) {
    SCOPED_TRACE(c.nome);
    db->execute(QStringLiteral("DELETE FROM %1").arg(itens));
    // The roads share one database, so each starts from emptied tables. The fiscal settings go
    // before the companies because they refer to a company row, and an enforced reference would
    // refuse the opposite order.
    db->execute(QStringLiteral("DELETE FROM empresa_fiscal_config"));
    db->execute(QStringLiteral("DELETE FROM empresa"));
    db->execute(QStringLiteral("DELETE FROM configuracoes"));
    for (auto it = c.configuracoes.cbegin(); it != c.configuracoes.cend(); ++it)
      config(*db, it.key(), it.value().toString());
    EmpresaRepository repo(db);
    EXPECT_EQ(repo.sincronizarDeConfiguracoes().id, c.idAntes);
    // A row of another table under the earlier id, there to show that the final step carries it
    // along and doesn't only rename the company.
    db->insert(itens, {{QStringLiteral("id"), QStringLiteral("i1")},
                       {QStringLiteral("empresa_id"), c.idAntes},
                       {QStringLiteral("loja_id"), QStringLiteral("loja-1")},
                       {QStringLiteral("nome"), QStringLiteral("Arroz")}});
    // the company screen's edit of the document, a read of the company, a pull's rebuild: no rename
    config(*db, QStringLiteral("cnpj_cpf"), QStringLiteral("11.444.777/0001-61"));
    // The rebuild, the repository's reading and EmpresaDaLoja::id must agree here: with a
    // different document in the settings, all three still answer the earlier id.
    EXPECT_EQ(repo.sincronizarDeConfiguracoes().id, c.idAntes);
    EXPECT_EQ(EmpresaRepository::getEmpresaPrincipal(*db)->id, c.idAntes);
    EXPECT_EQ(EmpresaDaLoja::id(*db), c.idAntes);
    // The first document returns before the final step because kLoja, the id expected after it, is
    // made of this document's digits.
    config(*db, QStringLiteral("cnpj_cpf"), QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(repo.sincronizarDeConfiguracoes().id, c.idAntes);
    // Exactly one row: the repeated rebuilds updated the company and added none beside it.
    EXPECT_EQ(idsDasEmpresas(*db), QStringList{c.idAntes});

    // Only this call may change the id. A result above zero says something was renamed; the checks
    // after it want the new id alone in empresa, with the old row gone.
    EXPECT_GT(EmpresaDaLoja::levarAoDocumentoNaChegada(*db, QStringLiteral("teste")), 0);
    EXPECT_EQ(idsDasEmpresas(*db), QStringList{kLoja});
    EXPECT_EQ(EmpresaDaLoja::id(*db), kLoja);
    EXPECT_EQ(EmpresaRepository::getEmpresaPrincipal(*db)->id, kLoja);
    EXPECT_TRUE(FiscalConfigRepository(db).getPorEmpresaId(kLoja).has_value());
    EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT empresa_id FROM %1 WHERE id = 'i1'").arg(itens))
                  .value(0)
                  .value(QStringLiteral("empresa_id"))
                  .toString(),
              kLoja);
  }
}

// Runs the rename three times on the same data: once with a clash that must undo everything, once
// after the clash is removed, and once more when there is nothing left to rename.
TEST_P(EngineSuite, TheRenameMovesEveryCompanyColumnAndTheQueuedChangesInOneTransaction) {
  if (onMigratedDatabase()) GTEST_SKIP() << "a base migrada já tem a sua empresa";
  useFiscalStructure();
  DatabaseMigrations::garantirEstruturaFiscal(*db);
  db->execute(QStringLiteral("CREATE TABLE IF NOT EXISTS configuracoes (chave VARCHAR(120) PRIMARY KEY, valor TEXT)"));
  if (!db->hasTable(QStringLiteral("sync_outbox")))
    db->execute(
        QStringLiteral("CREATE TABLE sync_outbox (id VARCHAR(64) PRIMARY KEY, entity TEXT, entity_id TEXT, "
                       "operation TEXT, payload TEXT, status TEXT, payload_hash TEXT, created_at TEXT)"));
  createItemTables();
  const QString itens = table("itens");
  db->execute(QStringLiteral("DELETE FROM empresa"));
  const QString antigo = EmpresaDaLoja::kIdSemLoja;
  empresa(*db, antigo, kDoc, QStringLiteral("2020-01-01T00:00:00.000Z"));
  // The second company has another document, so its row, its item i2 and its queued change o3 must
  // all come through the rename unchanged.
  empresa(*db, QStringLiteral("emp-outra"), kOutroDoc, QStringLiteral("2021-01-01T00:00:00.000Z"));
  // a company's fiscal settings name its row: the row must be there at every step of the rename
  FiscalConfigRepository(db).salvar(EmpresaFiscalConfigModel::padrao(antigo, QStringLiteral("SP")));
  config(*db, QStringLiteral("cnpj_cpf"), QStringLiteral("11.222.333/0001-81"));
  auto item = [&](const char* id, const QString& emp) {
    db->insert(itens, {{QStringLiteral("id"), QString::fromLatin1(id)},
                       {QStringLiteral("empresa_id"), emp},
                       {QStringLiteral("loja_id"), QStringLiteral("loja-1")},
                       {QStringLiteral("nome"), QStringLiteral("Arroz")}});
  };
  item("i1", antigo);
  item("i2", QStringLiteral("emp-outra"));
  // The company id sits inside the payload's JSON, where an update of empresa_id columns can't
  // reach it. The text is stored through SyncPayloadCodec, so it has to be read back through it as
  // well, as the payload helper does.
  auto fila = [&](const char* id, const char* status, const QVariant& hash, const QString& emp) {
    const QString json = QStringLiteral(R"({"id":"%1","empresa_id":"%2","nome":"Arroz"})").arg(id, emp);
    db->insert(QStringLiteral("sync_outbox"), {{QStringLiteral("id"), QString::fromLatin1(id)},
                                               {QStringLiteral("entity"), itens},
                                               {QStringLiteral("entity_id"), QString::fromLatin1(id)},
                                               {QStringLiteral("operation"), QStringLiteral("INSERT")},
                                               {QStringLiteral("payload"), SyncPayloadCodec::paraGravar(*db, json)},
                                               {QStringLiteral("status"), QString::fromLatin1(status)},
                                               {QStringLiteral("payload_hash"), hash},
                                               {QStringLiteral("created_at"), QStringLiteral("2024-01-01")}});
  };
  fila("o1", "PENDING", QVariant(), antigo);
  // Differs from o1 in both status and hash, as a change already taken for sending; it must keep
  // the old id. The test doesn't separate which of the two marks decides.
  fila("o2", "SENDING", QStringLiteral("lido"), antigo);
  fila("o3", "PENDING", QVariant(), QStringLiteral("emp-outra"));
  auto payload = [&](const char* id) {
    return SyncPayloadCodec::texto(
        db->rawQuery(QStringLiteral("SELECT payload FROM sync_outbox WHERE id = ?"), {QString::fromLatin1(id)})
            .value(0)
            .value(QStringLiteral("payload")));
  };
  auto empresaDe = [&](const char* id) {
    return db->rawQuery(QStringLiteral("SELECT empresa_id FROM %1 WHERE id = ?").arg(itens), {QString::fromLatin1(id)})
        .value(0)
        .value(QStringLiteral("empresa_id"))
        .toString();
  };

  // a row already under the new id breaks a unique key half-way: nothing is renamed
  item("i3", kLoja);
  // Moving i1 to kLoja would make it equal to i3 in empresa_id, loja_id and nome. The checks that
  // follow cover the company, its document, the item, the fiscal settings and the queue, since a
  // partial undo could leave any one of them changed.
  EXPECT_ANY_THROW(EmpresaDaLoja::levarAoDocumento(*db));
  EXPECT_EQ(idsDasEmpresas(*db), (QStringList{QStringLiteral("emp-outra"), antigo}));
  EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT cnpj FROM empresa WHERE id = ?"), {antigo})
                .value(0)
                .value(QStringLiteral("cnpj"))
                .toString(),
            kDoc);
  EXPECT_EQ(empresaDe("i1"), antigo);
  EXPECT_TRUE(FiscalConfigRepository(db).getPorEmpresaId(antigo).has_value());
  EXPECT_TRUE(payload("o1").contains(antigo));
  // With i3 gone the same call can succeed, which also shows that the failed attempt left the
  // database usable.
  db->rawUpdate(QStringLiteral("DELETE FROM %1 WHERE id = 'i3'").arg(itens));

  EXPECT_GT(EmpresaDaLoja::levarAoDocumento(*db), 0);
  EXPECT_EQ(idsDasEmpresas(*db), (QStringList{kLoja, QStringLiteral("emp-outra")}));
  EXPECT_EQ(EmpresaDaLoja::id(*db), kLoja);
  for (const QString& t : tabelasComEmpresa(*db)) {
    SCOPED_TRACE(t.toStdString());
    // value_or(-1) makes a count that returns nothing fail, where a default of 0 would pass
    // unnoticed.
    EXPECT_EQ(
        db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE empresa_id = ?").arg(t), {antigo}).value_or(-1),
        0);
  }
  EXPECT_EQ(empresaDe("i1"), kLoja);
  EXPECT_EQ(empresaDe("i2"), QStringLiteral("emp-outra"));
  EXPECT_TRUE(FiscalConfigRepository(db).getPorEmpresaId(kLoja).has_value());
  // the queued change leaves naming the new id, its keys in their order; one a cycle took is sent as read
  EXPECT_EQ(payload("o1"), QStringLiteral(R"({"id":"o1","empresa_id":"%1","nome":"Arroz"})").arg(kLoja));
  EXPECT_EQ(payload("o2"), QStringLiteral(R"({"id":"o2","empresa_id":"%1","nome":"Arroz"})").arg(antigo));
  EXPECT_EQ(payload("o3"), QStringLiteral(R"({"id":"o3","empresa_id":"emp-outra","nome":"Arroz"})"));
  // once there, nothing more to do
  EXPECT_EQ(EmpresaDaLoja::levarAoDocumento(*db), 0);
}

TEST(EmpresaDaLojaId, TheShopsIdIsItsDocumentsWhateverTheSpelling) {
  struct Caso {
    QString documento;
    // Empty when the document gives no id.
    QString esperado;
  };
  // Punctuation and spaces are dropped and letters raised, so 12.abc.345/01de-35 gives
  // COD-12ABC34501DE35. The refusals differ: all zeros satisfies the check-digit sums and still
  // must be rejected, ending in 82 misses the correct 81 by one, and a TENANT- name isn't a
  // document even though it contains a valid one.
  const QList<Caso> casos = {
      {QStringLiteral("11.222.333/0001-81"), kLoja},
      {QStringLiteral("11222333000181"), kLoja},
      {QStringLiteral(" 11 222 333 0001 81 "), kLoja},
      {QStringLiteral("123.456.789-09"), QStringLiteral("COD-12345678909")},
      // an alphanumeric CNPJ is read in either case
      {QStringLiteral("12.abc.345/01de-35"), QStringLiteral("COD-12ABC34501DE35")},
      {QStringLiteral("00.000.000/0000-00"), QString()},
      {QStringLiteral("11.222.333/0001-82"), QString()},
      {QString(), QString()},
      {QStringLiteral("TENANT-11222333000181"), QString()},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.documento.toStdString());
    EXPECT_EQ(EmpresaDaLoja::idDoDocumento(c.documento), c.esperado);
  }
}
