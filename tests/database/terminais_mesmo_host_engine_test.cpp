// Tills on one server database that share a host name (cloned from one disk image, or virtual
// machines named alike): each installation keeps a computer row of its own, started one after
// the other or at the same moment; a row registered before any machine started goes to the first.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include "core/database/adapters/sqlite_connection.h"
#include "core/database/database_helper.h"
#include "core/database/proxy/server_database_proxy.h"
#include "platform/computador_local.h"
#include "repositories/filial_repository.h"
#include "scratch_databases.h"
#include "services/terminal/terminal_service.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"

namespace {

// Both tests run under this one host name, so the device id handed to TerminalService is what
// tells the installations apart. iniciar plays one start over a connection of its own, and rows
// are read back through further connections, so the checks compare what the shared database holds.
const QString kHost = QStringLiteral("CAIXA-VM");

class TerminaisMesmoHostTest : public ::testing::TestWithParam<DatabaseType> {
 protected:
  void SetUp() override {
    if (GetParam() != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam()));
    ASSERT_TRUE(dir_.isValid());
    if (GetParam() == DatabaseType::sqlite) {
      arquivo_ = dir_.filePath(QStringLiteral("servidor.db"));
      BancoModelo::usarCopia(arquivo_);
      // The tests reach the file through conexao(), not through the helper, so the helper lets go
      // of it before they begin.
      DatabaseHelper::instance().close();
    } else {
      config_ = ScratchDatabases::migratedCopy(GetParam(), QStringLiteral("mesmo_host"));
    }
    ComputadorLocal::definirNomeHostParaTestes(kHost);
  }
  // The host name is set by a static call and outlives the fixture; without this reset, later
  // tests in the same process would keep it.
  void TearDown() override { ComputadorLocal::definirNomeHostParaTestes(std::nullopt); }

  // A connection of one installation to the shared database.
  std::shared_ptr<Database> conexao() {
    // SQLite has no server, so one file opened anew on each call plays the shared database, behind
    // the same proxy the server engines use.
    if (GetParam() == DatabaseType::sqlite) {
      auto conn = std::make_shared<SqliteConnection>();
      DatabaseConfiguration c;
      c.type = conn->type();
      c.database = arquivo_;
      conn->open(c);
      return std::make_shared<ServerDatabaseProxy>(conn, QStringLiteral("arquivo compartilhado"));
    }
    return std::make_shared<ServerDatabaseProxy>(ScratchDatabases::connect(config_), config_.describe());
  }

  // One start of an installation whose own device id is `device`.
  std::optional<ComputadorModel> iniciar(const QString& device) {
    // The service and its connection are new on each call, so a second start of device-a has to
    // find its row in the database, not in a kept object. The list of remote terminals is empty,
    // so no row comes from there.
    auto db = conexao();
    TerminalService::Dependencias d;
    d.database = [db] { return db; };
    d.terminaisRemotos = [] { return QList<QVariantMap>{}; };
    d.deviceId = [device](const std::shared_ptr<Database>&) { return device; };
    TerminalService s(d);
    s.identificar();
    return s.computadorAtual();
  }

  QList<ComputadorModel> computadores() { return FilialRepository(conexao()).listarTodosComputadores(); }

  QTemporaryDir dir_;
  QString arquivo_;
  DatabaseConfiguration config_;
};

TEST_P(TerminaisMesmoHostTest, TwoInstallationsWithOneHostNameKeepTwoRows) {
  const auto a = iniciar(QStringLiteral("device-a"));
  const auto b = iniciar(QStringLiteral("device-b"));
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_NE(a->id, b->id);
  EXPECT_EQ(a->deviceId, QStringLiteral("device-a"));
  EXPECT_EQ(b->deviceId, QStringLiteral("device-b"));
  // the next starts find their own rows again, and the first row was not taken over
  EXPECT_EQ(iniciar(QStringLiteral("device-a"))->id, a->id);
  EXPECT_EQ(iniciar(QStringLiteral("device-b"))->id, b->id);
  EXPECT_EQ(FilialRepository(conexao()).obterComputadorPorId(a->id)->deviceId, QStringLiteral("device-a"));

  // at the same moment: two more installations end on two rows of their own
  std::optional<ComputadorModel> c;
  std::optional<ComputadorModel> d;
  std::atomic<int> prontos{0};
  // The device name is captured by copy because the argument is a temporary, gone once largar
  // returns; the result goes by reference into c or d, which outlive both joins.
  auto largar = [&](const QString& device, std::optional<ComputadorModel>& fim) {
    return std::thread([&, device] {
      // Connecting comes before the count, so a slow connection can't spread the two starts apart:
      // the first thread reads 1 and yields, and the second makes it 2 and frees both.
      auto db = conexao();
      TerminalService::Dependencias dep;
      dep.database = [db] { return db; };
      dep.terminaisRemotos = [] { return QList<QVariantMap>{}; };
      dep.deviceId = [device](const std::shared_ptr<Database>&) { return device; };
      TerminalService s(dep);
      ++prontos;
      while (prontos.load() < 2) std::this_thread::yield();
      s.identificar();
      fim = s.computadorAtual();
    });
  };
  std::thread tc = largar(QStringLiteral("device-c"), c);
  std::thread td = largar(QStringLiteral("device-d"), d);
  // c and d are written by the threads, so they may be read only after both joins.
  tc.join();
  td.join();
  ASSERT_TRUE(c);
  ASSERT_TRUE(d);
  // Four starts with new devices give four ids, the repeated starts adding none. If c and d shared
  // a row there would be three ids and a device missing; a row without a device would put an empty
  // string in the second set.
  QSet<QString> ids;
  QSet<QString> devices;
  for (const ComputadorModel& m : computadores()) {
    ids.insert(m.id);
    devices.insert(m.deviceId.value_or(QString()));
  }
  EXPECT_EQ(ids.size(), 4);
  EXPECT_EQ(devices, (QSet<QString>{QStringLiteral("device-a"), QStringLiteral("device-b"), QStringLiteral("device-c"),
                                    QStringLiteral("device-d")}));
}

TEST_P(TerminaisMesmoHostTest, ARowRegisteredWithTheHostNameGoesToTheFirstThatStarts) {
  FilialRepository repo(conexao());
  const auto matriz = repo.getMatriz(QString());
  ASSERT_TRUE(matriz);
  // No device id is set here: the row carries the host name alone, and its id is what the later
  // checks compare against.
  ComputadorModel cadastrado(matriz->empresaId, matriz->id, QStringLiteral("Caixa da Frente"));
  cadastrado.hostname = kHost;
  cadastrado.ativo = true;
  {
    const auto preparo = preparoDoTeste();
    repo.adicionarComputador(cadastrado);
  }

  // The order matters: device-1 starts first and takes the registered row, name included, so
  // device-2 with the same host name must end on another one.
  const auto primeiro = iniciar(QStringLiteral("device-1"));
  const auto segundo = iniciar(QStringLiteral("device-2"));
  ASSERT_TRUE(primeiro);
  ASSERT_TRUE(segundo);
  EXPECT_EQ(primeiro->id, cadastrado.id);
  EXPECT_EQ(primeiro->nome, QStringLiteral("Caixa da Frente"));
  EXPECT_NE(segundo->id, cadastrado.id);
  EXPECT_EQ(FilialRepository(conexao()).obterComputadorPorId(cadastrado.id)->deviceId, QStringLiteral("device-1"));
}

// No name generator is given, so the instances end in their index: /0 is SQLite, /1 PostgreSQL and
// /2 MySQL.
INSTANTIATE_TEST_SUITE_P(Motores, TerminaisMesmoHostTest,
                         ::testing::Values(DatabaseType::sqlite, DatabaseType::postgresql, DatabaseType::mysql));

}  // namespace
