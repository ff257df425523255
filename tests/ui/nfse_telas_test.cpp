// The NFS-e screens on a real local database, the national API's stand-in and the postal-code
// stand-in: the emission page from an empty form to an authorised invoice (its true log, the
// withholdings and the taker's alphanumeric CNPJ as the authority received them), the checks
// that send nothing, the taker picker's quick registration and the taker modal without invented
// localities, the postal-code look-up, the list with its status filter and the cancellation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "core/database/database_helper.h"
#include "core/security/protecao_segredos.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "doubles/cep_test_server.h"
#include "doubles/nfse_nacional_test_server.h"
#include "doubles/smtp_test_server.h"
#include "doubles/test_certificates.h"
#include "doubles/test_pfx.h"
#include "models/empresa_certificado_digital_model.h"
#include "models/empresa_fiscal_config_model.h"
#include "repositories/configuracao_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "screens/fiscal/pagina_sobreposta.h"
#include "screens/main_layout/module_registry.h"
#include "screens/nfse/nfse_emissao_dialog.h"
#include "screens/nfse/nfse_screen.h"
#include "screens/nfse/selecionar_tomador_dialog.h"
#include "screens/servicos/servicos_screen.h"
#include "screenshot.h"
#include "services/clientes/cep_service.h"
#include "services/clientes/clientes_repositorio.h"
#include "services/fiscal/criptografia_fiscal_service.h"
#include "services/fiscal/sefaz_soap_service.h"
#include "services/fiscal/xsd_validator.h"
#include "services/nfse/national_nfse_api_client.h"
#include "services/nfse/national_nfse_provider.h"
#include "services/printing/documento_impressao_apoio.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/qtry_gtest.h"
#include "support/seletor_arquivos_teste.h"
#include "test_paths.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"
#include "widgets/list/app_data_table.h"

namespace {

// Turns a QString into std::string so that EXPECT_EQ can compare it with a plain literal and print
// both sides as readable text when they differ.
std::string s(const QString& t) { return t.toStdString(); }

// The taker's CNPJ without its mask and in capitals. Tests enter it as 12.abc.345/01de-35 or
// 12.ABC.345/01DE-35 and expect this form in the clientes table, in the DPS and in the XML sent.
const QString kCnpjLetras = QStringLiteral("12ABC34501DE35");

// The texts of the open toasts and alerts.
QString avisos() {
  // Gathers text in two passes, so a label matched by name inside a dialog can appear twice.
  // Callers test only with contains() or print the result in a failure message, so neither repeats
  // nor order matter.
  QStringList out;
  for (QWidget* w : QApplication::allWidgets()) {
    auto* l = qobject_cast<QLabel*>(w);
    if (l && l->isVisible() &&
        (l->objectName() == QLatin1String("toastMessage") || l->objectName() == QLatin1String("alertMessage") ||
         l->objectName() == QLatin1String("toastTitle") || l->objectName() == QLatin1String("alertTitle")))
      out << l->text();
  }
  // The second pass takes every visible label of every visible dialog, whatever its name. An open
  // modal's own content therefore counts as a notice too, which the details dialog's check for
  // "Retenção COFINS" uses.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
      for (QLabel* l : d->findChildren<QLabel*>())
        if (l->isVisible()) out << l->text();
  return out.join(QLatin1Char('\n'));
}

// Run between steps so that the next avisos() cannot match a text left by the previous one, and so
// that no popup stays over the button pressed next.
void fecharAlertas() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if ((w->objectName() == QLatin1String("appAlert") || w->objectName() == QLatin1String("BlurredPopup")) &&
        w->isVisible())
      if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
  // deleteLater keeps each card alive while the loop still walks the list. A direct delete would
  // also destroy the card's children, whose pointers may come later in that same list.
  for (QWidget* w : QApplication::allWidgets())
    if (w->objectName() == QLatin1String("appToastCard")) w->deleteLater();
  QTRY_VERIFY(!AppToast::isAlertOpen());
}

// Finds a visible top-level window by object name. It returns null when there is none, and also
// when the window found is not a T. Tests use it both ways: ASSERT_NE after opening, and a wait on
// its negation to see the dialog gone.
template <typename T>
T* aberto(const char* nome) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String(nome) && w->isVisible()) return qobject_cast<T*>(w);
  return nullptr;
}

// Searches the whole subtree of the widget. A null parent gives null instead of a crash, so in
// clicar() a dialog that never opened ends as a failed assertion with the child's name.
template <typename T>
T* filho(QWidget* w, const char* nome) {
  return w ? w->findChild<T*>(QString::fromLatin1(nome)) : nullptr;
}

// ASSERT_NE returns only from this helper, not from the test that called it: the failure is
// recorded and the caller goes on to its next line.
void clicar(QWidget* w, const char* nome) {
  auto* b = filho<AppButton>(w, nome);
  ASSERT_NE(b, nullptr) << nome;
  QTest::mouseClick(b, Qt::LeftButton);
}

// Gives each test its own database file, two local servers, a company with fiscal settings and a
// certificate, and a shown window to host the emission page. Settings held in static state are put
// back in TearDown, because the tests share one process.
class NfseTelasTest : public ::testing::Test {
 protected:
  // Declared first, so it is built before the other members and destroyed after them. SetUp arms
  // it, TearDown asks for its verdict, and semVigiar() wraps writes that a test makes as mere
  // preparation.
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));
    // The database is a file in the test's own temporary directory, put in place before the first
    // database() call below, so rows written by one test are not there for the next.
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    // what the screens write once the test's window shows reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    db_ = DatabaseHelper::instance().database();
    // The schema folders are static state. Only the second argument is given here, and TearDown
    // empties both again so that the next test starts without them.
    XsdValidator::definirPastasSchemas({}, QStringLiteral(BALCORA_SOURCE_DIR "/assets/schemas/nfse/1.01"));
    NationalNFSeProvider::zerarOffset();
    // Both servers start before their baseUrl() is written to the configuration a few lines below,
    // since that is where the screens' services find the addresses.
    servidor_.start();
    cep_.start();
    const auto preparo = preparoDoTeste();
    ConfiguracaoRepository(db_).setAll({{SefazSoapService::kChaveCaBundle, TestCertificates::caFile()},
                                        {NationalNFSeApiClient::kChaveUrlHomologacao, servidor_.baseUrl()},
                                        {QString::fromLatin1(CepService::kChaveBaseUrl), cep_.baseUrl()}});
    // The company comes first because the fiscal configuration and the certificate both refer to
    // its id, empresa-principal.
    empresa(QStringLiteral("3550308"));
    EmpresaFiscalConfigModel config;
    config.empresaId = QStringLiteral("empresa-principal");
    config.emiteNfse = true;
    config.serieDps = QStringLiteral("1");
    // This goes together with kChaveUrlHomologacao above, the key that holds the local server's
    // address. Changing the environment here means changing that key as well. The page is also
    // expected to show "Homologação" when it opens.
    config.ambiente = AmbienteFiscal::homologacao;
    FiscalConfigRepository(db_).salvar(config);
    certificado();
    janela_.resize(1280, 900);
    // Shown last, after the rows every test needs are written, because the guard starts its watch
    // when this window appears.
    janela_.show();
  }
  // The order matters: dialogs close while the servers and the database still exist, the guard is
  // checked before the database closes, and the fixture gives up its own handle before close() is
  // called.
  void TearDown() override {
    // The e-mail test installs a source that captures its local SMTP server by reference. That
    // server is gone by the time TearDown runs, so the source is replaced before anything can call
    // it again.
    DocumentoImpressaoApoio::definirFonteSmtp({});
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    // A short turn of the event loop lets the dialogs just rejected finish closing before the
    // servers stop.
    QTest::qWait(5);
    servidor_.stop();
    cep_.stop();
    XsdValidator::definirPastasSchemas({}, {});
    NationalNFSeProvider::zerarOffset();
    db_.reset();
    guarda_.verificar();
    DatabaseHelper::instance().close();
  }

  // Writes the company under a fixed id, so a second call changes the same company instead of
  // adding one. CamposObrigatoriosFaltandoNadaEnviado uses this to give it a six-digit
  // municipality code halfway through.
  void empresa(const QString& ibge) {
    const auto preparo = preparoDoTeste();
    EmpresaModel e = EmpresaModel::criar(QStringLiteral("empresa-principal"), QStringLiteral("11222333000181"),
                                         QStringLiteral("OFICINA EXEMPLO LTDA"), QStringLiteral("SP"),
                                         EmpresaModel::codigoUfIbgeDe(QStringLiteral("SP")));
    // CRT 3 with Lucro Presumido puts the company outside Simples Nacional. That is what makes the
    // federal withholdings appear when the taker is a company, and the amounts checked in the sent
    // XML depend on it.
    e.crt = QStringLiteral("3");
    e.regimeTributario = QStringLiteral("Lucro Presumido");
    e.cidade = QStringLiteral("São Paulo");
    e.codigoMunicipioIbge = ibge;
    e.inscricaoMunicipal = QStringLiteral("5678");
    EmpresaRepository(db_).salvar(e);
    // Sets the CNPJ and the municipality code straight in the table, so the row holds exactly the
    // values given, even an incomplete code such as 355030.
    db_->rawUpdate(QStringLiteral("UPDATE empresa SET cnpj = ?, codigo_municipio_ibge = ? WHERE id = ?"),
                   {QStringLiteral("11222333000181"), ibge, e.id});
  }
  // Issues the company's certificate from the same test authority whose CA file SetUp names as the
  // trusted bundle.
  void certificado() {
    const auto preparo = preparoDoTeste();
    const auto& ca = TestCertificates::instance();
    TestPfx pfx;
    pfx.acCertPem = ca.caPem;
    pfx.acChavePem = ca.caKeyPem;
    pfx.validadeDias = 365;
    // Generated once per process and reused by every test. The password stored below comes from
    // the current pfx object, so a password or validity that varied between tests would no longer
    // match these cached bytes.
    static const QByteArray gerado = pfx.gerar();
    EmpresaCertificadoDigitalModel c;
    c.empresaId = QStringLiteral("empresa-principal");
    c.nomeArquivo = QStringLiteral("empresa.pfx");
    c.certificadoBlob = gerado;
    c.status = QStringLiteral("VALIDO");
    c.dataValidade = QDateTime::currentDateTime().addDays(365);
    // The password is stored only in ciphered form, and its nonce goes in the same row because
    // both are needed to read it back.
    std::tie(c.senhaCriptografada, c.senhaNonce) = CriptografiaFiscalService::instance().cifrarSenha(pfx.senha);
    // Existing rows are removed first, so the certificate inserted next is the only one the
    // emission can find.
    db_->rawUpdate(QStringLiteral("DELETE FROM empresa_certificado_digital"), {});
    db_->insert(QStringLiteral("empresa_certificado_digital"), c.toMap());
  }
  // Returns one value as text, meant for queries that select a single column. No row gives an
  // empty string, so a missing record fails an EXPECT_EQ visibly instead of reading past the end.
  QString valor(const QString& sql, const QVariantList& a = {}) const {
    const DbRows r = db_->rawQuery(sql, a);
    return r.isEmpty() ? QString() : r.first().value(r.first().firstKey()).toString();
  }

  NfseEmissaoDialog* abrirPagina() {
    // Closing a page does not destroy it at once. Without this wait the findChild below could
    // return the previous page instead of the one just opened.
    QTRY_VERIFY(janela_.findChild<NfseEmissaoDialog*>() == nullptr);
    fechou_ = false;
    // The callback runs when the page closes, not when it opens. It writes to the fixture's
    // members, so retorno_ keeps the last page's result until another page closes.
    NfseEmissaoDialog::show(&janela_, [this](std::optional<NFSeEmissaoResultadoGeral> r) {
      retorno_ = r;
      fechou_ = true;
    });
    auto* p = janela_.findChild<NfseEmissaoDialog*>();
    EXPECT_NE(p, nullptr);
    if (p) {
      // The page fills itself in after it is shown. Waiting here means that no test edits a field
      // which the loading would then overwrite.
      QTRY_VERIFY(!p->carregando());
    }
    return p;
  }
  // Sets the text directly, without key events. Tests about masks, focus or typing go through the
  // field's input() with QTest keys instead.
  static void texto(NfseEmissaoDialog* p, const char* nome, const QString& t) {
    auto* c = qobject_cast<AppTextField*>(p->campo(QString::fromLatin1(nome)));
    ASSERT_NE(c, nullptr) << nome;
    c->setText(t);
  }
  static QString lido(NfseEmissaoDialog* p, const char* nome) {
    auto* c = qobject_cast<AppTextField*>(p->campo(QString::fromLatin1(nome)));
    // The marker is not empty on purpose: a field that does not exist then fails the isEmpty()
    // checks too, instead of passing for a blank one.
    return c ? c->text() : QStringLiteral("<sem campo>");
  }
  // A filled form whose taker is a company, as typed by hand.
  static void preencher(NfseEmissaoDialog* p) {
    // A name and a CNPJ are all this taker has, with no e-mail and no address, and the tests that
    // emit with it still expect an authorised invoice. The e-mail test has to choose a taker again
    // for that reason.
    ClienteModel c;
    c.nome = QStringLiteral("Cliente Empresa S/A");
    c.cpfCnpj = QStringLiteral("33000167000101");
    p->selecionarCliente(c);
    texto(p, "codigoLc116", QStringLiteral("14.01"));
    texto(p, "descricao", QStringLiteral("Revisão do motor"));
    texto(p, "valorServico", QStringLiteral("1.000,00"));
  }

  // Declared before db_, so the directory is removed only after the database handle is gone.
  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  NfseNacionalTestServer servidor_;
  CepTestServer cep_;
  QWidget janela_;
  // Empty both before a page closes and when it closes without a result. fechou_ tells the two
  // apart, which is why abrirPagina() resets it and the tests wait on it.
  std::optional<NFSeEmissaoResultadoGeral> retorno_;
  bool fechou_ = false;
};

TEST(NfseEmissaoRegrasTest, CodigoNacionalNumerosECodigosDeErro) {
  // The digits are brought to exactly six. A four-digit code gets "01" appended (01.07 gives
  // 010701), a longer one is cut (9876543 gives 987654), and a shorter one is filled with zeros on
  // the right (1.5 gives 150000, not 010500).
  const std::pair<const char*, const char*> codigos[] = {
      {"01.07", "010701"}, {"010701", "010701"}, {"9876543", "987654"}, {"1.5", "150000"}, {"", "000000"}};
  for (const auto& [entrada, esperado] : codigos)
    EXPECT_EQ(s(NfseEmissaoDialog::formatarCodTribNac(QString::fromUtf8(entrada))), esperado) << entrada;

  // Amounts follow the Brazilian form, a dot for thousands and a comma for decimals. Text that is
  // no number, or no text at all, reads as 0, and the page's check treats a zero amount as a
  // missing one.
  const std::pair<const char*, double> valores[] = {{"4.567,80", 4567.8}, {"abc", 0}, {"", 0}, {"0,05", 0.05}};
  for (const auto& [entrada, esperado] : valores)
    EXPECT_DOUBLE_EQ(NfseEmissaoDialog::lerValor(QString::fromUtf8(entrada)), esperado) << entrada;
  // A rate accepts either the dot or the comma as its decimal mark, so "1.000,5" is not read as a
  // thousand: like "xx", it falls back to 5.
  const std::pair<const char*, double> aliquotas[] = {{"2.5", 2.5}, {"2,5", 2.5}, {"1.000,5", 5}, {"xx", 5}};
  for (const auto& [entrada, esperado] : aliquotas)
    EXPECT_DOUBLE_EQ(NfseEmissaoDialog::lerAliquota(QString::fromUtf8(entrada)), esperado) << entrada;
  // No thousands separator here, unlike the masked amount field. The page test therefore expects
  // "1.000,00" in valorServico but "1000,00" in baseCalculo.
  EXPECT_EQ(s(NfseEmissaoDialog::formatarDecimal(4567.8)), "4567,80");

  // The code is found anywhere in the line, in either case, and returned in capitals. Two digits
  // are too few to count as a code, and at most five are kept, so E123456 gives E12345.
  const std::pair<const char*, const char*> linhas[] = {{"e0456 - município inválido", "E0456"},
                                                        {"Falha E12 curta", ""},
                                                        {"código E123456 longo", "E12345"},
                                                        {"sem código", ""}};
  for (const auto& [linha, codigo] : linhas)
    EXPECT_EQ(s(NfseEmissaoDialog::codigoDaLinha(QString::fromUtf8(linha))), codigo) << linha;
}

TEST(NfseEmissaoRegrasTest, BuscaLc116EIniciaisDoTomador) {
  // Joins the codes found in the order returned, so a single string comparison checks the hits,
  // their order and the absence of others.
  const auto codigos = [](const char* busca) {
    QStringList l;
    for (const Lc116Item& i : NfseEmissaoDialog::filtrarLc116(QString::fromUtf8(busca))) l << i.codigo;
    return l.join(QLatin1Char(' '));
  };
  // The searches below expect exact lists of hits, so adding or rewording a catalogue entry can
  // change them as well as this count.
  EXPECT_EQ(NfseEmissaoDialog::catalogoLc116().size(), 30);
  EXPECT_EQ(s(codigos("01.07")), "01.07");
  EXPECT_EQ(s(codigos("  ADVOC ")), "17.14");
  // accents and word order aside, as the other lists
  EXPECT_EQ(s(codigos("vigilancia bens")), "11.02");
  EXPECT_EQ(s(codigos("servicos tecnicos contabilidade")), "17.19");
  // the subitems ("04.01.01") hold "01.0" too
  EXPECT_EQ(s(codigos("01.0")), "01.01 01.02 01.03 01.04 01.05 01.06 01.07 01.08 04.01 07.01 11.01 14.01 16.01 17.01");

  // Extra spaces around and between the words do not count. A name of a single letter gives just
  // that letter, and a blank name falls back to "CL", so the result is never empty in these cases.
  const std::pair<const char*, const char*> nomes[] = {
      {"  maria   da silva  ", "MD"}, {"Ana", "AN"}, {"x", "X"}, {"   ", "CL"}, {"quentarim Alimentos", "QU"}};
  for (const auto& [nome, iniciais] : nomes)
    EXPECT_EQ(s(SelecionarTomadorDialog::gerarIniciais(QString::fromUtf8(nome))), iniciais) << nome;
}

// A company taker of a provider outside Simples Nacional: every federal withholding enters the
// DPS one by one and lowers its net value; a person taker carries none.
TEST(NfseEmissaoRegrasTest, RetencoesFederaisDeTomadorEmpresaEntramNaDps) {
  EmpresaModel e = EmpresaModel::criar(QStringLiteral("e1"), QStringLiteral("11222333000181"), QStringLiteral("X LTDA"),
                                       QStringLiteral("SP"), QStringLiteral("35"), QStringLiteral("Lucro Presumido"));
  e.crt = QStringLiteral("3");
  e.codigoMunicipioIbge = QStringLiteral("3550308");
  // The form holds texts as an operator would type them, masks included. montarDps() does the
  // parsing, so the amounts checked below also cover the step from "1.000,00" to 100000 cents.
  NfseEmissaoFormulario f;
  f.tomador.nome = QStringLiteral("Cliente");
  f.tomador.cpfCnpj = QStringLiteral("12.ABC.345/01DE-35");
  f.codigoLc116 = QStringLiteral("14.01");
  f.descricao = QStringLiteral("Revisão");
  f.valorServico = QStringLiteral("1.000,00");
  f.desconto = QStringLiteral("0,00");
  // A fixed date keeps the expected competencia independent of the day the test runs.
  const NfseDpsModel d = NfseEmissaoDialog::montarDps(f, e, std::nullopt, QDate(2026, 12, 19));
  EXPECT_EQ(s(d.tomadorTipoPessoa), "PJ");
  EXPECT_EQ(s(d.tomadorCnpjCpf.value_or(QString())), s(kCnpjLetras));
  // On a base of 100000 cents the rates are 0.65 % for PIS (650), 3 % for COFINS (3000), 1.5 % for
  // IR (1500) and 1 % for CSLL (1000), 6150 in all.
  EXPECT_EQ(d.valorRetPisCentavos, 650);
  EXPECT_EQ(d.valorRetCofinsCentavos, 3000);
  EXPECT_EQ(d.valorRetIrCentavos, 1500);
  EXPECT_EQ(d.valorRetCsllCentavos, 1000);
  // ISS at 5 % is 5000 cents, but it is not withheld: the net value drops only by the four federal
  // amounts, from 100000 to 93850.
  EXPECT_EQ(d.valorIssCentavos, 5000);
  EXPECT_EQ(d.valorLiquidoCentavos, 100000 - 650 - 3000 - 1500 - 1000);
  EXPECT_EQ(s(d.codigoTributacaoNacional), "140101");
  EXPECT_EQ(s(d.competencia), "2026-12-19");

  // Only the document changes between the two DPS, so the kind of person is derived from it:
  // eleven digits make the taker a PF, and the withholdings disappear.
  f.tomador.cpfCnpj = QStringLiteral("123.456.789-09");
  const NfseDpsModel pf = NfseEmissaoDialog::montarDps(f, e, std::nullopt, QDate(2026, 12, 19));
  EXPECT_EQ(s(pf.tomadorTipoPessoa), "PF");
  EXPECT_EQ(pf.valorRetPisCentavos + pf.valorRetCofinsCentavos + pf.valorRetIrCentavos + pf.valorRetCsllCentavos, 0);
  EXPECT_EQ(pf.valorLiquidoCentavos, 100000);

  // Six digits instead of seven. The builder throws rather than produce a DPS with a bad
  // municipality, and the page turns the same failure into a log row and an "Erro Interno" alert.
  e.codigoMunicipioIbge = QStringLiteral("355030");
  EXPECT_THROW(NfseEmissaoDialog::montarDps(f, e, std::nullopt, QDate(2026, 12, 19)), std::runtime_error);
}

// The steps build on each other: the checks of the sent XML, the stored net value, the cleared
// page, the value handed back, the list and the details all read the one invoice authorised
// midway, so they cannot be reordered freely.
TEST_F(NfseTelasTest, EmissaoManualComTomadorDeCnpjAlfanumerico) {
  NfseEmissaoDialog* p = abrirPagina();
  ASSERT_NE(p, nullptr);
  // nothing invented: no taker, service, amount nor log rows
  EXPECT_TRUE(p->log().isEmpty());
  EXPECT_TRUE(p->tomador().nome.isEmpty());
  EXPECT_TRUE(lido(p, "codigoLc116").isEmpty());
  EXPECT_TRUE(lido(p, "descricao").isEmpty());
  EXPECT_TRUE(lido(p, "valorServico").isEmpty());
  EXPECT_EQ(s(qobject_cast<AppDropdown*>(p->campo(QStringLiteral("ambiente")))->combo()->currentData().toString()),
            "Homologação");

  // the taker registered on the spot, with a CNPJ that has letters and no city or state
  p->abrirBuscaCliente();
  auto* picker = aberto<SelecionarTomadorDialog>("selecionarTomadorDialog");
  ASSERT_NE(picker, nullptr);
  saveScreenshot(picker, QStringLiteral("nfse_seletor_tomador"));
  picker->abrirCadastroRapido();
  auto* cadastro = aberto<AppDialog>("cadastroRapidoTomador");
  ASSERT_NE(cadastro, nullptr);
  clicar(cadastro, "chipPj");
  filho<AppTextField>(cadastro, "novoNome")->setText(QStringLiteral("oficina alfa"));
  filho<AppTextField>(cadastro, "novoDocumento")->setText(QStringLiteral("12.abc.345/01de-35"));
  // The spy is attached before the press because the registration finishes within it: the count is
  // read on the next line without any wait.
  QSignalSpy cadastrado(picker, &SelecionarTomadorDialog::cadastrado);
  clicar(cadastro, "salvarNovoTomador");
  ASSERT_EQ(cadastrado.count(), 1);
  // Looking the customer up by the bare capital form also proves the conversion, since the
  // document was typed in small letters with its mask.
  const DbRows salvo = db_->rawQuery(
      QStringLiteral("SELECT tipo_pessoa, cidade_nome, estado_sigla FROM clientes WHERE cpf_cnpj = ?"), {kCnpjLetras});
  ASSERT_EQ(salvo.size(), 1);
  EXPECT_EQ(s(salvo.first().value(QStringLiteral("tipo_pessoa")).toString()), "PJ");
  EXPECT_TRUE(salvo.first().value(QStringLiteral("cidade_nome")).toString().isEmpty());
  EXPECT_TRUE(salvo.first().value(QStringLiteral("estado_sigla")).toString().isEmpty());
  // The taker just registered is already the picker's choice, so confirming needs no search. Its
  // name was typed in small letters and comes back in capitals.
  ASSERT_TRUE(picker->selecionado());
  EXPECT_EQ(s(picker->selecionado()->nome), "OFICINA ALFA");
  clicar(picker, "confirmarTomador");
  // The database stores PJ while the page's taker says "Jurídica". The page also puts the mask
  // back on the document that is stored bare.
  EXPECT_EQ(s(p->tomador().tipoPessoa), "Jurídica");
  EXPECT_EQ(s(p->tomador().cpfCnpj), "12.ABC.345/01DE-35");
  EXPECT_TRUE(p->tomador().uf.isEmpty());

  // the service by keys alone: Enter on the code opens the catalogue on its search, Enter on a
  // single hit chooses it
  auto* codigo = qobject_cast<AppTextField*>(p->campo(QStringLiteral("codigoLc116")));
  codigo->input()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(codigo->input(), Qt::Key_Return);
  auto* lc = aberto<SelecaoCatalogoFiscalDialog>("lc116Dialog");
  ASSERT_NE(lc, nullptr);
  // Keys are sent to whichever widget has the focus, so typing before the search receives it would
  // send the letters elsewhere.
  QTRY_VERIFY(QApplication::focusWidget() && lc->campoBusca()->isAncestorOf(QApplication::focusWidget()));
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("LUBRIFICA"));
  saveScreenshot(lc, QStringLiteral("nfse_lc116"));
  ASSERT_EQ(lc->linhas().size(), 1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTRY_VERIFY(!aberto<SelecaoCatalogoFiscalDialog>("lc116Dialog"));
  EXPECT_EQ(s(lido(p, "codigoLc116")), "14.01");
  EXPECT_TRUE(lido(p, "descricao").startsWith(QStringLiteral("Lubrificação")));
  auto* campoValor = qobject_cast<AppTextField*>(p->campo(QStringLiteral("valorServico")));
  // Typed by keys to go through the field's money mask, which reads the digits as cents: 100000
  // becomes 1.000,00. The base and the 5 % ISS (50,00) must follow from the typing alone.
  QTest::keyClicks(campoValor->input(), QStringLiteral("100000"));
  EXPECT_EQ(s(lido(p, "valorServico")), "1.000,00");
  EXPECT_EQ(s(lido(p, "baseCalculo")), "1000,00");
  EXPECT_EQ(s(lido(p, "valorIss")), "50,00");
  saveScreenshot(&janela_, QStringLiteral("nfse_emissao_preenchida"));

  QSignalSpy concluida(p, &NfseEmissaoDialog::emissaoConcluida);
  clicar(p, "emitirNfse");
  // wait() sees only signals emitted after it is called, so this relies on the emission still
  // running when the click returns. A failure that ends within the press, as with the bad
  // municipality code, is checked by count() instead.
  ASSERT_TRUE(concluida.wait(60000));
  ASSERT_TRUE(concluida.first().first().toBool()) << s(avisos());
  EXPECT_TRUE(avisos().contains(QStringLiteral("foi autorizada e sincronizada"))) << s(avisos());

  // the log tells what happened, newest first
  QStringList passos;
  // Keeps each row's status and the first two words of its message, so the comparison fixes the
  // steps and their order without tying the test to the full wording.
  for (const NfseLogItem& l : p->log())
    passos << l.status + QLatin1Char(':') + l.mensagem.section(QLatin1Char(' '), 0, 1);
  EXPECT_EQ(s(passos.join(QLatin1Char('|'))),
            "ENVIO:NFS-e autorizada|VALIDAÇÃO:XML validado|ENVIO:Enviando NFS-e|GERAÇÃO:Iniciando montagem");
  ASSERT_TRUE(p->nfseAutorizada());
  EXPECT_EQ(p->xmlTexto(), p->nfseAutorizada()->xmlNfse);
  EXPECT_FALSE(p->xmlTexto().isEmpty());
  saveScreenshot(&janela_, QStringLiteral("nfse_emissao_autorizada"));
  saveScreenshot(p->abas(), QStringLiteral("nfse_emissao_log"));
  p->abas()->setCurrentIndex(1);
  saveScreenshot(p->abas(), QStringLiteral("nfse_emissao_xml"));

  const auto envios = servidor_.pedidos(QStringLiteral("POST"), QStringLiteral("/nfse"));
  ASSERT_EQ(envios.size(), 1);
  const QString xml = envios.first().xml;
  EXPECT_TRUE(xml.contains(QStringLiteral("<CNPJ>") + kCnpjLetras + QStringLiteral("</CNPJ>"))) << s(xml);
  for (const char* tag :
       {"<vPis>6.50</vPis>", "<vCofins>30.00</vCofins>", "<vRetIRRF>15.00</vRetIRRF>", "<vRetCSLL>10.00</vRetCSLL>"})
    EXPECT_TRUE(xml.contains(QString::fromLatin1(tag))) << tag;
  // The same sum as in the rules test, read from the table this time: 100000 less 6150 cents of
  // withholdings.
  EXPECT_EQ(s(valor(QStringLiteral("SELECT valor_liquido_centavos FROM nfse_dps"))), "93850");

  // clearing drops the results and the form, keeps the choices, and says so in the log
  fecharAlertas();
  clicar(p, "limparCampos");
  EXPECT_TRUE(p->xmlTexto().isEmpty());
  EXPECT_FALSE(p->nfseAutorizada());
  EXPECT_TRUE(p->tomador().nome.isEmpty());
  EXPECT_TRUE(lido(p, "codigoLc116").isEmpty());
  EXPECT_EQ(s(lido(p, "valorIss")), "0,00");
  EXPECT_EQ(s(p->log().first().mensagem), "Formulário limpo pelo operador.");
  // The four rows of the emission stay and the clearing adds one on top, so clearing the form does
  // not erase the history of what was sent.
  EXPECT_EQ(p->log().size(), 5);
  EXPECT_EQ(s(qobject_cast<AppDropdown*>(p->campo(QStringLiteral("ambiente")))->combo()->currentData().toString()),
            "Homologação");

  clicar(p, "cancelar");
  QTRY_VERIFY(fechou_);
  // the page hands back the last result it received, even after clearing the form
  ASSERT_TRUE(retorno_ && retorno_->sucesso);

  fecharAlertas();
  NfseScreen tela;
  tela.resize(1280, 800);
  tela.show();
  tela.setFiltroStatus(QStringLiteral("AUTORIZADA"));
  // Read straight after the filter is set, so the list has to reload within that call.
  ASSERT_EQ(tela.lista().size(), 1);
  EXPECT_TRUE(tela.tabela()
                  ->items()
                  .first()
                  .value(QStringLiteral("tomador"))
                  .toString()
                  .contains(QStringLiteral("12.ABC.345/01DE-35")));
  EXPECT_TRUE(tela.limparFiltrosVisivel());
  saveScreenshot(&tela, QStringLiteral("nfse_lista_autorizadas"));

  // the details read the complete DPS and open on the tab asked for
  tela.abrirDetalhes(tela.lista().first(), 5);
  auto* detalhes = aberto<AppDialog>("nfseDetalhesModal");
  ASSERT_NE(detalhes, nullptr);
  // The call asks for tab 5 and the dialog is expected on index 2, the one with the XML, so the
  // number asked for is not used as it stands.
  EXPECT_EQ(filho<QTabWidget>(detalhes, "abasDetalhesNfse")->currentIndex(), 2);
  EXPECT_EQ(filho<QLabel>(detalhes, "xmlDetalhe")->text(), tela.lista().first().xmlNfse);
  EXPECT_EQ(s(filho<QLabel>(detalhes, "chipStatus")->text()), "AUTORIZADA");
  EXPECT_NE(filho<AppButton>(detalhes, "visualizarDanfse"), nullptr);
  filho<QTabWidget>(detalhes, "abasDetalhesNfse")->setCurrentIndex(0);
  // avisos() reads only visible labels, so the withholding is found only because the line above
  // switched to the summary tab.
  EXPECT_TRUE(avisos().contains(QStringLiteral("Retenção COFINS"))) << s(avisos());
  saveScreenshot(detalhes, QStringLiteral("nfse_detalhes_resumo"));
  filho<QTabWidget>(detalhes, "abasDetalhesNfse")->setCurrentIndex(1);
  EXPECT_FALSE(detalhes->findChildren<QLabel*>(QStringLiteral("historicoLinha")).isEmpty());
  detalhes->reject();
  tela.setFiltroStatus(QStringLiteral("CANCELADA"));
  EXPECT_TRUE(tela.lista().isEmpty());
}

// The LC 116 catalogue by keys: Space or Enter on the code opens it on its search; Escape leaves
// it with the code as it was; the arrows walk the hits and Enter chooses the row reached.
TEST_F(NfseTelasTest, OCatalogoLc116SeEscolhePeloTeclado) {
  NfseEmissaoDialog* p = abrirPagina();
  ASSERT_NE(p, nullptr);
  auto* codigo = qobject_cast<AppTextField*>(p->campo(QStringLiteral("codigoLc116")));
  ASSERT_NE(codigo, nullptr);
  // Opens the catalogue with the given key and returns it only after its search has the focus, so
  // callers can type at once. The wait uses EXPECT_TRUE because a fatal assertion cannot return
  // from a lambda that yields a value.
  const auto abrirCom = [&](Qt::Key tecla) -> SelecaoCatalogoFiscalDialog* {
    codigo->input()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(codigo->input(), tecla);
    auto* lc = aberto<SelecaoCatalogoFiscalDialog>("lc116Dialog");
    if (!lc) return nullptr;
    // the search has the keys as the catalogue shows
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::focusWidget() && lc->campoBusca()->isAncestorOf(QApplication::focusWidget()); }));
    return lc;
  };
  SelecaoCatalogoFiscalDialog* lc = abrirCom(Qt::Key_Space);
  ASSERT_NE(lc, nullptr);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QTRY_VERIFY(!aberto<SelecaoCatalogoFiscalDialog>("lc116Dialog"));
  EXPECT_TRUE(lido(p, "codigoLc116").isEmpty());

  lc = abrirCom(Qt::Key_Return);
  ASSERT_NE(lc, nullptr);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("01.0"));
  // the rows the search built show at the next turn, before the next key the window hands over
  QCoreApplication::processEvents();
  // At least three hits make the second row a real choice: it is neither the first, where Enter
  // lands, nor the last.
  ASSERT_GE(lc->linhas().size(), 3);
  // The title is copied before the choice closes the dialog, as its rows may not be there
  // afterwards.
  const QString segundo = lc->linhas().at(1).titulo;
  // Enter among several hits goes to the first, Down to the second, Enter takes it
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(aberto<SelecaoCatalogoFiscalDialog>("lc116Dialog")) << "Enter among several chose one";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTRY_VERIFY(!aberto<SelecaoCatalogoFiscalDialog>("lc116Dialog"));
  const QString escolhido = lido(p, "codigoLc116");
  EXPECT_FALSE(escolhido.isEmpty());
  // Titles begin with the code in brackets, so this ties the code on the page to the row that was
  // reached with the arrows.
  EXPECT_TRUE(segundo.startsWith(QStringLiteral("[") + escolhido + QStringLiteral("]")))
      << s(segundo) << " / " << s(escolhido);
  EXPECT_FALSE(lido(p, "descricao").isEmpty());
}

// The taker picked by keys is the one the list shows: with the second customer preselected, a
// search that shows only the first moves the choice there, and Enter (or Down, then Enter) takes
// it, never the row the search hid.
TEST_F(NfseTelasTest, OSeletorDoTomadorLevaALinhaMostrada) {
  // QApplication::focusWidget() is null while no window of the application is active, and the
  // focus checks below would then time out.
  janela_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&janela_));
  for (const char* nome : {"ALFA PRIMEIRO", "BETA SEGUNDO"}) {
    ClienteModel c{QString::fromLatin1(nome)};
    c.ativo = true;
    // These customers are registered after the window is shown, when the guard is already
    // watching. They are preparation, not something a screen wrote, so they go in outside its
    // watch.
    guarda_.semVigiar([&] { cadastrarClienteComDireito(c, db_); });
  }
  NfseEmissaoDialog* p = abrirPagina();
  ASSERT_NE(p, nullptr);
  for (const bool comSeta : {false, true}) {
    SCOPED_TRACE(comSeta ? "Down, Enter" : "Enter");
    // Clears the taker left by the previous round, which has the same expected name and would let
    // the second round pass without choosing anything.
    p->limparTomador();
    p->abrirBuscaCliente();
    auto* picker = aberto<SelecionarTomadorDialog>("selecionarTomadorDialog");
    ASSERT_NE(picker, nullptr);
    auto* busca = filho<AppTextField>(picker, "buscaTomadorPicker");
    ASSERT_NE(busca, nullptr);
    QTRY_VERIFY(QApplication::focusWidget() == busca->input());
    // the second one chosen first, as a click would
    int beta = -1;
    // The row is looked up by name, so the test does not depend on how the picker orders its
    // customers.
    for (int i = 0; i < picker->clientes().size(); ++i)
      if (picker->clientes().at(i).nome == QLatin1String("BETA SEGUNDO")) beta = i;
    ASSERT_GE(beta, 0);
    picker->selecionar(beta);
    busca->input()->setFocus();
    QTest::keyClicks(busca->input(), QStringLiteral("alfa"));
    // Checked right after the last key, so the filtering has to happen with the typing and not on
    // a later timer.
    ASSERT_EQ(picker->clientes().size(), 1);
    ASSERT_TRUE(picker->selecionado());
    EXPECT_EQ(s(picker->selecionado()->nome), "ALFA PRIMEIRO");
    if (comSeta) QTest::keyClick(busca->input(), Qt::Key_Down);
    QTest::keyClick(busca->input(), Qt::Key_Return);
    QTRY_VERIFY(!aberto<SelecionarTomadorDialog>("selecionarTomadorDialog"));
    EXPECT_EQ(s(p->tomador().nome), "ALFA PRIMEIRO");
  }
  // typed on the page's taker field, the name opens the picker as its search: nothing is dropped
  p->limparTomador();
  auto* campoTomador = filho<AppTextField>(p, "buscaTomador");
  ASSERT_NE(campoTomador, nullptr);
  campoTomador->input()->setFocus();
  QTest::keyClick(campoTomador->input(), Qt::Key_B);
  auto* picker = aberto<SelecionarTomadorDialog>("selecionarTomadorDialog");
  ASSERT_NE(picker, nullptr);
  QTRY_VERIFY(QApplication::focusWidget() && picker->isAncestorOf(QApplication::focusWidget()));
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("eta"));
  // The B came from the page's field and the rest was typed in the picker. "beta" proves that the
  // first letter was handed over once, neither lost nor doubled.
  EXPECT_EQ(s(filho<AppTextField>(picker, "buscaTomadorPicker")->text()), "beta");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTRY_VERIFY(!aberto<SelecionarTomadorDialog>("selecionarTomadorDialog"));
  EXPECT_EQ(s(p->tomador().nome), "BETA SEGUNDO");
}

// By keys from the opening on: the page, filled in after it opens, starts on the taker's field
// (Enter opens the picker, Escape leaves it and comes back there), and Enter on "Emitir NFS-e"
// leaves the focus on that button, now "Nova NFS-e", not on whatever control came next while it
// was busy.
TEST_F(NfseTelasTest, PeloTecladoAbreNoTomadorEOEmitirGuardaOFoco) {
  janela_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&janela_));
  NfseEmissaoDialog* p = abrirPagina();
  ASSERT_NE(p, nullptr);
  auto* tomador = filho<AppTextField>(p, "buscaTomador");
  ASSERT_NE(tomador, nullptr);
  QTRY_VERIFY(QApplication::focusWidget() == tomador->input());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  auto* picker = aberto<SelecionarTomadorDialog>("selecionarTomadorDialog");
  ASSERT_NE(picker, nullptr);
  QTRY_VERIFY(QApplication::focusWidget() && picker->isAncestorOf(QApplication::focusWidget()));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QTRY_VERIFY(!aberto<SelecionarTomadorDialog>("selecionarTomadorDialog"));
  QTRY_VERIFY(QApplication::focusWidget() == tomador->input());

  preencher(p);
  auto* emitir = filho<AppButton>(p, "emitirNfse");
  ASSERT_NE(emitir, nullptr);
  emitir->setFocus(Qt::TabFocusReason);
  QSignalSpy concluida(p, &NfseEmissaoDialog::emissaoConcluida);
  QTest::keyClick(emitir, Qt::Key_Return);
  ASSERT_TRUE(concluida.wait(60000));
  ASSERT_TRUE(concluida.first().first().toBool()) << s(avisos());
  fecharAlertas();
  // Asks the window for its own focus widget rather than the application: the window keeps that
  // answer even if another window is active after the alerts close.
  EXPECT_EQ(janela_.focusWidget(), emitir) << (janela_.focusWidget() ? s(janela_.focusWidget()->objectName()) : "");
  EXPECT_EQ(s(emitir->text()), "Nova NFS-e");
  EXPECT_EQ(servidor_.pedidos(QStringLiteral("POST"), QStringLiteral("/nfse")).size(), 1);
}

// Left with work nobody kept, the page asks first, whichever way it is left (Escape, "Voltar",
// "Cancelar", the navigation): the question's Escape, or "Continuar Editando", keeps the page with
// its keys, and "Descartar e Sair" leaves. An untouched page, one whose typing was undone, one
// cleared by "Limpar campos" and one whose NFS-e was authorised close at once.
TEST_F(NfseTelasTest, SairPerguntaAntesDePerderOQueFoiDigitado) {
  janela_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&janela_));
  // Types by keys because the leave question is about what the operator entered. The text is added
  // at the cursor, and the fields used here start empty.
  const auto digitar = [](NfseEmissaoDialog* p, const char* nome, const QString& t) {
    auto* c = qobject_cast<AppTextField*>(p->campo(QString::fromLatin1(nome)));
    ASSERT_NE(c, nullptr) << nome;
    c->input()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(c->input(), t);
  };
  // Looks among top-level windows first and then inside the host window, so it finds the question
  // whether it is a window of its own or embedded. Only visible ones count, so a question being
  // destroyed reads as closed.
  const auto pergunta = [this]() -> QDialog* {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w);
          d && d->isVisible() && d->objectName() == QLatin1String("formDescartarAlteracoes"))
        return d;
    for (auto* d : janela_.findChildren<QDialog*>(QStringLiteral("formDescartarAlteracoes")))
      if (d->isVisible()) return d;
    return nullptr;
  };
  // Goes to the focused widget, as a real key would, so the same helper leaves the page or answers
  // the question depending on which of them has the focus. With no focus at all it falls back to
  // the window.
  const auto escape = [this] {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &janela_, Qt::Key_Escape);
  };
  enum class Saida { escape, voltar, cancelar, navegacao };
  const auto sair = [&](NfseEmissaoDialog* p, Saida saida) {
    switch (saida) {
      case Saida::escape:
        escape();
        break;
      case Saida::voltar:
        clicar(p, "voltar");
        break;
      case Saida::cancelar:
        clicar(p, "cancelar");
        break;
      case Saida::navegacao:
        fecharPaginasSobrepostas(&janela_, {});
        break;
    }
  };
  // Each case names an edit, whether the question is expected, and the way out. The four ways out
  // are covered both by cases that ask and by cases that do not, so keep that spread when adding
  // or removing one.
  const struct {
    const char* caso;
    std::function<void(NfseEmissaoDialog*)> editar;
    bool pergunta;
    Saida saida;
  } casos[] = {
      {"intocada", [](NfseEmissaoDialog*) {}, false, Saida::escape},
      {"intocada, pelo Cancelar", [](NfseEmissaoDialog*) {}, false, Saida::cancelar},
      {"descrição", [&](NfseEmissaoDialog* p) { digitar(p, "descricao", QStringLiteral("Troca de oleo")); }, true,
       Saida::escape},
      {"valor", [&](NfseEmissaoDialog* p) { digitar(p, "valorServico", QStringLiteral("15000")); }, true,
       Saida::voltar},
      {"tomador escolhido",
       [](NfseEmissaoDialog* p) {
         ClienteModel c;
         c.nome = QStringLiteral("Maria Souza");
         p->selecionarCliente(c);
       },
       true, Saida::cancelar},
      {"observações", [&](NfseEmissaoDialog* p) { digitar(p, "observacoes", QStringLiteral("Garantia 90 dias")); },
       true, Saida::navegacao},
      {"digitado e apagado",
       [&](NfseEmissaoDialog* p) {
         // Two letters typed and erased again: the field was touched but holds what it held at the
         // start, so no question may appear.
         digitar(p, "descricao", QStringLiteral("ab"));
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
       },
       false, Saida::escape},
      {"limpo pelo Limpar campos",
       [](NfseEmissaoDialog* p) {
         preencher(p);
         clicar(p, "limparCampos");
       },
       false, Saida::voltar},
      {"autorizada",
       [this](NfseEmissaoDialog* p) {
         preencher(p);
         QSignalSpy concluida(p, &NfseEmissaoDialog::emissaoConcluida);
         clicar(p, "emitirNfse");
         ASSERT_TRUE(concluida.wait(60000));
         ASSERT_TRUE(concluida.first().first().toBool()) << s(avisos());
         fecharAlertas();
       },
       false, Saida::navegacao},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.caso);
    NfseEmissaoDialog* p = abrirPagina();
    ASSERT_NE(p, nullptr);
    QTRY_VERIFY(QApplication::focusWidget() && p->isAncestorOf(QApplication::focusWidget()));
    caso.editar(p);
    // An assertion that fails inside an edit lambda ends only that lambda. This check stops the
    // test before it goes on with a page in an unknown state.
    if (::testing::Test::HasFatalFailure()) return;
    QTest::qWait(AppButton::kGuardMs);  // a button takes one press per guard interval
    sair(p, caso.saida);
    if (!caso.pergunta) {
      QTRY_VERIFY(fechou_);
      EXPECT_EQ(pergunta(), nullptr);
      continue;
    }
    QDialog* d = nullptr;
    QTRY_VERIFY((d = pergunta()) != nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(fechou_);
    EXPECT_TRUE(p->isVisible());
    // the question's Escape keeps the page, and the page has the keys again
    QTRY_VERIFY(QApplication::focusWidget() && d->isAncestorOf(QApplication::focusWidget()));
    // The wait above made sure that the question has the focus. Sent any earlier, this Escape
    // could reach the page and ask to leave a second time.
    escape();
    QTRY_VERIFY(pergunta() == nullptr);
    QTRY_VERIFY(QApplication::focusWidget() && p->isAncestorOf(QApplication::focusWidget()));
    EXPECT_FALSE(fechou_);
    // asked again the same way, "Continuar Editando" stays too, and "Descartar e Sair" then leaves
    QTest::qWait(AppButton::kGuardMs);
    sair(p, caso.saida);
    QTRY_VERIFY((d = pergunta()) != nullptr);
    clicar(d, "formContinuarEditando");
    QTRY_VERIFY(pergunta() == nullptr);
    EXPECT_FALSE(fechou_);
    QTest::qWait(AppButton::kGuardMs);
    sair(p, caso.saida);
    // The pointer is fetched again every time, because each attempt to leave shows the question
    // anew and the earlier dialog may already be destroyed.
    QTRY_VERIFY((d = pergunta()) != nullptr);
    clicar(d, "formDescartarESair");
    QTRY_VERIFY(fechou_);
    QTRY_VERIFY(janela_.findChild<NfseEmissaoDialog*>() == nullptr);
  }
}

// Each missing mandatory field is named and nothing reaches the authority; a company without
// its municipality code stops after the first step.
TEST_F(NfseTelasTest, CamposObrigatoriosFaltandoNadaEnviado) {
  struct Caso {
    const char* nome;
    std::function<void(NfseEmissaoDialog*)> estragar;
    const char* aviso;
  };
  // Each case spoils exactly one field, so the alert can only be about that one. An amount of 0,00
  // and a description of blanks count as missing, just like an empty code.
  const Caso casos[] = {
      {"tomador", [](NfseEmissaoDialog* p) { p->limparTomador(); }, "Nome / Razão Social do tomador"},
      {"valor", [](NfseEmissaoDialog* p) { texto(p, "valorServico", QStringLiteral("0,00")); }, "Valor do Serviço"},
      {"codigo", [](NfseEmissaoDialog* p) { texto(p, "codigoLc116", {}); }, "código LC 116"},
      {"descricao", [](NfseEmissaoDialog* p) { texto(p, "descricao", QStringLiteral("  ")); }, "Descrição do Serviço"}};
  NfseEmissaoDialog* p = abrirPagina();
  ASSERT_NE(p, nullptr);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The same page serves every case, so the whole form is filled again first. Otherwise the
    // field spoiled by the previous case would raise its alert instead.
    preencher(p);
    c.estragar(p);
    QTest::qWait(AppButton::kGuardMs);  // the button takes one press per guard interval
    clicar(p, "emitirNfse");
    QTRY_VERIFY(avisos().contains(QString::fromUtf8(c.aviso)));
    EXPECT_FALSE(p->transmitindo());
    fecharAlertas();
  }
  // The mandatory checks come before the first log step, so four refused presses leave no trace in
  // the log.
  EXPECT_TRUE(p->log().isEmpty());
  EXPECT_TRUE(servidor_.pedidos().isEmpty());

  empresa(QStringLiteral("355030"));
  // The page is closed and reopened so that it loads the changed company. fechar() leaves without
  // the question, even though the form still holds typed work.
  p->fechar();
  QTRY_VERIFY(fechou_);
  p = abrirPagina();
  ASSERT_NE(p, nullptr);
  preencher(p);
  QSignalSpy concluida(p, &NfseEmissaoDialog::emissaoConcluida);
  clicar(p, "emitirNfse");
  // No wait: the exception comes while the DPS is being built, before anything is sent, so the
  // signal has already been emitted when the click returns.
  ASSERT_EQ(concluida.count(), 1);
  EXPECT_FALSE(concluida.first().first().toBool());
  // Newest first: row 1 is the start of the assembly and row 0 the exception that ended it.
  ASSERT_EQ(p->log().size(), 2);
  EXPECT_EQ(s(p->log().at(1).status), "GERAÇÃO");
  EXPECT_TRUE(p->log().at(0).mensagem.startsWith(QStringLiteral("Exceção não tratada na emissão: O código IBGE")));
  EXPECT_TRUE(avisos().contains(QStringLiteral("Erro Interno"))) << s(avisos());
  EXPECT_TRUE(servidor_.pedidos().isEmpty());
}

// With the switch on, the authorised NFS-e goes to the taker's address through the company's
// SMTP server, and the log says so only once the server took it.
TEST_F(NfseTelasTest, EmailAposAutorizacaoPeloSmtpDaEmpresa) {
  SmtpTestServer smtp({});
  // The source is a function, so the settings are produced when they are asked for. It captures
  // the local server by reference to give its port, and TearDown removes it.
  DocumentoImpressaoApoio::definirFonteSmtp([&smtp] {
    ConfiguracaoSmtp c;
    c.host = QStringLiteral("127.0.0.1");
    c.porta = smtp.port();
    c.usuario = QStringLiteral("loja@teste.local");
    c.senha = QStringLiteral("segredo");
    c.ssl = false;
    c.remetente = QStringLiteral("loja@teste.local");
    return c;
  });
  NfseEmissaoDialog* p = abrirPagina();
  ASSERT_NE(p, nullptr);
  preencher(p);
  ClienteModel c;
  c.nome = QStringLiteral("Cliente Empresa S/A");
  c.cpfCnpj = QStringLiteral("33000167000101");
  c.email = QStringLiteral("cliente@teste.local");
  // Choosing the customer again replaces the taker from preencher(), which had no e-mail, and
  // leaves the service fields as they were.
  p->selecionarCliente(c);
  filho<QCheckBox>(p, "enviarEmail")->setChecked(true);
  QSignalSpy concluida(p, &NfseEmissaoDialog::emissaoConcluida);
  clicar(p, "emitirNfse");
  ASSERT_TRUE(concluida.wait(60000));
  ASSERT_TRUE(concluida.first().first().toBool()) << s(avisos());
  // The emission is reported as concluded before the mail has gone out, so the log row is waited
  // for separately, with its own limit of 20 seconds.
  QTRY_VERIFY_WITH_TIMEOUT(
      p->log().first().mensagem == QStringLiteral("Disparando cópia da NFS-e para o e-mail: cliente@teste.local"),
      20000);
  ASSERT_EQ(smtp.mensagens().size(), 1);
  EXPECT_TRUE(smtp.mensagens().first().rcptTo.first().contains("cliente@teste.local"));
}

// A refusal logs the result's message and each error line with its own code, the last line on
// top; the DPS was signed and sent, so its schema check is logged too.
TEST_F(NfseTelasTest, RecusaRegistraCadaLinhaDeErro) {
  // Replaces the server's normal answer for this path with a 400 that carries two errors, so the
  // test covers a refusal with several lines and not just one.
  servidor_.script(QStringLiteral("POST"), QStringLiteral("/SefinNacional/nfse"),
                   NfseNacionalTestServer::Resposta{
                       400,
                       QByteArray("{\"erros\":[{\"Codigo\":\"E0456\",\"Descricao\":\"Município inválido\"},"
                                  "{\"Codigo\":\"E0789\",\"Descricao\":\"Alíquota acima do limite\"}]}"),
                       "application/json", 0});
  NfseEmissaoDialog* p = abrirPagina();
  ASSERT_NE(p, nullptr);
  preencher(p);
  QSignalSpy concluida(p, &NfseEmissaoDialog::emissaoConcluida);
  clicar(p, "emitirNfse");
  ASSERT_TRUE(concluida.wait(60000));
  EXPECT_FALSE(concluida.first().first().toBool());
  QStringList linhas;
  for (const NfseLogItem& l : p->log()) linhas << l.status + QLatin1Char(' ') + l.codigo;
  // Read from the right, the oldest first: assembly, sending, schema check, the result's own
  // message, then the two error lines. E0456 appears twice because the message carries the first
  // error's code and that error also has its own row.
  EXPECT_EQ(s(linhas.join(QLatin1Char('|'))), "ERRO E0789|ERRO E0456|ERRO E0456|VALIDAÇÃO -|ENVIO E0178|GERAÇÃO -");
  EXPECT_TRUE(p->log().at(0).mensagem.contains(QStringLiteral("Alíquota acima do limite")));
  EXPECT_TRUE(avisos().contains(QStringLiteral("Falha na Emissão da NFS-e"))) << s(avisos());
  // the popup names each code with its description
  for (const char* t : {"E0456", "Município inválido", "E0789", "Alíquota acima do limite"})
    EXPECT_TRUE(avisos().contains(QString::fromUtf8(t))) << t << ": " << s(avisos());
  EXPECT_FALSE(p->nfseAutorizada());
}

// One press, one NFS-e: the page that authorised one keeps it in its footer, a second press of
// the emission sends nothing, and the button then opens a new, empty page.
TEST_F(NfseTelasTest, UmaNfsePorEmissaoDaPagina) {
  NfseEmissaoDialog* p = abrirPagina();
  ASSERT_NE(p, nullptr);
  preencher(p);
  // Counts what reached the server, while notas counts what was stored. Checking both shows that a
  // repeated press neither sends nor records anything.
  const auto envios = [this] { return servidor_.pedidos(QStringLiteral("POST"), QStringLiteral("/nfse")).size(); };
  const auto notas = [this] { return valor(QStringLiteral("SELECT COUNT(*) FROM nfse")); };
  QSignalSpy concluida(p, &NfseEmissaoDialog::emissaoConcluida);
  clicar(p, "emitirNfse");
  ASSERT_TRUE(concluida.wait(60000));
  ASSERT_TRUE(concluida.first().first().toBool()) << s(avisos());
  ASSERT_TRUE(p->nfseAutorizada());
  fecharAlertas();
  ASSERT_EQ(envios(), 1);
  ASSERT_EQ(notas(), QStringLiteral("1"));
  auto* resultado = filho<QLabel>(p, "resultadoNfse");
  ASSERT_NE(resultado, nullptr);
  EXPECT_TRUE(resultado->isVisible());
  EXPECT_TRUE(resultado->text().contains(QString::number(p->nfseAutorizada()->numeroNfse))) << s(resultado->text());
  EXPECT_TRUE(resultado->text().contains(p->nfseAutorizada()->chaveAcesso));

  // the same page pressed again: nothing leaves, the result stays
  p->emitirNfse();
  // emitirNfse() was called directly, so the button's own guard plays no part in the refusal. The
  // pause gives an unwanted request time to reach the server before the count.
  QTest::qWait(300);
  EXPECT_FALSE(p->transmitindo());
  EXPECT_EQ(envios(), 1);
  EXPECT_EQ(notas(), QStringLiteral("1"));
  EXPECT_TRUE(avisos().contains(QStringLiteral("já foi autorizada"))) << s(avisos());
  EXPECT_TRUE(resultado->isVisible());
  fecharAlertas();

  // the button now starts a new NFS-e: an empty form, no result, and nothing sent by the press
  QTest::qWait(300);  // the closed toast leaves the button
  clicar(p, "emitirNfse");
  QTest::qWait(300);
  EXPECT_EQ(envios(), 1);
  // The page object is the same one, put back to its empty state, so the pointers to it and to its
  // result label stay valid.
  EXPECT_FALSE(p->nfseAutorizada());
  EXPECT_FALSE(resultado->isVisible());
  EXPECT_EQ(s(lido(p, "descricao")), "");
  EXPECT_EQ(notas(), QStringLiteral("1"));
}

// The taker modal starts without a state it was not given, and "Buscar" fills the address
// from the postal-code service (8 digits only).
TEST_F(NfseTelasTest, DadosDoTomadorComConsultaDeCep) {
  // The state is given in small letters here and expected as "PA" in the form, so the page has to
  // convert it.
  cep_.addCep(QStringLiteral("68515000"),
              {QStringLiteral("Rua Sete"), QStringLiteral("Minérios"), QStringLiteral("Parauapebas"),
               QStringLiteral("pa"), QStringLiteral("1505536")});
  NfseEmissaoDialog* p = abrirPagina();
  ASSERT_NE(p, nullptr);
  p->abrirEdicaoTomador();
  auto* modal = aberto<AppDialog>("dadosTomadorDialog");
  ASSERT_NE(modal, nullptr);
  EXPECT_TRUE(filho<AppTextField>(modal, "tomadorUf")->text().isEmpty());
  filho<AppTextField>(modal, "tomadorNome")->setText(QStringLiteral("Maria Souza"));
  auto* cep = filho<AppTextField>(modal, "tomadorCep");
  // Seven digits, one short. The press must not produce a request at all, and the short wait below
  // gives a stray one time to show up.
  cep->setText(QStringLiteral("6851500"));
  clicar(modal, "buscarCep");
  QTest::qWait(50);
  EXPECT_EQ(cep_.pedidos(), 0);
  cep->setText(QStringLiteral("68515-000"));
  // Created once and reused by the three look-ups that follow: each wait() returns on the next
  // signal, so earlier ones do not satisfy it.
  QSignalSpy consultado(p, &NfseEmissaoDialog::cepConsultado);
  QTest::qWait(AppButton::kGuardMs);
  clicar(modal, "buscarCep");
  ASSERT_TRUE(consultado.wait(10000));
  EXPECT_EQ(s(filho<AppTextField>(modal, "tomadorLogradouro")->text()), "Rua Sete");
  EXPECT_EQ(s(filho<AppTextField>(modal, "tomadorBairro")->text()), "Minérios");
  EXPECT_EQ(s(filho<AppTextField>(modal, "tomadorCidade")->text()), "Parauapebas");
  EXPECT_EQ(s(filho<AppTextField>(modal, "tomadorUf")->text()), "PA");
  saveScreenshot(modal, QStringLiteral("nfse_dados_tomador"));
  // an unknown CEP, then the service not reached: said under the field, the address kept
  const auto notaDoCep = [&] {
    // Collects the labels inside the postal-code field itself, so a message shown elsewhere, in a
    // toast for example, would not count.
    QStringList textos;
    for (auto* l : cep->findChildren<QLabel*>())
      if (l->isVisibleTo(modal)) textos << l->text();
    return textos.join(QLatin1Char('|'));
  };
  // The order is fixed because the service does not come back once stopped. The second round asks
  // again for 68515-000, which was found before, and still expects the connection message, so an
  // earlier answer may not stand in for the service.
  for (const bool parado : {false, true}) {
    if (parado) cep_.stop();
    cep->setText(parado ? QStringLiteral("68515-000") : QStringLiteral("99999-999"));
    QTest::qWait(AppButton::kGuardMs);
    clicar(modal, "buscarCep");
    ASSERT_TRUE(consultado.wait(10000));
    EXPECT_TRUE(notaDoCep().contains(parado ? QStringLiteral("Sem conexão com o serviço de CEP")
                                            : QStringLiteral("CEP não encontrado")))
        << s(notaDoCep());
    EXPECT_EQ(s(filho<AppTextField>(modal, "tomadorLogradouro")->text()), "Rua Sete");
  }
  clicar(modal, "salvarTomador");
  EXPECT_EQ(s(p->tomador().nome), "Maria Souza");
  // The modal's checks never looked at the municipality code, but it came with the first look-up
  // and has to survive the two failed ones as well.
  EXPECT_EQ(s(p->tomador().ibge), "1505536");
  EXPECT_EQ(s(p->tomador().uf), "PA");
  EXPECT_EQ(s(p->tomador().tipoPessoa), "Física");
  saveScreenshot(&janela_, QStringLiteral("nfse_emissao_tomador"));
}

TEST_F(NfseTelasTest, CancelamentoExigeJustificativaDeQuinzeCaracteres) {
  // an authorised NFS-e to cancel
  NfseEmissaoFormulario f;
  // The invoice is issued through the service and not through the page, since only the list and
  // the cancellation are under test. This call returns its result directly, with no signal to wait
  // for.
  f.tomador.nome = QStringLiteral("Cliente Empresa S/A");
  f.tomador.cpfCnpj = QStringLiteral("33.000.167/0001-01");
  f.codigoLc116 = QStringLiteral("14.01");
  f.descricao = QStringLiteral("Revisão do motor");
  f.valorServico = QStringLiteral("150,00");
  const auto empresa = EmpresaRepository(db_).getEmpresaPrincipal();
  ASSERT_TRUE(empresa);
  const NFSeEmissaoResultadoGeral r =
      NFSeService::instance().emitirNfse(NfseEmissaoDialog::montarDps(f, *empresa, std::nullopt, QDate::currentDate()));
  ASSERT_TRUE(r.sucesso) << s(r.mensagem);

  NfseScreen tela;
  tela.resize(1280, 800);
  tela.show();
  ASSERT_EQ(tela.lista().size(), 1);
  // The last menu entry depends on the status: "cancelar" while the invoice is authorised,
  // "consultar" once it is cancelled, as checked at the end.
  EXPECT_EQ(NfseScreen::acoesDoMenu(tela.lista().first()).last().first, QStringLiteral("cancelar"));
  // the XML goes where the user chose, under the suggested name; the key to the clipboard
  const NfseModel nota = tela.lista().first();
  {
    // Answers the file dialog with a prepared path for as long as it exists. The braces limit it
    // to the export.
    SeletorArquivosTeste seletor;
    seletor.resposta = dir_.filePath(QStringLiteral("nota.xml"));
    tela.exportarXml(nota);
    QFile f(seletor.resposta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), nota.xmlNfse);
    ASSERT_EQ(seletor.pedidos().size(), 1);
    // The suggested name, built from the invoice's number and access key, arrives at the end of
    // the "directory" value, while the file itself goes to the path answered above.
    EXPECT_TRUE(seletor.pedidos()
                    .first()
                    .value(QStringLiteral("directory"))
                    .toString()
                    .endsWith(QStringLiteral("NFSe_%1_%2.xml").arg(nota.numeroNfse).arg(nota.chaveAcesso)));
    EXPECT_TRUE(avisos().contains(QStringLiteral("Arquivo XML salvo com sucesso em: "))) << s(avisos());
  }
  tela.copiarChave(nota);
  EXPECT_EQ(QApplication::clipboard()->text(), nota.chaveAcesso);
  fecharAlertas();

  // the query at the national system answers with the status it keeps
  QSignalSpy consultada(&tela, &NfseScreen::consultaConcluida);
  tela.consultarSincronizar(tela.lista().first());
  ASSERT_TRUE(consultada.wait(60000));
  EXPECT_TRUE(consultada.first().first().toBool());
  EXPECT_TRUE(avisos().contains(QStringLiteral("Status atual: AUTORIZADA"))) << s(avisos());
  EXPECT_EQ(servidor_.pedidos(QStringLiteral("GET"), QStringLiteral("/nfse/")).size(), 1);
  fecharAlertas();
  tela.cancelarNfse(tela.lista().first());
  AppDialog* dialogo = tela.dialogoCancelamento();
  ASSERT_NE(dialogo, nullptr);
  auto* justificativa = filho<AppTextField>(dialogo, "justificativa");
  QTest::keyClicks(justificativa->input(), QStringLiteral("   Erro de valor!   "));  // 14 once trimmed
  // The counter works on the trimmed text, so the six blanks around it do not help: 14 characters
  // leave 1 to go up to 15.
  EXPECT_TRUE(filho<QLabel>(dialogo, "contadorJustificativa")->text().contains(QStringLiteral("faltam 1 para")));
  saveScreenshot(dialogo, QStringLiteral("nfse_cancelamento"));
  clicar(dialogo, "confirmarCancelamento");
  QTRY_VERIFY(avisos().contains(QStringLiteral("Justificativa Curta")));
  EXPECT_TRUE(dialogo->isVisible());
  // The trailing slash matters: the emission itself was a POST to /nfse and is not matched here,
  // so the list stays empty until a cancellation is sent.
  EXPECT_TRUE(servidor_.pedidos(QStringLiteral("POST"), QStringLiteral("/nfse/")).isEmpty());
  fecharAlertas();

  justificativa->setText(QStringLiteral("Erro de valor no serviço"));
  QSignalSpy cancelado(&tela, &NfseScreen::cancelamentoConcluido);
  // The refused press was on this same button, which takes only one press per guard interval, so
  // without the pause this click could be ignored.
  QTest::qWait(AppButton::kGuardMs);
  clicar(dialogo, "confirmarCancelamento");
  ASSERT_TRUE(cancelado.wait(60000));
  EXPECT_TRUE(cancelado.first().first().toBool()) << s(avisos());
  EXPECT_EQ(servidor_.pedidos(QStringLiteral("POST"), QStringLiteral("/nfse/")).size(), 1);
  // The list has refreshed itself by the time the signal arrives: the test reads the new status
  // without reloading anything.
  ASSERT_EQ(tela.lista().size(), 1);
  EXPECT_EQ(s(tela.lista().first().status), "CANCELADA");
  EXPECT_EQ(NfseScreen::totais(tela.lista()).canceladas, 1);
  EXPECT_EQ(NfseScreen::acoesDoMenu(tela.lista().first()).last().first, QStringLiteral("consultar"));
}

TEST_F(NfseTelasTest, MenuAbreATelaDeNfse) {
  // The two shorter ids are aliases and the third resolves to itself, so resolving an id that is
  // already resolved changes nothing.
  for (const char* id : {"nfse", "fiscal_nfse", "fiscal_nfse_gestao"})
    EXPECT_EQ(s(ModuleRegistry::resolverItemId(QString::fromLatin1(id))), "fiscal_nfse_gestao") << id;
  const auto fabrica = ModuleRegistry::factoryOf(QStringLiteral("fiscal_nfse_gestao"));
  ASSERT_TRUE(fabrica);
  QWidget host;
  // The factory returns a general widget. The cast proves that the menu leads to this screen, and
  // host is passed to it as the parent.
  auto* tela = qobject_cast<NfseScreen*>(fabrica(&host, {}));
  ASSERT_NE(tela, nullptr);
  EXPECT_TRUE(tela->lista().isEmpty());
  const NfseScreen::Totais t = NfseScreen::totais(tela->lista());
  // With no invoice in the database the totals start from zero, so an empty list needs no special
  // case in the screen.
  EXPECT_EQ(t.total + t.autorizadas + t.canceladas, 0);
}

}  // namespace
