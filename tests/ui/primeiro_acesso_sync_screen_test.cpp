// The first-access screen over the real batched load against the central server's stand-in
// process: progress, the holders reloaded after success, the one navigation to the main
// layout; a failed batch shown with its detail and resumed by "Tentar novamente".
#include "screens/sync/primeiro_acesso_sync_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "applied_theme.h"
#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/navigation/app_navigator.h"
#include "core/security/password_security_service.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "doubles/central_server_processo.h"
#include "providers/app_state_holder.h"
#include "providers/app_state_registry.h"
#include "providers/cliente_provider.h"
#include "providers/fornecedor_provider.h"
#include "providers/main_layout_holder_roles.h"
#include "providers/produto_provider.h"
#include "repositories/configuracao_repository.h"
#include "repositories/usuario_repository.h"
#include "screenshot.h"
#include "services/auth/porta_de_senha.h"
#include "services/sync_service/dispositivo_local.h"
#include "services/sync_service/sync_circuit_breaker.h"
#include "services/sync_service/sync_service.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

namespace {

// Both terminals register under this value, which places them in the same company on the server
// and lets the second one load what the first pushed.
const QString kCnpjTela = QStringLiteral("12.ABC.345/0001-01");

// Waits with the event loop running, so answers queued by workers reach the screen between checks.
// The condition is tested before the clock, so one that already holds passes without waiting, and
// a false result means the limit ran out.
template <typename F>
bool esperarNaTela(F cond, int ms = 20000) {
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    if (t.elapsed() > ms) return false;
    QTest::qWait(15);
  }
  return true;
}

// A logged-in operator without the right to synchronise.
class OperadorSemSincronizacao : public AppStateHolder, public UsuariosDoTerminal {
 public:
  // The user exists but lacks the right, which is a different case from nobody being logged in,
  // where the optional would be empty.
  std::optional<UsuarioDoTerminal> usuarioDoTerminal() const override {
    UsuarioDoTerminal u;
    u.id = QStringLiteral("op-1");
    u.nome = QStringLiteral("Operador");
    u.podeSincronizarOuAdministrar = false;
    return u;
  }
  bool podeAcessar(const QString&) const override { return false; }
  QList<UsuarioDoTerminal> usuariosCarregados() const override { return {}; }
  bool temPermissaoAcao(const QString&, const QString&) const override { return false; }
  // Answers before returning, so a caller never waits for a change of user that will not happen.
  void trocarParaUsuario(const QString&, const QString&, std::function<void(bool)> done) override { done(false); }
  void liberarPorSupervisor(const QString&, const QString&, const std::optional<QString>&,
                            std::function<void(std::optional<UsuarioDoTerminal>, QString)> done) override {
    done(std::nullopt, QStringLiteral("Usuário ou senha incorretos."));
  }
};

// Runs the real sync code against a server process, with two terminals played in turn. Terminal
// "a" pushes rows, then "b" takes its place with an empty file and is the one the screen works on.
// They cannot be open together, because both go through the single DatabaseHelper instance.
class PrimeiroAcessoSyncScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Set for the whole process, so TearDown removes it again.
    qputenv("BALCORA_SENHA_INICIAL", "inicial-tela-123");
    ProtecaoSegredos::setPassphrase("frase-de-teste-da-tela");
    servidor_ = std::make_unique<CentralServerProcesso>(dir_.filePath("central.db"));
    servidor_->iniciar();
    // These limits belong to a singleton and outlast the test; TearDown puts the defaults back. At
    // 8 seconds they are above the 800 ms delay one test asks of the server and below the 20
    // seconds of esperarNaTela(), so a stuck request ends as an error on the screen before the
    // wait gives up.
    SyncBootstrapService::TemposLimite t;
    t.loteMs = t.resumoMs = t.reconciliacaoMs = 8000;
    SyncBootstrapService::instance().definirTemposLimite(t);

    // terminal A puts the company's rows on the server
    abrir("a");
    // Queued in the outbox only; nothing reaches the server until executarPush() below.
    for (int i = 0; i < 3; ++i) {
      const QString id = QStringLiteral("prod-tela-%1").arg(i);
      sync_->adicionarOutbox(*db_, "produtos", id, "INSERT",
                             {{"id", id},
                              {"sku", id},
                              {"description", QStringLiteral("Produto da tela %1").arg(i)},
                              {"sale_price_cents", 250}});
    }
    sync_->adicionarOutbox(*db_, "clientes", "cli-tela", "INSERT", {{"id", "cli-tela"}, {"name", "Cliente da Tela"}});
    sync_->adicionarOutbox(*db_, "fornecedores", "forn-tela", "INSERT",
                           {{"id", "forn-tela"}, {"company_name", "Fornecedor da Tela"}, {"active", 1}});
    // Must succeed before "b" opens, since abrir() discards this service and its database, and the
    // load would have nothing to bring.
    ASSERT_TRUE(sync_->executarPush()) << sync_->logs().join('\n').toStdString();

    // this terminal: a new file, active for the screen and its holders
    abrir("b");
    // Only the holders named here get a factory; the other entries stay empty functions.
    std::array<AppStateRegistry::Factory, kHolderCount> f{};
    const auto padrao = AppStateRegistry::fabricasPadrao();
    for (HolderId id : {HolderId::configuracao, HolderId::usuario, HolderId::produto, HolderId::categoria,
                        HolderId::cliente, HolderId::formaPagamento, HolderId::fornecedor})
      f[static_cast<int>(id)] = padrao[static_cast<int>(id)];
    // Owned by the window, like the navigator view, so neither is deleted by hand.
    registry_ = new AppStateRegistry(f, &janela_);
    janela_.setCentralWidget(nav_);
    janela_.resize(900, 720);
    AppNavigator::install(nav_);
    // The observer is shared by the process and would otherwise keep what an earlier test
    // navigated.
    AppNavigator::observer().reset();
  }
  // The window closes first and gets a moment of event loop, then the service goes before the
  // server and the database it uses. DatabaseHelper closes last, after the fixture has given up
  // its own reference.
  void TearDown() override {
    AuditContext::clear();
    janela_.close();
    QTest::qWait(20);
    SyncBootstrapService::instance().definirTemposLimite({});
    sync_.reset();
    servidor_.reset();
    db_.reset();
    DatabaseHelper::instance().close();
    qunsetenv("BALCORA_SENHA_INICIAL");
  }

  // Switches the process to another terminal: abrir("b") works on b.db with preferences under
  // prefs-b. The old service and connection are released before the helper closes and the model
  // database is copied into place, so nothing still points at the previous file.
  void abrir(const QString& nome) {
    sync_.reset();
    db_.reset();
    DatabaseHelper::instance().close();
    const QString arquivo = dir_.filePath(nome + ".db");
    BancoModelo::usarCopia(arquivo);
    // Affects only QSettings objects created from here on. On Windows and macOS the call has no
    // effect for the native format, and there removing the key below is what keeps "b" from taking
    // over the device identity of "a".
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs-" + nome));
    QSettings().remove(DispositivoLocal::kChavePreferencia);
    db_ = DatabaseHelper::instance().database();
    {
      // Lives only within this block, so it has ended before the sync service is created.
      const auto preparo = preparoDoTeste();
      // Written before carregarContextoLocal(), so the address is already stored when the service
      // reads its local context.
      ConfiguracaoRepository(db_).set("saas_api_url", servidor_->baseUrl());
    }
    sync_ = std::make_unique<SyncService>(db_);
    sync_->carregarContextoLocal();
    SyncService::TemposLimite tempos;
    tempos.pushMs = tempos.registroMs = 8000;
    sync_->definirTemposLimite(tempos);
    // The service keeps a pointer to breaker_, a member declared after sync_ and so destroyed
    // before it; resetting sync_ in TearDown avoids a dangling pointer.
    sync_->usarCircuitBreaker(&breaker_);
    sync_->definirContextoEmpresa(kCnpjTela, DescarteNaoEnviados::permitir);
    // The tenant id is formatted from the same constant as the context above, so the registration
    // and the pushes agree on the company.
    ASSERT_TRUE(sync_->registrarTerminal(sync_->deviceId(), "Caixa " + nome, "STORE-001",
                                         SyncService::formatarTenantId(kCnpjTela), "Loja"));
  }

  // `logado`: the load a login asked for; without it, the one after a pairing at the login
  PrimeiroAcessoSyncScreen* abrirTela(int atrasoEntradaMs, bool logado = true) {
    // Cleared first because the audit context is global; with logado false the screen then finds
    // no user at all.
    AuditContext::clear();
    if (logado) AuditContext::setUsuario(std::nullopt, std::nullopt, "u-adm-tela", "Administrador");
    PrimeiroAcessoSyncScreen::Dependencies d;
    d.registry = registry_;
    d.atrasoEntradaMs = atrasoEntradaMs;
    // The two factories count how often they are called, which is how the tests tell one
    // navigation from two.
    d.criarTelaPrincipal = [this]() -> QWidget* {
      ++principaisCriadas_;
      auto* w = new QLabel(QStringLiteral("principal"));
      w->setObjectName(QStringLiteral("principal"));
      return w;
    };
    d.criarLogin = [this]() -> QWidget* {
      ++loginsCriados_;
      auto* w = new QLabel(QStringLiteral("login"));
      w->setObjectName(QStringLiteral("login"));
      return w;
    };
    // The placeholder is pushed and then replaced, as when a login gives way to this screen. It
    // has a text but no object name, so it cannot be mistaken for the page made by criarLogin.
    nav_->push(new QLabel(QStringLiteral("login")));
    auto* tela = new PrimeiroAcessoSyncScreen(d);
    nav_->replaceTop(tela);
    janela_.show();
    return tela;
  }
  static AppButton* botao(QWidget* tela, const char* nome) {
    return tela->findChild<AppButton*>(QString::fromLatin1(nome));
  }
  // A missing label reads as an empty string, so the comparison fails with a message instead of
  // crashing.
  static QString rotulo(QWidget* tela, const char* nome) {
    auto* l = tela->findChild<QLabel*>(QString::fromLatin1(nome));
    return l ? l->text() : QString();
  }

  AppliedTheme tema_;
  QTemporaryDir dir_;
  std::unique_ptr<CentralServerProcesso> servidor_;
  std::shared_ptr<Database> db_;
  std::unique_ptr<SyncService> sync_;
  ManualClock relogio_;
  // Built from relogio_, which therefore has to be declared above it.
  SyncCircuitBreaker breaker_{relogio_};
  QMainWindow janela_;
  // Created with the window as parent, so janela_ has to be declared first.
  AppNavigatorView* nav_ = new AppNavigatorView(&janela_);
  AppStateRegistry* registry_ = nullptr;
  int principaisCriadas_ = 0;
  int loginsCriados_ = 0;
};

}  // namespace

TEST_F(PrimeiroAcessoSyncScreenTest, ALoadThatSucceedsReloadsTheHoldersAndEntersTheMainLayoutOnce) {
  // a slow summary leaves the screen in its first state long enough to look at it
  servidor_->definirFalha("/api/sync/bootstrap/summary", {0, {}, {}, 800, false, 1});
  // held before the load, so only the screen's reload can show what the load wrote
  ASSERT_NE(registry_->get(HolderId::fornecedor), nullptr);
  // The 1500 ms before the automatic entry leave time to inspect the finished screen and to press
  // the button ahead of the timer.
  PrimeiroAcessoSyncScreen* tela = abrirTela(1500);
  // The navigation can delete the screen while a wait is still running; the conditions below test
  // this pointer before using it.
  QPointer<PrimeiroAcessoSyncScreen> vigia(tela);
  // The summary takes 800 ms, so at 300 the load is certainly still under way.
  QTest::qWait(300);
  EXPECT_EQ(tela->estadoUi(), BootstrapUiState::emAndamento);
  EXPECT_TRUE(tela->executando());
  // This step already has the value that all three report once the load is concluded.
  EXPECT_EQ(tela->statusEtapa("empresa"), 2);
  EXPECT_EQ(rotulo(tela, "tituloCabecalho"), QStringLiteral("Preparando os dados da sua empresa"));
  EXPECT_FALSE(botao(tela, "comecarAUsar")->isVisible());
  EXPECT_FALSE(botao(tela, "tentarNovamente")->isVisible());
  saveScreenshot(&janela_, QStringLiteral("primeiro_acesso_em_andamento"));

  ASSERT_TRUE(esperarNaTela([&] { return vigia && vigia->estadoUi() == BootstrapUiState::concluido; }))
      << (vigia && vigia->erro() ? vigia->erro()->toStdString() : std::string());
  EXPECT_EQ(tela->progresso(), 1.0);
  EXPECT_EQ(rotulo(tela, "tituloCabecalho"), QStringLiteral("Acesso liberado"));
  for (const char* etapa : {"empresa", "sincronizando", "preparando"}) EXPECT_EQ(tela->statusEtapa(etapa), 2);
  EXPECT_TRUE(botao(tela, "comecarAUsar")->isVisible());
  saveScreenshot(&janela_, QStringLiteral("primeiro_acesso_concluido"));

  // the holders show what the load wrote
  auto* produtos = registry_->as<ProdutoProvider>(HolderId::produto);
  ASSERT_NE(produtos, nullptr);
  // Counted by id prefix, so other products in the database do not disturb the total.
  int daTela = 0;
  for (const auto& p : produtos->produtos()) daTela += p.id.startsWith("prod-tela-") ? 1 : 0;
  EXPECT_EQ(daTela, 3);
  auto* clientes = registry_->as<ClienteProvider>(HolderId::cliente);
  bool achou = false;
  for (const auto& c : clientes->clientesCarregados()) achou |= c.id == QLatin1String("cli-tela");
  EXPECT_TRUE(achou);
  // and the supplier list, which had no holder before purchasing landed
  auto* fornecedores = registry_->as<FornecedorProvider>(HolderId::fornecedor);
  ASSERT_NE(fornecedores, nullptr);
  bool achouFornecedor = false;
  for (const auto& f : fornecedores->fornecedores()) achouFornecedor |= f.id == QLatin1String("forn-tela");
  EXPECT_TRUE(achouFornecedor);

  // "Começar a usar" before the timer: one navigation, the whole stack replaced; the timer's
  // turn later does nothing
  QTest::mouseClick(botao(tela, "comecarAUsar"), Qt::LeftButton);
  // Longer than the 1500 ms of the timer, so a second navigation would have happened by now and
  // would show in the count.
  QTest::qWait(1800);
  EXPECT_EQ(principaisCriadas_, 1);
  ASSERT_EQ(nav_->count(), 1);
  EXPECT_EQ(nav_->top()->objectName(), QStringLiteral("principal"));
}

TEST_F(PrimeiroAcessoSyncScreenTest, AFailedBatchShowsItsDetailAndTryAgainResumesToTheEnd) {
  // Only the batch address fails; the summary still answers, so the load gets as far as its first
  // batch.
  servidor_->definirFalha("/api/sync/bootstrap/batch", {503, "manutenção", "text/plain"});
  PrimeiroAcessoSyncScreen* tela = abrirTela(300);
  QPointer<PrimeiroAcessoSyncScreen> vigia(tela);
  ASSERT_TRUE(esperarNaTela([&] { return vigia && vigia->estadoUi() == BootstrapUiState::erroConexao; }));
  // The message names the entity and the offset where the load stopped, not the body the server
  // sent. Offset 0 of configuracoes means that no batch had come through.
  EXPECT_EQ(tela->erro().value_or(QString()),
            QStringLiteral("Falha de conexão ao baixar lote da entidade configuracoes no offset 0."));
  EXPECT_EQ(rotulo(tela, "detalheErro"),
            QStringLiteral("Detalhe técnico: Falha de conexão ao baixar lote da entidade configuracoes no offset 0."));
  EXPECT_TRUE(botao(tela, "tentarNovamente")->isVisible());
  EXPECT_TRUE(botao(tela, "voltarLogin")->isVisible());
  EXPECT_TRUE(botao(tela, "voltarLoginTopo")->isVisible());
  EXPECT_FALSE(botao(tela, "comecarAUsar")->isVisible());
  saveScreenshot(&janela_, QStringLiteral("primeiro_acesso_erro"));

  // Lifted before the click, or the retry would meet the same 503.
  servidor_->limparFalhas();
  QTest::mouseClick(botao(tela, "tentarNovamente"), Qt::LeftButton);
  ASSERT_TRUE(esperarNaTela([&] { return vigia && vigia->estadoUi() == BootstrapUiState::concluido; }))
      << (vigia && vigia->erro() ? vigia->erro()->toStdString() : std::string());
  EXPECT_FALSE(tela->erro().has_value());
  // the timer enters the main layout by itself
  ASSERT_TRUE(esperarNaTela([&] { return principaisCriadas_ == 1 && nav_->count() == 1; }, 3000));
  // Longer than the 300 ms entry delay, to catch a second navigation.
  QTest::qWait(400);
  EXPECT_EQ(principaisCriadas_, 1);
  // The finished load is recorded in the database, so the next check no longer asks for one.
  EXPECT_FALSE(SyncBootstrapService::instance().verificarNecessidadeBootstrap(db_));
}

TEST(PrimeiroAcessoSyncScreenPercentual, IsTruncatedAndHeldWithinTheScale) {
  const struct {
    double progresso;
    int esperado;
  } casos[] = {{0.05, 5}, {0.999, 99}, {1.0, 100}, {1.7, 100}, {-0.3, 0}, {0.0, 0}};
  // Truncation keeps 0.999 at 99, so 100 appears only when the load is complete. Values outside
  // the scale are held at its ends: 1.7 gives 100 and -0.3 gives 0.
  for (const auto& c : casos) EXPECT_EQ(PrimeiroAcessoSyncScreen::percentual(c.progresso), c.esperado) << c.progresso;
}

TEST(PrimeiroAcessoSyncScreenPermissao, AnOperatorWithoutTheRightSeesTheRestrictionAndRetryingChecksAgain) {
  QMainWindow janela;
  std::array<AppStateRegistry::Factory, kHolderCount> f{};
  // The only holder in this registry. The class takes no parent in its constructor, so it is set
  // here to give the registry ownership.
  f[static_cast<int>(HolderId::usuario)] = [](QObject* p) -> QObject* {
    auto* u = new OperadorSemSincronizacao;
    u->setParent(p);
    return u;
  };
  auto* registry = new AppStateRegistry(f, &janela);
  int execucoes = 0;
  PrimeiroAcessoSyncScreen::Dependencies d;
  d.registry = registry;
  // Stands in for the load and would report success, so an error state together with a count of
  // zero shows that the permission check came first.
  d.executarBootstrap = [&execucoes](const SyncBootstrapService::ProgressoBootstrap&) {
    ++execucoes;
    return true;
  };
  auto* tela = new PrimeiroAcessoSyncScreen(d, &janela);
  janela.setCentralWidget(tela);
  janela.show();
  const QString restricao = QStringLiteral(
      "A sincronização dos dados da empresa é restrita a administradores e gerentes. Solicite ao administrador da "
      "sua empresa para autenticar e liberar a sincronização inicial deste terminal.");
  ASSERT_TRUE(esperarNaTela([&] { return tela->estadoUi() == BootstrapUiState::erroConexao; }, 3000));
  EXPECT_EQ(tela->erro().value_or(QString()), restricao);
  tela->tentarNovamente();
  // The state was already erroConexao before the retry, so the two checks that follow would pass
  // even if nothing ran; the zero in execucoes is what shows that the retry did not start the
  // load.
  QTest::qWait(50);
  EXPECT_EQ(tela->estadoUi(), BootstrapUiState::erroConexao);
  EXPECT_EQ(tela->erro().value_or(QString()), restricao);
  EXPECT_EQ(execucoes, 0);
}

// The load after a pairing at the login, nobody logged in: it ends at the login, never in the
// shop's back office.
TEST_F(PrimeiroAcessoSyncScreenTest, ALoadWithNobodyLoggedInEndsAtTheLogin) {
  PrimeiroAcessoSyncScreen* tela = abrirTela(200, false);
  QPointer<PrimeiroAcessoSyncScreen> vigia(tela);
  // The screen may be gone by the time this holds, hence the guarded pointer in the failure
  // message.
  ASSERT_TRUE(esperarNaTela([&] { return loginsCriados_ == 1 && nav_->count() == 1; }))
      << (vigia && vigia->erro() ? vigia->erro()->toStdString() : std::string());
  // Goes past the 200 ms entry delay, so a late move to the main layout would be counted.
  QTest::qWait(300);
  EXPECT_EQ(principaisCriadas_, 0);
  EXPECT_EQ(nav_->top()->objectName(), QStringLiteral("login"));
}

namespace {

// The central answers this terminal with another company's data: nothing is written and the
// registered company's administrator is asked; Escape leaves the load refused, the release runs it.
TEST_F(PrimeiroAcessoSyncScreenTest, ALoadOfAnotherCompanysDataAsksTheAdministratorFirst) {
  {
    // The administrator has to belong to the company this installation is registered to, and the
    // password is stored as a hash, so the dialog can check what is typed further down.
    UsuarioModel u({}, QStringLiteral("Dono"), QStringLiteral("dono"), "", QStringLiteral("dono"), true);
    u.empresaId = PortaDeSenha::empresaDaInstalacao();
    u.passwordHash = PasswordSecurityService::instance().hashPassword(QStringLiteral("dono-senha1"));
    const auto preparo = preparoDoTeste();
    UsuarioRepository(db_).insert(u);
    ConfiguracaoRepository(db_).set("cnpj_cpf", kCnpjTela);
  }
  // The tenant id stays the one this terminal registered with, but the CNPJ in the company's data
  // differs from the cnpj_cpf saved above. That disagreement is what makes the screen ask.
  servidor_->cadastrarEmpresa({{"id", SyncService::formatarTenantId(kCnpjTela)},
                               {"nome", "Outra Empresa"},
                               {"dados", QVariantMap{{"cnpj", "11.222.333/0001-81"}}}});
  const auto dialogo = [] {
    QWidget* d = nullptr;
    for (QWidget* x : QApplication::allWidgets())
      if (x->objectName() == QLatin1String("AdministradorDialog") && x->isVisible()) d = x;
    return d;
  };
  // Adds the sync state rows to the products of terminal "a", so 0 means the load left no trace in
  // either table. A query without a value counts as -1 and does not pass for an empty table.
  const auto carregados = [&] {
    return db_->firstIntValue("SELECT COUNT(*) FROM sync_state").value_or(-1) +
           db_->firstIntValue("SELECT COUNT(*) FROM produtos WHERE id LIKE 'prod-tela-%'").value_or(-1);
  };
  PrimeiroAcessoSyncScreen* tela = abrirTela(200);
  QPointer<PrimeiroAcessoSyncScreen> vigia(tela);
  ASSERT_TRUE(esperarNaTela([&] { return dialogo() != nullptr; }));
  // The screen is already in its error state while the dialog is open, so closing the dialog
  // leaves nothing running behind it.
  EXPECT_EQ(tela->estadoUi(), BootstrapUiState::erroConexao);
  EXPECT_TRUE(tela->erro().value_or(QString()).contains(QStringLiteral("administrador")))
      << tela->erro().value_or(QString()).toStdString();
  EXPECT_EQ(carregados(), 0);

  // Sent to the focused widget, as a key press by the operator would be.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  ASSERT_TRUE(esperarNaTela([&] { return dialogo() == nullptr; }, 3000));
  // Gives a load wrongly started by the refusal time to write something before the counts are
  // taken.
  QTest::qWait(200);
  EXPECT_EQ(tela->estadoUi(), BootstrapUiState::erroConexao);
  EXPECT_EQ(carregados(), 0);
  EXPECT_EQ(principaisCriadas_, 0);

  QTest::mouseClick(botao(tela, "tentarNovamente"), Qt::LeftButton);
  // The refusal is not remembered: a new attempt asks the administrator again.
  ASSERT_TRUE(esperarNaTela([&] { return dialogo() != nullptr; }))
      << "estado " << int(tela->estadoUi()) << ": " << tela->erro().value_or(QString()).toStdString() << "; modal: "
      << (QApplication::activeModalWidget() ? QApplication::activeModalWidget()->objectName().toStdString() : "");
  QWidget* d = dialogo();
  auto* login = d->findChild<AppTextField*>(QStringLiteral("administradorLogin"));
  auto* senha = d->findChild<AppTextField*>(QStringLiteral("administradorSenha"));
  // Both fields are checked before their inputs are used below, where a null would crash the test.
  ASSERT_TRUE(login && senha);
  QTest::keyClicks(login->input(), "dono");
  QTest::keyClicks(senha->input(), "dono-senha1");
  QTest::keyClick(senha->input(), Qt::Key_Return);
  // Releasing the load is enough; the same attempt goes on to the end without another press of the
  // button.
  ASSERT_TRUE(esperarNaTela([&] { return vigia && vigia->estadoUi() == BootstrapUiState::concluido; }))
      << (vigia && vigia->erro() ? vigia->erro()->toStdString() : std::string());
  EXPECT_EQ(db_->firstIntValue("SELECT COUNT(*) FROM produtos WHERE id LIKE 'prod-tela-%'"), 3);
  // Exactly one entry: the dialog was shown twice, but only the release is recorded under this
  // event, not the refusal by Escape.
  EXPECT_EQ(db_->firstIntValue("SELECT COUNT(*) FROM audit_logs WHERE evento = 'EMPRESA_CARGA_LIBERADA'"), 1);
}

}  // namespace
