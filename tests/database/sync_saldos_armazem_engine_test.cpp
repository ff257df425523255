// Two terminals each make the first balance of one product in one warehouse, each under an id
// of its own, and synchronise through the central server's stand-in: a balance is derived from
// the ledger on every terminal, so each keeps one balance row of the pair, moved by the other's
// movements, and a balance row arriving from the server (an older terminal that sent them) sets
// nothing. The first terminal's database is on every engine, the second a local file.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "banco_do_programa.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "doubles/central_server_processo.h"
#include "repositories/configuracao_repository.h"
#include "repositories/estoque_repository.h"
#include "scratch_databases.h"
#include "services/sync_service/dispositivo_local.h"
#include "services/sync_service/sync_circuit_breaker.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/sync_service/sync_service.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"
#include "terminais_na_central.h"

namespace {

struct MotorSaldos {
  std::string nome;
  DatabaseType tipo;
};

void PrintTo(const MotorSaldos& m, std::ostream* os) { *os << m.nome; }

using TerminalSaldos = TerminalNaCentral;

class SyncSaldosArmazemEngineTest : public ::testing::TestWithParam<MotorSaldos> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    ProtecaoSegredos::setPassphrase("frase-de-teste-dos-saldos");
    servidor_ = std::make_unique<CentralServerProcesso>(dir_.filePath("central.db"));
    servidor_->iniciar();
    a_.db = abrirTerminalNaCentral(GetParam().tipo, dir_, "a", servidor_->baseUrl());
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(a_, "a", breaker_));
    b_.db = abrirTerminalNaCentral(DatabaseType::sqlite, dir_, "b", servidor_->baseUrl());
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(b_, "b", breaker_));
    // the store, its warehouse and the product are on both terminals under the same ids
    const QString pre = UuidUtil::v4().left(8);
    loja_ = pre + QStringLiteral("-loja");
    armazem_ = pre + QStringLiteral("-arm");
    produto_ = pre + QStringLiteral("-prod");
    for (TerminalSaldos* t : {&a_, &b_})
      semearLojaArmazemProduto(*t->db, loja_, armazem_, produto_, "Loja " + pre, "Produto " + produto_);
    // the writes under test start here: each goes out with its row, on either terminal
    guardaA_.armar(a_.db);
    guardaB_.armar(b_.db);
  }
  void TearDown() override {
    guardaA_.verificar();
    guardaB_.verificar();
    fecharTerminaisNaCentral({&a_, &b_});
    servidor_.reset();
    DatabaseHelper::instance().close();
  }

  void empurrar(TerminalSaldos& t) {
    ASSERT_NO_FATAL_FAILURE(empurrarNaCentral(t, relogio_));
    ASSERT_EQ(t.db->firstIntValue("SELECT COUNT(*) FROM sync_outbox WHERE status != 'SYNCED'").value_or(-1), 0)
        << t.sync->logs().join('\n').toStdString();
  }
  void puxarAteOFim(TerminalSaldos& t) { puxarAteOFimNaCentral(t, *servidor_, relogio_); }
  // one balance row of the pair, equal to the warehouse's ledger and to the product's total
  void confere(TerminalSaldos& t, const char* nome, double esperado) {
    SCOPED_TRACE(nome);
    const DbRows saldos = t.db->rawQuery(
        "SELECT quantidade FROM armazem_estoque_saldos WHERE armazem_id = ? AND produto_id = ?", {armazem_, produto_});
    ASSERT_EQ(saldos.size(), 1) << t.sync->logs().join('\n').toStdString();
    EXPECT_DOUBLE_EQ(saldos.first().value("quantidade").toDouble(), esperado);
    // the ledger replayed: a count sets the balance, every other row moves it
    double livro = 0;
    for (const DbRow& m : t.db->rawQuery("SELECT tipo, quantidade FROM movimentacoes_estoque WHERE armazem_id = ? AND "
                                         "produto_id = ? ORDER BY data_hora, id",
                                         {armazem_, produto_}))
      livro = m.value("tipo").toString() == "AJUSTE" ? m.value("quantidade").toDouble()
                                                     : livro + m.value("quantidade").toDouble();
    EXPECT_DOUBLE_EQ(livro, esperado);
    const DbRows total = t.db->rawQuery("SELECT estoque FROM produtos WHERE id = ?", {produto_});
    EXPECT_DOUBLE_EQ(total.first().value("estoque").toDouble(), esperado);
  }

  QTemporaryDir dir_;
  std::unique_ptr<CentralServerProcesso> servidor_;
  ManualClock relogio_;
  SyncCircuitBreaker breaker_{relogio_};
  TerminalSaldos a_, b_;
  GuardaDoTeste guardaA_, guardaB_;
  QString loja_, armazem_, produto_;
};

TEST_P(SyncSaldosArmazemEngineTest, FirstBalancesOfOnePairOnTwoTerminalsStayOneRowEqualToTheLedger) {
  {
    // each terminal's stock screen, in the act its manual entry asks
    const EscopoDeOperacao ato = EscopoDeOperacao::concedido(
        {QStringLiteral("STOCK_MANUAL_ADJUST")}, QStringLiteral("lançar entradas e saídas manuais de estoque"));
    ASSERT_TRUE(EstoqueRepository(a_.db, *a_.fila)
                    .registrarMovimentacaoManual(produto_, TipoMovimentacaoEstoque::ENTRADA, 5, "Compra", loja_));
    ASSERT_TRUE(EstoqueRepository(b_.db, *b_.fila)
                    .registrarMovimentacaoManual(produto_, TipoMovimentacaoEstoque::ENTRADA, 7, "Compra", loja_));
  }
  const auto idDoSaldo = [&](TerminalSaldos& t) {
    return t.db
        ->rawQuery("SELECT id FROM armazem_estoque_saldos WHERE armazem_id = ? AND produto_id = ?",
                   {armazem_, produto_})
        .value(0)
        .value("id")
        .toString();
  };
  const QString saldoDeA = idDoSaldo(a_);
  ASSERT_FALSE(saldoDeA.isEmpty());
  ASSERT_NE(saldoDeA, idDoSaldo(b_));

  // an older terminal that sent its balance rows: one of the pair under a new id and a figure
  // no ledger holds
  {
    const auto preparo = preparoDoTeste();
    b_.db->transaction([&](DatabaseTransaction& tx) {
      b_.fila->adicionarOutbox(tx, "armazem_estoque_saldos", UuidUtil::v7(), "INSERT",
                               {{"id", UuidUtil::v7()},
                                {"empresa_id", "empresa-principal"},
                                {"filial_id", loja_},
                                {"armazem_id", armazem_},
                                {"produto_id", produto_},
                                {"quantidade", 999.0},
                                {"atualizado_em", "2026-12-02T08:00:00.000Z"}},
                               1);
    });
  }

  ASSERT_NO_FATAL_FAILURE(empurrar(a_));
  ASSERT_NO_FATAL_FAILURE(empurrar(b_));
  ASSERT_NO_FATAL_FAILURE(puxarAteOFim(a_));
  ASSERT_NO_FATAL_FAILURE(puxarAteOFim(b_));
  confere(a_, "a", 12);
  confere(b_, "b", 12);
  // each keeps its own row, moved by the other's movement
  EXPECT_EQ(idDoSaldo(a_), saldoDeA);

  // a count on one terminal sets the balance on both
  {
    const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("STOCK_BALANCE_EDIT")},
                                                             QStringLiteral("alterar diretamente o saldo de estoque"));
    ASSERT_TRUE(EstoqueRepository(b_.db, *b_.fila)
                    .registrarMovimentacaoManual(produto_, TipoMovimentacaoEstoque::AJUSTE, 10, "Contagem", loja_));
  }
  ASSERT_NO_FATAL_FAILURE(empurrar(b_));
  ASSERT_NO_FATAL_FAILURE(puxarAteOFim(a_));
  confere(a_, "a depois da contagem", 10);
  confere(b_, "b depois da contagem", 10);
}

INSTANTIATE_TEST_SUITE_P(Motores, SyncSaldosArmazemEngineTest,
                         ::testing::Values(MotorSaldos{"sqlite", DatabaseType::sqlite},
                                           MotorSaldos{"postgresql", DatabaseType::postgresql},
                                           MotorSaldos{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
