// A process killed at random points while it finalises sale after sale leaves, once the
// file is opened again, only whole sales: each with its lines, payments, ledger rows and
// outbox entry, and a healthy file.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/utils/clock.h"
#include "doubles/outbox_teste.h"
#include "repositories/venda_repository.h"
#include "services/sync_service/sync_outbox_repository.h"

#include <gtest/gtest.h>

#include <cstdio>
#include "support/preparo_do_teste.h"

namespace {

// Carries the database path from the parent to the child process. An unset or empty value is how
// the child test recognises an ordinary run of the suite and skips itself.
const char* const kCrashDbEnv = "BALCORA_VENDA_CRASH_DB";

// The line total is cut to whole cents: 0.5 at 250 gives 125. The three lines of a sale are
// therefore 250, 500 and 125, which add up to the 875 used as its total.
VendaItemModel crashItem(const QString& produto, double qtd) {
  VendaItemModel i;
  i.produtoId = produto;
  i.codigoProduto = produto;
  i.descricaoProduto = produto;
  i.quantidade = qtd;
  i.precoUnitarioCentavos = 250;
  i.totalCentavos = static_cast<qint64>(qtd * 250);
  return i;
}

// Run by the parent in a child process of this same test program: sells until killed.
TEST(VendaCrashChild, SellsUntilKilled) {
  const QString path = qEnvironmentVariable(kCrashDbEnv);
  // Without this guard an ordinary run of the whole program would enter the endless loop below and
  // never finish.
  if (path.isEmpty()) GTEST_SKIP() << "só roda como processo filho do teste de queda";
  auto db = DatabaseHelper::openLocal(path);
  SyncOutboxRepository fila(Clock::system());
  VendaRepository::Dependencias d;
  d.database = db;
  OutboxDeTeste outbox([&fila](DatabaseExecutor& tx, const OutboxDeTeste::Entrada& en) {
    SyncOutboxEvento e;
    e.entity = en.entity;
    e.entityId = en.entityId;
    e.operation = en.operation;
    e.payload = en.row;
    fila.enqueueInTransaction(tx, e);
  });
  d.outbox = &outbox;
  VendaRepository repo(d);
  std::puts("PRONTO");
  std::fflush(stdout);
  // There is no exit condition: the loop ends by the parent's kill, or by an exception from the
  // sale, which fails the child.
  for (int n = 0;; ++n) {
    VendaModel v;
    v.itens = {crashItem(QStringLiteral("crash-a"), 1), crashItem(QStringLiteral("crash-b"), 2),
               crashItem(QStringLiteral("crash-a"), 0.5)};
    // 875 is the sum of the three lines and also of the two payments, 375 in cash and 500 on the
    // card.
    v.subtotalCentavos = v.totalCentavos = v.valorRecebidoCentavos = 875;
    v.caixaId = QStringLiteral("caixa-crash");
    VendaPagamentoModel din;
    din.formaPagamentoNome = QStringLiteral("Dinheiro");
    din.valorCentavos = din.valorRecebidoCentavos = 375;
    VendaPagamentoModel cartao;
    cartao.formaPagamentoNome = QStringLiteral("Cartão de Crédito");
    cartao.valorCentavos = cartao.valorRecebidoCentavos = 500;
    // The card part is what makes the one receivable the parent counts for each sale; the cash
    // part makes none.
    cartao.taxaOperadoraCentavos = 20;
    v.pagamentos = {din, cartao};
    {
      // the counter's worker writes the sale inside the act granted on the screen
      const EscopoDeOperacao ato =
          EscopoDeOperacao::concedido({QStringLiteral("PDV_FINALIZE_SALE")}, QStringLiteral("finalizar vendas"));
      repo.finalizarVenda(v, true);
    }
    // Printed only after the sale's call has returned, so the parent can take it as proof of a
    // finished sale. The flush is needed because output to a pipe is buffered and the marker would
    // otherwise stay in this process.
    std::puts("VENDIDA");
    std::fflush(stdout);
  }
}

TEST(VendaCrashTest, AKilledProcessLeavesOnlyWholeSales) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("pdv.db"));
  {
    auto db = DatabaseHelper::openLocal(path);
    // The schema, products and cash session are made once here, before any child starts, so a kill
    // can only fall on the selling and not on this preparation.
    DatabaseMigrations::ensureColumnsExist(*db, true);
    for (const char* p : {"crash-a", "crash-b"}) {
      const auto preparo = preparoDoTeste();
      db->insert("produtos", {{"id", p},
                              {"codigo_interno", p},
                              {"descricao", p},
                              {"estoque", 1000000},
                              {"criado_em", "2026-01-01T00:00:00.000Z"},
                              {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
    }
    {
      const auto preparo = preparoDoTeste();
      db->insert("caixas", {{"id", "caixa-crash"},
                            {"data_abertura", "2026-01-01T08:00:00.000Z"},
                            {"status", "ABERTO"},
                            {"filial_id", "filial-matriz"}});
    }
    db->close();
  }
  qint64 vendasAntes = 0;
  // The six rounds share one file: each child goes on from what the previous kill left, and the
  // checks cover the sales of all rounds so far.
  for (int rodada = 0; rodada < 6; ++rodada) {
    QProcess filho;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kCrashDbEnv), path);
    filho.setProcessEnvironment(env);
    // The filter keeps the child to the selling test. Without it the child would run this test as
    // well and start children of its own.
    filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=VendaCrashChild.*")});
    ASSERT_TRUE(filho.waitForStarted(10000));
    // killed only after a first sale of its own, so a slow machine cannot leave a round empty
    bool vendeu = false;
    // At most 300 waits of 200 ms, about a minute. A marker split between two reads is missed, but
    // the child keeps selling and prints another.
    for (int i = 0; i < 300 && !vendeu; ++i) {
      filho.waitForReadyRead(200);
      vendeu = filho.readAllStandardOutput().contains("VENDIDA") || vendeu;
    }
    ASSERT_TRUE(vendeu) << "o processo filho não chegou a vender";
    // Waits 100 to 499 ms, so that the kill falls at a different point of a sale from round to
    // round.
    QThread::msleep(100 + QRandomGenerator::global()->bounded(400));
    filho.kill();  // SIGKILL: no unwinding, no rollback of its own
    // The child must be gone before the file is opened again, or the counts below could change
    // between one query and the next.
    ASSERT_TRUE(filho.waitForFinished(10000));

    auto db = DatabaseHelper::openLocal(path);
    EXPECT_EQ(db->rawQuery("PRAGMA integrity_check").value(0).first().toString(), QStringLiteral("ok"));
    const qint64 vendas = db->firstIntValue("SELECT COUNT(*) FROM vendas").value_or(0);
    // A strict rise shows that this round's child recorded something.
    EXPECT_GT(vendas, vendasAntes) << "rodada " << rodada << " não gravou venda alguma";
    vendasAntes = vendas;
    // each kind of row, per sale, in its whole number
    const char* const incompletas[] = {
        "SELECT COUNT(*) FROM vendas v WHERE (SELECT COUNT(*) FROM venda_itens i WHERE i.venda_id = v.id) <> 3",
        "SELECT COUNT(*) FROM vendas v WHERE (SELECT COUNT(*) FROM venda_pagamentos p WHERE p.venda_id = v.id) <> 2",
        "SELECT COUNT(*) FROM vendas v WHERE (SELECT COUNT(*) FROM movimentacoes_estoque m WHERE m.venda_id = v.id) "
        "<> 3",
        "SELECT COUNT(*) FROM vendas v WHERE (SELECT COUNT(*) FROM contas_receber c WHERE c.venda_id = v.id) <> 1",
        "SELECT COUNT(*) FROM vendas v WHERE NOT EXISTS (SELECT 1 FROM sync_outbox o WHERE o.entity = 'vendas' AND "
        "o.entity_id = v.id)",
        "SELECT COUNT(*) FROM venda_itens i WHERE NOT EXISTS (SELECT 1 FROM vendas v WHERE v.id = i.venda_id)",
        "SELECT COUNT(*) FROM movimentacoes_estoque m WHERE NOT EXISTS (SELECT 1 FROM vendas v WHERE v.id = "
        "m.venda_id)",
    };
    // A query that gives no value counts as -1 and fails, where a default of 0 would pass
    // unnoticed.
    for (const char* sql : incompletas) EXPECT_EQ(db->firstIntValue(sql).value_or(-1), 0) << sql;
    // the stock moved by exactly what the recorded sales took
    EXPECT_DOUBLE_EQ(db->rawQuery("SELECT estoque FROM produtos WHERE id = 'crash-a'").value(0).first().toDouble(),
                     1000000 - 1.5 * vendas);
    db->close();
  }
}

}  // namespace
