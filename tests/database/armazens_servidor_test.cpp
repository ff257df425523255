// The structure on a database shared by several terminals: one balance row per warehouse and
// product (an older database's repeated rows merged by the server's migration run), the structure
// guards run by two fresh terminals at the same moment without failing either, and two fresh
// programs' first fiscal operation at once.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/database/services/database_migration_manager.h"
#include "core/database/sqlite/sqlite_database.h"
#include "dois_terminais.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "repositories/natureza_operacao_repository.h"
#include "scratch_databases.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"

namespace {

class ArmazensServidorTest : public ::testing::TestWithParam<DatabaseType> {
 protected:
  // the engine's own SQL is the subject: the test holds its operation for its life
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  void SetUp() override { BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam())); }
};

// A database migrated before the key: two terminals had each inserted the first balance of a
// product. The next migration run sums the repeated rows into the oldest, makes the key, and the
// server itself then refuses a second row; a later run changes nothing.
TEST_P(ArmazensServidorTest, RepeatedBalanceRowsAreMergedAndTheKeyMade) {
  auto c = ScratchDatabases::connect(ScratchDatabases::migratedCopy(GetParam(), QStringLiteral("saldo_unico")));
  c->execute(GetParam() == DatabaseType::postgresql
                 ? QStringLiteral("DROP INDEX uq_armazem_saldos_armazem_produto")
                 : QStringLiteral("DROP INDEX uq_armazem_saldos_armazem_produto ON armazem_estoque_saldos"));
  const struct {
    const char* id;
    const char* armazem;
    const char* produto;
    double quantidade;
    const char* quando;
  } linhas[] = {
      {"s1", "arm-1", "p1", 2.5, "2026-12-01T10:00:00.000Z"}, {"s2", "arm-1", "p1", 3, "2026-12-01T10:05:00.000Z"},
      {"s0", "arm-1", "p1", -1, "2026-12-01T09:00:00.000Z"},  {"s3", "arm-1", "p2", 7, "2026-12-01T10:00:00.000Z"},
      {"s4", "arm-2", "p1", 4, "2026-12-01T10:00:00.000Z"},
  };
  for (const auto& l : linhas)
    c->insert(QStringLiteral("armazem_estoque_saldos"), {{"id", QString::fromLatin1(l.id)},
                                                         {"empresa_id", "emp"},
                                                         {"filial_id", "loja"},
                                                         {"armazem_id", QString::fromLatin1(l.armazem)},
                                                         {"produto_id", QString::fromLatin1(l.produto)},
                                                         {"quantidade", l.quantidade},
                                                         {"atualizado_em", QString::fromLatin1(l.quando)}});

  DatabaseMigrationManager::instance().migrateAll(*c, c->dialect());
  const auto linha = [&](const char* armazem, const char* produto) {
    return c->rawQuery(QStringLiteral("SELECT id, quantidade, atualizado_em FROM armazem_estoque_saldos WHERE "
                                      "armazem_id = ? AND produto_id = ?"),
                       {QString::fromLatin1(armazem), QString::fromLatin1(produto)});
  };
  const DbRows p1 = linha("arm-1", "p1");
  ASSERT_EQ(p1.size(), 1);
  EXPECT_EQ(p1.first().value("id").toString(), QStringLiteral("s0"));  // the oldest id keeps the sum
  EXPECT_DOUBLE_EQ(p1.first().value("quantidade").toDouble(), 4.5);
  EXPECT_EQ(p1.first().value("atualizado_em").toString(), QStringLiteral("2026-12-01T10:05:00.000Z"));
  EXPECT_DOUBLE_EQ(linha("arm-1", "p2").value(0).value("quantidade").toDouble(), 7);
  EXPECT_DOUBLE_EQ(linha("arm-2", "p1").value(0).value("quantidade").toDouble(), 4);
  EXPECT_EQ(
      c->rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM armazem_estoque_saldos")).value(0).value("n").toLongLong(),
      3);
  // the key stands: a second row of a pair is refused by the server, an insert-or-ignore skips it
  EXPECT_ANY_THROW(c->insert(QStringLiteral("armazem_estoque_saldos"), {{"id", "s9"},
                                                                        {"empresa_id", "emp"},
                                                                        {"filial_id", "loja"},
                                                                        {"armazem_id", "arm-1"},
                                                                        {"produto_id", "p1"},
                                                                        {"quantidade", 1.0},
                                                                        {"atualizado_em", "x"}}));
  c->insert(QStringLiteral("armazem_estoque_saldos"),
            {{"id", "s9"},
             {"empresa_id", "emp"},
             {"filial_id", "loja"},
             {"armazem_id", "arm-1"},
             {"produto_id", "p1"},
             {"quantidade", 1.0},
             {"atualizado_em", "x"}},
            ConflictAlgorithm::Ignore);
  EXPECT_EQ(linha("arm-1", "p1").size(), 1);
  // a second run finds the key and changes nothing
  DatabaseMigrationManager::instance().migrateAll(*c, c->dialect());
  EXPECT_DOUBLE_EQ(linha("arm-1", "p1").value(0).value("quantidade").toDouble(), 4.5);
}

// Two terminals opening a new server database at the same moment both run the stores' and
// warehouses' guards: neither fails, and the structure is there once.
TEST_P(ArmazensServidorTest, TwoTerminalsRunningTheWarehouseGuardsAtOnceBothSucceed) {
  int falhas = 0;
  for (int rodada = 0; rodada < 5; ++rodada) {
    SCOPED_TRACE("rodada " + std::to_string(rodada));
    const DatabaseConfiguration cfg = ScratchDatabases::fresh(GetParam(), QStringLiteral("guardas_%1").arg(rodada));
    auto terminal = [&] {
      return std::make_shared<ServerDatabaseProxy>(ScratchDatabases::connect(cfg), cfg.describe());
    };
    const std::shared_ptr<Database> a = terminal(), b = terminal();
    a->execute(QStringLiteral("CREATE TABLE produtos (id TEXT PRIMARY KEY, estoque REAL, deletado_em TEXT)"));
    a->execute(QStringLiteral("CREATE TABLE vendas (id TEXT PRIMARY KEY, status TEXT)"));
    a->execute(QStringLiteral("CREATE TABLE movimentacoes_estoque (id TEXT PRIMARY KEY, produto_id TEXT)"));
    std::mutex m;
    QStringList erros;
    emDoisTerminais(a, b, [&](const std::shared_ptr<Database>& d, int) {
      try {
        DatabaseMigrations::garantirEstruturaFiliais(*d);
      } catch (const std::exception& e) {
        std::lock_guard lock(m);
        erros << QString::fromUtf8(e.what());
      }
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QStringLiteral(" | ")).toStdString();
    if (!erros.isEmpty()) ++falhas;
    EXPECT_EQ(a->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM armazens")).value_or(-1), 1);
    EXPECT_EQ(a->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM motivos_ajuste_estoque")).value_or(-1), 8);
    a->close();
    b->close();
  }
  EXPECT_EQ(falhas, 0);
}

std::string motorArmazens(const ::testing::TestParamInfo<DatabaseType>& info) {
  return info.param == DatabaseType::postgresql ? "postgresql" : "mariadb";
}

INSTANTIATE_TEST_SUITE_P(Servers, ArmazensServidorTest,
                         ::testing::Values(DatabaseType::postgresql, DatabaseType::mysql), motorArmazens);

}  // namespace

// Two fresh programs on one database released together into their first fiscal operation: the
// fiscal guard's tables and indexes made once (the second waits for the first on a server) and
// the company's fiscal settings written once by whichever comes first, the other updating them.

namespace {

const char* const kMotor2p = "BALCORA_GUARDA2P_MOTOR";
const char* const kBanco2p = "BALCORA_GUARDA2P_BANCO";
const char* const kSinal2p = "BALCORA_GUARDA2P_SINAL";
constexpr int kEmpresas2p = 12;

std::shared_ptr<Database> abrir2p(DatabaseType tipo, const QString& banco) {
  if (tipo == DatabaseType::sqlite) return SqliteDatabase::open(banco);
  DatabaseConfiguration c = ScratchDatabases::shared(tipo);
  c.database = banco;
  return std::make_shared<ServerDatabaseProxy>(ScratchDatabases::connect(c), c.describe());
}

void esperarSinal2p(const QString& pasta, const char* nome) {
  while (!QFile::exists(QDir(pasta).filePath(QString::fromLatin1(nome)))) QThread::usleep(200);
}

void dizer2p(const char* linha) {
  std::printf("%s\n", linha);
  std::fflush(stdout);
}

}  // namespace

// Run by the parent in a child process of this same test program.
TEST(GuardasDoisProgramasFilho, PrimeiraOperacaoFiscal) {
  const QString motor = qEnvironmentVariable(kMotor2p);
  if (motor.isEmpty()) GTEST_SKIP() << "só roda como processo filho do teste dos dois programas";
  const DatabaseType tipo = DatabaseTypes::fromCode(motor);
  const QString pasta = qEnvironmentVariable(kSinal2p);
  auto db = abrir2p(tipo, qEnvironmentVariable(kBanco2p));
  const auto tentar = [&](const QString& empresa) {
    try {
      FiscalConfigRepository(db).obterOuCriarPadrao(empresa);
    } catch (const std::exception& e) {
      std::printf("ERRO %s: %s\n", qPrintable(empresa), e.what());
      std::fflush(stdout);
    }
  };
  dizer2p("PRONTO");
  esperarSinal2p(pasta, "um");
  tentar(QStringLiteral("emp-2p-0"));  // the guard's first run, then the first save
  dizer2p("ESTRUTURA");
  esperarSinal2p(pasta, "dois");
  for (int i = 1; i < kEmpresas2p; ++i) tentar(QStringLiteral("emp-2p-%1").arg(i));
  dizer2p("FIM");
}

class GuardasDoisProgramasTest : public ::testing::TestWithParam<DatabaseType> {
 protected:
  // the engine's own SQL is the subject: the test holds its operation for its life
  const EscopoDeOperacao preparo_ = preparoDoTeste();
};

TEST_P(GuardasDoisProgramasTest, FirstFiscalOperationOfTwoFreshProgramsAtOnceNeitherFails) {
  const DatabaseType tipo = GetParam();
  if (tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(tipo));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QString banco;
  if (tipo == DatabaseType::sqlite) {
    banco = dir.filePath(QStringLiteral("pdv.db"));
    BancoModelo::usarCopia(banco);
    DatabaseHelper::instance().database()->close();
  } else {
    banco = ScratchDatabases::migratedCopy(tipo, QStringLiteral("guardas2p")).database;
  }
  const QString sinais = dir.filePath(QStringLiteral("sinais"));
  ASSERT_TRUE(QDir().mkpath(sinais));
  std::vector<std::unique_ptr<QProcess>> filhos;
  for (int n = 0; n < 2; ++n) {
    auto filho = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kMotor2p), DatabaseTypes::code(tipo));
    env.insert(QString::fromLatin1(kBanco2p), banco);
    env.insert(QString::fromLatin1(kSinal2p), sinais);
    filho->setProcessEnvironment(env);
    filho->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=GuardasDoisProgramasFilho.*")});
    ASSERT_TRUE(filho->waitForStarted(10000));
    filhos.push_back(std::move(filho));
  }
  QByteArray saida[2];
  const auto esperarTodos = [&](const QByteArray& marca) {
    for (int n = 0; n < 2; ++n) {
      while (!saida[n].contains(marca)) {
        if (!filhos[n]->waitForReadyRead(180000)) return false;
        saida[n] += filhos[n]->readAllStandardOutput();
      }
    }
    return true;
  };
  const auto sinal = [&](const char* nome) {
    QFile f(QDir(sinais).filePath(QString::fromLatin1(nome)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  };
  ASSERT_TRUE(esperarTodos("PRONTO"));
  sinal("um");
  ASSERT_TRUE(esperarTodos("ESTRUTURA"));
  sinal("dois");
  for (int n = 0; n < 2; ++n) {
    ASSERT_TRUE(filhos[n]->waitForFinished(180000));
    saida[n] += filhos[n]->readAllStandardOutput();
    EXPECT_EQ(filhos[n]->exitCode(), 0);
    EXPECT_TRUE(saida[n].contains("FIM")) << saida[n].toStdString();
    EXPECT_FALSE(saida[n].contains("ERRO ")) << saida[n].toStdString();
  }
  auto db = abrir2p(tipo, banco);
  EXPECT_EQ(
      db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM empresa_fiscal_config WHERE empresa_id LIKE 'emp-2p-%'")),
      kEmpresas2p);
  db->close();
}

// Two terminals at their first use save the company at the same moment, each with the id it
// made: one company row (the second finds the first's by its document and updates it), and the
// official operation natures seeded once each; no engine text.
TEST_P(GuardasDoisProgramasTest, CompanyAndNaturesFirstSavedByTwoTerminalsAtOnceAreOneRowEach) {
  const DatabaseType tipo = GetParam();
  if (tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(tipo));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QString banco;
  if (tipo == DatabaseType::sqlite) {
    banco = dir.filePath(QStringLiteral("pdv.db"));
    BancoModelo::usarCopia(banco);
    DatabaseHelper::instance().database()->close();
  } else {
    banco = ScratchDatabases::migratedCopy(tipo, QStringLiteral("empresa2t")).database;
  }
  auto a = abrir2p(tipo, banco);
  auto b = abrir2p(tipo, banco);
  for (int rodada = 0; rodada < 6; ++rodada) {
    SCOPED_TRACE(rodada);
    a->rawUpdate(QStringLiteral("DELETE FROM empresa"));
    a->rawUpdate(QStringLiteral("DELETE FROM naturezas_operacao"));
    QStringList erros;
    std::mutex m;
    emDoisTerminais(a, b, [&](const std::shared_ptr<Database>& d, int terminal) {
      try {
        EmpresaModel e;
        e.id = QStringLiteral("emp-2t-%1-%2").arg(rodada).arg(terminal);
        e.cnpj = QStringLiteral("45723174000110");
        e.razaoSocial = QStringLiteral("Mercado Dois %1").arg(terminal);
        EmpresaRepository(d).salvar(e);
        NaturezaOperacaoRepository(d).sincronizarNaturezasOficiais();
      } catch (const std::exception& ex) {
        std::lock_guard lock(m);
        erros << QString::fromUtf8(ex.what());
      }
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(a->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM empresa WHERE cnpj = '45723174000110'")), 1);
    EXPECT_EQ(a->firstIntValue(QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT id) FROM naturezas_operacao")), 0);
    EXPECT_GT(a->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM naturezas_operacao")).value_or(0), 0);
  }
  a->close();
  b->close();
}

std::string motorGuardas2p(const ::testing::TestParamInfo<DatabaseType>& info) {
  return info.param == DatabaseType::postgresql ? "postgresql"
         : info.param == DatabaseType::mysql    ? "mariadb"
                                                : "sqlite";
}

INSTANTIATE_TEST_SUITE_P(Engines, GuardasDoisProgramasTest,
                         ::testing::Values(DatabaseType::sqlite, DatabaseType::postgresql, DatabaseType::mysql),
                         motorGuardas2p);
