// The integrity diagnostic against the central server's stand-in process on 127.0.0.1: the
// server up, answering an error, down; the identity, coverage, outbox and cursor checks on a
// small database of known tables, and once on the program's own database.
#include "services/sync_service/sync_diagnostic_service.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "core/database/database_helper.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/database/sync_entity_registry.h"
#include "core/security/protecao_segredos.h"
#include "doubles/central_server_processo.h"
#include "repositories/configuracao_repository.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

namespace {

// Runs SyncDiagnosticService on a small database that SetUp builds afresh in dir_ for each test.
// The server process belongs to the suite, so its scripted failures are state that one test could
// leave to the next.
class SyncDiagnosticServiceTest : public ::testing::Test {
 protected:
  // The server starts once and serves the whole suite. Its database lives in dirServidor_, so
  // TearDownTestSuite deletes the server first and the folder after it.
  static void SetUpTestSuite() {
    dirServidor_ = new QTemporaryDir;
    servidor_ = new CentralServerProcesso(dirServidor_->filePath("central.db"));
    servidor_->iniciar();
  }
  static void TearDownTestSuite() {
    delete servidor_;
    servidor_ = nullptr;
    delete dirServidor_;
  }
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // A failure set with definirFalha stays in the shared process, so it is cleared before a test
    // reads any server answer.
    servidor_->limparFalhas();
    db_ = SqliteDatabase::open(dir_.filePath("pequeno.db"));
    // tables the registry knows, plus the outbox and the settings it reads
    for (const char* ddl : {"CREATE TABLE configuracoes (chave TEXT PRIMARY KEY, valor TEXT)",
                            "CREATE TABLE sync_outbox (id TEXT PRIMARY KEY, entity TEXT, status TEXT, attempts "
                            "INTEGER, last_error TEXT)",
                            "CREATE TABLE produtos (id TEXT PRIMARY KEY)",
                            "CREATE TABLE clientes (id TEXT PRIMARY KEY)", "CREATE TABLE ncm (codigo TEXT)"}) {
      // The value is held in a local, so it lives for the whole write and ends with the scope. The
      // helpers below keep it in an inner block in the same way, so it is gone before rodar()
      // runs.
      const auto preparo = preparoDoTeste();
      db_->execute(QString::fromLatin1(ddl));
    }
    // These four rows describe a paired terminal with a reachable server and a numeric cursor.
    // They make a test healthy by default, and each test then breaks only what it looks at. They
    // can be written only after configuracoes exists.
    config("saas_api_url", servidor_->baseUrl());
    config("saas_tenant_id", "TENANT-12345678000190");
    config("saas_terminal_token", "tok-terminal");
    config("last_server_cursor", "42");
  }
  void TearDown() override { db_->close(); }

  void config(const char* chave, const QString& valor) {
    {
      const auto preparo = preparoDoTeste();
      // chave is the primary key, so OR REPLACE makes a second call overwrite the value. The
      // cursor can go from 42 to a text without a delete in between.
      db_->rawInsert("INSERT OR REPLACE INTO configuracoes (chave, valor) VALUES (?, ?)",
                     {QString::fromLatin1(chave), valor});
    }
  }
  // Removes the row altogether, which is a different state from config(chave, ""), where the row
  // stays with an empty value. The identity cases need both.
  void semConfig(const char* chave) {
    const auto preparo = preparoDoTeste();
    db_->rawUpdate("DELETE FROM configuracoes WHERE chave = ?", {chave});
  }
  // tentativas is a QVariant so that a case can also hand in no number at all. last_error is left
  // out of the insert and stays NULL.
  void fila(const QString& status, const QVariant& tentativas) {
    // Being static, the counter goes on across cases and tests: o1, o2, o3 and so on. The id is
    // the primary key, so rows queued one after another never clash, even when the table was not
    // emptied.
    static int n = 0;
    {
      const auto preparo = preparoDoTeste();
      db_->rawInsert("INSERT INTO sync_outbox (id, entity, status, attempts) VALUES (?, 'produtos', ?, ?)",
                     {QStringLiteral("o%1").arg(++n), status, tentativas});
    }
  }
  // Hands in db_ explicitly, which keeps the diagnostic on the small database. The last test calls
  // the same method without an argument to reach the program's own.
  SyncHealthReport rodar() { return SyncDiagnosticService::instance().executarDiagnosticoCompleto(db_); }
  // Finds a step by its title, so most checks do not depend on its position. The result refers
  // into r.steps: r must stay alive and must not be assigned again while the reference is in use.
  // A missing title records a failure and yields an empty step, so the test goes on to its next
  // check instead of crashing.
  static const DiagnosticStep& passo(const SyncHealthReport& r, const QString& titulo) {
    for (const DiagnosticStep& s : r.steps)
      if (s.title == titulo) return s;
    static DiagnosticStep nenhum;
    ADD_FAILURE() << "sem o passo " << titulo.toStdString();
    return nenhum;
  }

  static QTemporaryDir* dirServidor_;
  static CentralServerProcesso* servidor_;
  QTemporaryDir dir_;
  std::shared_ptr<SqliteDatabase> db_;
};

QTemporaryDir* SyncDiagnosticServiceTest::dirServidor_ = nullptr;
CentralServerProcesso* SyncDiagnosticServiceTest::servidor_ = nullptr;

TEST_F(SyncDiagnosticServiceTest, AHealthyTerminalGetsFiveGreenStepsInOrder) {
  const QDateTime antes = QDateTime::currentDateTime();
  const SyncHealthReport r = rodar();
  EXPECT_TRUE(r.isHealthy);
  // One second of tolerance lets a timestamp cut to whole seconds pass: a report stamped 10:00:05
  // still counts when antes was 10:00:05.700.
  EXPECT_GE(r.timestamp.addSecs(1), antes);
  QStringList titulos;
  for (const DiagnosticStep& s : r.steps) {
    titulos << s.title;
    EXPECT_TRUE(s.success) << s.title.toStdString() << ": " << s.message.toStdString();
  }
  // Comparing the whole list fixes the number of steps, their titles and their order at once. The
  // checks that use r.steps[0] as the server step rely on that order.
  EXPECT_EQ(titulos, (QStringList{"Conexão com Servidor", "Identidade do Terminal", "Cobertura de Entidades",
                                  "Fila de Saída (Outbox)", "Checkpoint de Sincronismo"}));
  const DiagnosticStep& servidor = r.steps[0];
  // The elapsed time differs from run to run, so only the text on either side of the number is
  // compared.
  EXPECT_TRUE(servidor.message.startsWith("Servidor SaaS online e respondendo em ")) << servidor.message.toStdString();
  EXPECT_TRUE(servidor.message.endsWith("ms."));
  EXPECT_EQ(servidor.details, "Código: 200 OK");
  EXPECT_EQ(passo(r, "Identidade do Terminal").details, "Empresa: vinculada | Terminal: pareado");
  EXPECT_EQ(passo(r, "Cobertura de Entidades").message,
            "100% das entidades operacionais estão mapeadas e cobertas pelo SyncRegistry.");
  EXPECT_EQ(passo(r, "Cobertura de Entidades").details, "Nenhuma omissão detectada.");
  EXPECT_EQ(passo(r, "Fila de Saída (Outbox)").message, "Fila limpa, zero pendências.");
  EXPECT_EQ(passo(r, "Fila de Saída (Outbox)").details, "Total pendente: 0 | Retidos com erro: 0");
  EXPECT_EQ(passo(r, "Checkpoint de Sincronismo").message, "Cursor do terminal posicionado na sequência #42.");
  EXPECT_EQ(passo(r, "Checkpoint de Sincronismo").details, "Servidor sequence: 42 (monotônico e seguro)");
}

TEST_F(SyncDiagnosticServiceTest, AServerErrorShowsItsMaskedBodyAndAServerDownIsOfflineYetTheReportIsWhole) {
  CentralServerProcesso::Falha f;
  f.status = 503;
  // The body mixes a readable word with an address and a token. The word must come through to the
  // details while the other two must not, so masking that simply dropped the whole body would fail
  // here as well.
  f.corpo = "manutenção em https://interno.exemplo:8443/api token=abc123segredo";
  servidor_->definirFalha("/api/health", f);
  SyncHealthReport r = rodar();
  EXPECT_FALSE(r.isHealthy);
  EXPECT_FALSE(r.steps[0].success);
  EXPECT_EQ(r.steps[0].message, "Servidor respondeu com código de erro 503.");
  EXPECT_TRUE(r.steps[0].details.contains("manutenção")) << r.steps[0].details.toStdString();
  EXPECT_FALSE(r.steps[0].details.contains("interno.exemplo"));
  EXPECT_FALSE(r.steps[0].details.contains("abc123segredo"));
  servidor_->limparFalhas();

  // a port where nothing listens: the server check fails, every other check still runs
  config("saas_api_url", "http://127.0.0.1:1");
  r = rodar();
  EXPECT_FALSE(r.isHealthy);
  // An assertion, not an expectation, because the lines below index steps 0 to 4 and would read
  // past the end of a shorter list.
  ASSERT_EQ(r.steps.size(), 5);
  EXPECT_EQ(r.steps[0].message, "Falha ao alcançar o servidor central. Operando em modo offline.");
  EXPECT_FALSE(r.steps[0].details.isEmpty());
  EXPECT_FALSE(r.steps[0].details.contains("127.0.0.1")) << "addresses are masked";
  for (int i = 1; i < 5; ++i) EXPECT_TRUE(r.steps[i].success) << r.steps[i].title.toStdString();

  // no address configured at all: offline too, never a request elsewhere
  semConfig("saas_api_url");
  r = rodar();
  EXPECT_FALSE(r.steps[0].success);
  EXPECT_EQ(r.steps[0].message, "Falha ao alcançar o servidor central. Operando em modo offline.");
}

// Either value is enough: a token without a tenant passes, and so does a tenant without a token.
// An empty value counts like an absent one, as the third case shows with tenant "" reported as
// "não vinculada", and the last with both empty failing.
TEST_F(SyncDiagnosticServiceTest, IdentityNeedsATokenOrATenantAndDoesNotAffectTheVerdict) {
  struct Caso {
    const char* token;   // nullptr: absent
    const char* tenant;  // nullptr: absent
    bool passa;
    const char* detalhes;
  };
  const Caso casos[] = {
      {"tok", "TENANT-1", true, "Empresa: vinculada | Terminal: pareado"},
      {nullptr, "TENANT-1", true, "Empresa: vinculada | Terminal: não pareado"},
      {"tok", "", true, "Empresa: não vinculada | Terminal: pareado"},
      {nullptr, nullptr, false, "Empresa: não vinculada | Terminal: não pareado"},
      {"", "", false, "Empresa: não vinculada | Terminal: não pareado"},
  };
  for (const Caso& c : casos) {
    // Both rows go first, because SetUp wrote them and the previous case may have left its own.
    // Without this a nullptr case would still find an old value.
    semConfig("saas_terminal_token");
    semConfig("saas_tenant_id");
    if (c.token) config("saas_terminal_token", c.token);
    if (c.tenant) config("saas_tenant_id", c.tenant);
    const SyncHealthReport r = rodar();
    const DiagnosticStep& s = passo(r, "Identidade do Terminal");
    EXPECT_EQ(s.success, c.passa) << c.detalhes;
    EXPECT_EQ(s.details, c.detalhes);
    EXPECT_EQ(s.message, c.passa ? "Terminal devidamente identificado no contexto SaaS."
                                 : "Terminal sem token de vínculo ou tenant definido.");
    // The server is up and the other checks are green, so the last two cases show a failed step
    // inside a healthy report: isHealthy is not simply the conjunction of the steps.
    EXPECT_TRUE(r.isHealthy) << "identity never decides the verdict: " << c.detalhes;
  }
}

// Tells rows still waiting from rows held back. PENDING with 0 attempts and SENDING with 3 are
// normal flow, while PENDING with 12 is retained. SYNCED rows leave the count whatever their
// attempts, so 30 of them still give a clean queue. In the third case ERROR and a row without
// attempts count as pending too, hence a total of 3.
TEST_F(SyncDiagnosticServiceTest, RetainedOutboxRowsAreTheRepeatedFailuresOnly) {
  struct Caso {
    QList<std::pair<QString, QVariant>> linhas;
    QString mensagem;
    QString detalhes;
    bool passa;
  };
  const QList<Caso> casos = {
      {{{"PENDING", 0}, {"SENDING", 3}},
       "2 alteração(ões) na fila de envio com fluxo normal.",
       "Total pendente: 2 | Retidos com erro: 0",
       true},
      {{{"PENDING", 12}},
       "1 registro(s) retidos por falhas repetidas (necessitam retentativa).",
       "Total pendente: 1 | Retidos com erro: 1",
       false},
      {{{"ERROR", 0}, {"PENDING", 9}, {"PENDING", QVariant()}},
       "1 registro(s) retidos por falhas repetidas (necessitam retentativa).",
       "Total pendente: 3 | Retidos com erro: 1",
       false},
      {{{"PENDING", 10}, {"CONFLICT", 1}, {"SYNCED", 15}},
       "1 registro(s) retidos por falhas repetidas (necessitam retentativa).",
       "Total pendente: 2 | Retidos com erro: 1",
       false},
      {{{"SYNCED", 30}}, "Fila limpa, zero pendências.", "Total pendente: 0 | Retidos com erro: 0", true},
  };
  for (const Caso& c : casos) {
    {
      // Rows would otherwise pile up from case to case and spoil the totals.
      const auto preparo = preparoDoTeste();
      db_->execute("DELETE FROM sync_outbox");
    }
    for (const auto& [status, tentativas] : c.linhas) fila(status, tentativas);
    const SyncHealthReport r = rodar();
    const DiagnosticStep& s = passo(r, "Fila de Saída (Outbox)");
    EXPECT_EQ(s.message, c.mensagem);
    EXPECT_EQ(s.details, c.detalhes);
    EXPECT_EQ(s.success, c.passa) << c.detalhes.toStdString();
    // Unlike identity, this step does decide the verdict: the rest of the fixture is healthy, so
    // isHealthy follows the outbox alone.
    EXPECT_EQ(r.isHealthy, c.passa) << c.detalhes.toStdString();
  }
}

TEST_F(SyncDiagnosticServiceTest, OneUnmappedTableTurnsCoverageRedAndTheCursorStepIsAlwaysGreen) {
  {
    const auto preparo = preparoDoTeste();
    db_->execute("CREATE TABLE tabela_avulsa (id TEXT)");
  }
  semConfig("last_server_cursor");
  SyncHealthReport r = rodar();
  EXPECT_FALSE(r.isHealthy);
  // This reference points into r.steps, so its checks come before r is assigned again further
  // down.
  const DiagnosticStep& cobertura = passo(r, "Cobertura de Entidades");
  EXPECT_FALSE(cobertura.success);
  EXPECT_EQ(cobertura.message, "1 tabela(s) sem mapeamento explícito no sincronizador.");
  // The details send the user to support and do not name tabela_avulsa.
  EXPECT_EQ(cobertura.details, "A lista de tabelas fica disponível para o suporte técnico.");
  EXPECT_TRUE(passo(r, "Checkpoint de Sincronismo").success);
  EXPECT_EQ(passo(r, "Checkpoint de Sincronismo").message, "Cursor do terminal posicionado na sequência #0.");

  // A cursor that is no number reads as 0, the same as a missing one, and the diagnostic does not
  // throw.
  config("last_server_cursor", "não-é-número");
  r = rodar();
  EXPECT_EQ(passo(r, "Checkpoint de Sincronismo").details, "Servidor sequence: 0 (monotônico e seguro)");
}

TEST_F(SyncDiagnosticServiceTest, ALocalDatabaseFailureReachesTheCaller) {
  {
    const auto preparo = preparoDoTeste();
    db_->execute("DROP TABLE sync_outbox");
  }
  // A local table that cannot be read is not turned into a red step: the exception leaves
  // executarDiagnosticoCompleto, and the caller has to handle it.
  EXPECT_ANY_THROW(rodar());
  {
    const auto preparo = preparoDoTeste();
    db_->execute("DROP TABLE configuracoes");
  }
  EXPECT_ANY_THROW(rodar());
}

// The program's own database as a new terminal has it, its first load not done: the diagnostic
// runs through; the synchronisation's own tables and the search index are never counted as
// unmapped (the tables the registry does not know yet are, and the log names them).
TEST_F(SyncDiagnosticServiceTest, TheProgramsOwnDatabaseRunsThroughWithoutCountingItsBookkeeping) {
  QTemporaryDir dir;
  // setPath does not affect QSettings objects that already exist, so it comes before anything in
  // this test opens the preferences.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("prefs"));
  qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
  ProtecaoSegredos::setPassphrase("frase-de-teste-do-diagnostico");
  BancoModelo::usarCopia(dir.filePath("pdv.db"));
  auto db = DatabaseHelper::instance().database();
  {
    const auto preparo = preparoDoTeste();
    ConfiguracaoRepository(db).set("saas_api_url", servidor_->baseUrl());
  }
  {
    const auto preparo = preparoDoTeste();
    ConfiguracaoRepository(db).set("saas_terminal_token", "tok-cifrado");
  }
  const SyncHealthReport r = SyncDiagnosticService::instance().executarDiagnosticoCompleto();
  ASSERT_EQ(r.steps.size(), 5);
  EXPECT_TRUE(r.steps[0].success);
  // The text has the form "Empresa: ... | Terminal: ...", and section 1 is the part after the bar.
  // The company half is not compared, as this test sets no tenant.
  EXPECT_EQ(passo(r, "Identidade do Terminal").details.section(" | ", 1), "Terminal: pareado");
  EXPECT_TRUE(passo(r, "Checkpoint de Sincronismo").success);

  // the bookkeeping tables are there and the count leaves them out
  qint64 auxiliares = 0;
  for (const char* t :
       {"sync_state", "sync_dead_letter", "sync_processed_events", "sync_inconsistencias", "produtos_busca_data"})
    auxiliares += db->hasTable(t) ? 1 : 0;
  // Proves that the five tables exist. Otherwise leaving them out of the count would show nothing.
  EXPECT_EQ(auxiliares, 5);
  // The expected number is worked out from the schema, the exclusion list and the registry, so a
  // table added to the program changes both sides together and needs no new figure here.
  qint64 semRegistro = 0;
  for (const QVariantMap& t :
       db->rawQuery("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'")) {
    const QString nome = t.value("name").toString();
    if (!SyncDiagnosticService::tabelasForaDaCobertura().contains(nome) && !SyncRegistry::instance().obter(nome))
      ++semRegistro;
  }
  const DiagnosticStep& cobertura = passo(r, "Cobertura de Entidades");
  EXPECT_EQ(cobertura.success, semRegistro == 0);
  if (semRegistro > 0) {
    EXPECT_EQ(cobertura.message, QString("%1 tabela(s) sem mapeamento explícito no sincronizador.").arg(semRegistro));
  }
  // Closed while dir still exists. Locals are destroyed in reverse order, so db is released before
  // the folder is removed.
  DatabaseHelper::instance().close();
}

}  // namespace
