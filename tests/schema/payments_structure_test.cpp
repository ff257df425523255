#include "legacy_fixture.h"

#include "core/database/company_tables.h"

namespace {

using PaymentsStructureTest = LegacySchemaTest;

const char* const kPagTabelasNovas[] = {"cashier_payment_preferences", "payment_terminal_mode_logs", "integration_logs",
                                        "payment_terminals",           "payment_integrations",       "payment_events"};

}  // namespace

// A file written before the payment settings, card machines and logs existed gets them at
// its next open, with the soft-delete columns the audit guard could not add.
TEST_F(PaymentsStructureTest, AnOlderFileGetsThePaymentTables) {
  makeLegacyFile();
  {
    auto raw = SqliteDatabase::open(path());
    for (const char* t : kPagTabelasNovas)
      raw->execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(t)));
    raw->close();
  }
  auto db = openAsNewProcess();
  for (const char* t : kPagTabelasNovas) EXPECT_TRUE(hasTable(*db, QString::fromLatin1(t))) << t;
  for (const char* c : {"deletado_em", "motivo_exclusao", "deletado_por", "atualizado_por", "sync_id"})
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("payment_terminals"), QString::fromLatin1(c))) << c;
  const QStringList estrutura = structure(*db);
  for (const char* c : {"id", "empresa_id", "caixa_id", "tipo_forma", "terminal_id_preferido", "fallback_automatico",
                        "criado_em", "atualizado_em"})
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("cashier_payment_preferences"), QString::fromLatin1(c))) << c;
  for (const char* idx :
       {"idx_cashier_payment_pref_caixa_tipo", "idx_payment_events_tx", "idx_payment_terminals_empresa",
        "idx_pt_mode_logs_terminal", "idx_integration_logs_criado", "idx_payment_integrations_empresa"})
    EXPECT_TRUE(estrutura.contains(QStringLiteral("index ") + QLatin1String(idx))) << idx;
  EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT dflt_value FROM pragma_table_info('payment_integrations') WHERE name = "
                                        "'tef_caminho_requisicao'"))
                .first()
                .value(QStringLiteral("dflt_value"))
                .toString(),
            QStringLiteral("'C:\\\\PAYGO\\\\REQ'"));
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  EXPECT_TRUE(CompanyTables::tabelasDaEmpresa().contains(QStringLiteral("payment_terminal_mode_logs")));
  db->close();
}
