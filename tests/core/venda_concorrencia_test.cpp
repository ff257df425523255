// Two programs selling at once on one local file, each a seller with its own cart in the
// same cash session, and the numbering row every sale takes its number from.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/local_database_check.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/utils/clock.h"
#include "doubles/outbox_teste.h"
#include "repositories/numeracao_vendas.h"
#include "repositories/venda_repository.h"
#include "services/sync_service/sync_outbox_repository.h"
#include "venda_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include "support/preparo_do_teste.h"

namespace {

const char* const kDbEnv = "BALCORA_VENDA_CONCORRENTE_DB";
const char* const kVendedorEnv = "BALCORA_VENDA_CONCORRENTE_VENDEDOR";

int vendasPorProcesso() {
  const int n = qEnvironmentVariableIntValue("BALCORA_VENDAS_CONCORRENTES");
  return n > 0 ? n : 100;
}

VendaItemModel linha(const QString& produto, double qtd, qint64 preco) {
  VendaItemModel i;
  i.produtoId = produto;
  i.codigoProduto = produto;
  i.descricaoProduto = produto;
  i.quantidade = qtd;
  i.precoUnitarioCentavos = preco;
  i.totalCentavos = static_cast<qint64>(qtd * static_cast<double>(preco));
  return i;
}

// Two child programs started together on one file: the open refuses a file whose write lock another
// program keeps past a second, and a loaded machine stretches the other's start-up checks beyond
// that. A child that only needs the file waits for it instead of failing its run.
std::shared_ptr<SqliteDatabase> abrirQuandoLivre(const QString& caminho, int limiteMs = 120000) {
  QElapsedTimer relogio;
  relogio.start();
  for (;;) {
    try {
      return DatabaseHelper::openLocal(caminho);
    } catch (const LocalDatabaseUnavailable& e) {
      if (e.problem() != LocalDatabaseProblem::inUse || relogio.elapsed() > limiteMs) throw;
      QThread::msleep(100);
    }
  }
}

// Run by the parent in a child process of this same test program: one seller's sales, each
// from its own draft, as the counter records them.
TEST(VendaConcorrenteFilho, VendeDoProprioRascunho) {
  const QString path = qEnvironmentVariable(kDbEnv);
  if (path.isEmpty()) GTEST_SKIP() << "só roda como processo filho do teste de concorrência";
  const QString vendedor = qEnvironmentVariable(kVendedorEnv);
  auto db = abrirQuandoLivre(path);
  SyncOutboxRepository fila(Clock::system());
  OutboxDeTeste outbox([&fila](DatabaseExecutor& tx, const OutboxDeTeste::Entrada& en) {
    SyncOutboxEvento e;
    e.entity = en.entity;
    e.entityId = en.entityId;
    e.operation = en.operation;
    e.payload = en.row;
    fila.enqueueInTransaction(tx, e);
  });
  VendaRepository::Dependencias d;
  d.database = db;
  d.outbox = &outbox;
  VendaRepository repo(d);
  for (int n = 0; n < vendasPorProcesso(); ++n) {
    VendaModel v;
    v.id = QStringLiteral("%1-%2").arg(vendedor).arg(n);
    v.itens = {linha(QStringLiteral("conc-a"), 1, 250), linha(QStringLiteral("conc-b"), 2, 250)};
    if (vendedor == QLatin1String("b")) std::reverse(v.itens.begin(), v.itens.end());
    v.subtotalCentavos = v.totalCentavos = 750;
    v.caixaId = QStringLiteral("caixa-conc");
    v.terminalId = vendedor;
    VendaPagamentoModel din;
    din.formaPagamentoNome = QStringLiteral("Dinheiro");
    din.valorCentavos = din.valorRecebidoCentavos = 750;
    try {
      {
        const auto preparo = preparoDoTeste();
        repo.salvarRascunhoVenda(v, false);
      }
      v.pagamentos = {din};
      // the counter's worker writes the sale inside the act granted on the screen
      const EscopoDeOperacao ato =
          EscopoDeOperacao::concedido({QStringLiteral("PDV_FINALIZE_SALE")}, QStringLiteral("finalizar vendas"));
      const VendaModel feita = repo.finalizarVenda(v, true);
      std::printf("VENDIDA %s %s\n", qPrintable(feita.id), qPrintable(feita.numeroVenda));
    } catch (const std::exception& e) {
      std::printf("RECUSADA %s\n", e.what());
    }
    std::fflush(stdout);
  }
}

TEST(VendaConcorrenteTest, DoisProgramasNoMesmoArquivoNaoPerdemNemRepetemVendas) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("pdv.db"));
  {
    auto db = DatabaseHelper::openLocal(path);
    DatabaseMigrations::ensureColumnsExist(*db, true);
    for (const char* p : {"conc-a", "conc-b"}) {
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
      db->insert("caixas", {{"id", "caixa-conc"},
                            {"data_abertura", "2026-01-01T08:00:00.000Z"},
                            {"valor_abertura_centavos", 5000},
                            {"valor_esperado_centavos", 5000},
                            {"status", "ABERTO"},
                            {"filial_id", "filial-matriz"}});
    }
    db->close();
  }
  QList<QProcess*> filhos;
  for (const char* vendedor : {"a", "b"}) {
    auto* filho = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kDbEnv), path);
    env.insert(QString::fromLatin1(kVendedorEnv), QString::fromLatin1(vendedor));
    filho->setProcessEnvironment(env);
    filho->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=VendaConcorrenteFilho.*")});
    ASSERT_TRUE(filho->waitForStarted(10000));
    filhos << filho;
  }
  QStringList confirmadas;
  QByteArray recusas;
  for (QProcess* filho : filhos) {
    ASSERT_TRUE(filho->waitForFinished(180000));
    EXPECT_EQ(filho->exitCode(), 0);
    for (const QByteArray& l : filho->readAllStandardOutput().split('\n')) {
      if (l.startsWith("VENDIDA ")) confirmadas << QString::fromUtf8(l.mid(8)).section(QLatin1Char(' '), 0, 0);
      if (l.startsWith("RECUSADA ")) recusas += l + '\n';
    }
    delete filho;
  }
  EXPECT_TRUE(recusas.isEmpty()) << recusas.left(2000).toStdString();
  const qint64 n = confirmadas.size();
  EXPECT_EQ(n, 2 * vendasPorProcesso());

  auto db = DatabaseHelper::openLocal(path);
  for (const QString& id : confirmadas)
    EXPECT_EQ(db->firstIntValue("SELECT COUNT(*) FROM vendas WHERE id = ? AND status = 'FINALIZADA'", {id}), 1)
        << id.toStdString();
  EXPECT_EQ(db->firstIntValue("SELECT COUNT(*) FROM vendas WHERE status = 'FINALIZADA'"), n);
  EXPECT_EQ(db->firstIntValue("SELECT COUNT(DISTINCT numero_venda) FROM vendas"), n);
  EXPECT_EQ(db->firstIntValue("SELECT COUNT(*) FROM venda_itens"), 2 * n);
  EXPECT_EQ(db->firstIntValue("SELECT COUNT(*) FROM movimentacoes_estoque"), 2 * n);
  EXPECT_DOUBLE_EQ(db->rawQuery("SELECT estoque FROM produtos WHERE id = 'conc-b'").value(0).first().toDouble(),
                   1000000.0 - 2.0 * static_cast<double>(n));
  EXPECT_EQ(db->firstIntValue("SELECT total_dinheiro_centavos FROM caixas WHERE id = 'caixa-conc'"), 750 * n);
  EXPECT_EQ(db->firstIntValue("SELECT valor_esperado_centavos FROM caixas WHERE id = 'caixa-conc'"), 5000 + 750 * n);
  db->close();
}

class NumeracaoVendaTest : public VendaFixture {
 protected:
  // a test of the repository itself: its writes are the subject, as the program's own work
  const EscopoDeOperacao preparo_ = preparoDoTeste();
};

// The numbering row: started once at the greatest number of a file that has none, then
// raised by one statement per number, past any number another road stored; never giving
// a number twice, not even one whose sale was discarded.
TEST_F(NumeracaoVendaTest, NumbersComeFromTheRowAndNeverRepeat) {
  auto inserir = [&](const QString& id, const QString& numero) {
    {
      const auto preparo = preparoDoTeste();
      db()->insert("vendas", {{"id", id},
                              {"numero_venda", numero},
                              {"data_hora", "2026-01-01T10:00:00.000Z"},
                              {"subtotal_centavos", 0},
                              {"total_centavos", 0},
                              {"forma_pagamento", "DINHEIRO"},
                              {"status", "FINALIZADA"}});
    }
  };
  inserir("antiga-1", "000041");
  inserir("antiga-2", "000040");
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas_numeracao"), 0);
  EXPECT_EQ(repo().gerarProximoNumeroVenda(), QStringLiteral("000042"));
  EXPECT_EQ(contar("SELECT ultimo_numero FROM vendas_numeracao WHERE id = 'vendas'"), 42);
  // a sale from the server took the next two numbers: they are skipped
  inserir("do-servidor-1", "000043");
  inserir("do-servidor-2", "000044");
  EXPECT_EQ(repo().gerarProximoNumeroVenda(), QStringLiteral("000045"));
  // a number taken and then dropped (a rolled back sale) is not taken again
  {
    const auto preparo = preparoDoTeste();
    db()->execute("DELETE FROM vendas WHERE numero_venda = '000044'");
  }
  EXPECT_EQ(repo().gerarProximoNumeroVenda(), QStringLiteral("000046"));
  // a take costs the same whatever the file holds: no walk of the number index
  {
    const auto preparo = preparoDoTeste();
    db()->execute("DELETE FROM vendas");
  }
  EXPECT_EQ(repo().gerarProximoNumeroVenda(), QStringLiteral("000047"));
}

// A paired terminal's numbers come from the blocks the central server leased to it, lowest
// block first, six digits, passing over a number another road stored; used up, the file's
// own series goes on; a file without blocks keeps its local sequence.
TEST_F(NumeracaoVendaTest, LeasedBlocksNumberFirstAndTheTerminalsOwnSeriesGoesOnPastThem) {
  auto inserir = [&](const QString& id, const QString& numero) {
    {
      const auto preparo = preparoDoTeste();
      db()->insert("vendas", {{"id", id},
                              {"numero_venda", numero},
                              {"data_hora", "2026-01-01T10:00:00.000Z"},
                              {"subtotal_centavos", 0},
                              {"total_centavos", 0},
                              {"forma_pagamento", "DINHEIRO"},
                              {"status", "FINALIZADA"}});
    }
  };
  inserir("antes-do-pareamento", "000007");
  EXPECT_EQ(repo().gerarProximoNumeroVenda(), QStringLiteral("000008"));  // never paired: the local sequence
  db()->transaction([](DatabaseTransaction& tx) {
    NumeracaoVendas::registrarFaixa(tx, "tenant-a", 1001, 1003);
    NumeracaoVendas::registrarFaixa(tx, "tenant-a", 501, 502);
    NumeracaoVendas::registrarFaixa(tx, "tenant-a", 501, 502);  // the same answer twice adds nothing
  });
  EXPECT_EQ(NumeracaoVendas::numerosRestantes(*db(), "tenant-a"), 5);
  EXPECT_EQ(NumeracaoVendas::numerosRestantes(*db(), "tenant-b"), 0);
  inserir("puxada-de-outro-terminal", "000502");
  EXPECT_EQ(repo().gerarProximoNumeroVenda(), QStringLiteral("000501"));
  EXPECT_EQ(repo().gerarProximoNumeroVenda(), QStringLiteral("001001"));  // 502 is stored: passed over
  EXPECT_EQ(repo().gerarProximoNumeroVenda(), QStringLiteral("001002"));
  EXPECT_EQ(repo().gerarProximoNumeroVenda(), QStringLiteral("001003"));
  EXPECT_EQ(NumeracaoVendas::numerosRestantes(*db(), "tenant-a"), 0);
  // used up while the server is out of reach: the sale is numbered all the same, in the file's
  // own series, never in the six-digit space the server leases to the other terminals
  const QString primeiroDaSerie = repo().gerarProximoNumeroVenda();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-HJ-NP-Z2-9]{6}-000001$")).match(primeiroDaSerie).hasMatch())
      << primeiroDaSerie.toStdString();
  EXPECT_EQ(repo().gerarProximoNumeroVenda(), primeiroDaSerie.left(7) + QStringLiteral("000002"));
  // a new block drops the used-up ones; another company's blocks go when this one records its own
  db()->transaction([](DatabaseTransaction& tx) { NumeracaoVendas::registrarFaixa(tx, "tenant-a", 2001, 2500); });
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas_numeracao_faixas"), 1);
  EXPECT_EQ(repo().gerarProximoNumeroVenda(), QStringLiteral("002001"));
  db()->transaction([](DatabaseTransaction& tx) { NumeracaoVendas::registrarFaixa(tx, "tenant-b", 3001, 3500); });
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas_numeracao_faixas WHERE tenant_id = 'tenant-a'"), 0);
  // blocks that are not ranges of positive numbers are refused, nothing recorded
  for (const auto& [inicio, fim] : {std::pair<qint64, qint64>{0, 10}, {20, 10}, {1, 1'000'000'000'000LL}}) {
    EXPECT_THROW(db()->transaction([&, inicio = inicio, fim = fim](DatabaseTransaction& tx) {
      NumeracaoVendas::registrarFaixa(tx, "tenant-b", inicio, fim);
    }),
                 AppException)
        << inicio << ".." << fim;
  }
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas_numeracao_faixas"), 1);
  // a company change drops them: the local sequence again, where it stood
  db()->transaction([](DatabaseTransaction& tx) { NumeracaoVendas::descartarFaixas(tx); });
  EXPECT_EQ(repo().gerarProximoNumeroVenda(), QStringLiteral("000009"));
}

}  // namespace
