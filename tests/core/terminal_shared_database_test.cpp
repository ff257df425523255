#include <QSettings>
#include <QTemporaryDir>

#include "core/database/adapters/sqlite_connection.h"
#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/database/sqlite/sqlite_database.h"
#include "platform/computador_local.h"
#include "repositories/configuracao_repository.h"
#include "repositories/filial_repository.h"
#include "services/sync_service/dispositivo_local.h"
#include "services/terminal/terminal_service.h"

#include <gtest/gtest.h>
#include "support/preparo_do_teste.h"

namespace {

// Two computers of one store on one server database: each opens its own connection (the
// server path, not this machine's local file) and keeps its own per-machine preferences.
// The settings table they share names a third device, which neither may take.
class TerminaisNoServidorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    DatabaseMigrations::resetColumnsEnsuredCache();
    auto local = DatabaseHelper::openLocal(dir_.filePath(QStringLiteral("servidor.db")));
    {
      const auto preparo = preparoDoTeste();
      ConfiguracaoRepository(local).set(QStringLiteral("saas_device_id"), kOutroDispositivo);
    }
    FilialRepository(local).listarTodosComputadores();  // the head office and its first computer
    local->close();
  }
  void TearDown() override {
    ComputadorLocal::definirNomeHostParaTestes(std::nullopt);
    DatabaseMigrations::resetColumnsEnsuredCache();
  }

  std::shared_ptr<Database> conexao() {
    auto conn = std::make_shared<SqliteConnection>();
    DatabaseConfiguration c;
    c.type = conn->type();
    c.database = dir_.filePath(QStringLiteral("servidor.db"));
    conn->open(c);
    return std::make_shared<ServerDatabaseProxy>(conn, QStringLiteral("servidor de teste"));
  }

  // One start of the program on computer `maquina`.
  std::optional<ComputadorModel> iniciar(const QString& maquina, QString* device = nullptr,
                                         const QString& empresaId = {}) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       dir_.filePath(QStringLiteral("prefs-") + maquina));
    ComputadorLocal::definirNomeHostParaTestes(maquina);
    auto db = conexao();
    TerminalService::Dependencias d;
    d.database = [db] { return db; };
    d.terminaisRemotos = [] { return QList<QVariantMap>{}; };
    TerminalService s(d);
    s.identificar(empresaId);
    if (device) *device = s.deviceId().value_or(QString());
    return s.computadorAtual();
  }

  const QString kOutroDispositivo = QStringLiteral("0b4f8c2e-1d2a-4c3b-9e8f-7a6b5c4d3e2f");
  QTemporaryDir dir_;
};

TEST_F(TerminaisNoServidorTest, TwoComputersClaimTwoRowsAndKeepThemAtTheNextStart) {
  QString deviceA;
  QString deviceB;
  const auto a = iniciar(QStringLiteral("PDV-A"), &deviceA);
  const auto b = iniciar(QStringLiteral("PDV-B"), &deviceB);
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_NE(a->id, b->id);
  EXPECT_NE(deviceA, deviceB);
  EXPECT_NE(deviceA, kOutroDispositivo);
  EXPECT_NE(deviceB, kOutroDispositivo);
  EXPECT_EQ(a->nome, QStringLiteral("Caixa 01 (PDV-A)"));  // the head office's first computer
  EXPECT_EQ(b->nome, QStringLiteral("Caixa 02 (PDV-B)"));
  EXPECT_EQ(a->deviceId, deviceA);
  EXPECT_EQ(b->deviceId, deviceB);

  // the shared settings are not rewritten with a machine's own id
  EXPECT_EQ(ConfiguracaoRepository(conexao()).get(QStringLiteral("saas_device_id")), kOutroDispositivo);

  EXPECT_EQ(iniciar(QStringLiteral("PDV-A"))->id, a->id);
  EXPECT_EQ(iniciar(QStringLiteral("PDV-B"))->id, b->id);
  EXPECT_EQ(FilialRepository(conexao()).listarTodosComputadores().size(), 2);
}

// A server shared by two companies: a computer named like the other company's till never
// joins that company; a row of its own company, or of none, is still found by host name.
TEST_F(TerminaisNoServidorTest, AHostNameIsMatchedOnlyWithinTheCompany) {
  FilialRepository repo(conexao());
  const auto matriz = repo.getMatriz(QString());
  ASSERT_TRUE(matriz);
  const QString empresaA = matriz->empresaId;
  ASSERT_FALSE(empresaA.isEmpty());
  ComputadorModel daOutra(QStringLiteral("empresa-b"), matriz->id, QStringLiteral("Caixa B"));
  daOutra.hostname = QStringLiteral("PDV-LOJA");
  daOutra.deviceId = QStringLiteral("device-da-empresa-b");
  daOutra.ativo = true;
  {
    const auto preparo = preparoDoTeste();
    repo.adicionarComputador(daOutra);
  }
  ComputadorModel semEmpresa(QString(), matriz->id, QStringLiteral("Caixa Antigo"));
  semEmpresa.hostname = QStringLiteral("PDV-VELHO");
  semEmpresa.ativo = true;
  {
    const auto preparo = preparoDoTeste();
    repo.adicionarComputador(semEmpresa);
  }

  const auto novo = iniciar(QStringLiteral("PDV-LOJA"), nullptr, empresaA);
  ASSERT_TRUE(novo);
  EXPECT_NE(novo->id, daOutra.id);
  EXPECT_EQ(novo->empresaId, empresaA);
  const auto outra = FilialRepository(conexao()).obterComputadorPorId(daOutra.id);
  ASSERT_TRUE(outra);
  EXPECT_EQ(outra->deviceId.value_or(QString()), QStringLiteral("device-da-empresa-b"));  // not taken over

  // a row of no company is still found by host name
  EXPECT_EQ(iniciar(QStringLiteral("PDV-VELHO"), nullptr, empresaA)->id, semEmpresa.id);
}

}  // namespace
