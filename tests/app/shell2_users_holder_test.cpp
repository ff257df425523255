/*
 * Checks passwords and switches operators through ModuleAccess, with a real UsuarioProvider
 * working on a database file in a temporary folder. SetUp builds five users in a fixed order,
 * since each step needs the one before it, and then turns two of them into older password forms.
 * Both the supervisor check and the operator switch answer through callbacks, so small helpers
 * wait for the answer and hand it back as a plain value. The database helper and the session
 * manager are shared by the whole process, which is why the tests close or sign out what they
 * used.
 */
#include <gtest/gtest.h>
#include "support/banco_modelo.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTest>

#include <array>

#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "core/security/password_security_service.h"
#include "providers/app_state_registry.h"
#include "providers/usuario_provider.h"
#include "repositories/usuario_repository.h"
#include "screens/admin_shared_widgets/supervisor_authorization_dialog.h"
#include "screens/main_layout/module_access.h"
#include "services/session/session_manager_service.h"
#include "support/preparo_do_teste.h"

// The frame's dialogs against the real users holder on a real database file: stored
// Argon2id hashes and older SHA-256 / plain values, inactive users, the operator switch.
class Shell2UsersHolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    DatabaseMigrations::ensureColumnsExist(*DatabaseHelper::instance().database(), true);
    SessionManagerService::instance().setIntervalos(60000, 60000);
    // Only the users slot gets a factory; the other slots stay empty, so these tests bring up no
    // other holder of their own.
    std::array<AppStateRegistry::Factory, kHolderCount> f{};
    f[static_cast<int>(HolderId::usuario)] = [](QObject* p) -> QObject* { return new UsuarioProvider({}, p); };
    registry_ = std::make_unique<AppStateRegistry>(f, nullptr);
    provider_ = registry_->as<UsuarioProvider>(HolderId::usuario);
    ASSERT_NE(provider_, nullptr);
    const auto preparo = preparoDoTeste();
    auto db = DatabaseHelper::instance().database();
    // Marks the users already in the file as deleted, so that only the rows added below count as
    // live. It has to run before the inserts, as it has no WHERE clause and would mark them too.
    db->execute("UPDATE usuarios SET deletado_em = '2024-01-01T00:00:00.000Z'");

    // the first administrator as the sign-up stores it; the others through the holder's rule, as
    // the users screen gives it, released by her
    UsuarioModel argon({}, "Paula Reis", "paula", "", "Gerente", true);
    // Paula goes in through the repository with a ready hash, because the holder's saves below
    // present her login and password and so need her row to exist.
    argon.passwordHash = PasswordSecurityService::instance().hashPassword("forte-1");
    UsuarioRepository(db).insert(argon);
    UsuarioModel sha({}, "Sergio Alves", "sergio", "", "Gerente", true);
    UsuarioModel plano({}, "Pedro Costa", "pedro", "", "Gerente", true);
    UsuarioModel inativo({}, "Ivo Dias", "ivo", "", "Administrador", true);
    inativo.ativo = false;
    UsuarioModel caixa({}, "Carla Nunes", "carla", "", "Caixa", false);
    caixa.acoesPermitidas = {"abrir_gaveta"};
    // The password troca-1 is a throwaway: the updates below replace it for sergio and pedro. Ivo
    // and Carla keep the passwords given here, and the tests log in with them.
    const std::pair<UsuarioModel, QString> novos[] = {
        {sha, "troca-1"}, {plano, "troca-1"}, {inativo, "ivo-12"}, {caixa, "carla-1"}};
    for (const auto& [u, senha] : novos)
      provider_->salvarUsuario(u, senha, LiberacaoDoAdministrador::Credenciais{"paula", "forte-1"});
    // rows written before hashing existed
    const QString hex = QString::fromLatin1(QCryptographicHash::hash("legado-1", QCryptographicHash::Sha256).toHex());
    // With password_hash null, only the senha column is left to compare with. Sergio's then holds
    // the hex digest of legado-1, and Pedro's the bare text plano-1.
    db->execute("UPDATE usuarios SET password_hash = NULL, senha = ? WHERE login = 'sergio'", {hex});
    db->execute("UPDATE usuarios SET password_hash = NULL, senha = 'plano-1' WHERE login = 'pedro'");
    // The two updates went past the holder, so its list is loaded again once the rows have their
    // final form.
    provider_->carregarUsuarios(QString());
  }
  void TearDown() override {
    // The registry goes first, so that it no longer exists when the database it worked on is
    // closed.
    registry_.reset();
    DatabaseHelper::instance().close();
  }

  // Turns the callback form of the supervisor check into a call that returns its result. Without
  // an action it asks for administrative access; with one, for that action.
  ValidacaoSupervisor validar(const QString& login, const QString& senha,
                              const std::optional<QString>& acao = std::nullopt) {
    std::optional<ValidacaoSupervisor> r;
    validarSupervisor(ModuleAccess(registry_.get()), login, senha, acao, [&r](const ValidacaoSupervisor& v) { r = v; });
    // The QTRY macro leaves its function with a bare return, which does not fit a function that
    // returns a value, hence the void lambda around it. It keeps the event loop running until the
    // answer arrives, for at most 15 seconds.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(r.has_value(), 15000); }();
    return r.value_or(ValidacaoSupervisor{});
  }

  // The folder is deleted with the fixture object, and that happens after TearDown has closed the
  // database file inside it.
  QTemporaryDir dir_;
  std::unique_ptr<AppStateRegistry> registry_;
  UsuarioProvider* provider_ = nullptr;
};

TEST_F(Shell2UsersHolder, SupervisorCheckAcceptsEveryStoredPasswordFormAndRefusesTheRest) {
  // Paula and the four users saved through the holder: the inactive one is in the list, the rows
  // marked as deleted are not.
  ASSERT_EQ(provider_->usuariosCarregados().size(), 5);
  struct Caso {
    const char* login;
    const char* senha;
    std::optional<QString> acao;
    const char* aprovador;  // login of the approving user, "" when refused
    const char* erro;
  };
  // The first case also shows that blanks around the login and the password are ignored, and so is
  // the case of the login. Carla comes twice: she is refused without an action, but approved for
  // abrir_gaveta, which SetUp put in her list of actions.
  const Caso casos[] = {
      {" PAULA ", " forte-1 ", std::nullopt, "paula", ""},  // Argon2id hash
      {"sergio", "legado-1", std::nullopt, "sergio", ""},   // SHA-256 of an older row
      {"pedro", "plano-1", std::nullopt, "pedro", ""},      // plain value of an even older row
      {"paula", "errada", std::nullopt, "", "Usuário ou senha incorretos."},
      {"ninguem", "errada", std::nullopt, "", "Usuário ou senha incorretos."},       // reads as a wrong password
      {"ivo", "ivo-12", std::nullopt, "", "Este usuário está inativo no sistema."},  // inactive administrator
      {"carla", "carla-1", std::nullopt, "",
       "O usuário informado (Carla Nunes) não possui a permissão necessária (ACESSO_ADMINISTRATIVO)."},
      {"carla", "carla-1", QStringLiteral("abrir_gaveta"), "carla", ""},
  };
  for (const Caso& c : casos) {
    const auto r = validar(QString::fromUtf8(c.login), QString::fromUtf8(c.senha), c.acao);
    EXPECT_EQ(r.aprovador ? r.aprovador->login : QString(), QString::fromUtf8(c.aprovador)) << c.login;
    EXPECT_EQ(r.erro, QString::fromUtf8(c.erro)) << c.login;
  }
  // the dialog changes nobody; each release it gave is stored
  EXPECT_FALSE(provider_->usuarioLogado().has_value());
  // Four of the eight cases are approved: paula, sergio, pedro, and carla with abrir_gaveta. The
  // refused ones leave no row, and -1 marks a query that gave no value.
  EXPECT_EQ(DatabaseHelper::instance()
                .database()
                ->firstIntValue("SELECT COUNT(*) FROM supervisor_authorizations")
                .value_or(-1),
            4);
}

TEST_F(Shell2UsersHolder, OperatorSwitchThroughTheFrameMakesTheUserCurrentOnlyWithTheRightPassword) {
  const ModuleAccess access(registry_.get());
  // SetUp gives the users no fixed ids, so they are looked up by login.
  QString paula, carla;
  for (const UsuarioDoTerminal& u : access.usuarios()) {
    if (u.login == QLatin1String("paula")) paula = u.id;
    if (u.login == QLatin1String("carla")) carla = u.id;
  }
  ASSERT_FALSE(paula.isEmpty());
  auto trocar = [&](const QString& id, const QString& senha) {
    // The optional keeps "no answer yet" apart from an answer of false, so a refusal ends the wait
    // at once.
    std::optional<bool> ok;
    access.trocarUsuario(id, senha, [&ok](bool r) { ok = r; });
    [&] { QTRY_VERIFY_WITH_TIMEOUT(ok.has_value(), 15000); }();
    return ok.value_or(false);
  };
  // Nobody is signed in yet, so after the refusal there is still no current user, and without one
  // even the pdv module stays shut.
  EXPECT_FALSE(trocar(carla, "errada"));
  EXPECT_FALSE(access.usuarioAtual().has_value());
  EXPECT_FALSE(access.podeAcessar("pdv"));

  EXPECT_TRUE(trocar(carla, "carla-1"));
  ASSERT_TRUE(access.usuarioAtual().has_value());
  EXPECT_EQ(access.usuarioAtual()->nome, QStringLiteral("Carla Nunes"));
  EXPECT_TRUE(access.temPermissaoAcao(carla, "abrir_gaveta"));
  EXPECT_FALSE(access.temPermissaoAcao(carla, "cancelar_venda"));
  EXPECT_FALSE(access.podeSincronizarOuAdministrar());

  // a wrong password leaves the previous operator in place
  EXPECT_FALSE(trocar(paula, "errada"));
  EXPECT_EQ(access.usuarioAtual()->id, carla);
  EXPECT_TRUE(trocar(paula, "forte-1"));
  EXPECT_EQ(access.usuarioAtual()->id, paula);
  EXPECT_TRUE(access.podeSincronizarOuAdministrar());
  EXPECT_TRUE(SessionManagerService::instance().sessaoAtual().has_value());

  // an unknown id answers false, never crashes
  EXPECT_FALSE(trocar(QStringLiteral("nao-existe"), "x"));
  // The session manager outlives this fixture, so the operator is signed out here instead of being
  // left for the tests that follow.
  provider_->logout();
}
