#include "services/auth/login_flow_service.h"
#include "support/banco_modelo.h"

#include "core/database/database_helper.h"
#include "core/database/database_seeder.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/migrations/initial_password.h"
#include "core/security/password_security_service.h"
#include "doubles/central_server_login_routes.h"
#include "models/usuario_model.h"
#include "repositories/configuracao_repository.h"
#include "services/auth/login_tentativas.h"
#include "services/auth/recuperacao_senha_service.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>
#include "support/preparo_do_teste.h"

namespace {

// Builds the old form of a stored password, the unsalted SHA-256 of its UTF-8 bytes in
// hexadecimal. Tests plant it to see it accepted and replaced by Argon2id.
QString sha256Hex(const QString& s) {
  return QString::fromLatin1(QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Sha256).toHex());
}

const QString kCnpj = QStringLiteral("12345678000190");

// A real SQLite file with the full schema, the settings of one company and the central
// server's stand-in on 127.0.0.1.
class LoginFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    // every guard, also on a file created at the current version
    DatabaseMigrations::ensureColumnsExist(*db_, true);
    servidor_.start();
    // The context tells the service which company this terminal belongs to and where the central
    // server is. The tenant id becomes TENANT-12345678000190, the same value that usuario() writes
    // in its rows, so planted users belong to this company by default.
    ctx_.temEmpresa = true;
    ctx_.cnpjDigitos = kCnpj;
    ctx_.tenantId = QStringLiteral("TENANT-") + kCnpj;
    ctx_.baseUrl = servidor_.baseUrl();
    // A short limit keeps a test from waiting long on the server; the test of slow replies lowers
    // it further.
    servico_.setTimeoutMs(2000);
  }
  void TearDown() override {
    servidor_.stop();
    DatabaseHelper::instance().close();
  }

  // Plants a user whose id is "u-" plus the login, so "maria" is read back with linha("u-maria").
  // The stored value goes into password_hash as given, in whatever form the test needs, and an
  // existing row with that id is replaced.
  void usuario(const QString& login, const QString& stored, const QVariantMap& extra = {}) {
    QVariantMap row{{"id", "u-" + login},
                    {"empresa_id", ctx_.tenantId},
                    {"nome", "Nome " + login},
                    {"login", login},
                    {"senha", ""},
                    {"password_hash", stored},
                    {"cargo", "Gerente"},
                    {"ativo", 1},
                    {"is_admin", 0},
                    {"version", 1},
                    {"permissoes_json", "{}"},
                    {"criado_em", "2026-01-01T00:00:00.000Z"}};
    // Inserting into the map replaces the value of an existing key, so extra can override a
    // default such as ativo as well as add a column.
    for (auto it = extra.begin(); it != extra.end(); ++it) row.insert(it.key(), it.value());
    {
      const auto preparo = preparoDoTeste();
      db_->insert("usuarios", row, ConflictAlgorithm::Replace);
    }
  }
  // Returns the whole row, which lets a test compare every column before and after a login. An
  // unknown id gives an empty map.
  QVariantMap linha(const QString& id) {
    const DbRows r = db_->rawQuery("SELECT * FROM usuarios WHERE id = ?", {id});
    return r.isEmpty() ? QVariantMap() : r.first();
  }
  // The events come in the order they were written, so a test can compare the sequence and not
  // just the counts.
  QStringList eventos() {
    QStringList out;
    for (const auto& r : db_->rawQuery("SELECT evento FROM audit_logs ORDER BY rowid"))
      out << r.value("evento").toString();
    return out;
  }

  // Declared first and so destroyed last: the folder is removed only after the fixture has
  // released the database pointer and the server.
  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  CentralServerLoginRoutes servidor_;
  LoginFlowService servico_;
  LoginFlowService::Contexto ctx_;
};

}  // namespace

TEST_F(LoginFlowTest, RightPasswordLogsInAuditsAndKeepsOrUpgradesToArgon2id) {
  auto& pss = PasswordSecurityService::instance();
  const QString argon = pss.hashPassword("segredo1");
  // The three users cover the three forms a password may be stored in: Argon2id, unsalted SHA-256,
  // and plain text in the old senha column with an empty hash.
  usuario("maria", argon);
  usuario("joao", sha256Hex("segredo2"));
  usuario("ana", "", {{"senha", "segredo3"}});

  struct Caso {
    const char* login;
    const char* senha;
  } casos[] = {{"  MARIA ", "segredo1"}, {"joao", "segredo2"}, {"ana", " segredo3 "}};
  for (const Caso& c : casos) {
    // "  MARIA " must find the row of "maria". The password of ana is typed with spaces that the
    // stored one lacks, and must be accepted too.
    const auto r = servico_.executar(c.login, c.senha, ctx_);
    ASSERT_EQ(r.tipo, LoginFlowService::Tipo::sucesso) << c.login << " " << r.mensagem.toStdString();
    const QVariantMap row = linha("u-" + QString::fromLatin1(c.login).trimmed().toLower());
    const QString hash = row.value("password_hash").toString();
    // never rewritten as unsalted SHA-256: the Argon2id form, verified by the service
    EXPECT_TRUE(hash.startsWith("$argon2id$")) << c.login;
    EXPECT_TRUE(pss.verifyPassword(QString::fromLatin1(c.senha), hash)) << c.login;
    // The plain text of ana must be gone from the old column once its Argon2id form is stored.
    EXPECT_TRUE(row.value("senha").toString().isEmpty()) << c.login;
    // the users' screen reads "Último acesso" from the row: written at each login
    const QDateTime acesso = QDateTime::fromString(row.value("ultimo_acesso").toString(), Qt::ISODateWithMs);
    ASSERT_TRUE(acesso.isValid()) << c.login;
    // The window of two minutes only absorbs a slow run; it still rules out an old or wrongly
    // zoned time.
    EXPECT_LT(std::abs(acesso.secsTo(QDateTime::currentDateTime())), 120) << c.login;
    ASSERT_TRUE(r.usuario);
    EXPECT_EQ(r.usuario->ultimoAcesso.toSecsSinceEpoch(), acesso.toSecsSinceEpoch()) << c.login;
  }
  // an Argon2id value with the current parameters is kept as it was
  EXPECT_EQ(linha("u-maria").value("password_hash").toString(), argon);
  EXPECT_EQ(eventos().count("USER_LOGIN"), 3);
  // All three passwords are held in the file and match, so the login is decided without asking the
  // central server.
  EXPECT_TRUE(servidor_.pedidos().isEmpty());
}

TEST_F(LoginFlowTest, WrongPasswordAndUnknownUserAreRefusedWithTheSameMessage) {
  usuario("maria", sha256Hex("certa1"));
  const QVariantMap antes = linha("u-maria");
  // The central refuses too, so neither attempt can be let in by its answer.
  servidor_.script("/api/company/auth-admin", {401, R"({"sucesso":false,"message":"não"})"});
  // people type passwords into the login field: the unknown login here is one
  for (const char* login : {"maria", "Segredo#2024"}) {
    const auto r = servico_.executar(login, "errada", ctx_);
    EXPECT_EQ(r.tipo, LoginFlowService::Tipo::recusado);
    EXPECT_EQ(r.mensagem, QStringLiteral("Usuário ou senha incorretos."));
  }
  // Both refusals leave the same event in the trail, one for each attempt.
  EXPECT_EQ(eventos(), (QStringList{"USER_LOGIN_FAILED", "USER_LOGIN_FAILED"}));
  const DbRows motivos = db_->rawQuery("SELECT motivo FROM audit_logs ORDER BY rowid");
  // The message shown is identical for both, while the audit keeps the real reason: a wrong
  // password here, an unknown user in the next row.
  EXPECT_EQ(motivos[0].value("motivo").toString(), QStringLiteral("Senha incorreta digitada"));
  const QString semTexto = motivos[1].value("motivo").toString();
  EXPECT_TRUE(semTexto.startsWith(QStringLiteral("Usuário inexistente nesta empresa"))) << semTexto.toStdString();
  // keyed by the installation's secret, not a plain hash anyone can recompute from a word list
  const QString chaveada = LoginTentativas(db_, 5, 300).hashCurto("segredo#2024");
  // The expected hash is taken from the lower-case text because the login is lower-cased first.
  // The second LoginTentativas object works on the same database and so reaches the same stored
  // secret.
  EXPECT_TRUE(semTexto.contains(chaveada)) << semTexto.toStdString();
  // The first 12 hexadecimal digits of a plain SHA-256 of the login must not appear either.
  EXPECT_FALSE(semTexto.contains(sha256Hex("segredo#2024").left(12))) << semTexto.toStdString();
  EXPECT_TRUE(db_->rawQuery("SELECT valor FROM configuracoes WHERE chave = ?", {LoginTentativas::kChaveSegredo})
                  .first()
                  .value("valor")
                  .toString()
                  .startsWith("enc:"));
  // Every column of every audit row is searched, ignoring case, since the typed text could leak
  // into a column other than motivo.
  for (const auto& r : db_->rawQuery("SELECT * FROM audit_logs"))
    for (const QVariant& v : r) EXPECT_FALSE(v.toString().contains("Segredo#2024", Qt::CaseInsensitive));
  for (const auto& r : db_->rawQuery("SELECT chave FROM login_tentativas"))
    EXPECT_FALSE(r.value("chave").toString().contains("segredo", Qt::CaseInsensitive));
  // the refused user's row stays exactly as it was
  EXPECT_EQ(linha("u-maria"), antes);
}

TEST_F(LoginFlowTest, PairedTerminalsRefusalPointsToTheCompanysPasswordUnlessTheInitialFileStillApplies) {
  // The seeder computes the id of the administrator it creates, so the test can address that very
  // row instead of planting one of its own.
  const QString adminId = DatabaseSeeder::idSemeado("usuarios", "admin");
  // the seeded administrator, already holding the company's hash
  ASSERT_EQ(db_->rawQuery("SELECT id FROM usuarios WHERE id = ? AND login = 'admin'", {adminId}).size(), 1u);
  {
    const auto preparo = preparoDoTeste();
    // Places the seeded administrator in this company with a password that is no longer the
    // initial one.
    db_->update("usuarios", {{"password_hash", sha256Hex("da-empresa")}, {"senha", ""}, {"empresa_id", ctx_.tenantId}},
                "id = ?", {adminId});
  }
  usuario("maria", sha256Hex("certa1"));
  servidor_.script("/api/company/auth-admin", {401, R"({"sucesso":false,"message":"não"})"});
  const QString arquivo = InitialPassword::arquivoPara(dir_.filePath("pdv.db"));
  // Puts the initial password file into the state a case asks for. It removes the file first, so
  // nothing carries over from the case before, and creates the folder when it is missing.
  const auto escreverArquivo = [&](bool existe) {
    QFile::remove(arquivo);
    if (!existe) return;
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    QFile f(arquivo);
    // ASSERT_TRUE returns from the function it is in, which works here because the lambda returns
    // nothing; on failure it ends the lambda and not the test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("admin: inicial-123\n");
  };
  const QString pareado = LoginFlowService::kMsgIncorretosPareado;
  const QString simples = LoginFlowService::kMsgIncorretos;
  struct Caso {
    const char* login;
    bool pareado;
    bool arquivo;
    QString esperada;
  } casos[] = {
      // the seeded administrator's initial password still opens it: nothing to point to
      {"admin", true, true, simples},
      // the company's hash replaced it and the file went
      {"admin", true, false, pareado},
      // another user, or none, never had an initial password: the same text for both
      {"maria", true, true, pareado},
      {"ninguem", true, true, pareado},
      // a terminal of its own
      {"admin", false, false, simples},
      {"maria", false, false, simples},
  };
  for (const Caso& c : casos) {
    escreverArquivo(c.arquivo);
    // The file and this flag are the two inputs that change between cases; the user rows and the
    // server's refusal stay the same.
    ctx_.terminalPareado = c.pareado;
    const auto r = servico_.executar(c.login, "errada", ctx_);
    EXPECT_EQ(r.tipo, LoginFlowService::Tipo::recusado) << c.login;
    EXPECT_EQ(r.mensagem, c.esperada) << c.login << " pareado=" << c.pareado << " arquivo=" << c.arquivo;
    {
      const auto preparo = preparoDoTeste();
      // Each case ends in a refusal that is counted. Clearing the count keeps repeated tries of
      // admin and maria from locking the login, which would replace the message being checked.
      db_->execute("DELETE FROM login_tentativas");
    }
  }
  // If the two texts were ever the same, the table above would pass without telling the cases
  // apart.
  EXPECT_NE(pareado, simples);
  EXPECT_TRUE(pareado.contains(QStringLiteral("senha da empresa")));
}

TEST_F(LoginFlowTest, RepeatedFailuresLockTheLoginEmergencyPasswordIncludedUntilTheLockEnds) {
  auto& pss = PasswordSecurityService::instance();
  usuario("admin", sha256Hex("certa1"), {{"is_admin", 1}});
  // The context holds the emergency password as a hash, the same way a user's password is stored.
  ctx_.senhaEmergencia = pss.hashPassword("emergencia9");
  ctx_.baseUrl.clear();  // no server: only local checks
  servico_.setLimiteTentativas(3);
  // The lock of 600 seconds is what the message below turns into 10 minutes.
  servico_.setBloqueioSegundos(600);
  // Three wrong passwords use up the limit of three and are still answered as ordinary refusals;
  // the lock shows from the next attempt on.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(servico_.executar("admin", "errada", ctx_).tipo, LoginFlowService::Tipo::recusado);
  // Both passwords would open this account. While the lock lasts they must be refused with the
  // lock's own message.
  for (const char* senha : {"certa1", "emergencia9"}) {
    const auto r = servico_.executar("admin", senha, ctx_);
    EXPECT_EQ(r.tipo, LoginFlowService::Tipo::recusado) << senha;
    EXPECT_EQ(r.mensagem, QString::fromUtf8("Muitas tentativas de login sem sucesso. Tente novamente em 10 minutos."));
  }
  // the administrator's lock-out column stays for the permission check alone
  EXPECT_TRUE(linha("u-admin").value("bloqueado_ate").isNull());
  // the lock runs out
  {
    const auto preparo = preparoDoTeste();
    // Moving the end of the lock into the past replaces a wait of ten minutes.
    db_->execute("UPDATE login_tentativas SET bloqueado_ate = '2020-01-01T00:00:00.000Z'");
  }
  EXPECT_EQ(servico_.executar("admin", "emergencia9", ctx_).tipo, LoginFlowService::Tipo::sucesso);
  // emergency password: the user's own value untouched; the count (kept only in
  // login_tentativas) cleared
  EXPECT_EQ(linha("u-admin").value("password_hash").toString(), sha256Hex("certa1"));
  // SUM over no rows is null in SQL, so COALESCE makes a cleared table read as 0 as well; -1 would
  // mean that the query gave no value.
  EXPECT_EQ(db_->firstIntValue("SELECT COALESCE(SUM(falhas), 0) FROM login_tentativas").value_or(-1), 0);
  // the user row's old count column is written by nothing: the record neither reads it
  // nor writes a stale value back
  {
    const auto preparo = preparoDoTeste();
    db_->execute("UPDATE usuarios SET tentativas_login_falhas = 7 WHERE id = 'u-admin'");
  }
  // The value 7 is in the row, yet it must be absent after a trip through the model, so saving a
  // user cannot write it back.
  EXPECT_FALSE(UsuarioModel::fromMap(linha("u-admin")).toMap().contains("tentativas_login_falhas"));
}

TEST_F(LoginFlowTest, InactiveUsersAreRefusedAdministratorsIncludedAndTheirRowsStayAsTheyWere) {
  ctx_.baseUrl.clear();
  usuario("op", sha256Hex("senha1"), {{"ativo", 0}, {"atualizado_em", "2026-02-01T10:00:00.000Z"}});
  usuario("chefe", sha256Hex("senha1"),
          {{"ativo", 0}, {"is_admin", 1}, {"cargo", "Administradora"}, {"atualizado_em", "2026-02-01T10:00:00.000Z"}});
  // an inactive administrator of another company: neither moved nor reactivated
  usuario("viajante", PasswordSecurityService::instance().hashPassword("senha1"),
          {{"ativo", 0}, {"is_admin", 1}, {"empresa_id", "emp-velha"}, {"atualizado_em", "2026-02-01T10:00:00.000Z"}});
  // Each user tries the wrong password and then the right one. The inactive state is revealed only
  // to someone who knows the password; the wrong one gets the usual text.
  for (const char* login : {"op", "chefe", "viajante"}) {
    const QVariantMap antes = linha(QStringLiteral("u-") + login);
    for (const char* senha : {"errada", "senha1"}) {
      const auto r = servico_.executar(login, senha, ctx_);
      EXPECT_EQ(r.tipo, LoginFlowService::Tipo::recusado) << login;
      // string_view compares the characters; comparing the two const char pointers would test
      // addresses instead.
      EXPECT_EQ(r.mensagem,
                QString::fromUtf8(std::string_view(senha) == "senha1" ? "Este usuário está inativo no sistema."
                                                                      : "Usuário ou senha incorretos."))
          << login;
      // The whole row is compared, including atualizado_em, so even a write that changed nothing
      // but the time would be noticed.
      EXPECT_EQ(linha(QStringLiteral("u-") + login), antes) << login << " " << senha;
    }
  }
  // Three users with one right password each give three events; the wrong passwords are not
  // recorded under this name.
  EXPECT_EQ(eventos().count("USER_LOGIN_BLOCKED_INACTIVE"), 3);
  EXPECT_FALSE(eventos().contains("USER_LOGIN"));
}

TEST_F(LoginFlowTest, UserOfAnotherCompanyMovesOnlyOnceThePasswordIsAccepted) {
  ctx_.baseUrl.clear();
  usuario("viajante", sha256Hex("certa1"), {{"empresa_id", "emp-velha"}});
  const QVariantMap antes = linha("u-viajante");
  // a seeded user of the installation, under the default company
  const DbRows seeded = db_->rawQuery("SELECT * FROM usuarios WHERE login = 'operador'");
  ASSERT_EQ(seeded.size(), 1);

  // Neither the user of the other company nor the seeded one may be moved to this company by a
  // wrong password.
  for (const char* login : {"viajante", "operador"})
    EXPECT_EQ(servico_.executar(login, "errada", ctx_).mensagem, LoginFlowService::kMsgIncorretos) << login;
  // The full rows are compared, so a change of company, hash or active flag on refusal would fail
  // here.
  EXPECT_EQ(linha("u-viajante"), antes);
  EXPECT_EQ(db_->rawQuery("SELECT * FROM usuarios WHERE login = 'operador'"), seeded);

  const auto r = servico_.executar("viajante", "certa1", ctx_);
  ASSERT_EQ(r.tipo, LoginFlowService::Tipo::sucesso) << r.mensagem.toStdString();
  // The expected company id is asked of the service itself, so the test follows its rule for
  // deriving the id from the context.
  const QString empresa = LoginFlowService::empresaIdDoContexto(ctx_);
  EXPECT_EQ(r.usuario->empresaId, empresa);
  const QVariantMap depois = linha("u-viajante");
  EXPECT_EQ(depois.value("empresa_id").toString(), empresa);
  // The one accepted login does both things: it moves the row to this company and replaces the
  // SHA-256 value by Argon2id.
  EXPECT_TRUE(depois.value("password_hash").toString().startsWith("$argon2id$"));
  EXPECT_EQ(depois.value("ativo").toInt(), 1);
}

TEST_F(LoginFlowTest, BadInputIsRefusedWithTheLoginTextsAndWritesNoUser) {
  usuario("maria", sha256Hex("certa1"));
  const DbRows usuarios = db_->rawQuery("SELECT * FROM usuarios ORDER BY id");
  // 1 << 20 is 1,048,576 characters.
  const QString mega(1 << 20, QLatin1Char('a'));
  const QString incorretos = LoginFlowService::kMsgIncorretos;
  // The login of 257 spaces followed by "maria" comes with the right password, so it would succeed
  // if it were trimmed before its length was checked. The SQL texts and the malformed strings are
  // short enough to be treated as ordinary unknown logins, which is why those cases do leave
  // traces in the audit.
  struct Caso {
    const char* nome;
    QString login, senha, mensagem;
    bool nadaGravado;  // refused before anything is written, the audit included
  } casos[] = {
      {"login de 1 MB", mega, "certa1", incorretos, true},
      {"senha de 257", "maria", QString(257, QLatin1Char('x')), incorretos, true},
      {"login de 257 espaços", QString(257, QLatin1Char(' ')) + "maria", "certa1", incorretos, true},
      {"sql", "maria' OR '1'='1' --", "x' OR '1'='1", incorretos, false},
      {"sql no login", "'; DROP TABLE usuarios; --", "certa1", incorretos, false},
      {"utf-8 inválido", QString::fromUtf8("\xff\xfe ma\xc3ria\xed\xa0\x80"), "certa1", incorretos, false},
      {"surrogate solto", QString(QChar(0xD800)) + "maria", "certa1", incorretos, false},
      {"senha vazia", "maria", "   ", QStringLiteral("Por favor, digite sua senha."), true},
  };
  for (const Caso& c : casos) {
    const qint64 auditoria = db_->firstIntValue("SELECT COUNT(*) FROM audit_logs").value_or(-1);
    const auto r = servico_.executar(c.login, c.senha, ctx_);
    EXPECT_EQ(r.tipo, LoginFlowService::Tipo::recusado) << c.nome;
    EXPECT_EQ(r.mensagem, c.mensagem) << c.nome;
    // Comparing all users after each case shows a changed, added or removed row, and also a table
    // dropped by the SQL text.
    EXPECT_EQ(db_->rawQuery("SELECT * FROM usuarios ORDER BY id"), usuarios) << c.nome;
    if (c.nadaGravado) {
      EXPECT_EQ(db_->firstIntValue("SELECT COUNT(*) FROM audit_logs").value_or(-1), auditoria) << c.nome;
    }
  }
  // the over-long ones never reached the attempt count nor the server
  EXPECT_EQ(servidor_.pedidos().size(), 4);
  // The keys stay short whatever was typed, so a long login cannot swell this table.
  for (const auto& r : db_->rawQuery("SELECT chave FROM login_tentativas"))
    EXPECT_LT(r.value("chave").toString().size(), 100);
}

TEST_F(LoginFlowTest, ParallelWrongAttemptsOnOneLoginCheckThePasswordAtMostTheLimit) {
  usuario("maria", PasswordSecurityService::instance().hashPassword("certa1"));
  // Without a server the outcome depends only on the password check and the attempt count in the
  // database.
  ctx_.baseUrl.clear();
  constexpr int kTentativas = 40;
  std::vector<std::thread> threads;
  // The threads increase this counter at the same time, so it has to be atomic.
  std::atomic_int recusadas{0};
  for (int i = 0; i < kTentativas; ++i) {
    // All threads share one service and one context. A count read before the check and written
    // after it would let many of them through together; the limits below catch that.
    threads.emplace_back([&] {
      if (servico_.executar("maria", "errada", ctx_).tipo == LoginFlowService::Tipo::recusado) ++recusadas;
    });
  }
  // The threads hold references to locals of this test, so all must have ended before the results
  // are read.
  for (auto& t : threads) t.join();
  EXPECT_EQ(recusadas.load(), kTentativas);
  // each password check that fails leaves one USER_LOGIN_FAILED; the others were turned
  // away by the count before any check
  const QStringList ev = eventos();
  // The limit is not set here, so the service's default applies. At least one failure must be
  // recorded, or the password was not checked at all.
  EXPECT_LE(ev.count("USER_LOGIN_FAILED"), 5);
  EXPECT_GE(ev.count("USER_LOGIN_FAILED"), 1);
  // Every attempt leaves exactly one of the two events, for example 5 failures and 35 turned away,
  // adding up to 40.
  EXPECT_EQ(ev.count("USER_LOGIN_FAILED") + ev.count("USER_LOGIN_BLOCKED_ATTEMPTS"), kTentativas);
  // the lock holds for the right password too
  EXPECT_TRUE(servico_.executar("maria", "certa1", ctx_).mensagem.startsWith("Muitas tentativas"));
}

// If an unknown login were refused straight after the look-up, the quick answer would tell which
// logins exist. It has to cost a password derivation like a known one.
TEST_F(LoginFlowTest, UnknownLoginIsCheckedAgainstADummyHash) {
  ctx_.baseUrl.clear();
  // an Argon2id derivation of these parameters cannot take less; a look-up alone takes ~1 ms
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(servico_.executar("ninguem-aqui", "qualquer", ctx_).mensagem, LoginFlowService::kMsgIncorretos);
  EXPECT_GE(t.elapsed(), 30);
}

TEST_F(LoginFlowTest, DatabaseFailureIsShownInPortugueseAndTheRawTextOnlyLogged) {
  usuario("maria", sha256Hex("certa1"));
  // This first login succeeds, which shows that the failure below comes from the database and not
  // from the credentials. It also already upgrades the hash.
  ASSERT_EQ(servico_.executar("maria", "certa1", ctx_).tipo, LoginFlowService::Tipo::sucesso);
  {
    const auto preparo = preparoDoTeste();
    // SQLite then refuses writes on this connection while reads still work. Even a login with the
    // right password has to write, for instance the time of last access, and so fails.
    db_->execute("PRAGMA query_only = 1");
  }
  const auto r = servico_.executar("maria", "certa1", ctx_);
  {
    const auto preparo = preparoDoTeste();
    // Writing is allowed again before the checks, so a failed one cannot leave the connection
    // read-only.
    db_->execute("PRAGMA query_only = 0");
  }
  // The outcome is an error and not a refusal, because the password was never the problem.
  EXPECT_EQ(r.tipo, LoginFlowService::Tipo::erro);
  EXPECT_EQ(r.mensagem, QString::fromUtf8("Erro ao realizar login: o banco de dados não permite gravação (arquivo "
                                          "somente leitura ou sem permissão)."));

  // The text is chosen by the error code and not by the message, which is the same in all cases.
  // The table mixes SQLite result codes with five-character SQLSTATE codes, and "XYZ" shows the
  // general text used for an unknown code.
  struct Caso {
    QString codigo;
    const char* comeco;
  } casos[] = {{"SQLITE_5", "o banco de dados está em uso"},
               {"SQLITE_26", "o arquivo do banco de dados está danificado"},
               {"SQLITE_13", "não há espaço livre"},
               {"08006", "não foi possível comunicar com o servidor"},
               {"25006", "o banco de dados não permite gravação"},
               {"XYZ", "falha no banco de dados"}};
  for (const Caso& c : casos) {
    const QString m = LoginFlowService::mensagemDeErro(
        DatabaseException("attempt to write a readonly database (SQL: INSERT INTO x)", c.codigo));
    EXPECT_TRUE(m.startsWith(QStringLiteral("Erro ao realizar login: ") + QString::fromUtf8(c.comeco)))
        << m.toStdString();
    // The raw message carries a statement after "SQL:"; none of it may reach the user.
    EXPECT_FALSE(m.contains("SQL")) << m.toStdString();
  }
}

TEST_F(LoginFlowTest, AccessBlockAndStoreScopeRefuseTheRightPassword) {
  usuario("caixa1", sha256Hex("senha1"));
  // The check is supplied from outside: a returned text refuses the login and is shown as it is,
  // while nullopt lets it continue.
  servico_.setVerificarBloqueio([](const UsuarioModel& u) -> std::optional<QString> {
    if (u.login == "caixa1") return QStringLiteral("Seu usuário está bloqueado para novos acessos: férias");
    return std::nullopt;
  });
  auto r = servico_.executar("caixa1", "senha1", ctx_);
  EXPECT_EQ(r.mensagem, QStringLiteral("Seu usuário está bloqueado para novos acessos: férias"));
  EXPECT_FALSE(eventos().contains("USER_LOGIN"));

  // An empty function removes the check, so the next refusal can come only from the store scope.
  servico_.setVerificarBloqueio({});
  {
    const auto preparo = preparoDoTeste();
    // The user is allowed at loja-2 alone, while the context set below places the terminal at
    // loja-1.
    db_->insert("user_scopes", {{"id", "s1"},
                                {"user_id", "u-caixa1"},
                                {"scope_type", "FILIAL"},
                                {"scope_value", "loja-2"},
                                {"permitido", 1},
                                {"criado_em", "2026-01-01T00:00:00Z"}});
  }
  ctx_.filialId = "loja-1";
  r = servico_.executar("caixa1", "senha1", ctx_);
  EXPECT_EQ(r.mensagem, QStringLiteral("Usuário sem permissão para operar nesta filial."));
  EXPECT_TRUE(eventos().contains("USER_LOGIN_BLOCKED_BRANCH_SCOPE"));
}

// The central's answer speaks only for a credential this till lacks: a password stored here (one
// changed here to shut the old one out included) holds whatever the central still accepts, reachable
// or not; a user this till lacks is written from the answer with a trail row naming the user and the
// source; a row of that login in another company or deleted is never written over.
TEST_F(LoginFlowTest, APasswordHeldHereHoldsAndTheCentralWritesOnlyWhatThisTillLacks) {
  auto& pss = PasswordSecurityService::instance();
  // "dono" signed up with dono1234 and changed here to nova5678; the central still takes the old
  usuario("dono", pss.hashPassword("nova5678"),
          {{"is_admin", 1}, {"cargo", "Administrador"}, {"email", "dono@loja.com"}});
  // The next two rows have no password of their own. One is deleted and the other belongs to
  // another company, so both could look like users this till lacks.
  usuario("apagada", "", {{"deletado_em", "2026-02-01T00:00:00.000Z"}});
  usuario("outra", "", {{"empresa_id", "TENANT-99888777000166"}});
  servidor_.addEmpresa({kCnpj, ctx_.tenantId, "Loja Real Ltda", "Loja Real", "ATIVA", "tok"});
  // The central knows every user under the same id as the local row and still accepts the old
  // password of dono.
  servidor_.addUsuario({kCnpj, "u-dono", "dono", "dono1234", "Dono Real", "dono@loja.com"});
  servidor_.addUsuario({kCnpj, "u-pedro", "pedro", "pedro-22", "Pedro", "pedro@loja.com", "Gerente", false});
  servidor_.addUsuario({kCnpj, "u-apagada", "apagada", "apagada-1", "Apagada", "", "Gerente", false});
  servidor_.addUsuario({kCnpj, "u-outra", "outra", "outra-1", "Outra", "", "Gerente", false});
  // Counts the trail rows that name this user and the central server as the source. It returns -1
  // when the query gives no value, which cannot pass for the expected 0 or 1.
  const auto trilha = [&](const QString& id) {
    return db_
        ->firstIntValue(
            "SELECT COUNT(*) FROM audit_logs WHERE evento = 'USUARIO_CREDENCIAL_DA_CENTRAL' AND "
            "entidade_id = ? AND detalhes_json LIKE '%servidor central%'",
            {id})
        .value_or(-1);
  };
  // The password of dono is tried in both directions, with the central reachable and not. The last
  // two cases have the central accept a user whose local row must still win.
  const struct Caso {
    const char* nome;
    const char* login;
    const char* senha;
    bool centralNoAr;
    bool entra;
  } casos[] = {
      {"a antiga, que a central ainda aceita", "dono", "dono1234", true, false},
      {"a antiga, central fora do ar", "dono", "dono1234", false, false},
      {"a nova, trocada aqui", "dono", "nova5678", true, true},
      {"a nova, central fora do ar", "dono", "nova5678", false, true},
      {"apagado aqui, aceito pela central", "apagada", "apagada-1", true, false},
      {"de outra empresa aqui, aceito pela central", "outra", "outra-1", true, false},
  };
  for (const Caso& c : casos) {
    // Adds the name of the case to every failure reported in this pass of the loop.
    SCOPED_TRACE(c.nome);
    const QString id = QStringLiteral("u-") + QString::fromLatin1(c.login);
    const QVariantMap antes = linha(id);
    // A copy is changed, so the dead address does not carry over to the next case.
    LoginFlowService::Contexto ctx = ctx_;
    // a port nothing listens on
    if (!c.centralNoAr) ctx.baseUrl = QStringLiteral("http://127.0.0.1:1");
    const auto r = servico_.executar(QString::fromLatin1(c.login), QString::fromLatin1(c.senha), ctx);
    EXPECT_EQ(r.tipo == LoginFlowService::Tipo::sucesso, c.entra) << r.mensagem.toStdString();
    const QVariantMap depois = linha(id);
    // The hash must stay the same even where the login succeeds: it is already Argon2id with
    // current parameters and nothing came from the central.
    EXPECT_EQ(depois.value("password_hash"), antes.value("password_hash"));
    EXPECT_EQ(depois.value("is_admin"), antes.value("is_admin"));
    EXPECT_EQ(depois.value("empresa_id"), antes.value("empresa_id"));
    EXPECT_EQ(depois.value("deletado_em"), antes.value("deletado_em"));
    EXPECT_EQ(trilha(id), 0);
  }
  EXPECT_TRUE(pss.verifyPassword("nova5678", linha("u-dono").value("password_hash").toString()));

  // a user this till lacks: written from the answer, in the Argon2id form, with its trail row
  const auto r = servico_.executar("pedro", "pedro-22", ctx_);
  ASSERT_EQ(r.tipo, LoginFlowService::Tipo::sucesso) << r.mensagem.toStdString();
  const QString hash = linha("u-pedro").value("password_hash").toString();
  EXPECT_TRUE(hash.startsWith("$argon2id$"));
  EXPECT_TRUE(pss.verifyPassword("pedro-22", hash));
  // Exactly one trail row for the one credential written; the refused cases above left none.
  EXPECT_EQ(trilha("u-pedro"), 1);
  EXPECT_TRUE(db_->rawQuery("SELECT detalhes_json FROM audit_logs WHERE evento = 'USUARIO_CREDENCIAL_DA_CENTRAL' AND "
                            "entidade_id = 'u-pedro'")
                  .value(0)
                  .value("detalhes_json")
                  .toString()
                  .contains("pedro"));

  // under this till's company row, whatever id the central gives the shop: the users' list reads it
  servidor_.addUsuario({kCnpj, "u-rita", "rita", "rita-33", "Rita", "rita@loja.com", "Gerente", false});
  // The copy sets a principal company id of its own. COD-12345678000190 must win over the tenant
  // id, both in the row written and in the user returned.
  LoginFlowService::Contexto daLoja = ctx_;
  daLoja.empresaPrincipalId = QStringLiteral("COD-") + kCnpj;
  const auto rita = servico_.executar("rita", "rita-33", daLoja);
  ASSERT_EQ(rita.tipo, LoginFlowService::Tipo::sucesso) << rita.mensagem.toStdString();
  EXPECT_EQ(linha("u-rita").value("empresa_id").toString(), daLoja.empresaPrincipalId);
  EXPECT_EQ(rita.usuario->empresaId, daLoja.empresaPrincipalId);

  // the recovery's newer password, set at the central from this till: this till's too, with its row
  {
    const auto preparo = preparoDoTeste();
    // The recovery service is given just the server's address and no context, so the tenant id is
    // put into the settings of the file.
    ConfiguracaoRepository(db_).set("saas_tenant_id", ctx_.tenantId);
  }
  RecuperacaoSenhaService recuperacao(servidor_.baseUrl());
  ASSERT_TRUE(recuperacao.solicitarCodigo("dono@loja.com").sucesso);
  const auto codigo = recuperacao.verificarCodigo("dono@loja.com", servidor_.codigoEnviado("dono@loja.com"));
  ASSERT_TRUE(codigo.sucesso);
  ASSERT_TRUE(recuperacao.redefinirSenha("dono@loja.com", codigo.resetToken, "recupera-77", "recupera-77").sucesso);
  EXPECT_EQ(servico_.executar("dono", "recupera-77", ctx_).tipo, LoginFlowService::Tipo::sucesso);
  // The password that held until the recovery must stop working, although it was valid in the loop
  // above.
  EXPECT_NE(servico_.executar("dono", "nova5678", ctx_).tipo, LoginFlowService::Tipo::sucesso);
  EXPECT_EQ(db_->firstIntValue("SELECT COUNT(*) FROM audit_logs WHERE evento = 'USUARIO_CREDENCIAL_DA_CENTRAL' AND "
                               "entidade_id = 'u-dono' AND detalhes_json LIKE '%recupera%'")
                .value_or(-1),
            1);

  // Several logins reached this route, so all bodies are collected and the one of pedro is looked
  // for among them.
  QList<QByteArray> corpos;
  for (const auto& p : servidor_.pedidos("/api/company/auth-admin")) corpos << p.body;
  EXPECT_TRUE(corpos.contains(QByteArray(
      R"({"cnpj":"12345678000190","tenant_id":"TENANT-12345678000190","usuario":"pedro","senha":"pedro-22"})")));
}

TEST_F(LoginFlowTest, ServerDownSlowOrGarbledGivesTheSameMessageWithinTheLimit) {
  usuario("maria", sha256Hex("certa1"));
  struct Caso {
    const char* nome;
    // The slow reply would arrive after 5000 ms against a limit of 400 ms. The last case reports
    // success but names no user, which must not count as an acceptance.
    CentralServerLoginRoutes::Resposta resposta;
  } casos[] = {{"lento", {200, R"({"sucesso":true,"usuario":{}})", "application/json", 5000}},
               {"nao-json", {200, "<html>erro</html>", "text/html", 0}},
               {"sem-usuario", {200, R"({"sucesso":true})", "application/json", 0}}};
  servico_.setTimeoutMs(400);
  for (const Caso& c : casos) {
    servidor_.script("/api/company/auth-admin", c.resposta);
    QElapsedTimer t;
    t.start();
    // maria has a password here, but a wrong one still leads to a question to the central, so each
    // faulty reply is met on the way to the refusal.
    const auto r = servico_.executar("maria", "errada", ctx_);
    EXPECT_EQ(r.mensagem, QStringLiteral("Usuário ou senha incorretos.")) << c.nome;
    // the limit plus one password derivation, far below the slow server's answer
    EXPECT_LT(t.elapsed(), 3000) << c.nome;
  }
  // With the server stopped the connection itself fails, and the user must see no difference from
  // a wrong password.
  servidor_.stop();
  const auto r = servico_.executar("maria", "errada", ctx_);
  EXPECT_EQ(r.mensagem, QStringLiteral("Usuário ou senha incorretos."));
}

TEST_F(LoginFlowTest, AnotherCompanysAnswerAsksFirstAndIsRefusedWhileChangesWait) {
  // The local password differs from the one typed below, so the login has to turn to the central
  // for an answer.
  usuario("maria", sha256Hex("certa1"));
  servidor_.addEmpresa({"99888777000166", "emp-outra", "Outra Ltda", "Outra", "ATIVA", "tk2"});
  servidor_.addUsuario({"99888777000166", "u-x", "maria", "outra1", "Maria", "", "Gerente", false});
  // The scripted reply accepts the user but names the company 99888777000166, while the terminal
  // belongs to 12345678000190.
  servidor_.script(
      "/api/company/auth-admin",
      {200,
       R"({"sucesso":true,"usuario":{"id":"u-x","login":"maria"},"empresa":{"id":"emp-outra","document":"99888777000166","name":"Outra Ltda","display_name":"Outra"}})"});
  auto r = servico_.executar("maria", "outra1", ctx_);
  ASSERT_EQ(r.tipo, LoginFlowService::Tipo::confirmarTrocaEmpresa);
  // The display name is offered for the confirmation, not the legal name "Outra Ltda".
  EXPECT_EQ(r.nomeNovaEmpresa, QStringLiteral("Outra"));
  EXPECT_EQ(r.novaEmpresa.value("cnpj_cpf").toString(), QStringLiteral("99888777000166"));
  // The tenant id is the id the central gave the company; it is not built from the document.
  EXPECT_EQ(r.novaEmpresa.value("saas_tenant_id").toString(), QStringLiteral("emp-outra"));
  // nothing was written
  EXPECT_EQ(linha("u-maria").value("password_hash").toString(), sha256Hex("certa1"));

  {
    const auto preparo = preparoDoTeste();
    // One change of the current company is still waiting to be sent and would be lost by a switch.
    db_->insert("sync_outbox", {{"id", "o1"},
                                {"entity", "vendas"},
                                {"entity_id", "v1"},
                                {"operation", "INSERT"},
                                {"payload", "{}"},
                                {"status", "PENDING"},
                                {"created_at", "2026-01-01T00:00:00Z"}});
  }
  r = servico_.executar("maria", "outra1", ctx_);
  // The same credentials that led to the question above are now refused outright, before the user
  // can confirm anything.
  EXPECT_EQ(r.tipo, LoginFlowService::Tipo::recusado);
  EXPECT_TRUE(r.mensagem.contains("ainda não enviadas"));

  // acknowledged rows do not hold the switch; a dead letter does (the push would send it again)
  {
    const auto preparo = preparoDoTeste();
    // Only the status changes; the row stays in the table, so the service has to look at the
    // status and not at the number of rows.
    db_->rawUpdate("UPDATE sync_outbox SET status = 'SYNCED'");
  }
  EXPECT_EQ(servico_.executar("maria", "outra1", ctx_).tipo, LoginFlowService::Tipo::confirmarTrocaEmpresa);
  {
    const auto preparo = preparoDoTeste();
    // The outbox row is already acknowledged by now, so this dead letter is the only thing that
    // can hold the switch.
    db_->insert("sync_dead_letter", {{"id", "o2"},
                                     {"event_id", "o2"},
                                     {"entity", "clientes"},
                                     {"entity_id", "c1"},
                                     {"operation", "UPDATE"},
                                     {"payload", "{}"},
                                     {"attempts", 10},
                                     {"failed_at", "2026-01-01T00:00:00Z"},
                                     {"error_reason", "HTTP 500"}});
  }
  EXPECT_EQ(servico_.executar("maria", "outra1", ctx_).tipo, LoginFlowService::Tipo::recusado);
}

TEST_F(LoginFlowTest, ModeDecisionFollowsTheUserAndTheTillFlag) {
  struct Caso {
    // Each row isolates one reason. A user limited to the till gets till mode, as does an
    // administrator with "Caixa" in the role or with the till flag set; a plain "Gerente" with
    // administrator rights and no flag does not. Someone without those rights gets it whatever the
    // flag says.
    bool somentePdv, isAdmin, modo;
    const char* cargo;
    bool esperado;
  } casos[] = {{true, false, false, "Gerente", true},
               {false, true, false, "Gerente de Caixa", true},
               {false, true, false, "Gerente", false},
               {false, true, true, "Gerente", true},
               {false, false, false, "Vendedor", true}};
  for (const Caso& c : casos) {
    UsuarioModel u;
    u.somentePdv = c.somentePdv;
    u.isAdmin = c.isAdmin;
    u.cargo = c.cargo;
    // The decision depends only on the user and the flag, so no row is planted and no login is
    // made.
    EXPECT_EQ(LoginFlowService::decidirModoPdv(u, c.modo), c.esperado) << c.cargo;
  }
}
