#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/navigation/app_navigator.h"
#include "core/widgets/app_overlay_dialog.h"
#include "models/usuario_model.h"
#include "providers/app_state_holder.h"
#include "providers/app_state_registry.h"
#include "providers/shell_holder_roles.h"
#include "screens/login/login_screen.h"
#include "screens/main_layout/main_layout.h"
#include "screens/sync/primeiro_acesso_sync_screen.h"
#include "services/session/session_manager_service.h"
#include "shell_test_support.h"
#include "support/banco_modelo.h"
#include "widgets/button/app_button.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QSet>
#include <QTemporaryDir>

namespace {

// Stand-ins for the POS and users holders (their features have not landed): they record
// what the layout asks of them.
class CarrinhoDeTeste : public AppStateHolder, public CarrinhoPdv {
 public:
  bool carrinhoVazio() const override { return vazio; }
  bool finalizandoVenda() const override { return false; }
  QString caixaAtualId() const override { return QStringLiteral("caixa-7"); }
  void suspenderVendaAtual(const QString& caixaId, const QString& identificador,
                           std::function<void(bool)> done) override {
    suspensoes.append(caixaId + QLatin1Char('|') + identificador);
    vazio = true;
    if (done) done(true);
  }
  bool vazio = false;
  QStringList suspensoes;
};

class UsuariosDeTeste : public AppStateHolder, public SessaoDeUsuario {
 public:
  std::optional<UsuarioAtualResumo> usuarioAtual() const override { return std::nullopt; }
  void carregarUsuarios() override {}
  void logout() override { ++logouts; }
  int logouts = 0;
};

struct RevocationFixture {
  RevocationFixture() {
    std::array<AppStateRegistry::Factory, kHolderCount> f{};
    f[static_cast<int>(HolderId::pdv)] = [this](QObject* p) -> QObject* {
      carrinho = new CarrinhoDeTeste;
      carrinho->setParent(p);
      return carrinho;
    };
    f[static_cast<int>(HolderId::usuario)] = [this](QObject* p) -> QObject* {
      usuarios = new UsuariosDeTeste;
      usuarios->setParent(p);
      return usuarios;
    };
    registry = new AppStateRegistry(f, &window);
    registry->get(HolderId::pdv);
    registry->get(HolderId::usuario);
    window.setCentralWidget(nav);
    window.resize(1100, 760);
    AppNavigator::install(nav);
    AppNavigator::observer().reset();
    nav->push(new LoginScreen(false, false));
    MainLayout::Dependencies d;
    d.registry = registry;
    d.logoutForcadoMs = 250;
    d.verificarNecessidadeBootstrap = [this](QObject*, std::function<void(bool)> done) { done(precisaBootstrap); };
    d.criarPrimeiroAcessoSync = [this]() -> QWidget* {
      // the load itself is not this test's: it answers "not completed" at once
      PrimeiroAcessoSyncScreen::Dependencies pd;
      pd.registry = registry;
      pd.executarBootstrap = [](const SyncBootstrapService::ProgressoBootstrap&) { return false; };
      pd.diagnostico = [] { return BootstrapDiagnosticInfo{}; };
      return new PrimeiroAcessoSyncScreen(pd);
    };
    layout = new MainLayout(false, false, d);
    nav->replaceTop(layout);
    window.show();
  }
  ~RevocationFixture() {
    for (QWidget* w : AppNavigator::observer().openDialogs()) w->close();
    QTest::qWait(20);
  }
  QList<QWidget*> notices() {
    QList<QWidget*> out;
    for (QWidget* w : AppNavigator::observer().openDialogs())
      if (w->objectName() == QLatin1String("SessaoRevogadaAvisoDialog")) out.append(w);
    return out;
  }
  QString noticeText(QWidget* notice, const char* name) {
    auto* l = notice->findChild<QLabel*>(QString::fromLatin1(name));
    return l ? l->text() : QString();
  }

  QMainWindow window;
  AppNavigatorView* nav = new AppNavigatorView;
  AppStateRegistry* registry = nullptr;
  CarrinhoDeTeste* carrinho = nullptr;
  UsuariosDeTeste* usuarios = nullptr;
  QPointer<MainLayout> layout;
  bool precisaBootstrap = false;
};

}  // namespace

TEST(ShellRevocation, OneNoticeHoldsTheSaleAndLogsOutAfterTheDelay) {
  RevocationFixture f;
  ASSERT_TRUE(waitUntil([&] { return f.layout->etapaInicializacao() == QLatin1String("concluida"); }));
  auto& s = SessionManagerService::instance();
  ASSERT_TRUE(s.onSolicitacaoLogout);
  EXPECT_TRUE(s.verificarOperacaoCritica());  // the cart is not empty

  s.onSolicitacaoLogout(QStringLiteral("Troca de turno"), true);
  s.onSolicitacaoLogout(QStringLiteral("Troca de turno"), true);
  ASSERT_EQ(f.notices().size(), 1);
  EXPECT_EQ(f.noticeText(f.notices().first(), "sessaoRevogadaTitulo"),
            QStringLiteral("Sessão revogada pelo administrador"));

  // nobody answers: the countdown logs out
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<LoginScreen*>(f.nav->top()) != nullptr; }, 2000));
  EXPECT_EQ(f.carrinho->suspensoes, QStringList{QStringLiteral("caixa-7|Venda Suspensa - Sessão Revogada")});
  EXPECT_EQ(f.usuarios->logouts, 1);
  auto* login = qobject_cast<LoginScreen*>(f.nav->top());
  EXPECT_FALSE(login->modoPdvCaixa());
  EXPECT_EQ(f.nav->count(), 1);

  // the login shows the revocation notice with the reason, once
  ASSERT_TRUE(waitUntil([&] { return f.notices().size() == 1; }));
  QTest::qWait(350);
  ASSERT_EQ(f.notices().size(), 1);
  EXPECT_EQ(f.noticeText(f.notices().first(), "sessaoRevogadaMotivo"), QStringLiteral("Troca de turno"));
  EXPECT_EQ(f.usuarios->logouts, 1);
  // the layout is gone and has emptied the hooks
  ASSERT_TRUE(waitUntil([&] { return f.layout.isNull(); }));
  EXPECT_FALSE(s.onSolicitacaoLogout);
}

TEST(ShellRevocation, ConfirmingOrEscapingEndsTheSessionOnce) {
  for (const bool useEscape : {false, true}) {
    RevocationFixture f;
    f.carrinho->vazio = true;
    QTest::qWait(20);
    SessionManagerService::instance().onSolicitacaoLogout(QStringLiteral("   "), true);
    ASSERT_EQ(f.notices().size(), 1);
    QWidget* notice = f.notices().first();
    EXPECT_EQ(f.noticeText(notice, "sessaoRevogadaMotivo"), QStringLiteral("Encerramento forçado por administrador."));
    if (useEscape) {
      QTest::keyClick(notice, Qt::Key_Escape);
    } else {
      auto* ok = notice->findChild<AppButton*>(QStringLiteral("sessaoRevogadaEntendido"));
      ASSERT_NE(ok, nullptr);
      ok->click();
    }
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<LoginScreen*>(f.nav->top()) != nullptr; }));
    QTest::qWait(400);  // past the countdown: it must not log out again
    EXPECT_EQ(f.usuarios->logouts, 1) << (useEscape ? "esc" : "entendido");
    EXPECT_TRUE(f.carrinho->suspensoes.isEmpty());
    EXPECT_EQ(f.notices().size(), 1);  // the login's notice
  }
}

TEST(ShellRevocation, ALogoutRequestOnlyInforms) {
  RevocationFixture f;
  QTest::qWait(20);
  SessionManagerService::instance().onSolicitacaoLogout({}, false);
  ASSERT_EQ(f.notices().size(), 1);
  QWidget* notice = f.notices().first();
  EXPECT_EQ(f.noticeText(notice, "sessaoRevogadaTitulo"), QStringLiteral("Solicitação de desconexão"));
  EXPECT_EQ(f.noticeText(notice, "sessaoRevogadaMotivo"),
            QStringLiteral("Solicitação administrativa de encerramento de sessão."));
  QTest::keyClick(notice, Qt::Key_Return);
  QTest::qWait(400);
  EXPECT_EQ(f.usuarios->logouts, 0);
  EXPECT_EQ(f.nav->top(), f.layout.data());
  EXPECT_FALSE(f.layout->avisoLogoutExibido());
}

TEST(ShellRevocation, ANeverSynchronisedStoreGoesToTheFirstAccessScreen) {
  RevocationFixture f;
  f.precisaBootstrap = true;
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<PrimeiroAcessoSyncScreen*>(f.nav->top()) != nullptr; }));
}

TEST(ShellRevocation, AMessageShowsItsTextAndSender) {
  RevocationFixture f;
  QTest::qWait(20);
  SessionManagerService::instance().onMensagemRecebida(QStringLiteral("Fechar o caixa às 18h"),
                                                       QStringLiteral("Gerente"));
  QWidget* dialog = nullptr;
  for (QWidget* w : AppNavigator::observer().openDialogs())
    if (w->objectName() == QLatin1String("MensagemRecebidaDialog")) dialog = w;
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("mensagemRecebidaTexto"))->text(),
            QStringLiteral("Fechar o caixa às 18h"));
  bool sender = false;
  for (auto* l : dialog->findChildren<QLabel*>()) sender |= l->text() == QLatin1String("Enviada por: Gerente");
  EXPECT_TRUE(sender);
}

// Every notice of a session's end, in the order shown, each counted once however often it repaints.
class AvisosMostrados : public QObject {
 public:
  AvisosMostrados() { qApp->installEventFilter(this); }
  ~AvisosMostrados() override { qApp->removeEventFilter(this); }
  QStringList nomes;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show && o->isWidgetType() && !vistos_.contains(o) &&
        (o->objectName() == QLatin1String("SessaoRevogadaAvisoDialog") ||
         o->objectName() == QLatin1String("ContaDesativadaAvisoDialog"))) {
      vistos_.insert(o);
      nomes << o->objectName();
    }
    return false;
  }

 private:
  QSet<QObject*> vistos_;
};

// A user deactivated while logged in, as another terminal does it: the session's own check ends the
// session at once and the login says so once, in the deactivation's words, with nothing to finish.
TEST(ShellRevocation, ADeactivatedAccountIsToldOnceOverTheLogin) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  BancoModelo::usarCopia(dir.filePath("pdv.db"));
  const auto gravar = [](const char* sql) {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    DatabaseHelper::instance().database()->execute(QString::fromUtf8(sql));
  };
  gravar(
      "INSERT INTO usuarios (id, nome, login, senha, cargo, ativo, permissoes_json, criado_em) "
      "VALUES ('u-dora', 'Dora', 'dora', '', 'Caixa', 1, '{}', '2026-01-01')");
  auto& s = SessionManagerService::instance();
  s.setIntervalos(60000, 20);
  {
    RevocationFixture f;
    ASSERT_TRUE(waitUntil([&] { return f.layout->etapaInicializacao() == QLatin1String("concluida"); }));
    UsuarioModel dora({}, QStringLiteral("Dora"), QStringLiteral("dora"), {}, QStringLiteral("Caixa"), false);
    dora.id = QStringLiteral("u-dora");
    s.iniciarSessao(dora);
    AvisosMostrados avisos;
    QTest::qWait(120);  // checks of an active user show nothing
    EXPECT_TRUE(avisos.nomes.isEmpty());

    gravar("UPDATE usuarios SET ativo = 0 WHERE id = 'u-dora'");
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<LoginScreen*>(f.nav->top()) != nullptr; }, 5000));
    ASSERT_TRUE(waitUntil([&] { return !avisos.nomes.isEmpty(); }, 5000));
    QTest::qWait(500);  // past the forced logout's countdown: nothing more is shown
    EXPECT_EQ(avisos.nomes, QStringList{QStringLiteral("ContaDesativadaAvisoDialog")});
    EXPECT_FALSE(s.sessaoAtual().has_value());
    EXPECT_EQ(f.usuarios->logouts, 1);

    QWidget* aviso = nullptr;
    for (QWidget* w : AppNavigator::observer().openDialogs())
      if (w->objectName() == QLatin1String("ContaDesativadaAvisoDialog")) aviso = w;
    ASSERT_NE(aviso, nullptr);
    EXPECT_TRUE(aviso->isVisible());
    EXPECT_EQ(f.noticeText(aviso, "sessaoRevogadaTitulo"), QStringLiteral("Conta de usuário desativada"));
    EXPECT_EQ(f.noticeText(aviso, "sessaoRevogadaMotivo"),
              QStringLiteral("Sua conta de usuário foi desativada. A sessão foi encerrada."));
    // none of the forced logout's words: the session is already over
    for (const QLabel* l : aviso->findChildren<QLabel*>()) {
      EXPECT_FALSE(l->text().contains(QStringLiteral("transação"))) << l->text().toStdString();
      EXPECT_FALSE(l->text().contains(QStringLiteral("revogada"))) << l->text().toStdString();
    }
    QTest::keyClick(aviso, Qt::Key_Return);
    QTest::qWait(100);
    EXPECT_EQ(avisos.nomes.size(), 1);
    EXPECT_EQ(f.usuarios->logouts, 1);
  }
  s.setIntervalos(6000, 3000);
  DatabaseHelper::instance().close();
}
