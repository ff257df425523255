// A supervisor's release for a withdrawal, as two terminals of one store use it at the same moment
// (two threads, and two processes) and as a withdrawal that fails leaves it, on the program's own
// database on each engine.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>

#include "banco_do_programa.h"
#include "core/audit/audit_context.h"
#include "core/database/services/database_configuration_store.h"
#include "core/database/services/database_manager.h"
#include "core/security/password_security_service.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/uuid_util.h"
#include "dois_terminais.h"
#include "doubles/outbox_teste.h"
#include "models/usuario_model.h"
#include "providers/caixa_provider.h"
#include "repositories/caixa_repository.h"
#include "repositories/usuario_repository.h"
#include "scratch_databases.h"
#include "services/auth/autorizacao_service.h"
#include "services/sync_service/dispositivo_local.h"
#include "support/preparo_do_teste.h"
#include "support/processo_filho.h"
#include "support/test_env.h"

namespace {

// what the parent tells each child terminal
const char* const kArquivoDaLiberacao = "BALCORA_LIBERACAO_ARQUIVO";    // the SQLite file
// Exactly one of this and the SQLite path arrives non-empty, and that choice tells the child which
// kind of database to open.
const char* const kServidorDaLiberacao = "BALCORA_LIBERACAO_SERVIDOR";  // or the ini naming the server database
const char* const kQuemDaLiberacao = "BALCORA_LIBERACAO_QUEM";          // "loja caixa chefe"
// The path carries one extra digit, the child's index. The child uses the whole value to name its
// own preferences and drops the digit to find the signal file both children share.
const char* const kSinalDaLiberacao = "BALCORA_LIBERACAO_SINAL";
// Parent and child must use the same phrase: the parent saves the server's ini under it and the
// child sets it before opening that ini.
const QString kFraseDaLiberacao = QStringLiteral("frase-de-teste-das-liberacoes");

// Run by the parent as a child process of this same program: one terminal's withdrawal under the
// supervisor's newest release, started when the signal file appears.
TEST(LiberacaoDoisProcessosFilho, RealizaASangriaLiberada) {
  const QString arquivo = qEnvironmentVariable(kArquivoDaLiberacao),
                servidor = qEnvironmentVariable(kServidorDaLiberacao);
  // An ordinary run of the whole test program also reaches this test. With neither variable set
  // there is no parent, so it skips instead of waiting for a signal that would not come.
  if (arquivo.isEmpty() && servidor.isEmpty()) GTEST_SKIP() << "só roda como processo filho do teste de liberação";
  ProtecaoSegredos::setPassphrase(kFraseDaLiberacao);
  if (!servidor.isEmpty()) {
    // The settings path has to point at the parent's ini before the reopen, and the SQLite path is
    // emptied so that the reopen goes by the ini.
    DatabaseConfigurationStore::setSettingsPathForTests(servidor);
    DatabaseHelper::instance().setDatabaseFilePathForTests(QString());
    DatabaseHelper::instance().reopenAfterSwitch();
  } else {
    DatabaseHelper::instance().setDatabaseFilePathForTests(arquivo);
  }
  const QStringList quem = qEnvironmentVariable(kQuemDaLiberacao).split(u' ');
  // Store, cashier, supervisor and terminal, in that order. The check comes before the indexing
  // below, which reaches quem[3].
  ASSERT_EQ(quem.size(), 4);
  // the terminal whose drawer is open
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, qEnvironmentVariable(kSinalDaLiberacao) + "-prefs");
  // SetUp opened the drawer under this terminal id, so both children act as that terminal. The
  // path set just above still holds the child's digit, which keeps their preference files apart.
  QSettings().setValue(DispositivoLocal::kChavePreferencia, quem[3]);
  {
    // The block ends the lives of the connection, the outbox and the provider before the helper is
    // closed below.
    const std::shared_ptr<Database> db = DatabaseHelper::instance().database();
    const auto u = UsuarioRepository(db).getById(quem[1]);
    ASSERT_TRUE(u);
    AuditContext::setUsuario(u->empresaId, std::nullopt, u->id, u->nome);
    OutboxDeTeste outbox;
    CaixaProvider p(db, &outbox);
    p.atualizarFilial(quem[0]);
    p.carregarCaixaAberto();
    ASSERT_TRUE(p.isCaixaAberto());
    // Printed only once the drawer is loaded, so that opening the database and reading the user
    // stay out of the race. Output to a pipe is buffered, and without the flush the parent would
    // not see the word while this child waits.
    std::puts("PRONTO");
    std::fflush(stdout);
    // In round 2 the second child gets a path ending in "sinal-21" and waits for "sinal-2". The
    // short sleep keeps the two children's starts close together. The loop has no time limit of
    // its own: the parent creates the file or kills the child.
    const QString sinal = qEnvironmentVariable(kSinalDaLiberacao);
    // the parent's signal, without this child's own suffix
    while (!QFile::exists(sinal.chopped(1))) QThread::usleep(200);
    const bool feita = p.realizarSangria(100, QStringLiteral("Cofre"), quem[1], quem[2]);
    // The parent looks for "RESULTADO 1" to count a withdrawal made. A refusal prints 0 and the
    // error's words, and this test still passes, since either child may rightly lose the race.
    std::printf("RESULTADO %d %s\n", feita ? 1 : 0, p.erro().value_or(QString()).toUtf8().constData());
    std::fflush(stdout);
    AuditContext::clear();
  }
  DatabaseHelper::instance().close();
  if (!servidor.isEmpty()) {
    DatabaseHelper::instance().reopenAfterSwitch();
    DatabaseManager::instance().close();
    DatabaseConfigurationStore::setSettingsPathForTests({});
  }
}

struct MotorLiberacao {
  std::string nome;
  DatabaseType tipo;
};
// GoogleTest finds this by argument lookup and prints the engine's name in place of the struct's
// raw bytes.
void PrintTo(const MotorLiberacao& m, std::ostream* os) { *os << m.nome; }

// Each test gets its own store, cashier, supervisor and open drawer holding R$ 100,00. The tests
// then insert releases directly, withdraw through CaixaProvider, and read the release's row and
// the store's withdrawals back from the database.
class LiberacaoSupervisorEngineTest : public ::testing::TestWithParam<MotorLiberacao> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Set before anything asks for the terminal's id, so that preferences are kept in this test's
    // temporary directory.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
    AutorizacaoService::instance().invalidateCache();
    // A server's database outlives the test, so the store and the logins take a random prefix. The
    // count of withdrawals filters by that store and starts at zero.
    pre_ = UuidUtil::v4().left(8);
    loja_ = pre_ + QStringLiteral("-loja");
    // a cashier without the withdrawal's right and the administrator who releases it
    caixaId_ = usuario(QStringLiteral("caixa"), false);
    chefeId_ = usuario(QStringLiteral("chefe"), true);
    {
      // The grant to open the drawer lives only in this block, so the withdrawals under test run
      // without it.
      const EscopoDeOperacao abertura = EscopoDeOperacao::concedido({QStringLiteral("CASH_OPEN")});
      CaixaRepository(db_, outbox_)
          .abrirCaixa(10000, std::nullopt, loja_, std::nullopt, caixaId_, DispositivoLocal::obterOuCriar(db_));
    }
    const auto u = UsuarioRepository(db_).getById(caixaId_);
    ASSERT_TRUE(u);
    AuditContext::setUsuario(u->empresaId, std::nullopt, u->id, u->nome);
  }
  // GoogleTest runs this even when SetUp stopped at a failed assertion, hence the check for a null
  // db_. With SQLite the connection belongs to the shared helper, which is closed after this
  // reference is dropped.
  void TearDown() override {
    AuditContext::clear();
    AutorizacaoService::instance().invalidateCache();
    if (db_ && GetParam().tipo != DatabaseType::sqlite) db_->close();
    db_.reset();
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }

  QString usuario(const QString& papel, bool admin) {
    UsuarioModel u({}, papel + QLatin1Char(' ') + pre_, pre_ + papel, "", papel, admin);
    u.empresaId = QStringLiteral("emp-1");
    u.passwordHash = PasswordSecurityService::instance().hashPassword(papel + QStringLiteral("-senha1"));
    const auto preparo = preparoDoTeste();
    UsuarioRepository(db_).insert(u);
    return u.id;
  }
  // A release of the withdrawal by the administrator to the cashier, as the supervisor's dialog stores it.
  QString liberar(std::optional<double> valor) {
    const QString id = UuidUtil::v7();
    // One instant serves both dates, so the release lasts exactly 300 seconds from its creation.
    // Its amount is in reais while withdrawals are in centavos: 600.0 here stands against 60000
    // there. An empty valor is stored as NULL and names no amount.
    const QDateTime agora = QDateTime::currentDateTimeUtc();
    const auto preparo = preparoDoTeste();
    db_->insert(QStringLiteral("supervisor_authorizations"),
                {{"id", id},
                 {"solicitante_id", caixaId_},
                 {"solicitante_nome", "Caixa"},
                 {"autorizador_id", chefeId_},
                 {"autorizador_nome", "Chefe"},
                 {"permissao_codigo", "CASH_SANGRIA"},
                 {"operacao", "CASH_SANGRIA"},
                 {"motivo", "Teste"},
                 {"consumida", 0},
                 {"valor_autorizado", valor ? QVariant(*valor) : QVariant()},
                 {"criado_em", agora.toString(Qt::ISODateWithMs)},
                 {"expira_em", agora.addSecs(300).toString(Qt::ISODateWithMs)}});
    return id;
  }
  DbRow liberacao(const QString& id) {
    return db_->rawQuery(QStringLiteral("SELECT * FROM supervisor_authorizations WHERE id = ?"), {id}).value(0);
  }
  qint64 sangrias() {
    // Counts the store's withdrawals over all rounds so far, which is why the callers expect
    // rodada + 1. A query with no value gives -1, which matches no expected count.
    return db_
        ->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_caixa m JOIN caixas c ON c.id = m.caixa_id "
                                       "WHERE c.filial_id = ? AND m.tipo = 'SANGRIA'"),
                        {loja_})
        .value_or(-1);
  }
  // The store must be set before the open drawer is loaded. The provider keeps to the connection
  // it is given, so each simulated terminal needs one of its own.
  std::unique_ptr<CaixaProvider> caixa(const std::shared_ptr<Database>& db) {
    auto p = std::make_unique<CaixaProvider>(db, &outbox_);
    p->atualizarFilial(loja_);
    p->carregarCaixaAberto();
    return p;
  }

  // Declared first and so destroyed last: the directory outlasts the connection to the database
  // file inside it.
  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  OutboxDeTeste outbox_;
  QString pre_, loja_, caixaId_, chefeId_;
};

// A release for R$ 600,00 refuses R$ 700,00; a withdrawal the drawer cannot pay is refused whole,
// its release left unspent; the same release then pays R$ 60,00 once.
TEST_P(LiberacaoSupervisorEngineTest, AFailedOrLargerWithdrawalLeavesTheReleaseUnspent) {
  auto p = caixa(db_);
  ASSERT_TRUE(p->isCaixaAberto());
  const QString id = liberar(600.0);
  // 70000 centavos is R$ 700,00, above the R$ 600,00 released, and the error must name the amount
  // covered.
  EXPECT_FALSE(p->realizarSangria(70000, QStringLiteral("Cofre"), caixaId_, chefeId_));
  EXPECT_TRUE(p->erro().value_or(QString()).contains(QStringLiteral("cobre R$ 600,00")))
      << p->erro().value_or(QString()).toStdString();
  // Within the release this time, so the refusal comes from the drawer. The checks below show that
  // neither refusal marked the release or left a movement.
  EXPECT_FALSE(p->realizarSangria(60000, QStringLiteral("Cofre"), caixaId_, chefeId_));  // R$ 100,00 in the drawer
  EXPECT_EQ(liberacao(id).value(QStringLiteral("consumida")).toInt(), 0);
  EXPECT_TRUE(liberacao(id).value(QStringLiteral("documento_id")).isNull());
  EXPECT_EQ(sangrias(), 0);

  // R$ 60,00 fits both the release and the drawer. The release is now marked consumed and tied to
  // a document.
  ASSERT_TRUE(p->realizarSangria(6000, QStringLiteral("Cofre"), caixaId_, chefeId_))
      << p->erro().value_or(QString()).toStdString();
  EXPECT_EQ(liberacao(id).value(QStringLiteral("consumida")).toInt(), 1);
  EXPECT_FALSE(liberacao(id).value(QStringLiteral("documento_id")).isNull());
  EXPECT_FALSE(p->realizarSangria(6000, QStringLiteral("Cofre"), caixaId_, chefeId_));
  EXPECT_EQ(sangrias(), 1);
}

// Two terminals holding one release withdraw at the same moment, five rounds: one withdrawal each
// round, the other refused and rolled back whole.
TEST_P(LiberacaoSupervisorEngineTest, OneReleaseUsedByTwoTerminalsAtOnceMakesOneWithdrawal) {
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  auto a = caixa(db_);
  auto b = caixa(outro);
  ASSERT_TRUE(a->isCaixaAberto());
  ASSERT_TRUE(b->isCaixaAberto());
  for (int rodada = 0; rodada < 5; ++rodada) {
    // Each round needs a fresh release, because the last one was spent by that round's winner.
    const QString id = liberar(std::nullopt);
    std::atomic<int> feitas{0};
    emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& d, int) {
      // Picks the provider built on the connection this thread was handed. The counter is atomic
      // because both threads may add to it.
      CaixaProvider& p = d == db_ ? *a : *b;
      if (p.realizarSangria(100, QStringLiteral("Cofre"), caixaId_, chefeId_)) ++feitas;
    });
    EXPECT_EQ(feitas.load(), 1) << "rodada " << rodada;
    EXPECT_EQ(liberacao(id).value(QStringLiteral("consumida")).toInt(), 1);
    EXPECT_EQ(sangrias(), rodada + 1);
  }
  outro->close();
}

// The same, each terminal a process of its own on the shared database, three rounds.
TEST_P(LiberacaoSupervisorEngineTest, OneReleaseUsedByTwoProcessesAtOnceMakesOneWithdrawal) {
  QString arquivo, servidor;
  // The phrase is global to the process, so it is put back once the ini is saved. The settings
  // path is likewise changed only around the save.
  const QString fraseAntes = ProtecaoSegredos::passphrase();
  ProtecaoSegredos::setPassphrase(kFraseDaLiberacao);
  if (GetParam().tipo == DatabaseType::sqlite) {
    arquivo = dir_.filePath("pdv.db");
  } else {
    servidor = dir_.filePath("servidor.ini");
    DatabaseConfigurationStore::setSettingsPathForTests(servidor);
    DatabaseConfigurationStore::save(ScratchDatabases::migrated(GetParam().tipo));
    DatabaseConfigurationStore::setSettingsPathForTests({});
  }
  ProtecaoSegredos::setPassphrase(fraseAntes);
  for (int rodada = 0; rodada < 3; ++rodada) {
    SCOPED_TRACE(rodada);
    const QString id = liberar(std::nullopt);
    // A new name each round: the earlier signal files stay in the directory, and a reused one
    // would let the children start before both were ready.
    const QString sinal = dir_.filePath(QStringLiteral("sinal-%1").arg(rodada));
    QProcess filhos[2];
    QByteArray saidas[2];
    for (QProcess& f : filhos) {
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert(QString::fromLatin1(kArquivoDaLiberacao), arquivo);
      env.insert(QString::fromLatin1(kServidorDaLiberacao), servidor);
      env.insert(QString::fromLatin1(kQuemDaLiberacao),
                 QStringList{loja_, caixaId_, chefeId_, DispositivoLocal::obterOuCriar(db_)}.join(u' '));
      // The pointer difference is the child's index, 0 or 1, always the single digit the child
      // cuts off.
      env.insert(QString::fromLatin1(kSinalDaLiberacao), sinal + QString::number(&f - filhos));
      f.setProcessEnvironment(env);
      // Runs this same executable again, with the filter leaving only the child's test.
      f.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=LiberacaoDoisProcessosFilho.*")});
      ASSERT_TRUE(f.waitForStarted(10000));
    }
    // both ready, then released together
    QElapsedTimer espera;
    espera.start();
    // Output is added up across reads, as the word may arrive in pieces. Each child is polled for
    // up to 50 ms in turn, for about two minutes at most.
    while (!(saidas[0].contains("PRONTO") && saidas[1].contains("PRONTO")) && espera.elapsed() < 120000)
      for (int i = 0; i < 2; ++i) {
        filhos[i].waitForReadyRead(50);
        saidas[i] += filhos[i].readAllStandardOutput();
      }
    if (!(saidas[0].contains("PRONTO") && saidas[1].contains("PRONTO"))) {
      // FAIL returns from the test at once, and a child that was ready would still be waiting for
      // the signal, so both are ended first.
      for (QProcess& f : filhos) matarEEsperar(f);
      FAIL() << saidas[0].toStdString() << saidas[1].toStdString();
    }
    // Creating the file is the whole signal; it stays empty.
    QFile f(sinal);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    int feitas = 0;
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(filhos[i].waitForFinished(120000));
      saidas[i] += filhos[i].readAllStandardOutput();
      // A child that died early prints no result at all, which this tells apart from a withdrawal
      // refused.
      EXPECT_TRUE(saidas[i].contains("RESULTADO")) << saidas[i].toStdString();
      if (saidas[i].contains("RESULTADO 1")) ++feitas;
    }
    EXPECT_EQ(feitas, 1) << saidas[0].toStdString() << saidas[1].toStdString();
    EXPECT_EQ(liberacao(id).value(QStringLiteral("consumida")).toInt(), 1);
    EXPECT_EQ(sangrias(), rodada + 1);
  }
}

// The generator's names become part of the test names, so they must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Motores, LiberacaoSupervisorEngineTest,
                         ::testing::Values(MotorLiberacao{"sqlite", DatabaseType::sqlite},
                                           MotorLiberacao{"postgresql", DatabaseType::postgresql},
                                           MotorLiberacao{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
