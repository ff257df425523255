// A terminal joining the shop after a product was deleted: the first load leaves the product out,
// and a sale another terminal made of it while offline arrives afterwards. The sale waits for its
// product on the joining terminal (on the engine under test); nothing made up from the sale's line
// is sent, so the product stays whole (barcode, cost, identity) on every terminal and the server.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/database/database_helper.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/uuid_util.h"
#include "scratch_databases.h"
#include "support/test_env.h"
#include "terminais_na_central.h"

namespace {

// Runs one story over a central server process and three terminals: a and c on SQLite, d on the
// engine of the parameter and opened only midway by the test body. Changes are queued in a
// terminal's outbox, empurrar sends them, puxar fetches what the server holds, and the checks read
// the terminals' databases and the server's change log. The order carries the test: c must pull
// the product before a deletes it, and c's sale must stay unsent until d has done its first load.
struct MotorRef {
  std::string nome;
  DatabaseType tipo;
};

// GoogleTest finds this overload through the argument's namespace and prints the engine's name for
// the parameter.
void PrintTo(const MotorRef& m, std::ostream* os) { *os << m.nome; }

class SyncReferenciaAusenteEngineTest : public ::testing::TestWithParam<MotorRef> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // SQLite needs no outside server, so the requirement is asked of the other two engines alone,
    // before any process or terminal is started.
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    ProtecaoSegredos::setPassphrase("frase-de-teste-das-referencias");
    servidor_ = std::make_unique<CentralServerProcesso>(dir_.filePath("central.db"));
    servidor_->iniciar();
    a_.db = abrirTerminalNaCentral(DatabaseType::sqlite, dir_, "a", servidor_->baseUrl());
    // A fatal assertion inside a helper returns from that helper only; the wrapper makes it end
    // SetUp too. The same breaker is handed to all three terminals.
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(a_, "a", breaker_));
    c_.db = abrirTerminalNaCentral(DatabaseType::sqlite, dir_, "c", servidor_->baseUrl());
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(c_, "c", breaker_));
  }
  void TearDown() override {
    // The terminals are closed while the server still exists, so none outlives the process it
    // talks to. DatabaseHelper is a singleton and would otherwise carry its state into the next
    // test.
    fecharTerminaisNaCentral({&a_, &c_, &d_});
    servidor_.reset();
    DatabaseHelper::instance().close();
  }

  // d, fresh, on the engine under test, filled by the first load
  void juntarD() {
    if (GetParam().tipo == DatabaseType::sqlite) {
      d_.db = abrirTerminalNaCentral(DatabaseType::sqlite, dir_, "d", servidor_->baseUrl());
    } else {
      // The settings path is global to the process and applies to QSettings objects created
      // afterwards. It is moved and the key removed before d starts, so that d does not take over
      // a value stored there by an earlier terminal.
      QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs-d"));
      QSettings().remove(DispositivoLocal::kChavePreferencia);
      const DatabaseConfiguration c = ScratchDatabases::migratedCopy(GetParam().tipo, QStringLiteral("ref_ausente"));
      d_.db = std::make_shared<ServerDatabaseProxy>(ScratchDatabases::connect(c), c.describe());
      const auto preparo = preparoDoTeste();
      ConfiguracaoRepository(d_.db).set(QStringLiteral("saas_api_url"), servidor_->baseUrl());
    }
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(d_, "d", breaker_));
    // The streamed query runs only when the load returns false, and shows the error d recorded in
    // sync_state.
    ASSERT_TRUE(SyncBootstrapService::instance().executarBootstrapEmLotes({}, d_.db))
        << d_.db->rawQuery("SELECT last_error FROM sync_state").value(0).value("last_error").toString().toStdString();
  }
  void empurrar(TerminalNaCentral& t) { ASSERT_NO_FATAL_FAILURE(empurrarNaCentral(t, relogio_)); }
  void puxar(TerminalNaCentral& t) { ASSERT_NO_FATAL_FAILURE(puxarAteOFimNaCentral(t, *servidor_, relogio_)); }

  QTemporaryDir dir_;
  std::unique_ptr<CentralServerProcesso> servidor_;
  ManualClock relogio_;
  // Built from relogio_, which therefore has to stay declared above it.
  SyncCircuitBreaker breaker_{relogio_};
  TerminalNaCentral a_, c_, d_;
};

TEST_P(SyncReferenciaAusenteEngineTest, ASaleOfAProductDeletedBeforeTheLoadWaitsAndNothingMadeOfItIsSent) {
  const QString produto = UuidUtil::v7();
  const QVariantMap linha{{"id", produto},
                          {"codigo_interno", "RV-2"},
                          {"codigo_barras", "7890000000819"},
                          {"descricao", "Revista RV-2"},
                          {"preco_custo_centavos", 500},
                          {"preco_venda_centavos", 900},
                          {"estoque", 10.0},
                          {"criado_em", "2027-01-01T08:00:00.000Z"},
                          {"atualizado_em", "2027-01-01T08:00:00.000Z"}};
  // The row and its outbox entry share one transaction and the same map, so neither exists without
  // the other and what is sent equals what is stored.
  a_.db->transaction([&](DatabaseTransaction& tx) {
    const auto preparo = preparoDoTeste();
    tx.insert("produtos", linha);
    a_.fila->adicionarOutbox(tx, "produtos", produto, "INSERT", linha, 1);
  });
  ASSERT_NO_FATAL_FAILURE(empurrar(a_));
  ASSERT_NO_FATAL_FAILURE(puxar(c_));
  // Without the product on c at this point, the last loop could not show that c keeps it whole.
  ASSERT_EQ(c_.db->firstIntValue("SELECT COUNT(*) FROM produtos WHERE id = ?", {produto}), 1);

  // a deletes it; c, offline, sells 3
  a_.db->transaction([&](DatabaseTransaction& tx) {
    const auto preparo = preparoDoTeste();
    // The delete only marks the row, which is why a still has one row to compare at the end.
    tx.rawUpdate("UPDATE produtos SET deletado_em = ?, ativo = 0 WHERE id = ?", {"2027-01-02T08:00:00.000Z", produto});
    a_.fila->adicionarOutbox(tx, "produtos", produto, "DELETE",
                             {{"id", produto}, {"deletado_em", "2027-01-02T08:00:00.000Z"}}, 2);
  });
  ASSERT_NO_FATAL_FAILURE(empurrar(a_));
  const QString venda = UuidUtil::v7();
  // Only the outbox entry is written, with no row in c's vendas. The line sells 3 at 900, hence
  // 2700, and carries the product's code, description and price but neither barcode nor cost: a
  // product built from it would lack both.
  c_.db->transaction([&](DatabaseTransaction& tx) {
    c_.fila->adicionarOutbox(tx, "vendas", venda, "INSERT",
                             {{"id", venda},
                              {"numero_venda", "C-0001"},
                              {"data_hora", "2027-01-02T09:00:00.000Z"},
                              {"status", "FINALIZADA"},
                              {"subtotal_centavos", 2700},
                              {"total_centavos", 2700},
                              {"forma_pagamento", "Dinheiro"},
                              {"itens", QVariantList{QVariantMap{{"id", UuidUtil::v7()},
                                                                 {"produto_id", produto},
                                                                 {"codigo_produto", "RV-2"},
                                                                 {"descricao_produto", "Revista RV-2"},
                                                                 {"quantidade", 3.0},
                                                                 {"preco_unitario_centavos", 900},
                                                                 {"total_centavos", 2700}}}}},
                             1);
  });

  // d joins, then c comes back
  ASSERT_NO_FATAL_FAILURE(juntarD());
  // The count has no filter on deletado_em, so the product must be missing from d even as a
  // deleted row.
  EXPECT_EQ(d_.db->firstIntValue("SELECT COUNT(*) FROM produtos WHERE id = ?", {produto}), 0);
  ASSERT_NO_FATAL_FAILURE(empurrar(c_));
  // Several rounds are needed because each terminal sends before it fetches: what c sends late in
  // one round reaches d in the next, and anything d then made would go out after that.
  for (int rodada = 0; rodada < 3; ++rodada)
    for (TerminalNaCentral* t : {&d_, &a_, &c_}) {
      {
        // The scan queues local rows that are not queued yet, so a product made up on d would
        // surface in the server's log. The inner braces release preparo before the push.
        const auto preparo = preparoDoTeste();
        t->sync->assegurarTodasTabelasLocaisEnfileiradas(*t->db);
      }
      ASSERT_NO_FATAL_FAILURE(empurrar(*t));
      ASSERT_NO_FATAL_FAILURE(puxar(*t));
    }

  // nothing d sent names the product
  for (const QVariant& v : servidor_->mudancas(a_.sync->tenantId())) {
    const QVariantMap m = v.toMap();
    // The insert and the delete sent by a also pass this filter; they are expected and differ from
    // d by their device id.
    if (m.value("entity").toString() != "produtos" || m.value("entity_id").toString() != produto) continue;
    EXPECT_NE(m.value("origin_device_id").toString().toStdString(), d_.sync->deviceId().toStdString())
        << "o terminal d enviou um produto feito da linha da venda";
  }
  // d holds no product made from the line, and its sale waits for it, listed
  EXPECT_EQ(d_.db->firstIntValue("SELECT COUNT(*) FROM produtos WHERE id = ? OR sync_id = ?", {produto, produto}), 0);
  EXPECT_EQ(d_.db->firstIntValue("SELECT COUNT(*) FROM venda_itens WHERE produto_id = ?", {produto}), 0);
  // Exactly one open entry, although d has pulled three times: repeated pulls must not list the
  // same sale again.
  EXPECT_EQ(d_.db->firstIntValue("SELECT COUNT(*) FROM sync_inconsistencias WHERE entity = 'vendas' AND "
                                 "entity_sync_id = ? AND tipo_inconsistencia = 'AGUARDANDO_PAI' AND resolvido = 0",
                                 {venda}),
            1);
  // the product stays whole where it is held
  for (TerminalNaCentral* t : {&a_, &c_}) {
    SCOPED_TRACE(t == &a_ ? "a" : "c");
    const DbRows r =
        t->db->rawQuery("SELECT codigo_barras, preco_custo_centavos, criado_em FROM produtos WHERE id = ?", {produto});
    // Fatal, because first() on an empty result is not valid.
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r.first().value("codigo_barras").toString().toStdString(), "7890000000819");
    EXPECT_EQ(r.first().value("preco_custo_centavos").toLongLong(), 500);
    EXPECT_EQ(r.first().value("criado_em").toString().toStdString(), "2027-01-01T08:00:00.000Z");
  }
}

// The generator's result becomes part of the test name, so each nome must be unique and free of
// spaces and punctuation. MariaDB runs under DatabaseType::mysql.
INSTANTIATE_TEST_SUITE_P(Motores, SyncReferenciaAusenteEngineTest,
                         ::testing::Values(MotorRef{"sqlite", DatabaseType::sqlite},
                                           MotorRef{"postgresql", DatabaseType::postgresql},
                                           MotorRef{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
