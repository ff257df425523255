#include "services/auth/login_flow_service.h"

#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "core/security/password_security_service.h"
#include "doubles/central_server_login_routes.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

namespace {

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
    DatabaseHelper::instance().setDatabaseFilePathForTests(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    // every guard, also on a file created at the current version
    DatabaseMigrations::ensureColumnsExist(*db_, true);
    servidor_.start();
    ctx_.temEmpresa = true;
    ctx_.cnpjDigitos = kCnpj;
    ctx_.tenantId = QStringLiteral("TENANT-") + kCnpj;
    ctx_.baseUrl = servidor_.baseUrl();
    servico_.setTimeoutMs(2000);
  }
  void TearDown() override {
    servidor_.stop();
    DatabaseHelper::instance().close();
  }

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
    for (auto it = extra.begin(); it != extra.end(); ++it) row.insert(it.key(), it.value());
    db_->insert("usuarios", row, ConflictAlgorithm::Replace);
  }
  QVariantMap linha(const QString& id) {
    const DbRows r = db_->rawQuery("SELECT * FROM usuarios WHERE id = ?", {id});
    return r.isEmpty() ? QVariantMap() : r.first();
  }
  QStringList eventos() {
    QStringList out;
    for (const auto& r : db_->rawQuery("SELECT evento FROM audit_logs ORDER BY rowid"))
      out << r.value("evento").toString();
    return out;
  }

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
  usuario("maria", argon);
  usuario("joao", sha256Hex("segredo2"));
  usuario("ana", "", {{"senha", "segredo3"}});

  struct Caso {
    const char* login;
    const char* senha;
  } casos[] = {{"  MARIA ", "segredo1"}, {"joao", "segredo2"}, {"ana", " segredo3 "}};
  for (const Caso& c : casos) {
    const auto r = servico_.executar(c.login, c.senha, ctx_);
    ASSERT_EQ(r.tipo, LoginFlowService::Tipo::sucesso) << c.login << " " << r.mensagem.toStdString();
    const QVariantMap row = linha("u-" + QString::fromLatin1(c.login).trimmed().toLower());
    const QString hash = row.value("password_hash").toString();
    // never rewritten as unsalted SHA-256: the Argon2id form, verified by the service
    EXPECT_TRUE(hash.startsWith("$argon2id$")) << c.login;
    EXPECT_TRUE(pss.verifyPassword(QString::fromLatin1(c.senha), hash)) << c.login;
    EXPECT_TRUE(row.value("senha").toString().isEmpty()) << c.login;
  }
  // an Argon2id value with the current parameters is kept as it was
  EXPECT_EQ(linha("u-maria").value("password_hash").toString(), argon);
  EXPECT_EQ(eventos().count("USER_LOGIN"), 3);
  EXPECT_TRUE(servidor_.pedidos().isEmpty());
}

TEST_F(LoginFlowTest, WrongPasswordAndUnknownUserAreRefusedWithTheSameMessage) {
  usuario("maria", sha256Hex("certa1"));
  servidor_.script("/api/company/auth-admin", {401, R"({"sucesso":false,"message":"não"})"});
  for (const char* login : {"maria", "ninguem"}) {
    const auto r = servico_.executar(login, "errada", ctx_);
    EXPECT_EQ(r.tipo, LoginFlowService::Tipo::recusado);
    EXPECT_EQ(r.mensagem, QStringLiteral("Usuário ou senha incorretos."));
  }
  EXPECT_EQ(eventos(), (QStringList{"USER_LOGIN_FAILED", "USER_LOGIN_FAILED"}));
  const DbRows motivos = db_->rawQuery("SELECT motivo FROM audit_logs ORDER BY rowid");
  EXPECT_EQ(motivos[0].value("motivo").toString(), QStringLiteral("Senha incorreta digitada"));
  EXPECT_EQ(motivos[1].value("motivo").toString(), QStringLiteral("Usuário inexistente nesta empresa: ninguem"));
  // the hash of the refused user is untouched and the failure counted
  EXPECT_EQ(linha("u-maria").value("password_hash").toString(), sha256Hex("certa1"));
  EXPECT_EQ(linha("u-maria").value("tentativas_login_falhas").toInt(), 1);
}

TEST_F(LoginFlowTest, RepeatedFailuresLockTheLoginEmergencyPasswordIncludedUntilTheLockEnds) {
  auto& pss = PasswordSecurityService::instance();
  usuario("admin", sha256Hex("certa1"), {{"is_admin", 1}});
  ctx_.senhaEmergencia = pss.hashPassword("emergencia9");
  ctx_.baseUrl.clear();  // no server: only local checks
  servico_.setLimiteTentativas(3);
  servico_.setBloqueioSegundos(2);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(servico_.executar("admin", "errada", ctx_).tipo, LoginFlowService::Tipo::recusado);
  for (const char* senha : {"certa1", "emergencia9"}) {
    const auto r = servico_.executar("admin", senha, ctx_);
    EXPECT_EQ(r.tipo, LoginFlowService::Tipo::recusado) << senha;
    EXPECT_TRUE(r.mensagem.startsWith("Muitas tentativas de login sem sucesso.")) << r.mensagem.toStdString();
  }
  // the administrator's lock-out column stays for the permission check alone
  EXPECT_TRUE(linha("u-admin").value("bloqueado_ate").isNull());
  QThread::msleep(2100);
  EXPECT_EQ(servico_.executar("admin", "emergencia9", ctx_).tipo, LoginFlowService::Tipo::sucesso);
  // emergency password: the user's own value untouched; the count cleared
  EXPECT_EQ(linha("u-admin").value("password_hash").toString(), sha256Hex("certa1"));
  EXPECT_EQ(linha("u-admin").value("tentativas_login_falhas").toInt(), 0);
}

TEST_F(LoginFlowTest, InactiveUsersAreRefusedAdministratorsIncluded) {
  usuario("op", sha256Hex("senha1"), {{"ativo", 0}});
  usuario("chefe", sha256Hex("senha1"), {{"ativo", 0}, {"is_admin", 1}, {"cargo", "Administradora"}});
  for (const char* login : {"op", "chefe"}) {
    const auto r = servico_.executar(login, "senha1", ctx_);
    EXPECT_EQ(r.tipo, LoginFlowService::Tipo::recusado) << login;
    EXPECT_EQ(r.mensagem, QStringLiteral("Este usuário está inativo no sistema."));
    EXPECT_EQ(linha(QStringLiteral("u-") + login).value("ativo").toInt(), 0) << login;
  }
  EXPECT_EQ(eventos(), (QStringList{"USER_LOGIN_BLOCKED_INACTIVE", "USER_LOGIN_BLOCKED_INACTIVE"}));
}

TEST_F(LoginFlowTest, AccessBlockAndStoreScopeRefuseTheRightPassword) {
  usuario("caixa1", sha256Hex("senha1"));
  servico_.setVerificarBloqueio([](const UsuarioModel& u) -> std::optional<QString> {
    if (u.login == "caixa1") return QStringLiteral("Seu usuário está bloqueado para novos acessos: férias");
    return std::nullopt;
  });
  auto r = servico_.executar("caixa1", "senha1", ctx_);
  EXPECT_EQ(r.mensagem, QStringLiteral("Seu usuário está bloqueado para novos acessos: férias"));
  EXPECT_FALSE(eventos().contains("USER_LOGIN"));

  servico_.setVerificarBloqueio({});
  db_->insert("user_scopes", {{"id", "s1"},
                              {"user_id", "u-caixa1"},
                              {"scope_type", "FILIAL"},
                              {"scope_value", "loja-2"},
                              {"permitido", 1},
                              {"criado_em", "2026-01-01T00:00:00Z"}});
  ctx_.filialId = "loja-1";
  r = servico_.executar("caixa1", "senha1", ctx_);
  EXPECT_EQ(r.mensagem, QStringLiteral("Usuário sem permissão para operar nesta filial."));
  EXPECT_TRUE(eventos().contains("USER_LOGIN_BLOCKED_BRANCH_SCOPE"));
}

TEST_F(LoginFlowTest, OnlineFallbackAcceptedByTheServerStoresTheArgon2idHash) {
  usuario("maria", sha256Hex("antiga1"));
  servidor_.addEmpresa({kCnpj, ctx_.tenantId, "Loja Real Ltda", "Loja Real", "ATIVA", "tok"});
  servidor_.addUsuario({kCnpj, "u-maria", "maria", "nova22", "Maria", "maria@loja.com", "Gerente", false});
  const auto r = servico_.executar("maria", "nova22", ctx_);
  ASSERT_EQ(r.tipo, LoginFlowService::Tipo::sucesso) << r.mensagem.toStdString();
  const QString hash = linha("u-maria").value("password_hash").toString();
  EXPECT_TRUE(hash.startsWith("$argon2id$"));
  EXPECT_TRUE(PasswordSecurityService::instance().verifyPassword("nova22", hash));
  const auto pedidos = servidor_.pedidos("/api/company/auth-admin");
  ASSERT_EQ(pedidos.size(), 1);
  EXPECT_EQ(pedidos[0].body,
            QByteArray(
                R"({"cnpj":"12345678000190","tenant_id":"TENANT-12345678000190","usuario":"maria","senha":"nova22"})"));
}

TEST_F(LoginFlowTest, ServerDownSlowOrGarbledGivesTheSameMessageWithinTheLimit) {
  usuario("maria", sha256Hex("certa1"));
  struct Caso {
    const char* nome;
    CentralServerLoginRoutes::Resposta resposta;
  } casos[] = {{"lento", {200, R"({"sucesso":true,"usuario":{}})", "application/json", 1500}},
               {"nao-json", {200, "<html>erro</html>", "text/html", 0}},
               {"sem-usuario", {200, R"({"sucesso":true})", "application/json", 0}}};
  servico_.setTimeoutMs(400);
  for (const Caso& c : casos) {
    servidor_.script("/api/company/auth-admin", c.resposta);
    QElapsedTimer t;
    t.start();
    const auto r = servico_.executar("maria", "errada", ctx_);
    EXPECT_EQ(r.mensagem, QStringLiteral("Usuário ou senha incorretos.")) << c.nome;
    EXPECT_LT(t.elapsed(), 1400) << c.nome;
  }
  servidor_.stop();
  const auto r = servico_.executar("maria", "errada", ctx_);
  EXPECT_EQ(r.mensagem, QStringLiteral("Usuário ou senha incorretos."));
}

TEST_F(LoginFlowTest, AnotherCompanysAnswerAsksFirstAndIsRefusedWhileChangesWait) {
  usuario("maria", sha256Hex("certa1"));
  servidor_.addEmpresa({"99888777000166", "emp-outra", "Outra Ltda", "Outra", "ATIVA", "tk2"});
  servidor_.addUsuario({"99888777000166", "u-x", "maria", "outra1", "Maria", "", "Gerente", false});
  servidor_.script(
      "/api/company/auth-admin",
      {200,
       R"({"sucesso":true,"usuario":{"id":"u-x","login":"maria"},"empresa":{"id":"emp-outra","document":"99888777000166","name":"Outra Ltda","display_name":"Outra"}})"});
  auto r = servico_.executar("maria", "outra1", ctx_);
  ASSERT_EQ(r.tipo, LoginFlowService::Tipo::confirmarTrocaEmpresa);
  EXPECT_EQ(r.nomeNovaEmpresa, QStringLiteral("Outra"));
  EXPECT_EQ(r.novaEmpresa.value("cnpj_cpf").toString(), QStringLiteral("99888777000166"));
  EXPECT_EQ(r.novaEmpresa.value("saas_tenant_id").toString(), QStringLiteral("emp-outra"));
  // nothing was written
  EXPECT_EQ(linha("u-maria").value("password_hash").toString(), sha256Hex("certa1"));

  db_->insert("sync_outbox", {{"id", "o1"},
                              {"entity", "vendas"},
                              {"entity_id", "v1"},
                              {"operation", "INSERT"},
                              {"payload", "{}"},
                              {"status", "PENDING"},
                              {"created_at", "2026-01-01T00:00:00Z"}});
  r = servico_.executar("maria", "outra1", ctx_);
  EXPECT_EQ(r.tipo, LoginFlowService::Tipo::recusado);
  EXPECT_TRUE(r.mensagem.contains("ainda não enviadas"));

  // acknowledged rows do not hold the switch; a dead letter does (the push would send it again)
  db_->rawUpdate("UPDATE sync_outbox SET status = 'SYNCED'");
  EXPECT_EQ(servico_.executar("maria", "outra1", ctx_).tipo, LoginFlowService::Tipo::confirmarTrocaEmpresa);
  db_->insert("sync_dead_letter", {{"id", "o2"},
                                   {"event_id", "o2"},
                                   {"entity", "clientes"},
                                   {"entity_id", "c1"},
                                   {"operation", "UPDATE"},
                                   {"payload", "{}"},
                                   {"attempts", 10},
                                   {"failed_at", "2026-01-01T00:00:00Z"},
                                   {"error_reason", "HTTP 500"}});
  EXPECT_EQ(servico_.executar("maria", "outra1", ctx_).tipo, LoginFlowService::Tipo::recusado);
}

TEST_F(LoginFlowTest, ModeDecisionFollowsTheUserAndTheTillFlag) {
  struct Caso {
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
    EXPECT_EQ(LoginFlowService::decidirModoPdv(u, c.modo), c.esperado) << c.cargo;
  }
}
