// The login screen driven by keys and clicks on a real SQLite file, with the central
// server's stand-in on 127.0.0.1 and a test double of the synchronisation engine.
#include "screens/login/login_screen.h"
#include "screens/login/aviso_instalacao_automatica_dialog.h"
#include "screens/login/login_popup.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"
#include "ui/applied_theme.h"

#include "core/database/database_helper.h"
#include "core/database/database_seeder.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/migrations/initial_password.h"
#include "core/icons/material_icons.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/navigation/app_navigator.h"
#include "core/security/password_security_service.h"
#include "core/security/protecao_segredos.h"
#include "core/widgets/app_dialog.h"
#include "doubles/central_server_login_routes.h"
#include "doubles/cep_test_server.h"
#include "doubles/cnpj_public_services.h"
#include "providers/configuracao_provider.h"
#include "screens/login/login_side_panel.h"
#include "screens/login/recuperar_senha_modal.h"
#include "screenshot.h"
#include "services/auth/sincronizacao_primeiro_acesso.h"
#include "services/clientes/cliente_padrao_service.h"
#include "services/empresa/receita_ws_service.h"
#include "services/empresa/troca_de_empresa.h"
#include "services/update/system_update_service.h"
#include "widgets/button/app_button.h"
#include "widgets/cidade_estado_picker.h"
#include "widgets/form/app_text_field.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "test_paths.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QThreadPool>

namespace {

// Each step waits on a server stand-in and the background pool, which a loaded machine running
// the whole list (the start of a run, its longest suites together) kept past 8 s.
template <typename F>
bool waitUntil(F cond, int ms = 20000) {
  // QElapsedTimer uses a monotonic clock where the platform has one, so a change of the system
  // time neither cuts nor stretches the wait. The condition is tested before the clock: one that
  // already holds returns true with no pause, and one that turns true during the last pause still
  // counts as met.
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    if (t.elapsed() > ms) return false;
    // qWait runs the event loop while it waits, which is what lets timers, queued signals and
    // network replies reach the screen. A plain sleep would block the thread they are delivered
    // on, and most conditions passed here would stay false until the limit.
    QTest::qWait(15);
  }
  return true;
}

// Stands in for the synchronisation engine that has not landed: records the calls and
// "downloads" by writing rows, or fails.
class SyncDeTeste : public SincronizacaoPrimeiroAcesso {
 public:
  void cancelarTimers() override { chamadas << "cancelarTimers"; }
  // The recorded text is what the tests match, so its form must change together with them: the
  // digits 12345678000195 become "contexto:12345678000195", the entry the wizard test looks for.
  // The sign-up tests look for the same prefix with their own CNPJ.
  void definirContextoEmpresa(const QString& d) override { chamadas << "contexto:" + d; }
  QString deviceId() const override { return "dev-1"; }
  QString storeId() const override { return "loja-1"; }
  // The same text that empresa() stores as saas_tenant_id and usuario() writes as empresa_id. The
  // three have to agree for the settings, the users and the engine to speak of one company.
  QString tenantId() const override { return "TENANT-12345678000195"; }
  bool registrarTerminal(const QString&, const QString& nome, const QString&, const QString&, const QString&) override {
    // Cut to 14 characters, so a terminal name beginning with "Terminal Princ" is recorded as
    // exactly that, and the sign-up test can look for "registrar:Terminal Princ" without depending
    // on how the name ends.
    chamadas << "registrar:" + nome.left(14);
    return true;
  }
  QStringList limparERessincronizarPorCnpj() override {
    // Recorded before the failure below, so a download that throws is counted as well: the number
    // of "download" entries is the number of attempts, not of successes.
    chamadas << "download";
    // Each failing call uses up one unit. With falhasRestantes at 1 the first download throws and
    // the second one writes its row, which is the failure and retry the wizard test walks through.
    // The exception's text must reach the user: that test expects it at the end of the wizard's
    // failure message.
    if (falhasRestantes > 0) {
      --falhasRestantes;
      throw std::runtime_error("conexão recusada");
    }
    auto db = DatabaseHelper::instance().database();
    {
      // The value returned by preparoDoTeste() is kept in a named variable so that it lives until
      // the end of the block; the write has to happen before the closing brace. The other blocks
      // of this kind in the fixture and the tests follow the same pattern.
      const auto preparo = preparoDoTeste();
      // Replace together with the fixed id makes the download repeatable: a second run overwrites
      // the row "p1" where a plain insert would break on the key. The table therefore gains one
      // product however often it is called, and the wizard's product line can be checked for a
      // count of 1.
      db->insert("produtos",
                 {{"id", "p1"},
                  {"codigo_interno", "1"},
                  {"descricao", "Café"},
                  {"estoque", 1},
                  {"atualizado_em", "2026-01-01T00:00:00Z"},
                  {"criado_em", "2026-01-01T00:00:00Z"}},
                 ConflictAlgorithm::Replace);
    }
    return naoTrazidas;
  }
  bool vincularTerminal(const QString& c, const QString& f,
                        const std::optional<LiberacaoDoAdministrador::Credenciais>& admin) override {
    // Company and branch are joined by a bar, and the administrator is added only when credentials
    // came with the call. An empty branch gives "vincular:emp_bom|" without them and
    // "vincular:emp_bom||adm:dono" with them. The login is recorded, the password is not.
    chamadas << "vincular:" + c + "|" + f + (admin ? "|adm:" + admin->login : QString());
    // One code is accepted and every other one is refused by returning false, not by throwing. The
    // comparison is exact, so a code that reached the engine with spaces around it would be
    // refused.
    return c == "emp_bom";
  }
  // Kept in the order of the calls. Tests read last() for the newest call, contains() for whether
  // one was made, and filter() to count a kind or to show that none took place.
  QStringList chamadas;
  int falhasRestantes = 0;
  QStringList naoTrazidas;  // what the download reports it did not bring
};

class LoginScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    // setPath does not affect QSettings objects that already exist, so it comes before anything
    // that could create one. On Unix platforms it sends the user's settings to this test's
    // directory: a login remembered by one test is not there for the next, and the settings of the
    // person running the suite are left alone.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    ProtecaoSegredos::setPassphrase("frase-de-teste-desta-instalacao");
    // The copy is asked for before the handle is taken, because db_ has to be the test's own file.
    // Helpers write through db_ and checks read through it what the screen stored.
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    // every guard, also on a file created at the current version
    DatabaseMigrations::ensureColumnsExist(*db_, true);
    servidor_.start();
    cfg_ = new ConfiguracaoProvider({}, &window_);
    {
      const auto preparo = preparoDoTeste();
      cfg_->salvarConfiguracao("saas_api_url", servidor_.baseUrl());
    }
    sync_ = std::make_shared<SyncDeTeste>();
    // setCentralWidget gives nav_ to the window, which deletes it; the fixture keeps a plain
    // pointer to it. The view is installed in AppNavigator before any test pushes a screen.
    window_.setCentralWidget(nav_);
    // Wider than the 940 pixels at which the login sets its two panels side by side, so tests
    // start from the wide layout unless they resize.
    window_.resize(1200, 820);
    AppNavigator::install(nav_);
  }
  void TearDown() override {
    // A failed ASSERT leaves the test body at once but TearDown still runs, so dialogs the test
    // had no chance to close are closed here. Without this an open popup would still be among the
    // top-level widgets when the next test asks popup() what is on screen.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QDialog*>(w)) w->close();
    // A short turn of the event loop lets the closed dialogs finish and deferred deletions run
    // while the server and the database are still there. The two are stopped only after it, the
    // database last.
    QTest::qWait(20);
    servidor_.stop();
    DatabaseHelper::instance().close();
  }

  // Registers a company in the settings only. Called before abrir() it makes the screen start on
  // the login; called on an open screen, as the test of the way back to the login does, it changes
  // the settings under views that are already built.
  void empresa() {
    const auto preparo = preparoDoTeste();
    cfg_->salvarTodas({{"cnpj_cpf", "12.345.678/0001-95"},
                       {"razao_social", "Loja Real Ltda"},
                       {"nome_fantasia", "Loja Real"},
                       {"saas_tenant_id", "TENANT-12345678000195"}});
  }
  // Adds an active user whose password exists only as a hash, with the plain column left blank.
  // The id is derived from the login, so different logins give different rows and the same login
  // replaces its row. is_admin is 0 whatever the role, so a test that needs an administrator
  // raises it afterwards.
  void usuario(const QString& login, const QString& senha, const QString& cargo = "Gerente") {
    const auto preparo = preparoDoTeste();
    db_->insert("usuarios",
                {{"id", "u-" + login},
                 {"empresa_id", "TENANT-12345678000195"},
                 {"nome", login},
                 {"login", login},
                 {"senha", ""},
                 {"password_hash", PasswordSecurityService::instance().hashPassword(senha)},
                 {"cargo", cargo},
                 {"ativo", 1},
                 {"is_admin", 0},
                 {"version", 1},
                 {"permissoes_json", "{}"},
                 {"criado_em", "2026-01-01T00:00:00Z"}},
                ConflictAlgorithm::Replace);
  }
  LoginScreen* abrir(bool pdv = false, bool trocar = false) {
    LoginScreen::Dependencies d;
    d.configuracao = cfg_;
    d.sincronizacao = sync_;
    d.timeoutMs = 1500;
    // Both pauses are in milliseconds and cut to 5, so the wizard's checklist and its ending add
    // next to nothing to a run. The request limit of 1500 also stays far below the 20000 that
    // waitUntil allows, so a request that times out can still show its message in time.
    d.pausaChecklistMs = 5;
    d.pausaFinalMs = 5;
    // Throws for every CNPJ, so no test depends through this path on a public service being
    // reachable. A company found by the wizard comes from the entries given to servidor_.
    d.consultaPublica = [](const QString&) -> QVariantMap { throw std::runtime_error("indisponível"); };
    // Answers at once, on the caller's stack, that no first synchronisation is needed. A login
    // that succeeds therefore goes on to the main screen; answering true would be the way to the
    // first-access screen made below.
    d.verificarNecessidadeBootstrap = [](QObject*, std::function<void(bool)> done) { done(false); };
    // The parameter hides abrir()'s own pdv: what is stored is the mode the screen decided on
    // after the login, not the one it was opened in. A plain label takes the place of the main
    // layout, so a login can be followed to its end without building it.
    d.criarTelaPrincipal = [this](bool pdv) {
      telaPdv_ = pdv;
      auto* l = new QLabel("principal");
      l->setObjectName("telaPrincipal");
      return l;
    };
    d.criarPrimeiroAcessoSync = [] {
      auto* l = new QLabel("primeiro acesso");
      l->setObjectName("telaPrimeiroAcesso");
      return l;
    };
    // Runs after all the defaults, so a test can replace any of them, and before the screen is
    // built, since the dependencies are handed over in its constructor. A test has to set ajustar_
    // before calling abrir().
    if (ajustar_) ajustar_(d);
    auto* s = new LoginScreen(pdv, trocar, d);
    nav_->push(s);
    window_.show();
    // Lets the show, layout and focus events run, so callers may read the view, the visibility of
    // widgets and the focus straight away.
    QTest::qWait(30);
    return s;
  }
  template <typename T = QWidget>
  T* w(LoginScreen* s, const char* nome) {
    // Gives null when there is no such child, which tests use to show that a view was not built
    // yet. Hidden children are found as well, so a result says that the widget exists, not that it
    // can be seen.
    return s->findChild<T*>(QString::fromLatin1(nome));
  }
  // the kit's buttons ignore a second press within their guard
  void clicar(AppButton* b) {
    // The wait comes before the press, so the click is accepted even when another press of the
    // same button has just been made. Presses by key on these buttons need the same wait, and the
    // tests that use Enter do it themselves.
    QTest::qWait(AppButton::kGuardMs + 30);
    b->click();
  }
  // Types key by key, so that the field's handlers run as they do for a user: setText would not
  // emit textEdited, and masks or look-ups tied to it might not react. The old text is cleared
  // first; a test that wants to add to what is there calls keyClicks directly.
  void digitar(QLineEdit* e, const QString& t) {
    e->setFocus();
    e->clear();
    QTest::keyClicks(e, t);
  }
  QStringList eventos() {
    QStringList out;
    // rowid order is the order in which the rows were written as long as none is deleted.
    // Comparing the whole list also catches an event that should not have been written, not just a
    // missing one.
    for (const auto& r : db_->rawQuery("SELECT evento FROM audit_logs ORDER BY rowid"))
      out << r.value("evento").toString();
    return out;
  }
  // what is on screen, for a failure's message
  static QString janelasVisiveis() {
    QStringList out;
    for (QWidget* t : QApplication::topLevelWidgets())
      out << QString::fromLatin1(t->metaObject()->className()) + u':' + t->objectName() +
                 (t->isVisible() ? QStringLiteral("(visível)") : QString());
    return out.join(u',');
  }
  // Returns "title|message" of the visible popup and an empty string when there is none, so it
  // serves both as a check and as a condition to wait on. A popup from an earlier step has to be
  // closed before waiting for the next, or the old text would end the wait at once.
  QString popup() {
    for (QWidget* t : QApplication::topLevelWidgets())
      if (t->objectName() == "loginPopup" && t->isVisible())
        return t->findChild<QLabel*>("loginPopupTitulo")->text() + "|" +
               t->findChild<QLabel*>("loginPopupMensagem")->text();
    return {};
  }

  // Declared first, so it is destroyed last: members go in reverse order, and the directory is
  // removed only after the window, the server and the database handle that may still use files in
  // it.
  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  CentralServerLoginRoutes servidor_;
  QMainWindow window_;
  // The initialiser takes the address of window_, and members are initialised in the order of
  // their declaration, so this has to stay below window_.
  AppNavigatorView* nav_ = new AppNavigatorView(&window_);
  ConfiguracaoProvider* cfg_ = nullptr;
  std::shared_ptr<SyncDeTeste> sync_;
  // Empty until the factory for the main screen is called, then the mode it was called with. Tests
  // use has_value() as the sign that a login went through, and reset it before a second login so
  // that the first one's value cannot end the wait.
  std::optional<bool> telaPdv_;
  std::function<void(LoginScreen::Dependencies&)> ajustar_;
};

// Whether a toast or alert on screen holds `texto`.
bool avisoNaTela(const QString& texto) {
  // Looks through allWidgets and not just the windows, so it also finds a toast or alert drawn as
  // a child inside one. The text only has to be contained in a label, so a caller can pass the
  // part of a message that matters.
  for (QWidget* t : QApplication::allWidgets())
    if (t->isVisible() &&
        (t->objectName() == QLatin1String("appToastCard") || t->objectName() == QLatin1String("appAlert")))
      for (auto* l : t->findChildren<QLabel*>())
        if (l->text().contains(texto)) return true;
  return false;
}

}  // namespace

// The screen is opened in general mode both times, so the difference comes from the role:
// "Gerente" leads to the main layout with pdv false and "Gerente de Caixa" to the till with pdv
// true. The whole login is done by Enter, first from the user name and then from the password.
TEST_F(LoginScreenTest, RightPasswordOpensTheMainLayoutInTheModeTheRoleCallsFor) {
  empresa();
  usuario("gerente", "senha1");
  usuario("chefecaixa", "senha2", "Gerente de Caixa");
  for (auto [login, senha, pdv] : {std::tuple{"gerente", "senha1", false}, std::tuple{"chefecaixa", "senha2", true}}) {
    // Without the reset the value left by the first user would satisfy the second wait before that
    // login had run.
    telaPdv_.reset();
    auto* s = abrir();
    ASSERT_EQ(s->viewMode(), LoginViewMode::login);
    digitar(w<QLineEdit>(s, "loginUsuario"), QString::fromLatin1(login));
    QTest::keyClick(w<QLineEdit>(s, "loginUsuario"), Qt::Key_Return);  // Enter moves to the password
    EXPECT_TRUE(w<QLineEdit>(s, "loginSenha")->hasFocus());
    QTest::keyClicks(w<QLineEdit>(s, "loginSenha"), QString::fromLatin1(senha));
    QTest::keyClick(w<QLineEdit>(s, "loginSenha"), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return telaPdv_.has_value(); })) << login;
    EXPECT_EQ(*telaPdv_, pdv) << login;
    EXPECT_EQ(nav_->top()->objectName(), QStringLiteral("telaPrincipal"));
    // Replaces the whole stack, so the next pass opens a new screen with empty fields and does not
    // go on with the one just used.
    nav_->pushAndRemoveAll(new QLabel("vazio"));
  }
  EXPECT_EQ(eventos(), (QStringList{"USER_LOGIN", "USER_LOGIN"}));
}

// Covers the three fates of the remembered name: kept when the box is ticked, with the focus
// already on the password; dropped when the box is cleared; and dropped when the company in the
// settings has changed, even though the box was ticked.
TEST_F(LoginScreenTest, RememberMyLoginFillsTheUserNameAtTheNextStart) {
  empresa();
  usuario("gerente", "senha1");
  auto entrar = [&](bool lembrar) {
    telaPdv_.reset();
    auto* s = abrir();
    digitar(w<QLineEdit>(s, "loginUsuario"), QStringLiteral("gerente"));
    w<QCheckBox>(s, "loginLembrar")->setChecked(lembrar);
    digitar(w<QLineEdit>(s, "loginSenha"), QStringLiteral("senha1"));
    QTest::keyClick(w<QLineEdit>(s, "loginSenha"), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return telaPdv_.has_value(); }));
    nav_->pushAndRemoveAll(new QLabel("vazio"));
  };
  entrar(true);
  auto* s = abrir();
  EXPECT_EQ(w<QLineEdit>(s, "loginUsuario")->text(), QStringLiteral("gerente"));
  EXPECT_TRUE(w<QCheckBox>(s, "loginLembrar")->isChecked());
  EXPECT_TRUE(w<QLineEdit>(s, "loginSenha")->hasFocus());
  nav_->pushAndRemoveAll(new QLabel("vazio"));

  entrar(false);  // cleared: nothing is kept
  s = abrir();
  EXPECT_TRUE(w<QLineEdit>(s, "loginUsuario")->text().isEmpty());
  nav_->pushAndRemoveAll(new QLabel("vazio"));

  // another company signed up on this computer is not shown the last one's login
  entrar(true);
  {
    const auto preparo = preparoDoTeste();
    // Written straight to the table, past the provider, so cfg_ still holds the old CNPJ until it
    // is reloaded. The assertion after the reload makes sure the next screen really opens with the
    // other company; otherwise the empty user name would prove nothing.
    db_->execute(QStringLiteral("UPDATE configuracoes SET valor = '11.444.777/0001-61' WHERE chave = 'cnpj_cpf'"));
  }
  cfg_->carregarConfiguracoes();
  ASSERT_EQ(cfg_->cnpjCpf(), QStringLiteral("11.444.777/0001-61"));
  s = abrir();
  EXPECT_TRUE(w<QLineEdit>(s, "loginUsuario")->text().isEmpty());
  // The stored key itself has to be gone, not just ignored, so the old login does not come back if
  // the first company is registered here again.
  EXPECT_FALSE(QSettings().contains("login_lembrado"));
}

TEST_F(LoginScreenTest, RefusalsShowTheirMessageUnderThePassword) {
  empresa();
  usuario("gerente", "senha1");
  // If the login asks the central about an administrator it gets a refusal as well, so no second
  // path can let the wrong password in.
  servidor_.script("/api/company/auth-admin", {401, R"({"sucesso":false})"});
  auto* s = abrir();
  auto* erro = w<QLabel>(s, "loginErro");
  // The checks go in a fixed order, user name first and password second, and stop at the first one
  // that fails. The message can be read without waiting because nothing is sent to the background
  // until both fields are filled.
  clicar(w<AppButton>(s, "loginEntrar"));
  EXPECT_EQ(s->errorMessage(), QStringLiteral("Por favor, digite seu usuário."));
  EXPECT_TRUE(w<QLineEdit>(s, "loginUsuario")->hasFocus());
  digitar(w<QLineEdit>(s, "loginUsuario"), "gerente");
  QTest::keyClick(w<QLineEdit>(s, "loginSenha"), Qt::Key_Return);
  EXPECT_EQ(s->errorMessage(), QStringLiteral("Por favor, digite sua senha."));
  digitar(w<QLineEdit>(s, "loginSenha"), "errada");
  QTest::keyClick(w<QLineEdit>(s, "loginSenha"), Qt::Key_Return);
  EXPECT_TRUE(s->errorMessage().isEmpty());  // cleared once the input checks pass
  ASSERT_TRUE(waitUntil([&] { return !s->isLoading(); }));
  EXPECT_EQ(s->errorMessage(), QStringLiteral("Usuário ou senha incorretos."));
  EXPECT_TRUE(erro->isVisible());
  EXPECT_TRUE(erro->text().contains("Usuário ou senha incorretos."));
  // One event for three refusals: leaving a field blank is not a failed login and leaves no trail,
  // whereas a wrong password is recorded.
  EXPECT_EQ(eventos(), QStringList{"USER_LOGIN_FAILED"});
  EXPECT_FALSE(telaPdv_.has_value());
  // the refused password is selected: the retype replaces it, never follows it
  auto* senha = w<QLineEdit>(s, "loginSenha");
  EXPECT_TRUE(senha->hasFocus());
  EXPECT_EQ(senha->selectedText(), QStringLiteral("errada"));
  // Typed without clearing the field on purpose: with "errada" selected the new keys take its
  // place, giving "outra", while a lost selection would give "erradaoutra".
  QTest::keyClicks(senha, QStringLiteral("outra"));
  EXPECT_EQ(senha->text(), QStringLiteral("outra"));
}

// A refusal's message under the password takes a line the page kept for it: the page grows
// no taller, so a login that fitted its window (1280 x 720, the window's size on a 1366 x 768 screen)
// grows no scroll bar.
TEST_F(LoginScreenTest, ARefusalGrowsThePageNoTaller) {
  // Held for the whole test and created before the screen, so that the heights before and after
  // the refusal are both measured with the theme's fonts and spacing.
  const AppliedTheme tema;
  window_.setFixedSize(1280, 720);
  empresa();
  usuario("gerente", "senha1");
  servidor_.script("/api/company/auth-admin", {401, R"({"sucesso":false})"});
  auto* s = abrir();
  // The screen may hold several scroll areas, so the one wanted is found by what it contains: the
  // visible one whose content is an ancestor of the password field.
  QScrollArea* rolagem = nullptr;
  for (auto* a : s->findChildren<QScrollArea*>())
    if (a->isVisible() && a->widget() && a->widget()->isAncestorOf(w(s, "loginSenha"))) rolagem = a;
  ASSERT_NE(rolagem, nullptr);
  QCoreApplication::processEvents();
  // The minimum height is compared because the content's real height can be stretched to fill the
  // window, where a few more pixels of need would not show. Pending layout events are processed
  // first, so the value is the settled one.
  const int antes = rolagem->widget()->minimumSizeHint().height();
  EXPECT_EQ(rolagem->verticalScrollBar()->maximum(), 0) << "before the refusal";
  digitar(w<QLineEdit>(s, "loginUsuario"), "gerente");
  digitar(w<QLineEdit>(s, "loginSenha"), "errada");
  QTest::keyClick(w<QLineEdit>(s, "loginSenha"), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return !s->isLoading(); }));
  ASSERT_TRUE(w<QLabel>(s, "loginErro")->isVisible());
  // Showing the message only schedules a new layout; the pause lets it run before the heights are
  // read again.
  QTest::qWait(50);
  EXPECT_EQ(rolagem->widget()->minimumSizeHint().height(), antes);
  EXPECT_EQ(rolagem->verticalScrollBar()->maximum(), 0) << "after the refusal";
}

TEST_F(LoginScreenTest, TillModeButtonsAndCompanyCard) {
  cfg_->salvarTodas(
      {{"cnpj_cpf", "123.456.789-09"}, {"razao_social", "Maria da Silva"}, {"nome_fantasia", "TENANT-xyz"}});
  // The card shows the legal name here, although a trade name is stored: "TENANT-xyz" has the form
  // of a tenant identifier and is passed over. The document is shown under the CNPJ label with the
  // punctuation it was saved with.
  auto* s = abrir(true);
  EXPECT_EQ(w<QLabel>(s, "loginEmpresaNome")->text(), QStringLiteral("Maria da Silva"));
  EXPECT_EQ(w<QLabel>(s, "loginEmpresaCnpj")->text(), QStringLiteral("CNPJ: 123.456.789-09"));
  EXPECT_FALSE(w(s, "loginCaixaDemo")->isVisible());
  EXPECT_FALSE(w(s, "loginEntrarDiretoPdv")->isVisible());
  EXPECT_TRUE(w(s, "loginCaixaPdv")->isVisible());
  // Leaving till mode brings up the button for going straight to the till, which makes no sense
  // while already in it and was hidden.
  w<QPushButton>(s, "loginModoGeral")->click();
  EXPECT_FALSE(s->modoPdvCaixa());
  EXPECT_TRUE(w(s, "loginEntrarDiretoPdv")->isVisible());
  digitar(w<QLineEdit>(s, "loginUsuario"), "alguem");
  // With a user typed but no password the button only switches the mode and hands over the focus.
  // isLoading() staying false shows that no login was started with half of the credentials.
  w<QPushButton>(s, "loginEntrarDiretoPdv")->click();
  EXPECT_TRUE(s->modoPdvCaixa());
  EXPECT_TRUE(w<QLineEdit>(s, "loginUsuario")->hasFocus());
  EXPECT_FALSE(s->isLoading());
  EXPECT_EQ(LoginScreen::formatarDocumentoCartao(""), QStringLiteral("12.345.678/0001-90"));
  EXPECT_EQ(LoginScreen::formatarDocumentoCartao("12345678000195"), QStringLiteral("12.345.678/0001-95"));
}

// The eye and the support link draw from the icon font: an emoji (outside the basic plane)
// would send the first paint looking through every installed font for one that has it.
TEST_F(LoginScreenTest, ThePasswordEyeTogglesTheMaskAndTheScreenUsesNoEmoji) {
  auto* s = abrir(false);
  // without a company the screen starts on the first access: the login view is built when shown
  s->setViewMode(LoginViewMode::login);
  auto* senha = w<QLineEdit>(s, "loginSenha");
  auto* olho = w<QPushButton>(s, "loginMostrarSenha");
  ASSERT_TRUE(senha && olho);
  EXPECT_EQ(olho->font().family(), MaterialIcons::family());
  digitar(senha, QStringLiteral("s3gredo"));
  // A position in the middle of the text, so that a toggle which rewrote the field or moved the
  // cursor to the end would be noticed.
  senha->setCursorPosition(2);
  struct Passo {
    QLineEdit::EchoMode modo;
    const char* glifo;
  };
  // masked at start with the crossed-out eye, then readable with the open one, then masked again
  const Passo passos[] = {{QLineEdit::Password, "visibility_off"},
                          {QLineEdit::Normal, "visibility"},
                          {QLineEdit::Password, "visibility_off"}};
  for (int i = 0; i < 3; ++i) {
    // The first pass checks the state the screen opens in, so two clicks cover the three steps:
    // masked, readable, masked again.
    if (i > 0) olho->click();
    EXPECT_EQ(senha->echoMode(), passos[i].modo) << i;
    EXPECT_EQ(olho->text(), MaterialIcons::glyph(QString::fromLatin1(passos[i].glifo))) << i;
    EXPECT_EQ(senha->text(), QStringLiteral("s3gredo"));
    EXPECT_EQ(senha->cursorPosition(), 2);
  }
  auto* suporte = w<QPushButton>(s, "loginSuporte");
  EXPECT_EQ(suporte->text(), QStringLiteral("Falar com o suporte"));
  EXPECT_FALSE(suporte->icon().isNull());
  // A QChar is one UTF-16 unit, and a character above U+FFFF is stored as two surrogates. One
  // surrogate in a button's or label's text is therefore enough to find it, and the icon font's
  // glyphs have to stay below that limit to pass.
  QStringList comEmoji;
  for (auto* b : s->findChildren<QAbstractButton*>())
    for (const QChar c : b->text())
      if (c.isSurrogate()) comEmoji << b->objectName() + QLatin1Char(':') + b->text();
  for (auto* l : s->findChildren<QLabel*>())
    for (const QChar c : l->text())
      if (c.isSurrogate()) comEmoji << l->objectName() + QLatin1Char(':') + l->text();
  EXPECT_TRUE(comEmoji.isEmpty()) << comEmoji.join(QLatin1Char(' ')).toStdString();
}

// A window paired by code to a company without a CNPJ starts, after a restart, on its login with
// the company's name and no invented document.
TEST_F(LoginScreenTest, APairedCompanyWithoutADocumentStartsOnItsLogin) {
  cfg_->salvarTodas({{"cnpj_cpf", ""},
                     {"razao_social", "Mercado Sem Documento"},
                     {"nome_fantasia", ""},
                     {"saas_tenant_id", "TENANT-EMP-PAR"},
                     {"saas_terminal_token", "token-do-terminal-pareado"}});
  // With no document to go by, the stored tenant and terminal token are what mark this computer as
  // paired. Opened with neither, as other tests do, the screen starts on the view without a
  // company.
  auto* s = abrir(true);
  EXPECT_EQ(s->viewMode(), LoginViewMode::login);
  EXPECT_EQ(w<QLabel>(s, "loginEmpresaNome")->text(), QStringLiteral("Mercado Sem Documento"));
  EXPECT_EQ(w<QLabel>(s, "loginEmpresaCnpj")->text(), QStringLiteral("CNPJ: Não informado"));
}

TEST_F(LoginScreenTest, SplitLayoutStacksBelow940Pixels) {
  empresa();
  auto* s = abrir();
  auto* painel = s->findChild<LoginSidePanel*>();
  auto* view = w(s, "loginPainel");
  // The two widths lie on either side of the limit: 939 must still stack and 940 must already be
  // split, so moving the limit by a single pixel fails the test.
  for (auto [largura, lado] : {std::pair{939, false}, std::pair{940, true}}) {
    s->resize(largura, 900);
    QTest::qWait(30);
    // The two panels need not share a parent, so both positions are converted to the screen's
    // coordinates before they are compared.
    const QPoint p = painel->mapTo(s, QPoint(0, 0));
    const QPoint v = view->mapTo(s, QPoint(0, 0));
    // Side by side means that the login starts to the right of the other panel's middle. With a
    // panel at x 0 and 470 wide the limit is 235: a split login starts at about 470, a stacked one
    // near 0. Measuring from the middle leaves room for margins.
    EXPECT_EQ(v.x() > p.x() + painel->width() / 2, lado) << largura;
  }
}

// A start that only logs in builds only the login panel; another view is built, once, the
// first time it is shown.
TEST_F(LoginScreenTest, AViewIsBuiltTheFirstTimeItIsShown) {
  empresa();
  auto* s = abrir();
  ASSERT_EQ(s->viewMode(), LoginViewMode::login);
  EXPECT_TRUE(w(s, "loginPainel"));
  for (const char* nome : {"loginViewSemEmpresa", "loginViewCadastrar", "loginViewTrocarEmpresa", "wizardCnpj"})
    EXPECT_FALSE(w(s, nome)) << nome;
  s->setViewMode(LoginViewMode::trocarEmpresa);
  QWidget* trocar = w(s, "loginViewTrocarEmpresa");
  ASSERT_TRUE(trocar);
  EXPECT_TRUE(trocar->isVisible());
  EXPECT_FALSE(w<QLabel>(s, "trocarEmpresaNome")->text().isEmpty());
  s->setViewMode(LoginViewMode::login);
  s->setViewMode(LoginViewMode::trocarEmpresa);
  // The same pointer after going away and back shows that the view was kept; the count of one
  // shows that no second copy was left hidden behind it.
  EXPECT_EQ(w(s, "loginViewTrocarEmpresa"), trocar);
  EXPECT_EQ(s->findChildren<QWidget*>("loginViewTrocarEmpresa").size(), 1);
  EXPECT_FALSE(w(s, "wizardCnpj"));
}

// A computer without a company starts on the first access: the login view waits until something
// leads to it, and is then built once.
TEST_F(LoginScreenTest, WithoutACompanyTheLoginViewIsBuiltWhenItIsFirstNeeded) {
  auto* s = abrir();
  ASSERT_EQ(s->viewMode(), LoginViewMode::semEmpresa);
  EXPECT_TRUE(w(s, "loginViewSemEmpresa"));
  EXPECT_FALSE(w(s, "loginPainel"));
  s->setViewMode(LoginViewMode::login);
  ASSERT_TRUE(w(s, "loginPainel"));
  EXPECT_TRUE(w(s, "loginPainel")->isVisible());
  // Leaves the login and comes back, since a view built anew on each visit would show up only on
  // the second one, as two widgets of the same name.
  s->setViewMode(LoginViewMode::semEmpresa);
  s->setViewMode(LoginViewMode::login);
  EXPECT_EQ(s->findChildren<QWidget*>("loginPainel").size(), 1);
}

// Walks the wizard through its four steps: the CNPJ is looked up at the central, the
// administrator's login is confirmed there, the summary is accepted, and the data is downloaded.
// Each refusal must keep its step, and the local administrator must exist only once a download has
// succeeded.
TEST_F(LoginScreenTest, FirstAccessWizardDownloadsThenWritesTheAdministrator) {
  servidor_.addEmpresa({"12345678000195", "emp-1", "Loja Real Ltda", "Loja Real", "ATIVA", ""});
  servidor_.addUsuario({"12345678000195", "u1", "chefe", "s3nha!", "Chefe da Loja", "", "Administrador", true});
  sync_->falhasRestantes = 1;
  auto* s = abrir();
  ASSERT_EQ(s->viewMode(), LoginViewMode::semEmpresa);
  w<QPushButton>(s, "semEmpresaSincronizar")->click();
  ASSERT_EQ(s->viewMode(), LoginViewMode::sincronizarWizard);
  // the page opens on its first field, never on its way back
  EXPECT_EQ(s->window()->focusWidget(), w<QLineEdit>(s, "wizardCnpj"));

  digitar(w<QLineEdit>(s, "wizardCnpj"), "1234567800019");  // 13 digits
  QTest::keyClick(w<QLineEdit>(s, "wizardCnpj"), Qt::Key_Return);
  EXPECT_TRUE(popup().startsWith("CNPJ Inválido|"));
  EXPECT_TRUE(servidor_.pedidos("/api/company/lookup").isEmpty());
  // Closed so that popup() is empty again; otherwise the wait for the next answer would be met by
  // this old message.
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->objectName() == "loginPopup") t->close();

  // Added to the 13 digits already there, not typed afresh. The fourteenth completes the number,
  // and only then is it shown with its punctuation: 1234567800019 and 5 give 12.345.678/0001-95.
  QTest::keyClicks(w<QLineEdit>(s, "wizardCnpj"), "5");
  EXPECT_EQ(w<QLineEdit>(s, "wizardCnpj")->text(), QStringLiteral("12.345.678/0001-95"));
  QTest::keyClick(w<QLineEdit>(s, "wizardCnpj"), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return s->wizardStep() == 2; }));
  EXPECT_TRUE(w<QLabel>(s, "wizardEmpresaEncontrada")->text().contains("Loja Real"));

  digitar(w<QLineEdit>(s, "wizardAdminLogin"), "chefe");
  digitar(w<QLineEdit>(s, "wizardAdminSenha"), "errada");
  QTest::keyClick(w<QLineEdit>(s, "wizardAdminSenha"), Qt::Key_Return);
  // once, on a loaded machine, no answer came in 20 s: the wait is longer and a failure says
  // whether the request reached the server
  ASSERT_TRUE(waitUntil([&] { return !popup().isEmpty(); }, 60000))
      << "pedidos: " << servidor_.pedidos("/api/company/auth-admin").size() << " etapa: " << s->wizardStep()
      << " confirmando: " << w<AppButton>(s, "wizardConfirmarAcesso")->isLoading()
      << " trabalhadores ocupados: " << QThreadPool::globalInstance()->activeThreadCount() << " de "
      << QThreadPool::globalInstance()->maxThreadCount() << " janelas: " << janelasVisiveis().toStdString();
  EXPECT_EQ(popup(), QStringLiteral("Acesso Negado|Credenciais inválidas"));
  // The refusal keeps the step and the login, so only the password is typed again below.
  EXPECT_EQ(s->wizardStep(), 2);
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->objectName() == "loginPopup") t->close();
  digitar(w<QLineEdit>(s, "wizardAdminSenha"), "s3nha!");
  QTest::keyClick(w<QLineEdit>(s, "wizardAdminSenha"), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return s->wizardStep() == 3; }));
  EXPECT_TRUE(w<QLabel>(s, "wizardResumo")->text().contains("Chefe da Loja"));

  // the first download fails: the failure is shown with a retry, no success
  clicar(w<AppButton>(s, "wizardConfirmarSincronizar"));
  ASSERT_TRUE(waitUntil([&] { return w(s, "wizardFalha")->isVisible(); }));
  EXPECT_EQ(s->wizardStep(), 4);
  EXPECT_EQ(w<QLabel>(s, "wizardFalhaTexto")->text(),
            QStringLiteral("Falha durante o download dos dados: conexão recusada"));
  // After a failed download no user was written. An administrator stored too early could log in to
  // a computer that has none of the company's data.
  EXPECT_TRUE(db_->rawQuery("SELECT id FROM usuarios WHERE login = 'chefe'").isEmpty());
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->objectName() == "loginPopup") t->close();

  // Created before the click, so the signal cannot be missed however quickly the second attempt
  // ends.
  QSignalSpy concluida(s, &LoginScreen::sincronizacaoConcluida);
  clicar(w<AppButton>(s, "wizardTentarNovamente"));
  ASSERT_TRUE(waitUntil([&] { return concluida.size() == 1; }));
  EXPECT_EQ(s->viewMode(), LoginViewMode::login);
  // The "<" is the start of the markup that follows the count. It pins the singular: "1
  // registros<" would not match.
  EXPECT_TRUE(w<QLabel>(s, "wizardEtapa_produtos")->text().contains("1 registro<"));
  EXPECT_EQ(w<QLineEdit>(s, "loginUsuario")->text(), QStringLiteral("chefe"));
  EXPECT_TRUE(sync_->chamadas.contains("contexto:12345678000195"));
  EXPECT_EQ(cfg_->obter("saas_tenant_id"), QStringLiteral("TENANT-12345678000195"));
  const DbRows admin = db_->rawQuery("SELECT * FROM usuarios WHERE login = 'chefe'");
  ASSERT_EQ(admin.size(), 1);
  // The service is asked to check the password against the stored hash; comparing with a newly
  // made hash would not do, as password hashes are normally salted and differ each time.
  EXPECT_TRUE(PasswordSecurityService::instance().verifyPassword("s3nha!", admin[0].value("password_hash").toString()));

  // and the administrator logs in with it
  telaPdv_.reset();
  digitar(w<QLineEdit>(s, "loginSenha"), "s3nha!");
  QTest::keyClick(w<QLineEdit>(s, "loginSenha"), Qt::Key_Return);
  EXPECT_TRUE(waitUntil([&] { return telaPdv_.has_value(); }));
}

// A till with no company yet brought to its shop by "Sincronizar Empresa Existente (CNPJ)", by keys:
// the first start's administrator, whose password the installation's file names, no longer opens
// anything afterwards and the file is gone; the shop's administrator the central confirmed enters.
TEST_F(LoginScreenTest, AFreshTillBroughtToItsShopByCnpjKeepsNoFirstStartAdministrator) {
  servidor_.addEmpresa({"12345678000195", "emp-1", "Loja Real Ltda", "Loja Real", "ATIVA", ""});
  servidor_.addUsuario(
      {"12345678000195", "u1", "chefe", "s3nha!", "Chefe da Loja", "chefe@lojareal.com.br", "Administrador", true});
  // The seeded administrator is addressed by its id, not by its login, so the update below can
  // only touch the row of the first start.
  const QString idAdmin = DatabaseSeeder::idSemeado("usuarios", "admin");
  const QString senhas = InitialPassword::arquivoPara(db_->path());
  {
    // the first start as it leaves a till: its administrator and the file with its password
    const auto preparo = preparoDoTeste();
    const QString hash = PasswordSecurityService::instance().hashPassword("inicial-123");
    // Exactly one row must change. If the seeded administrator were missing from the copied
    // database, the later check that no active "admin" remains would pass without having tested
    // anything.
    ASSERT_EQ(db_->rawUpdate("UPDATE usuarios SET password_hash = ?, ativo = 1, deletado_em = NULL WHERE id = ?",
                             {hash, idAdmin}),
              1);
    // The folder for the password file may not exist in the test's new directory, and QFile does
    // not create folders when it opens a file for writing.
    QDir().mkpath(QFileInfo(senhas).absolutePath());
    QFile f(senhas);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("admin: inicial-123\n");
  }
  auto* s = abrir();
  ASSERT_EQ(s->viewMode(), LoginViewMode::semEmpresa);
  // Keys are sent to QApplication::focusWidget(), which is null when no window of the application
  // is active, so the window has to be active before the first one.
  window_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  ASSERT_TRUE(w<QPushButton>(s, "semEmpresaDemo")->hasFocus());
  // Two Tabs lead from the demonstration card, past the one for linking by code, to the one for
  // synchronising. Adding or moving a card changes the number needed here.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_TRUE(w<QPushButton>(s, "semEmpresaSincronizar")->hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_EQ(s->viewMode(), LoginViewMode::sincronizarWizard);
  // Sent to whatever holds the focus, so it also shows that the wizard opened with the cursor in
  // the CNPJ field: nothing here names that field.
  QTest::keyClicks(QApplication::focusWidget(), "12345678000195");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return s->wizardStep() == 2; }));
  QTest::keyClicks(w<QLineEdit>(s, "wizardAdminLogin"), "chefe");
  QTest::keyClick(w<QLineEdit>(s, "wizardAdminLogin"), Qt::Key_Return);
  QTest::keyClicks(w<QLineEdit>(s, "wizardAdminSenha"), "s3nha!");
  QTest::keyClick(w<QLineEdit>(s, "wizardAdminSenha"), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return s->wizardStep() == 3; }, 60000)) << popup().toStdString();
  QSignalSpy concluida(s, &LoginScreen::sincronizacaoConcluida);
  auto* confirmar = w<AppButton>(s, "wizardConfirmarSincronizar");
  // The button is pressed by key, not through clicar(), so the wait for its guard has to be made
  // here.
  QTest::qWait(AppButton::kGuardMs + 30);
  confirmar->setFocus();
  QTest::keyClick(confirmar, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return concluida.size() == 1; }, 60000)) << popup().toStdString();
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->objectName() == "loginPopup") t->close();

  EXPECT_FALSE(QFile::exists(senhas));
  // the administrator is the shop's own record at the central, not a second account of her login:
  // the till that signed her up would retire one of the two
  const DbRows chefe = db_->rawQuery("SELECT id, email FROM usuarios WHERE login = 'chefe'");
  ASSERT_EQ(chefe.size(), 1);
  EXPECT_EQ(chefe.first().value("id").toString(), QStringLiteral("u1"));
  EXPECT_EQ(chefe.first().value("email").toString(), QStringLiteral("chefe@lojareal.com.br"));
  // value_or(-1) keeps a query that gave no number from passing for a count of zero. The row may
  // remain in the table as long as it is inactive or marked as deleted.
  EXPECT_EQ(db_->firstIntValue("SELECT COUNT(*) FROM usuarios WHERE login = 'admin' AND ativo = 1 AND deletado_em IS "
                               "NULL")
                .value_or(-1),
            0);
  // the file's password at the login: refused
  digitar(w<QLineEdit>(s, "loginUsuario"), "admin");
  QTest::keyClick(w<QLineEdit>(s, "loginUsuario"), Qt::Key_Return);
  QTest::keyClicks(w<QLineEdit>(s, "loginSenha"), "inicial-123");
  QTest::keyClick(w<QLineEdit>(s, "loginSenha"), Qt::Key_Return);
  // an entry takes the login screen away: it is asked first
  ASSERT_TRUE(waitUntil([&] { return telaPdv_.has_value() || (!s->isLoading() && !s->errorMessage().isEmpty()); }));
  ASSERT_FALSE(telaPdv_.has_value()) << "o administrador do primeiro início entrou";
  // the shop's administrator enters
  digitar(w<QLineEdit>(s, "loginUsuario"), "chefe");
  QTest::keyClick(w<QLineEdit>(s, "loginUsuario"), Qt::Key_Return);
  digitar(w<QLineEdit>(s, "loginSenha"), "s3nha!");
  QTest::keyClick(w<QLineEdit>(s, "loginSenha"), Qt::Key_Return);
  EXPECT_TRUE(waitUntil([&] { return telaPdv_.has_value(); })) << s->errorMessage().toStdString();
}

// A check's warning closed and the server's refusal a moment later are two answers: the guard
// against a double click's second opening must not take the refusal for the warning again.
TEST_F(LoginScreenTest, AnAnswerRightAfterAnotherWarningIsShown) {
  auto* s = abrir();
  LoginPopup::mostrar(s, LoginPopup::Tipo::aviso, QStringLiteral("CNPJ Inválido"), QStringLiteral("Confira."));
  ASSERT_EQ(popup(), QStringLiteral("CNPJ Inválido|Confira."));
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->objectName() == "loginPopup") t->close();
  // The pause only lets the first popup finish closing. It stays short because the case is about a
  // second answer that comes a moment after the first.
  QTest::qWait(20);
  LoginPopup::mostrar(s, LoginPopup::Tipo::erro, QStringLiteral("Acesso Negado"),
                      QStringLiteral("Credenciais inválidas"));
  QTest::qWait(50);
  EXPECT_EQ(popup(), QStringLiteral("Acesso Negado|Credenciais inválidas"));
}

TEST_F(LoginScreenTest, WizardLookupFailureStaysOnTheFirstStep) {
  // An error status with an HTML body, as a proxy might send: the reader of the answer gets
  // something that is not JSON and must still end in a message on the first step.
  servidor_.script("/api/company/lookup", {500, "<html>erro</html>", "text/html"});
  auto* s = abrir();
  s->setViewMode(LoginViewMode::sincronizarWizard);
  digitar(w<QLineEdit>(s, "wizardCnpj"), "12345678000195");
  clicar(w<AppButton>(s, "wizardConsultar"));
  ASSERT_TRUE(waitUntil([&] { return w(s, "wizardConsultaErro")->isVisible(); }));
  EXPECT_EQ(s->wizardStep(), 1);
  servidor_.clearScript("/api/company/lookup");
  servidor_.addEmpresa({"12345678000195", "emp-1", "Loja Real Ltda", "Loja Real", "ATIVA", ""});
  clicar(w<AppButton>(s, "wizardConsultar"));
  EXPECT_TRUE(waitUntil([&] { return s->wizardStep() == 2; }));
}

TEST_F(LoginScreenTest, TerminalLinkingByCodes) {
  auto* s = abrir();
  w<QPushButton>(s, "semEmpresaVincular")->click();
  ASSERT_EQ(s->viewMode(), LoginViewMode::vincularTerminal);
  // Spaces alone count as no code. The message is there as soon as the click returns and the
  // engine's list of calls is still empty, so this refusal is made before any work starts.
  digitar(w<QLineEdit>(s, "vincularCodigoEmpresa"), "   ");
  clicar(w<AppButton>(s, "vincularExecutar"));
  EXPECT_EQ(s->erroVinculacao(), QStringLiteral("Informe o Código da Empresa."));
  EXPECT_TRUE(sync_->chamadas.isEmpty());

  digitar(w<QLineEdit>(s, "vincularCodigoEmpresa"), "emp_ruim");
  clicar(w<AppButton>(s, "vincularExecutar"));
  ASSERT_TRUE(waitUntil([&] { return !s->erroVinculacao().isEmpty(); }));
  EXPECT_EQ(s->erroVinculacao(), QStringLiteral("Código de empresa inválido ou sem conexão com o servidor. Verifique o "
                                                "código e tente novamente."));
  // The refused code stays in the field, so a single wrong character can be corrected without
  // typing it all again.
  EXPECT_EQ(w<QLineEdit>(s, "vincularCodigoEmpresa")->text(), QStringLiteral("emp_ruim"));

  QSignalSpy ok(s, &LoginScreen::vinculacaoConcluida);
  // The spaces around the code must be removed by the screen: the engine's double accepts only the
  // exact text, and the recorded call shows it without them. No administrator follows the bar
  // because this computer has no company to give up.
  digitar(w<QLineEdit>(s, "vincularCodigoEmpresa"), " emp_bom ");
  clicar(w<AppButton>(s, "vincularExecutar"));
  ASSERT_TRUE(waitUntil([&] { return ok.size() == 1; }));
  EXPECT_EQ(sync_->chamadas.last(), QStringLiteral("vincular:emp_bom|"));
}

// Pairing a registered shop by a code: its administrator is asked, its unsent changes named,
// before anything reaches the engine; Escape sends nothing.
TEST_F(LoginScreenTest, PairingARegisteredShopAsksItsAdministratorFirst) {
  empresa();
  // The second argument opens the company switch. Confirming it leads to the view without a
  // company, whose buttons open the linking form, so a registered shop reaches the same form as a
  // new computer.
  auto* s = abrir(false, true);
  clicar(w<AppButton>(s, "trocarConfirmar"));
  w<QPushButton>(s, "semEmpresaVincular")->click();
  ASSERT_EQ(s->viewMode(), LoginViewMode::vincularTerminal);
  digitar(w<QLineEdit>(s, "vincularCodigoEmpresa"), "emp_bom");
  // Searched anew at each call, because every opening makes its own dialog. The visibility test
  // passes over one that is closed but not yet deleted, so "no dialog" can be waited for as well.
  const auto dialogo = [] {
    QWidget* d = nullptr;
    for (QWidget* x : QApplication::allWidgets())
      if (x->objectName() == QLatin1String("AdministradorDialog") && x->isVisible()) d = x;
    return d;
  };
  clicar(w<AppButton>(s, "vincularExecutar"));
  ASSERT_TRUE(waitUntil([&] { return dialogo() != nullptr; }));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return dialogo() == nullptr; }));
  // The absence of a call cannot be waited for, so the pause gives one sent by mistake the time to
  // arrive before the list is read.
  QTest::qWait(100);
  EXPECT_TRUE(sync_->chamadas.filter("vincular:").isEmpty());
  EXPECT_EQ(s->erroVinculacao(), LiberacaoDoAdministrador::mensagemPedido(TrocaDeEmpresa::kAto));

  QSignalSpy ok(s, &LoginScreen::vinculacaoConcluida);
  clicar(w<AppButton>(s, "vincularExecutar"));
  ASSERT_TRUE(waitUntil([&] { return dialogo() != nullptr; }));
  QWidget* d = dialogo();
  auto* login = d->findChild<AppTextField*>(QStringLiteral("administradorLogin"));
  auto* senha = d->findChild<AppTextField*>(QStringLiteral("administradorSenha"));
  ASSERT_TRUE(login && senha);
  // Enter in the login field moves on to the password, and Enter there submits. The text goes to
  // the inner input of each AppTextField, which is the widget that takes the keys.
  QTest::keyClicks(login->input(), "dono");
  QTest::keyClick(login->input(), Qt::Key_Return);
  QTest::keyClicks(senha->input(), "dono-senha1");
  QTest::keyClick(senha->input(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return ok.size() == 1; }));
  EXPECT_EQ(sync_->chamadas.last(), QStringLiteral("vincular:emp_bom||adm:dono"));
}

// The shop's own company brought back from the first screen, by keys: its administrator releases
// the wipe first. Escape or a wrong password leave the shop as it was (its payable, no download, no
// trail row); the grant wipes and reloads once with one trail row and no first-start user, and the
// success names what the central did not bring.
TEST_F(LoginScreenTest, TheShopsOwnCompanyBroughtBackAsksItsAdministratorFirst) {
  empresa();
  servidor_.addEmpresa({"12345678000195", "emp-1", "Loja Real Ltda", "Loja Real", "ATIVA", ""});
  servidor_.addUsuario({"12345678000195", "u1", "chefe", "s3nha!", "Chefe da Loja", "", "Administrador", true});
  {
    const auto preparo = preparoDoTeste();
    // A row that exists on this computer alone; the download double writes a product and no
    // payable, so once wiped it would not come back. The value is in cents: 15000 is 150.00.
    db_->insert("contas_pagar", {{"id", "cp-loja"},
                                 {"descricao", "Aluguel"},
                                 {"valor_centavos", 15000},
                                 {"data_emissao", "2027-01-02"},
                                 {"data_vencimento", "2027-01-10"},
                                 {"criado_em", "2027-01-02T10:00:00Z"}});
  }
  usuario("dono", "dono-senha1", "Administrador");
  {
    const auto preparo = preparoDoTeste();
    // usuario() writes is_admin as 0 and ties the user to the tenant. Here the user becomes an
    // administrator with no company of his own, which is the account the dialog must accept.
    db_->execute("UPDATE usuarios SET is_admin = 1, empresa_id = NULL WHERE login = 'dono'");
  }
  const auto pagaveis = [&] { return db_->firstIntValue("SELECT COUNT(*) FROM contas_pagar").value_or(-1); };
  const auto liberacoes = [&] { return eventos().filter("EMPRESA_TROCA_LIBERADA").size(); };
  // What the double reports as not brought has to come out at the end in the success message,
  // named for the user.
  sync_->naoTrazidas = {QStringLiteral("Tabela NCM")};
  auto* s = abrir(false, true);
  clicar(w<AppButton>(s, "trocarConfirmar"));
  w<QPushButton>(s, "semEmpresaSincronizar")->click();
  ASSERT_EQ(s->viewMode(), LoginViewMode::sincronizarWizard);
  digitar(w<QLineEdit>(s, "wizardCnpj"), "12345678000195");
  QTest::keyClick(w<QLineEdit>(s, "wizardCnpj"), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return s->wizardStep() == 2; }));
  // "chefe" is confirmed by the central and gets past this step, but that does not release the
  // wipe. The dialog that follows asks for an administrator of this computer, and it is "dono" who
  // grants it.
  digitar(w<QLineEdit>(s, "wizardAdminLogin"), "chefe");
  digitar(w<QLineEdit>(s, "wizardAdminSenha"), "s3nha!");
  QTest::keyClick(w<QLineEdit>(s, "wizardAdminSenha"), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return s->wizardStep() == 3; }, 60000));

  const auto dialogo = [] {
    QWidget* d = nullptr;
    for (QWidget* x : QApplication::allWidgets())
      if (x->objectName() == QLatin1String("AdministradorDialog") && x->isVisible()) d = x;
    return d;
  };
  const auto fecharPopups = [] {
    for (QWidget* t : QApplication::topLevelWidgets())
      if (t->objectName() == "loginPopup") t->close();
  };
  // Escape: nothing asked of the engine, the payable there
  clicar(w<AppButton>(s, "wizardConfirmarSincronizar"));
  ASSERT_TRUE(waitUntil([&] { return dialogo() != nullptr; }));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return dialogo() == nullptr; }));
  // Time for a download started by mistake to be recorded before its absence is checked.
  QTest::qWait(100);
  EXPECT_FALSE(sync_->chamadas.contains("download"));
  EXPECT_EQ(pagaveis(), 1);
  EXPECT_EQ(liberacoes(), 0);

  // An ASSERT inside a lambda leaves only the lambda, so the calls are wrapped in
  // ASSERT_NO_FATAL_FAILURE, which ends the test when the dialog or one of its fields was not
  // found.
  const auto liberar = [&](const char* senhaDigitada) {
    QWidget* d = dialogo();
    ASSERT_NE(d, nullptr);
    auto* login = d->findChild<AppTextField*>(QStringLiteral("administradorLogin"));
    auto* senha = d->findChild<AppTextField*>(QStringLiteral("administradorSenha"));
    ASSERT_TRUE(login && senha);
    QTest::keyClicks(login->input(), "dono");
    QTest::keyClick(login->input(), Qt::Key_Return);
    QTest::keyClicks(senha->input(), senhaDigitada);
    QTest::keyClick(senha->input(), Qt::Key_Return);
  };
  // a wrong password: refused, the payable there
  clicar(w<AppButton>(s, "wizardConfirmarSincronizar"));
  ASSERT_TRUE(waitUntil([&] { return dialogo() != nullptr; }));
  ASSERT_NO_FATAL_FAILURE(liberar("errada"));
  QTest::qWait(300);
  // Whether the dialog stays open after a refusal is left free: if it is still there it is
  // cancelled, and in both cases the shop's data must be untouched afterwards.
  if (QWidget* d = dialogo()) QTest::keyClick(d, Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return dialogo() == nullptr; }));
  fecharPopups();
  EXPECT_FALSE(sync_->chamadas.contains("download"));
  EXPECT_EQ(pagaveis(), 1);
  EXPECT_EQ(liberacoes(), 0);

  // the grant: one trail row, the company downloaded, no first-start administrator
  AppButton* confirmar =
      s->wizardStep() == 3 ? w<AppButton>(s, "wizardConfirmarSincronizar") : w<AppButton>(s, "wizardTentarNovamente");
  QSignalSpy concluida(s, &LoginScreen::sincronizacaoConcluida);
  clicar(confirmar);
  ASSERT_TRUE(waitUntil([&] { return dialogo() != nullptr; })) << janelasVisiveis().toStdString();
  ASSERT_NO_FATAL_FAILURE(liberar("dono-senha1"));
  ASSERT_TRUE(waitUntil([&] { return concluida.size() == 1; }, 60000)) << popup().toStdString();
  // Exactly one entry over the three attempts, so neither the cancelled nor the refused one
  // reached the engine, and the grant did not download twice.
  EXPECT_EQ(sync_->chamadas.filter("download").size(), 1);
  EXPECT_EQ(liberacoes(), 1);
  // Counts every "admin", active or not: after the wipe the first start's user must not exist at
  // all.
  EXPECT_EQ(db_->firstIntValue("SELECT COUNT(*) FROM usuarios WHERE login = 'admin'").value_or(-1), 0);
  EXPECT_TRUE(waitUntil([&] { return avisoNaTela(QStringLiteral("foram sincronizados")); }));
  EXPECT_TRUE(avisoNaTela(QStringLiteral("O servidor central não trouxe: Tabela NCM.")));
}

TEST_F(LoginScreenTest, CompanySwitchViewShowsTheCurrentCompany) {
  empresa();
  auto* s = abrir(false, true);
  ASSERT_EQ(s->viewMode(), LoginViewMode::trocarEmpresa);
  // The trade name is shown here, not the legal name "Loja Real Ltda" that empresa() stores beside
  // it.
  EXPECT_EQ(w<QLabel>(s, "trocarEmpresaNome")->text(), QStringLiteral("Loja Real"));
  clicar(w<AppButton>(s, "trocarConfirmar"));
  EXPECT_EQ(s->viewMode(), LoginViewMode::semEmpresa);
}

// Goes through the modal's four steps, e-mail, code, new password and success, with a mistake made
// in two of them. A mistake must leave its step and its text in place, and the new password has to
// arrive at the server, not just at the success page.
TEST_F(LoginScreenTest, RecoveryByCodeWithCountdownPasteAndReset) {
  servidor_.addUsuario({"12345678000195", "u1", "maria", "velha1", "Maria", "maria@loja.com.br", "Gerente", false});
  // Long enough for the button to be still counting, and so disabled, when it is read after the
  // code step opens.
  servidor_.setIntervaloReenvioSegundos(60);
  empresa();
  auto* s = abrir();
  digitar(w<QLineEdit>(s, "loginUsuario"), "  maria@loja.com.br ");
  w<QPushButton>(s, "loginEsqueceuSenha")->click();
  RecuperarSenhaModal* m = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    // The modal is a window of its own and not a child found through the screen, so it is looked
    // for by type among the top-level widgets.
    for (QWidget* t : QApplication::topLevelWidgets())
      if (auto* r = qobject_cast<RecuperarSenhaModal*>(t)) m = r;
    return m != nullptr;
  }));
  auto* email = m->findChild<QLineEdit*>("recuperarEmail");
  EXPECT_EQ(email->text(), QStringLiteral("maria@loja.com.br"));
  QTest::keyClick(email, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return m->etapa() == RecuperarSenhaModal::Etapa::codigo; }));
  // the bold drawn, not shown as markup
  {
    auto* texto = m->findChild<QLabel*>("recuperarTextoCodigo");
    ASSERT_TRUE(texto);
    EXPECT_EQ(texto->textFormat(), Qt::RichText);
    // Rendering the label's HTML and reading it back as plain text gives what the user sees: tags
    // that were escaped by mistake would remain as a visible "<". The address has to appear
    // masked, with only its first letter before the stars.
    QTextDocument desenhado;
    desenhado.setHtml(texto->text());
    EXPECT_FALSE(desenhado.toPlainText().contains(u'<')) << desenhado.toPlainText().toStdString();
    EXPECT_TRUE(desenhado.toPlainText().contains(QStringLiteral("m***@loja.com.br")));
  }
  auto* reenviar = m->findChild<QPushButton*>("recuperarReenviar");
  EXPECT_TRUE(reenviar->text().startsWith("Reenviar em "));
  EXPECT_FALSE(reenviar->isEnabled());

  // wrong code: message, step and field kept
  auto* codigo = m->findChild<QLineEdit*>("recuperarCodigo");
  QTest::keyClicks(codigo, "12345");
  QTest::keyClick(codigo, Qt::Key_Return);
  EXPECT_EQ(m->mensagem(), QStringLiteral("O código de verificação deve conter 6 dígitos numéricos."));
  EXPECT_EQ(codigo->text(), QStringLiteral("12345"));

  // The copied text has words and another number around the code, as a line taken from an e-mail
  // would. The paste must pick out the six digits, leave the 10 of "(10 min)" alone, and send the
  // code without a further key.
  QApplication::clipboard()->setText("Seu código: " + servidor_.codigoEnviado("maria@loja.com.br") + " (10 min)");
  m->findChild<QPushButton*>("recuperarColar")->click();
  ASSERT_TRUE(waitUntil([&] { return m->etapa() == RecuperarSenhaModal::Etapa::novaSenha; }));

  auto* nova = m->findChild<QLineEdit*>("recuperarNovaSenha");
  auto* conf = m->findChild<QLineEdit*>("recuperarConfirmacao");
  QTest::keyClicks(nova, "abcdef");
  QTest::keyClicks(conf, "abcdef");
  QTest::keyClick(conf, Qt::Key_Return);
  EXPECT_EQ(m->mensagem(), QStringLiteral("A senha deve conter letras e números."));
  nova->clear();
  conf->clear();
  QTest::keyClicks(nova, "nova12");
  QTest::keyClicks(conf, "nova12");
  QTest::keyClick(conf, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return m->etapa() == RecuperarSenhaModal::Etapa::sucesso; }));
  EXPECT_EQ(servidor_.senhaAtual("maria"), QStringLiteral("nova12"));
  // Escape may hide the modal or delete it. QPointer turns null when the object is destroyed, so
  // the wait can ask both without touching a dead pointer, which m could have become.
  QPointer<RecuperarSenhaModal> guard(m);
  QTest::keyClick(m, Qt::Key_Escape);
  EXPECT_TRUE(waitUntil([&] { return guard.isNull() || !guard->isVisible(); }));
}

TEST_F(LoginScreenTest, RecoveryRateLimitAndMissingTokenKeepTheirSteps) {
  servidor_.script("/auth/forgot-password", {429, R"({"seconds_remaining":2})"});
  // Opened directly on the window with the address and the server given, since these cases concern
  // the modal alone and need no login screen.
  auto* m = RecuperarSenhaModal::show(&window_, "maria@loja.com.br", servidor_.baseUrl());
  m->solicitarCodigo();
  // Both conditions are needed: not being busy also holds before the request has begun, and the
  // message shows that its answer has been handled.
  ASSERT_TRUE(waitUntil([&] { return !m->busy() && !m->mensagem().isEmpty(); }));
  EXPECT_EQ(m->etapa(), RecuperarSenhaModal::Etapa::email);
  EXPECT_EQ(m->mensagem(), QStringLiteral("Aguarde antes de solicitar novamente."));
  // Taken from the seconds_remaining of the server's answer, not from a fixed interval of the
  // modal.
  EXPECT_EQ(m->segundosRestantes(), 2);
  // a loaded machine runs the countdown's ticks late
  EXPECT_TRUE(waitUntil([&] { return m->segundosRestantes() == 0; }, 15000));
  EXPECT_EQ(m->findChild<QPushButton*>("recuperarReenviar")->text(), QStringLiteral("Reenviar código"));

  servidor_.script("/auth/forgot-password", {200, R"({"sucesso":true})"});
  servidor_.script("/auth/verify-code", {200, R"({"sucesso":true,"reset_token":""})"});
  m->solicitarCodigo();
  ASSERT_TRUE(waitUntil([&] { return m->etapa() == RecuperarSenhaModal::Etapa::codigo; }));
  m->findChild<QLineEdit*>("recuperarCodigo")->setText("123456");
  m->verificarCodigo();
  ASSERT_TRUE(waitUntil([&] { return m->etapa() == RecuperarSenhaModal::Etapa::novaSenha; }));
  // The body is compared byte for byte, so the names of the fields, their order and the absence of
  // blanks are all part of the check.
  EXPECT_EQ(servidor_.pedidos("/auth/verify-code").last().body,
            QByteArray(R"({"email":"maria@loja.com.br","code":"123456"})"));
  m->findChild<QLineEdit*>("recuperarNovaSenha")->setText("abc123");
  m->findChild<QLineEdit*>("recuperarConfirmacao")->setText("abc123");
  m->salvarNovaSenha();
  EXPECT_EQ(m->etapa(), RecuperarSenhaModal::Etapa::email);
  EXPECT_EQ(m->mensagem(), QStringLiteral("Sessão de redefinição expirada. Inicie o processo novamente."));
  EXPECT_TRUE(servidor_.pedidos("/auth/reset-password").isEmpty());
  m->close();
}

TEST(LoginSidePanelTest, SelectingTheShownPhraseChangesNothing) {
  LoginSidePanel p;
  const QString antes = p.headlineText();
  // A new panel shows phrase 0, so this selects what is already on screen. The click on the third
  // bar afterwards shows that a real change does go through, so the first result is not due to a
  // panel that never reacts.
  p.onSelectPhrase(0);
  EXPECT_EQ(p.phraseIndex(), 0);
  EXPECT_EQ(p.headlineText(), antes);
  p.findChild<QPushButton*>("heroBar2")->click();
  EXPECT_EQ(p.phraseIndex(), 2);
  EXPECT_TRUE(p.headlineText().contains("finanças"));
}

TEST_F(LoginScreenTest, WizardTakesACnpjWithLettersAsTyped) {
  servidor_.addEmpresa({"12ABC34501DE35", "emp-abc", "Letras Ltda", "Letras", "ATIVA", ""});
  auto* s = abrir();
  s->setViewMode(LoginViewMode::sincronizarWizard);
  auto* campo = w<QLineEdit>(s, "wizardCnpj");
  // Thirteen characters: letters are turned into capitals at once, but the punctuation waits for
  // the fourteenth, when 12ABC34501DE3 and 5 become 12.ABC.345/01DE-35.
  digitar(campo, "12abc34501de3");
  EXPECT_EQ(campo->text(), QStringLiteral("12ABC34501DE3"));
  QTest::keyClicks(campo, "5");
  EXPECT_EQ(campo->text(), QStringLiteral("12.ABC.345/01DE-35"));
  // The picture is saved only when the environment names a directory for it; an ordinary run
  // writes nothing and skips the grab.
  if (const QString dir = qEnvironmentVariable("BALCORA_SCREENSHOT_DIR"); !dir.isEmpty())
    s->grab().save(dir + "/wizard_cnpj_letras.png");
  QTest::keyClick(campo, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return s->wizardStep() == 2; }));
  EXPECT_TRUE(w<QLabel>(s, "wizardEmpresaEncontrada")->text().contains("Letras"));
  // The punctuation is for the field alone: the request carries the fourteen characters without it
  // and with the letters kept.
  EXPECT_TRUE(servidor_.pedidos("/api/company/lookup").first().body.contains(R"("cnpj":"12ABC34501DE35")"));
}

// With no company, the options are chosen by keyboard: the first holds the focus and shows it, Tab
// moves on and Enter opens the focused one.
TEST_F(LoginScreenTest, TheFirstScreensOptionsAreChosenByKeyboard) {
  auto* s = abrir();
  ASSERT_EQ(s->viewMode(), LoginViewMode::semEmpresa);
  // hasFocus() is true only inside the active window, so the focus cannot be checked before the
  // activation has arrived.
  window_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  auto* demo = w<QPushButton>(s, "semEmpresaDemo");
  ASSERT_TRUE(demo->hasFocus());
  for (const char* nome : {"semEmpresaDemo", "semEmpresaVincular", "semEmpresaSincronizar", "semEmpresaCadastrar"})
    EXPECT_TRUE(w<QPushButton>(s, nome)->styleSheet().contains(QLatin1String(":focus"))) << nome;
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_TRUE(w<QPushButton>(s, "semEmpresaVincular")->hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(s->viewMode(), LoginViewMode::vincularTerminal);
  // every button of every view the screen built: the kit's draw their focus; the screen's own say
  // how, and take Enter
  for (QPushButton* b : s->findChildren<QPushButton*>()) {
    // The kit's buttons are passed over because they paint their own focus, and those that refuse
    // the focus because Tab never stops on them.
    if (qobject_cast<AppButton*>(b) || b->focusPolicy() == Qt::NoFocus) continue;
    EXPECT_TRUE(b->styleSheet().contains(QLatin1String(":focus"))) << b->objectName().toStdString();
    EXPECT_TRUE(b->autoDefault()) << b->objectName().toStdString();
  }
}

TEST_F(LoginScreenTest, DemonstrationCardPreparesTheCompanyAndItsLoginLeadsIn) {
  auto* s = abrir();
  ASSERT_EQ(s->viewMode(), LoginViewMode::semEmpresa);
  w<QPushButton>(s, "semEmpresaDemo")->click();
  // The company is prepared in the background, so the test waits for the view to change and not
  // merely for the click to return. From there both fields must already be filled.
  ASSERT_TRUE(waitUntil([&] { return s->viewMode() == LoginViewMode::login; }, 20000));
  EXPECT_EQ(w<QLineEdit>(s, "loginUsuario")->text(), QStringLiteral("admin"));
  EXPECT_EQ(w<QLineEdit>(s, "loginSenha")->text(), QStringLiteral("618"));
  // the shared demonstration password is shown, not masked: the user must read it to log in
  const auto textoDoAviso = [] {
    for (QWidget* t : QApplication::allWidgets())
      if (t->objectName() == QLatin1String("appToastCard"))
        for (auto* l : t->findChildren<QLabel*>())
          if (l->text().contains(QLatin1String("Senha:"))) return l->text();
    return QString();
  };
  EXPECT_TRUE(textoDoAviso().contains(QStringLiteral("Usuário: admin | Senha: 618"))) << textoDoAviso().toStdString();
  EXPECT_TRUE(cfg_->isEmpresaTeste());
  EXPECT_EQ(s->nomeEmpresaExibido(), QStringLiteral("Balcora Demonstração"));
  // the notice of the login view built after the first access
  EXPECT_TRUE(w<QLabel>(s, "loginCaixaDemo")->isVisible());
  EXPECT_TRUE(w<QLabel>(s, "loginCaixaDemo")->text().contains(QStringLiteral("Acesso padrão: Usuário: <b>admin</b>")));
  // the card that led here is gone with its page: Enter goes to the filled password and logs in
  // (the offscreen platform gives no window back its activation once the progress dialog closes)
  window_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  ASSERT_TRUE(w<QLineEdit>(s, "loginSenha")->hasFocus())
      << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nenhum");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_TRUE(waitUntil([&] { return telaPdv_.has_value(); }, 15000));
}

// The no-company view offers the way back to a login only when the settings hold a company:
// without one the login card would show nothing but placeholders.
TEST_F(LoginScreenTest, TheWayBackToTheLoginNeedsACompanyInTheSettings) {
  auto* s = abrir();
  ASSERT_EQ(s->viewMode(), LoginViewMode::semEmpresa);
  EXPECT_TRUE(w<QPushButton>(s, "semEmpresaVoltarLogin")->isHidden());
  EXPECT_FALSE(w<QPushButton>(s, "loginVoltarAoLogin")->isVisible());

  empresa();
  // The view was built while there was no company, and showing it again has to decide anew about
  // the button. isHidden() reads the button's own flag, so the answer does not depend on whether
  // its page is on screen.
  s->setViewMode(LoginViewMode::semEmpresa);
  EXPECT_FALSE(w<QPushButton>(s, "semEmpresaVoltarLogin")->isHidden());
  w<QPushButton>(s, "semEmpresaVoltarLogin")->click();
  EXPECT_EQ(s->viewMode(), LoginViewMode::login);
  EXPECT_EQ(s->nomeEmpresaExibido(), QStringLiteral("Loja Real"));
}

// A demonstration company opened again (after a restart, or on another database) fills the
// administrator's login and the password its file keeps, as its first login did; never a
// password beside another user's remembered login.
TEST_F(LoginScreenTest, ADemonstrationCompanyStartsWithItsLoginFilled) {
  {
    const auto preparo = preparoDoTeste();
    cfg_->salvarTodas({{"cnpj_cpf", "00.000.000/0000-00"},
                       {"razao_social", "Balcora Testes Ltda"},
                       {"nome_fantasia", "Balcora Demonstração"}});
    // kept in the clear, as the demonstration set-up reads it
    db_->execute(
        QStringLiteral("INSERT OR REPLACE INTO configuracoes (chave, valor) VALUES ('senha_demonstracao', '4321')"));
  }
  ASSERT_TRUE(cfg_->isEmpresaTeste());
  // The remembered name is matched to the administrator without regard to case and is shown as it
  // was remembered: "ADMIN" gets the password and stays in capitals. "caixa" is another user, so
  // its name is filled and the password is left for the user to type.
  const struct {
    const char* lembrado;
    const char* login;
    const char* senha;
  } casos[] = {{"", "admin", "4321"}, {"ADMIN", "ADMIN", "4321"}, {"caixa", "caixa", ""}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.lembrado);
    if (*c.lembrado)
      QSettings().setValue("login_lembrado", c.lembrado);
    else
      QSettings().remove("login_lembrado");
    // Opened after the setting is written, because the remembered name is read when the screen
    // starts. Each case gets a new screen and ends by clearing the stack.
    auto* s = abrir();
    ASSERT_EQ(s->viewMode(), LoginViewMode::login);
    auto* senha = w<QLineEdit>(s, "loginSenha");
    // Only the cases that expect a password wait for one; for the others there is nothing to wait
    // for, and the fixed pause below does that work.
    if (*c.senha) EXPECT_TRUE(waitUntil([&] { return !senha->text().isEmpty(); })) << "a senha não foi preenchida";
    QTest::qWait(50);  // the read runs on a worker: give a wrong fill the time to land
    EXPECT_EQ(w<QLineEdit>(s, "loginUsuario")->text(), QString::fromLatin1(c.login));
    EXPECT_EQ(senha->text(), QString::fromLatin1(c.senha));
    EXPECT_TRUE(w<QLabel>(s, "loginCaixaDemo")->isVisible());
    EXPECT_TRUE(w<QLabel>(s, "loginCaixaDemo")->text().contains(QStringLiteral("Ambiente de Demonstração Ativo")));
    nav_->pushAndRemoveAll(new QLabel("vazio"));
  }
}

// An alphanumeric CNPJ keeps its letters from the field to the registration and the
// installation's company context.
TEST_F(LoginScreenTest, SignUpKeepsTheLettersOfACnpj) {
  auto* s = abrir();
  w<QPushButton>(s, "semEmpresaCadastrar")->click();
  ASSERT_EQ(s->viewMode(), LoginViewMode::cadastrarEmpresa);
  auto campo = [&](const char* nome) { return w<QLineEdit>(s, nome); };
  // wrong check digits: shown as typed, and the look-up refuses it before any request
  digitar(campo("cadastroCnpj"), "12abc34501de36");
  EXPECT_EQ(campo("cadastroCnpj")->text(), QStringLiteral("12ABC34501DE36"));
  QTest::keyClick(campo("cadastroCnpj"), Qt::Key_Return);
  EXPECT_TRUE(popup().startsWith("CNPJ Inválido|CNPJ inválido: os dígitos verificadores")) << popup().toStdString();
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->objectName() == "loginPopup") t->close();

  digitar(campo("cadastroCnpj"), "12abc34501de35");
  EXPECT_EQ(campo("cadastroCnpj")->text(), QStringLiteral("12.ABC.345/01DE-35"));
  // These fields are filled with setText because their typing is not under test; the CNPJ alone
  // needs real keys, for its capitals and its mask.
  campo("cadastroRazao")->setText("Letras Comércio Ltda");
  campo("cadastroAdminNome")->setText("Joana Souza");
  campo("cadastroAdminEmail")->setText("joana@letras.com");
  campo("cadastroLogin")->setText("joana");
  campo("cadastroSenha")->setText("abc123x");
  campo("cadastroConfirmacao")->setText("abc123x");
  s->findChild<EstadoSelectDropdown*>("cadastroUf")->setSigla("SP");
  clicar(w<AppButton>(s, "cadastroCadastrar"));
  ASSERT_TRUE(waitUntil(
      [&] {
        auto* d = s->findChild<QDialog*>("cadastroSucesso");
        return d && d->isVisible();
      },
      20000))
      << popup().toStdString();
  // The two receivers want different forms of one number: the registration gets it with its
  // punctuation, the engine's context without. The letters survive in both.
  EXPECT_TRUE(servidor_.pedidos("/api/company/register").last().body.contains(R"("documento":"12.ABC.345/01DE-35")"));
  EXPECT_TRUE(sync_->chamadas.contains("contexto:12ABC34501DE35"));
}

// A refusal of the sign-up hands the keys to the field it names once its card is confirmed by
// Enter, for every rule the form checks: the fix is typed there, not on the button.
TEST_F(LoginScreenTest, ASignUpRefusalHandsTheKeysToTheFieldItNames) {
  auto* s = abrir();
  w<QPushButton>(s, "semEmpresaCadastrar")->click();
  ASSERT_EQ(s->viewMode(), LoginViewMode::cadastrarEmpresa);
  auto campo = [&](const char* nome) { return w<QLineEdit>(s, nome); };
  // Run at the start of every pass, so each case has exactly one wrong field and the refusal can
  // come only from that one. The state is left unchosen, which none of the cases is about.
  const auto preencher = [&] {
    campo("cadastroCnpj")->setText("11.222.333/0001-81");
    campo("cadastroRazao")->setText("Mercado Teste Ltda");
    campo("cadastroAdminNome")->setText("Joana Souza");
    campo("cadastroAdminEmail")->setText("joana@teste.com.br");
    campo("cadastroLogin")->setText("joana");
    campo("cadastroSenha")->setText("caixa2026");
    campo("cadastroConfirmacao")->setText("caixa2026");
  };
  // Each value breaks one rule: a check digit of 80 where 81 is right, a missing or blank name, an
  // address without "@", a login of two letters, a password with digits only, and a confirmation
  // that differs in its last digit. The order follows the fields on the form.
  const struct {
    const char* campo;
    const char* errado;
  } casos[] = {{"cadastroCnpj", "11.222.333/0001-80"}, {"cadastroRazao", ""},   {"cadastroAdminNome", " "},
               {"cadastroAdminEmail", "joana"},        {"cadastroLogin", "jo"}, {"cadastroSenha", "123456"},
               {"cadastroConfirmacao", "caixa2027"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.campo);
    preencher();
    campo(c.campo)->setText(QString::fromUtf8(c.errado));
    clicar(w<AppButton>(s, "cadastroCadastrar"));
    ASSERT_TRUE(waitUntil([&] { return !popup().isEmpty(); }, 3000));
    QWidget* ok = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
      if (t->objectName() == "loginPopup" && t->isVisible()) ok = t->findChild<QWidget*>("loginPopupOk");
    ASSERT_NE(ok, nullptr);
    // The popup's button is one of the kit's and would ignore an Enter that comes within its guard
    // time.
    QTest::qWait(AppButton::kGuardMs + 30);
    QTest::keyClick(ok, Qt::Key_Return);
    QTRY_VERIFY(popup().isEmpty());
    // Retried, because the focus moves after the card has closed. The cast gives both sides the
    // same type, which the comparison macro requires.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(campo(c.campo)));
  }
}

// The sign-up's CNPJ look-up: offline it says so in Portuguese under the field, without a
// window that would take what is typed next; answered, it fills only what the user has not
// typed (before or while it ran). The one-line address is taken apart for the company, and the
// default consumer gets none of it.
TEST_F(LoginScreenTest, SignUpLookUpsKeepWhatIsTypedAndTheAddressIsTakenApart) {
  auto* s = abrir();
  w<QPushButton>(s, "semEmpresaCadastrar")->click();
  ASSERT_EQ(s->viewMode(), LoginViewMode::cadastrarEmpresa);
  auto campo = [&](const char* nome) { return w<QLineEdit>(s, nome); };
  auto* situacao = w<QLabel>(s, "cadastroSituacao");
  auto* aviso = w<QLabel>(s, "cadastroAvisoCnpj");
  // isVisibleTo(s) tells whether the label would show with the screen, leaving aside whether the
  // window itself is on display at that moment.
  EXPECT_FALSE(situacao->isVisibleTo(s));  // no look-up yet, no situation
  // nothing listens on port 1 of this machine
  ReceitaWsService::instance().setOpcoes({"http://127.0.0.1:1", "http://127.0.0.1:1", {}, 1000, 1000});
  digitar(campo("cadastroCnpj"), "11222333000181");
  QTest::keyClick(campo("cadastroCnpj"), Qt::Key_Return);
  // Typed while the look-up may still be running. The name has to be intact after it fails, and
  // again after the second look-up brings the registered one.
  digitar(campo("cadastroRazao"), "Mercadinho");
  ASSERT_TRUE(waitUntil([&] { return aviso->isVisibleTo(s); }));
  EXPECT_TRUE(popup().isEmpty()) << popup().toStdString();
  EXPECT_TRUE(aviso->text().contains("Não foi possível conectar ao serviço de consulta de CNPJ"))
      << aviso->text().toStdString();
  // Pieces of the network library's own English messages: none may come through in the text that
  // is shown to the user.
  for (const char* ingles : {"Could", "resolve", "Failed", "connect to", "host"})
    EXPECT_FALSE(aviso->text().contains(QLatin1String(ingles))) << aviso->text().toStdString();
  EXPECT_EQ(campo("cadastroRazao")->text(), QStringLiteral("Mercadinho"));
  EXPECT_FALSE(situacao->isVisibleTo(s));

  CnpjPublicServices receita;
  receita.responder(CnpjPublicServices::Servico::primario, "11222333000181",
                    {200, R"({"status":"OK","cnpj":"11.222.333/0001-81","nome":"MERCADINHO BOM PRECO LTDA",
                      "fantasia":"Bom Preço","situacao":"ATIVA","natureza_juridica":"206-2 - Sociedade Limitada",
                      "logradouro":"","numero":"","municipio":"","uf":"","cep":""})"});
  receita.start();
  ReceitaWsService::instance().setOpcoes({receita.baseUrl(CnpjPublicServices::Servico::primario),
                                          receita.baseUrl(CnpjPublicServices::Servico::fallback),
                                          {},
                                          2000,
                                          2000});
  QTest::keyClick(campo("cadastroCnpj"), Qt::Key_Return);
  // typed at once, while the look-up runs
  campo("cadastroFantasia")->setFocus();
  QTest::keyClicks(campo("cadastroFantasia"), "Meu Nome");
  ASSERT_TRUE(waitUntil([&] { return situacao->isVisibleTo(s); }));
  EXPECT_EQ(situacao->text(), QStringLiteral("Situação cadastral: ATIVA"));
  // The service answered "MERCADINHO BOM PRECO LTDA" and "Bom Preço", yet both fields keep what
  // was typed. The legal nature had been left blank, so it is the one that gets filled from the
  // answer.
  EXPECT_EQ(campo("cadastroRazao")->text(), QStringLiteral("Mercadinho"));
  EXPECT_EQ(campo("cadastroFantasia")->text(), QStringLiteral("Meu Nome"));
  EXPECT_EQ(campo("cadastroNatureza")->text(), QStringLiteral("206-2 - Sociedade Limitada"));
  // what the user typed is never locked; what the look-up wrote is, until "Editar dados"
  EXPECT_TRUE(campo("cadastroRazao")->isEnabled());
  EXPECT_TRUE(campo("cadastroFantasia")->isEnabled());
  EXPECT_FALSE(campo("cadastroNatureza")->isEnabled());
  EXPECT_FALSE(aviso->isVisibleTo(s));
  ReceitaWsService::instance().setOpcoes({});

  // the postal-code service cannot be reached: never "CEP não encontrado"
  cfg_->salvarConfiguracao("cep_servico_url", "http://127.0.0.1:1/");
  auto* avisoCep = s->findChild<QLabel*>("cadastroAvisoCep");
  digitar(campo("cadastroCep"), "01310100");
  ASSERT_TRUE(waitUntil([&] { return avisoCep->isVisible(); }));
  EXPECT_EQ(avisoCep->text(), QStringLiteral("Sem conexão com o serviço de CEP; o CEP não pôde ser consultado. "
                                             "Informe a cidade e escolha o estado (UF)."));
  // said right under the CEP field, not beside it under another one (once the layout that follows
  // its showing has run)
  const auto naTela = [&](QWidget* w) { return QRect(w->mapTo(s, QPoint()), w->size()); };
  (void)waitUntil([&] { return naTela(avisoCep).top() >= naTela(campo("cadastroCep")).bottom(); });
  // Both rectangles are in the screen's coordinates, since the field and its notice may have
  // different parents. The notice must begin below the field, less than 16 pixels away, with the
  // left edges within 2 pixels of each other.
  const QRect noCep = naTela(campo("cadastroCep"));
  const QRect noAviso = naTela(avisoCep);
  EXPECT_GE(noAviso.top(), noCep.bottom()) << noAviso.top() << " " << noCep.bottom();
  EXPECT_LT(noAviso.top() - noCep.bottom(), 16);
  EXPECT_LE(qAbs(noAviso.left() - noCep.left()), 2) << noAviso.left() << " " << noCep.left();
  campo("cadastroCidade")->setText("São Paulo");
  s->findChild<EstadoSelectDropdown*>("cadastroUf")->setSigla("SP");
  // One line has to become three columns: "Rua das Flores" up to the comma, "123" as the number,
  // and "Centro" after the dash as the district. The checks below read them from the company's
  // row.
  digitar(campo("cadastroEndereco"), "Rua das Flores, 123 - Centro");
  campo("cadastroAdminNome")->setText("Joana Souza");
  campo("cadastroAdminEmail")->setText("joana@mercadinho.com");
  campo("cadastroLogin")->setText("joana");
  campo("cadastroSenha")->setText("abc123x");
  campo("cadastroConfirmacao")->setText("abc123x");
  clicar(w<AppButton>(s, "cadastroCadastrar"));
  ASSERT_TRUE(waitUntil(
      [&] {
        auto* d = s->findChild<QDialog*>("cadastroSucesso");
        return d && d->isVisible();
      },
      20000))
      << popup().toStdString();
  const DbRow empresa = db_->rawQuery("SELECT razao_social, logradouro, numero, bairro FROM empresa").value(0);
  EXPECT_EQ(empresa.value("razao_social").toString(), QStringLiteral("Mercadinho"));
  EXPECT_EQ(empresa.value("logradouro").toString(), QStringLiteral("Rua das Flores"));
  EXPECT_EQ(empresa.value("numero").toString(), QStringLiteral("123"));
  EXPECT_EQ(empresa.value("bairro").toString(), QStringLiteral("Centro"));
  // the default consumer as the counter asks for it: the company's state, not its address
  ClientePadraoService::instance().limparCache();
  // Called after the cache is cleared, so that the default consumer is worked out from the company
  // just registered and not from one remembered earlier.
  ClientePadraoService::instance().ensureClientePadrao();
  const DbRow padrao =
      db_->rawQuery("SELECT logradouro, bairro, cep, numero, estado_sigla FROM clientes WHERE is_padrao = 1").value(0);
  for (const char* coluna : {"logradouro", "bairro", "cep", "numero"})
    EXPECT_TRUE(padrao.value(coluna).toString().isEmpty())
        << coluna << ": " << padrao.value(coluna).toString().toStdString();
  EXPECT_EQ(padrao.value("estado_sigla").toString(), QStringLiteral("SP"));
}

TEST_F(LoginScreenTest, SignUpRefusedByTheServerChangesNothingThenAcceptedLogsIn) {
  auto* s = abrir();
  w<QPushButton>(s, "semEmpresaCadastrar")->click();
  ASSERT_EQ(s->viewMode(), LoginViewMode::cadastrarEmpresa);
  auto campo = [&](const char* nome) { return w<QLineEdit>(s, nome); };
  auto* limpar = w<QPushButton>(s, "cadastroLimparCnpj");
  EXPECT_FALSE(limpar->isVisible());
  // Two digits are enough to bring up the button that clears the field; it goes away again with
  // the text.
  digitar(campo("cadastroCnpj"), "99");
  EXPECT_TRUE(limpar->isVisible());
  limpar->click();
  EXPECT_TRUE(campo("cadastroCnpj")->text().isEmpty());
  EXPECT_FALSE(limpar->isVisible());
  digitar(campo("cadastroCnpj"), "11222333000181");
  EXPECT_EQ(campo("cadastroCnpj")->text(), QStringLiteral("11.222.333/0001-81"));
  // the steps column sits beside the form from 980 px and under it when narrower
  auto* colunaPassos = s->findChild<QWidget*>(QStringLiteral("cadastroSidebar"));
  ASSERT_NE(colunaPassos, nullptr);
  auto* formulario = s->findChild<QWidget*>(QStringLiteral("cadastroSecao1"));
  // Kept so that the window can go back to its size after the two layouts have been measured: 900
  // lies below the 980 limit and 1300 above it.
  const QSize tamanho = s->window()->size();
  s->window()->resize(900, 800);
  QTest::qWait(50);
  EXPECT_GT(colunaPassos->mapTo(s->window(), QPoint()).y(), formulario->mapTo(s->window(), QPoint()).y());
  s->window()->resize(1300, 800);
  QTest::qWait(50);
  EXPECT_EQ(colunaPassos->width(), 320);
  s->window()->grab().save(QDir(QStringLiteral(BALCORA_BINARY_DIR)).filePath("cadastro_empresa.png"));
  s->window()->resize(tamanho);
  campo("cadastroRazao")->setText("Mercadinho Bom Preço Ltda");
  campo("cadastroAdminNome")->setText("Joana Souza");
  // The capitals here and the spaces around the login below are deliberate input: the success
  // dialog must show the address in lower case, while the login loses its spaces and keeps its
  // capital, as "Joana".
  campo("cadastroAdminEmail")->setText("Joana@Loja.com");
  campo("cadastroLogin")->setText(" Joana ");
  campo("cadastroSenha")->setText("abcdef");
  campo("cadastroConfirmacao")->setText("abcdef");
  clicar(w<AppButton>(s, "cadastroCadastrar"));
  // Read without waiting, because the form's own checks run before any request. The password is
  // long enough but has no digit.
  EXPECT_EQ(popup(), QStringLiteral("Requisitos da Senha|A senha deve conter no mínimo 6 caracteres, com letras e "
                                    "números."));
  EXPECT_TRUE(servidor_.pedidos("/api/company/register").isEmpty());
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->objectName() == "loginPopup") t->close();

  campo("cadastroSenha")->setText("abc123x");
  campo("cadastroConfirmacao")->setText("abc123x");
  // no state, from the look-up or chosen: refused before anything is registered, never guessed
  clicar(w<AppButton>(s, "cadastroCadastrar"));
  EXPECT_EQ(popup(), QStringLiteral("Estado (UF) Obrigatório|Informe o CEP da empresa ou escolha o estado (UF): ele "
                                    "define a SEFAZ que autoriza as notas fiscais."));
  EXPECT_TRUE(servidor_.pedidos("/api/company/register").isEmpty());
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->objectName() == "loginPopup") t->close();
  // the state and city come from the postal code, through the public service's stand-in
  CepTestServer cep;
  // The last value is the city's IBGE code. It is not shown on the form, so the way to check that
  // it was carried along is the company's row at the end of the test.
  cep.addCep("01310100", {"Avenida Paulista", "Bela Vista", "São Paulo", "SP", "3550308"});
  cep.start();
  cfg_->salvarConfiguracao("cep_servico_url", cep.baseUrl());
  auto* uf = s->findChild<EstadoSelectDropdown*>("cadastroUf");
  auto* aviso = s->findChild<QLabel*>("cadastroAvisoCep");
  digitar(campo("cadastroCep"), "99999999");
  ASSERT_TRUE(waitUntil([&] { return aviso->isVisible(); }));
  EXPECT_EQ(aviso->text(), QStringLiteral("CEP não encontrado: informe a cidade e escolha o estado (UF)."));
  EXPECT_TRUE(uf->siglaMostrada().isEmpty());
  digitar(campo("cadastroCep"), "01310-100");
  ASSERT_TRUE(waitUntil([&] { return uf->siglaMostrada() == "SP"; }));
  EXPECT_EQ(campo("cadastroCidade")->text(), QStringLiteral("São Paulo"));
  EXPECT_FALSE(aviso->isVisible());
  servidor_.script("/api/company/register", {409, R"({"message":"CNPJ já cadastrado"})"});
  // Counted just before the attempt: after the server's refusal the number must be the same and
  // the settings must hold no CNPJ, so the local set-up waits for the central's acceptance.
  const qint64 usuariosAntes = db_->firstIntValue("SELECT COUNT(*) FROM usuarios").value_or(-1);
  clicar(w<AppButton>(s, "cadastroCadastrar"));
  ASSERT_TRUE(waitUntil([&] { return !popup().isEmpty(); }));
  EXPECT_EQ(popup(), QStringLiteral("Não foi possível cadastrar|CNPJ já cadastrado"));
  EXPECT_EQ(db_->firstIntValue("SELECT COUNT(*) FROM usuarios").value_or(-1), usuariosAntes);
  EXPECT_TRUE(cfg_->obter("cnpj_cpf").isEmpty());
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->objectName() == "loginPopup") t->close();

  servidor_.clearScript("/api/company/register");
  clicar(w<AppButton>(s, "cadastroCadastrar"));
  QDialog* sucesso = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] {
        sucesso = s->findChild<QDialog*>("cadastroSucesso");
        return sucesso && sucesso->isVisible();
      },
      20000));
  bool mostraEmail = false;
  for (QLabel* l : sucesso->findChildren<QLabel*>()) mostraEmail = mostraEmail || l->text().contains("joana@loja.com");
  EXPECT_TRUE(mostraEmail);
  clicar(sucesso->findChild<AppButton*>("cadastroComecar"));
  ASSERT_EQ(s->viewMode(), LoginViewMode::login);
  EXPECT_EQ(w<QLineEdit>(s, "loginUsuario")->text(), QStringLiteral("Joana"));
  EXPECT_TRUE(sync_->chamadas.contains("contexto:11222333000181"));
  // The engine's double keeps 14 characters of the terminal's name, hence the cut word.
  EXPECT_TRUE(sync_->chamadas.contains("registrar:Terminal Princ"));
  EXPECT_EQ(s->nomeEmpresaExibido(), QStringLiteral("Mercadinho Bom Preço Ltda"));
  const DbRow empresa = db_->rawQuery("SELECT uf, codigo_uf_ibge, cidade, codigo_municipio_ibge FROM empresa").value(0);
  // The two columns are joined to check them together: the state "SP" and its IBGE code 35, the
  // same two digits that begin the city's code 3550308.
  EXPECT_EQ(empresa.value("uf").toString() + empresa.value("codigo_uf_ibge").toString(), QStringLiteral("SP35"));
  EXPECT_EQ(empresa.value("cidade").toString(), QStringLiteral("São Paulo"));
  EXPECT_EQ(empresa.value("codigo_municipio_ibge").toString(), QStringLiteral("3550308"));
  digitar(w<QLineEdit>(s, "loginSenha"), "abc123x");
  QTest::keyClick(w<QLineEdit>(s, "loginSenha"), Qt::Key_Return);
  EXPECT_TRUE(waitUntil([&] { return telaPdv_.has_value(); }, 15000));
}

// The start's update check waits for the screen's first paint, and is still made.
TEST_F(LoginScreenTest, TheStartsUpdateCheckIsMadeOnceTheScreenIsShown) {
  empresa();
  // refused at once on this machine: nothing leaves it
  cfg_->salvarTodas({{"atualizacao_servidor_url", "https://127.0.0.1:9"}});
  SystemUpdateService& u = SystemUpdateService::instance();
  // The update service is one object for the whole process, so what earlier tests left in it is
  // cleared before the screen opens and before changes are counted.
  u.redefinirParaTestes();
  int avisos = 0;
  const auto ligacao = QObject::connect(&u, &SystemUpdateService::changed, [&] { ++avisos; });
  abrir();
  EXPECT_TRUE(waitUntil([&] { return avisos > 0; })) << "a verificação da partida não foi feita";
  // The lambda holds a reference to avisos, a local variable, so the connection must end before
  // the test does; the service lives on and may signal again.
  QObject::disconnect(ligacao);
  // Waits for the check to end as well, so that its late answer cannot change the shared service's
  // state in the middle of a following test.
  EXPECT_TRUE(waitUntil([&] { return !u.estado().verificando; }));
}

// A newer version shows the badge and the alert; a verified package that is overdue asks
// once and is postponed by four hours whatever the answer; the shortcut button says what
// happened.
TEST_F(LoginScreenTest, UpdateNoticesAutomaticInstallAndThePointOfSaleShortcut) {
  empresa();
  int atalhos = 0;
  bool atalhoDa = false;
  // Set before abrir(), which applies it. The captures are by reference, so atalhoDa is read at
  // each click: false makes the first attempt fail, and turning it to true later makes the second
  // succeed on the same screen.
  ajustar_ = [&](LoginScreen::Dependencies& d) {
    d.criarAtalhoPdv = [&](QObject*, std::function<void(bool)> done) {
      ++atalhos;
      done(atalhoDa);
    };
  };
  SystemUpdateService& u = SystemUpdateService::instance();
  u.redefinirParaTestes();
  auto* s = abrir();
  EXPECT_FALSE(w(s, "loginBadgeAtualizacao")->isVisible());
  EXPECT_FALSE(w(s, "loginAlertaAtualizacao")->isVisible());

  // The state is taken as a copy, changed, and given back whole, which makes the service announce
  // it. The same copy is extended further down, so the new version stays in place when the package
  // is added.
  EstadoAtualizacao e = u.estado();
  e.atualizacaoDisponivel = true;
  e.versaoDisponivel = QStringLiteral("9.1.0");
  u.definirEstadoParaTestes(e);
  EXPECT_TRUE(w(s, "loginBadgeAtualizacao")->isVisible());
  EXPECT_EQ(w<QPushButton>(s, "loginBadgeAtualizacao")->text(), QStringLiteral("Nova Versão 9.1.0"));
  EXPECT_TRUE(w(s, "loginAlertaAtualizacao")->isVisible());
  EXPECT_EQ(w<QLabel>(s, "loginAlertaAtualizacaoTitulo")->text(), QStringLiteral("Nova Versão 9.1.0 Disponível!"));
  // not ready to install on its own: nothing asked
  QTest::qWait(30);
  EXPECT_FALSE(s->window()->findChild<QWidget*>(QStringLiteral("avisoInstalacaoAutomatica")));

  e.pacotePreparado = dir_.filePath("pacote.tar.gz");
  // The prepared package has to carry the same version as the one on offer; together with the
  // mandatory flag this makes the update ready to install by itself, and the question appears.
  e.versaoPacotePreparado = e.versaoDisponivel;
  e.obrigatoria = true;
  u.definirEstadoParaTestes(e);
  QWidget* aviso = nullptr;
  // The assignment is part of the retried condition, so aviso holds the dialog found by the last
  // try and can be used right after.
  QTRY_VERIFY((aviso = s->window()->findChild<QWidget*>(QStringLiteral("avisoInstalacaoAutomatica"))));
  saveScreenshot(aviso, QStringLiteral("login_aviso_instalacao"));
  u.definirEstadoParaTestes(e);  // a second notice is not stacked over the first
  EXPECT_EQ(s->window()->findChildren<QWidget*>(QStringLiteral("avisoInstalacaoAutomatica")).size(), 1);
  clicar(aviso->findChild<AppButton*>(QStringLiteral("avisoInstalacaoAdiar")));
  QTRY_VERIFY(!s->window()->findChild<QWidget*>(QStringLiteral("avisoInstalacaoAutomatica")));
  ASSERT_TRUE(u.estado().instalacaoAdiadaAte);
  // Four hours are 14400 seconds; asking for more than 14000 leaves 400 for the time that passes
  // between the answer and this check.
  EXPECT_GT(QDateTime::currentDateTime().secsTo(*u.estado().instalacaoAdiadaAte), 14000);
  EXPECT_FALSE(u.deveInstalarAutomaticamente());
  // The overlay page that carried the question has to go with it, or it would stay over the login
  // and take its clicks.
  EXPECT_FALSE(s->window()->findChild<QWidget*>(QStringLiteral("paginaSobreposta")));
  saveScreenshot(s->window(), QStringLiteral("login_atualizacao_disponivel"));

  w<QPushButton>(s, "loginCriarAtalhoPdv")->click();
  QTRY_VERIFY(avisoNaTela(QStringLiteral("Não foi possível criar o atalho.")));
  atalhoDa = true;
  w<QPushButton>(s, "loginCriarAtalhoPdv")->click();
  QTRY_VERIFY(avisoNaTela(QStringLiteral("Atalho \"Balcora - Caixa PDV\" criado na Área de Trabalho com sucesso!")));
  EXPECT_EQ(atalhos, 2);
  // Gives the shared service back in its initial state, so the version made up here is not offered
  // in the tests that follow.
  u.redefinirParaTestes();
}

// The notice counts down and answers "install" when nobody answers; Esc postpones.
TEST(AvisoInstalacaoAutomaticaTest, CountsDownToInstallAndEscPostpones) {
  QWidget janela;
  janela.resize(900, 600);
  janela.show();
  std::optional<bool> resposta;
  // The last argument is the length of one counted second in milliseconds. At 10 the thirty
  // seconds of the text run out in about 300 ms, well within the time the retried checks allow.
  auto* d = AvisoInstalacaoAutomatica::abrir(
      &janela, QStringLiteral("9.1.0"), [&](bool r) { resposta = r; }, 10);
  auto* texto = d->findChild<QLabel*>(QStringLiteral("avisoInstalacaoTexto"));
  ASSERT_TRUE(texto);
  EXPECT_EQ(texto->text(), AvisoInstalacaoAutomatica::texto(QStringLiteral("9.1.0"), 30));
  // The space and "em" before the digit keep 11 and 21 from matching, so this waits for the real
  // last second before the answer.
  QTRY_VERIFY(texto->text().contains(QStringLiteral(" em 1 segundos")));
  QTRY_VERIFY(resposta.has_value());
  EXPECT_TRUE(*resposta);

  resposta.reset();
  // With a step of 60000 ms the countdown does not move during the test, so the answer can come
  // only from the Escape key.
  d = AvisoInstalacaoAutomatica::abrir(
      &janela, QStringLiteral("9.1.0"), [&](bool r) { resposta = r; }, 60000);
  QTest::keyClick(d, Qt::Key_Escape);
  QTRY_VERIFY(resposta.has_value());
  EXPECT_FALSE(*resposta);
}

// Every view of the first start with fields: Enter past its last field goes to the view's act
// (a primary button), never to a "Cancelar" or "Voltar" laid before it, whose next Enter would
// throw away what was typed.
TEST_F(LoginScreenTest, EachFirstStartViewsLastFieldLeadsToItsAct) {
  auto* s = abrir();
  QStringList falhas;
  int comCampos = 0;
  // Goes through every view there is, so one added to kLoginViews is covered without touching the
  // test. Failures are collected and reported together, and one run names each view that breaks
  // the rule.
  for (const LoginViewMode modo : kLoginViews) {
    s->setViewMode(modo);
    QTest::qWait(30);
    QList<QWidget*> campos;
    // in the order the keys take: the view orders them by its layout as it shows
    AppKeyboardNavigation::orderFocusByLayout(s);
    QWidget* w = s;
    // The focus chain is a ring that normally leads back to the screen, where the walk ends. The
    // limit of 2000 steps stops it should the ring not come round.
    for (int i = 0; i < 2000; ++i) {
      w = w->nextInFocusChain();
      if (!w || w == s) break;
      // Views already visited stay in the chain as hidden widgets, so the visibility test is what
      // keeps the fields of other views out of this one's list.
      if (s->isAncestorOf(w) && w->isVisible() && w->isEnabled() && AppKeyboardNavigation::isField(w) &&
          !campos.contains(w))
        campos << w;
    }
    // A view without fields has no last field to leave and is not counted.
    if (campos.isEmpty()) continue;
    ++comCampos;
    QWidget* ultimo = campos.last();
    // Asks the navigation itself where Enter would go, without pressing it, so no view's act is
    // carried out. A null answer or a widget that is not one of the kit's buttons makes the cast
    // below give null, and it is reported as a failure too.
    QWidget* destino = AppKeyboardNavigation::findNextPastField(ultimo);
    auto* botao = qobject_cast<AppButton*>(destino);
    if (!botao || botao->buttonEmphasis() != AppButtonEmphasis::primary)
      falhas << QStringLiteral("vista %1: depois de %2 o Enter vai a %3")
                    .arg(static_cast<int>(modo))
                    .arg(ultimo->objectName(), destino ? destino->objectName() + QLatin1Char(' ') +
                                                             QString::fromLatin1(destino->metaObject()->className())
                                                       : QStringLiteral("nada"));
  }
  // Guards against a test that passes because it found nothing: if fields were no longer
  // recognised, every view would be skipped and the list of failures would stay empty.
  EXPECT_GE(comCampos, 3);
  EXPECT_TRUE(falhas.isEmpty()) << falhas.join(QLatin1Char('\n')).toStdString();
}
