#include "services/auth/primeiro_acesso_service.h"
#include "support/banco_modelo.h"

#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "core/security/password_security_service.h"
#include "core/security/protecao_segredos.h"
#include "doubles/central_server_login_routes.h"
#include "repositories/configuracao_repository.h"
#include "services/sync_service/sync_aplicacao.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include "support/passe_dos_dados_de_teste.h"
#include "support/preparo_do_teste.h"

namespace {

class LoginFirstAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The wipe test depends on this value: the administrator created again by the reseed must
    // accept "inicial-123".
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    // User settings are redirected into the temporary folder, so a run neither reads nor changes
    // the preferences of the person running it.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    ProtecaoSegredos::setPassphrase("frase-de-teste-desta-instalacao");
    // a new installation's file as its first start leaves it, copied from the one made per build
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    // every guard, also on a file created at the current version
    DatabaseMigrations::ensureColumnsExist(*db_, true);
    servidor_.start();
    // The trade name is left empty on purpose; the look-up test expects the legal name in its
    // place.
    servidor_.addEmpresa({"12345678000195", "emp-1", "Loja Real Ltda", "", "ATIVA", "tok"});
    servidor_.addUsuario(
        {"12345678000195", "u1", "Chefe", "s3nha!", "Chefe da Loja", "chefe@loja.com", "Administrador", true});
  }
  void TearDown() override {
    servidor_.stop();
    DatabaseHelper::instance().close();
  }
  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  CentralServerLoginRoutes servidor_;
};

}  // namespace

TEST_F(LoginFirstAccessTest, LookupSendsDigitsAndFallsBackToThePublicRegistry) {
  int publicas = 0;
  // The public registry is passed in as a function, which lets the test count its calls. It
  // receives bare digits, 11222333000181, although the document is typed with punctuation, and it
  // reports an unknown company by throwing.
  PrimeiroAcessoService s(servidor_.baseUrl(), [&publicas](const QString& d) {
    ++publicas;
    if (d != "11222333000181") throw std::runtime_error("não encontrado");
    return QVariantMap{{"razao_social", "Pública SA"}, {"inscricao_estadual", "123"}};
  });
  auto r = s.consultarEmpresa(" 12.345.678/0001-95 ");
  ASSERT_TRUE(r.encontrada);
  EXPECT_EQ(r.empresa.documento, QStringLiteral("12345678000195"));
  EXPECT_EQ(r.empresa.razaoSocial, QStringLiteral("Loja Real Ltda"));
  EXPECT_EQ(r.empresa.nomeFantasia, QStringLiteral("Loja Real Ltda"));  // empty trade name: the legal one
  // The spaces and punctuation typed above must be gone from the request: " 12.345.678/0001-95 "
  // is sent as 12345678000195.
  EXPECT_EQ(servidor_.pedidos("/api/company/lookup").first().body, QByteArray(R"({"cnpj":"12345678000195"})"));

  // 404 from the server: the public registry answers, with the typed document
  r = s.consultarEmpresa("11.222.333/0001-81");
  ASSERT_TRUE(r.encontrada);
  EXPECT_EQ(r.empresa.documento, QStringLiteral("11.222.333/0001-81"));
  EXPECT_EQ(r.empresa.razaoSocial, QStringLiteral("Pública SA"));
  EXPECT_EQ(r.empresa.inscricaoEstadual, QStringLiteral("123"));
  // One call in total means that the first look-up, which the server answered, did not consult the
  // public registry as well.
  EXPECT_EQ(publicas, 1);
}

TEST_F(LoginFirstAccessTest, LookupFailureIsReportedNeverAnExampleCompany) {
  // The public registry fails in every case, so no fallback can hide how the server's failure is
  // reported.
  PrimeiroAcessoService s(servidor_.baseUrl(), [](const QString&) -> QVariantMap { throw std::runtime_error("fora"); });
  // Both limits are 400 ms, well below the 1500 ms that the slow reply waits, so that case ends by
  // timeout and the test stays short.
  s.setTimeoutsMs(400, 400);
  struct Caso {
    const char* nome;
    CentralServerLoginRoutes::Resposta resposta;
    const char* inicio;
  } casos[] = {{"404", {404, R"({"sucesso":false})"}, "Empresa não encontrada"},
               {"nao json", {200, "<html>", "text/html"}, "Não foi possível consultar"},
               {"lento", {200, "{}", "application/json", 1500}, "O servidor demorou"}};
  for (const Caso& c : casos) {
    servidor_.script("/api/company/lookup", c.resposta);
    const auto r = s.consultarEmpresa("99.888.777/0001-00");
    EXPECT_FALSE(r.encontrada) << c.nome;
    // Only the beginning of each text is fixed, which is enough to tell not found, unreadable
    // reply and timeout apart.
    EXPECT_TRUE(r.erro.startsWith(QString::fromUtf8(c.inicio))) << c.nome << ": " << r.erro.toStdString();
    EXPECT_TRUE(r.empresa.razaoSocial.isEmpty()) << c.nome;
  }
}

TEST_F(LoginFirstAccessTest, AdministratorConfirmationOutcomes) {
  PrimeiroAcessoService s(servidor_.baseUrl());
  // The login is typed with spaces around it and must be sent as "Chefe"; the password goes out
  // exactly as typed.
  auto r = s.confirmarAdministrador("12.345.678/0001-95", " Chefe ", "s3nha!");
  EXPECT_TRUE(r.confirmado);
  EXPECT_EQ(r.nome, QStringLiteral("Chefe da Loja"));
  EXPECT_EQ(servidor_.pedidos("/api/company/auth-admin").last().body,
            QByteArray(R"({"cnpj":"12345678000195","usuario":"Chefe","senha":"s3nha!"})"));

  r = s.confirmarAdministrador("12345678000195", "Chefe", "errada");
  EXPECT_FALSE(r.confirmado);
  // A refusal is an answer from the server, so it must not be marked as a communication failure,
  // and the server's own text is what the user gets.
  EXPECT_FALSE(r.falhaComunicacao);
  EXPECT_EQ(r.mensagem, QStringLiteral("Credenciais inválidas"));

  // The reply accepts the password but names no user; the login that was typed then stands in for
  // the name.
  servidor_.script("/api/company/auth-admin", {200, R"({"sucesso":true})"});
  r = s.confirmarAdministrador("12345678000195", "chefe", "x");
  EXPECT_TRUE(r.confirmado);
  EXPECT_EQ(r.nome, QStringLiteral("chefe"));

  // Status 200 is not enough: a body that is not JSON counts as a communication failure, not as a
  // refusal of the password.
  servidor_.script("/api/company/auth-admin", {200, "nao json", "text/plain"});
  r = s.confirmarAdministrador("12345678000195", "chefe", "x");
  EXPECT_TRUE(r.falhaComunicacao);
  EXPECT_TRUE(r.mensagem.startsWith("Falha ao autenticar administrador no servidor: "));
}

TEST_F(LoginFirstAccessTest, LocalAdministratorIsWrittenOnceInLowerCaseWithArgon2id) {
  {
    // The object lives only for this block around the direct write, so it is gone before the
    // service under test runs.
    const auto preparo = preparoDoTeste();
    // The existing row is inactive, has no administrator rights and holds its login as " CHEFE ".
    // It can be found only by a comparison that trims and ignores case.
    db_->insert("usuarios", {{"id", "antigo"},
                             {"nome", "Nome Antigo"},
                             {"login", " CHEFE "},
                             {"senha", "x"},
                             {"cargo", "Vendedor"},
                             {"ativo", 0},
                             {"is_admin", 0},
                             {"version", 1},
                             {"permissoes_json", "{}"},
                             {"criado_em", "2026-01-01T00:00:00Z"}});
  }
  // "Chefe " must match the row above and update it; a plain comparison of the logins would add a
  // second user with the same name.
  PrimeiroAcessoService::gravarAdministradorLocal("Chefe ", "s3nha!", "Chefe da Loja");
  // Nobody has this login yet, so a row is inserted; the empty name must become "Administrador".
  PrimeiroAcessoService::gravarAdministradorLocal("novo.admin", "outra1", "");
  // under the shop's id on this file, as every user the users' screen lists
  const DbRows rows = db_->rawQuery(
      "SELECT * FROM usuarios WHERE empresa_id = ? AND LOWER(TRIM(login)) IN ('chefe', 'novo.admin') ORDER BY login",
      {SyncCampos::empresaDoArquivo(*db_)});
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].value("id").toString(), QStringLiteral("antigo"));
  // An update keeps the id and the name already there, even though "Chefe da Loja" was passed,
  // while the role, the active flag and the password are replaced.
  EXPECT_EQ(rows[0].value("nome").toString(), QStringLiteral("Nome Antigo"));
  EXPECT_EQ(rows[0].value("cargo").toString(), QStringLiteral("Administrador"));
  EXPECT_EQ(rows[0].value("ativo").toInt(), 1);
  // The old password column must be emptied once the hash is written. QString compares null and
  // empty as equal, so either value in the column passes.
  EXPECT_EQ(rows[0].value("senha").toString(), QString());
  EXPECT_TRUE(PasswordSecurityService::instance().verifyPassword("s3nha!", rows[0].value("password_hash").toString()));
  EXPECT_EQ(rows[1].value("login").toString(), QStringLiteral("novo.admin"));
  EXPECT_EQ(rows[1].value("nome").toString(), QStringLiteral("Administrador"));
  EXPECT_TRUE(rows[1].value("password_hash").toString().startsWith("$argon2id$"));
}

TEST_F(LoginFirstAccessTest, WipeForNewCompanyKeepsNothingOfTheOldOneAndSeedsAgain) {
  {
    const auto preparo = preparoDoTeste();
    db_->insert("clientes", {{"id", "c-velho"}, {"nome", "Cliente Antigo"}, {"criado_em", "2026-01-01T00:00:00Z"}},
                ConflictAlgorithm::Replace);
  }
  {
    const auto preparo = preparoDoTeste();
    db_->insert("sync_outbox", {{"id", "o1"},
                                {"entity", "clientes"},
                                {"entity_id", "c-velho"},
                                {"operation", "INSERT"},
                                {"payload", "{}"},
                                {"created_at", "2026-01-01T00:00:00Z"}});
  }
  // The token is converted to its stored form before the wipe receives it; reading it back through
  // the repository at the end must give the plain text again.
  const QString token = ConfiguracaoRepository::toStored("saas_api_token", "tok-secreto");
  // a change never sent stops the wipe unless its loss was accepted; nothing is half-done
  try {
    // The last argument is left out here, so the one row waiting in sync_outbox must make the call
    // throw.
    DatabaseHelper::instance().limparDadosParaNovaEmpresa(PasseDosDadosDeTeste::semEmpresa(),
                                                          {{"cnpj_cpf", "12.345.678/0001-95"}});
    ADD_FAILURE() << "a limpeza descartou uma alteração não enviada";
  } catch (const AppException& e) {
    EXPECT_TRUE(e.mensagem().contains("1 alteração")) << e.mensagem().toStdString();
  }
  EXPECT_EQ(db_->firstIntValue("SELECT COUNT(*) FROM sync_outbox"), 1);
  EXPECT_FALSE(db_->rawQuery("SELECT id FROM clientes WHERE id = 'c-velho'").isEmpty());
  {
    // A dead letter joins the waiting outbox row, so the accepted wipe below has to clear both
    // kinds of unsent change.
    const auto preparo = preparoDoTeste();
    db_->insert("sync_dead_letter", {{"id", "d1"},
                                     {"event_id", "d1"},
                                     {"entity", "clientes"},
                                     {"entity_id", "c-velho"},
                                     {"operation", "UPDATE"},
                                     {"payload", "{}"},
                                     {"attempts", 10},
                                     {"failed_at", "2026-01-01T00:00:00Z"},
                                     {"error_reason", "HTTP 500"}});
  }
  // The final true accepts the loss of the unsent changes; with it, the same call that was refused
  // above goes through and also stores the new company's settings.
  DatabaseHelper::instance().limparDadosParaNovaEmpresa(
      PasseDosDadosDeTeste::semEmpresa(),
      {{"cnpj_cpf", "12.345.678/0001-95"}, {"razao_social", "Nova Ltda"}, {"saas_api_token", token}}, true);
  EXPECT_EQ(db_->firstIntValue("SELECT COUNT(*) FROM sync_dead_letter"), 0);
  EXPECT_TRUE(db_->rawQuery("SELECT id FROM clientes WHERE id = 'c-velho'").isEmpty());
  EXPECT_EQ(db_->firstIntValue("SELECT COUNT(*) FROM sync_outbox"), 0);
  // the default customer comes back with the reseed
  EXPECT_GT(db_->firstIntValue("SELECT COUNT(*) FROM clientes").value_or(0), 0);
  ConfiguracaoRepository repo(db_);
  EXPECT_EQ(repo.get("razao_social"), QStringLiteral("Nova Ltda"));
  EXPECT_EQ(repo.get("saas_api_token"), QStringLiteral("tok-secreto"));
  EXPECT_EQ(repo.get("last_server_cursor"), QStringLiteral("0"));
  // The whole table is read without a filter, so a user left over from before the wipe would show
  // up in the count.
  const DbRows admin = db_->rawQuery("SELECT * FROM usuarios");
  ASSERT_EQ(admin.size(), 1);
  EXPECT_EQ(admin[0].value("login").toString(), QStringLiteral("admin"));
  EXPECT_TRUE(
      PasswordSecurityService::instance().verifyPassword("inicial-123", admin[0].value("password_hash").toString()));
  // SQLite keeps foreign key enforcement per connection, so it is read on the connection the wipe
  // used: it must be on again afterwards.
  const DbRows fk = db_->rawQuery("PRAGMA foreign_keys");
  EXPECT_EQ(fk.first().first().toInt(), 1);
}

TEST(LoginFirstAccessSettings, TenSettingsOfTheNewCompany) {
  PrimeiroAcessoService::Empresa e;
  e.documento = "12345678000195";
  e.razaoSocial = "Loja Real Ltda";
  e.nomeFantasia = "Loja Real";
  const QVariantMap c = PrimeiroAcessoService::configuracoesNovaEmpresa(e);
  EXPECT_EQ(c.size(), 10);
  // The same document is kept in two forms, punctuated in cnpj_cpf and as bare digits in
  // cnpj_empresa; the tenant id is built from the digits.
  EXPECT_EQ(c.value("cnpj_cpf").toString(), QStringLiteral("12.345.678/0001-95"));
  EXPECT_EQ(c.value("cnpj_empresa").toString(), QStringLiteral("12345678000195"));
  EXPECT_EQ(c.value("saas_tenant_id").toString(), QStringLiteral("TENANT-12345678000195"));
  EXPECT_EQ(c.value("nome_estabelecimento").toString(), QStringLiteral("Loja Real"));
}
