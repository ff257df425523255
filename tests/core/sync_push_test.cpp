// Push, the local table scan, registration, pairing and the server checks of the
// synchronisation, against the central server's stand-in running as its own process.
#include "services/sync_service/sync_service.h"

#include "core/database/sync_payload_codec.h"
#include "core/utils/log.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>
#include <cstdio>
#include <tuple>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/security/password_security_service.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "doubles/central_server_processo.h"
#include "repositories/configuracao_repository.h"
#include "repositories/usuario_repository.h"
#include "services/auth/porta_de_senha.h"
#include "services/sync_service/dispositivo_local.h"
#include "services/sync_service/sync_circuit_breaker.h"
#include "services/sync_service/sync_outbox_repository.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

namespace {

// Both variables go from the test that kills its child to the child itself: the first names the
// database file, the second the preferences directory. Where the first one is empty the child test
// skips, so an ordinary run of the whole program does not enter its endless loop.
const char* const kPushChildDb = "BALCORA_SYNC_PUSH_CHILD_DB";
const char* const kPushChildPrefs = "BALCORA_SYNC_PUSH_CHILD_PREFS";
// The fixture and the child process set this same passphrase, because both work on one database in
// which the terminal's token is stored in cipher.
const char* const kFrase = "frase-de-teste-da-sincronizacao";

// Standard output and error of this process, kept in a file while it lives.
class CapturaSaida {
 public:
  // Flushing comes first, so that text buffered earlier still goes to the real console and not
  // into the file. dup() keeps copies of descriptors 1 and 2 for parar(); dup2() then points both
  // at the file. The fclose() drops just the extra descriptor: 1 and 2 hold the file open by
  // themselves.
  explicit CapturaSaida(const QString& arquivo) : arquivo_(arquivo) {
    std::fflush(stdout);
    std::fflush(stderr);
    salvo1_ = dup(1);
    salvo2_ = dup(2);
    FILE* f = std::fopen(arquivo.toLocal8Bit().constData(), "w");
    dup2(fileno(f), 1);
    dup2(fileno(f), 2);
    std::fclose(f);
    // what is logged must reach the descriptors, not the test runner's keeping
    desvio_ = Log::desviar(nullptr);
    // Passing nullptr puts Qt's default handler in place and returns the one installed before,
    // which parar() gives back.
    handler_ = qInstallMessageHandler(nullptr);
  }
  // Restores the console when a test leaves its scope early; after an explicit parar() it merely
  // reads the file again.
  ~CapturaSaida() { parar(); }
  // Ends the capture and returns what was written. It can be called more than once: the first call
  // sets salvo1_ to -1, and later ones skip the restoring and read the file again.
  QString parar() {
    if (salvo1_ >= 0) {
      // What is still in the stdio buffers belongs to the capture. Flushed after the dup2() calls
      // below, it would land on the console and be absent from the returned text.
      std::fflush(stdout);
      std::fflush(stderr);
      dup2(salvo1_, 1);
      dup2(salvo2_, 2);
      close(salvo1_);
      close(salvo2_);
      salvo1_ = salvo2_ = -1;
      Log::desviar(desvio_);
      qInstallMessageHandler(handler_);
    }
    QFile f(arquivo_);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
  }

 private:
  QString arquivo_;
  // Copies of the original descriptors 1 and 2 while the capture runs; -1 means there is nothing
  // to restore.
  int salvo1_ = -1;
  int salvo2_ = -1;
  Log::Desvio desvio_ = nullptr;
  QtMessageHandler handler_ = nullptr;
};

// Whether any run of `n` characters of `segredo` appears in `texto`.
bool contemTrecho(const QString& texto, const QString& segredo, int n = 6) {
  // Slides a window of n characters over the secret, so that a shortened or partly masked token is
  // found too. A 40-character secret with n = 6 gives 35 windows, starting at 0 to 34. A secret
  // shorter than n gives none, and the answer is false.
  for (int i = 0; i + n <= segredo.size(); ++i)
    if (texto.contains(segredo.mid(i, n))) return true;
  return false;
}

// Gives each test a directory, database copy, preferences and server process of its own, plus one
// service already pointed at that server. The terminal starts unregistered: tests that push call
// registrar() first. Failures are provoked on the server with definirFalha() for a whole request
// or definirResultado() for one row, and the outcome is read on both sides, from sync_outbox and
// from the server's change log.
class SyncPushTest : public ::testing::Test {
 protected:
  // The order matters. The preferences path and the passphrase are set before the database and the
  // service come up, the server is started before its address is read, and the service is created
  // last, when saas_api_url is already stored.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    // setPath() affects QSettings objects created afterwards, so it has to precede the first use
    // of the preferences, including the removal on the next line.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    QSettings().remove(DispositivoLocal::kChavePreferencia);
    ProtecaoSegredos::setPassphrase(kFrase);
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    cfg_ = std::make_unique<ConfiguracaoRepository>(db_);
    servidor_ = std::make_unique<CentralServerProcesso>(dir_.filePath("central.db"));
    servidor_->iniciar();
    {
      // The object lives exactly as long as this direct write; the inner braces end it before the
      // service is created. The same pattern surrounds most of the rows the tests write by hand.
      const auto preparo = preparoDoTeste();
      cfg_->set("saas_api_url", servidor_->baseUrl());
    }
    sync_ = novoServico(db_);
  }
  // Takes things down in the reverse order of their use: the service before the server and the
  // database it talks to, and the fixture's reference to the database before the helper closes it.
  void TearDown() override {
    sync_.reset();
    servidor_.reset();
    QSettings().remove(DispositivoLocal::kChavePreferencia);
    db_.reset();
    DatabaseHelper::instance().close();
  }

  // Builds a service as a test needs it: local context loaded, short time limits, and the breaker
  // that runs on the manual clock. The database is a parameter so that one test can run a second
  // terminal beside sync_; both then share breaker_, and failures of one count for the other.
  std::unique_ptr<SyncService> novoServico(const std::shared_ptr<Database>& db) {
    auto s = std::make_unique<SyncService>(db);
    s->carregarContextoLocal();
    SyncService::TemposLimite t;
    // 1.5 seconds keeps the time-out cases quick. They delay the server's answer by 2500 ms, a
    // full second beyond this limit, so the limit is what ends the request.
    t.pushMs = t.registroMs = t.pareamentoMs = t.terminaisMs = t.saudeMs = 1500;
    s->definirTemposLimite(t);
    s->usarCircuitBreaker(&breaker_);
    return s;
  }

  // Registers this terminal as a device of the tenant of `cnpj` (the stand-in creates it).
  void registrar(SyncService& s, const QString& cnpj = QStringLiteral("12.345.678/0001-90")) {
    // The tenant id is derived from the CNPJ, so tests can compute the same id to look the company
    // up on the server. A failed ASSERT leaves this helper and not the calling test, which goes on
    // with the failure recorded.
    const QString tenant = SyncService::formatarTenantId(cnpj);
    ASSERT_TRUE(s.registrarTerminal(s.deviceId(), "Caixa 1", "STORE-001", tenant, "Loja Teste"))
        << s.logs().join('\n').toStdString();
  }
  // Queues through the service's own entry point, so merging, filtering and payload encoding take
  // part. Tests that need a row this path would not produce insert into sync_outbox directly.
  void alterar(const QString& entity, const QString& id, const QString& op, const QVariantMap& row) {
    sync_->adicionarOutbox(*db_, entity, id, op, row);
  }
  // The newest queue row of an entity id, or an empty row when there is none, which is how tests
  // check that something was not queued. The table is not part of the search, so ids must differ
  // between entities, and of two rows with the same id only the later one is seen.
  DbRow entrada(const QString& id) {
    const DbRows r = db_->rawQuery("SELECT * FROM sync_outbox WHERE entity_id = ? ORDER BY created_at", {id});
    return r.isEmpty() ? DbRow() : r.last();
  }
  // Reads the log of the tenant sync_ belongs to at the moment of the call. Pairing changes that
  // tenant, so the pairing tests name the tenant to the server themselves.
  QVariantList mudancas() { return servidor_->mudancas(sync_->tenantId()); }
  // Gives -1 when the query yields no value, so that a query without a result is not mistaken for
  // a count of zero.
  qint64 contar(const QString& sql, const QVariantList& args = {}) {
    return db_->firstIntValue(sql, args).value_or(-1);
  }
  // Makes rows that wait out a back-off due at once. Advancing relogio_ would not do it: that
  // clock is the breaker's, while the wait is kept in the row.
  void vencerEsperas() { db_->execute("UPDATE sync_outbox SET next_attempt_at = NULL"); }
  // A user of the installation's company, by its login, with the password "<login>-senha1".
  QString usuario(const QString& login, bool admin) {
    // The login doubles as the source of the password: "dono" gets "dono-senha1", which the
    // pairing tests then pass as credentials. The last argument decides whether the user may
    // release a change of company.
    UsuarioModel u({}, QStringLiteral("Usuário ") + login, login, "", login, admin);
    u.empresaId = PortaDeSenha::empresaDaInstalacao();
    u.passwordHash = PasswordSecurityService::instance().hashPassword(login + QStringLiteral("-senha1"));
    const auto preparo = preparoDoTeste();
    UsuarioRepository(db_).insert(u);
    return u.id;
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  std::unique_ptr<ConfiguracaoRepository> cfg_;
  std::unique_ptr<CentralServerProcesso> servidor_;
  // Moves only when a test advances it, so an open breaker stays open however long the test takes.
  // It must be declared before breaker_, which is constructed from it.
  ManualClock relogio_;
  SyncCircuitBreaker breaker_{relogio_};
  // Holds a plain pointer to breaker_; declared after it, the service is destroyed first even when
  // TearDown() did not run.
  std::unique_ptr<SyncService> sync_;
};

// ---- push ---------------------------------------------------------------------------------

TEST_F(SyncPushTest, AcknowledgedRowsAreSyncedConflictsStayInConflictAndTheServerKeepsTheChangeLog) {
  // One push with every kind of row outcome: c-1 and c-2 are accepted, p-1 is answered with a
  // conflict, a-1 is not queued at all and c-9 carries unreadable data. Hence two rows sent, one
  // conflict and two lines in the server's log.
  registrar(*sync_);
  alterar("clientes", "c-1", "INSERT", {{"id", "c-1"}, {"nome", "Ana"}});
  alterar("clientes", "c-2", "UPDATE", {{"id", "c-2"}, {"nome", "Bia"}});
  alterar("produtos", "p-1", "UPDATE", {{"id", "p-1"}, {"descricao", "Café"}});
  alterar("audit_logs", "a-1", "INSERT", {{"id", "a-1"}});  // never leaves the terminal
  // Sets the verdict for this one entity id. The request as a whole still succeeds, and the text
  // given here is what must turn up in last_error.
  servidor_->definirResultado("p-1", "CONFLICT", "versão antiga");
  // an entry whose data are not a JSON object fails alone; the rest of the batch goes
  {
    const auto preparo = preparoDoTeste();
    // Written straight into the table, because alterar() takes a map and could not produce a
    // cut-off array such as "[1, 2".
    db_->insert("sync_outbox", {{"id", "quebrada"},
                                {"entity", "clientes"},
                                {"entity_id", "c-9"},
                                {"operation", "UPDATE"},
                                {"payload", "[1, 2"},
                                {"status", "PENDING"},
                                {"created_at", "2026-01-01T00:00:00.000Z"}});
  }

  // The result tells whether the exchange with the server worked, not whether each row was
  // accepted: it is true here in spite of a conflict and an invalid row.
  ASSERT_TRUE(sync_->executarPush()) << sync_->logs().join('\n').toStdString();
  EXPECT_EQ(entrada("c-1").value("status"), "SYNCED");
  EXPECT_EQ(entrada("c-2").value("status"), "SYNCED");
  EXPECT_EQ(entrada("p-1").value("status"), "CONFLICT");
  EXPECT_EQ(entrada("p-1").value("last_error"), "versão antiga");
  // A conflict is a final answer and not a failed try, so it leaves the counter at 0; the invalid
  // entry below counts 1.
  EXPECT_EQ(entrada("p-1").value("attempts").toInt(), 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox WHERE entity = 'audit_logs'"), 0);
  const DbRow quebrada = entrada("c-9");
  EXPECT_EQ(quebrada.value("status"), "ERROR");
  EXPECT_EQ(quebrada.value("attempts").toInt(), 1);
  EXPECT_TRUE(quebrada.value("last_error").toString().startsWith("Alteração inválida:"));
  // Counts accepted rows, not rows in the request: the conflict and the invalid entry are left
  // out.
  EXPECT_EQ(sync_->totalEnviados(), 2);
  EXPECT_EQ(sync_->conflitos(), 1);
  EXPECT_GT(sync_->bytesEnviados(), 0);

  const QVariantList log = mudancas();
  ASSERT_EQ(log.size(), 2);
  const QVariantMap primeira = log.first().toMap();
  // The outbox row's own id travels as the operation's identifier. This is what lets the server
  // recognise a change that is sent twice.
  EXPECT_EQ(primeira.value("operation_uuid"), entrada("c-1").value("id"));
  EXPECT_EQ(primeira.value("operation"), "INSERT");
  EXPECT_EQ(primeira.value("origin_device_id"), sync_->deviceId());
  // The row was queued with "nome". The translated key is added beside the original one: the next
  // test reads "nome" from a payload the server received.
  EXPECT_EQ(primeira.value("payload").toMap().value("name"), "Ana");  // normalised for the server

  // a conflict is never fetched again; nothing else is due
  ASSERT_TRUE(sync_->executarPush());
  // An empty round is a success. The conflict stays where it is, and the invalid row is still
  // waiting out its back-off, so the server's log keeps its two lines.
  EXPECT_TRUE(sync_->logs().last().contains("Nenhuma alteração pendente"));
  EXPECT_EQ(mudancas().size(), 2);
}

// The file keeps new payloads deflated and those of older files as text: the same change leaves
// as the same request either way, and the server holds the same data.
TEST_F(SyncPushTest, ADeflatedRowAndAnOlderTextRowOfTheSameChangeLeaveAsTheSameRequest) {
  // Sends one change twice, first as the service stores it and then from a hand-made text row, and
  // compares the two requests by size and by the data that arrive.
  registrar(*sync_);
  // The values cover what could change on the way through the codec: accented text, a null, a
  // boolean and a number. The repeated sentence makes the payload long and repetitive enough to be
  // stored deflated, which the test asserts before it goes on.
  const QVariantMap cliente{
      {"nome", QString::fromUtf8("José da Conceição — Açougue São João")},
      {"email", QVariant()},
      {"ativo", true},
      {"limite_credito_centavos", 150000},
      {"observacao", QString::fromUtf8("Entregar nos fundos; não tocar a campainha. ").repeated(4)}};
  // "cli-novo" and the later "cli-velh" both have eight characters; with ids of different lengths
  // the two bodies could not be equal in size.
  alterar("clientes", "cli-novo", "INSERT", cliente);
  const DbRow nova = entrada("cli-novo");
  ASSERT_TRUE(SyncPayloadCodec::compactado(nova.value("payload")));
  const QString texto = SyncPayloadCodec::texto(nova.value("payload"));
  ASSERT_TRUE(texto.startsWith('{')) << texto.toStdString();
  ASSERT_TRUE(sync_->executarPush()) << sync_->logs().join('\n').toStdString();
  // A running total, equal to the first body because nothing was pushed before. If that body has
  // 600 bytes, the total after the second push must be 1200, so that the difference is 600 again.
  const qint64 corpoNovo = sync_->bytesEnviados();
  ASSERT_EQ(entrada("cli-novo").value("status"), "SYNCED");

  // the same change as an older file kept it (an id of the same length, the text as it is)
  QString outroId = nova.value("id").toString();
  // Changes one character, to 'b' if it was 'a' and to 'a' otherwise. The length stays the same
  // but the id is new; under the old id the server would take the second row for a repeat of the
  // first.
  outroId[0] = outroId[0] == QLatin1Char('a') ? QLatin1Char('b') : QLatin1Char('a');
  {
    const auto preparo = preparoDoTeste();
    // The version and creation time are copied from the first row, so that the two requests differ
    // in nothing but ids of equal length.
    db_->insert("sync_outbox", {{"id", outroId},
                                {"entity", "clientes"},
                                {"entity_id", "cli-velh"},
                                {"operation", "INSERT"},
                                {"base_version", nova.value("base_version")},
                                {"attempts", 0},
                                {"payload", texto},
                                {"status", "PENDING"},
                                {"created_at", nova.value("created_at")}});
  }
  ASSERT_TRUE(sync_->executarPush()) << sync_->logs().join('\n').toStdString();
  EXPECT_EQ(entrada("cli-velh").value("status"), "SYNCED");
  // one body each, of the same bytes; the older row is never rewritten
  EXPECT_EQ(sync_->bytesEnviados() - corpoNovo, corpoNovo);
  EXPECT_EQ(SyncPayloadCodec::texto(entrada("cli-velh").value("payload")), texto);

  // Keyed by entity id, so the comparison does not depend on the order in which the server lists
  // the changes.
  QMap<QString, QVariantMap> recebidos;
  for (const QVariant& m : mudancas())
    recebidos.insert(m.toMap().value("entity_id").toString(), m.toMap().value("payload").toMap());
  // Has to hold before the payloads are compared: value() returns an empty map for a key that is
  // not there, and two empty maps would pass as equal.
  ASSERT_EQ(recebidos.size(), 2);
  EXPECT_EQ(recebidos.value("cli-novo"), recebidos.value("cli-velh"));
  EXPECT_EQ(recebidos.value("cli-novo").value("nome"), cliente.value("nome"));
  EXPECT_EQ(recebidos.value("cli-novo").value("observacao"), cliente.value("observacao"));
}

// The cases fall into two groups. When the server clearly refuses, by an error status or by JSON
// without success, the row becomes ERROR and the attempt counts. When the answer is unusable or
// does not come, the server may have stored the batch, so the row returns to PENDING with no
// attempt counted. Either way the push returns false and raises the count of consecutive failures
// by one.
TEST_F(SyncPushTest, RefusalsCountAFailedAttemptWhileLostAnswersReturnRowsToPending) {
  registrar(*sync_);
  struct Caso {
    const char* nome;
    CentralServerProcesso::Falha falha;
    const char* status;  // of the sent row afterwards
    int tentativas;
    const char* erro;      // last_error, when a failure was counted
    const char* linhaLog;  // a line the push must have logged
  } casos[] = {
      {"500", {500, "{\"sucesso\":false}", "application/json"}, "ERROR", 1, "HTTP 500", "[PUSH][RES] Status 500"},
      {"200 sem sucesso", {200, "{\"sucesso\":false}", "application/json"}, "ERROR", 1, "HTTP 200", nullptr},
      {"página HTML",
       {200, "<html><body>Bad gateway</body></html>"},
       "PENDING",
       0,
       nullptr,
       "(Resposta HTML/Erro de Gateway)"},
      {"texto", {200, "tudo certo", "text/plain"}, "PENDING", 0, nullptr, "[PUSH][EXCEÇÃO] Erro no envio:"},
      {"tempo esgotado", {0, {}, {}, 2500}, "PENDING", 0, nullptr, "[PUSH][EXCEÇÃO] Erro no envio:"},
  };
  // Numbers the rows r-1 to r-5 and ends up as the number of changes the server should hold.
  int n = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const QString id = QStringLiteral("r-%1").arg(++n);
    alterar("clientes", id, "UPDATE", {{"id", id}});
    CentralServerProcesso::Falha f = c.falha;
    // The fault is used up by the first push, so the second one in the same round meets a normally
    // working server.
    f.vezes = 1;
    servidor_->definirFalha("/api/sync/push", f);
    const int falhasAntes = sync_->falhasConsecutivas();
    EXPECT_FALSE(sync_->executarPush());
    EXPECT_EQ(sync_->falhasConsecutivas(), falhasAntes + 1);
    const DbRow e = entrada(id);
    EXPECT_EQ(e.value("status"), c.status);
    EXPECT_EQ(e.value("attempts").toInt(), c.tentativas);
    // Null in the table means that no failure was counted, and then last_error is not checked.
    if (c.erro) {
      EXPECT_EQ(e.value("last_error"), c.erro);
    }
    const QString logs = sync_->logs().join('\n');
    if (c.linhaLog) {
      EXPECT_TRUE(logs.contains(c.linhaLog)) << logs.toStdString();
    }
    EXPECT_FALSE(logs.contains("<html")) << "a gateway page never reaches the log";
    // the row goes out on the next push (the time-out's batch was stored late: a duplicate)
    vencerEsperas();
    // The push gave up after 1500 ms while the server answers after 2500 ms. Another 1500 ms
    // brings the total to 3000 ms, so the delayed batch is stored before the same row goes out
    // again and the resend really meets a duplicate.
    if (std::string(c.nome) == "tempo esgotado") QThread::msleep(1500);
    ASSERT_TRUE(sync_->executarPush()) << logs.toStdString();
    EXPECT_EQ(entrada(id).value("status"), "SYNCED");
    // One successful push clears the count, whatever the number before it. Each case therefore
    // starts again from 0.
    EXPECT_EQ(sync_->falhasConsecutivas(), 0);
  }
  // each change once, whatever was sent twice
  EXPECT_EQ(mudancas().size(), n);
}

// Follows one refused row through its whole life: nine refusals keep it in the queue as ERROR, the
// tenth moves it to the dead letters, and the operator's action brings it back. The healthy row
// beside it shows that the refused one does not hold up the rest.
TEST_F(SyncPushTest, APoisonRowReachesTheDeadLettersAndStaysThereUntilTheOperatorReprocesses) {
  registrar(*sync_);
  alterar("clientes", "veneno", "UPDATE", {{"id", "veneno"}});
  alterar("clientes", "sadio", "UPDATE", {{"id", "sadio"}});
  // The verdict stays in force for this id until it is replaced, so every attempt in the loop gets
  // the same refusal.
  servidor_->definirResultado("veneno", "ERROR", "CPF inválido no servidor");
  // Each round pushes twice. The first push sends the row and raises attempts to i; the second
  // finds it inside its back-off and must leave the count alone. Clearing the wait then makes the
  // row due for the next round.
  for (int i = 1; i <= 9; ++i) {
    ASSERT_TRUE(sync_->executarPush());
    const DbRow e = entrada("veneno");
    ASSERT_EQ(e.value("attempts").toInt(), i);
    EXPECT_EQ(e.value("status"), "ERROR");
    EXPECT_EQ(e.value("last_error"), "CPF inválido no servidor");
    EXPECT_FALSE(e.value("next_attempt_at").isNull()) << "back-off set";
    // not due before its back-off
    ASSERT_TRUE(sync_->executarPush());
    EXPECT_EQ(entrada("veneno").value("attempts").toInt(), i);
    vencerEsperas();
  }
  // The tenth refusal. The row leaves sync_outbox and appears in sync_dead_letter with attempts =
  // 10, so it is in one table or the other, not in both.
  ASSERT_TRUE(sync_->executarPush());
  EXPECT_TRUE(entrada("veneno").isEmpty());
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_dead_letter WHERE entity_id = 'veneno' AND attempts = 10"), 1);
  // Counts refusals and not pushes: 19 pushes have run by now, two in each of nine rounds plus
  // this one, but the row was sent in ten of them.
  EXPECT_EQ(sync_->falhas(), 10);
  // later pushes leave it there
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(sync_->executarPush());
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_dead_letter"), 1);
  EXPECT_TRUE(entrada("veneno").isEmpty());
  EXPECT_EQ(entrada("sadio").value("status"), "SYNCED");

  // the operator's reprocess gives it a fresh start; once the server takes it, it is synced
  servidor_->definirResultado("veneno", "");
  {
    // Reopening runs inside a scope that grants COMPANY_MANAGE, and the grant ends with the
    // braces. The server's verdict was cleared just before, so the row can now be accepted.
    const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("COMPANY_MANAGE")});
    EXPECT_EQ(sync_->reabrirDeadLetters(), 1);
  }
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_dead_letter"), 0);
  // The count starts over, so the reopened row does not go straight back to the dead letters at
  // its next refusal. No wait is set either: the push below sends it without vencerEsperas().
  EXPECT_EQ(entrada("veneno").value("attempts").toInt(), 0);
  ASSERT_TRUE(sync_->executarPush());
  EXPECT_EQ(entrada("veneno").value("status"), "SYNCED");
}

// "Reprocessar todas" sends the dead letters again, and never an edit the pull superseded (a
// conflict sent again would win on the server over the change this terminal already took).
// Until then a dead letter counts among the unsent changes.
TEST_F(SyncPushTest, ReprocessingAllReopensDeadLettersAndLeavesConflictsOut) {
  registrar(*sync_);
  {
    const auto preparo = preparoDoTeste();
    // Inserted in the state that ten refused pushes leave behind, which spares the test from
    // making them.
    db_->insert("sync_dead_letter", {{"id", "morta-1"},
                                     {"event_id", "morta-1"},
                                     {"entity", "clientes"},
                                     {"entity_id", "cli-morto"},
                                     {"operation", "UPDATE"},
                                     {"payload", "{\"id\":\"cli-morto\",\"nome\":\"Dora\"}"},
                                     {"attempts", 10},
                                     {"failed_at", "2026-01-01T00:00:00.000Z"},
                                     {"error_reason", "CPF inválido no servidor"}});
  }
  alterar("clientes", "cli-superado", "UPDATE", {{"id", "cli-superado"}, {"nome", "Edição perdida"}});
  {
    const auto preparo = preparoDoTeste();
    // Puts the queued edit into the state of one superseded by a pull, without running a pull.
    db_->execute(
        "UPDATE sync_outbox SET status = 'CONFLICT', last_error = 'Superada' WHERE entity_id = "
        "'cli-superado'");
  }
  // The rows were written behind the service's back, so its counter has to be recomputed before it
  // is read. The result is 1 for the dead letter; the conflict does not count as waiting.
  sync_->atualizarContadorPendentes();
  EXPECT_EQ(sync_->pendentes(), 1) << "the dead letter waits to be sent";

  {
    const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("COMPANY_MANAGE")});
    sync_->reprocessarTodasPendencias();
  }
  // The reprocess sets off a cycle that sends the row, with no push called by the test. The
  // assertions below read the outcome of that cycle, so they must wait for its end.
  sync_->aguardarCiclo();
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_dead_letter"), 0);
  EXPECT_EQ(entrada("cli-morto").value("status"), "SYNCED") << sync_->logs().join('\n').toStdString();
  EXPECT_EQ(entrada("cli-superado").value("status"), "CONFLICT");
  // The queue's status alone would not show that a conflict had been sent and then marked again.
  // The server's log does.
  QStringList enviados;
  for (const QVariant& m : mudancas()) enviados << m.toMap().value("entity_id").toString();
  EXPECT_TRUE(enviados.contains("cli-morto"));
  EXPECT_FALSE(enviados.contains("cli-superado"));
  EXPECT_EQ(sync_->pendentes(), 0);
}

// A terminal back from a day offline: its backlog leaves in one cycle, batch after batch, not
// one batch per cycle; an entry the server refuses does not keep the cycle sending.
TEST_F(SyncPushTest, ABacklogLeavesInOneCycleBatchAfterBatch) {
  // Queues five full batches and 37 rows more, then runs a single cycle. Had the cycle stopped
  // after one batch, most rows would still be PENDING.
  registrar(*sync_);
  const int n = 5 * SyncOutboxRepository::kBatchSize + 37;
  // One transaction for all rows: the queue entries are written through tx, so they are committed
  // together or not at all.
  db_->transaction([&](DatabaseTransaction& tx) {
    for (int i = 0; i < n; ++i) {
      // Pads the number to four digits: i = 7 gives "fila-0007", the id that is refused below.
      const QString id = QStringLiteral("fila-%1").arg(i, 4, 10, QLatin1Char('0'));
      sync_->adicionarOutbox(tx, "clientes", id, "INSERT", {{"id", id}, {"nome", "Cliente " + id}});
    }
  });
  servidor_->definirResultado("fila-0007", "ERROR", "recusado");
  // The refused row must not keep the cycle going round. It ends as ERROR, and the cycle returns
  // although that row is still unsent.
  sync_->executarCiclo();
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox WHERE entity_id LIKE 'fila-%' AND status = 'SYNCED'"), n - 1)
      << sync_->logs().join('\n').toStdString();
  EXPECT_EQ(entrada("fila-0007").value("status"), "ERROR");
  int noServidor = 0;
  // Adds one for each matching log line. Lines are counted and not distinct ids, so a row stored
  // twice would make the sum too high.
  for (const QVariant& m : mudancas()) noServidor += m.toMap().value("entity_id").toString().startsWith("fila-");
  EXPECT_EQ(noServidor, n - 1);
}

// While the breaker is open the push returns false before it sends anything: the row keeps its
// PENDING status and the server's log stays empty. The skipped push costs the row nothing and it
// goes out once the breaker lets a request through.
TEST_F(SyncPushTest, AnOpenBreakerSkipsThePushWithoutTouchingTheQueue) {
  registrar(*sync_);
  alterar("clientes", "c-1", "UPDATE", {{"id", "c-1"}});
  // Records exactly as many failures as the threshold asks for, without one failing request.
  for (int i = 0; i < SyncCircuitBreaker::kFailureThreshold; ++i) breaker_.recordFailure();
  EXPECT_FALSE(sync_->executarPush());
  EXPECT_TRUE(sync_->logs().last().contains("Circuit Breaker ABERTO"));
  EXPECT_EQ(entrada("c-1").value("status"), "PENDING");
  EXPECT_TRUE(mudancas().isEmpty());
  // One second past the open period. The next push is itself the probe, and its success closes the
  // breaker.
  relogio_.advanceSecs(SyncCircuitBreaker::kOpenSecs + 1);  // a probe goes through
  EXPECT_TRUE(sync_->executarPush());
  EXPECT_EQ(entrada("c-1").value("status"), "SYNCED");
  EXPECT_EQ(breaker_.state(), SyncCircuitState::closed);
}

// The connection closes after the server committed: the terminal sends again under the same
// ids, is answered DUPLICATE, and the server still holds each change once.
TEST_F(SyncPushTest, ALostAnswerIsResentAndHeldOnceAndAnEditAfterItIsNotLost) {
  // Two rules meet here. An edit merges into a queued row as long as that row has not been sent;
  // once it has been sent, a later edit gets a row and an id of its own.
  registrar(*sync_);
  // inserted and edited before the first push: one INSERT with the last values
  alterar("produtos", "p-1", "INSERT", {{"id", "p-1"}, {"descricao", "Café"}, {"preco_venda", 10}});
  // Merges into the waiting INSERT: still one row, still an INSERT, now with "Café torrado" and
  // 12. The server has not seen the product yet, so an UPDATE alone would have nothing to change.
  alterar("produtos", "p-1", "UPDATE", {{"id", "p-1"}, {"descricao", "Café torrado"}, {"preco_venda", 12}});
  ASSERT_EQ(contar("SELECT COUNT(*) FROM sync_outbox WHERE entity_id = 'p-1'"), 1);

  // The server stores the batch and then drops the connection, once. To the terminal this looks
  // like a request that never arrived.
  CentralServerProcesso::Falha fecha;
  fecha.fecharAposCommit = true;
  fecha.vezes = 1;
  servidor_->definirFalha("/api/sync/push", fecha);
  EXPECT_FALSE(sync_->executarPush());
  EXPECT_EQ(entrada("p-1").value("status"), "PENDING");
  ASSERT_EQ(mudancas().size(), 1);  // it did arrive

  // edited after the lost answer: a change of its own, not merged into the one the server holds
  alterar("produtos", "p-1", "UPDATE", {{"id", "p-1"}, {"descricao", "Café especial"}, {"preco_venda", 15}});
  // Merging here would change the content under an id the server already holds. The resend would
  // be answered as a duplicate, and "Café especial" would be lost.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox WHERE entity_id = 'p-1'"), 2);
  // Sends both rows: the INSERT again under its old id, which the server recognises, and the
  // UPDATE as a new change.
  ASSERT_TRUE(sync_->executarPush()) << sync_->logs().join('\n').toStdString();
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'"), 0);

  const QVariantList log = mudancas();
  // Two lines and not three, since the repeated INSERT added none. The first still holds "Café
  // torrado", the values it had when it was first sent.
  ASSERT_EQ(log.size(), 2);
  EXPECT_EQ(log[0].toMap().value("operation"), "INSERT");
  EXPECT_EQ(log[0].toMap().value("payload").toMap().value("descricao"), "Café torrado");
  EXPECT_EQ(log[1].toMap().value("operation"), "UPDATE");
  EXPECT_EQ(log[1].toMap().value("payload").toMap().value("descricao"), "Café especial");
}

// Run by the parent in a child process of this same test program: queues and pushes until killed.
TEST(SyncPushCrashChild, PushesUntilKilled) {
  const QString path = qEnvironmentVariable(kPushChildDb);
  if (path.isEmpty()) GTEST_SKIP() << "só roda como processo filho do teste de queda";
  // Uses the parent's preferences directory, and with it the same terminal identity. It has to be
  // set before the service reads its context.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, qEnvironmentVariable(kPushChildPrefs));
  ProtecaoSegredos::setPassphrase(kFrase);
  // Opens the parent's database file from a second process. The registration the parent made there
  // is what carregarContextoLocal() picks up.
  auto db = DatabaseHelper::openLocal(path);
  SyncService sync(db);
  sync.carregarContextoLocal();
  SyncService::TemposLimite t;
  t.pushMs = 1500;
  sync.definirTemposLimite(t);
  ManualClock relogio;
  SyncCircuitBreaker breaker(relogio);  // never opens for long: the clock is moved on each round
  sync.usarCircuitBreaker(&breaker);
  // Has no way out: the loop ends when the parent kills the process, at whatever point it has
  // reached.
  for (int n = 0;; ++n) {
    // The process id keeps products of different rounds apart, as each child starts counting at 0
    // again.
    const QString id = QStringLiteral("p-%1-%2").arg(QCoreApplication::applicationPid()).arg(n);
    db->transaction([&](DatabaseTransaction& tx) {
      sync.adicionarOutbox(tx, "produtos", id, "INSERT", {{"id", id}, {"descricao", "Produto " + id}});
      // The same client is edited in each round. Depending on what became of the last push, the
      // edit merges into an unsent row or gets a new one, so kills can hit both paths; the product
      // above is a fresh row each time.
      sync.adicionarOutbox(tx, "clientes", "c-fixo", "UPDATE", {{"id", "c-fixo"}, {"nome", id}});
    });
    // The result is not looked at. What did not get through stays queued, and the next round tries
    // again because its wait is cleared below.
    sync.executarPush();
    relogio.advanceSecs(120);
    {
      const auto preparo = preparoDoTeste();
      db->execute("UPDATE sync_outbox SET next_attempt_at = NULL");
    }
    // The parent waits for this word before it kills. Standard output into a pipe is buffered in
    // blocks, so without the flush the word could stay in the child for many rounds.
    std::puts("ENVIADO");
    std::fflush(stdout);
  }
}

// Kills a pushing terminal six times at random moments, then lets this process finish the work. In
// the end the queue and the server must hold exactly the same ids, each once.
TEST_F(SyncPushTest, AKilledTerminalEndsWithEveryChangeSyncedAndHeldOnce) {
  // Done before a child starts, because the children take the tenant and the token from the shared
  // database.
  registrar(*sync_);
  CentralServerProcesso::Falha lento;  // a wider window to die in while a batch is under way
  lento.atrasoMs = 40;
  // Stays in force through all rounds, until limparFalhas() below.
  servidor_->definirFalha("/api/sync/push", lento);
  const QString prefs = dir_.filePath("prefs");
  for (int rodada = 0; rodada < 6; ++rodada) {
    QProcess filho;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kPushChildDb), dir_.filePath("pdv.db"));
    env.insert(QString::fromLatin1(kPushChildPrefs), prefs);
    filho.setProcessEnvironment(env);
    // Starts this same program, with a filter that lets nothing but the child test run.
    filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SyncPushCrashChild.*")});
    ASSERT_TRUE(filho.waitForStarted(10000));
    bool enviou = false;
    // Waits up to 300 times 200 ms, one minute in all. Each read takes what has arrived so far; a
    // word cut in two between reads does no harm, as the child prints it again in every round. If
    // the assertion below fails, the QProcess destructor ends the child.
    for (int i = 0; i < 300 && !enviou; ++i) {
      filho.waitForReadyRead(200);
      enviou = filho.readAllStandardOutput().contains("ENVIADO") || enviou;
    }
    ASSERT_TRUE(enviou) << "o processo filho não chegou a enviar";
    // Between 20 and 319 ms after the word was seen, so that the kill falls at a different point
    // of the child's work each time.
    QThread::msleep(20 + QRandomGenerator::global()->bounded(300));
    filho.kill();  // SIGKILL: no unwinding
    // The next child and the checks below open the same database, so the killed process must be
    // gone first.
    ASSERT_TRUE(filho.waitForFinished(10000));
    // Rounds 1, 3 and 5, so the server restarts three times and has to keep its changes across
    // restarts as well.
    if (rodada % 2 == 1) servidor_->reiniciar();  // the server goes down too now and then
  }
  servidor_->limparFalhas();
  // SQLite answers with the single row "ok" when it finds no damage in the file.
  EXPECT_EQ(db_->rawQuery("PRAGMA integrity_check").value(0).first().toString(), QStringLiteral("ok"));
  // Stops after 50 rounds, so that a row that cannot be sent fails the check below and does not
  // hang the test. Moving the clock on keeps a breaker that opened on the way from blocking the
  // following rounds.
  for (int i = 0; i < 50 && contar("SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'") > 0; ++i) {
    vencerEsperas();
    relogio_.advanceSecs(120);
    sync_->executarPush();
  }
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'"), 0);
  const QVariantList log = mudancas();
  // A set drops repeats: if it is smaller than the log, the server holds some change twice.
  QSet<QString> noServidor;
  for (const QVariant& m : log) noServidor.insert(m.toMap().value("operation_uuid").toString());
  EXPECT_EQ(noServidor.size(), log.size()) << "a change held twice";
  QSet<QString> naFila;
  for (const DbRow& r : db_->rawQuery("SELECT id FROM sync_outbox")) naFila.insert(r.value("id").toString());
  // Checks both directions at once: no queued change is absent on the server, and the server has
  // none that the terminal does not know of. It works because synced rows stay in sync_outbox.
  EXPECT_EQ(naFila, noServidor);
  // Each of the six children reported at least one round, which makes six products, and the edited
  // client adds at least one row: seven or more.
  EXPECT_GT(naFila.size(), 6);
}

// ---- local table scan ----------------------------------------------------------------------

TEST_F(SyncPushTest, TheScanQueuesRowsThatNeverReachedTheOutboxOnce) {
  // Writes rows straight into the tables, as a writer that bypasses the queue would, and has the
  // scan find them. The rows differ in the one thing that decides whether they are queued, and
  // how: deleted, already synced, open sale, queued or received under another id.
  const char* agora = "2026-01-01T00:00:00.000Z";
  // Inserts a product with the columns each case shares; values in extra replace the defaults of
  // the same name.
  auto produto = [&](const char* id, const QVariantMap& extra) {
    QVariantMap row{
        {"id", id}, {"codigo_interno", id}, {"descricao", id}, {"criado_em", agora}, {"atualizado_em", agora}};
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it) row.insert(it.key(), it.value());
    {
      const auto preparo = preparoDoTeste();
      db_->insert("produtos", row);
    }
  };
  // The version set here must come back as base_version 3. The product below differs by its
  // deletion date, which turns its entry into a DELETE.
  produto("p-vivo", {{"version", "3"}});
  produto("p-morto", {{"deletado_em", "2026-02-01T10:00:00.000Z"}});
  // The row's own sync_status decides: SYNCED is left out, LOCAL_ONLY is queued.
  for (const char* st : {"SYNCED", "LOCAL_ONLY"}) {
    {
      const auto preparo = preparoDoTeste();
      db_->insert("product_images", {{"id", QString("img-") + st},
                                     {"uuid", QString("u-") + st},
                                     {"product_id", "p-vivo"},
                                     {"file_name", "a.jpg"},
                                     {"relative_path", "a.jpg"},
                                     {"sync_status", st},
                                     {"criado_em", agora},
                                     {"atualizado_em", agora}});
    }
  }
  {
    const auto preparo = preparoDoTeste();
    db_->insert("vendas", {{"id", "v-1"},
                           {"numero_venda", "000123"},
                           {"data_hora", agora},
                           {"subtotal_centavos", 875},
                           {"total_centavos", 875}});
  }
  // Items and payments belong to a sale and must travel inside its payload, not as queue entries
  // of their own.
  for (const char* item : {"vi-1", "vi-2"}) {
    const auto preparo = preparoDoTeste();
    db_->insert("venda_itens", {{"id", item},
                                {"venda_id", "v-1"},
                                {"produto_id", "p-vivo"},
                                {"codigo_produto", "p"},
                                {"descricao_produto", "p"},
                                {"quantidade", 1},
                                {"preco_unitario_centavos", 1},
                                {"total_centavos", 1}});
  }
  {
    const auto preparo = preparoDoTeste();
    db_->insert("venda_pagamentos", {{"id", "vp-1"},
                                     {"venda_id", "v-1"},
                                     {"forma_pagamento_nome", "Dinheiro"},
                                     {"valor_centavos", 875},
                                     {"valor_recebido_centavos", 875},
                                     {"data_hora", agora}});
  }
  // the cart being typed and a held one are no change of this terminal's to send
  for (const char* st : {"EM_ABERTO", "SUSPENSA"}) {
    const auto preparo = preparoDoTeste();
    db_->insert("vendas", {{"id", QString("v-") + st},
                           {"numero_venda", QString("N-") + st},
                           {"status", st},
                           {"data_hora", agora},
                           {"subtotal_centavos", 100},
                           {"total_centavos", 100}});
  }
  // a row already queued under its sync id is not queued again under its id
  {
    const auto preparo = preparoDoTeste();
    // The entry for its sync id is queued further down, after the queue has been emptied.
    db_->insert("clientes", {{"id", "cli-local"}, {"sync_id", "cli-sync"}, {"nome", "Ana"}, {"criado_em", agora}});
  }
  // a row received from the server, recorded under its sync id, is the server's; an event of
  // another table under the same id says nothing of this one's row
  {
    const auto preparo = preparoDoTeste();
    db_->insert("clientes",
                {{"id", "cli-recebido"}, {"sync_id", "cli-recebido-sync"}, {"nome", "Bia"}, {"criado_em", agora}});
  }
  {
    const auto preparo = preparoDoTeste();
    db_->insert("clientes", {{"id", "cli-homonimo"}, {"nome", "Caio"}, {"criado_em", agora}});
  }
  // The first event matches both table and sync id, so cli-recebido is taken as received. The
  // second has the right id but names "categorias", so cli-homonimo still has to be queued: the
  // look-up needs entity and id together.
  for (const auto& [evento, entidade, id] :
       {std::tuple{"ev-1", "clientes", "cli-recebido-sync"}, std::tuple{"ev-2", "categorias", "cli-homonimo"}}) {
    const auto preparo = preparoDoTeste();
    db_->insert("sync_processed_events", {{"event_id", evento},
                                          {"entity", entidade},
                                          {"entity_id", id},
                                          {"operation", "INSERT"},
                                          {"processed_at", agora}});
  }
  {
    const auto preparo = preparoDoTeste();
    // Empties the queue, so that the one entry added next is the only one the scan does not
    // account for. The count near the end relies on this.
    db_->execute("DELETE FROM sync_outbox");
  }
  alterar("clientes", "cli-sync", "INSERT", {{"sync_id", "cli-sync"}});

  const int n = sync_->assegurarTodasTabelasLocaisEnfileiradas(*db_);
  const QString logs = sync_->logs().join('\n');
  // Trouble with a table shows up as a warning in the log, not as a failed call. It is checked
  // first, since a skipped table would explain any failure below.
  EXPECT_FALSE(logs.contains("Aviso ao escanear")) << logs.toStdString();

  const DbRow vivo = entrada("p-vivo");
  EXPECT_EQ(vivo.value("operation"), "INSERT");
  EXPECT_EQ(vivo.value("base_version").toInt(), 3);
  const DbRow morto = entrada("p-morto");
  ASSERT_EQ(morto.value("operation"), "DELETE");
  // The stored payload may be deflated, so it goes through the codec before it is parsed. A
  // deletion carries its date and the inactive flag under both the Portuguese and the English key,
  // though the row was written without a flag.
  const QVariantMap pm =
      QJsonDocument::fromJson(SyncPayloadCodec::texto(morto.value("payload")).toUtf8()).object().toVariantMap();
  EXPECT_EQ(pm.value("deletado_em"), "2026-02-01T10:00:00.000Z");
  EXPECT_EQ(pm.value("deleted_at"), "2026-02-01T10:00:00.000Z");
  EXPECT_EQ(pm.value("ativo").toInt(), 0);
  EXPECT_EQ(pm.value("active").toInt(), 0);
  EXPECT_TRUE(entrada("img-SYNCED").isEmpty()) << "a row the server already holds";
  EXPECT_EQ(entrada("img-LOCAL_ONLY").value("operation"), "INSERT");

  const DbRow venda = entrada("v-1");
  ASSERT_EQ(venda.value("operation"), "INSERT");
  const QVariantMap pv =
      QJsonDocument::fromJson(SyncPayloadCodec::texto(venda.value("payload")).toUtf8()).object().toVariantMap();
  // The sale is one entry that holds its two items and one payment; the next check makes sure the
  // parts were not queued separately.
  EXPECT_EQ(pv.value("itens").toList().size(), 2);
  EXPECT_EQ(pv.value("pagamentos").toList().size(), 1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox WHERE entity IN ('venda_itens', 'venda_pagamentos')"), 0);
  // The client is known by either id, so the entry queued under "cli-sync" has to keep the scan
  // from adding one under "cli-local".
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox WHERE entity_id IN ('cli-local', 'cli-sync')"), 1);
  for (const char* nunca : {"v-EM_ABERTO", "v-SUSPENSA", "cli-recebido", "cli-recebido-sync"})
    EXPECT_TRUE(entrada(nunca).isEmpty()) << nunca;
  EXPECT_EQ(entrada("cli-homonimo").value("operation"), "INSERT");
  // The returned number covers what the scan added, which is the whole queue less the entry queued
  // by hand.
  EXPECT_EQ(n, contar("SELECT COUNT(*) FROM sync_outbox") - 1);

  // the next scan finds nothing; the rows then travel as the push sends them
  EXPECT_EQ(sync_->assegurarTodasTabelasLocaisEnfileiradas(*db_), 0);
  // The scan needs no registration, but the push does. The loop below pushes until nothing is
  // pending, however many batches that takes.
  registrar(*sync_);
  while (contar("SELECT COUNT(*) FROM sync_outbox WHERE status = 'PENDING'") > 0) ASSERT_TRUE(sync_->executarPush());
  // Rows that have been sent stay recognisable as queued, so scanning after a push does not send
  // them again.
  EXPECT_EQ(sync_->assegurarTodasTabelasLocaisEnfileiradas(*db_), 0);
  // a held sale finished by a writer that did not queue it is a sale like any other
  {
    const auto preparo = preparoDoTeste();
    // The suspended sale was passed over by each earlier scan. With its new status it counts as a
    // finished sale, and since the server has not seen it, it goes as an INSERT.
    db_->execute("UPDATE vendas SET status = 'FINALIZADA' WHERE id = 'v-SUSPENSA' AND status <> 'FINALIZADA'");
  }
  EXPECT_EQ(sync_->assegurarTodasTabelasLocaisEnfileiradas(*db_), 1);
  EXPECT_EQ(entrada("v-SUSPENSA").value("operation"), "INSERT");
}

// On a terminal whose rows are almost all queued the scan still finds each row that is not: a
// few among many, one whose id is queued under another table, and a backlog larger than a
// narrowed look-up takes.
TEST_F(SyncPushTest, TheScanFindsTheFewRowsNeverQueuedAmongManyAndAWholeBacklog) {
  // Queues whatever the model database brings along, so that the totals below concern just the
  // rows of this test.
  sync_->assegurarTodasTabelasLocaisEnfileiradas(*db_);  // the seeded rows
  {
    const auto preparo = preparoDoTeste();
    // Creates cli-00001 to cli-03000 in one statement; the next block gives each of them a queue
    // row already marked SYNCED.
    db_->execute(
        "INSERT INTO clientes (id, sync_id, nome, criado_em) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
        "FROM n WHERE i < 3000) SELECT printf('cli-%05d', i), printf('cli-%05d', i), 'Cliente', '2026-01-01' FROM n");
  }
  {
    const auto preparo = preparoDoTeste();
    db_->execute(
        "INSERT INTO sync_outbox (id, entity, entity_id, operation, payload, status, created_at) SELECT 'ob-' || id, "
        "'clientes', id, 'INSERT', '{}', 'SYNCED', '2026-01-01' FROM clientes WHERE id LIKE 'cli-%'");
  }
  // the new ones sort before, between and after the queued keys
  const QStringList novos{"cli-00000", "cli-01500x", "cli-99999", "forn-mesmo-id"};
  {
    // "cli-00000" sorts before the first queued key, "cli-01500x" between 01500 and 01501, and
    // "cli-99999" after 03000, so a search through sorted keys is tried at both ends and in the
    // middle.
    const auto preparo = preparoDoTeste();
    for (const QString& id : novos)
      db_->insert("clientes", {{"id", id}, {"nome", "Novo"}, {"criado_em", "2026-01-02"}});
  }
  // Queues the same id under another table. A scan that compared ids alone would take the client
  // for queued and skip it.
  alterar("fornecedores", "forn-mesmo-id", "INSERT", {{"id", "forn-mesmo-id"}});
  {
    const auto preparo = preparoDoTeste();
    // 700 products with no queue row at all: the opposite of the clients, where nearly every row
    // is already queued.
    db_->execute(
        "INSERT INTO produtos (id, codigo_interno, descricao, criado_em, atualizado_em) WITH RECURSIVE n(i) AS "
        "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 700) SELECT printf('prod-%04d', i), printf('P%04d', i), "
        "'Item', '2026-01-01', '2026-01-01' FROM n");
  }
  const qint64 antes = contar("SELECT COUNT(*) FROM sync_outbox");

  // Four new clients and 700 products make 704. The difference in the table is checked as well, so
  // the returned number has to match what was really written.
  EXPECT_EQ(sync_->assegurarTodasTabelasLocaisEnfileiradas(*db_), 704);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox") - antes, 704);
  // Filtered by entity, because the supplier entry with the same id would otherwise be counted
  // too.
  for (const QString& id : novos)
    EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox WHERE entity = 'clientes' AND entity_id = ?", {id}), 1)
        << id.toStdString();
  // With 704 rows added, four of them clients, 700 different product ids mean that each product
  // was queued exactly once.
  EXPECT_EQ(contar("SELECT COUNT(DISTINCT entity_id) FROM sync_outbox WHERE entity = 'produtos' AND entity_id LIKE "
                   "'prod-%'"),
            700);
  EXPECT_EQ(sync_->assegurarTodasTabelasLocaisEnfileiradas(*db_), 0);
}

// ---- registration, pairing, terminals and health ---------------------------------------------

TEST_F(SyncPushTest, RegistrationAndPairingKeepTheirTokensEncryptedAndOutOfEveryLog) {
  // The company has a name, a CNPJ and an empty "cep"; the branch has a postal code and a city.
  // Pairing looks for each value in the company's data first and then in the branch's, so the city
  // comes from the branch, while the empty "cep" already ends the search for that value.
  servidor_->cadastrarEmpresa(
      {{"id", "TENANT-EMP-PAREADA"},
       {"nome", "Mercado Pareado"},
       {"empresa_token", "e1f2a3b4c5d6e7f8a9b0c1d2e3f4a5b6c7d8e9f0"},
       {"dados", QVariantMap{{"razao_social", "Mercado Pareado Ltda"}, {"cnpj", "12ABC345000190"}, {"cep", ""}}},
       {"filiais",
        QVariantList{QVariantMap{{"id", "LOJA-9"},
                                 {"nome", "Loja Centro"},
                                 {"filial_token", "f0e9d8c7b6a5f4e3d2c1b0a9f8e7d6c5b4a3f2e1"},
                                 {"dados", QVariantMap{{"zip_code", "01001000"}, {"city", "São Paulo"}}}}}}});
  const QString tenant = SyncService::formatarTenantId("12.345.678/0001-90");
  {
    const auto preparo = preparoDoTeste();
    // A position in the log from before the pairing. It must be back at 0 afterwards, as it says
    // nothing about the new company's log.
    cfg_->set("last_server_cursor", "57");
  }
  usuario("dono", true);
  // assertions only after the capture ends: a failure message must reach the console
  CapturaSaida captura(dir_.filePath("saida.txt"));
  const bool registrou = sync_->registrarTerminal(sync_->deviceId(), "Caixa 1", "STORE-001", tenant, "Loja");
  // Read at once, because the pairing below replaces both the token and the status.
  const QString tokenDoRegistro = sync_->terminalToken();
  const SyncStatusState statusRegistro = sync_->status();
  // the company registered just above hands the terminal over only by its administrator
  const bool pareou = sync_->vincularTerminal("e1f2a3b4c5d6e7f8a9b0c1d2e3f4a5b6c7d8e9f0", "",
                                              LiberacaoDoAdministrador::Credenciais{"dono", "dono-senha1"});
  const QString saida = captura.parar();
  ASSERT_TRUE(registrou) << sync_->logs().join('\n').toStdString();
  ASSERT_TRUE(pareou) << sync_->logs().join('\n').toStdString();
  const QVariantList regs = servidor_->terminais(tenant);
  ASSERT_EQ(regs.size(), 1);
  // The server's own record is the reference: the token the terminal keeps must be the one that
  // was issued, not merely some text.
  const QString tokenRegistro = regs.first().toMap().value("token").toString();
  EXPECT_EQ(tokenDoRegistro, tokenRegistro);
  EXPECT_EQ(statusRegistro, SyncStatusState::upToDate);

  const QVariantList pareados = servidor_->terminais("TENANT-EMP-PAREADA");
  ASSERT_EQ(pareados.size(), 1);
  const QString tokenPar = pareados.first().toMap().value("token").toString();
  EXPECT_EQ(pareados.first().toMap().value("device_id"), sync_->deviceId());

  // what pairing wrote
  EXPECT_EQ(cfg_->get("saas_tenant_id"), "TENANT-EMP-PAREADA");
  EXPECT_EQ(cfg_->get("saas_store_id"), "LOJA-9");
  EXPECT_EQ(cfg_->get("saas_nome_empresa"), "Mercado Pareado");
  EXPECT_EQ(cfg_->get("saas_nome_filial"), "Loja Centro");
  // The 57 stored at the start is gone.
  EXPECT_EQ(cfg_->get("last_server_cursor"), "0");
  EXPECT_EQ(cfg_->get("razao_social"), "Mercado Pareado Ltda");
  EXPECT_EQ(cfg_->get("nome_fantasia"), "Mercado Pareado");
  EXPECT_EQ(cfg_->get("cnpj_cpf"), "12ABC345000190");
  EXPECT_EQ(cfg_->get("cidade"), "São Paulo");
  EXPECT_EQ(contar("SELECT COUNT(*) FROM configuracoes WHERE chave = 'cep' AND valor = '01001000'"), 0)
      << "a present but empty company value stops the search";
  // Read through the repository, the token comes back in clear. How it is stored is checked below,
  // on the raw column.
  EXPECT_EQ(cfg_->get("saas_terminal_token"), tokenPar);
  EXPECT_EQ(sync_->terminalToken(), tokenPar);

  // at rest only in cipher; in no log line, not even in part
  const QStringList segredos = {tokenRegistro, tokenPar, "e1f2a3b4c5d6e7f8a9b0c1d2e3f4a5b6c7d8e9f0",
                                "f0e9d8c7b6a5f4e3d2c1b0a9f8e7d6c5b4a3f2e1"};
  QString emRepouso;
  // Goes past the repository, which would return the token readable, and joins the stored values
  // into one text to search.
  for (const DbRow& r : db_->rawQuery("SELECT valor FROM configuracoes")) emRepouso += r.value("valor").toString();
  const QString logs = sync_->logs().join('\n');
  // Shows that the capture worked. Without it an empty file would pass every check for absent
  // secrets.
  EXPECT_TRUE(saida.contains("[PAIR][OK]")) << "the console output was captured";
  for (const QString& s : segredos) {
    // Asks for a run of 12 characters here, against 6 in the console output and the log lines:
    // across all the stored values and cipher text, a shorter run could match by chance.
    EXPECT_FALSE(contemTrecho(emRepouso, s, 12)) << s.toStdString();
    EXPECT_FALSE(contemTrecho(saida, s)) << s.toStdString();
    EXPECT_FALSE(contemTrecho(logs, s)) << s.toStdString();
  }

  // the paired terminal's token works: it lists its terminals and pushes
  const QList<QVariantMap> terminais = sync_->obterTerminaisSaaS();
  ASSERT_EQ(terminais.size(), 1);
  EXPECT_EQ(terminais.first().value("device_id"), sync_->deviceId());
  // The push has to use the new token and tenant. The change arrives in the paired company's log,
  // though the terminal was registered elsewhere before.
  alterar("clientes", "c-1", "UPDATE", {{"id", "c-1"}});
  ASSERT_TRUE(sync_->executarPush());
  EXPECT_EQ(servidor_->mudancas("TENANT-EMP-PAREADA").size(), 1);
}

// Whatever the server's refusal looks like, settings, tenant and token must stay as they were. An
// answer that can be read as a refusal gives the status error; one that cannot be used at all
// gives offline.
TEST_F(SyncPushTest, ARefusedRegistrationOrPairingWritesNothing) {
  // Takes every key with its value in a fixed order, so that a single added, removed or changed
  // setting makes the lists differ.
  auto configuracoes = [this] {
    QStringList out;
    for (const DbRow& r : db_->rawQuery("SELECT chave, valor FROM configuracoes ORDER BY chave"))
      out << r.value("chave").toString() + "=" + r.value("valor").toString();
    return out;
  };
  const QStringList antes = configuracoes();
  const QString tenantAntes = sync_->tenantId();
  const QString tenant = SyncService::formatarTenantId("12.345.678/0001-90");
  struct Caso {
    const char* nome;
    int status;
    const char* corpo;
    SyncStatusState esperado;
  } casos[] = {
      {"sucesso falso", 200, "{\"sucesso\":false}", SyncStatusState::error},
      {"500", 500, "{}", SyncStatusState::error},
      {"página HTML", 200, "<html>erro</html>", SyncStatusState::offline},
      {"token que não é texto", 200, "{\"sucesso\":true,\"terminal_token\":123}", SyncStatusState::offline},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Set on "/api" as a whole, so it reaches the registration without naming its endpoint. It
    // holds until the next case replaces it or limparFalhas() removes it.
    servidor_->definirFalha("/api", {c.status, c.corpo, "application/json"});
    EXPECT_FALSE(sync_->registrarTerminal(sync_->deviceId(), "Caixa", "STORE-001", tenant, "Loja"));
    EXPECT_EQ(sync_->status(), c.esperado);
    EXPECT_EQ(configuracoes(), antes);
    EXPECT_EQ(sync_->tenantId(), tenantAntes);
    EXPECT_TRUE(sync_->terminalToken().isEmpty());
  }
  servidor_->limparFalhas();
  // With the faults cleared, this refusal comes from the server itself, which knows no company
  // with such a code.
  EXPECT_FALSE(sync_->vincularTerminal("codigo-que-nao-existe", ""));
  EXPECT_EQ(sync_->status(), SyncStatusState::error);
  EXPECT_TRUE(sync_->logs().join('\n').contains("[PAIR][ERRO] Código da empresa inválido."));
  servidor_->definirFalha("/api/pair-terminal", {200, "<html>gateway</html>"});
  EXPECT_FALSE(sync_->vincularTerminal("qualquer", ""));
  servidor_->definirFalha("/api/pair-terminal", {401, "{\"sucesso\":false}", "application/json"});
  EXPECT_FALSE(sync_->vincularTerminal("qualquer", ""));
  EXPECT_EQ(sync_->status(), SyncStatusState::error);
  // The same snapshot as before the first registration, so it covers the three failed pairings as
  // well.
  EXPECT_EQ(configuracoes(), antes);
  EXPECT_TRUE(sync_->obterTerminaisSaaS().isEmpty()) << "not paired: no list";
}

// A registered shop paired by another company's code: its administrator first, before anything
// is sent. Refused, the tenant, names, queue and the other tenant stay as they were; granted, the
// shop's data and queue are wiped before the other company's tokens are kept, and none of them
// reaches that company; the grant's row outlives the wipe.
TEST_F(SyncPushTest, PairingARegisteredShopWithAnotherCompanysCodeNeedsItsAdministrator) {
  const QString kIntrusa = "a9b8c7d6e5f4a3b2c1d0e9f8a7b6c5d4e3f2a1b0";
  servidor_->cadastrarEmpresa({{"id", "TENANT-INTRUSA"},
                               {"nome", "Intrusa"},
                               {"empresa_token", kIntrusa},
                               {"dados", QVariantMap{{"razao_social", "Intrusa Ltda"}, {"cnpj", "99888777000166"}}},
                               {"filiais", QVariantList{QVariantMap{{"id", "LOJA-I"}, {"nome", "Matriz Intrusa"}}}}});
  {
    const auto preparo = preparoDoTeste();
    cfg_->set("cnpj_cpf", "11.444.777/0001-61");
    cfg_->set("nome_fantasia", "Loja Real");
  }
  // The same CNPJ as in the settings above, so the shop's data and its tenant belong together.
  registrar(*sync_, "11.444.777/0001-61");
  const QString tenant = sync_->tenantId();
  ASSERT_EQ(tenant, SyncService::formatarTenantId("11.444.777/0001-61"));
  const QString dono = usuario("dono", true);
  // Has a valid password but is no administrator, which makes it the third refusal below.
  const QString caixa = usuario("caixa", false);
  alterar("clientes", "c-real-1", "INSERT", {{"id", "c-real-1"}, {"nome", "Ana"}});
  alterar("clientes", "c-real-2", "INSERT", {{"id", "c-real-2"}, {"nome", "Bia"}});
  // A picture of all that a refused pairing must leave alone: settings, queue rows with their
  // status, the two users, and the tenant and company name the service holds in memory.
  const auto retrato = [&] {
    QStringList r;
    // the password door's own key for its attempt counts is not the shop's
    for (const DbRow& l : db_->rawQuery(
             "SELECT chave, valor FROM configuracoes WHERE chave <> 'login_tentativas_secret' ORDER BY chave"))
      r << l.value("chave").toString() + "=" + l.value("valor").toString();
    for (const DbRow& l : db_->rawQuery("SELECT id, status FROM sync_outbox ORDER BY id"))
      r << l.value("id").toString() + ":" + l.value("status").toString();
    r << QString::number(contar("SELECT COUNT(*) FROM usuarios WHERE id IN (?, ?)", {dono, caixa}));
    r << sync_->tenantId() << sync_->nomeEmpresa();
    return r;
  };
  const QStringList antes = retrato();
  using C = LiberacaoDoAdministrador::Credenciais;
  // No credentials, an administrator with a wrong password, and a correct password of a user who
  // is no administrator.
  const std::optional<C> recusas[] = {std::nullopt, C{"dono", "errada-senha1"}, C{"caixa", "caixa-senha1"}};
  for (const auto& c : recusas) {
    SCOPED_TRACE(c ? c->login.toStdString() : "ninguém");
    // A refusal on this side is thrown, whereas a refusal by the server makes the call return
    // false.
    EXPECT_THROW(sync_->vincularTerminal(kIntrusa, "", c), AppException);
    // Compared as one text, so that a failure shows the differing lines.
    EXPECT_EQ(retrato().join('\n').toStdString(), antes.join('\n').toStdString());
    EXPECT_TRUE(servidor_->terminais("TENANT-INTRUSA").isEmpty()) << "nothing was sent";
    // The audit row records a release that was granted; a refused try must not leave one.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM audit_logs WHERE evento = 'EMPRESA_TROCA_LIBERADA'"), 0);
  }
  EXPECT_TRUE(servidor_->mudancas("TENANT-INTRUSA").isEmpty());

  ASSERT_TRUE(sync_->vincularTerminal(kIntrusa, "", C{"dono", "dono-senha1"}))
      << sync_->logs().join('\n').toStdString();
  EXPECT_EQ(cfg_->get("saas_tenant_id"), "TENANT-INTRUSA");
  EXPECT_EQ(sync_->tenantId(), "TENANT-INTRUSA");
  // The administrator who allowed the change is wiped along with the rest of the shop's data.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM usuarios WHERE id IN (?, ?)", {dono, caixa}), 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox WHERE entity_id LIKE 'c-real-%'"), 0);
  // Looks for the administrator's id inside the row's details, since the user itself no longer
  // exists. Exactly one row, written for this release, has to survive the wipe.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM audit_logs WHERE evento = 'EMPRESA_TROCA_LIBERADA' AND detalhes_json LIKE ? "
                   "AND detalhes_json LIKE '%vinculo_por_codigo%'",
                   {"%" + dono + "%"}),
            1);
  // Sends whatever the queue holds after the change of company. The result is not checked: what
  // matters is what the other company receives, examined next.
  sync_->executarPush();
  // Turns the whole log into text, so that an old id is found wherever it stands, as a key field
  // or deep inside a payload.
  const QString enviado = QString::fromUtf8(QJsonDocument::fromVariant(servidor_->mudancas("TENANT-INTRUSA")).toJson());
  for (const QString& antigo : {QStringLiteral("c-real-1"), QStringLiteral("c-real-2"), dono, caixa})
    EXPECT_FALSE(enviado.contains(antigo)) << antigo.toStdString();
}

// Any answer with status 200 counts as reachable, plain text included; a JSON answer also passes
// on its own fields, such as uptime. Error statuses give failure with their code, and no answer in
// time gives "offline" with code 0.
TEST_F(SyncPushTest, HealthCheckMapsTheServersAnswers) {
  struct Caso {
    const char* nome;
    CentralServerProcesso::Falha falha;
    bool sucesso;
    const char* status;
    int statusCode;
    const char* chave;  // a further key of the result
  } casos[] = {
      {"normal", {}, true, "ok", 200, "uptime"},
      {"texto", {200, "ok", "text/plain"}, true, "online", 200, "message"},
      {"502", {502, "<html>bad gateway</html>"}, false, "502 Bad Gateway", 502, "message"},
      {"503", {503, "indisponível"}, false, "HTTP 503", 503, "message"},
      {"tempo esgotado", {0, {}, {}, 2500}, false, "offline", 0, "message"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    servidor_->limparFalhas();
    // The first case has an empty fault, with neither status nor delay, and runs against the
    // server's real answer. The time-out case has status 0 as well and is told apart by its delay.
    if (c.falha.status > 0 || c.falha.atrasoMs > 0) servidor_->definirFalha("/api/health", c.falha);
    const QVariantMap r = sync_->testarConexaoServidor();
    EXPECT_EQ(r.value("sucesso").toBool(), c.sucesso);
    EXPECT_EQ(r.value("status").toString(), c.status);
    EXPECT_EQ(r.value("statusCode").toInt(), c.statusCode);
    // The time taken is reported for failures too, the time-out included.
    EXPECT_TRUE(r.contains("latencyMs"));
    EXPECT_TRUE(r.contains(c.chave));
  }
  // With the process gone the connection itself fails, which has a message of its own beginning
  // with the text checked below.
  servidor_->matar();
  const QVariantMap r = sync_->testarConexaoServidor();
  EXPECT_FALSE(r.value("sucesso").toBool());
  EXPECT_TRUE(r.value("message").toString().startsWith("Não foi possível alcançar o servidor: "));
}

TEST_F(SyncPushTest, CompaniesWhoseCnpjsDifferOnlyInLettersAreTwoTenantsKeptApart) {
  // Without their letters both numbers would be 12345000190 and the two companies would share one
  // tenant; C and D are the only difference.
  const QString a = SyncService::formatarTenantId("12.ABC.345/0001-90");
  const QString b = SyncService::formatarTenantId("12.ABD.345/0001-90");
  ASSERT_NE(a, b);
  QTemporaryDir outro;
  // Opened as a file of its own, because DatabaseHelper's shared instance already holds the first
  // terminal's database.
  auto db2 = DatabaseHelper::openLocal(outro.filePath("pdv.db"));
  // This database is not a copy of the model one the fixture uses, so its columns have to be
  // brought up to date here.
  DatabaseMigrations::ensureColumnsExist(*db2, true);
  {
    const auto preparo = preparoDoTeste();
    ConfiguracaoRepository(db2).set("saas_api_url", servidor_->baseUrl());
  }
  auto sync2 = novoServico(db2);
  ASSERT_TRUE(sync_->registrarTerminal(sync_->deviceId(), "Caixa A", "STORE-001", a, "A"));
  // Given an id of its own: both services run in one process with the same preferences, and the
  // two terminals must be different devices.
  ASSERT_TRUE(sync2->registrarTerminal("0b4f8c2e-1d2a-4c3b-9e8f-7a6b5c4d3e2f", "Caixa B", "STORE-001", b, "B"));
  alterar("clientes", "c-a", "UPDATE", {{"id", "c-a"}});
  // Called on sync2 with its own database, since alterar() is tied to the fixture's service.
  sync2->adicionarOutbox(*db2, "clientes", "c-b", "UPDATE", {{"id", "c-b"}});
  ASSERT_TRUE(sync_->executarPush());
  ASSERT_TRUE(sync2->executarPush());
  const QVariantList ma = servidor_->mudancas(a);
  const QVariantList mb = servidor_->mudancas(b);
  ASSERT_EQ(ma.size(), 1);
  ASSERT_EQ(mb.size(), 1);
  EXPECT_EQ(ma.first().toMap().value("entity_id"), "c-a");
  EXPECT_EQ(mb.first().toMap().value("entity_id"), "c-b");
  // Each terminal sees one entry, its own; with a shared tenant both would be listed.
  EXPECT_EQ(sync_->obterTerminaisSaaS().size(), 1);
  EXPECT_EQ(sync2->obterTerminaisSaaS().size(), 1);
  // Closed before the temporary directory goes out of scope and deletes the file.
  db2->close();
}

}  // namespace
