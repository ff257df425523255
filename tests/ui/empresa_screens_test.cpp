// The company settings screen, the company data and stores screen and the store dialogs on a
// real database, with the local postal-code and SMTP stand-ins.
#include <gtest/gtest.h>
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "applied_theme.h"
#include "core/app_exception.h"
#include "core/constants/app_colors.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/security/protecao_segredos.h"
#include "core/widgets/app_toast.h"
#include "doubles/central_server_processo.h"
#include "doubles/cep_test_server.h"
#include "doubles/smtp_test_server.h"
#include "doubles/test_certificates.h"
#include "doubles/test_pfx.h"
#include "platform/http_fetch.h"
#include "providers/configuracao_provider.h"
#include "repositories/configuracao_repository.h"
#include "repositories/filial_repository.h"
#include "screens/configuracoes/empresa_configuracoes_screen.h"
#include "screens/configuracoes/empresa_filiais_screen.h"
#include "screens/empresa/dialogs/adicionar_loja_dialog.h"
#include "screens/empresa/dialogs/loja_detalhes_dialog.h"
#include "screenshot.h"
#include "services/email/email_service.h"
#include "services/fiscal/criptografia_fiscal_service.h"
#include "services/hardware/balanca/etiqueta_balanca_service.h"
#include "services/sync_service/sync_service.h"
#include "widgets/button/app_button.h"
#include "widgets/cidade_estado_picker.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"
#include "widgets/page/app_form_page.h"

namespace {

// Waits by turns of the event loop: cond is asked again after each 10 ms pause, so timers, queued
// signals and replies can arrive in between. A condition already true costs no wait. The default
// of 8000 ms gives at most 800 turns, and a limit below 10 ms gives none, just one look. cond runs
// once more for the return value, so it must be free of side effects.
template <typename F>
bool esperarEmpresa(F cond, int ms = 8000) {
  for (int i = 0; i < ms / 10 && !cond(); ++i) QTest::qWait(10);
  return cond();
}

// Rejects the visible top-level dialogs, so that a notice left by one step does not hold back the
// keys typed by the next. topLevelWidgets() returns its own list, so closing dialogs inside the
// loop does not disturb the iteration.
void fecharAlertasEmpresa() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
  // A short turn of the event loop, so that what the closing queued runs before the caller goes
  // on.
  QTest::qWait(5);
}

// Replaces a field's text with real key events, so the field's own handling of typed input runs as
// it does for a user. The final text may differ from texto when the field formats what it gets.
void digitarEmpresa(AppTextField* f, const QString& texto) {
  // A fatal assertion leaves this helper alone, not the test that called it: with a null field the
  // test is marked failed and still goes on to its next line.
  ASSERT_NE(f, nullptr);
  f->input()->setFocus();
  f->input()->selectAll();
  QTest::keyClick(f->input(), Qt::Key_Backspace);
  QTest::keyClicks(f->input(), texto);
}

// Gives each test a temporary directory, a database copy in it and a local postal-code server, and
// puts process-wide state back to known values. The usual order in a test is provider(...) to
// write the configuration rows, then telaConfig() or telaEmpresa() to open a screen that reads
// them.
class EmpresaTelas : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Must come before the code under test creates a QSettings, since setPath acts just on objects
    // made after it. With it, preferences land in the test's directory where the platform keeps
    // them in files.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("prefs")));
    // The passphrase belongs to the process, not to the fixture. One test changes it, so it is set
    // again here, and that same test compares against this exact text.
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));
    // The database copy has to be in place before the guard below and the helpers ask
    // DatabaseHelper for the database.
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    // what the screens write once the test's window shows reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    // The service is a singleton that outlives the test, so a label configuration cached from an
    // earlier test's database would otherwise be answered here.
    EtiquetaBalancaService::instance().limparCache();
    cep_.addCep(QStringLiteral("01310100"),
                {QStringLiteral("Avenida Paulista"), QStringLiteral("Bela Vista"), QStringLiteral("São Paulo"),
                 QStringLiteral("SP"), QStringLiteral("3550308")});
    cep_.start();
  }
  // The order matters: dialogs go first, while what they use still exists, then the server and the
  // provider. The guard checks what was written while the database is still open, so close() has
  // to come after it.
  void TearDown() override {
    fecharAlertasEmpresa();
    cep_.stop();
    // Dropped by hand because members are destroyed after TearDown, when the database has been
    // closed.
    provider_.reset();
    guarda_.verificar();
    DatabaseHelper::instance().close();
    // The primary colour is static and a screen with a theme choice may have changed it. Without
    // this line the next test would start in that colour.
    AppColors::updatePrimaryColor(QColor::fromRgb(AppColors::kDefaultPrimary));
  }

  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }

  // Writes the given rows, then builds a new provider that loads the whole configuration from the
  // database. The previous provider is destroyed, so a pointer to it must not be used after this
  // call, and a screen holding it has to be gone first. The rows stay in the database: a later
  // provider() with no arguments still reads them.
  ConfiguracaoProvider* provider(const QVariantMap& linhas = {}) {
    ConfiguracaoRepository repo(db());
    {
      // The block ends this scope right after the rows are written, so the provider built below
      // works outside it.
      const auto preparo = preparoDoTeste();
      for (auto it = linhas.begin(); it != linhas.end(); ++it) repo.set(it.key(), it.value().toString());
    }
    provider_ = std::make_unique<ConfiguracaoProvider>(std::make_shared<ConfiguracaoRepository>(db()));
    provider_->carregarConfiguracoes();
    return provider_.get();
  }

  // Reads the column with plain SQL, not through ConfiguracaoRepository, so an encrypted value
  // shows up here as it is stored. A missing row gives "<ausente>", which keeps it apart from a
  // row holding an empty text.
  QString guardado(const QString& chave) {
    const DbRows r = db()->rawQuery(QStringLiteral("SELECT valor FROM configuracoes WHERE chave = ?"), {chave});
    return r.isEmpty() ? QStringLiteral("<ausente>") : r.first().value(QStringLiteral("valor")).toString();
  }

  // Opens the settings screen, filling in just the dependencies the test left out. Without a
  // provider in d it calls provider(), which replaces the fixture's one but reads the same
  // database, so rows written earlier still count.
  std::unique_ptr<EmpresaConfiguracoesScreen> telaConfig(EmpresaConfiguracoesDependencias d = {}) {
    if (!d.configuracoes) d.configuracoes = provider();
    if (!d.ehAdministrador) d.ehAdministrador = [] { return true; };
    // Replaces the caller's callback without looking at it. A test that watches the way out has to
    // build the screen itself.
    d.onVoltar = [] {};
    auto t = std::make_unique<EmpresaConfiguracoesScreen>(d);
    t->resize(1280, 900);
    t->show();
    // EXPECT and not ASSERT, because a fatal assertion needs a function returning void.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(t.get()));
    return t;
  }

  // Opens the company screen and returns once it has loaded. Unlike telaConfig(), it keeps a
  // provider the test already made. By default the send to the server fails. servidorResponde
  // makes it succeed without a network, and ajustar can put a real sender in its place.
  std::unique_ptr<EmpresaFiliaisScreen> telaEmpresa(bool servidorResponde = false,
                                                    std::function<void(EmpresaFiliaisDependencias&)> ajustar = {}) {
    EmpresaFiliaisDependencias d;
    d.configuracoes = provider_ ? provider_.get() : provider();
    const QString base = cep_.baseUrl();
    d.cepBaseUrl = [base] { return base; };
    // Stands for the central server: throwing AppException plays the server out of reach, and a
    // result starting with true plays a completed send.
    d.enviarEmpresa = [servidorResponde](const EmpresaModel&, const QString&) {
      if (!servidorResponde) throw AppException(QStringLiteral("Servidor central inacessível"));
      return EnvioEmpresaResultado{true, {}};
    };
    d.onVoltar = [] {};
    d.navegar = [](const QString&) {};
    // Runs after the defaults are set and before the screen copies or reads them, so what the test
    // puts in d wins.
    if (ajustar) ajustar(d);
    auto t = std::make_unique<EmpresaFiliaisScreen>(d);
    // The spy is connected before show(), so a load that finishes while the window is being
    // exposed is still counted.
    QSignalSpy carregou(t.get(), &EmpresaFiliaisScreen::carregado);
    t->resize(1280, 900);
    t->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(t.get()));
    EXPECT_TRUE(esperarEmpresa([&] { return carregou.count() > 0; }));
    return t;
  }

  AppliedTheme theme_;
  // Declared before the server and the provider, so it is destroyed after them. TearDown has
  // closed the database by then, and the directory can be removed with the file in it.
  QTemporaryDir dir_;
  CepTestServer cep_;
  std::unique_ptr<ConfiguracaoProvider> provider_;
};

}  // namespace

// ------------------------------------------------------------------ company settings screen

TEST_F(EmpresaTelas, SettingsScreenShowsDefaultsAndSavesAllItsKeys) {
  auto t = telaConfig();
  const auto& e = t->estado();
  EXPECT_EQ(e.tipoEstabelecimento, QStringLiteral("RESTAURANTE"));
  EXPECT_FALSE(e.pdvExigirConferenciaCega);
  EXPECT_FALSE(e.pdvSolicitarCpfPrimeiroItem);
  EXPECT_TRUE(e.pdvSugerirAtacado);
  EXPECT_EQ(t->campo("porta")->text(), QStringLiteral("587"));
  EXPECT_EQ(t->campo("credito")->text(), QStringLiteral("500,00"));
  // isVisibleTo asks whether the tone choice would show with the screen, which separates a field
  // hidden on purpose from one that is merely scrolled out of view.
  EXPECT_TRUE(t->tomSucesso()->isVisibleTo(t.get()));
  EXPECT_EQ(t->tema()->combo()->currentData().toString(), QStringLiteral("Azul Clássico"));
  saveScreenshot(t.get(), QStringLiteral("empresa_configuracoes"));

  // Turning the success sound off hides its tone choice. The hidden choice is still saved, as the
  // last check of this test shows.
  t->definirSomSucesso(false);
  EXPECT_FALSE(t->tomSucesso()->isVisibleTo(t.get()));
  t->salvarTodas();
  EXPECT_EQ(t->ultimoAviso(), QStringLiteral("Configurações da empresa salvas com sucesso!"));
  // The exact number of keys the screen saves. A setting added to the screen or taken from it
  // changes this number, and the test must follow.
  EXPECT_EQ(t->valoresParaSalvar().size(), 32);
  // Keys this test did not touch. Saving has to leave a row for them too, not just for the setting
  // that was changed.
  for (const char* k : {"pdv_exibir_resumo_fechamento", "email_remetente", "email_nome_exibicao", "cor_tema",
                        "tipo_estabelecimento", "financeiro_limite_credito_padrao"})
    EXPECT_NE(guardado(QString::fromLatin1(k)), QStringLiteral("<ausente>")) << k;
  EXPECT_EQ(guardado(QStringLiteral("pdv_som_sucesso_leitura")), QStringLiteral("false"));
  EXPECT_EQ(guardado(QStringLiteral("pdv_tipo_som_sucesso")), QStringLiteral("sucesso_beep_padrao"));
}

// The demonstration writes a free text as its establishment: the menu runs as retail, so the
// retail option is the one shown chosen, never neither.
TEST_F(EmpresaTelas, EstablishmentRadioShowsTheModeTheMenuRunsIn) {
  struct Caso {
    const char* guardado;
    const char* escolhido;
  };
  for (const Caso& c :
       {Caso{"Comércio em Geral", "COMERCIO"}, Caso{"COMERCIO", "COMERCIO"}, Caso{"RESTAURANTE", "RESTAURANTE"}}) {
    // telaConfig() below builds another provider, but this row is in the database by then and is
    // what the screen reads.
    provider({{QStringLiteral("tipo_estabelecimento"), QString::fromUtf8(c.guardado)}});
    auto t = telaConfig({});
    EXPECT_EQ(t->estado().tipoEstabelecimento, QString::fromLatin1(c.escolhido)) << c.guardado;
    // Counts the selected options instead of looking at one of them, so both "neither chosen" and
    // "two chosen" fail.
    int escolhidos = 0;
    for (AppRadio* r : t->findChildren<AppRadio*>()) escolhidos += r->isSelected() ? 1 : 0;
    EXPECT_EQ(escolhidos, 1) << c.guardado;
  }
}

// The establishment's options by keyboard: Tab reaches them, the arrows go to the option beside
// and choose it, Space chooses the one with the keys, the one with the keys draws its ring, and
// the choice made by keys is the one saved.
TEST_F(EmpresaTelas, TheEstablishmentIsChosenByKeyboardWithTheRingOnTheOption) {
  // Starting from COMERCIO, the first option is the chosen one, which is where Tab is expected to
  // land and where the steps below begin.
  provider({{QStringLiteral("tipo_estabelecimento"), QStringLiteral("COMERCIO")}});
  auto t = telaConfig({});
  t->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(t.get()));
  const QList<AppRadio*> radios = t->findChildren<AppRadio*>();
  ASSERT_EQ(radios.size(), 2);
  // Puts the focus on the screen itself, so the walk with Tab starts from a known place.
  t->setFocus(Qt::OtherFocusReason);
  // Stops at the first radio reached. The limit of 12 keeps a screen that Tab cannot get through
  // from looping forever, and the assertion after it then reports the failure.
  for (int i = 0; i < 12 && !qobject_cast<AppRadio*>(QApplication::focusWidget()); ++i)
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : t.get(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), radios[0]) << "Tab reaches the first option";
  const auto escolhido = [&] { return t->estado().tipoEstabelecimento; };
  // One key press with the option that must then hold the focus and the value that must be chosen.
  // The steps form a chain, each starting where the one before ended: 0 to 1 with Right, back to 0
  // with Left, 1 with Down, 0 with Up. The last Left, pressed on option 0, wraps round to 1.
  const struct {
    Qt::Key tecla;
    int foco;
    const char* escolha;
  } passos[] = {
      {Qt::Key_Right, 1, "RESTAURANTE"}, {Qt::Key_Left, 0, "COMERCIO"},    {Qt::Key_Down, 1, "RESTAURANTE"},
      {Qt::Key_Up, 0, "COMERCIO"},       {Qt::Key_Left, 1, "RESTAURANTE"},
  };
  for (const auto& p : passos) {
    QTest::keyClick(QApplication::focusWidget(), p.tecla);
    EXPECT_EQ(QApplication::focusWidget(), radios[p.foco]) << p.escolha;
    EXPECT_EQ(escolhido(), QString::fromLatin1(p.escolha));
    EXPECT_TRUE(radios[p.foco]->isSelected());
    // With two options, 1 - p.foco is the other one: 0 for 1 and 1 for 0.
    EXPECT_FALSE(radios[1 - p.foco]->isSelected());
  }
  // Space on the other option after Tab went back to it
  QTest::keyClick(radios[1], Qt::Key_Tab, Qt::ShiftModifier);
  ASSERT_EQ(QApplication::focusWidget(), radios[0]);
  QTest::keyClick(radios[0], Qt::Key_Space);
  EXPECT_EQ(escolhido(), QStringLiteral("COMERCIO"));
  // the ring: the chosen option drawn with the keys and without them differs
  saveScreenshot(t.get(), QStringLiteral("empresa_tipo_com_foco"));
  const QImage comFoco = radios[0]->grab().toImage();
  // The focus is moved with setFocus and not with an arrow, because an arrow would also move the
  // choice, and the two pictures would then differ for that reason too.
  radios[1]->setFocus(Qt::TabFocusReason);
  const QImage semFoco = radios[0]->grab().toImage();
  EXPECT_NE(comFoco, semFoco);
  QTest::keyClick(radios[1], Qt::Key_Space);
  // The key goes to the option that has the focus, so this also covers the save shortcut being
  // reached from inside the form.
  QTest::keyClick(radios[1], Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(guardado(QStringLiteral("tipo_estabelecimento")), QStringLiteral("RESTAURANTE"));
}

// The footer says Ctrl+S and the header ESC: both keys work wherever the focus is.
TEST_F(EmpresaTelas, SettingsScreenSavesWithCtrlSAndLeavesWithEscape) {
  // The screen is built by hand here because telaConfig() puts its own empty onVoltar in place of
  // the one given.
  int voltou = 0;
  EmpresaConfiguracoesDependencias d;
  d.configuracoes = provider();
  d.ehAdministrador = [] { return true; };
  d.onVoltar = [&voltou] { ++voltou; };
  auto t = std::make_unique<EmpresaConfiguracoesScreen>(d);
  t->resize(1280, 900);
  t->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(t.get()));
  // Changes a setting away from its default of on, so the value read from the database below can
  // have come from the save alone.
  t->definirSomSucesso(false);
  QTest::keyClick(t.get(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(guardado(QStringLiteral("pdv_som_sucesso_leitura")), QStringLiteral("false"));
  EXPECT_EQ(t->ultimoAviso(), QStringLiteral("Configurações da empresa salvas com sucesso!"));
  QTest::qWait(300);  // one key, one action: the next press comes after the debounce
  QTest::keyClick(t.get(), Qt::Key_Escape);
  EXPECT_EQ(voltou, 1);
}

// Covers two things the user would lose unnoticed: a host and port typed by hand, which the
// "OUTRO" provider must leave alone, and the password, which must not reach the table in clear
// text.
TEST_F(EmpresaTelas, SmtpPasswordIsStoredEncryptedAndPresetsSetHostPortAndSsl) {
  auto t = telaConfig();
  digitarEmpresa(t->campo("host"), QStringLiteral("smtp.minhaempresa.com.br"));
  digitarEmpresa(t->campo("porta"), QStringLiteral("2525"));
  // Set in the state directly, and to the opposite of what the "GMAIL" preset gives, so both the
  // keeping and the setting of the flag can be seen.
  t->estado().emailSsl = false;
  t->aplicarProvedorEmail(QStringLiteral("OUTRO"));
  EXPECT_EQ(t->campo("host")->text(), QStringLiteral("smtp.minhaempresa.com.br"));
  EXPECT_EQ(t->campo("porta")->text(), QStringLiteral("2525"));
  EXPECT_FALSE(t->estado().emailSsl);
  t->aplicarProvedorEmail(QStringLiteral("GMAIL"));
  EXPECT_EQ(t->campo("host")->text(), QStringLiteral("smtp.gmail.com"));
  EXPECT_EQ(t->campo("porta")->text(), QStringLiteral("587"));
  EXPECT_TRUE(t->estado().emailSsl);

  // Blanks around and inside the password: the outer ones are trimmed on saving, the inner ones
  // belong to it and stay.
  digitarEmpresa(t->campo("senha"), QStringLiteral(" senha de app secreta "));
  t->salvarTodas();
  // The raw column must carry the enc:v1: prefix and no piece of the password, while the
  // repository's get() below gives the clear text back.
  const QString noBanco = guardado(QStringLiteral("email_smtp_senha"));
  EXPECT_TRUE(noBanco.startsWith(QStringLiteral("enc:v1:"))) << noBanco.toStdString();
  EXPECT_FALSE(noBanco.contains(QStringLiteral("secreta")));
  EXPECT_EQ(ConfiguracaoRepository(db()).get(QStringLiteral("email_smtp_senha")),
            QStringLiteral("senha de app secreta"));
  EXPECT_EQ(guardado(QStringLiteral("email_smtp_ssl")), QStringLiteral("true"));
  EXPECT_EQ(guardado(QStringLiteral("email_smtp_porta")), QStringLiteral("587"));
}

// Runs the connection test first on an incomplete form, which is refused at once, then against a
// local server that requires TLS, and checks that the test works from the typed values without
// saving them.
TEST_F(EmpresaTelas, SmtpTestReachesTheLocalServerWithTheValuesOnScreen) {
  // The local server presents a test certificate, so the client has to be given the test
  // authority's file for the TLS handshake to be accepted.
  EmailService::instance().setCaBundleFile(TestCertificates::caFile());
  SmtpTestServer server({.offerStartTls = true, .requireTls = true});
  auto t = telaConfig();
  t->testarEnvioEmail();
  EXPECT_EQ(t->ultimoAviso(), QStringLiteral("Preencha Host, Usuário e Senha do SMTP para testar."));
  EXPECT_FALSE(t->testandoEmail());
  fecharAlertasEmpresa();

  digitarEmpresa(t->campo("host"), QStringLiteral("127.0.0.1"));
  digitarEmpresa(t->campo("porta"), QString::number(server.port()));
  digitarEmpresa(t->campo("usuario"), QStringLiteral("loja@teste.local"));
  digitarEmpresa(t->campo("senha"), QStringLiteral("segredo"));
  t->testarEnvioEmail();
  // Already true when the call returns, while the work goes on in the background. That is why the
  // outcome has to be waited for.
  EXPECT_TRUE(t->testandoEmail());
  ASSERT_TRUE(esperarEmpresa([&] { return !t->testandoEmail(); }, 20000));
  // EmailService is a singleton, so the test authority is taken out again before the remaining
  // checks.
  EmailService::instance().setCaBundleFile({});
  EXPECT_EQ(t->ultimoAviso(), QStringLiteral("Conexão SMTP validada com sucesso! E-mail operacional."));
  // The check goes beyond the login: one message really arrives, over TLS, addressed to the user
  // name typed on the screen.
  ASSERT_EQ(server.mensagens().size(), 1);
  EXPECT_TRUE(server.mensagens().first().tls);
  EXPECT_TRUE(server.mensagens().first().rcptTo.first().contains("loja@teste.local"));
  // Testing is not saving: the host typed above has no row in the configuration.
  EXPECT_EQ(guardado(QStringLiteral("email_smtp_host")), QStringLiteral("<ausente>"));
}

// Goes through three cases in order: a user who is not an administrator, a change called with
// false, and the same change called with true. The secret stored before the change proves at the
// end that it can still be read.
TEST_F(EmpresaTelas, PassphraseCardOnlyForAdministratorsAndChangeKeepsSecretsReadable) {
  {
    // The role is the one dependency given here, and telaConfig() fills in the provider. The card
    // is not built at all for this user, so the getter returns null instead of a hidden widget.
    EmpresaConfiguracoesDependencias d;
    d.ehAdministrador = [] { return false; };
    auto t = telaConfig(d);
    EXPECT_EQ(t->cartaoFrase(), nullptr);
  }
  {
    const auto preparo = preparoDoTeste();
    // Stored while the first passphrase is in force, so reading it after the change shows that it
    // was carried over to the new one.
    ConfiguracaoRepository(db()).set(QStringLiteral("saas_api_token"), QStringLiteral("token-da-empresa"));
  }
  auto t = telaConfig();
  ASSERT_NE(t->cartaoFrase(), nullptr);
  EXPECT_EQ(t->campo("fraseAtual")->text(), QStringLiteral("frase-de-teste-desta-instalacao"));
  digitarEmpresa(t->campo("fraseNova"), QStringLiteral("frase-nova-da-empresa-2026"));
  // With false the change is turned down with a notice and the passphrase in force stays. The
  // field keeps the new phrase, so the call with true below needs no typing.
  t->aplicarFraseProtecao(false);
  ASSERT_TRUE(esperarEmpresa([&] { return !t->ultimoAviso().isEmpty(); }));
  EXPECT_TRUE(t->ultimoAviso().startsWith(QStringLiteral("Frase de proteção não alterada")))
      << t->ultimoAviso().toStdString();
  EXPECT_EQ(ProtecaoSegredos::passphrase(), QStringLiteral("frase-de-teste-desta-instalacao"));
  fecharAlertasEmpresa();

  t->aplicarFraseProtecao(true);
  // Waits on the passphrase itself and not on the notice, whose text is still set from the refused
  // attempt.
  ASSERT_TRUE(esperarEmpresa(
      [&] { return ProtecaoSegredos::passphrase() != QLatin1String("frase-de-teste-desta-instalacao"); }));
  EXPECT_EQ(ConfiguracaoRepository(db()).get(QStringLiteral("saas_api_token")), QStringLiteral("token-da-empresa"));
}

// ------------------------------------------------------------------ company data and stores

TEST_F(EmpresaTelas, PostalCodeLookupFillsAddressAndIbgeOnlyForEightDigits) {
  // Seven digits must not ask the service, and eight must ask it once, even when typed with a dot
  // and a dash.
  provider({{QStringLiteral("cnpj_cpf"), QStringLiteral("11222333000181")},
            {QStringLiteral("razao_social"), QStringLiteral("Mercado Teste")}});
  auto t = telaEmpresa();
  digitarEmpresa(t->campo("cep"), QStringLiteral("0131010"));
  t->buscarCep();
  // There is no event to wait for when nothing should happen, so this gives a wrongly sent request
  // time to reach the server before the count is read.
  QTest::qWait(50);
  EXPECT_EQ(cep_.pedidos(), 0);
  EXPECT_FALSE(t->buscandoCep());

  digitarEmpresa(t->campo("cep"), QStringLiteral("01.310-100"));
  t->buscarCep();
  ASSERT_TRUE(esperarEmpresa([&] { return t->ultimoAviso() == QStringLiteral("Endereço localizado via CEP!"); }));
  // One request in total, so typing the code and then calling buscarCep() do not add up to two.
  EXPECT_EQ(cep_.pedidos(), 1);
  const auto& f = t->estado().form;
  EXPECT_EQ(f.logradouro, QStringLiteral("Avenida Paulista"));
  EXPECT_EQ(f.bairro, QStringLiteral("Bela Vista"));
  EXPECT_EQ(f.uf, QStringLiteral("SP"));
  EXPECT_EQ(f.cidade, QStringLiteral("São Paulo"));
  EXPECT_EQ(f.codigoMunicipioIbge, QStringLiteral("3550308"));
  EXPECT_EQ(t->campo("ibge")->text(), QStringLiteral("3550308"));
  // Fields filled by the lookup count as an unsaved change, just as typed ones do.
  EXPECT_TRUE(t->alterado());
}

// Loaded, the page is built again: the focus is on its first field, so what is typed at once lands
// there, never on the footer's "Cancelar".
TEST_F(EmpresaTelas, TheCompanyPageOpensOnItsFirstFieldOnceLoaded) {
  provider({{QStringLiteral("cnpj_cpf"), QStringLiteral("11222333000181")},
            {QStringLiteral("razao_social"), QStringLiteral("Mercado Teste")}});
  auto t = telaEmpresa(false);
  t->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(t.get()));
  AppTextField* razao = t->campo("razao");
  ASSERT_NE(razao, nullptr);
  // Polls, because the focus may settle some turns after the load. The cast gives both sides the
  // same type, which the macro's comparison needs.
  QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(razao->input()));
  // End drops a selection that may have come with the focus, and puts the cursor after the text.
  // Otherwise the typed " Ltda" could replace the name instead of extending it.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" Ltda"));
  EXPECT_EQ(razao->text(), QStringLiteral("Mercado Teste Ltda"));
}

// A server out of reach must not cost the user the save: the data goes into the local tables, the
// screen stops counting as changed, and the notice says what is still pending.
TEST_F(EmpresaTelas, SaveWithServerDownSavesLocallyAndSaysTheServerCopyIsPending) {
  provider({{QStringLiteral("cnpj_cpf"), QStringLiteral("11222333000181")},
            {QStringLiteral("razao_social"), QStringLiteral("Mercado Teste")}});
  auto t = telaEmpresa(false);
  // The row holds bare digits and the form shows them punctuated. The screen starts with one
  // store, already selected.
  EXPECT_EQ(t->estado().form.cnpj, QStringLiteral("11.222.333/0001-81"));
  ASSERT_EQ(t->estado().lojas.size(), 1);
  ASSERT_TRUE(t->estado().lojaSelecionada.has_value());
  saveScreenshot(t.get(), QStringLiteral("empresa_filiais"));

  // Blanks alone count as an empty name, and the save stops at that check.
  digitarEmpresa(t->campo("razao"), QStringLiteral("   "));
  t->salvarTudo();
  EXPECT_EQ(t->ultimoAviso(), QStringLiteral("A Razão Social é obrigatória."));
  fecharAlertasEmpresa();

  digitarEmpresa(t->campo("razao"), QStringLiteral("Mercado Paulista"));
  // The state is set and the city code cleared, so the 35 checked below has to come from "SP" and
  // cannot be the first two digits of 3550308.
  t->estado().form.uf = QStringLiteral("SP");
  t->estado().form.codigoMunicipioIbge.clear();
  digitarEmpresa(t->campo("whatsapp"), QStringLiteral("(11) 98888-7777"));
  t->escolherRegime(QStringLiteral("Simples Nacional - Excesso de Sublimite"));
  // Connected after the refused save, so the count speaks for the valid one alone.
  QSignalSpy salvou(t.get(), &EmpresaFiliaisScreen::salvo);
  t->salvarTudo();
  ASSERT_TRUE(esperarEmpresa([&] { return salvou.count() > 0; }));
  EXPECT_TRUE(t->ultimoAviso().contains(QStringLiteral("pendente"))) << t->ultimoAviso().toStdString();
  EXPECT_FALSE(t->alterado());
  // Read straight from the table: the regime chosen above is stored as crt 2, and the WhatsApp
  // number (11) 98888-7777 as the digits 11988887777.
  const DbRow row = db()->rawQuery(QStringLiteral("SELECT * FROM empresa")).first();
  EXPECT_EQ(row.value(QStringLiteral("razao_social")).toString(), QStringLiteral("Mercado Paulista"));
  EXPECT_EQ(row.value(QStringLiteral("codigo_uf_ibge")).toString(), QStringLiteral("35"));
  EXPECT_EQ(row.value(QStringLiteral("crt")).toString(), QStringLiteral("2"));
  EXPECT_EQ(row.value(QStringLiteral("whatsapp")).toString(), QStringLiteral("11988887777"));
  // The company name lives in two places, the empresa table and the configuration, and the
  // provider in use must show the new one without being built again.
  EXPECT_EQ(guardado(QStringLiteral("razao_social")), QStringLiteral("Mercado Paulista"));
  EXPECT_EQ(provider_->razaoSocial(), QStringLiteral("Mercado Paulista"));
}

// The same save against a real server process: first running, to see what reaches it, then killed,
// to see the save turn into a pending one.
TEST_F(EmpresaTelas, SaveReachesTheCentralServerAndIsPendingWhileItIsDown) {
  provider({{QStringLiteral("cnpj_cpf"), QStringLiteral("11222333000181")},
            {QStringLiteral("razao_social"), QStringLiteral("Mercado Teste")},
            {QStringLiteral("uf"), QStringLiteral("SP")}});
  CentralServerProcesso central(dir_.filePath(QStringLiteral("central.db")));
  central.iniciar();
  {
    const auto preparo = preparoDoTeste();
    // The address is known once the server runs, and it has to be stored before the sync service
    // loads its local context below.
    ConfiguracaoRepository(db()).set(QStringLiteral("saas_api_url"), central.baseUrl());
  }
  SyncService sync(db());
  sync.carregarContextoLocal();
  // The terminal registers under a tenant derived from the same CNPJ the company rows carry. A
  // failure here stops the test before the screen opens.
  ASSERT_TRUE(sync.registrarTerminal(sync.deviceId(), QStringLiteral("Caixa 1"), QStringLiteral("STORE-001"),
                                     SyncService::formatarTenantId(QStringLiteral("11222333000181")),
                                     QStringLiteral("Mercado Teste")));
  // Puts the real sync service in place of the failing default. The lambda keeps a reference to
  // sync, which is declared before the screen and so is destroyed after it.
  auto t = telaEmpresa(false, [&sync](EmpresaFiliaisDependencias& d) {
    d.enviarEmpresa = [&sync](const EmpresaModel& e, const QString& logo) {
      return sync.sincronizarEmpresaComServidor(e, logo);
    };
  });
  QSignalSpy salvou(t.get(), &EmpresaFiliaisScreen::salvo);

  digitarEmpresa(t->campo("razao"), QStringLiteral("Mercado Paulista"));
  t->salvarTudo();
  ASSERT_TRUE(esperarEmpresa([&] { return salvou.count() == 1; }, 20000));
  EXPECT_EQ(t->ultimoAviso(), QStringLiteral("Alterações da empresa e filiais salvas e sincronizadas com sucesso!"));
  // Asks the server itself what it received, so the check does not rest on the screen's notice.
  const HttpFetch::Result r = HttpFetch::get(central.baseUrl() + QStringLiteral("/__controle/empresa_recebida"), 10);
  ASSERT_EQ(r.status, 200) << r.error.toStdString();
  const QVariantList envios =
      QJsonDocument::fromJson(r.body).object().toVariantMap().value(QStringLiteral("envios")).toList();
  ASSERT_EQ(envios.size(), 1);
  const QVariantMap corpo = envios.first().toMap().value(QStringLiteral("corpo")).toMap();
  EXPECT_EQ(corpo.value(QStringLiteral("razao_social")).toString(), QStringLiteral("Mercado Paulista"));
  // The CNPJ travels as bare digits, although the form shows it with punctuation.
  EXPECT_EQ(corpo.value(QStringLiteral("cnpj")).toString(), QStringLiteral("11222333000181"));
  fecharAlertasEmpresa();

  // From here the registered address has nothing behind it, and the next send fails on a real
  // connection.
  central.matar();
  digitarEmpresa(t->campo("razao"), QStringLiteral("Mercado Paulista Centro"));
  t->salvarTudo();
  // The count reaches 2: salvo is emitted for a save whose server copy is still pending, too.
  ASSERT_TRUE(esperarEmpresa([&] { return salvou.count() == 2; }, 20000));
  EXPECT_TRUE(t->ultimoAviso().contains(QStringLiteral("pendente"))) << t->ultimoAviso().toStdString();
  EXPECT_EQ(guardado(QStringLiteral("razao_social")), QStringLiteral("Mercado Paulista Centro"));
}

TEST_F(EmpresaTelas, RegimeChoiceSetsTheCrt) {
  struct Caso {
    const char* regime;
    const char* crt;
  };
  // "Simples Nacional" is also the beginning of the first label. Having both in the table shows
  // that the longer one gives 2 and is not taken for the plain one, which gives 1.
  for (const Caso& c : {Caso{"Simples Nacional - Excesso de Sublimite", "2"}, Caso{"Regime Normal", "3"},
                        Caso{"Simples Nacional", "1"}})
    EXPECT_EQ(EmpresaFiliaisScreen::crtDoRegimeEscolhido(QString::fromUtf8(c.regime)), QString::fromLatin1(c.crt));
}

// ------------------------------------------------------------------ store dialogs

TEST_F(EmpresaTelas, AddStoreDialogLooksUpAtTheEighthDigitAndCreatesWarehouseAndComputer) {
  // Follows one dialog from the postal code to the stored store. A lookup that fails must neither
  // wipe the address found before nor stand in the way of saving.
  provider();
  // Empty until the dialog answers, which keeps "still open" apart from "closed with false".
  std::optional<bool> resultado;
  LojaDialogDependencias d;
  const QString base = cep_.baseUrl();
  d.cepBaseUrl = [base] { return base; };
  QWidget host;
  host.resize(1200, 900);
  host.show();
  // A QPointer turns null if the dialog is deleted, so a later look at it can be checked instead
  // of reading freed memory.
  QPointer<AdicionarLojaDialog> dlg = AdicionarLojaDialog::show(
      &host, QStringLiteral("empresa-principal"), [&](bool r) { resultado = r; }, d);
  ASSERT_TRUE(dlg);
  QTest::keyClicks(dlg->campo("cep")->input(), QStringLiteral("0131010"));
  QTest::qWait(50);
  EXPECT_EQ(cep_.pedidos(), 0);
  // The eighth digit alone starts the lookup: no button is pressed and no lookup method is called
  // here.
  QTest::keyClicks(dlg->campo("cep")->input(), QStringLiteral("0"));
  ASSERT_TRUE(esperarEmpresa([&] { return dlg->campo("logradouro")->text() == QStringLiteral("Avenida Paulista"); }));
  EXPECT_EQ(cep_.pedidos(), 1);
  EXPECT_EQ(dlg->uf(), QStringLiteral("SP"));
  EXPECT_EQ(dlg->cidade(), QStringLiteral("São Paulo"));
  saveScreenshot(dlg, QStringLiteral("adicionar_loja_dialog"));
  // Joins the texts of the labels shown inside the postal-code field, so the checks find the
  // message without depending on which label carries it.
  const auto notaDoCep = [&] {
    QStringList textos;
    for (auto* l : dlg->campo("cep")->findChildren<QLabel*>())
      if (l->isVisibleTo(dlg)) textos << l->text();
    return textos.join(QLatin1Char('|'));
  };
  // a CEP the service does not know, then a service not reached: each said under the field,
  // the address found before kept
  QTest::keyClick(dlg->campo("cep")->input(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(dlg->campo("cep")->input(), QStringLiteral("99999999"));
  ASSERT_TRUE(esperarEmpresa([&] { return notaDoCep().contains(QStringLiteral("CEP não encontrado")); }))
      << notaDoCep().toStdString();
  // With the server stopped the same valid code gets no answer, and that must read differently
  // from a code that does not exist.
  cep_.stop();
  QTest::keyClick(dlg->campo("cep")->input(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(dlg->campo("cep")->input(), QStringLiteral("01310100"));
  ASSERT_TRUE(esperarEmpresa([&] { return notaDoCep().contains(QStringLiteral("Sem conexão com o serviço de CEP")); }))
      << notaDoCep().toStdString();
  EXPECT_EQ(dlg->campo("logradouro")->text(), QStringLiteral("Avenida Paulista"));

  // The name is still empty: the dialog stays open, gives no answer and is not left in its saving
  // state.
  dlg->salvarLoja();
  EXPECT_FALSE(resultado.has_value());
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_FALSE(dlg->salvando());
  QTest::keyClicks(dlg->campo("nome")->input(), QStringLiteral("Filial Paulista"));
  dlg->salvarLoja();
  ASSERT_TRUE(esperarEmpresa([&] { return resultado.has_value(); }));
  EXPECT_TRUE(*resultado);
  const DbRows lojas = db()->rawQuery(QStringLiteral("SELECT * FROM filiais WHERE nome = 'Filial Paulista'"));
  ASSERT_EQ(lojas.size(), 1);
  // A CNPJ left blank is stored as NULL, not as an empty text.
  EXPECT_TRUE(lojas.first().value(QStringLiteral("cnpj")).isNull());
  EXPECT_EQ(lojas.first().value(QStringLiteral("cep")).toString(), QStringLiteral("01310100"));
  const QString id = lojas.first().value(QStringLiteral("id")).toString();
  FilialRepository repo(db());
  // The new store comes with one warehouse and one computer, though the dialog was not asked for
  // either.
  EXPECT_EQ(repo.contarArmazens(id), 1);
  EXPECT_EQ(repo.contarComputadores(id), 1);
}

TEST_F(EmpresaTelas, StoreDetailsListComputersAndWarehousesAndSaveTheEdits) {
  provider();
  // Built from an empty map, then given a name and an empty state. The id the model carries is
  // what finds the row again at the end.
  FilialModel f = FilialModel::fromMap({});
  f.nome = QStringLiteral("Loja Centro");
  f.uf = QString();
  {
    const auto preparo = preparoDoTeste();
    FilialRepository(db()).insert(f);
  }
  std::optional<bool> resultado;
  QWidget host;
  host.resize(1200, 900);
  host.show();
  QPointer<LojaDetalhesDialog> dlg = LojaDetalhesDialog::show(&host, f, [&](bool r) { resultado = r; });
  // Checks the pointer before using it, and waits for the lists, which are not ready when show()
  // returns.
  ASSERT_TRUE(esperarEmpresa([&] { return dlg && !dlg->carregando(); }));
  // The store has no state of its own, and the dialog shows PA in its place. Saving then writes
  // that PA to the row, as the last check shows.
  EXPECT_EQ(dlg->uf(), QStringLiteral("PA"));
  // This test inserted the store alone and added no computer or warehouse itself, yet one of each
  // is listed, the warehouse marked as the default.
  EXPECT_EQ(dlg->computadores().size(), 1);
  ASSERT_EQ(dlg->armazens().size(), 1);
  EXPECT_TRUE(dlg->armazens().first().isPadrao);
  saveScreenshot(dlg, QStringLiteral("loja_detalhes_dialog"));
  digitarEmpresa(dlg->campo("telefone"), QStringLiteral("(91) 3222-1100"));
  digitarEmpresa(dlg->campo("nome"), QStringLiteral("Loja Centro 02"));
  dlg->salvarAlteracoes();
  ASSERT_TRUE(esperarEmpresa([&] { return resultado.has_value(); }));
  EXPECT_TRUE(*resultado);
  const auto lida = FilialRepository(db()).getById(f.id);
  ASSERT_TRUE(lida.has_value());
  EXPECT_EQ(lida->nome, QStringLiteral("Loja Centro 02"));
  EXPECT_EQ(lida->telefone.value_or(QString()), QStringLiteral("9132221100"));
  EXPECT_EQ(lida->uf.value_or(QString()), QStringLiteral("PA"));
}

// The header's help button speaks of this screen and opens the help centre.
TEST_F(EmpresaTelas, HelpLinkNamesTheCompanyScreenAndOpensTheHelpCentre) {
  provider();
  // Declared before the screen, whose callback keeps a reference to it, so the list outlives the
  // screen.
  QStringList navegado;
  auto t =
      telaEmpresa(false, [&](EmpresaFiliaisDependencias& d) { d.navegar = [&](const QString& r) { navegado << r; }; });
  auto* ajuda = t->findChild<AppButton*>(QStringLiteral("headerHelp"));
  ASSERT_NE(ajuda, nullptr);
  EXPECT_EQ(ajuda->label(), QStringLiteral("Como configurar a empresa e as filiais?"));
  ajuda->click();
  EXPECT_EQ(navegado, QStringList{QStringLiteral("central_ajuda")});
}

// A store's CNPJ goes through the one CPF/CNPJ rule in both dialogs: the field names the
// fault and nothing is written.
TEST_F(EmpresaTelas, StoreDialogsRefuseAnInvalidCnpjNamingTheField) {
  provider();
  FilialModel f = FilialModel::fromMap({});
  f.nome = QStringLiteral("Loja Centro");
  {
    const auto preparo = preparoDoTeste();
    FilialRepository(db()).insert(f);
  }
  QWidget host;
  host.resize(1200, 900);
  host.show();
  // The label is found by its object name inside the given field, which proves that the message
  // belongs to that field and not to the form as a whole.
  auto mensagem = [](AppTextField* campo) { return campo->findChild<QLabel*>(QStringLiteral("fieldMessage"))->text(); };
  // The length decides the rule. 11222333000182 has 14 characters, so it is checked as a CNPJ and
  // its last digit fails. 52998224726 has 11 and is checked as a CPF, failing the same way.
  // 1122233300018 has 13, which fits neither, so it is called incomplete.
  struct Caso {
    const char* digitado;
    const char* erro;
  } casos[] = {{"11222333000182", "CNPJ da unidade inválido: os dígitos verificadores do CNPJ não conferem."},
               {"52998224726", "CNPJ da unidade inválido: os dígitos verificadores do CPF não conferem."},
               {"1122233300018", "CNPJ da unidade incompleto: o CPF tem 11 dígitos e o CNPJ 14 caracteres."}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.digitado);
    std::optional<bool> novo;
    QPointer<AdicionarLojaDialog> add = AdicionarLojaDialog::show(
        &host, QStringLiteral("empresa-principal"), [&](bool r) { novo = r; }, LojaDialogDependencias{});
    ASSERT_TRUE(add);
    digitarEmpresa(add->campo("nome"), QStringLiteral("Filial Documento Ruim"));
    digitarEmpresa(add->campo("cnpj"), QString::fromUtf8(c.digitado));
    add->salvarLoja();
    // Gives a save that should not have started time to finish, since a refusal brings no answer
    // to wait for.
    QTest::qWait(50);
    EXPECT_FALSE(novo.has_value());
    EXPECT_FALSE(add->salvando());
    EXPECT_EQ(mensagem(add->campo("cnpj")), QString::fromUtf8(c.erro));
    if (QString::fromUtf8(c.digitado) == "1122233300018")
      saveScreenshot(add, QStringLiteral("adicionar_loja_cnpj_ruim"));
    add->close();

    std::optional<bool> editado;
    // The same typed document in the edit dialog, on a store that has no CNPJ, must give the same
    // message word for word.
    QPointer<LojaDetalhesDialog> det = LojaDetalhesDialog::show(&host, f, [&](bool r) { editado = r; });
    ASSERT_TRUE(esperarEmpresa([&] { return det && !det->carregando(); }));
    digitarEmpresa(det->campo("cnpj"), QString::fromUtf8(c.digitado));
    det->salvarAlteracoes();
    QTest::qWait(50);
    EXPECT_FALSE(editado.has_value());
    EXPECT_EQ(mensagem(det->campo("cnpj")), QString::fromUtf8(c.erro));
    if (QString::fromUtf8(c.digitado) == "1122233300018")
      saveScreenshot(det, QStringLiteral("loja_detalhes_cnpj_ruim"));
    det->close();
  }
  // Checked after the loop, so the count covers the three attempts together.
  EXPECT_EQ(db()->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM filiais WHERE nome = 'Filial Documento Ruim'")),
            0);
  // The existing store must also be untouched: its CNPJ is still without a value.
  EXPECT_FALSE(FilialRepository(db()).getById(f.id)->cnpj.has_value());
}

// ------------------------------------------------------------------ scale labels and certificate

TEST_F(EmpresaTelas, ScaleLabelSampleDecodesAndSavingWritesTheStoreRowAndOneAuditRow) {
  // Follows the scale label settings from their defaults through the presets to the database.
  // Decoding runs in the background, so the tests of a result wait for it.
  provider({{QStringLiteral("cnpj_cpf"), QStringLiteral("11222333000181")},
            {QStringLiteral("razao_social"), QStringLiteral("Mercado Teste")},
            {QStringLiteral("uf"), QStringLiteral("SP")}});
  auto t = telaEmpresa(true);
  ASSERT_TRUE(t->estado().lojaSelecionada.has_value());
  // a store never configured: the service's defaults (reading on, 5 digits)
  EXPECT_TRUE(t->estado().etiqueta.ativo);
  EXPECT_EQ(t->estado().etiqueta.tamanhoCodigoProduto, 5);
  ASSERT_TRUE(esperarEmpresa([&] { return t->estado().resultadoEtiqueta.has_value(); }));
  // The 5-digit code 00123 is looked up as ID 123, without its leading zeros. No product with it
  // exists here, which the line says without treating the label as unreadable.
  EXPECT_EQ(t->linhaResultadoEtiqueta(),
            QStringLiteral("Código decodificado com sucesso! Produto: 00123 (ID: 123) • Valor: R$ 5,00 • (Produto não "
                           "cadastrado com este código)"));

  // A preset as the screen receives it, then a 13-digit sample and the piece of text its decoding
  // must show.
  struct Preset {
    const char* nome;
    int digitos;
    int casas;
    const char* conteudo;
    const char* amostra;
    const char* valor;
  };
  // With 6 code digits, 2000123000503 splits into 2, 000123, 00050 and the check digit 3, and two
  // decimals make 00050 into 0,50. In 2000123001500 the value is 00150, and three decimals make it
  // 0,150 kg. With 4 code digits, 2012300005003 has the code 0123 and a value of 500, which is
  // 5,00.
  for (const Preset& p : {Preset{"Toledo Prix (Preço)", 6, 2, "PRECO", "2000123000503", "Valor: R$ 0,50"},
                          Preset{"Toledo Prix (Peso)", 6, 3, "PESO", "2000123001500", "Peso: 0,150 kg"},
                          Preset{"Urano / Elgin", 4, 2, "PRECO", "2012300005003", "Valor: R$ 5,00"}}) {
    t->aplicarPresetEtiqueta(QString::fromUtf8(p.nome), p.digitos, p.casas, QString::fromLatin1(p.conteudo),
                             QString::fromLatin1(p.amostra));
    ASSERT_TRUE(esperarEmpresa([&] { return t->linhaResultadoEtiqueta().contains(QString::fromUtf8(p.valor)); }))
        << p.nome << ": " << t->linhaResultadoEtiqueta().toStdString();
    fecharAlertasEmpresa();
  }
  // Starts with 7 and not with the 2 of the samples above, so it is reported as a GS1 code instead
  // of being split into product and value.
  t->definirAmostra(QStringLiteral("7891234567895"));
  ASSERT_TRUE(esperarEmpresa([&] { return t->linhaResultadoEtiqueta().contains(QStringLiteral("GS1")); }));
  // Blanks clear the result at once, so there is nothing to wait for.
  t->definirAmostra(QStringLiteral("   "));
  EXPECT_TRUE(t->linhaResultadoEtiqueta().isEmpty());
  saveScreenshot(t->corpo(), QStringLiteral("empresa_filiais_etiquetas"));

  QSignalSpy salvou(t.get(), &EmpresaFiliaisScreen::salvo);
  t->salvarTudo();
  ASSERT_TRUE(esperarEmpresa([&] { return salvou.count() > 0; }));
  EXPECT_EQ(t->ultimoAviso(), QStringLiteral("Alterações da empresa e filiais salvas e sincronizadas com sucesso!"));
  const QString loja = t->estado().lojaSelecionada->id;
  const DbRows linhas =
      db()->rawQuery(QStringLiteral("SELECT * FROM filial_etiqueta_balanca_config WHERE filial_id = ?"), {loja});
  ASSERT_EQ(linhas.size(), 1);
  // The 4 comes from the last preset applied, not from the default of 5: what was on the screen
  // when saving is what the store gets.
  EXPECT_EQ(linhas.first().value(QStringLiteral("tamanho_codigo_produto")).toInt(), 4);
  // Three presets were tried and one save was made: the single audit row belongs to the save, not
  // to the presets.
  EXPECT_EQ(db()->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE evento = "
                                               "'ALTERACAO_CONFIGURACAO_ETIQUETA_BALANCA'")),
            1);
  // a second save updates the same row
  t->salvarTudo();
  ASSERT_TRUE(esperarEmpresa([&] { return salvou.count() > 1; }));
  EXPECT_EQ(db()->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM filial_etiqueta_balanca_config")), 1);
}

TEST_F(EmpresaTelas, CertificateInstallShowsHolderAndStoresThePasswordOnlyEncrypted) {
  provider({{QStringLiteral("cnpj_cpf"), QStringLiteral("11222333000181")},
            {QStringLiteral("razao_social"), QStringLiteral("Mercado Teste")}});
  TestPfx pfx;
  // Kept in memory to be compared later, byte for byte, with what the database stores.
  const QByteArray bytes = pfx.gerar();
  const QString arquivo = dir_.filePath(QStringLiteral("empresa.pfx"));
  {
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // Replaces the file dialog and the password prompt, which would otherwise wait for a user. The
  // checks inside them confirm the extensions offered and the file name shown.
  auto t = telaEmpresa(false, [&](EmpresaFiliaisDependencias& d) {
    d.escolherArquivo = [arquivo](const QString&, const QStringList& ext) -> std::optional<QString> {
      EXPECT_EQ(ext, (QStringList{QStringLiteral("pfx"), QStringLiteral("p12")}));
      return arquivo;
    };
    // The password is copied into the lambda. The answer is given with blanks around it, so the
    // install succeeds just if they are trimmed before the file is opened.
    d.pedirSenhaCertificado = [senha = pfx.senha](const QString& nome, std::function<void(std::optional<QString>)> r) {
      EXPECT_EQ(nome, QStringLiteral("empresa.pfx"));
      r(QStringLiteral("  ") + senha + QStringLiteral(" "));
    };
  });
  // Installing runs in the background, so this waits for the end of it before the caller reads the
  // notice.
  auto instalar = [&](const QString& nome, const QByteArray& conteudo, const QString& senha) {
    t->instalarCertificado(nome, conteudo, senha);
    EXPECT_TRUE(esperarEmpresa([&] { return !t->instalandoCertificado(); }, 20000));
  };
  // the sample against a store never configured (5 digits, price)
  ASSERT_TRUE(esperarEmpresa([&] { return t->estado().resultadoEtiqueta.has_value(); }));
  EXPECT_TRUE(t->linhaResultadoEtiqueta().contains(QStringLiteral("(ID: 123) • Valor: R$ 5,00")));

  // A wrong password and a file that is no certificate must give different messages, and neither
  // may leave a certificate in the state or a row in the table.
  instalar(QStringLiteral("empresa.pfx"), bytes, QStringLiteral("errada"));
  EXPECT_EQ(
      t->ultimoAviso(),
      QStringLiteral("Erro ao validar certificado: A senha informada para o certificado digital está incorreta."));
  fecharAlertasEmpresa();
  instalar(QStringLiteral("nota.txt"), QByteArray("isto nao e um certificado"), QStringLiteral("x"));
  EXPECT_EQ(t->ultimoAviso(), QStringLiteral("Erro ao validar certificado: Formato de arquivo inválido. O arquivo deve "
                                             "ser um certificado A1 PKCS#12 (.pfx ou .p12)."));
  fecharAlertasEmpresa();
  EXPECT_FALSE(t->estado().certificado.has_value());
  EXPECT_EQ(db()->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM empresa_certificado_digital")), 0);

  // through the file picker and the prompt, the password typed with blanks around it
  t->fazerUploadCertificado();
  ASSERT_TRUE(esperarEmpresa([&] { return !t->instalandoCertificado(); }, 20000));
  EXPECT_EQ(t->ultimoAviso(), QStringLiteral("Certificado Digital A1 instalado e validado com sucesso!"));
  ASSERT_TRUE(t->estado().certificado.has_value());
  EXPECT_EQ(t->estado().certificado->titular.value_or(QString()), QStringLiteral("EMPRESA TESTE LTDA"));
  EXPECT_EQ(t->estado().certificado->cnpjCertificado.value_or(QString()), QStringLiteral("11222333000181"));
  // The row read below is already in the database without a call to salvarTudo(), and the screen
  // still counts as changed.
  EXPECT_TRUE(t->alterado());
  saveScreenshot(t->corpo(), QStringLiteral("empresa_filiais_certificado"));

  const DbRow row = db()->rawQuery(QStringLiteral("SELECT * FROM empresa_certificado_digital")).first();
  const QByteArray blob = row.value(QStringLiteral("senha_criptografada")).toByteArray();
  const QByteArray nonce = row.value(QStringLiteral("senha_nonce")).toByteArray();
  // The nonce is stored beside the encrypted password, because deciphering needs both.
  EXPECT_EQ(nonce.size(), 16);
  EXPECT_FALSE(blob.contains(pfx.senha.toUtf8()));
  // Deciphering gives the password without the blanks typed around it, so the trimmed form is the
  // one that was encrypted.
  EXPECT_EQ(CriptografiaFiscalService::instance().decifrarSenha(blob, nonce), pfx.senha);
  EXPECT_EQ(row.value(QStringLiteral("certificado_blob")).toByteArray(), bytes);
  EXPECT_EQ(row.value(QStringLiteral("status")).toString(), QStringLiteral("VALIDO"));
  // One audit row after three attempts: the two refused ones left no trace under this operation.
  EXPECT_EQ(db()->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM auditoria_fiscal WHERE operacao = "
                                               "'GRAVACAO_CERTIFICADO_COFRE'")),
            1);
}
