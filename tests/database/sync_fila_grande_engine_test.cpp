// A backlog leaves in the cycles its size needs, whatever the engine's statement limits: a
// thousand and ten thousand queued changes of several entities go out in one real cycle on its
// worker thread, every batch accepted, none failing, while a save merged into a queued change
// during the cycle still leaves with its newest values. The terminal on the engine under test,
// against the central server's stand-in.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <chrono>
#include <thread>

#include "banco_do_programa.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "doubles/central_server_processo.h"
#include "models/cliente_model.h"
#include "repositories/cliente_repository.h"
#include "scratch_databases.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"
#include "terminais_na_central.h"

namespace {

struct MotorFila {
  std::string nome;
  DatabaseType tipo;
};
void PrintTo(const MotorFila& m, std::ostream* os) { *os << m.nome; }

class SyncFilaGrandeEngineTest : public ::testing::TestWithParam<MotorFila> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    ProtecaoSegredos::setPassphrase("frase-de-teste-da-fila");
    servidor_ = std::make_unique<CentralServerProcesso>(dir_.filePath("central.db"));
    servidor_->iniciar();
    a_.db = abrirTerminalNaCentral(GetParam().tipo, dir_, "a", servidor_->baseUrl());
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(a_, "a", breaker_));
  }
  void TearDown() override {
    fecharTerminaisNaCentral({&a_});
    servidor_.reset();
    DatabaseHelper::instance().close();
  }

  // `n` changes queued as their writers queue them: customers, categories, suppliers and stock
  // movements, one transaction a thousand
  void enfileirar(int n, const QString& pre) {
    const auto preparo = preparoDoTeste();
    for (int inicio = 0; inicio < n; inicio += 1000) {
      a_.db->transaction([&](DatabaseTransaction& tx) {
        for (int i = inicio; i < std::min(n, inicio + 1000); ++i) {
          const QString id = pre + QStringLiteral("-%1").arg(i);
          switch (i % 4) {
            case 0:
              a_.fila->adicionarOutbox(tx, "clientes", id, "INSERT",
                                       {{"id", id}, {"nome", "Cliente " + id}, {"version", 1}}, 1);
              break;
            case 1:
              a_.fila->adicionarOutbox(tx, "categorias", id, "INSERT",
                                       {{"id", id}, {"nome", "Categoria " + id}, {"version", 1}}, 1);
              break;
            case 2:
              a_.fila->adicionarOutbox(tx, "fornecedores", id, "INSERT",
                                       {{"id", id}, {"nome_fantasia", "Fornecedor " + id}, {"version", 1}}, 1);
              break;
            default:
              a_.fila->adicionarOutbox(tx, "movimentacoes_estoque", id, "INSERT",
                                       {{"id", id},
                                        {"produto_id", pre + "-prod"},
                                        {"tipo", "ENTRADA"},
                                        {"quantidade", 1.0},
                                        {"motivo", "Compra"},
                                        {"data_hora", "2026-12-10T15:00:00.000Z"}},
                                       1);
          }
        }
      });
    }
  }

  QTemporaryDir dir_;
  std::unique_ptr<CentralServerProcesso> servidor_;
  SyncCircuitBreaker breaker_{Clock::system()};
  TerminalNaCentral a_;
};

TEST_P(SyncFilaGrandeEngineTest, ABacklogOfThousandsLeavesInOneCycleWithoutAFailedBatch) {
  for (const int n : {1000, 10000}) {
    SCOPED_TRACE(n);
    const QString pre = UuidUtil::v4().left(8) + QStringLiteral("-%1").arg(n);
    // a customer of the shop whose creation waits in the queue with the rest
    ClienteModel cliente;
    cliente.id = cliente.syncId = pre + "-cliente";
    cliente.nome = "Rosa 0";
    {
      const auto ato = EscopoDeOperacao::concedido({QStringLiteral("CUSTOMER_MANAGE")});
      ClienteRepository(a_.db, *a_.fila).insert(cliente);
    }
    ASSERT_NO_FATAL_FAILURE(enfileirar(n, pre));
    const int antes = static_cast<int>(servidor_->mudancas(a_.sync->tenantId()).size());
    {
      const auto ato = EscopoDeOperacao::concedido({QStringLiteral("COMPANY_MANAGE")});
      a_.sync->limparLogs();
    }

    a_.sync->sincronizarCompleto();
    // the customer's screen saves while the cycle sends: the newest name must still leave
    int gravacoes = 0;
    QElapsedTimer espera;
    espera.start();
    while (!a_.sync->sincronizando() && espera.elapsed() < 5000)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    while (a_.sync->sincronizando() && espera.elapsed() < 240000) {
      ClienteModel c =
          ClienteModel::fromMap(a_.db->rawQuery("SELECT * FROM clientes WHERE id = ?", {cliente.id}).first());
      c.nome = QStringLiteral("Rosa %1").arg(++gravacoes);
      const auto ato = EscopoDeOperacao::concedido({QStringLiteral("CUSTOMER_MANAGE")});
      ASSERT_EQ(ClienteRepository(a_.db, *a_.fila).update(c), 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    a_.sync->aguardarCiclo();
    const QStringList logs = a_.sync->logs();
    EXPECT_EQ(logs.filter(QStringLiteral("Sistema sincronizado com o servidor central")).size(), 1)
        << logs.join('\n').toStdString();
    EXPECT_TRUE(logs.filter(QStringLiteral("[PUSH][EXCEÇÃO]")).isEmpty()) << logs.join('\n').toStdString();
    EXPECT_TRUE(logs.filter(QStringLiteral("Expression tree")).isEmpty());
    // every queued change left in this one cycle; a save made after its batch was read waits
    EXPECT_GE(static_cast<int>(servidor_->mudancas(a_.sync->tenantId()).size()) - antes, n);
    const int restantes =
        a_.db->firstIntValue("SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED' AND entity <> 'clientes'")
            .value_or(-1);
    EXPECT_EQ(restantes, 0);
    EXPECT_EQ(a_.db->firstIntValue("SELECT COUNT(*) FROM sync_outbox WHERE attempts > 0").value_or(-1), 0);

    // the next push takes the last save made during the cycle
    a_.db->execute("UPDATE sync_outbox SET next_attempt_at = NULL");
    ASSERT_TRUE(a_.sync->executarPush()) << a_.sync->logs().join('\n').toStdString();
    QString noServidor;
    for (const QVariant& v : servidor_->linhas(a_.sync->tenantId(), "clientes"))
      if (v.toMap().value("id").toString() == cliente.id) noServidor = v.toMap().value("nome").toString();
    EXPECT_EQ(noServidor, QStringLiteral("Rosa %1").arg(gravacoes));
    EXPECT_GT(gravacoes, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Motores, SyncFilaGrandeEngineTest,
                         ::testing::Values(MotorFila{"sqlite", DatabaseType::sqlite},
                                           MotorFila{"postgresql", DatabaseType::postgresql},
                                           MotorFila{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
