// The batched first load written on every engine: a terminal whose database is a SQLite file,
// a PostgreSQL or a MariaDB database built by the program loads its company from the central
// server's stand-in process, a failed page resumed where it stopped, the final check's default
// rows and the completed checkpoint on that engine.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "core/database/database_helper.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/security/password_security_service.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "doubles/central_server_processo.h"
#include "repositories/configuracao_repository.h"
#include "scratch_databases.h"
#include "services/sync_service/dispositivo_local.h"
#include "services/sync_service/sync_bootstrap_service.h"
#include "services/sync_service/sync_circuit_breaker.h"
#include "services/sync_service/sync_service.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"

namespace {

// Picks the engine for terminal B: tipo decides how its database is built and closed, and nome
// becomes the suffix of the test's name.
struct MotorLotes {
  std::string nome;
  DatabaseType tipo;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MotorLotes; without it a failure would print the struct as raw bytes.
void PrintTo(const MotorLotes& m, std::ostream* os) { *os << m.nome; }

// Both terminals register under this one CNPJ, so what A pushes belongs to the same tenant that B
// loads.
const QString kCnpjMotor = QStringLiteral("34.DEF.567/0001-02");
// Goes into the environment in SetUp and is checked at the end against the stored password of the
// administrator that the load creates.
const QString kSenhaMotor = QStringLiteral("inicial-motor-123");

// Two terminals share one server process: A is a SQLite database in every case and only fills the
// server, while B runs on the engine of the parameter and is the one the load and the checks look
// at.
class SyncBootstrapLotesEngineTest : public ::testing::TestWithParam<MotorLotes> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    qputenv("BALCORA_SENHA_INICIAL", kSenhaMotor.toUtf8());
    ProtecaoSegredos::setPassphrase("frase-de-teste-dos-motores");
    servidor_ = std::make_unique<CentralServerProcesso>(dir_.filePath("central.db"));
    servidor_->iniciar();
    SyncBootstrapService::TemposLimite t;
    // The bootstrap service is a single instance for the whole process, so these limits outlive
    // the test unless TearDown puts the defaults back.
    t.loteMs = t.resumoMs = t.reconciliacaoMs = 8000;
    SyncBootstrapService::instance().definirTemposLimite(t);
  }
  // Runs even when SetUp stops early, hence the null check on b_. The sync services go first,
  // because they were built on the databases released after them.
  void TearDown() override {
    SyncBootstrapService::instance().definirTemposLimite({});
    syncA_.reset();
    syncB_.reset();
    if (b_ && GetParam().tipo != DatabaseType::sqlite) b_->close();
    a_.reset();
    b_.reset();
    servidor_.reset();
    DatabaseHelper::instance().close();
    qunsetenv("BALCORA_SENHA_INICIAL");
  }

  // Registers a terminal on db and returns its service. The server address is written to that
  // database before the service is built on it, and the company is set before registration.
  std::unique_ptr<SyncService> registrar(const std::shared_ptr<Database>& db, const QString& nome) {
    // Both terminals live in one process, so each gets its own preferences folder, such as prefs-a
    // and prefs-b. The path only affects QSettings objects created after this call.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs-" + nome));
    // On Windows and macOS setPath has no effect on the native format, so there this removal is
    // what keeps B from finding the value A left.
    QSettings().remove(DispositivoLocal::kChavePreferencia);
    {
      const auto preparo = preparoDoTeste();
      ConfiguracaoRepository(db).set("saas_api_url", servidor_->baseUrl());
    }
    auto s = std::make_unique<SyncService>(db);
    s->carregarContextoLocal();
    SyncService::TemposLimite tempos;
    tempos.pushMs = tempos.registroMs = 8000;
    s->definirTemposLimite(tempos);
    s->usarCircuitBreaker(&breaker_);
    s->definirContextoEmpresa(kCnpjMotor, DescarteNaoEnviados::permitir);
    // EXPECT is needed here, since a fatal ASSERT only compiles in a function returning void.
    // After a failure the test therefore goes on with the service returned.
    EXPECT_TRUE(s->registrarTerminal(s->deviceId(), "Caixa " + nome, "STORE-001",
                                     SyncService::formatarTenantId(kCnpjMotor), "Loja"))
        << s->logs().join('\n').toStdString();
    return s;
  }
  // Reads B only. A query that yields no value gives -1, which can't be mistaken for a count of
  // zero.
  qint64 contar(const QString& sql, const QVariantList& args = {}) { return b_->firstIntValue(sql, args).value_or(-1); }
  QString texto(const QString& sql, const QVariantList& args = {}) {
    const DbRows r = b_->rawQuery(sql, args);
    return r.isEmpty() ? QString() : r.first().first().toString();
  }

  // Declared first and so destroyed last, after whatever still has files open in the folder.
  QTemporaryDir dir_;
  std::unique_ptr<CentralServerProcesso> servidor_;
  // Must stay above breaker_, which is built from it. Neither test moves this clock.
  ManualClock relogio_;
  SyncCircuitBreaker breaker_{relogio_};
  std::shared_ptr<Database> a_;
  std::shared_ptr<Database> b_;
  std::unique_ptr<SyncService> syncA_;
  std::unique_ptr<SyncService> syncB_;
};

TEST_P(SyncBootstrapLotesEngineTest, ACompanyLoadsInPagesResumesAfterAFailedOneAndEndsAtTheInitialCursor) {
  // A, a SQLite terminal, puts 600 products and a customer on the server
  BancoModelo::usarCopia(dir_.filePath("a.db"));
  a_ = DatabaseHelper::instance().database();
  syncA_ = registrar(a_, "a");
  for (int i = 0; i < 600; ++i) {
    // Padding gives pm-0000 to pm-0599, so text order equals numeric order, and the prefix lets
    // the counts on B ignore other products.
    const QString id = QStringLiteral("pm-%1").arg(i, 4, 10, QLatin1Char('0'));
    syncA_->adicionarOutbox(
        *a_, "produtos", id, "INSERT",
        {{"id", id}, {"sku", id}, {"description", QStringLiteral("Item %1").arg(i)}, {"sale_price_cents", 300}});
  }
  syncA_->adicionarOutbox(*a_, "clientes", "cli-motor", "INSERT", {{"id", "cli-motor"}, {"name", "Cliente Motor"}});
  // Pushes until no outbox row is left unsynced, at most ten rounds. An empty result also ends the
  // loop, because an optional without a value never compares greater than 0.
  for (int i = 0; i < 10 && a_->firstIntValue("SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'") > 0; ++i)
    ASSERT_TRUE(syncA_->executarPush()) << syncA_->logs().join('\n').toStdString();

  // B on the engine under test
  if (GetParam().tipo == DatabaseType::sqlite) {
    // The helper hands out one database at a time, so A's is closed before B's copy is opened; A
    // isn't used after this.
    DatabaseHelper::instance().close();
    BancoModelo::usarCopia(dir_.filePath("b.db"));
    b_ = DatabaseHelper::instance().database();
  } else {
    const DatabaseConfiguration c = ScratchDatabases::migratedCopy(GetParam().tipo, QStringLiteral("boot_lotes"));
    auto conn = ScratchDatabases::connect(c);
    b_ = std::make_shared<ServerDatabaseProxy>(conn, c.describe());
  }
  // a terminal without any active user: the final check makes the administrator
  syncB_ = registrar(b_, "b");
  const QString tenant = syncB_->tenantId();
  {
    const auto preparo = preparoDoTeste();
    b_->execute("UPDATE usuarios SET ativo = 0");
    // With no default customer left here, the single one counted at the end has to come from the
    // load.
    b_->execute("UPDATE clientes SET is_padrao = 0");
  }

  auto& boot = SyncBootstrapService::instance();
  bool falhou = false;
  EXPECT_FALSE(boot.executarBootstrapEmLotes(
      [&](const BootstrapProgress& p) {
        // Matches the progress text exactly: with 600 products the first page brings 500, and the
        // failure is armed between that page and the next request. If the wording changes, nothing
        // fails and the EXPECT_FALSE above breaks. The flag keeps it from being armed twice.
        if (!falhou && p.etapa == "produtos" && p.mensagem == "500 de 600 itens recebidos com sucesso") {
          falhou = true;
          servidor_->definirFalha("/api/sync/bootstrap/batch", {500, "{}", "application/json", 0, false, 1});
        }
      },
      b_));
  EXPECT_EQ(texto("SELECT current_entity FROM sync_state WHERE empresa_id = ?", {tenant}), "produtos");
  // The failed page leaves the offset at the last page written, 500, in step with the 500 rows
  // counted next.
  EXPECT_EQ(contar("SELECT current_offset FROM sync_state WHERE empresa_id = ?", {tenant}), 500);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM produtos WHERE id LIKE 'pm-%'"), 500);

  // The second run starts from that checkpoint and brings the remaining 100, for 600 in all.
  ASSERT_TRUE(boot.executarBootstrapEmLotes({}, b_)) << texto("SELECT last_error FROM sync_state").toStdString();
  EXPECT_EQ(contar("SELECT COUNT(*) FROM produtos WHERE id LIKE 'pm-%'"), 600);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM clientes WHERE id = 'cli-motor'"), 1);
  qint64 fim = 0;
  // Takes the highest seq among the tenant's changes, without relying on the order in which the
  // server lists them.
  for (const QVariant& m : servidor_->mudancas(tenant)) fim = std::max(fim, m.toMap().value("seq").toLongLong());
  // One comparison covers the cursor and the completed state: if a condition in the WHERE fails,
  // no row is found and contar gives -1, which never equals fim.
  EXPECT_EQ(contar("SELECT last_server_cursor FROM sync_state WHERE empresa_id = ? AND initial_sync_completed = 1 "
                   "AND current_step = 'CONCLUIDO' AND last_error IS NULL",
                   {tenant}),
            fim);
  EXPECT_EQ(texto("SELECT valor FROM configuracoes WHERE chave = 'last_server_cursor'"), QString::number(fim));
  EXPECT_FALSE(boot.verificarNecessidadeBootstrap(b_));

  // the default rows, made once on this engine
  EXPECT_EQ(contar("SELECT COUNT(*) FROM usuarios WHERE ativo = 1 AND deletado_em IS NULL"), 1);
  const QString senha = texto("SELECT senha FROM usuarios WHERE ativo = 1 AND login = 'admin'");
  // The stored value is checked through the password service instead of being compared as text
  // with the plain password.
  EXPECT_TRUE(PasswordSecurityService::instance().verifyPassword(kSenhaMotor, senha)) << senha.toStdString();
  EXPECT_EQ(contar("SELECT COUNT(*) FROM clientes WHERE is_padrao = 1 AND id = 'CLI-PADRAO-CONSUMIDOR'"), 1);
  // The count above proves that the fixed id is a default; this one proves that no other customer
  // is.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM clientes WHERE is_padrao = 1"), 1);
}

// A shop that has moved stock: the movement's mark of a row received is as long as a long table name
// and a UUID make it, and the load ends on every engine with the ledger and the warehouse balance
// behind the stock.
TEST_P(SyncBootstrapLotesEngineTest, AShopWithStockMovementsLoadsWholeOnEveryEngine) {
  BancoModelo::usarCopia(dir_.filePath("a.db"));
  a_ = DatabaseHelper::instance().database();
  syncA_ = registrar(a_, "a");
  const QString produto = UuidUtil::v7();
  const QString movimento = UuidUtil::v7();
  // Queued with a stock of 0, ahead of the movement that refers to it, so the 5 expected on B
  // can't have come from this row's own figure.
  syncA_->adicionarOutbox(
      *a_, "produtos", produto, "INSERT",
      {{"id", produto}, {"sku", "CS-1"}, {"description", "Caneta CS-1"}, {"sale_price_cents", 300}, {"estoque", 0.0}});
  // one whose stock came with its row, no movement behind it
  const QString semMovimento = UuidUtil::v7();
  syncA_->adicionarOutbox(*a_, "produtos", semMovimento, "INSERT",
                          {{"id", semMovimento},
                           {"sku", "CS-2"},
                           {"description", "Caderno CS-2"},
                           {"sale_price_cents", 900},
                           {"estoque", 2.0}});
  syncA_->adicionarOutbox(*a_, "movimentacoes_estoque", movimento, "INSERT",
                          {{"id", movimento},
                           {"produto_id", produto},
                           {"tipo", "ENTRADA"},
                           {"quantidade", 5.0},
                           {"motivo", "Compra"},
                           {"data_hora", "2027-01-02T10:00:00.000Z"}});
  for (int i = 0; i < 10 && a_->firstIntValue("SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'") > 0; ++i)
    ASSERT_TRUE(syncA_->executarPush()) << syncA_->logs().join('\n').toStdString();

  if (GetParam().tipo == DatabaseType::sqlite) {
    DatabaseHelper::instance().close();
    BancoModelo::usarCopia(dir_.filePath("b.db"));
    b_ = DatabaseHelper::instance().database();
  } else {
    // A different name from the other test's copy, so the two don't ask for the same database.
    const DatabaseConfiguration c = ScratchDatabases::migratedCopy(GetParam().tipo, QStringLiteral("boot_mov"));
    b_ = std::make_shared<ServerDatabaseProxy>(ScratchDatabases::connect(c), c.describe());
  }
  syncB_ = registrar(b_, "b");
  ASSERT_TRUE(SyncBootstrapService::instance().executarBootstrapEmLotes({}, b_))
      << texto("SELECT last_error FROM sync_state").toStdString();
  EXPECT_EQ(contar("SELECT COUNT(*) FROM movimentacoes_estoque WHERE id = ? AND produto_id = ?", {movimento, produto}),
            1);
  // 0 from the row plus the ENTRADA of 5 gives 5; a movement applied twice would show as 10.
  EXPECT_DOUBLE_EQ(
      b_->rawQuery("SELECT estoque FROM produtos WHERE id = ?", {produto}).value(0).value("estoque").toDouble(), 5.0);
  // the stock stands in the store's default warehouse, as the movement or the row put it there
  for (const auto& [id, saldo] : {std::pair{produto, 5.0}, std::pair{semMovimento, 2.0}})
    EXPECT_DOUBLE_EQ(b_->rawQuery("SELECT SUM(s.quantidade) AS q FROM armazem_estoque_saldos s JOIN armazens a ON "
                                  "a.id = s.armazem_id JOIN filiais f ON f.id = a.filial_id WHERE s.produto_id = ? AND "
                                  "a.is_padrao = 1 AND a.deletado_em IS NULL",
                                  {id})
                         .value(0)
                         .value("q")
                         .toDouble(),
                     saldo)
        << id.toStdString();
  // each loaded row recorded as received: nothing of it goes back as this terminal's
  for (const QString& id : {produto, movimento})
    EXPECT_EQ(
        contar("SELECT COUNT(*) FROM sync_processed_events WHERE entity_id = ? AND operation = 'BOOTSTRAP'", {id}), 1)
        << id.toStdString();
}

// GoogleTest accepts only letters, digits and underscores in these names, and each must be unique
// within the suite.
std::string nomeMotorLotes(const ::testing::TestParamInfo<MotorLotes>& info) { return info.param.nome; }

// MariaDB runs under DatabaseType::mysql, so only the name tells it apart in the results.
INSTANTIATE_TEST_SUITE_P(Motores, SyncBootstrapLotesEngineTest,
                         ::testing::Values(MotorLotes{"sqlite", DatabaseType::sqlite},
                                           MotorLotes{"postgresql", DatabaseType::postgresql},
                                           MotorLotes{"mariadb", DatabaseType::mysql}),
                         nomeMotorLotes);

}  // namespace
