// The work-order and service screens on the program's own file, invoicing against the national
// NFS-e API's stand-in: numbering, the refusals that send nothing, an alphanumeric CNPJ taker,
// and a new service that starts without sample codes in the company's own municipality.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "applied_theme.h"
#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/security/protecao_segredos.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "doubles/nfse_nacional_test_server.h"
#include "doubles/outbox_teste.h"
#include "doubles/test_certificates.h"
#include "doubles/test_pfx.h"
#include "models/empresa_certificado_digital_model.h"
#include "models/empresa_fiscal_config_model.h"
#include "repositories/cliente_repository.h"
#include "repositories/configuracao_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "repositories/ordem_servico_repository.h"
#include "repositories/servico_repository.h"
#include "screens/clientes/modal_selecionar_cliente.h"
#include "screens/main_layout/module_registry.h"
#include "screens/servicos/ordem_servico_form_page.h"
#include "screens/servicos/ordens_servico_screen.h"
#include "screens/servicos/servicos_screen.h"
#include "screenshot.h"
#include "services/fiscal/criptografia_fiscal_service.h"
#include "services/fiscal/sefaz_soap_service.h"
#include "services/fiscal/xsd_validator.h"
#include "services/nfse/national_nfse_api_client.h"
#include "services/nfse/national_nfse_provider.h"
#include "services/nfse/ordem_servico_nfse_adapter.h"
#include "support/banco_modelo.h"
#include "support/direitos_do_teste.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "test_paths.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_search_field.h"
#include "widgets/form/app_text_field.h"
#include "widgets/page/app_form_page.h"

namespace ordens_servico_telas_teste {

// Turns a QString into UTF-8 text that GoogleTest can print in failure messages.
std::string s(const QString& t) { return t.toStdString(); }

// Looks a window up by object name among the top-level widgets. Those merely hidden, such as a
// dialog closed but not yet destroyed, are passed over; null means none is showing.
QWidget* janela(const QString& nome) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == nome && w->isVisible()) return w;
  return nullptr;
}

// The title of the warning on screen, or an empty text when there is none. The tests use the empty
// text as the sign that nothing was refused.
QString tituloPopup() {
  QWidget* p = janela(QStringLiteral("BlurredPopup"));
  auto* l = p ? p->findChild<QLabel*>(QStringLiteral("popupTitulo")) : nullptr;
  return l ? l->text() : QString();
}

// Rejects the open dialogs, which is what Esc does to a QDialog. Closing one may bring up another,
// so it repeats with a short turn of the event loop between rounds, stops at the first round that
// finds none, and gives up after ten.
void fecharDialogos() {
  for (int i = 0; i < 10; ++i) {
    bool algum = false;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) {
        d->reject();
        algum = true;
      }
    QTest::qWait(5);
    if (!algum) break;
  }
}

// Polls every 10 ms with the event loop running: the default of 15000 ms allows 1500 waits. The
// condition is called once more for the result, so it must bear being called repeatedly; several
// tests use it to fill in a pointer as well.
template <typename F>
bool esperar(F cond, int ms = 15000) {
  for (int i = 0; i < ms / 10 && !cond(); ++i) QTest::qWait(10);
  return cond();
}

// In plain digits, without the mask. It goes into both the settings and the company's row, so the
// two agree.
const QString kCnpjEmpresa = QStringLiteral("11222333000181");

// Builds the whole path of an emission: the screens call the service, the service uses the
// provider and the order adapter, and the provider uses the HTTP client, whose address points at
// the local test server. The parts are linked by raw pointers, so they must outlive the screens
// each test creates.
class OrdensServicoTelasTest : public ::testing::Test {
 protected:
  // Declared first and so destroyed last. TearDown asks for its verdict while the database is
  // still open.
  GuardaDoTeste guarda_;
  // The steps depend on one another: the database is opened before the repositories take its
  // handle, the server is started before its address is written to the settings, and the company
  // is stored before the configuration and the certificate that refer to it by id.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    // what the screens write once the test's window shows reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    db_ = DatabaseHelper::instance().database();
    // The schema folder is a static setting that outlives the test, so TearDown puts it back to
    // empty.
    XsdValidator::definirPastasSchemas({}, QStringLiteral(BALCORA_SOURCE_DIR "/assets/schemas/nfse/1.01"));
    // Also static state. It is reset here and again in TearDown, so neither an earlier test nor a
    // later one shares it with this one.
    NationalNFSeProvider::zerarOffset();
    servidor_.start();
    // Held until SetUp returns, so it spans the direct writes here as well as those in the
    // helpers, which take one of their own because tests call them later too.
    const auto preparo = preparoDoTeste();
    // The certificate bundle and the address are what lead the real HTTP client to the local
    // server: it is given the test authority's file and the server's own base address in place of
    // the public ones.
    ConfiguracaoRepository(db_).setAll({{SefazSoapService::kChaveCaBundle, TestCertificates::caFile()},
                                        {NationalNFSeApiClient::kChaveUrlHomologacao, servidor_.baseUrl()},
                                        {QStringLiteral("cnpj_cpf"), kCnpjEmpresa},
                                        {QStringLiteral("razao_social"), QStringLiteral("OFICINA EXEMPLO LTDA")}});
    empresa(QStringLiteral("3550308"));
    EmpresaFiscalConfigModel config;
    config.empresaId = QStringLiteral("empresa-principal");
    config.emiteNfse = true;
    config.serieDps = QStringLiteral("1");
    FiscalConfigRepository(db_).salvar(config);
    certificado();
    api_ = std::make_unique<NationalNFSeApiClient>(NationalNFSeApiClient::Dependencias{db_, 1, 1});
    provedor_ =
        std::make_unique<NationalNFSeProvider>(NationalNFSeProvider::Dependencias{db_, &fila_, api_.get(), nullptr});
    ordens_ = std::make_unique<OrdemServicoNfseAdapter>(OrdemServicoRepository::Dependencias{db_, &fila_});
    nfse_ =
        std::make_unique<NFSeService>(NFSeService::Dependencias{db_, &fila_, provedor_.get(), ordens_.get(), nullptr});
    deps_.database = db_;
    deps_.outbox = &fila_;
    // The lambda copies the plain pointer, not the unique_ptr. It stays good until TearDown resets
    // the service, and by then the screens local to a test are gone.
    NFSeService* servico = nfse_.get();
    deps_.emitirNfse = [servico](const NfseDpsModel& d) { return servico->emitirNfse(d); };
    // Reports success without opening anything, so no outside program starts during a test.
    deps_.abrirArquivo = [](const QString&) { return true; };
    // Prices are in centavos, so 15000 is R$ 150,00. The rates differ on purpose of the checks: 2%
    // here and 0% on the second service show which line gave the order its rate. By description
    // the second one comes first in lists.
    servico_ = catalogo(QStringLiteral("Manutenção de computador"), 15000, QStringLiteral("14.01"), 2.0);
    catalogo(QStringLiteral("Cabeamento estruturado"), 9876, QStringLiteral("07.02"), 0.0);
  }
  // Dialogs go first because they may still use the service. The guard is checked after the server
  // has stopped and before the database closes.
  void TearDown() override {
    fecharDialogos();
    nfse_.reset();
    servidor_.stop();
    XsdValidator::definirPastasSchemas({}, {});
    NationalNFSeProvider::zerarOffset();
    db_.reset();
    guarda_.verificar();
    DatabaseHelper::instance().close();
  }

  // Stores the main company with or without its municipality code. Tests call it again to replace
  // what SetUp stored, and do so before building the screen that reads it.
  void empresa(const std::optional<QString>& ibge) {
    const auto preparo = preparoDoTeste();
    EmpresaModel e =
        EmpresaModel::criar(QStringLiteral("empresa-principal"), kCnpjEmpresa, QStringLiteral("OFICINA EXEMPLO LTDA"),
                            QStringLiteral("SP"), EmpresaModel::codigoUfIbgeDe(QStringLiteral("SP")));
    e.crt = QStringLiteral("3");
    e.regimeTributario = QStringLiteral("Lucro Presumido");
    e.cidade = QStringLiteral("São Paulo");
    e.codigoMunicipioIbge = ibge;
    e.inscricaoMunicipal = QStringLiteral("5678");
    EmpresaRepository(db_).salvar(e);
    // Writes the code straight into the column after the save. An absent code is bound as an empty
    // QVariant, which becomes NULL, so the case without a code really has none in the file.
    db_->rawUpdate(QStringLiteral("UPDATE empresa SET codigo_municipio_ibge = ? WHERE id = ?"),
                   {ibge ? QVariant(*ibge) : QVariant(), e.id});
  }
  // Issues a certificate from the test authority and stores it for the company as valid for a
  // year, with its password encrypted.
  void certificado() {
    const auto preparo = preparoDoTeste();
    const auto& ca = TestCertificates::instance();
    TestPfx pfx;
    pfx.acCertPem = ca.caPem;
    pfx.acChavePem = ca.caKeyPem;
    pfx.validadeDias = 365;
    // Made on the first call and kept for the whole run. This holds together because each call
    // fills TestPfx with the same values, so the password encrypted below still opens the bytes
    // made earlier.
    static const QByteArray bytes = pfx.gerar();  // RSA generation is the slow part
    EmpresaCertificadoDigitalModel c;
    c.empresaId = QStringLiteral("empresa-principal");
    c.nomeArquivo = QStringLiteral("empresa.pfx");
    c.certificadoBlob = bytes;
    c.status = QStringLiteral("VALIDO");
    c.dataValidade = QDateTime::currentDateTime().addDays(365);
    // The cipher returns the encrypted text and its nonce together, and both are stored, since
    // decrypting needs the nonce.
    std::tie(c.senhaCriptografada, c.senhaNonce) = CriptografiaFiscalService::instance().cifrarSenha(pfx.senha);
    db_->insert(QStringLiteral("empresa_certificado_digital"), c.toMap());
  }
  // Adds a service to the company's catalogue. The internal code is built from the price, 15000
  // giving "SRV-15000", so two services of the same price would get the same code.
  ServicoModel catalogo(const QString& descricao, qint64 preco, const QString& lc116, double aliquota) {
    const auto preparo = preparoDoTeste();
    ServicoModel sv;
    sv.empresaId = QStringLiteral("empresa-principal");
    sv.codigoInterno = QStringLiteral("SRV-") + QString::number(preco);
    sv.descricao = descricao;
    sv.valorPadraoCentavos = preco;
    sv.codigoListaServico = lc116;
    sv.aliquotaIss = aliquota;
    ServicoRepository({db_, &fila_}).salvar(sv);
    return sv;
  }
  // Stores a customer and returns the model, which the tests hand to the form.
  ClienteModel cliente(const QString& nome, const std::optional<QString>& documento) {
    ClienteModel c(nome);
    c.cpfCnpj = documento;
    // The kind is told by the length of the masked text: "529.982.247-25" has 14 characters and is
    // a person, "33.000.167/0001-01" has 18 and is a company. A CNPJ without its mask also has 14,
    // so documents should be passed here masked. No document counts as a person.
    c.tipoPessoa = documento && documento->size() > 14 ? QStringLiteral("PJ") : QStringLiteral("PF");
    {
      const auto preparo = preparoDoTeste();
      ClienteRepository(db_, fila_).insert(c);
    }
    return c;
  }
  // Gives -1 when the query yields no number, so a failed count is not taken for the zero that
  // many of the tests expect.
  qint64 contar(const QString& sql, const QVariantList& a = {}) const {
    return db_->firstIntValue(sql, a).value_or(-1);
  }
  int envios() const {
    return static_cast<int>(servidor_.pedidos(QStringLiteral("POST"), QStringLiteral("/nfse")).size());
  }

  // A form for a new order with the customer and one line of the first catalogue service.
  OrdemServicoFormPage* novaOs(OrdensServicoScreen& tela, const std::optional<ClienteModel>& c, int linhas = 1) {
    // No order given means a new one. If the form does not open, the helper returns null and the
    // test stops at its own assertion.
    tela.abrirFormulario(std::nullopt);
    OrdemServicoFormPage* f = tela.formulario();
    if (!f) return nullptr;
    if (c) f->definirCliente(*c);
    // Each line is one unit at 150,00, so two lines make an order of 300,00. With zero lines the
    // form is left without services, which one of the refusals needs.
    for (int i = 0; i < linhas; ++i)
      f->acrescentarItem(
          AdicionarItemServicoDialog::montarItem(servico_, QStringLiteral("1"), QStringLiteral("150,00")), servico_);
    return f;
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  NfseNacionalTestServer servidor_;
  OutboxDeTeste fila_;
  std::unique_ptr<NationalNFSeApiClient> api_;
  std::unique_ptr<NationalNFSeProvider> provedor_;
  std::unique_ptr<OrdemServicoNfseAdapter> ordens_;
  std::unique_ptr<NFSeService> nfse_;
  // Filled in SetUp and given to each screen under test, so they share one database, one outbox
  // and one emission function.
  ServicosDependencias deps_;
  ServicoModel servico_;
  AppliedTheme theme_;
};

// Follows an order from the catalogue dialog to the file. The existing order numbered 41 fixes the
// next number at 42, and the amounts are checked in the form, in the list and in the row read
// back.
TEST_F(OrdensServicoTelasTest, NovaOsComDuasLinhasDoCatalogoGravaComONumeroSeguinte) {
  OrdemServicoModel antiga;
  antiga.empresaId = QStringLiteral("empresa-principal");
  antiga.numero = 41;
  antiga.clienteNome = QStringLiteral("Antigo");
  {
    const auto preparo = preparoDoTeste();
    OrdemServicoRepository({db_, &fila_}).salvar(antiga);
  }
  const ClienteModel c = cliente(QStringLiteral("Maria Souza"), QStringLiteral("529.982.247-25"));

  OrdensServicoScreen tela(deps_);
  tela.resize(1366, 900);
  tela.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tela));
  ASSERT_TRUE(tela.empresa());
  ASSERT_EQ(tela.empresa()->id, QStringLiteral("empresa-principal"));
  tela.abrirFormulario(std::nullopt);
  OrdemServicoFormPage* f = tela.formulario();
  ASSERT_NE(f, nullptr);
  f->definirCliente(c);

  AdicionarItemServicoDialog* d = f->abrirAdicionarItem();
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->adicionar());  // nothing chosen yet: the dialog stays
  EXPECT_TRUE(d->isVisible());
  ASSERT_NE(d->abrirCatalogo(), nullptr);
  QWidget* escolha = janela(QStringLiteral("dialogoCatalogoServicos"));
  ASSERT_NE(escolha, nullptr);
  // Two buttons, ordered by description: "Cabeamento" at 0 and "Manutenção" at 1. The second is
  // clicked, so a choice that always took the first would be noticed.
  const QList<AppButton*> servicos = escolha->findChildren<AppButton*>(QStringLiteral("servicoCatalogo"));
  ASSERT_EQ(servicos.size(), 2);  // by description
  EXPECT_TRUE(servicos.at(1)->label().startsWith(QStringLiteral("Manutenção"))) << s(servicos.at(1)->label());
  QTest::mouseClick(servicos.at(1), Qt::LeftButton);
  ASSERT_TRUE(esperar([d] { return d->escolhido().has_value(); }));
  EXPECT_EQ(d->campoPreco()->text(), QStringLiteral("150,00"));
  d->campoQuantidade()->setText(QStringLiteral("2,5"));
  ASSERT_TRUE(d->adicionar());
  ASSERT_EQ(f->itens().size(), 1);
  // 2,5 units at 15000 centavos make 37500. The quantity is typed with a decimal comma.
  EXPECT_EQ(f->itens().first().valorTotalCentavos, 37500);
  EXPECT_EQ(f->codTribNac(), QStringLiteral("140101"));  // the first line's service
  EXPECT_EQ(f->aliquota(), QStringLiteral("2,00"));

  // The first by description is the cabling at 9876 centavos with a 0% rate. Three units make
  // 29628, and the rate staying at 2,00 shows that the second line did not replace the first
  // one's.
  const ServicoModel cabo = ServicoRepository({db_, &fila_}).listar(true, QStringLiteral("empresa-principal")).first();
  f->acrescentarItem(AdicionarItemServicoDialog::montarItem(cabo, QStringLiteral("3"), QStringLiteral("98,76")), cabo);
  EXPECT_EQ(f->aliquota(), QStringLiteral("2,00"));  // a second line leaves the defaults
  // The text is built from the lines. The order has no number yet, so "NOVA" stands in its place,
  // and the quantities are written with a point and at least one decimal.
  EXPECT_EQ(f->discriminacao(),
            QStringLiteral("Execução referente à OS nº NOVA:\n• Manutenção de computador (Qtd: 2.5)\n"
                           "• Cabeamento estruturado (Qtd: 3.0)"));
  EXPECT_EQ(f->totalCentavos(), 37500 + 29628);
  // Blanks alone count as no note: after the save the field reads back as absent, not as three
  // spaces.
  f->setObservacoes(QStringLiteral("   "));
  saveScreenshot(&tela, QStringLiteral("ordem_servico_formulario"));

  // Passing false stores the order without invoicing it. That is why it stays open in status and
  // the server's count is still zero at the end.
  f->salvar(false);
  ASSERT_EQ(tela.formulario(), nullptr);  // closed, list reloaded
  ASSERT_EQ(tela.lista().size(), 2);
  const OrdemServicoModel nova = tela.lista().first();
  EXPECT_EQ(nova.numero, 42);
  // Read from the file by id, so the checks below cover what was stored and not what the list
  // keeps in memory. The net value is 37500 + 29628 = 67128, with nothing retained.
  const auto lida = OrdemServicoRepository({db_, &fila_}).obterPorId(nova.id);
  ASSERT_TRUE(lida);
  EXPECT_EQ(lida->status, OrdemServicoModel::kAberta);
  EXPECT_EQ(lida->clienteDocumento.value_or(QString()), c.cpfCnpj.value_or(QString()));
  ASSERT_EQ(lida->itens.size(), 2);
  EXPECT_EQ(lida->itens.at(1).quantidade, 3.0);
  EXPECT_EQ(lida->valorLiquidoCentavos, 67128);
  EXPECT_FALSE(lida->observacoes.has_value());
  EXPECT_EQ(tela.totais().valorCentavos, 67128);
  EXPECT_EQ(envios(), 0);
  saveScreenshot(&tela, QStringLiteral("ordens_servico_lista"));
}

// A company customer with a CNPJ of letters: the order is invoiced in one step and turns read-only.
TEST_F(OrdensServicoTelasTest, SalvarEEmitirFaturaParaEmpresaComCnpjDeLetras) {
  // The document is given with its mask. The XML further down must carry the same characters
  // without it, 12ABC34501DE35, inside the CNPJ element.
  const ClienteModel c = cliente(QStringLiteral("Letras Engenharia Ltda"), QStringLiteral("12.ABC.345/01DE-35"));
  OrdensServicoScreen tela(deps_);
  tela.resize(1366, 900);
  tela.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tela));
  OrdemServicoFormPage* f = novaOs(tela, c, 2);
  ASSERT_NE(f, nullptr);
  f->ligarNfse(true);
  ASSERT_TRUE(f->rodape()->saveButton());
  EXPECT_EQ(f->rodape()->saveButton()->label(), QStringLiteral("Salvar e Emitir NFS-e Nacional"));
  // Enlarged so that the whole form fits in the picture, then brought back to the usual size
  // before going on.
  tela.resize(1366, 2300);
  saveScreenshot(&tela, QStringLiteral("ordem_servico_emissao"));
  tela.resize(1366, 900);
  // The argument asks the form whether it is set to invoice, so the save follows the switch turned
  // on above.
  f->salvar(f->nfseConta());
  // The emission ends later, hence the wait. If it times out, the failure prints the title of the
  // warning on screen, which usually tells what stopped it.
  ASSERT_TRUE(esperar([] { return janela(QStringLiteral("dialogoNfseAutorizada")) != nullptr; })) << s(tituloPopup());
  EXPECT_TRUE(f->isReadOnly());
  EXPECT_EQ(f->status(), OrdemServicoModel::kFaturada);
  EXPECT_EQ(f->rodape()->saveButton(), nullptr);
  ASSERT_TRUE(f->nfseVinculada());
  saveScreenshot(f->window(), QStringLiteral("ordem_servico_faturada"));

  // One save must make one document; a second POST would be a second invoice for the same order.
  ASSERT_EQ(envios(), 1);
  const QString xml = servidor_.pedidos(QStringLiteral("POST"), QStringLiteral("/nfse")).first().xml;
  EXPECT_TRUE(xml.contains(QStringLiteral("<toma><CNPJ>12ABC34501DE35</CNPJ>"))) << s(xml);
  EXPECT_TRUE(xml.contains(QStringLiteral("<vServ>300.00</vServ>"))) << s(xml);
  const QList<OrdemServicoModel> gravadas = OrdemServicoRepository({db_, &fila_}).listar();
  ASSERT_EQ(gravadas.size(), 1);
  EXPECT_EQ(gravadas.first().status, OrdemServicoModel::kFaturada);
  EXPECT_EQ(gravadas.first().nfseId.value_or(QString()), f->nfseVinculada()->id);
  // the new order's default description named it "NOVA": the document carries the number saved
  const QString daOrdem = QStringLiteral("Execução referente à OS nº %1:").arg(gravadas.first().numero);
  EXPECT_TRUE(xml.contains(daOrdem)) << s(xml);
  EXPECT_FALSE(xml.contains(QStringLiteral("NOVA"))) << s(xml);
  EXPECT_TRUE(f->discriminacao().startsWith(daOrdem)) << s(f->discriminacao());
  // The kind of customer is stored as a company although the document contains letters.
  EXPECT_EQ(
      contar(QStringLiteral("SELECT COUNT(*) FROM nfse_dps WHERE ordem_servico_id = ? AND tomador_tipo_pessoa = 'PJ'"),
             {gravadas.first().id}),
      1);

  fecharDialogos();
  EXPECT_EQ(tela.formulario(), f);  // closing the dialog by Esc leaves the frozen form
}

// A note typed by hand, then the order saved and invoiced in one step: the read-only form that
// stays is what the file holds, so leaving it asks nothing.
TEST_F(OrdensServicoTelasTest, AOsFaturadaNaoPedeParaDescartarAlteracoes) {
  // The note is typed and not set by code, and the save goes through the footer's button, so the
  // form goes through the same changes of state as with a user.
  const ClienteModel c = cliente(QStringLiteral("Maria Souza"), QStringLiteral("529.982.247-25"));
  OrdensServicoScreen tela(deps_);
  tela.resize(1366, 900);
  tela.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tela));
  OrdemServicoFormPage* f = novaOs(tela, c);
  ASSERT_NE(f, nullptr);
  QPlainTextEdit* obs = nullptr;
  // Looks among the widgets of this name for one that is visible, and takes the text box inside
  // it. The pointer is filled in by the condition itself.
  ASSERT_TRUE(esperar([&] {
    for (auto* a : f->findChildren<QWidget*>(QStringLiteral("observacoesOs")))
      if (a->isVisible()) obs = a->findChild<QPlainTextEdit*>();
    return obs != nullptr;
  }));
  obs->setFocus();
  QTest::keyClicks(obs, QStringLiteral("Cliente retira no balcao"));
  // Checked before the save so that the opposite check at the end means something: the form is
  // known to have reported a change first.
  ASSERT_NE(AppFormPage::withUnsavedChanges(&tela), nullptr) << "a typed note is a change";
  f->ligarNfse(true);
  ASSERT_TRUE(f->rodape()->saveButton());
  f->rodape()->saveButton()->click();  // as the user saves: through the footer
  ASSERT_TRUE(esperar([] { return janela(QStringLiteral("dialogoNfseAutorizada")) != nullptr; })) << s(tituloPopup());
  ASSERT_EQ(f->status(), OrdemServicoModel::kFaturada);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ordens_servico WHERE observacoes = ?"),
                   {QStringLiteral("Cliente retira no balcao")}),
            1);
  // the read-only page drawn after the authorisation, once it is on screen
  ASSERT_TRUE(esperar([&] {
    for (AppFormPage* pg : f->findChildren<AppFormPage*>())
      if (pg->isVisible()) return true;
    return false;
  }));
  EXPECT_EQ(AppFormPage::withUnsavedChanges(&tela), nullptr) << "the invoiced order asks to discard what was saved";
}

// Each refusal sends nothing to the authority; the warning names what is missing.
TEST_F(OrdensServicoTelasTest, RecusasNaoEnviamNada) {
  // One row for each thing that can be missing, with the title of the warning expected for it.
  struct Caso {
    const char* nome;
    bool comCliente;
    std::optional<QString> documento;
    int linhas;
    QString titulo;
  };
  // Each case lacks a single thing, the rest being in place, so the title shows which check
  // refused it. The last has a customer and a line and fails for want of a document alone.
  const Caso casos[] = {
      {"sem cliente", false, std::nullopt, 1, QStringLiteral("Cliente Obrigatório")},
      {"sem linhas", true, QStringLiteral("529.982.247-25"), 0, QStringLiteral("Serviços Obrigatórios")},
      {"sem documento", true, std::nullopt, 1, QStringLiteral("CPF/CNPJ do Tomador Obrigatório")},
  };
  OrdensServicoScreen tela(deps_);
  tela.resize(1366, 900);
  tela.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tela));
  int n = 0;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    std::optional<ClienteModel> c;
    // The counter gives each stored customer a different name. The first case stores none and
    // leaves the form without one.
    if (caso.comCliente) c = cliente(QStringLiteral("Cliente %1").arg(++n), caso.documento);
    OrdemServicoFormPage* f = novaOs(tela, c, caso.linhas);
    ASSERT_NE(f, nullptr);
    f->ligarNfse(true);
    f->salvar(true);
    EXPECT_EQ(tituloPopup(), caso.titulo);
    EXPECT_FALSE(f->ocupado());
    fecharDialogos();
  }
  // A request or a write that came late would land within this wait and show up in the counts
  // below.
  QTest::qWait(50);
  // None of the three orders was even stored: these checks come before the save, unlike the
  // missing municipality code, which leaves a concluded order behind.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ordens_servico")), 0);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM nfse_dps")), 0);
  EXPECT_EQ(envios(), 0);
}

// A customer deleted on another terminal while an order's form holds it: Ctrl+S on a new order,
// with or without its NFS-e, is refused naming the customer, nothing written nor sent; a stored
// order keeps its deleted customer through an edit, but is not invoiced, nothing sent.
TEST_F(OrdensServicoTelasTest, UmClienteExcluidoEmOutroTerminalNaoRecebeOsNemFatura) {
  OrdensServicoScreen tela(deps_);
  tela.resize(1366, 900);
  tela.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tela));
  tela.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&tela));
  // Marks the row as deleted straight in the database while the form keeps its own copy of the
  // customer. The guard is suspended for this write, since it plays the part of another terminal
  // and not of the screen under test.
  const auto excluirEmOutroTerminal = [&](const ClienteModel& c) {
    guarda_.semVigiar([&] {
      db_->rawUpdate(QStringLiteral("UPDATE clientes SET deletado_em = ? WHERE id = ?"),
                     {QStringLiteral("2026-12-19T10:00:00.000Z"), c.id});
    });
  };
  // the form's save by its keys; the refusal's title and text, empty when it saved
  const auto ctrlS = [&](OrdemServicoFormPage* f) {
    // from within the form, as a person there types it
    QTest::qWait(50);
    // Without the button the helper returns a text of its own, which matches neither a refusal
    // naming the customer nor the empty text of a save, so the test fails and says why.
    auto* cliente = f->findChild<AppButton*>(QStringLiteral("botaoCliente"));
    if (!cliente) return QStringLiteral("sem o botão do cliente");
    cliente->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : cliente, Qt::Key_S,
                    Qt::ControlModifier);
    // The key press has two possible ends: a warning comes up or the form closes. Waiting for
    // either avoids running to the time limit when the save goes through.
    esperar([&] { return !tituloPopup().isEmpty() || tela.formulario() == nullptr; });
    QString texto = tituloPopup();
    // Adds the texts of the popup's other labels to its title, because the customer's name and the
    // reason may stand in any of them.
    if (QWidget* p = janela(QStringLiteral("BlurredPopup")))
      for (QLabel* l : p->findChildren<QLabel*>())
        if (l->objectName() != QLatin1String("popupTitulo")) texto += QStringLiteral(" | ") + l->text();
    fecharDialogos();
    return texto;
  };
  int n = 0;
  // The same refusal is expected with the switch off and on. The count of orders stays at zero
  // through both rounds.
  for (const bool comNfse : {false, true}) {
    SCOPED_TRACE(comNfse ? "com NFS-e" : "sem NFS-e");
    const ClienteModel c = cliente(QStringLiteral("Oficina Gama %1").arg(++n), QStringLiteral("529.982.247-25"));
    OrdemServicoFormPage* f = novaOs(tela, c);
    ASSERT_NE(f, nullptr);
    f->ligarNfse(comNfse);
    // Deleted after the form has taken the customer, so the refusal has to come from the database
    // and not from what the form holds.
    excluirEmOutroTerminal(c);
    const QString recusa = ctrlS(f);
    EXPECT_TRUE(recusa.contains(c.nome) && recusa.contains(QStringLiteral("excluído"))) << s(recusa);
    EXPECT_NE(tela.formulario(), nullptr);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ordens_servico")), 0);
  }
  // a stored order, its customer deleted afterwards
  const ClienteModel c = cliente(QStringLiteral("Oficina Delta"), QStringLiteral("529.982.247-25"));
  OrdemServicoFormPage* f = novaOs(tela, c);
  ASSERT_NE(f, nullptr);
  f->ligarNfse(false);
  // An empty text means that no warning came up: with the customer still present the order is
  // stored.
  ASSERT_EQ(ctrlS(f), QString());
  ASSERT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ordens_servico WHERE cliente_id = ?"), {c.id}), 1);
  excluirEmOutroTerminal(c);
  // The id is found through the customer. value(0) on an empty result gives an empty row instead
  // of reading out of range, so a missing order ends at the assertion below.
  const std::optional<OrdemServicoModel> guardada =
      OrdemServicoRepository({db_, &fila_})
          .obterPorId(db_->rawQuery(QStringLiteral("SELECT id FROM ordens_servico WHERE cliente_id = ?"), {c.id})
                          .value(0)
                          .value(QStringLiteral("id"))
                          .toString());
  ASSERT_TRUE(guardada);
  tela.abrirFormulario(guardada);
  f = tela.formulario();
  ASSERT_NE(f, nullptr);
  f->ligarNfse(true);
  QTest::qWait(50);
  auto* botaoCliente = f->findChild<AppButton*>(QStringLiteral("botaoCliente"));
  ASSERT_NE(botaoCliente, nullptr);
  botaoCliente->setFocus(Qt::TabFocusReason);
  // Pressed here directly and not through the helper, because this refusal comes in the emission's
  // own dialog and the helper waits for a popup or for the form to close.
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : botaoCliente, Qt::Key_S,
                  Qt::ControlModifier);
  // refused before anything goes to the SEFIN, in the emission's own notice
  ASSERT_TRUE(esperar([] { return janela(QStringLiteral("dialogoRejeicaoNfse")) != nullptr; }));
  auto* msg = janela(QStringLiteral("dialogoRejeicaoNfse"))->findChild<QLabel*>(QStringLiteral("mensagemRejeicao"));
  ASSERT_NE(msg, nullptr);
  EXPECT_TRUE(msg->text().contains(c.nome) && msg->text().contains(QStringLiteral("excluído"))) << s(msg->text());
  fecharDialogos();
  QTest::qWait(50);
  EXPECT_EQ(envios(), 0);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ordens_servico WHERE cliente_id = ?"), {c.id}), 1);
  // The stored order remains and still names its deleted customer, but it has not turned into an
  // invoiced one.
  EXPECT_EQ(
      contar(QStringLiteral("SELECT COUNT(*) FROM ordens_servico WHERE status = ?"), {OrdemServicoModel::kFaturada}),
      0);
}

// Without the company's IBGE code the order is stored as concluded and no DPS is made or sent.
TEST_F(OrdensServicoTelasTest, EmpresaSemCodigoIbgeDeixaAOsConcluidaSemEnviar) {
  // Replaces the company stored by SetUp before the screen is built, so the screen finds it
  // without the code.
  empresa(std::nullopt);
  const ClienteModel c = cliente(QStringLiteral("Cliente Empresa S/A"), QStringLiteral("33.000.167/0001-01"));
  OrdensServicoScreen tela(deps_);
  tela.resize(1366, 900);
  tela.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tela));
  OrdemServicoFormPage* f = novaOs(tela, c);
  ASSERT_NE(f, nullptr);
  f->ligarNfse(true);
  f->salvar(true);
  EXPECT_TRUE(AppToast::isAlertOpen());
  EXPECT_FALSE(f->ocupado());
  // The order is kept although the emission stopped: it is concluded, dated and numbered 1. This
  // is what lets the user fix the company's data and try again from the same form.
  const QList<OrdemServicoModel> gravadas = OrdemServicoRepository({db_, &fila_}).listar();
  ASSERT_EQ(gravadas.size(), 1);
  EXPECT_EQ(gravadas.first().status, OrdemServicoModel::kConcluida);
  EXPECT_EQ(gravadas.first().numero, 1);
  EXPECT_TRUE(gravadas.first().dataConclusao.has_value());
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM nfse_dps")), 0);
  EXPECT_EQ(envios(), 0);
  // Stronger than the count of POSTs: the server received no request of any kind.
  EXPECT_TRUE(servidor_.pedidos().isEmpty());
  fecharDialogos();

  // a second try updates the same order instead of numbering another
  f->salvar(true);
  fecharDialogos();
  EXPECT_EQ(OrdemServicoRepository({db_, &fila_}).listar().size(), 1);
}

// An emission the service refuses is shown as a rejection: the order stays concluded and editable.
TEST_F(OrdensServicoTelasTest, EmissaoRecusadaMostraARejeicaoEDeixaAOsConcluida) {
  // Saved over the configuration from SetUp for the same company, with emission turned off. The
  // refusal therefore comes from the service and not from a check in the form.
  EmpresaFiscalConfigModel config;
  config.empresaId = QStringLiteral("empresa-principal");
  config.emiteNfse = false;
  {
    const auto preparo = preparoDoTeste();
    FiscalConfigRepository(db_).salvar(config);
  }
  const ClienteModel c = cliente(QStringLiteral("Cliente Empresa S/A"), QStringLiteral("33.000.167/0001-01"));
  OrdensServicoScreen tela(deps_);
  tela.resize(1366, 900);
  tela.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tela));
  OrdemServicoFormPage* f = novaOs(tela, c);
  ASSERT_NE(f, nullptr);
  f->ligarNfse(true);
  f->salvar(true);
  // The service's refusal has its own dialog, apart from the general warning and from the one
  // shown on authorisation, which must not be open.
  ASSERT_TRUE(esperar([] { return janela(QStringLiteral("dialogoRejeicaoNfse")) != nullptr; }));
  EXPECT_EQ(janela(QStringLiteral("dialogoNfseAutorizada")), nullptr);
  QWidget* rejeicao = janela(QStringLiteral("dialogoRejeicaoNfse"));
  auto* msg = rejeicao->findChild<QLabel*>(QStringLiteral("mensagemRejeicao"));
  ASSERT_NE(msg, nullptr);
  EXPECT_FALSE(msg->text().trimmed().isEmpty());
  // refused here, before anything was sent: not titled as the SEFIN's, and no SEFIN history to open
  QStringList textos;
  for (QLabel* l : rejeicao->findChildren<QLabel*>()) textos << l->text();
  const QString tudo = textos.join(QLatin1Char('\n'));
  EXPECT_FALSE(tudo.contains(QStringLiteral("SEFIN Nacional retornou"))) << tudo.toStdString();
  EXPECT_FALSE(tudo.contains(QStringLiteral("Rejeição"))) << tudo.toStdString();
  EXPECT_TRUE(tudo.contains(QStringLiteral("antes do envio"))) << tudo.toStdString();
  for (AppButton* b : rejeicao->findChildren<AppButton*>())
    EXPECT_FALSE(b->isVisible() && b->label().contains(QStringLiteral("SEFIN"))) << b->label().toStdString();
  // the form shows the state stored
  AppDropdown* status = nullptr;
  // If the form holds more than one drop-down of this name, the last one found is the one read.
  for (AppDropdown* d : f->findChildren<AppDropdown*>(QStringLiteral("statusOs"))) status = d;
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->shownText().startsWith(QStringLiteral("Concluída"))) << status->shownText().toStdString();
  EXPECT_FALSE(f->isReadOnly());
  EXPECT_FALSE(f->ocupado());
  const QList<OrdemServicoModel> gravadas = OrdemServicoRepository({db_, &fila_}).listar();
  ASSERT_EQ(gravadas.size(), 1);
  EXPECT_EQ(gravadas.first().status, OrdemServicoModel::kConcluida);
  EXPECT_FALSE(gravadas.first().nfseId.has_value());
  EXPECT_EQ(envios(), 0);
}

// An order stored as cancelled opens read-only; choosing another status makes it editable again.
TEST_F(OrdensServicoTelasTest, OsCanceladaSoLeituraAteOutroStatus) {
  const ClienteModel c = cliente(QStringLiteral("Maria Souza"), QStringLiteral("529.982.247-25"));
  OrdemServicoModel o;
  o.empresaId = QStringLiteral("empresa-principal");
  o.numero = 7;
  o.clienteId = c.id;
  o.clienteNome = c.nome;
  o.status = OrdemServicoModel::kCancelada;
  {
    const auto preparo = preparoDoTeste();
    OrdemServicoRepository({db_, &fila_}).salvar(o);
  }
  OrdensServicoScreen tela(deps_);
  tela.resize(1366, 900);
  tela.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tela));
  ASSERT_EQ(tela.lista().size(), 1);
  // A cancelled order offers viewing and the fiscal logs and nothing more; the other actions on
  // the row are left out.
  EXPECT_EQ(OrdensServicoScreen::acoesDaLinha(tela.lista().first()),
            (QStringList{QStringLiteral("Visualizar OS (Cancelada)"), QStringLiteral("Logs Fiscais")}));
  tela.abrirFormulario(tela.lista().first(), true);
  OrdemServicoFormPage* f = tela.formulario();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->isReadOnly());
  EXPECT_FALSE(f->nfseLigada());  // a cancelled order never opens in invoicing mode
  EXPECT_EQ(f->rodape()->saveButton(), nullptr);
  EXPECT_EQ(f->abrirAdicionarItem(), nullptr);
  // Choosing another status is the way out of read-only: the save button comes back, with the
  // label of a plain save because invoicing is off.
  f->escolherStatus(OrdemServicoModel::kAberta);
  EXPECT_FALSE(f->isReadOnly());
  ASSERT_NE(f->rodape()->saveButton(), nullptr);
  EXPECT_EQ(f->rodape()->saveButton()->label(), QStringLiteral("Salvar Alterações"));
  ASSERT_EQ(f->cliente()->id, c.id);
}

// Calls the function that builds the DPS directly, with no screen and nothing sent. Three ways of
// writing the customer's document must reach one canonical form.
TEST_F(OrdensServicoTelasTest, DpsLevaODocumentoCanonicoDoTomadorEODaEmpresa) {
  struct Caso {
    QString documento;
    QString canonico;
    QString tipo;
  };
  // The mask is removed and letters become capitals: "12.abc.345/01de-35" turns into
  // 12ABC34501DE35. The 11 characters left of a CPF give PF, the 14 of a CNPJ give PJ.
  const Caso casos[] = {
      {QStringLiteral("529.982.247-25"), QStringLiteral("52998224725"), QStringLiteral("PF")},
      {QStringLiteral("33.000.167/0001-01"), QStringLiteral("33000167000101"), QStringLiteral("PJ")},
      {QStringLiteral("12.abc.345/01de-35"), QStringLiteral("12ABC34501DE35"), QStringLiteral("PJ")},
  };
  // Relies on the company stored by SetUp. Its document is replaced by one with letters, so the
  // provider's side of the DPS is tested with the same kind of number.
  EmpresaModel e = *EmpresaRepository(db_).getEmpresaPrincipal();
  e.cnpj = QStringLiteral("12ABC34501DE35");
  e.uf = QStringLiteral("SP");
  OrdemServicoModel os;
  // 100000 centavos at the 5% passed below, with the tax retained, give 5000 of retained ISS and
  // leave 95000 as the net value.
  os.valorTotalCentavos = 100000;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(s(caso.documento));
    ClienteModel c(QStringLiteral("Tomador"));
    c.cpfCnpj = caso.documento;
    // The customer has no municipality or state of its own, so the company's are used for both.
    const NfseDpsModel d = OrdemServicoFormPage::montarDps(e, std::nullopt, c, os, QStringLiteral("01.01"), 5.0, true,
                                                           QStringLiteral("x"));
    EXPECT_EQ(d.tomadorCnpjCpf.value_or(QString()), caso.canonico);
    EXPECT_EQ(d.tomadorTipoPessoa, caso.tipo);
    EXPECT_EQ(d.prestadorCnpjCpf, QStringLiteral("12ABC34501DE35"));
    EXPECT_EQ(d.codigoTributacaoNacional, QStringLiteral("010101"));
    EXPECT_EQ(d.tomadorMunicipioIbge.value_or(QString()), QStringLiteral("3550308"));  // the company's
    EXPECT_EQ(d.tomadorUf.value_or(QString()), QStringLiteral("SP"));
    EXPECT_EQ(d.ambiente, QStringLiteral("2"));
    EXPECT_EQ(d.valorIssRetidoCentavos, 5000);
    EXPECT_EQ(d.valorLiquidoCentavos, 95000);
  }
}

// The conversions behind the form, tried alone: the national code, the text of a quantity and the
// total of a line.
TEST_F(OrdensServicoTelasTest, CodigoDeTributacaoNacionalTemSeisDigitos) {
  // The dots are dropped and the result has six digits. Four digits gain 01 (1401 gives 140101),
  // two gain 0000 (12 gives 120000), seven lose the last, and a text with no digit falls back to
  // 010101.
  const std::pair<const char*, const char*> casos[] = {{"01.01", "010101"}, {"1401", "140101"}, {"1234567", "123456"},
                                                       {"12", "120000"},    {"abc", "010101"},  {"14.01.01", "140101"}};
  for (const auto& [entrada, saida] : casos)
    EXPECT_EQ(OrdemServicoFormPage::formatarCodTribNac(QString::fromUtf8(entrada)), QString::fromUtf8(saida))
        << entrada;
  EXPECT_EQ(OrdemServicoFormPage::textoQuantidade(3), QStringLiteral("3.0"));
  EXPECT_EQ(OrdemServicoFormPage::textoQuantidade(2.5), QStringLiteral("2.5"));
  // a total on half a centavo goes away from zero
  ServicoModel sv;
  // One and a half units at one centavo is 1.5 centavos, which is stored as 2.
  EXPECT_EQ(
      AdicionarItemServicoDialog::montarItem(sv, QStringLiteral("1,5"), QStringLiteral("0,01")).valorTotalCentavos, 2);
  // A quantity that is not a number counts as one: the total equals the unit price. In the price
  // the point groups thousands and the comma marks the centavos, so 2.345,67 is 234567.
  EXPECT_EQ(
      AdicionarItemServicoDialog::montarItem(sv, QStringLiteral("abc"), QStringLiteral("2.345,67")).valorTotalCentavos,
      234567);
  // The same point does not group thousands in a quantity: "1.000" gives 1.0 and not a thousand.
  // An empty price is accepted.
  EXPECT_EQ(AdicionarItemServicoDialog::montarItem(sv, QStringLiteral("1.000"), QStringLiteral("")).quantidade, 1.0);
}

// A new service carries no sample codes and takes the company's own municipality, or none.
TEST_F(OrdensServicoTelasTest, NovoServicoSemCodigosDeExemploNoMunicipioDaEmpresa) {
  // The company's code, then the municipality and the label the form should propose for it.
  struct Caso {
    std::optional<QString> ibge;
    std::optional<QString> municipio;
    std::optional<QString> rotulo;
  };
  // With a code the form proposes that municipality with its name and state. With none it stays
  // empty and does not fall back to some other city.
  const Caso casos[] = {
      {QStringLiteral("3550308"), QStringLiteral("3550308"), QStringLiteral("São Paulo - SP (3550308)")},
      {std::nullopt, std::nullopt, std::nullopt}};
  int n = 0;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(s(caso.ibge.value_or(QStringLiteral("sem IBGE"))));
    empresa(caso.ibge);
    ServicosScreen tela(deps_);
    tela.resize(1366, 900);
    tela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tela));
    tela.abrirFormulario(std::nullopt);
    ServicoFormPage* f = tela.formulario();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->lc116());
    EXPECT_FALSE(f->nbs());
    EXPECT_TRUE(f->campo(QStringLiteral("codMun"))->text().isEmpty());
    EXPECT_TRUE(f->campo(QStringLiteral("cclass"))->text().isEmpty());
    EXPECT_TRUE(f->avisoFiscalVisivel());
    EXPECT_EQ(f->municipio(), caso.municipio);
    EXPECT_EQ(f->municipioRotulo(), caso.rotulo);
    if (n == 0) {
      tela.resize(1366, 1900);
      saveScreenshot(&tela, QStringLiteral("servico_formulario_novo"));
      tela.resize(1366, 900);
    }

    // the short description is required and named; nothing is stored without it
    const qint64 antes = contar(QStringLiteral("SELECT COUNT(*) FROM servicos"));
    f->salvar();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM servicos")), antes);
    EXPECT_EQ(tela.formulario(), f);

    f->campo(QStringLiteral("descricao"))->setText(QStringLiteral("Instalação de rede %1").arg(++n));
    f->salvar();
    ASSERT_EQ(tela.formulario(), nullptr);
    if (n == 1) saveScreenshot(&tela, QStringLiteral("servicos_lista"));
    // The search finds what the earlier rounds stored too, so the size expected is the round's
    // number: 1, then 2.
    const QList<ServicoModel> lidos =
        ServicoRepository({db_, &fila_})
            .listar(false, QStringLiteral("empresa-principal"), QStringLiteral("Instalação"));
    ASSERT_EQ(lidos.size(), n);
    // The descriptions end in 1 and 2, so by description the last is the one just saved.
    const ServicoModel& g = lidos.last();
    EXPECT_FALSE(g.codigoListaServico);
    EXPECT_FALSE(g.codigoTributacaoNacional);
    EXPECT_FALSE(g.nbsCodigo);
    EXPECT_FALSE(g.codigoTributacaoMunicipal);
    EXPECT_FALSE(g.cclassTrib);
    EXPECT_EQ(g.municipioIncidenciaIbge, caso.municipio);
    // The price was not touched, so this is the value a new form starts with: 10000 centavos, R$
    // 100,00.
    EXPECT_EQ(g.valorPadraoCentavos, 10000);
    fecharDialogos();
  }
}

// The NBS look-up searches what the table holds and says so when it holds nothing.
TEST_F(OrdensServicoTelasTest, SeletorNbsDizQuandoATabelaEstaVazia) {
  // Emptied by the test, so the result does not depend on the rows the database file brings.
  db_->rawUpdate(QStringLiteral("DELETE FROM nbs"), {});
  ServicosScreen tela(deps_);
  tela.resize(1366, 900);
  tela.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tela));
  tela.abrirFormulario(std::nullopt);
  ServicoFormPage* f = tela.formulario();
  ASSERT_NE(f, nullptr);
  SelecaoCatalogoFiscalDialog* d = f->abrirNbs();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->linhas().isEmpty());
  // Looks through the labels for the start of the notice only, leaving the rest of its wording
  // free.
  bool aviso = false;
  for (QLabel* l : d->findChildren<QLabel*>())
    aviso = aviso || l->text().startsWith(QStringLiteral("Nenhum código NBS"));
  EXPECT_TRUE(aviso);
  d->reject();

  // Added while the form stays open. The dialog opened next must show it, so the look-up reads the
  // table again on each opening.
  db_->rawUpdate(
      QStringLiteral("INSERT INTO nbs (id, codigo, descricao) VALUES ('n1', '1.0101.10.00', 'Desenvolvimento')"), {});
  d = f->abrirNbs();
  ASSERT_EQ(d->linhas().size(), 1);
  d->escolher(0);
  EXPECT_EQ(f->nbs().value_or(QString()), QStringLiteral("1.0101.10.00"));
}

// By the keyboard: a search with one hit takes Enter; with several, Down walks the rows from
// the search and Enter picks the one reached.
TEST_F(OrdensServicoTelasTest, SeletorDoCatalogoEscolheComEnterESetas) {
  // The table is cut down to two known rows, so that "Consult" matches one of them and the arrows
  // have exactly two to walk.
  db_->rawUpdate(QStringLiteral("DELETE FROM nbs"), {});
  db_->rawUpdate(QStringLiteral("INSERT INTO nbs (id, codigo, descricao) VALUES ('n1', '1.0101.10.00', "
                                "'Desenvolvimento'), ('n2', '1.0102.20.00', 'Consultoria')"),
                 {});
  ServicosScreen tela(deps_);
  tela.resize(1366, 900);
  tela.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tela));
  tela.abrirFormulario(std::nullopt);
  ServicoFormPage* f = tela.formulario();
  ASSERT_NE(f, nullptr);
  // Opens the look-up and hands back its search box with the focus in it. Used once for the search
  // and once for the arrows. It checks with EXPECT because a lambda that returns a value cannot
  // use the fatal ASSERT.
  const auto abrir = [&]() -> QLineEdit* {
    SelecaoCatalogoFiscalDialog* d = f->abrirNbs();
    EXPECT_EQ(d->linhas().size(), 2);
    d->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(d));
    QLineEdit* busca = d->campoBusca()->input();
    busca->setFocus();
    return busca;
  };
  QLineEdit* busca = abrir();
  QTest::keyClicks(busca, QStringLiteral("Consult"));
  // One hit left is what lets Enter in the search box pick without going to the row first.
  ASSERT_EQ(qobject_cast<SelecaoCatalogoFiscalDialog*>(busca->window())->linhas().size(), 1);
  QTest::keyClick(busca, Qt::Key_Return);
  EXPECT_EQ(f->nbs().value_or(QString()), QStringLiteral("1.0102.20.00"));
  fecharDialogos();

  busca = abrir();
  // Watched through a QPointer because the choice may destroy the dialog; the pointer then turns
  // null and the last check can still be made.
  QPointer<SelecaoCatalogoFiscalDialog> d = qobject_cast<SelecaoCatalogoFiscalDialog*>(busca->window());
  // The row's title starts with the code, so the part before the first space is what the form
  // should receive.
  const QString segundo = d->linhas().at(1).titulo.section(QLatin1Char(' '), 0, 0);
  // The first Down leaves the search for the first row, the second moves on to the second row. The
  // focus is read anew for each key, since each one moves it.
  QTest::keyClick(busca, Qt::Key_Down);
  ASSERT_NE(QApplication::focusWidget(), busca);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(f->nbs().value_or(QString()), segundo);
  EXPECT_TRUE(d.isNull() || !d->isVisible());
  fecharDialogos();
}

// Several menu ids lead to the same screen: three to the orders and two to the services. Each is
// resolved first and then built by the registry's factory, as opening the menu entry would.
TEST_F(OrdensServicoTelasTest, EntradasDoMenuAbremAsTelas) {
  for (const char* id : {"vendas_ordens_servico", "ordens_servico", "ordem_servico"}) {
    // The factory gets no parent, so the widget belongs to this pointer and is destroyed at the
    // end of each round.
    std::unique_ptr<QWidget> w(
        ModuleRegistry::factoryOf(ModuleRegistry::resolverItemId(QString::fromLatin1(id)))(nullptr, {}));
    EXPECT_NE(qobject_cast<OrdensServicoScreen*>(w.get()), nullptr) << id;
  }
  for (const char* id : {"cad_servicos", "servicos"}) {
    std::unique_ptr<QWidget> w(
        ModuleRegistry::factoryOf(ModuleRegistry::resolverItemId(QString::fromLatin1(id)))(nullptr, {}));
    EXPECT_NE(qobject_cast<ServicosScreen*>(w.get()), nullptr) << id;
  }
}

// The NFS-e switch sits at the foot of the order: turning it on rebuilds the form where the user was,
// not at its top.
TEST_F(OrdensServicoTelasTest, TheNfseSwitchKeepsThePlaceInTheForm) {
  const ClienteModel c = cliente(QStringLiteral("Maria Souza"), QStringLiteral("529.982.247-25"));
  OrdensServicoScreen tela(deps_);
  // Lower than in the other tests, and the form gets three lines, so that the switch lies below
  // the first screenful and there is a position to lose.
  tela.resize(1366, 700);
  tela.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tela));
  OrdemServicoFormPage* f = novaOs(tela, c, 3);
  ASSERT_NE(f, nullptr);
  // Searched again on each call, because turning the switch rebuilds the form and replaces its
  // controls. The same goes for the scroll area below.
  const auto chave = [&]() -> AppSwitch* {
    for (AppSwitch* s : f->findChildren<AppSwitch*>(QStringLiteral("chaveNfse")))
      if (s->isVisible()) return s;
    return nullptr;
  };
  const auto rolagem = [&]() -> QScrollArea* {
    for (QScrollArea* r : f->findChildren<QScrollArea*>(QStringLiteral("formScroll")))
      if (r->isVisible()) return r;
    return nullptr;
  };
  AppSwitch* antes = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (antes = chave()) && rolagem(); }));
  // Kept as a value before the click: afterwards the old switch may be gone and must not be read.
  const bool ligada = antes->value();
  rolagem()->ensureWidgetVisible(antes);
  const int posicao = rolagem()->verticalScrollBar()->value();
  // If the switch could be reached near the top, the comparison at the end would pass without
  // proving anything.
  ASSERT_GT(posicao, 100) << "the switch sits down the form";
  QTest::mouseClick(antes, Qt::LeftButton, {}, QPoint(20, antes->height() / 2));
  // The rebuild is recognised by a different switch with the opposite value. The old pointer is
  // compared here but not followed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return chave() && chave() != antes && chave()->value() != ligada; }));
  EXPECT_TRUE(QTest::qWaitFor([&] { return rolagem() && rolagem()->verticalScrollBar()->value() > 0; }))
      << "the rebuilt form went back to its top";
  // The position is restored some time after the rebuild, hence the wait above. A difference of up
  // to 4 pixels is accepted.
  EXPECT_NEAR(rolagem()->verticalScrollBar()->value(), posicao, 4);
}

// The services are the catalogue sold beside the products: a user without the product register's
// right sees them but saves and removes none (the refusal names the right); with it the save goes through.
TEST_F(OrdensServicoTelasTest, OCatalogoDeServicosSoMudaComODireitoDosProdutos) {
  // Two users with one right each: the first lacks the one for the products, the second has it.
  // The same screen and the same form serve both.
  const QString leitor = usuarioComDireitos(db_, QStringLiteral("servicos-leitor"), {QStringLiteral("SALE_VIEW")});
  const QString gestor = usuarioComDireitos(db_, QStringLiteral("servicos-gestor"), {QStringLiteral("PRODUCT_MANAGE")});
  const SaidaDoUsuario sair;
  const auto mensagemPopup = [] {
    QWidget* p = janela(QStringLiteral("BlurredPopup"));
    auto* l = p ? p->findChild<QLabel*>(QStringLiteral("popupMensagem")) : nullptr;
    return l ? l->text() : QString();
  };
  entrarComo(db_, leitor);
  ServicosScreen tela(deps_);
  tela.resize(1366, 900);
  tela.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tela));
  // Leaves out rows marked as deleted, so a removal that merely marked the row would lower this
  // number and be caught at the end of the refused attempts.
  const qint64 antes = contar(QStringLiteral("SELECT COUNT(*) FROM servicos WHERE deletado_em IS NULL"));

  tela.abrirFormulario(std::nullopt);
  ASSERT_NE(tela.formulario(), nullptr);
  tela.formulario()->campo(QStringLiteral("descricao"))->setText(QStringLiteral("Serviço recusado"));
  tela.formulario()->salvar();
  ASSERT_TRUE(QTest::qWaitFor([] { return janela(QStringLiteral("BlurredPopup")) != nullptr; }));
  EXPECT_TRUE(mensagemPopup().contains(QStringLiteral("Gerenciar Produtos"))) << s(mensagemPopup());
  EXPECT_NE(tela.formulario(), nullptr) << "the form stays with what was typed";
  fecharDialogos();

  // removing from the list: asked, confirmed, refused
  tela.excluirServico(*ServicoRepository({db_, &fila_}).obterPorId(servico_.id));
  // The confirmation has to be answered for the refusal to be reached, so its button is found by
  // its text in the visible dialog and kept for the click.
  QPushButton* excluir = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<ConfirmDeleteDialog*>(w); d && d->isVisible())
        for (auto* b : d->findChildren<QPushButton*>())
          if (b->text().contains(QStringLiteral("Excluir"))) excluir = b;
    return excluir != nullptr;
  }));
  excluir->click();
  // Waits for the message and not just for a window, since the confirmation was itself on screen a
  // moment before.
  ASSERT_TRUE(QTest::qWaitFor([&] { return mensagemPopup().contains(QStringLiteral("Gerenciar Produtos")); }))
      << s(mensagemPopup());
  fecharDialogos();
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM servicos WHERE deletado_em IS NULL")), antes);

  AuditContext::clear();
  entrarComo(db_, gestor);
  // The form refused earlier is still open with its description, so saving again as the second
  // user needs nothing typed. The count below looks for exactly that description.
  tela.formulario()->salvar();
  EXPECT_EQ(tela.formulario(), nullptr);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM servicos WHERE descricao = 'Serviço recusado' AND deletado_em "
                                  "IS NULL")),
            1);
}

// The customer chosen by keys stays chosen: Enter on "Buscar Cliente" opens the picker, the
// search and Enter take Maria, and the keys go on past the button (now "Alterar Cliente"), so
// the next Enters never open the picker again nor take "Consumidor Final" in her place.
TEST_F(OrdensServicoTelasTest, OClienteEscolhidoPeloTecladoFicaEOFocoSegue) {
  const ClienteModel maria = cliente(QStringLiteral("Maria Souza"), QStringLiteral("529.982.247-25"));
  OrdensServicoScreen tela(deps_);
  tela.resize(1366, 900);
  tela.show();
  tela.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&tela));
  tela.abrirFormulario(std::nullopt);
  OrdemServicoFormPage* f = tela.formulario();
  ASSERT_NE(f, nullptr);
  auto* buscar = f->findChild<AppButton*>(QStringLiteral("botaoCliente"));
  ASSERT_NE(buscar, nullptr);
  // Focus given as if by Tab, since the test is about a user who does not touch the mouse.
  buscar->setFocus(Qt::TabFocusReason);
  QTest::keyClick(buscar, Qt::Key_Return);
  // Turns null once the picker is destroyed, which the wait after the choice uses as the sign that
  // it has closed.
  QPointer<ModalSelecaoClientePDV> picker;
  // Being open is not enough: until the focus is inside the picker, the letters typed next would
  // go to another widget.
  ASSERT_TRUE(esperar([&] {
    picker = qobject_cast<ModalSelecaoClientePDV*>(QApplication::activeModalWidget());
    return picker && QApplication::focusWidget() && picker->isAncestorOf(QApplication::focusWidget());
  }));
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Maria"));
  ASSERT_TRUE(esperar([&] { return picker && picker->visiveis().size() == 1; }));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  // Both must hold: the picker is gone and the form has its customer. Either one alone could be
  // true for a moment before the other.
  ASSERT_TRUE(esperar([&] { return !picker && f->cliente(); }));
  EXPECT_EQ(s(f->cliente()->nome), "Maria Souza");
  // past the customer's button once the form has placed its rebuilt controls
  QTest::qWait(50);
  QWidget* foco = QApplication::focusWidget();
  ASSERT_NE(foco, nullptr);
  // Looked up again because choosing the customer rebuilds the controls, and the first pointer may
  // no longer be valid.
  auto* alterar = f->findChild<AppButton*>(QStringLiteral("botaoCliente"));
  ASSERT_NE(alterar, nullptr);
  EXPECT_EQ(s(alterar->label()), "Alterar Cliente");
  EXPECT_NE(foco, alterar) << s(foco->objectName());
  EXPECT_TRUE(f->isAncestorOf(foco)) << s(foco->objectName());
  // Three more presses, each on whatever has the focus then. The loop ends early if nothing has
  // the focus or a modal window is open, and closes what a press brought up so that the next one
  // starts from the form.
  for (int i = 0; i < 3; ++i) {
    QWidget* w = QApplication::focusWidget();
    if (!w || QApplication::activeModalWidget()) break;
    QTest::keyClick(w, Qt::Key_Return);
    QTest::qWait(20);
    EXPECT_EQ(qobject_cast<ModalSelecaoClientePDV*>(QApplication::activeModalWidget()), nullptr)
        << "Enter " << i + 1 << " on " << s(w->objectName()) << " opened the picker again";
    fecharDialogos();
  }
  // After those presses the customer must still be Maria, compared by id and not by name.
  ASSERT_TRUE(f->cliente());
  EXPECT_EQ(f->cliente()->id, maria.id);
}

}  // namespace ordens_servico_telas_teste
