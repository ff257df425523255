// A cancellation whose process is killed half-way is finished by the next attempt without
// giving stock or cash back twice.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include "cancelamento_venda_fixture.h"
#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/sqlite/sqlite_database.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

const char* const kQuedaDbEnv = "BALCORA_CANCELAMENTO_QUEDA_DB";
const char* const kQuedaVendaEnv = "BALCORA_CANCELAMENTO_QUEDA_VENDA";
const char* const kQuedaCaixaEnv = "BALCORA_CANCELAMENTO_QUEDA_CAIXA";

// Run by the parent in a child process of this same test program: cancels the sale and
// stops for good once the stock is back, waiting to be killed.
TEST(CancelamentoQuedaFilho, CancelsUntilKilled) {
  const QString path = qEnvironmentVariable(kQuedaDbEnv);
  if (path.isEmpty()) GTEST_SKIP() << "só roda como processo filho do teste de queda";
  auto db = DatabaseHelper::openLocal(path);
  SyncOutboxRepository fila(Clock::system());
  OutboxDeTeste outbox([&fila](DatabaseExecutor& tx, const OutboxDeTeste::Entrada& en) {
    SyncOutboxEvento e;
    e.entity = en.entity;
    e.entityId = en.entityId;
    e.operation = en.operation;
    e.payload = en.row;
    fila.enqueueInTransaction(tx, e);
  });
  CancellationOrchestrator::Dependencias d;
  d.database = db;
  d.outbox = &outbox;
  d.nomeTerminal = [] { return QStringLiteral("Caixa 7"); };
  CancellationOrchestrator o(d);
  UsuarioModel op;
  op.id = QStringLiteral("u-op");
  op.nome = QStringLiteral("Olga Operadora");
  const QString motivo = QStringLiteral("Cliente desistiu");
  o.executarCancelamento(qEnvironmentVariable(kQuedaCaixaEnv),
                         o.montarPlanoCancelamento(qEnvironmentVariable(kQuedaVendaEnv)), motivo, motivo, op,
                         std::nullopt, [](const CancellationProgressEvent& e) {
                           if (e.etapaAtual && e.etapaAtual->type == TipoEtapaCancelamentoVenda::STOCK_REVERSAL &&
                               e.etapaAtual->status == StatusEtapaCancelamentoVenda::SUCCESS) {
                             std::puts("ESTOQUE_DEVOLVIDO");
                             std::fflush(stdout);
                             for (;;) QThread::sleep(1);
                           }
                           return true;
                         });
}

class CancelamentoQuedaTest : public CancelamentoFixture {};

TEST_F(CancelamentoQuedaTest, AKilledRunIsFinishedWithoutReturningAnythingTwice) {
  const VendaModel v = vender();
  ASSERT_DOUBLE_EQ(estoque("p1"), 8);
  const qint64 esperadoAntes = contar("SELECT valor_esperado_centavos FROM caixas WHERE id = ?", {caixa});

  QProcess filho;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(kQuedaDbEnv), dir_.filePath(QStringLiteral("pdv.db")));
  env.insert(QString::fromLatin1(kQuedaVendaEnv), v.id);
  env.insert(QString::fromLatin1(kQuedaCaixaEnv), caixa);
  filho.setProcessEnvironment(env);
  filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=CancelamentoQuedaFilho.*")});
  ASSERT_TRUE(filho.waitForStarted(10000));
  bool devolveu = false;
  QByteArray saida;
  for (int i = 0; i < 300 && !devolveu; ++i) {
    filho.waitForReadyRead(200);
    saida += filho.readAllStandardOutput();
    devolveu = saida.contains("ESTOQUE_DEVOLVIDO");
  }
  ASSERT_TRUE(devolveu) << "o processo filho não chegou a devolver o estoque: " << saida.toStdString()
                        << filho.readAllStandardError().toStdString();
  filho.kill();  // SIGKILL: no unwinding, nothing of its own closed
  ASSERT_TRUE(filho.waitForFinished(10000));

  // what the killed run left: the stock back, its record still PROCESSING, the cash not yet
  EXPECT_DOUBLE_EQ(estoque("p1"), 10);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sale_cancellations WHERE sale_id = ? AND status = 'PROCESSING'", {v.id}), 1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM movimentacoes_caixa WHERE tipo = 'DEVOLUCAO'"), 0);
  EXPECT_EQ(statusVenda(v.id), QStringLiteral("FINALIZADA"));

  // started again at once, it is taken as still going on
  {
    CancellationOrchestrator o(deps());
    EXPECT_THROW(executar(o, v.id), AppException);
  }
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sale_cancellations WHERE sale_id = ?", {v.id}), 1);

  // once it has been silent for longer than a step may take, the next attempt finishes it
  ManualClock depois(QDateTime::currentDateTimeUtc().addSecs(600));
  auto d = deps();
  d.clock = &depois;
  CancellationOrchestrator o(d);
  const CancelamentoVendaModel r = executar(o, v.id);
  EXPECT_EQ(r.status, StatusCancelamentoVenda::COMPLETED);
  const auto e = etapasPorTipo(r.id);
  EXPECT_EQ(e.value("STOCK_REVERSAL").value("status").toString(), QStringLiteral("SKIPPED"));
  EXPECT_EQ(e.value("CASH_REVERSAL").value("status").toString(), QStringLiteral("SUCCESS"));
  EXPECT_DOUBLE_EQ(estoque("p1"), 10);
  EXPECT_DOUBLE_EQ(estoque("p2"), 10);
  EXPECT_EQ(
      contar("SELECT COUNT(*) FROM movimentacoes_estoque WHERE venda_id = ? AND tipo = 'CANCELAMENTO_VENDA'", {v.id}),
      2);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM movimentacoes_caixa WHERE tipo = 'DEVOLUCAO'"), 1);
  EXPECT_EQ(contar("SELECT valor_esperado_centavos FROM caixas WHERE id = ?", {caixa}), esperadoAntes - 2500);
  EXPECT_EQ(statusVenda(v.id), QStringLiteral("CANCELADA"));
  // the killed run's stock movements reached the outbox with it
  EXPECT_EQ(naFilaCom("movimentacoes_estoque", "CANCELAMENTO_VENDA"), 2);
}

}  // namespace
