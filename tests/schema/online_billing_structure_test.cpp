/*
 * Cuts an older file's billing tables down by raw SQL, then reopens it as a new process would, so
 * that the open itself has to repair the structure. The checks read the tables, columns and
 * indexes back, along with one row written before the open.
 */
#include "legacy_fixture.h"

namespace {

using OnlineBillingStructureTest = LegacySchemaTest;

}  // namespace

// A file written before online billing gets its four tables at the next open, and a table
// of an earlier form receives the columns it lacks with its rows kept.
TEST_F(OnlineBillingStructureTest, AnOlderFileGetsTheBillingTablesAndTheirMissingColumns) {
  makeLegacyFile();
  {
    auto raw = SqliteDatabase::open(path());
    for (const char* t :
         {"cobranca_integracoes", "cobranca_transacoes", "cobranca_contratos_recorrentes", "cliente_gateway_vinculos"})
      raw->execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(t)));
    // Only four columns exist here, so the eight checked after the open must have been added to a
    // table that was already there.
    raw->execute(
        QStringLiteral("CREATE TABLE cobranca_integracoes (id TEXT PRIMARY KEY, empresa_id TEXT NOT NULL, "
                       "provedor TEXT NOT NULL, api_key TEXT)"));
    // The insert names no columns, so its values must keep the order of the CREATE TABLE above.
    raw->execute(QStringLiteral("INSERT INTO cobranca_integracoes VALUES ('g1', 'emp-1', 'ASAAS', 'k')"));
    raw->close();
  }
  auto db = openAsNewProcess();
  for (const char* t : {"cobranca_transacoes", "cobranca_contratos_recorrentes", "cliente_gateway_vinculos"})
    EXPECT_TRUE(hasTable(*db, QString::fromLatin1(t))) << t;
  for (const char* c : {"ativo", "ambiente", "provedor_padrao_pix", "provedor_padrao_recorrencia", "webhook_token",
                        "configuracoes_extras_json", "criado_em", "atualizado_em"})
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("cobranca_integracoes"), QString::fromLatin1(c))) << c;
  const DbRow r = db->rawQuery(QStringLiteral("SELECT * FROM cobranca_integracoes WHERE id = 'g1'")).value(0);
  EXPECT_EQ(r.value("api_key").toString(), "k");
  // The row was written without this column, so its value can only come from the open.
  EXPECT_EQ(r.value("ambiente").toString(), "PRODUCAO");
  EXPECT_EQ(r.value("provedor_padrao_pix").toInt(), 0);
  const QStringList estrutura = structure(*db);
  for (const char* idx : {"idx_cgv_cliente", "idx_cgv_remote", "idx_cobranca_tx_cr", "idx_contrato_rec_venc"})
    EXPECT_TRUE(estrutura.contains(QStringLiteral("index ") + QLatin1String(idx))) << idx;
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}
