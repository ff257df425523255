// The users, access-profile and connected-users screens and the own-profile page on a
// real SQLite file; each test also saves a picture of what it shows.
#include <gtest/gtest.h>

#include "core/navigation/app_keyboard_navigation.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include "applied_theme.h"
#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/security/password_security_service.h"
#include "core/storage/app_storage_service.h"
#include "core/utils/date_formatter.h"
#include "core/widgets/app_overlay_dialog.h"
#include "models/session/auth_session_model.h"
#include "providers/configuracao_provider.h"
#include "providers/monitor_usuarios_provider.h"
#include "providers/usuario_provider.h"
#include "repositories/cargo_repository.h"
#include "repositories/usuario_repository.h"
#include "screens/admin_shared_widgets/operator_switch_dialog.h"
#include "screens/configuracoes/monitor_usuarios/monitor_usuarios_screen.h"
#include "screens/usuarios/meu_perfil_screen.h"
#include "screens/usuarios/perfis_acesso_screen.h"
#include "screens/usuarios/usuarios_screen.h"
#include "services/auth/politica_senha.h"
#include "services/auth/porta_de_senha.h"
#include "services/session/session_manager_service.h"
#include "test_paths.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"
#include "widgets/list/app_data_table.h"

namespace {

// Waits for a condition while the event loop runs; a miss is a test failure (the QTest
// waiting macros only return silently under this runner).
template <typename F>
bool esperarAte(F cond, int ms) {
  // The condition is tested before the clock, so one that already holds returns at once, and one
  // that comes true during the last wait still counts even if the limit has just passed.
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    if (t.elapsed() > ms) return false;
    QTest::qWait(10);
  }
  return true;
}

// Pictures go to the build directory under fixed names, so a later run replaces them and the
// source tree stays untouched.
QString foto(const char* nome) { return QDir(QStringLiteral(BALCORA_BINARY_DIR)).filePath(QString::fromLatin1(nome)); }

// Gives each test its own database copy in a temporary directory and a fresh pair of providers.
// The database helper, the session manager and the audit context are shared by the whole process,
// so SetUp and TearDown have to bring them back to a known state, or one test's login would show
// in the next.
class UsuariosTelasTest : public ::testing::Test {
 protected:
  // Armed in SetUp on the open database and checked in TearDown, so a test need not call it. It
  // has to be checked before the database is closed.
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    AuditContext::clear();
    // Everything after this line reads through DatabaseHelper, so the copy must be in place before
    // the guard is armed and the providers are built.
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    // what the screens write once the test's window shows reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    config_ = std::make_unique<ConfiguracaoProvider>();
    config_->carregarConfiguracoes();
    usuarios_ = std::make_unique<UsuarioProvider>();
    // The session manager outlives the fixture; a session left by an earlier test in the same
    // process would otherwise still be running here.
    SessionManagerService::instance().encerrarSessao();
  }
  void TearDown() override {
    // The order matters. Background work ends first, then the events it posted are delivered while
    // the providers still exist, then the providers go, then the guard looks at the database, and
    // only then is the file closed. Dropping the providers earlier could leave a late result with
    // nothing to land on.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    usuarios_.reset();
    config_.reset();
    guarda_.verificar();
    DatabaseHelper::instance().close();
    AuditContext::clear();
  }
  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }
  // A query that yields no value comes back as -1, so it cannot pass for an expected count of 0.
  qint64 count(const QString& sql, const QVariantList& a = {}) { return db()->firstIntValue(sql, a).value_or(-1); }
  // Selects the first administrator in the repository's list directly, without a password. If
  // there is none, the failure is recorded but the test goes on with a blank model, because
  // ADD_FAILURE does not stop it.
  UsuarioModel entrarComoAdmin() {
    const auto todos = UsuarioRepository().getAll();
    for (const UsuarioModel& u : todos)
      if (u.isAdmin) {
        usuarios_->selecionarUsuarioDireto(u);
        return u;
      }
    ADD_FAILURE() << "no administrator seeded";
    return {};
  }
  // Searches the widgets of the whole application and not just the screen's children, because a
  // message may sit in a window of its own. Hidden labels are passed over, and a part of the text
  // is enough.
  bool popupCom(const QString& texto) {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* l = qobject_cast<QLabel*>(w); l && l->isVisible() && l->text().contains(texto)) return true;
    return false;
  }

  // Removes the directory when the fixture is destroyed, which comes after TearDown has closed the
  // database file inside it.
  QTemporaryDir dir_;
  std::unique_ptr<ConfiguracaoProvider> config_;
  std::unique_ptr<UsuarioProvider> usuarios_;
};

}  // namespace

// Checks the text rules that need no database, which is why it stands outside the fixture.
TEST(UsuariosRegras, InitialsAndKindOfProfile) {
  // Two words give their first letters, one word gives its first two, and a name without a letter
  // falls back to "US". Double spaces make no empty word: "Ana  Paula" is "AP". A bracket is
  // skipped: "Admin (Loja)" below gives "AL", not "A(".
  const struct {
    const char* nome;
    const char* esperado;
  } iniciais[] = {{"Maria Clara Souza", "MC"},
                  {"joão", "JO"},
                  {"x", "X"},
                  {"   ", "US"},
                  {"Ana  Paula", "AP"},
                  {"Administrador (Demonstração)", "AD"},
                  {"( )", "US"}};
  for (const auto& c : iniciais) EXPECT_EQ(UsuariosRegras::iniciais(QString::fromUtf8(c.nome)), c.esperado) << c.nome;
  EXPECT_EQ(MeuPerfilScreen::iniciais(QStringLiteral("Admin (Loja)")), "AL");  // the same rule on the own page
  // The id is looked at as well as the name: "role-admin" is ADMIN even when called "Qualquer".
  // With another id the name decides, and a name that fits no known kind gives CUSTOM.
  EXPECT_EQ(UsuariosRegras::tipoDoPerfil("role-x", "Gestão Financeira"), "GERENTE");
  EXPECT_EQ(UsuariosRegras::tipoDoPerfil("role-x", "Caixa Noturno"), "OPERADOR");
  EXPECT_EQ(UsuariosRegras::tipoDoPerfil("role-admin", "Qualquer"), "ADMIN");
  EXPECT_EQ(UsuariosRegras::tipoDoPerfil("role-x", "Conferência"), "CUSTOM");
  // The limit is 20 characters: an id of exactly 20 is shown whole, one of 21 is cut to 20 and
  // gets the dots.
  EXPECT_EQ(MonitorUsuariosScreen::textoSessaoId(QString(20, u'a')), "Sessão: " + QString(20, u'a'));
  EXPECT_EQ(MonitorUsuariosScreen::textoSessaoId(QString(21, u'a')), "Sessão: " + QString(20, u'a') + "...");
}

// A password outside the rule (6 characters or more, letters and numbers) is refused by the
// form and by the service under it, whatever the form let through; nothing is written.
TEST_F(UsuariosTelasTest, AShortOrPlainPasswordIsRefusedAndNothingIsSaved) {
  struct Caso {
    const char* senha;
    const char* motivo;
  };
  // An empty reason means the password is accepted. "1" breaks both the length and the
  // letters-and-numbers rule and gets the length message, so length is checked first. "Senha123"
  // satisfies both and is still refused, for being common.
  const Caso casos[] = {{"1", "A nova senha deve ter no mínimo 6 caracteres."},
                        {"abc12", "A nova senha deve ter no mínimo 6 caracteres."},
                        {"abcdef", "A senha deve conter letras e números."},
                        {"123456", "A senha deve conter letras e números."},
                        {"Senha123", "Esta senha é comum demais. Escolha outra senha."},
                        {"abc123", ""}};
  for (const Caso& c : casos) {
    EXPECT_EQ(PoliticaSenha::erro(QString::fromUtf8(c.senha)), QString::fromUtf8(c.motivo)) << c.senha;
    // Tests the first character of the reason, so only the refused rows are also tried against the
    // hashing call, which must throw rather than return a hash.
    if (*c.motivo) {
      EXPECT_THROW(PoliticaSenha::hashNovaSenha(QString::fromUtf8(c.senha)), AppException) << c.senha;
    }
  }
  EXPECT_TRUE(PoliticaSenha::hashNovaSenha(QStringLiteral(" abc123 ")).startsWith(QStringLiteral("$argon2id$")));

  entrarComoAdmin();
  UsuariosScreen s({usuarios_.get(), config_.get()});
  s.resize(1280, 800);
  s.show();
  QTest::qWait(50);
  s.abrirNovo();
  UsuarioFormPage* f = s.formulario();
  ASSERT_TRUE(f);
  f->campoNome()->setText("Caio Curto");
  f->campoLogin()->setText("caio");
  // One character is too short, so this save must leave both the table and the form as they were.
  // The same form then saves with "caio2026", which shows that a refusal does not block a
  // corrected attempt.
  f->campoSenha()->setText("1");
  f->salvar();
  EXPECT_TRUE(s.formulario());  // stays open with what was typed
  EXPECT_EQ(count("SELECT COUNT(*) FROM usuarios WHERE login = 'caio'"), 0);
  f->campoSenha()->setText("caio2026");
  f->salvar();
  EXPECT_EQ(count("SELECT COUNT(*) FROM usuarios WHERE login = 'caio' AND password_hash LIKE '$argon2id$%'"), 1);
}

// The profile cards are reached by Tab and chosen with Space, as the fields are.
TEST_F(UsuariosTelasTest, TabReachesTheProfileCardsAndSpaceChoosesOne) {
  entrarComoAdmin();
  UsuariosScreen s({usuarios_.get(), config_.get()});
  s.resize(1280, 800);
  s.show();
  s.activateWindow();
  QTest::qWait(50);
  s.abrirNovo();
  UsuarioFormPage* f = s.formulario();
  ASSERT_TRUE(f);
  // The profile already chosen is remembered so that the walk looks for a different card; pressing
  // Space on the chosen one would prove nothing.
  const std::optional<QString> antes = f->perfilSelecionado();
  f->campoNome()->setFocus(Qt::TabFocusReason);
  QWidget* cartao = nullptr;
  // Sixty presses are the limit: if the focus only circles among other widgets, the loop ends and
  // the assertion after it reports the missing card.
  for (int i = 0; i < 60 && !cartao; ++i) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_TRUE(w);
    if (w->objectName() == QLatin1String("cartaoPerfil") && w->property("perfilId").toString() != antes.value_or(""))
      cartao = w;
    else
      QTest::keyClick(w, Qt::Key_Tab);
  }
  ASSERT_TRUE(cartao) << "Tab never reached a profile card";
  const QString escolhido = cartao->property("perfilId").toString();
  QTest::keyClick(cartao, Qt::Key_Space);
  ASSERT_TRUE(esperarAte([&] { return f->perfilSelecionado().value_or("") == escolhido; }, 1000));
}

// "Novo Usuário" walked by Enter from the name, each value typed at once after the key that reached
// its field: the walk passes the profile cards to the save, whose Enter stores the user with the
// profile the form showed, once.
TEST_F(UsuariosTelasTest, TheNewUserWalkedByEnterEndsOnTheSaveWithTheProfileShown) {
  entrarComoAdmin();
  UsuariosScreen s({usuarios_.get(), config_.get()});
  s.resize(1280, 800);
  s.show();
  s.activateWindow();
  // QApplication::focusWidget() only answers for the active window, so the walk cannot start
  // before the window has become active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
  s.abrirNovo();
  UsuarioFormPage* f = s.formulario();
  ASSERT_TRUE(f);
  const QString perfil = f->perfilSelecionado().value_or("");
  ASSERT_FALSE(perfil.isEmpty());
  // Keyed by the inner input and not by the field around it, because the input is the widget that
  // holds the focus and is compared in the loop.
  const QHash<QWidget*, QString> valores{{f->campoNome()->input(), QStringLiteral("Beatriz Lima")},
                                         {f->campoLogin()->input(), QStringLiteral("bia")},
                                         {f->campoSenha()->input(), QStringLiteral("segredo1")}};
  f->campoNome()->input()->setFocus(Qt::TabFocusReason);
  QStringList caminho;
  QWidget* w = nullptr;
  // The walk ends at the first widget that is not a field. The limit of 20 stops a walk that goes
  // round in circles, and the path collected on the way is printed when an assertion fails.
  for (int i = 0; i < 20; ++i) {
    w = QApplication::focusWidget();
    ASSERT_TRUE(w && f->isAncestorOf(w)) << caminho.join(QStringLiteral(" > ")).toStdString();
    caminho << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    if (!AppKeyboardNavigation::isField(w)) break;
    if (valores.contains(w)) QTest::keyClicks(w, valores.value(w));
    QTest::keyClick(w, Qt::Key_Return);
    // Lets a focus move that was only queued by the key take place before the next widget is read.
    QTest::qWait(20);
  }
  const std::string visto = caminho.join(QStringLiteral(" > ")).toStdString();
  ASSERT_EQ(w ? w->objectName() : QString(), QStringLiteral("footerSave")) << visto;
  EXPECT_EQ(f->perfilSelecionado().value_or(""), perfil) << visto;
  // Nothing may be stored yet: an Enter inside a field has to move on and not save.
  EXPECT_EQ(count("SELECT COUNT(*) FROM usuarios WHERE login = 'bia'"), 0) << visto;
  QTest::keyClick(w, Qt::Key_Return);
  ASSERT_TRUE(esperarAte([&] { return count("SELECT COUNT(*) FROM usuarios WHERE login = 'bia'") == 1; }, 3000));
  // This counts every profile the user holds and the next query only the expected one. Both giving
  // 1 means exactly one profile, and the right one.
  EXPECT_EQ(count("SELECT COUNT(*) FROM user_roles ur JOIN usuarios u ON u.id = ur.user_id WHERE u.login = 'bia'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM user_roles ur JOIN usuarios u ON u.id = ur.user_id WHERE u.login = 'bia' "
                  "AND ur.role_id = ?",
                  {perfil}),
            1)
      << visto;
}

// Create, then fail on a duplicate login (the form stays open with what was typed),
// then inactivate; the list and the summary follow.
TEST_F(UsuariosTelasTest, UsersAreCreatedEditedAndFailuresKeepTheForm) {
  const AppliedTheme theme;  // as the running program shows it
  entrarComoAdmin();
  UsuariosScreen s({usuarios_.get(), config_.get()});
  s.resize(1280, 800);
  s.show();
  QTest::qWait(50);
  s.abrirNovo();
  ASSERT_TRUE(s.formulario());
  UsuarioFormPage* f = s.formulario();
  EXPECT_EQ(f->tipo(), "OPERADOR");
  EXPECT_EQ(f->perfilSelecionado().value_or(""), "role-operador-caixa");
  // A save on the untouched form must write nothing and keep the form usable, since the same
  // pointer is filled in next.
  f->salvar();  // nothing typed
  EXPECT_EQ(count("SELECT COUNT(*) FROM usuarios WHERE login = 'bia'"), 0);
  f->campoNome()->setText("Beatriz Lima");
  // Typed with a capital and looked up below as "bia": the login is stored in lower case.
  f->campoLogin()->setText("Bia");
  f->campoSenha()->setText("segredo1");
  // An e-mail of spaces only counts as no e-mail and has to reach the row as NULL.
  f->campoEmail()->setText("   ");
  f->salvar();
  const auto bia = UsuarioRepository().getAll();
  ASSERT_EQ(count("SELECT COUNT(*) FROM usuarios WHERE login = 'bia'"), 1);
  // Besides the e-mail, this checks that the default cashier profile limits the user to the point
  // of sale, and that the password is kept only as a hash, with the plain column left empty.
  EXPECT_EQ(count("SELECT COUNT(*) FROM usuarios WHERE login = 'bia' AND email IS NULL AND somente_pdv = 1 AND "
                  "password_hash LIKE '$argon2id$%' AND (senha IS NULL OR senha = '')"),
            1);
  QTest::qWait(300);
  EXPECT_FALSE(s.formulario());  // the success closes the form

  s.abrirNovo();
  f = s.formulario();
  f->campoNome()->setText("Outra Bia");
  f->campoLogin()->setText("bia");
  // This password satisfies the rule, so the login already taken is the only thing that can make
  // the save fail.
  f->campoSenha()->setText("outra123");
  f->salvar();
  EXPECT_TRUE(s.formulario());
  EXPECT_EQ(f->campoNome()->text(), "Outra Bia");
  EXPECT_TRUE(popupCom("Não foi possível salvar o usuário: "));
  // A failed save leaves the form open, so it has to be closed here before the list is searched.
  s.fecharFormulario();

  // The query is the name of the profile, not a name or login, so the search has to look at that
  // column too.
  s.setBusca("operador de caixa");
  const auto linhas = s.linhasVisiveis();
  ASSERT_FALSE(linhas.isEmpty());
  s.setBusca({});
  s.resize(1280, 760);
  QTest::qWait(2500);  // the success toast has gone
  EXPECT_TRUE(s.grab().save(foto("usuarios_screen.png")));

  UsuarioModel editada;
  // Read from the provider's list and not from the table, so the provider must already know the
  // new user; if it did not, editada would stay a blank record.
  for (const auto& u : usuarios_->usuarios())
    if (u.login == "bia") editada = u;
  s.abrirEdicao(editada);
  f = s.formulario();
  // The stored password is never shown in the form. Saving with the field empty must leave a hash
  // in the row, which the second count below checks.
  EXPECT_TRUE(f->campoSenha()->text().isEmpty());
  f->ativo()->setChecked(false);
  f->salvar();
  EXPECT_EQ(count("SELECT COUNT(*) FROM usuarios WHERE login = 'bia' AND ativo = 0"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM usuarios WHERE login = 'bia' AND password_hash LIKE '$argon2id$%'"), 1);
  ASSERT_TRUE(esperarAte([&] { return !s.formulario(); }, 2000));

  s.abrirEdicao(editada);
  ASSERT_TRUE(s.formulario());
  s.resize(1280, 1450);
  QTest::qWait(150);
  EXPECT_TRUE(s.grab().save(foto("usuario_form.png")));
}

// Starts with the focus on the tab bar, so F2 has to work from a widget outside the user list.
TEST_F(UsuariosTelasTest, F2FromTheTabsOpensTheFormAndTheNameTakesWhatIsTyped) {
  entrarComoAdmin();
  UsuariosScreen s({usuarios_.get(), config_.get()});
  s.resize(1366, 768);
  s.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
  auto* barra = s.findChild<QTabBar*>();
  ASSERT_NE(barra, nullptr);
  barra->setFocus();
  QTest::keyClick(barra, Qt::Key_F2);
  ASSERT_TRUE(esperarAte([&] { return s.formulario() != nullptr; }, 2000));
  // The form may give the focus to the name a little after it opens, hence the retry. The focus is
  // expected on the input inside the field, not on the field itself.
  QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() == s.formulario()->campoNome()->input(), 2000);
  // The keys go to whatever holds the focus rather than to the name field directly, so text
  // landing elsewhere shows up in the next check.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Ana Caixa"));
  EXPECT_EQ(s.formulario()->campoNome()->text(), QStringLiteral("Ana Caixa"));
}

// "Último acesso" is what the login stored in the row (the login's own test checks the
// write): the logged-in administrator's shows that time, a user who never logged in "Nunca".
TEST_F(UsuariosTelasTest, LastAccessShowsWhatTheLoginStored) {
  const UsuarioModel admin = entrarComoAdmin();
  // Ninety seconds back always falls in an earlier minute, so even a display without seconds would
  // differ from the present time if the screen used the clock instead of the row.
  const QDateTime quando = QDateTime::currentDateTime().addSecs(-90);
  {
    // as the login stored it
    const EscopoDeOperacao login = EscopoDeOperacao::sistema(QStringLiteral("login"));
    // Written under a system operation scope, which the braces end before the next user is saved
    // and the screen is built.
    db()->rawUpdate("UPDATE usuarios SET ultimo_acesso = ? WHERE id = ?",
                    {quando.toString(Qt::ISODateWithMs), admin.id});
  }
  usuarios_->salvarUsuario(UsuarioModel({}, "Nunca Entrou", "nunca", "", "Caixa", false), QStringLiteral("nunca-1"));
  UsuariosScreen s({usuarios_.get(), config_.get()});
  s.resize(1280, 800);
  s.show();
  ASSERT_TRUE(esperarAte([&] { return s.tabela()->items().size() >= 2; }, 3000));
  // Keyed by login so that the order of the table does not matter.
  QMap<QString, QString> ultimo;
  for (const QVariantMap& l : s.tabela()->items())
    ultimo.insert(l.value("login").toString(), l.value("ultimo").toString());
  EXPECT_EQ(ultimo.value(admin.login), DateFormatter::formatDateTime(quando));
  EXPECT_EQ(ultimo.value("nunca"), QStringLiteral("Nunca"));
}

// Three rows are written that differ in company: the user's own, none, and another one. Only the
// first may be listed.
TEST_F(UsuariosTelasTest, AuditTabShowsOnlyThisCompany) {
  const UsuarioModel admin = entrarComoAdmin();
  // The tab below is given the administrator's company id as it stands, even when empty, so it has
  // to arrive at the same fallback company as the row stored here.
  const QString empresa = admin.empresaId.isEmpty() ? "empresa-principal" : admin.empresaId;
  {
    // the trail is only added to: the test's own rows replace it as its preparation
    const auto preparo = preparoDoTeste();
    db()->execute("DELETE FROM audit_logs");
    // The id also builds the event name, so the row "minha" is recognised below as "evento.minha".
    // A null QVariant stores NULL in the column.
    auto linha = [this](const QString& id, const QVariant& empresa, const QVariant& motivo) {
      db()->insert("audit_logs", {{"id", id},
                                  {"evento", "evento." + id},
                                  {"empresa_id", empresa},
                                  {"motivo", motivo},
                                  {"criado_em", "2026-01-01T10:00:00.000Z"}});
    };
    // The reason is an empty string and not NULL, so the line checked below still shows "Motivo: "
    // with nothing after it. The row names no user, which is shown as "Sistema".
    linha("minha", empresa, QString(""));
    linha("global", QVariant(), QVariant());
    linha("alheia", "outra-empresa", QVariant());
  }
  UsuariosAuditoriaTab tab(admin.empresaId);
  // The tab loads in the background; its records are only complete once carregando() is false.
  ASSERT_TRUE(esperarAte([&] { return !tab.carregando(); }, 3000));
  QStringList eventos;
  for (const auto& r : tab.registros()) eventos << r.evento();
  eventos.sort();
  // a row without a company (written before every row carried one) belongs to none
  EXPECT_EQ(eventos, QStringList({"evento.minha"}));
  for (const auto& r : tab.registros())
    if (r.evento() == "evento.minha") {
      EXPECT_EQ(UsuariosAuditoriaTab::linhaUsuario(r), "Usuário: Sistema • Motivo: ");
    }
}

// A card with no stored profile opens the form on its transient record; saving stores
// exactly the selected codes with the limits.
TEST_F(UsuariosTelasTest, ProfileFormStoresTheSelectedCodesAndLimits) {
  const AppliedTheme theme;  // as the running program shows it
  {
    // the system's "Consulta" not stored yet: its card stands on a record of its own
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    // The permission rows point to the role, so they go first and no row is left naming a role
    // that is gone.
    db()->execute("DELETE FROM role_permissions WHERE role_id = 'role-consulta'");
    db()->execute("DELETE FROM roles WHERE id = 'role-consulta'");
  }
  PerfisAcessoScreen s;
  s.resize(1280, 800);
  s.show();
  s.setBusca("caixa");
  // These are positions in the full list of cards, not rows on the screen. A card keeps its
  // position while others are hidden, so the number can be passed to perfilDoCartao and
  // abrirEdicao.
  EXPECT_EQ(s.cartoesVisiveis(), QList<int>({4, 7, 8}));
  s.setBusca("relatorios");
  EXPECT_TRUE(s.cartoesVisiveis().isEmpty());
  s.setBusca({});
  QTest::qWait(100);
  EXPECT_TRUE(s.grab().save(foto("perfis_acesso_screen.png")));

  // Starts as true, the opposite of what is expected, so the check passes only if the call really
  // wrote false.
  bool vinculado = true;
  EXPECT_EQ(s.perfilDoCartao(2, &vinculado).id, "role-consulta");
  EXPECT_FALSE(vinculado);
  s.abrirEdicao(2);
  PerfilAcessoFormPage* f = s.formulario();
  ASSERT_TRUE(f);
  QStringList textos;
  for (auto* c : f->camposLimite()) textos << c->text();
  // written as Brazilians write numbers, and read back so
  EXPECT_EQ(textos, QStringList({"5,00", "5,00", "500,00", "1.000,00", "1.000.000,00", "30"}));
  // The search in the form only narrows what is displayed; the permissions are then toggled by
  // their code and by their module.
  f->setBusca("estoque");
  f->alternar("PDV_VIEW");
  f->alternarModulo("ESTOQUE");
  // "PDV_VIEW" plus at least one code of the stock module. The exact set is kept and compared with
  // what the repository returns after the save.
  const QStringList escolhidas = f->selecionadas();
  EXPECT_GE(escolhidas.size(), 2);
  // typed as the user types them: a comma in the discount, the refund ceiling's digits
  for (const auto& [campo, teclas] : {std::pair{0, "5,5"}, std::pair{4, "4567"}}) {
    // The default is selected and erased first, or the typed keys would be added to it. The two
    // fields read keys differently: in field 0 the comma is typed, so "5,5" stays as it is; in
    // field 4 the digits fill up from the cents, so "4567" becomes "45,67".
    QLineEdit* e = f->camposLimite()[campo]->input();
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, QString::fromLatin1(teclas));
  }
  EXPECT_EQ(f->camposLimite()[0]->text(), "5,5");
  EXPECT_EQ(f->camposLimite()[4]->text(), "45,67");
  s.resize(1280, 1700);
  QTest::qWait(150);
  EXPECT_TRUE(s.grab().save(foto("perfil_acesso_form.png")));
  f->salvar();
  const auto salvo = CargoRepository().getById("role-consulta");
  ASSERT_TRUE(salvo.has_value());
  EXPECT_EQ(salvo->nome, "Consulta");
  EXPECT_TRUE(salvo->isSystem);
  EXPECT_EQ(salvo->permissionCodes, QSet<QString>(escolhidas.begin(), escolhidas.end()));
  // The limits are stored in different units. The refund ceiling is held in cents, so 45,67
  // becomes 4567, while the supply limit is held in whole currency, so the untouched 1.000,00
  // becomes 1000.
  EXPECT_EQ(salvo->parametros.value("max_refund_cents").toLongLong(), 4567);
  EXPECT_DOUBLE_EQ(salvo->parametros.value("max_item_discount_percent").toDouble(), 5.5);
  EXPECT_DOUBLE_EQ(salvo->parametros.value("max_supply_amount").toDouble(), 1000);
  // Saving a profile that was not stored before counts as a creation and is written to the audit
  // trail exactly once.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE entidade_id = 'role-consulta' AND evento = 'perfil.criado'"),
            1);
}

// Profiles stored beyond the system's nine are listed and found, and every figure is the stored one.
TEST_F(UsuariosTelasTest, StoredProfilesAreListedWithTheirStoredActionsAndUsers) {
  const AppliedTheme theme;
  {
    const auto preparo = preparoDoTeste();
    for (const auto& [id, nome] : {std::pair{"role-conf", "Conferência Noturna"}, std::pair{"role-rh", "RH Filial"}}) {
      CargoModel c;
      c.id = QString::fromLatin1(id);
      c.nome = QString::fromUtf8(nome);
      c.descricao = QStringLiteral("Perfil da loja");
      // Only "role-rh" is inactive, and it is what the third figure counts further down.
      c.ativo = c.id != "role-rh";
      // Two codes for each profile, which is the number of actions the card has to show.
      CargoRepository().save(c, QSet<QString>{QStringLiteral("PDV_VIEW"), QStringLiteral("STOCK_VIEW")});
    }
    const QString usuario = db()->rawQuery("SELECT id FROM usuarios LIMIT 1").first().value("id").toString();
    // The user may already hold another profile. The new one is added to it, so the fourth figure
    // must still count that person once.
    db()->execute(QStringLiteral("INSERT INTO user_roles (user_id, role_id) VALUES ('%1', 'role-conf')").arg(usuario));
  }
  // Counted before the screen is built, so the card is compared with the stored number and not
  // with a number fixed in the test.
  const qint64 caixas =
      count("SELECT COUNT(*) FROM user_roles ur JOIN roles r ON r.id = ur.role_id WHERE r.nome = 'Operador de Caixa'");

  PerfisAcessoScreen s;
  s.resize(1366, 768);
  s.show();
  // Gives null when no card carries the name, so the callers assert on the result before reading
  // it.
  const auto cartao = [&s](const QString& nome) -> const PerfisAcessoScreen::Cartao* {
    for (const auto& c : s.cartoes())
      if (c.nome == nome) return &c;
    return nullptr;
  };
  ASSERT_EQ(s.cartoes().size(), PerfisAcessoScreen::cartoesDoSistema().size() + 2);
  const auto* conf = cartao(QStringLiteral("Conferência Noturna"));
  ASSERT_TRUE(conf);
  EXPECT_EQ(conf->acoes, 2);
  EXPECT_EQ(conf->usuarios, 1);
  const auto* operador = cartao(QStringLiteral("Operador de Caixa"));
  ASSERT_TRUE(operador);
  EXPECT_EQ(operador->usuarios, caixas);
  s.setBusca("noturna");
  ASSERT_EQ(s.cartoesVisiveis().size(), 1);
  bool vinculado = false;
  EXPECT_EQ(s.perfilDoCartao(s.cartoesVisiveis().first(), &vinculado).id, "role-conf");
  EXPECT_TRUE(vinculado);
  // Four texts in a fixed order: the first is the number of cards, the third the inactive
  // profiles, and the fourth the different users holding a profile, with deleted users left out.
  const QStringList f = s.figuras();
  ASSERT_EQ(f.size(), 4);
  EXPECT_EQ(f[0].toInt(), s.cartoes().size());
  EXPECT_EQ(f[2], "1");  // RH Filial
  EXPECT_EQ(f[3].toLongLong(),
            count("SELECT COUNT(DISTINCT ur.user_id) FROM user_roles ur JOIN usuarios u ON u.id = ur.user_id "
                  "WHERE u.deletado_em IS NULL"));
}

// Profiles are told apart by id: two stored under one name, and one named as a card of the
// system, each have their own row, found by the search, with the users of their own id.
TEST_F(UsuariosTelasTest, ProfilesSharingANameHaveARowEachWithTheirOwnUsers) {
  const AppliedTheme theme;
  {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    // The first two share a name. The third bears the name of the system's own "role-gerencia", so
    // neither pair can be told apart by name.
    for (const auto& [id, nome] :
         {std::pair{"role-noite-a", "Caixa Noturno"}, std::pair{"role-noite-b", "Caixa Noturno"},
          std::pair{"role-ger-loja", "Gerência"}}) {
      CargoModel c;
      c.id = QString::fromLatin1(id);
      c.nome = QString::fromUtf8(nome);
      c.descricao = QStringLiteral("Perfil da loja");
      CargoRepository().save(c, QSet<QString>{QStringLiteral("PDV_VIEW")});
    }
    // Two users go to "role-noite-b", one to "role-ger-loja" and none to "role-noite-a". Users
    // counted by name would give both night profiles 2 instead of 0 and 2.
    for (const auto& [usuario, perfil] : {std::pair{"u-ana", "role-noite-b"}, std::pair{"u-bia", "role-noite-b"},
                                          std::pair{"u-caio", "role-ger-loja"}}) {
      // arg() replaces every %1, so id, name and login are all the same text, such as "u-ana".
      db()->execute(QStringLiteral("INSERT INTO usuarios (id, nome, login, senha, cargo, ativo, permissoes_json, "
                                   "criado_em) VALUES ('%1', '%1', '%1', '', 'Caixa', 1, '{}', '2026-01-01')")
                        .arg(QString::fromLatin1(usuario)));
      db()->execute(QStringLiteral("INSERT INTO user_roles (user_id, role_id) VALUES ('%1', '%2')")
                        .arg(QString::fromLatin1(usuario), QString::fromLatin1(perfil)));
    }
  }
  const auto usuariosDe = [this](const QString& id) {
    return count("SELECT COUNT(*) FROM user_roles WHERE role_id = ?", {id});
  };

  PerfisAcessoScreen s;
  s.resize(1366, 768);
  s.show();
  // the rows as shown: name, then users, by the id each row stands for
  const auto linhas = [&s] {
    QMap<QString, QPair<QString, QString>> out;
    const QList<int> vis = s.cartoesVisiveis();
    for (int linha = 0; linha < s.tabela()->model()->rowCount(); ++linha)
      out.insert(s.perfilDoCartao(vis.at(linha)).id,
                 {s.tabela()->model()->cellText(linha, 0).section(QLatin1Char('\n'), 0, 0),
                  s.tabela()->model()->cellText(linha, 4)});
    return out;
  };
  EXPECT_EQ(s.cartoes().size(), PerfisAcessoScreen::cartoesDoSistema().size() + 3);
  auto todas = linhas();
  EXPECT_EQ(todas.size(), s.cartoes().size());
  for (const QString& id : {QStringLiteral("role-noite-a"), QStringLiteral("role-noite-b"),
                            QStringLiteral("role-ger-loja"), QStringLiteral("role-gerencia")}) {
    ASSERT_TRUE(todas.contains(id)) << id.toStdString();
    // The expected text is built from the stored links of that id, which also covers
    // "role-gerencia", whose users come from the database copy and are not known here.
    EXPECT_EQ(todas[id].second, QStringLiteral("%1 usuário(s)").arg(usuariosDe(id))) << id.toStdString();
  }
  EXPECT_EQ(todas["role-noite-b"].second, QStringLiteral("2 usuário(s)"));
  EXPECT_EQ(todas["role-ger-loja"].second, QStringLiteral("1 usuário(s)"));
  EXPECT_EQ(todas["role-ger-loja"].first, QStringLiteral("Gerência"));
  EXPECT_EQ(todas["role-gerencia"].first, QStringLiteral("Gerência"));

  s.setBusca("noturno");
  const auto achadas = linhas();
  // QMap returns its keys sorted, so the order of the rows on the screen plays no part.
  EXPECT_EQ(achadas.keys(), QStringList({"role-noite-a", "role-noite-b"}));
  EXPECT_EQ(achadas.value("role-noite-a").second, QStringLiteral("0 usuário(s)"));
  // each row opens its own profile
  const QList<int> vis = s.cartoesVisiveis();
  ASSERT_EQ(vis.size(), 2);
  QStringList abertos;
  for (int posicao : vis) {
    bool vinculado = false;
    abertos << s.perfilDoCartao(posicao, &vinculado).id;
    EXPECT_TRUE(vinculado);
  }
  abertos.sort();
  EXPECT_EQ(abertos, QStringList({"role-noite-a", "role-noite-b"}));
}

// Goes from loading through selection, the details, a forced logout without a reason and an empty
// search, on sessions written straight into the table.
TEST_F(UsuariosTelasTest, MonitorShowsSessionsSelectionAndEmptyState) {
  const AppliedTheme theme;  // as the running program shows it
  entrarComoAdmin();
  const QDateTime t = QDateTime::currentDateTime();
  // The sessions must belong to the company the monitor shows, so its id is taken from the
  // settings, with a fixed one when none is set.
  QString empresa = config_->todas().value("empresa_id").toString();
  if (empresa.isEmpty()) empresa = "empresa-principal";
  const struct {
    const char* id;
    const char* login;
    const char* nome;
    // Seconds since the last heartbeat and since the last activity. "s2" answered 10 seconds ago
    // but has been idle for 900, which is 15 minutes; "s3" was last heard from 10 minutes ago.
    int hb, at;
    const char* acao;
  } linhas[] = {{"s1", "caixa01", "Ana Souza", 5, 30, "Venda em andamento"},
                {"s2", "gerente", "Diego Rocha", 10, 900, "Relatório"},
                {"s3", "estoque", "Elisa Prado", 600, 700, "Aguardando"}};
  for (const auto& l : linhas) {
    AuthSessionModel s;
    s.id = l.id;
    s.empresaId = empresa;
    s.usuarioId = QStringLiteral("u-") + l.id;
    s.usuarioLogin = l.login;
    s.usuarioNome = l.nome;
    s.terminalId = QStringLiteral("T-") + l.id;
    s.terminalNome = QStringLiteral("DESKTOP-") + l.id;
    s.startedAt = t.addSecs(-7200);
    s.lastHeartbeatAt = t.addSecs(-l.hb);
    s.lastActivityAt = t.addSecs(-l.at);
    s.currentAction = l.acao;
    // other terminals' sessions, as their logins stored them
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    db()->insert("auth_sessions", s.toMap());
  }
  const qint64 antes = count("SELECT COUNT(*) FROM auth_sessions");  // the three and the admin's own login
  MonitorUsuariosProvider monitor;
  MonitorUsuariosScreen tela({&monitor, usuarios_.get(), config_.get()});
  tela.resize(1280, 900);
  tela.show();
  ASSERT_TRUE(esperarAte([&] { return monitor.sessions().size() == antes; }, 3000)) << monitor.sessions().size();
  EXPECT_EQ(count("SELECT COUNT(*) FROM auth_sessions"), antes);  // opening the monitor started nothing
  // The first call selects every session listed and the second, with all of them selected, clears
  // the selection.
  tela.alternarTodos();
  EXPECT_EQ(tela.selecionados().size(), antes);
  tela.alternarTodos();
  EXPECT_TRUE(tela.selecionados().isEmpty());
  tela.alternarSessao("s2");
  QTest::qWait(100);
  const QPixmap shot = tela.grab();
  EXPECT_TRUE(shot.save(foto("monitor_usuarios_screen.png")));

  QDialog* d = tela.mostrarDetalhes(monitor.sessions().first());
  ASSERT_TRUE(d);
  QTest::qWait(100);
  EXPECT_TRUE(d->grab().save(foto("monitor_sessao_detalhes.png")));
  d->close();

  QDialog* forcar = tela.mostrarForcarLogout(monitor.sessions().last());
  auto* motivo = forcar->findChild<QLineEdit*>("motivo");
  motivo->setText("   ");
  // The button is found by its text and clicked as a user would, so the check of the reason is the
  // dialog's own.
  for (auto* b : forcar->findChildren<QPushButton*>())
    if (b->text().contains("Forçar Logout")) b->click();
  EXPECT_TRUE(forcar->isVisible());  // a blank reason does nothing
  // A forced logout would leave a row in this table, so 0 shows that no order was given to the
  // session.
  EXPECT_EQ(count("SELECT COUNT(*) FROM session_commands"), 0);
  forcar->close();

  // A search nobody matches brings up the empty state, and with no session left to choose the
  // select-all box must be disabled.
  monitor.setSearchQuery("ninguém");
  QTest::qWait(50);
  EXPECT_TRUE(tela.findChild<QWidget*>("vazioSessoes"));
  auto* todos = tela.findChild<QCheckBox*>("selecionarTodos");
  ASSERT_TRUE(todos);
  EXPECT_FALSE(todos->isEnabled());
}

// The block dialog's drop-downs are passed by Enter with their choice kept, the dialog left open;
// the full history closed by Escape gives the keys back to its link, though the screen was built
// again while it was open, never to the side menu before the screen.
TEST_F(UsuariosTelasTest, MonitorDialogsPassTheirDropDownsAndGiveTheKeysBack) {
  const AppliedTheme theme;
  entrarComoAdmin();
  MonitorUsuariosProvider monitor;
  QWidget janela;
  auto* linha = new QHBoxLayout(&janela);
  // Created before the screen, so it comes first in the tab order, and focus that got lost could
  // end up here.
  auto* menu = new QPushButton(QStringLiteral("Menu"), &janela);
  linha->addWidget(menu);
  auto* pilha = new QStackedWidget(&janela);
  linha->addWidget(pilha, 1);
  auto* tela = new MonitorUsuariosScreen({&monitor, usuarios_.get(), config_.get()});
  pilha->addWidget(tela);
  janela.resize(1280, 900);
  janela.show();
  janela.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));

  QTest::qWait(200);  // the monitor's first load, which builds the screen again
  // A guarded pointer: if the walk closed and deleted the dialog, it turns null and the later
  // assertion fails, instead of the test reading freed memory.
  QPointer<QDialog> bloqueio = tela->mostrarBloquear();
  ASSERT_TRUE(bloqueio);
  bloqueio->activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == bloqueio; }));
  const QList<QComboBox*> listas = bloqueio->findChildren<QComboBox*>();
  ASSERT_EQ(listas.size(), 2);
  QList<int> escolhas;
  for (QComboBox* c : listas) escolhas << c->currentIndex();
  listas.first()->setFocus();
  // Each turn asserts that the focus is already on this drop-down, so Enter on the first has to
  // lead straight to the second.
  for (QComboBox* c : listas) {
    ASSERT_EQ(QApplication::focusWidget(), c)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nada");
    QTest::keyClick(c, Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), c) << "Enter left the keys on the drop-down";
  }
  EXPECT_TRUE(qobject_cast<AppButton*>(QApplication::focusWidget())) << "the walk ends on the dialog's buttons";
  for (int i = 0; i < listas.size(); ++i) EXPECT_EQ(listas[i]->currentIndex(), escolhas[i]);
  ASSERT_TRUE(bloqueio);
  EXPECT_TRUE(bloqueio->isVisible()) << "no button was pressed by the walk";
  bloqueio->reject();
  QCoreApplication::processEvents();

  // Looks the link up anew on every call, because building the screen again replaces its buttons.
  // A stored pointer would name the old one, and the visibility test passes over a button that is
  // no longer displayed.
  const auto link = [&]() -> AppButton* {
    for (AppButton* b : tela->findChildren<AppButton*>())
      if (b->label().startsWith(QStringLiteral("Ver histórico completo")) && b->isVisible()) return b;
    return nullptr;
  };
  ASSERT_TRUE(link());
  link()->setFocus();
  QTest::keyClick(link(), Qt::Key_Return);
  QPointer<QWidget> historico;
  // Polled, as the dialog may open only after the key press has been handled.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    historico = QApplication::activeModalWidget();
    return historico && historico != &janela;
  }));
  // the monitor's data changed meanwhile: the screen is built again under the dialog
  emit monitor.changed();
  for (int i = 0; i < 3; ++i) {
    // processEvents() alone does not carry out deleteLater() requests made at this level, so they
    // are sent explicitly. Several rounds are run because handling one event can post another;
    // afterwards the old link is really gone while the dialog is still open.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
  // Sent to the widget with the focus inside the dialog, as a real key would be, or to the dialog
  // itself when nothing in it has the focus.
  QTest::keyClick(historico->focusWidget() ? historico->focusWidget() : historico.data(), Qt::Key_Escape);
  // The dialog may be hidden or already deleted when it closes; the guarded pointer makes both
  // count as closed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !historico || !historico->isVisible(); }));
  QTest::qWait(20);
  // link() is evaluated after the rebuild, so the focus must be on the new button and not merely
  // on the one that opened the dialog.
  EXPECT_EQ(QApplication::focusWidget(), link())
      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nada");
}

TEST_F(UsuariosTelasTest, OwnProfilePhotoIsFramedSavedAndRemoved) {
  const AppliedTheme theme;  // as the running program shows it
  entrarComoAdmin();
  AppStorageService::Locations loc;
  QTemporaryDir dados;
  loc.centralDataDir = dados.filePath("central");
  // Every location lies inside a temporary directory, so photos are neither read from nor left in
  // the user's real folders.
  loc.currentDir = loc.appSupportDir = loc.documentsDir = loc.tempDir = dados.path();
  AppStorageService storage(loc);
  UsuarioFotoService fotos(storage);
  // Wider than high on purpose, so the square crop has something to cut.
  QImage img(800, 500, QImage::Format_RGB32);
  img.fill(QColor(0x4F, 0x46, 0xE5));
  const QString arquivo = dados.filePath("retrato.png");
  ASSERT_TRUE(img.save(arquivo));

  MeuPerfilScreen p(usuarios_.get(), config_.get(), [] {});
  // The photo service, the file choice and the framing are replaced from outside. No dialog then
  // waits for a user, and the framing calls done before it returns, so the change is already
  // pending when selecionarNovaFoto comes back.
  p.fotos = &fotos;
  p.escolherArquivo = [arquivo] { return arquivo; };
  p.enquadrar = [](const QString& f, std::function<void(std::optional<ProcessedAvatarResult>)> done) {
    QFile in(f);
    in.open(QIODevice::ReadOnly);
    done(UsuarioFotoService::processarERecortarQuadrado(in.readAll()));
  };
  p.resize(1100, 1400);
  p.show();
  EXPECT_FALSE(p.empresas().isEmpty());
  EXPECT_EQ(p.permissoes().size(), 10);
  QTest::keyClick(&p, Qt::Key_S, Qt::ControlModifier);  // nothing pending: nothing happens
  p.selecionarNovaFoto();
  ASSERT_TRUE(p.alteracaoPendente());
  QTest::qWait(100);
  EXPECT_TRUE(p.grab().save(foto("meu_perfil_screen.png")));
  QTest::keyClick(&p, Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(p.alteracaoPendente());
  // A copy of the path: removing the photo empties the field in the user model, and the file still
  // has to be looked for afterwards.
  const QString caminho = usuarios_->usuarioLogado()->fotoPath;
  EXPECT_TRUE(QFile::exists(caminho));
  EXPECT_TRUE(p.mostraFotoArmazenada());

  p.removerFoto();
  // The removal is saved like a new photo. After the save the file, the path in the model and the
  // picture on the page must all be gone.
  p.salvarFoto();
  EXPECT_FALSE(QFile::exists(caminho));
  EXPECT_TRUE(usuarios_->usuarioLogado()->fotoPath.isEmpty());
  EXPECT_FALSE(p.mostraFotoArmazenada());

  // the framing dialog: zoom steps stay inside their bounds
  auto* janela = new QWidget;
  janela->resize(800, 600);
  std::optional<ProcessedAvatarResult> recebido;
  auto* d = ModalRecortarFotoDialog::show(janela, arquivo, [&recebido](auto r) { recebido = r; });
  // The bounds are 1.0 and 2.5. Each start lies 0.1 inside one of them, so one step reaches the
  // bound and must stop there: 2.4 ends on 2.5 and 1.1 ends on 1.0.
  d->setZoom(2.4);
  d->aumentarZoom();
  EXPECT_DOUBLE_EQ(d->zoom(), 2.5);
  d->setZoom(1.1);
  d->diminuirZoom();
  EXPECT_DOUBLE_EQ(d->zoom(), 1.0);
  // The result reaches the callback before confirmar() returns, so it is read without waiting. The
  // 800 by 500 picture comes out as a 512 by 512 square.
  d->confirmar();
  ASSERT_TRUE(recebido.has_value());
  EXPECT_EQ(QImage::fromData(recebido->fotoBytes).size(), QSize(512, 512));
  delete janela;
}

// The operator switch shows its three actions whole ("Confirmar Troca", not "Confirmar Troc").
TEST(TrocarUsuarioDialog, NoActionLabelIsCut) {
  const AppliedTheme theme;
  QWidget janela;
  janela.resize(1280, 800);
  janela.show();
  AppOverlayDialog* d = mostrarModalTrocarUsuario(&janela, ModuleAccess(nullptr));
  ASSERT_NE(d, nullptr);
  QTest::qWait(100);
  for (const char* nome : {"trocaTelaLogin", "trocaCancelar", "trocaConfirmar"}) {
    AppButton* b = nullptr;
    // The dialog may be a window of its own and not a child of janela, so the buttons are searched
    // for under every top-level widget.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* achado = w->findChild<AppButton*>(QLatin1String(nome))) b = achado;
    ASSERT_NE(b, nullptr) << nome;
    // The size hint is the width a button asks for to show its content, so a narrower button would
    // cut its label.
    EXPECT_GE(b->width(), b->sizeHint().width()) << nome << ": " << b->label().toStdString();
  }
  d->close();
}

namespace {

// The administrator's release, as typed into its dialog (Enter in the password); false when no dialog asks.
bool liberarComo(const QString& login, const QString& senha) {
  // Waits up to three seconds for the dialog, fills it in and submits it. True means only that the
  // keys were typed; whether the release was accepted is for the caller to check, as it is decided
  // afterwards.
  QWidget* d = nullptr;
  if (!esperarAte(
          [&] {
            for (QWidget* w : QApplication::allWidgets())
              if (w->objectName() == QLatin1String("AdministradorDialog") && w->isVisible()) d = w;
            return d != nullptr;
          },
          3000))
    return false;
  auto* campoLogin = d->findChild<AppTextField*>(QStringLiteral("administradorLogin"));
  auto* campoSenha = d->findChild<AppTextField*>(QStringLiteral("administradorSenha"));
  QTest::keyClicks(campoLogin->input(), login);
  QTest::keyClick(campoLogin->input(), Qt::Key_Return);
  QTest::keyClicks(campoSenha->input(), senha);
  QTest::keyClick(campoSenha->input(), Qt::Key_Return);
  return true;
}

}  // namespace

// A user who may only edit users changes the administrator's record: "Salvar" asks an
// administrator now; the user's own password, which is no administrator's, is refused with the
// message shown and nothing saved; the administrator's release saves it.
TEST_F(UsuariosTelasTest, AnAdministratorsRecordIsSavedOnlyUnderAnAdministratorsRelease) {
  const QString empresa = PortaDeSenha::empresaDaInstalacao();
  UsuarioModel rh({}, "Rita RH", "rh1", "", "RH", false);
  UsuarioModel dono({}, "Dono da Loja", "dono", "", "Administrador", true);
  {
    const auto preparo = preparoDoTeste();
    // A profile holding just the two permissions to see and edit users, so its holder can open the
    // form but has no administrator's rights.
    db()->insert("roles",
                 {{"id", "role-rh"},
                  {"nome", "RH"},
                  {"ativo", 1},
                  {"is_system", 0},
                  {"parametros_json", "{}"},
                  {"criado_em", "2024-01-01T00:00:00.000Z"}},
                 ConflictAlgorithm::Replace);
    for (const char* c : {"USER_VIEW", "USER_EDIT"})
      db()->insert("role_permissions", {{"role_id", "role-rh"}, {"permission_code", c}, {"allowed", 1}},
                   ConflictAlgorithm::Replace);
    rh.roles = {CargoModel::fromMap({{"id", "role-rh"}})};
    // as the form shows an administrator: its profile kept, so only the release decides
    dono.roles = {CargoModel::fromMap({{"id", "role-admin"}})};
    // Goes over pointers, so the company and the hash are set on the two models themselves. Each
    // password is the login followed by "-senha1", which the releases below type.
    for (UsuarioModel* u : {&rh, &dono}) {
      u->empresaId = empresa;
      u->passwordHash = PasswordSecurityService::instance().hashPassword(u->login + "-senha1");
      UsuarioRepository().insert(*u);
    }
  }
  usuarios_->selecionarUsuarioDireto(*UsuarioRepository().getById(rh.id));
  UsuariosScreen s({usuarios_.get(), config_.get()});
  s.resize(1280, 800);
  s.show();
  QTest::qWait(50);
  // The record is read from the repository on each call, so the form opens on what is stored and
  // not on the name tried before. salvar() has to return while the release dialog is still open,
  // because the test types into it only after this lambda ends.
  const auto salvarNome = [&](const QString& nome) {
    s.abrirEdicao(*UsuarioRepository().getById(dono.id));
    UsuarioFormPage* f = s.formulario();
    EXPECT_TRUE(f);
    if (!f) return;
    f->campoNome()->setText(nome);
    f->salvar();
  };
  salvarNome("Tomado");
  // The password is the right one for this user, so the refusal can only come from the user not
  // being an administrator.
  ASSERT_TRUE(liberarComo("rh1", "rh1-senha1"));
  ASSERT_TRUE(esperarAte([&] { return popupCom("não é administrador"); }, 5000));
  EXPECT_EQ(UsuarioRepository().getById(dono.id)->nome, "Dono da Loja");
  // A refused attempt must leave no trace of a release in the audit trail, just as it leaves the
  // name unchanged.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE evento = 'USUARIO_LIBERADO_POR_ADMINISTRADOR'"), 0);
  s.fecharFormulario();
  QTest::qWait(300);

  salvarNome("Dono Renomeado");
  ASSERT_TRUE(liberarComo("dono", "dono-senha1"));
  ASSERT_TRUE(esperarAte([&] { return popupCom("foram salvos com sucesso"); }, 5000));
  EXPECT_EQ(UsuarioRepository().getById(dono.id)->nome, "Dono Renomeado");
  // The entry is kept under the user who was working, "rh1", not under the administrator who
  // released it, and its details name the record that was changed.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE evento = 'USUARIO_LIBERADO_POR_ADMINISTRADOR' AND "
                  "usuario_id = ? AND detalhes_json LIKE ?",
                  {rh.id, "%" + dono.id + "%"}),
            1);
}

// Follows a user without a stored profile through an edit that changes nothing but the active
// flag.
TEST_F(UsuariosTelasTest, AUserHoldingNoProfileHereOpensWithTheOneItsRoleNamesAndKeepsItOnSave) {
  // a cashier received from another terminal has no profile on this one (profiles stay on
  // each terminal): deactivating it must not make it an administrator
  entrarComoAdmin();
  // The text "Operador de Caixa" is all that ties this user to a profile, and the form has to work
  // the choice out from it.
  UsuarioModel caixa({}, "Caixa Nove", "caixa9", "", "Operador de Caixa", false);
  caixa.empresaId = PortaDeSenha::empresaDaInstalacao();
  caixa.passwordHash = PasswordSecurityService::instance().hashPassword("caixa9-senha1");
  {
    const auto preparo = preparoDoTeste();
    UsuarioRepository().insert(caixa);
    // Clears whatever profile link the insert may have stored, so the starting point is certain;
    // the count after the block confirms it.
    db()->rawDelete("DELETE FROM user_roles WHERE user_id = ?", {caixa.id});
  }
  ASSERT_EQ(count("SELECT COUNT(*) FROM user_roles WHERE user_id = ?", {caixa.id}), 0);
  UsuariosScreen s({usuarios_.get(), config_.get()});
  s.resize(1280, 800);
  s.show();
  QTest::qWait(50);
  s.abrirEdicao(*UsuarioRepository().getById(caixa.id));
  UsuarioFormPage* f = s.formulario();
  ASSERT_TRUE(f);
  // The form offers the cashier profile although no link is stored, and the kind of user follows
  // from that profile.
  EXPECT_EQ(f->perfilSelecionado().value_or(""), "role-operador-caixa");
  EXPECT_EQ(f->tipo(), "OPERADOR");
  f->ativo()->setChecked(false);
  f->salvar();
  ASSERT_TRUE(esperarAte(
      [&] { return count("SELECT COUNT(*) FROM usuarios WHERE id = ? AND ativo = 0", {caixa.id}) == 1; }, 3000));
  // Saving stores the profile the form displayed: no administrator link may appear, and the
  // cashier link must be there exactly once.
  EXPECT_EQ(count("SELECT COUNT(*) FROM user_roles WHERE user_id = ? AND role_id = 'role-admin'", {caixa.id}), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM user_roles WHERE user_id = ? AND role_id = 'role-operador-caixa'", {caixa.id}),
            1);
}
