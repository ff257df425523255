// The shop day's back office, walked by the owner of the demonstration store: a supplier's NF-e imported through the
// wizard with its instalments, a boxed line converted and a line linked by hand, the tables (table 4 empty, a closing
// with the cash closed, a bill split between two people), a work order invoiced by NFS-e at the national API's
// stand-in, and a carrier with a manifest's draft. Each step through the real windows, by keyboard where the
// screen takes it, and the file read back against figures summed here.
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/nfe_entrada_xml.h"
#include "core/utils/currency_formatter.h"
#include "dia_da_loja_apoio.h"
#include "doubles/cnpj_public_services.h"
#include "doubles/impressora_fake.h"
#include "doubles/nfse_nacional_test_server.h"
#include "doubles/sefaz_test_server.h"
#include "doubles/sefaz_test_server_respostas.h"
#include "doubles/test_certificates.h"
#include "doubles/test_pfx.h"
#include "main.h"
#include "models/cliente_model.h"
#include "models/empresa_certificado_digital_model.h"
#include "models/empresa_fiscal_config_model.h"
#include "models/ordem_servico_model.h"
#include "models/servico_model.h"
#include "platform/host_bridge.h"
#include "providers/app_state_registry.h"
#include "providers/cliente_provider.h"
#include "repositories/cliente_repository.h"
#include "repositories/configuracao_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "repositories/nfse_dps_repository.h"
#include "repositories/servico_repository.h"
#include "screens/clientes/modal_selecionar_cliente.h"
#include "screens/configuracoes/empresa_configuracoes_screen.h"
#include "screens/entrada/importar_nfe_screen.h"
#include "screens/main_layout/main_layout.h"
#include "screens/pdv/dialogs/abrir_caixa_dialog.h"
#include "screens/pdv/pdv_screen.h"
#include "screens/produtos/modal_importar_produtos_dialog.h"
#include "screens/produtos/produtos_screen.h"
#include "screens/restaurante/atendimento/fechamento_mesa_dialog.h"
#include "screens/restaurante/atendimento/mapa_mesas_screen.h"
#include "screens/servicos/ordem_servico_form_page.h"
#include "screens/servicos/ordens_servico_screen.h"
#include "screens/transporte/mdfe_screen.h"
#include "screens/transporte/transportadoras_screen.h"
#include "services/empresa/receita_ws_service.h"
#include "services/fiscal/criptografia_fiscal_service.h"
#include "services/fiscal/fiscal_signer_service.h"
#include "services/fiscal/sefaz_endpoint_resolver.h"
#include "services/fiscal/sefaz_soap_service.h"
#include "services/fiscal/xsd_validator.h"
#include "services/nfse/national_nfse_api_client.h"
#include "services/nfse/national_nfse_provider.h"
#include "services/nfse/nfse_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "shell_test_support.h"
#include "support/direitos_do_teste.h"
#include "support/guarda_outbox.h"
#include "support/seletor_arquivos_teste.h"
#include "test_paths.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_product_search_autocomplete.h"
#include "widgets/form/app_search_field.h"
#include "widgets/form/app_text_field.h"
#include "widgets/page/app_form_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

namespace {

// The store's own CNPJ, once the demonstration becomes the shop: the one the test certificate
// carries, so the NFS-e's issuer and its signature agree.
const QString kCnpjLoja = QStringLiteral("11222333000181");

// Returns the calendar day of a stored date in local time. The form with milliseconds is tried
// first, then plain ISO, and a valid instant is moved to local time before its day is taken:
// 2024-03-11T02:30:00Z read at UTC-3 gives 10 March. Text that neither form parses falls back to
// its first ten characters as a date. If that fails too the result is an invalid QDate, which
// equals none of the due dates it is compared with.
QDate dlrData(const QString& gravada) {
  QDateTime d = QDateTime::fromString(gravada, Qt::ISODateWithMs);
  if (!d.isValid()) d = QDateTime::fromString(gravada, Qt::ISODate);
  return d.isValid() ? d.toLocalTime().date() : QDate::fromString(gravada.left(10), Qt::ISODate);
}

}  // namespace

// One long test whose stages feed each other: the note's total becomes the manifest's cargo value,
// the note's key its document, and the table sale starts from the stock the import left. ASSERT
// stops the test where later steps need the result, EXPECT records a failure and goes on. The
// helper lambdas return a bool or a pointer, because a gtest ASSERT can only return from a void
// function; the caller does the asserting.
TEST(DiaDaLojaParteTres, ARetaguardaDaLojaDaNotaDoFornecedorAoManifesto) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // QSettings objects that already exist keep their old path, so this has to come before the
  // program starts and creates its own. The same holds for the database path below, which must be
  // in place before AppEntry::run.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("prefs"));
  DatabaseHelper::instance().setDatabaseFilePathForTests(dir.filePath("pdv.db"));
  NfseNacionalTestServer nfseApi;
  nfseApi.start();
  // the counter's receipt printer: a receipt that fails is a notice the cashier must close
  auto impressoras = ImpressoraFake::instalar();

  // The host owns the main window and must outlive every step, since the global pointer set below
  // is only the address of its window. The pointer and the size are set before AppEntry::run, so
  // the program starts with both already in place.
  HostSemPlugins host;
  g_janelaPrincipal = &host.window;
  host.window.resize(1366, 768);
  ASSERT_EQ(AppEntry::run(&host, {}), 0);
  // Answers the file dialogs for the whole test. A step that opens one first puts the path in
  // respostaAbrir, so the assignment must come before the key or button that asks for a file. The
  // note and the product spreadsheet both use it.
  SeletorArquivosTeste seletor;
  host.window.show();
  host.window.activateWindow();
  // Most steps below send keys to whatever holds the focus, and a window that is not active gives
  // its widgets no focus, so nothing is typed until the window is reported active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host.window));

  // ---- the demonstration, into the back office
  MainLayout* layout = dlEntrarNaRetaguardaDaDemonstracao(host.window);
  ASSERT_NE(layout, nullptr);
  auto db = DatabaseHelper::instance().database();
  // the demonstration is in: from here on every write of the back office reaches the other terminals
  GuardaDoTeste guarda;
  // The guard's verdict is asked for at the very end, once pending work is done. The writes this
  // test makes straight to the database or through repositories are for that reason put inside a
  // "sistema" scope or comoOutroTerminal, which keeps them apart from those the screens make. A
  // new preparation step should be wrapped the same way.
  guarda.armar(db);
  const QString empresaId = dlTexto("SELECT id FROM empresa");
  ASSERT_FALSE(empresaId.isEmpty());
  // Several widgets can share an object name while only one of them is on show, so the search goes
  // through all matches and returns the first visible one. It gives nullptr when none is visible,
  // which lets callers poll it.
  const auto visivel = [&](const QString& nome) -> QWidget* {
    for (QWidget* w : layout->findChildren<QWidget*>(nome))
      if (w->isVisible()) return w;
    return nullptr;
  };
  // the menu by clicks: the group, then each level down to the entry
  const auto abrirModulo = [&](const QStringList& caminho) {
    // A level is clicked only when the next one is not yet visible, so a group that is already
    // open is left alone. The last level has no next one and is always clicked. A level that never
    // appears makes the whole call return false, and the caller's ASSERT then reports it.
    for (int i = 0; i < caminho.size(); ++i) {
      dlComoGerenciadorDeJanelas();
      if (i + 1 < caminho.size() && visivel(caminho.at(i + 1))) continue;  // already open
      QWidget* w = nullptr;
      if (!waitUntil([&] { return (w = visivel(caminho.at(i))) != nullptr; })) return false;
      QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    return true;
  };
  // Reads the stock from the file at the moment of the call. Later checks keep a value from before
  // a step and compare the difference, so they don't depend on the quantities the demonstration
  // starts with.
  const auto estoque = [](const char* interno) {
    return dlValor(QStringLiteral("SELECT estoque FROM produtos WHERE codigo_interno = ?"),
                   {QString::fromLatin1(interno)});
  };

  // ---- the supplier's NF-e through the import wizard: the file from the picker (F2), three of its
  // products found by their barcodes, one of them in boxes of twelve converted into units, the
  // fourth, with no barcode, linked by hand; the supplier registered from the note, three instalments
  const QDate hoje = QDate::currentDate();
  // The due dates are counted from one reading of today's date, taken once and reused in every
  // check. A run that crosses midnight therefore still compares the same three days. They are in
  // ascending order, which the payables query relies on.
  const QList<QDate> vencimentos{hoje.addDays(30), hoje.addDays(60), hoje.addDays(90)};
  SefazTestServer sefaz;
  sefaz.start();
  NfeEntradaXml::Nota nota;
  nota.numero = QStringLiteral("8812");
  nota.cnpjEmitente = QStringLiteral("12345678000195");
  // the lines: 12 coffees at R$ 8,50, 6 rice at R$ 23,00, 2 boxes of 12 chocolates at R$ 46,80
  // the box and 5 beans at R$ 5,50 under the supplier's own code only
  struct Linha {
    // Used twice: to find the product in the store's table, and as the tail of the supplier's own
    // code, so 1006 becomes BS-1006. That second code is what the store must remember after the
    // line is linked by hand.
    const char* interno;
    const char* ean;
    const char* unidade;  // the note's: the product's own but for the chocolates' box
    int quantidade;
    // Price of one note unit in centavos. For the chocolates that is the price of a box, not of a
    // single bar. Being 64-bit, it also makes the multiplication by the int quantity a 64-bit one.
    qint64 unitario;
  };
  // The order is part of the test: a row's position is its index in the wizard's list, and the
  // position plus one is its item number in the file. The chocolates are therefore index 2 and
  // item 3, the beans index 3 and item 4, and both are addressed that way further down. Reordering
  // the rows means changing those numbers.
  const Linha linhas[] = {{"1004", "7891000000045", "UN", 12, 850},
                          {"1005", "7891000000052", "PAC", 6, 2300},
                          {"1007", "7891000000076", "CX", 2, 4680},
                          {"1006", "SEM GTIN", "PAC", 5, 550}};
  // Worked through: 12 x 850 = 10200, 6 x 2300 = 13800, 2 x 4680 = 9360 and 5 x 550 = 2750,
  // together 36110 centavos, or R$ 361,10. The same sum is later expected from the payables and
  // from the manifest's cargo value.
  qint64 totalNota = 0;
  // Emptied before the loop so that the note holds just these four lines and its total is the one
  // summed here.
  nota.itens.clear();
  for (const Linha& l : linhas) {
    const qint64 total = l.quantidade * l.unitario;
    totalNota += total;
    // The XML wants decimals with a point, and QString::number writes one whatever the system's
    // language: 850 becomes 8.50 and a quantity of 12 becomes 12.0000. All sums stay in whole
    // centavos; the division by 100 is only for this text.
    nota.itens << NfeEntradaXml::Item{QStringLiteral("BS-%1").arg(QString::fromLatin1(l.interno)),
                                      QString::fromLatin1(l.ean),
                                      QStringLiteral("PRODUTO %1 DO FORNECEDOR").arg(QString::fromLatin1(l.interno)),
                                      QString::fromLatin1(l.unidade),
                                      QStringLiteral("%1.0000").arg(l.quantidade),
                                      QString::number(l.unitario / 100.0, 'f', 2),
                                      QString::number(total / 100.0, 'f', 2)};
  }
  nota.total = QString::number(totalNota / 100.0, 'f', 2);
  // the duplicates: two of a third each, the last one the remainder
  const qint64 terco = totalNota / 3;
  // Integer division drops the fraction, so the last instalment takes what is left: 36110 / 3
  // gives 12036, and 36110 - 24072 leaves 12038. The three add up to the note exactly, which equal
  // rounded thirds would not.
  const QList<qint64> valoresDuplicatas{terco, terco, totalNota - 2 * terco};
  // The instalments are numbered 001 to 003 and pair amount and due date by index. The review step
  // and the payables are checked against the same two lists, by the same index.
  for (int i = 0; i < 3; ++i)
    nota.duplicatas << NfeEntradaXml::Duplicata{QStringLiteral("00%1").arg(i + 1),
                                                vencimentos.at(i).toString(Qt::ISODate),
                                                QString::number(valoresDuplicatas.at(i) / 100.0, 'f', 2)};
  {
    // the note is addressed to this store
    {
      // the stand-ins' addresses, as another terminal stored them
      const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
      // The store's CNPJ is kept in two places, the settings and the company's row, and both are
      // changed together. The signed note's recipient, the empty table's check and the manifest's
      // issuer all depend on it.
      ConfiguracaoRepository(db).set(QStringLiteral("cnpj_cpf"), kCnpjLoja);
      db->rawUpdate(QStringLiteral("UPDATE empresa SET cnpj = ? WHERE id = ?"), {kCnpjLoja, empresaId});
    }
    // the authority's stand-in, which the import asks about the note's key with the store's
    // certificate
    QVariantMap hosts{{SefazSoapService::kChaveCaBundle, TestCertificates::caFile()}};
    for (const QString& chave : SefazHosts::chavesConfiguracao()) hosts.insert(chave, sefaz.host());
    {
      // the stand-ins' addresses, as another terminal stored them
      const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
      ConfiguracaoRepository(db).setAll(hosts);
    }
    const auto& ca = TestCertificates::instance();
    // The store's certificate is issued by the same test authority whose file was just stored as
    // the CA bundle. Its common name ends in a colon and the CNPJ, the form Brazilian company
    // certificates use.
    TestPfx daLoja;
    daLoja.commonName = QStringLiteral("LOJA DO DIA LTDA:") + kCnpjLoja;
    daLoja.acCertPem = ca.caPem;
    daLoja.acChavePem = ca.caKeyPem;
    EmpresaCertificadoDigitalModel c;
    c.empresaId = empresaId;
    c.nomeArquivo = QStringLiteral("loja.pfx");
    c.certificadoBlob = daLoja.gerar();
    c.status = QStringLiteral("VALIDO");
    c.dataValidade = QDateTime::currentDateTime().addDays(365);
    // The encrypted password and its nonce come back as a pair and have to be stored together: the
    // password cannot be decrypted with another nonce.
    std::tie(c.senhaCriptografada, c.senhaNonce) = CriptografiaFiscalService::instance().cifrarSenha(daLoja.senha);
    {
      // the certificate installed beforehand, as the test's own preparation
      const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
      // The old row is deleted before the new one goes in, so the company has a single certificate
      // and there is no doubt which one is used. The same is done again before the NFS-e stage.
      db->rawUpdate(QStringLiteral("DELETE FROM empresa_certificado_digital WHERE empresa_id = ?"), {empresaId});
      db->insert(QStringLiteral("empresa_certificado_digital"), c.toMap());
    }
    // the note as the supplier's system signs it, with its own e-CNPJ, and its protocol
    TestPfx doFornecedor;
    doFornecedor.commonName = QStringLiteral("DISTRIBUIDORA BOA SAFRA LTDA:") + nota.cnpjEmitente;
    // This model is only a carrier for the supplier's key and is never saved. It gives the signer
    // a second identity, so that the note is signed by its issuer and not by the store that
    // receives it.
    EmpresaCertificadoDigitalModel assinante;
    assinante.certificadoBlob = doFornecedor.gerar();
    std::tie(assinante.senhaCriptografada, assinante.senhaNonce) =
        CriptografiaFiscalService::instance().cifrarSenha(doFornecedor.senha);
    // The protocol cannot be generated along with the note: it quotes the digest of the signed
    // document, which exists only after signing. The note is therefore built without one, signed,
    // and the protocol is made from the digest that comes back.
    nota.comProtocolo = false;
    const QString chave = NfeEntradaXml::chavePara(nota.cnpjEmitente, nota.numero);
    QString digest;
    // The sample recipient's CNPJ is exchanged for the store's before signing. The digest covers
    // that part of the note, so the same change made after the signature would leave a document
    // whose signature no longer matches.
    QString assinada = FiscalSignerService::instance().assinarDocumentoNfe(
        assinante, chave, NfeEntradaXml::xml(nota).replace(QStringLiteral("98765432000198"), kCnpjLoja), &digest);
    // The signed text goes inside an nfeProc element, and XML allows a declaration only at the
    // very start of a document. Everything up to and including the closing "?>" is cut; the 2 is
    // the length of that mark.
    if (assinada.startsWith(QLatin1String("<?xml"))) assinada = assinada.mid(assinada.indexOf(QLatin1String("?>")) + 2);
    const QByteArray protocolo =
        SefazRespostas::protNFe(chave, digest, QStringLiteral("100"), QStringLiteral("Autorizado o uso da NF-e"),
                                QStringLiteral("135260000088120"));
    sefaz.responder(QUrl(SefazEndpointResolver::resolver(true, 55, ServicoSefaz::consultaProtocolo,
                                                         QStringLiteral("SP"), SefazHosts::carregar(db))
                             .url())
                        .path(),
                    [=](const SefazTestServer::Pedido&) {
                      // The reply is given long after this block has ended, so the lambda copies
                      // the key and the protocol. Captured by reference they would be dangling by
                      // the time the import asks.
                      return SefazRespostas::retConsSitNFe(
                          QStringLiteral("100"), QStringLiteral("Autorizado o uso da NF-e"), chave, protocolo);
                    });
    // The file is written and then closed when the block ends and the QFile is destroyed, which
    // flushes it to disk. That happens before F2 makes the wizard read it.
    QFile f(dir.filePath("nfe-8812.xml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
                              "xmlns=\"http://www.portalfiscal.inf.br/nfe\">") +
            assinada.trimmed().toUtf8() + protocolo + QByteArrayLiteral("</nfeProc>"));
  }
  // Taken after the demonstration is loaded and before the wizard opens. Confirming the entry must
  // raise each stock by the note's quantity in the product's own unit.
  const qint64 cafeAntes = estoque("1004");
  const qint64 arrozAntes = estoque("1005");
  const qint64 chocolateAntes = estoque("1007");
  const qint64 feijaoAntes = estoque("1006");
  ASSERT_TRUE(abrirModulo({"navGrupo_estoque", "navItem_estoque_entrada_hub", "navItem_entrada_importar"}));
  ImportarNfeScreen* importacao = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    // The pointer is assigned inside the condition, so each poll looks the screen up again until
    // it exists, is visible and stands at its first step. After the wait the pointer is usable as
    // it is.
    return (importacao = layout->findChild<ImportarNfeScreen*>()) && importacao->isVisible() &&
           importacao->etapa() == 0;
  })) << dlTextosVisiveis().toStdString();
  seletor.respostaAbrir = dir.filePath("nfe-8812.xml");
  dlTeclar(Qt::Key_F2);
  ASSERT_TRUE(waitUntil([&] { return importacao->etapa() == 1 && importacao->nota().has_value(); }))
      << dlTextosVisiveis().toStdString();
  EXPECT_EQ(importacao->nota()->numero, nota.numero);
  // signed by its issuer, its figures right, and the authority's digest is the note's: authorised
  EXPECT_EQ(sefaz.pedidos().size(), 1);
  // Checked in the file as well as on the badge below: the status stored with the pre-entry is
  // what remains after the wizard is closed.
  EXPECT_EQ(dlTexto("SELECT status_fiscal_nfe FROM pre_entradas WHERE numero_nfe = ?", {nota.numero}),
            QStringLiteral("AUTORIZADA"));
  {
    const auto* badge = importacao->findChild<QLabel*>(QStringLiteral("badgeProtocolo"));
    ASSERT_TRUE(badge);
    EXPECT_TRUE(badge->property("autorizada").toBool()) << dlTextosVisiveis().toStdString();
  }
  ASSERT_EQ(importacao->parcelas().size(), 3);
  dlTeclarAtalho(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return importacao->etapa() == 2; })) << dlOndeEstaOFoco().toStdString();
  // the lines with a barcode found their products by it; the beans wait for a hand
  ASSERT_TRUE(importacao->preEntrada().has_value());
  // The lambda builds a list of the lines with their barcode and product for the failure message.
  // gtest evaluates what is streamed only when the assertion fails, so it costs nothing on a
  // passing run.
  ASSERT_EQ(importacao->preEntrada()->itensSemVinculo(), 1) << [&] {
    QStringList l;
    for (const PreEntradaItemModel& i : importacao->preEntrada()->itens)
      l << i.descricaoXml + QLatin1Char('/') + i.eanXml.value_or(QString()) + QLatin1Char('/') +
               i.produtoId.value_or(QString());
    return l.join(QStringLiteral(" | ")).toStdString();
  }();
  // the supplier, new to the store, registered from the note's issuer
  ASSERT_TRUE(importacao->fornecedor().has_value());
  EXPECT_TRUE(importacao->preEntrada()->fornecedorCadastrado());
  // Dots, slash and dash are stripped from the stored number, so the supplier is found whether it
  // was saved formatted or as bare digits. The note's own CNPJ has digits only.
  const QString fornecedorId =
      dlTexto("SELECT id FROM fornecedores WHERE REPLACE(REPLACE(REPLACE(cnpj_cpf, '.', ''), '/', ''), '-', '') = ?",
              {nota.cnpjEmitente});
  ASSERT_EQ(fornecedorId, importacao->fornecedor()->id);
  EXPECT_EQ(dlTexto("SELECT razao_social FROM fornecedores WHERE id = ?", {fornecedorId}),
            QStringLiteral("Distribuidora Boa Safra Ltda"));
  dlFecharAvisos();
  {
    const QString preId = importacao->preEntrada()->id;
    // Reads one column of one line of the pre-entry straight from the file. A column name can't be
    // a bound parameter, so it is put into the text; callers pass fixed literals. The line number
    // starts at 1, unlike the list index used by selecionar.
    const auto doItem = [&](const char* coluna, int numero) {
      return dlTexto(QStringLiteral("SELECT %1 FROM pre_entrada_itens WHERE pre_entrada_id = ? AND numero_item = ?")
                         .arg(QLatin1String(coluna)),
                     {preId, numero});
    };
    // the box of chocolates: linked by its barcode, its conversion pending, counted and shown so
    ASSERT_EQ(doItem("status_item", 3), QStringLiteral("CONVERSAO_PENDENTE"));
    const auto contadorConversoes = [&] {
      const auto* l = qobject_cast<QLabel*>(dlVisivel(importacao, "contadorConversoes"));
      return l ? l->text() : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return contadorConversoes() == QStringLiteral("Conversões: 1"); }))
        << contadorConversoes().toStdString() << "\n"
        << dlTextosVisiveis().toStdString();
    EXPECT_NE(dlVisivel(importacao, "conversaoPendente3"), nullptr);
    // the list's own keys reach it, F4 opens its conversion, twelve units a box and Enter
    QWidget* lista = dlVisivel(importacao, "listaItensNfe");
    ASSERT_NE(lista, nullptr);
    dlComoGerenciadorDeJanelas();
    lista->setFocus(Qt::TabFocusReason);
    // Walks the list with the arrow keys, choosing the direction from the current selection, and
    // gives up after four presses. Four are enough for a list of four lines even when nothing is
    // selected yet: from -1 to index 3 takes exactly four. The return value says whether it
    // arrived.
    const auto selecionar = [&](int indice) {
      for (int i = 0; i < 4 && importacao->itemSelecionado() != indice; ++i)
        dlTeclar(importacao->itemSelecionado() < indice ? Qt::Key_Down : Qt::Key_Up);
      return importacao->itemSelecionado() == indice;
    };
    ASSERT_TRUE(waitUntil([&] { return lista->hasFocus(); })) << dlOndeEstaOFoco().toStdString();
    ASSERT_TRUE(selecionar(2)) << importacao->itemSelecionado();
    dlTeclar(Qt::Key_F4);
    QLineEdit* fator = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      QWidget* d = QApplication::activeModalWidget();
      // Another modal window, such as a notice, may be on top for a moment. It is treated as no
      // dialog at all, and the wait goes on until the right one is open and its field has the
      // focus; otherwise the digits would land elsewhere.
      if (d && d->objectName() != QLatin1String("dialogoConversao")) d = nullptr;
      fator = d ? d->findChild<QLineEdit*>(QStringLiteral("campoFator")) : nullptr;
      return fator && fator->hasFocus();
    })) << dlOndeEstaOFoco().toStdString();
    dlDigitar(QStringLiteral("12"));
    dlTeclar(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return doItem("status_item", 3) == QStringLiteral("OK"); }))
        << doItem("status_item", 3).toStdString() << " " << dlTextosVisiveis().toStdString();
    // The note says 2 boxes and the factor typed is 12, so 24 units go to stock. The note's own
    // quantity is not what the stock must receive.
    EXPECT_EQ(doItem("quantidade_estoque", 3).toDouble(), 24.0);
    EXPECT_EQ(importacao->preEntrada()->itensConversaoPendente(), 0);
    EXPECT_TRUE(waitUntil([&] { return dlVisivel(importacao, "conversaoPendente3") == nullptr; }));
    dlFecharAvisos();
    // the beans, by hand: ↓ to them, F3, the product searched by its name in the catalogue
    ASSERT_TRUE(waitUntil([&] {
      // The list is looked up again instead of reusing the earlier pointer, so the step also holds
      // if the conversion made the screen build a new one. The focus has to be back on it before
      // the arrows are pressed.
      dlComoGerenciadorDeJanelas();
      return (lista = dlVisivel(importacao, "listaItensNfe")) && lista->hasFocus();
    })) << dlOndeEstaOFoco().toStdString();
    ASSERT_TRUE(selecionar(3)) << importacao->itemSelecionado();
    dlTeclar(Qt::Key_F3);
    AppProductSearchAutocomplete* busca = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      QWidget* d = QApplication::activeModalWidget();
      if (d && d->objectName() != QLatin1String("dialogoVincularProduto")) d = nullptr;
      busca = d ? d->findChild<AppProductSearchAutocomplete*>(QStringLiteral("buscaProdutoVinculo")) : nullptr;
      return busca && busca->input()->hasFocus();
    })) << dlOndeEstaOFoco().toStdString();
    const QString feijaoId = dlTexto("SELECT id FROM produtos WHERE codigo_interno = '1006'");
    dlDigitar(QStringLiteral("Feij"));
    // Enter takes a suggestion, so the test first waits for exactly one to be left. The text typed
    // must match a single product of the demonstration's catalogue, and the next check makes sure
    // it is the beans.
    ASSERT_TRUE(waitUntil([&] { return busca->sugestoes().size() == 1; })) << busca->sugestoes().size();
    EXPECT_EQ(busca->sugestoes().first().id, feijaoId);
    dlTeclar(Qt::Key_Return);
    // Waits on the stored link and not on the screen, because the entry is confirmed from what the
    // pre-entry holds. Once this line is linked and the chocolates are converted, no line is left
    // pending and Ctrl+S can move on to the review.
    ASSERT_TRUE(waitUntil([&] { return doItem("produto_id", 4) == feijaoId; })) << dlTextosVisiveis().toStdString();
    EXPECT_EQ(doItem("status_item", 4), QStringLiteral("OK"));
    EXPECT_TRUE(waitUntil([&] { return importacao->preEntrada()->itensSemVinculo() == 0; }));
    // the supplier's code is kept for the next note of this supplier
    EXPECT_EQ(dlTexto("SELECT produto_id FROM produto_fornecedor WHERE fornecedor_id = ? AND codigo_no_fornecedor = ?",
                      {fornecedorId, QStringLiteral("BS-1006")}),
              feijaoId);
    dlFecharAvisos();
  }
  dlTeclarAtalho(Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(waitUntil([&] { return importacao->etapa() == 3; })) << dlTextosVisiveis().toStdString();
  // the review shows the note's instalments as they came
  ASSERT_EQ(importacao->parcelas().size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(importacao->parcelas().at(i).valorCentavos, valoresDuplicatas.at(i)) << i;
    EXPECT_EQ(importacao->parcelas().at(i).dataVencimento.date(), vencimentos.at(i)) << i;
  }
  AppButton* confirmar = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] { return (confirmar = qobject_cast<AppButton*>(dlVisivel(importacao, "botaoConfirmarEntrada"))); }));
  dlPressionar(confirmar);
  // Confirming writes the stock, the payables and the entry itself, so this wait is given 20
  // seconds in place of the usual limit. The last step showing is the sign that all of it is done
  // and can be read back.
  ASSERT_TRUE(waitUntil([&] { return importacao->etapa() == 4; }, 20000)) << dlTextosVisiveis().toStdString();
  {
    // The document number is matched by its beginning, as each payable may add its own suffix to
    // the note's 8812. Ordering by due date puts the rows in the order of the two expected lists,
    // which is what lets the loop compare by index.
    const DbRows pagar = db->rawQuery(
        QStringLiteral("SELECT valor_centavos, data_vencimento, fornecedor_nome, status FROM contas_pagar WHERE "
                       "documento_numero LIKE ? AND deletado_em IS NULL ORDER BY data_vencimento"),
        {nota.numero + QStringLiteral("%")});
    // Asserted, not just expected: the loop indexes the expected lists by row, and a fourth
    // payable would read beyond their end.
    ASSERT_EQ(pagar.size(), 3);
    qint64 soma = 0;
    for (int i = 0; i < pagar.size(); ++i) {
      const DbRow& p = pagar.at(i);
      soma += p.value(QStringLiteral("valor_centavos")).toLongLong();
      EXPECT_EQ(p.value(QStringLiteral("valor_centavos")).toLongLong(), valoresDuplicatas.at(i)) << i;
      EXPECT_EQ(dlrData(p.value(QStringLiteral("data_vencimento")).toString()), vencimentos.at(i))
          << p.value(QStringLiteral("data_vencimento")).toString().toStdString();
      // the note's payables name their supplier (they carry no supplier id)
      EXPECT_EQ(p.value(QStringLiteral("fornecedor_nome")).toString(), QStringLiteral("Boa Safra"));
      EXPECT_EQ(p.value(QStringLiteral("status")).toString(), QStringLiteral("PENDENTE"));
    }
    EXPECT_EQ(soma, totalNota) << "the instalments do not add up to the note";
  }
  EXPECT_EQ(estoque("1004"), cafeAntes + 12);
  EXPECT_EQ(estoque("1005"), arrozAntes + 6);
  EXPECT_EQ(estoque("1007"), chocolateAntes + 24);  // two boxes of twelve
  EXPECT_EQ(estoque("1006"), feijaoAntes + 5);
  dlFecharAvisos();

  // ---- the evening's tables: the store turned restaurant; table 4 opens empty (the sample lines
  // are the demonstration's, and this store has its own CNPJ); table 2 orders three coffees and a
  // soda, the kitchen gets them; its closing, with the cash still closed, says so before any payment
  // is typed; once the cash is open two people split the bill with its 10 % service, one share in
  // cash, one by Pix, the shares shown adding up to the bill
  ASSERT_TRUE(abrirModulo({"navGrupo_configuracoes", "navItem_conf_empresa_geral"}));
  EmpresaConfiguracoesScreen* configEmpresa = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] { return (configEmpresa = qobject_cast<EmpresaConfiguracoesScreen*>(layout->telaAtual())) != nullptr; }));
  AppRadio* opcaoRestaurante = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    // The option is found by being the visible one that is not selected, with no name or text
    // involved. This depends on the screen having a single such radio button, so another group of
    // radios there would need a more precise search.
    for (AppRadio* r : configEmpresa->findChildren<AppRadio*>())
      if (r->isVisible() && !r->isSelected()) opcaoRestaurante = r;  // retail is the one chosen
    return opcaoRestaurante != nullptr;
  }));
  dlComoGerenciadorDeJanelas();
  opcaoRestaurante->setFocus(Qt::TabFocusReason);
  dlTeclar(Qt::Key_Space);
  // Checked at once, with no wait: the key event is delivered synchronously, so the screen's state
  // must have changed by now. Nothing is in the file until the save button is pressed.
  ASSERT_EQ(configEmpresa->estado().tipoEstabelecimento, QStringLiteral("RESTAURANTE"));
  AppButton* salvarEmpresa = nullptr;
  for (AppButton* b : configEmpresa->findChildren<AppButton*>())
    if (b->isVisible() && b->text().contains(QStringLiteral("Salvar Alterações"))) salvarEmpresa = b;
  dlPressionar(salvarEmpresa);
  // The restaurant's menu group is opened only after the setting is in the file, so that the next
  // step doesn't look for a menu the program has no reason to show yet.
  ASSERT_TRUE(waitUntil([] {
    return dlTexto("SELECT valor FROM configuracoes WHERE chave = 'tipo_estabelecimento'") ==
           QStringLiteral("RESTAURANTE");
  }));
  dlFecharAvisos();
  MapaMesasScreen* mapa = nullptr;
  // Called once before and once after the trip to the counter. The pointer is cleared first so
  // that a map from the earlier visit is never mistaken for the new one, and the call returns true
  // only when the tables have been loaded too.
  const auto abrirMapa = [&] {
    mapa = nullptr;
    return abrirModulo({"navGrupo_rest_atendimento"}) && waitUntil([&] {
             return (mapa = qobject_cast<MapaMesasScreen*>(layout->telaAtual())) && mapa->isVisible() &&
                    !mapa->mesas().isEmpty();
           });
  };
  // a table chosen by a touch on its card, its bill as the file has it
  const auto tocarMesa = [&](int numero) {
    QWidget* cartao = nullptr;
    if (!waitUntil([&] {
          for (QWidget* c : mapa->findChildren<QWidget*>(QStringLiteral("cartaoMesa")))
            if (c->isVisible() && c->property("numero").toInt() == numero) cartao = c;
          return cartao != nullptr;
        }))
      return false;
    // childAt gives the deepest widget at the centre of the card. The loop climbs from it to the
    // card's direct child, which is the one that gets the click, with the centre converted to its
    // coordinates.
    QWidget* toque = cartao->childAt(cartao->rect().center());
    while (toque && toque->parentWidget() != cartao) toque = toque->parentWidget();
    if (!toque) return false;
    // The spy is set up before the click because the bill may load synchronously. The count is
    // then looked at first and wait() used only if it is still zero: waiting alone would miss a
    // signal that had already come.
    QSignalSpy comanda(mapa, &MapaMesasScreen::comandaCarregada);
    dlComoGerenciadorDeJanelas();
    QTest::mouseClick(toque, Qt::LeftButton, {}, toque->mapFrom(cartao, cartao->rect().center()));
    return waitUntil([&] { return mapa->mesaSelecionada() && mapa->mesaSelecionada()->numero == numero; }) &&
           (comanda.count() > 0 || comanda.wait(5000));
  };
  ASSERT_TRUE(abrirMapa());
  {
    ASSERT_EQ(dlTexto("SELECT cnpj FROM empresa WHERE id = ?", {empresaId}), kCnpjLoja);
    ASSERT_TRUE(tocarMesa(4));
    const QString mesa4 = mapa->mesaSelecionada()->id;
    EXPECT_TRUE(mapa->itens().isEmpty()) << mapa->itens().size();
    EXPECT_EQ(mapa->subtotalCentavos(), 0);
    EXPECT_TRUE(waitUntil([&] { return dlVisivel(mapa, "comandaVazia") != nullptr; }))
        << dlTextosVisiveis().toStdString();
    EXPECT_EQ(dlVisivel(mapa, "linhaComanda"), nullptr);
    // Looking at a table must not create an order for it or change its status. Both are checked in
    // the file, as an order opened by the touch alone would leave the table occupied with nothing
    // on its bill.
    EXPECT_EQ(dlValor("SELECT COUNT(*) FROM restaurante_pedidos WHERE mesa_id = ?", {mesa4}), 0);
    EXPECT_EQ(dlTexto("SELECT status FROM restaurante_mesas WHERE id = ?", {mesa4}), QStringLiteral("LIVRE"));
  }
  ASSERT_TRUE(tocarMesa(2));
  const QString mesaId = mapa->mesaSelecionada()->id;
  const QString cafeId = dlTexto("SELECT id FROM produtos WHERE codigo_interno = '1004'");
  const qint64 precoCafe = dlValor("SELECT preco_venda_centavos FROM produtos WHERE id = ?", {cafeId});
  ASSERT_GT(precoCafe, 0);
  const QString refriId = dlTexto("SELECT id FROM produtos WHERE codigo_interno = '1001'");
  const qint64 precoRefri = dlValor("SELECT preco_venda_centavos FROM produtos WHERE id = ?", {refriId});
  ASSERT_GT(precoRefri, 0);
  const qint64 cafeAntesDaMesa = estoque("1004");
  const qint64 refriAntesDaMesa = estoque("1001");
  // Finds the add button on the row of the given product by the row's produtoId property. The
  // result of the wait is not used: on a timeout the pointer is still null, and the caller's
  // ASSERT catches that.
  const auto botaoMais = [&](const QString& produtoId) {
    QToolButton* mais = nullptr;
    waitUntil([&] {
      for (QWidget* linha : mapa->findChildren<QWidget*>(QStringLiteral("linhaProduto")))
        if (linha->isVisible() && linha->property("produtoId").toString() == produtoId)
          mais = linha->findChild<QToolButton*>(QStringLiteral("adicionarProduto"));
      return mais != nullptr;
    });
    return mais;
  };
  QToolButton* maisCafe = botaoMais(cafeId);
  ASSERT_NE(maisCafe, nullptr);
  // Three clicks on the same product must raise one line's quantity to three, not add three lines.
  // That is why the bill is expected to have two lines after four clicks.
  for (int i = 0; i < 3; ++i) QTest::mouseClick(maisCafe, Qt::LeftButton);
  QToolButton* maisRefri = botaoMais(refriId);
  ASSERT_NE(maisRefri, nullptr);
  QTest::mouseClick(maisRefri, Qt::LeftButton);
  ASSERT_EQ(mapa->itens().size(), 2);
  // The bill before service, worked out from the catalogue's prices. It is reused for the service
  // charge, for the subtotal after coming back from the counter and for the sale's lines.
  const qint64 itensMesa = 3 * precoCafe + precoRefri;
  EXPECT_EQ(mapa->subtotalCentavos(), itensMesa);
  AppButton* enviarCozinha = nullptr;
  // The screen must offer exactly one such button, visible and enabled. The counter and the
  // pointer are reset at each poll, so a result from an earlier round can't carry over.
  ASSERT_TRUE(waitUntil([&] {
    enviarCozinha = nullptr;
    int botoes = 0;
    for (AppButton* b : mapa->findChildren<AppButton*>(QStringLiteral("botaoEnviarCozinha")))
      if (++botoes == 1 && b->isVisible() && b->isEnabled()) enviarCozinha = b;
    return botoes == 1 && enviarCozinha != nullptr;
  }));
  QSignalSpy enviado(mapa, &MapaMesasScreen::pedidoEnviado);
  dlPressionar(enviarCozinha);
  // Adds up the quantities ordered at this table for one product. COALESCE turns the empty sum
  // into 0, so polling works before the first row is written.
  const auto pedidos = [&](const QString& produtoId) {
    return dlValor(
        "SELECT COALESCE(SUM(i.quantidade), 0) FROM restaurante_pedido_itens i JOIN restaurante_pedidos p "
        "ON p.id = i.pedido_id WHERE p.mesa_id = ? AND i.produto_id = ?",
        {mesaId, produtoId});
  };
  ASSERT_TRUE(waitUntil([&] { return pedidos(cafeId) == 3 && pedidos(refriId) == 1; }))
      << dlTextosVisiveis().toStdString();
  // The rows being in the file is not enough: the closing is opened next, so the test also waits
  // for the screen to report the order sent once and to be no longer sending.
  ASSERT_TRUE(waitUntil([&] { return enviado.count() == 1 && !mapa->enviando(); }));
  dlFecharAvisos();
  // Counted before the closing opens for the first time. The refused payment must leave this
  // number as it is, and the real closing must raise it by exactly one.
  const qint64 vendasAntesDaMesa = dlValor("SELECT COUNT(*) FROM vendas");
  FechamentoMesaDialog* conta = nullptr;
  {
    // the cash is still closed: said as the closing opens, and a typed payment is not taken
    ASSERT_EQ(dlValor("SELECT COUNT(*) FROM caixas WHERE status = 'ABERTO'"), 0);
    dlComoGerenciadorDeJanelas();
    dlTeclar(Qt::Key_F5);
    ASSERT_TRUE(waitUntil([&] { return (conta = dlModal<FechamentoMesaDialog>()) && !conta->carregando(); }))
        << dlOndeEstaOFoco().toStdString();
    const QString fechado =
        QStringLiteral("O caixa não está aberto. Abra o caixa primeiro para registrar recebimentos.");
    const auto banner = [&] {
      const auto* l = qobject_cast<QLabel*>(dlVisivel(conta, "bannerErro"));
      return l ? l->text() : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return banner().contains(fechado); })) << dlTextosVisiveis().toStdString();
    ASSERT_TRUE(waitUntil([&] { return conta->campoValor() && conta->campoValor()->input()->hasFocus(); }))
        << dlOndeEstaOFoco().toStdString();
    // Selects the amount the field already proposes, so that the typed one replaces it. Without
    // this the digits would be mixed with the old value.
    QTest::keyClick(dlAlvoDoTeclado(), Qt::Key_A, Qt::ControlModifier);
    dlDigitar(QStringLiteral("10,00"));
    dlTeclar(Qt::Key_Return);
    EXPECT_TRUE(conta->parcelas().isEmpty());
    EXPECT_EQ(conta->erro().value_or(QString()), fechado);
    EXPECT_TRUE(waitUntil([&] { return banner().contains(fechado); })) << banner().toStdString();
    // A refusal must leave no trace in the file either: no sale is written and the table stays
    // occupied, so the same bill can be closed later with the cash open.
    EXPECT_EQ(dlValor("SELECT COUNT(*) FROM vendas"), vendasAntesDaMesa);
    EXPECT_EQ(dlTexto("SELECT status FROM restaurante_mesas WHERE id = ?", {mesaId}), QStringLiteral("OCUPADA"));
    dlTeclar(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return dlAcabou<FechamentoMesaDialog>(); })) << dlOndeEstaOFoco().toStdString();
    dlFecharAvisos();
  }

  // ---- the cash opened at the counter for the evening's tables (F11, R$ 50,00), and back
  QWidget* irPdv = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (irPdv = visivel("headerPdv")) != nullptr; }));
  dlComoGerenciadorDeJanelas();
  QTest::mouseClick(irPdv, Qt::LeftButton, {}, irPdv->rect().center());
  ASSERT_TRUE(
      waitUntil([&] { return layout->modoPdvAtivo() && layout->telaPdv() && layout->telaPdv()->isVisible(); }, 20000))
      << dlTextosVisiveis().toStdString();
  PDVScreen* tela = layout->telaPdv();
  dlFecharAvisos();
  // F11 has to reach the counter's screen and not a notice over it, so the step waits until no
  // modal window is left and the code field has the focus.
  ASSERT_TRUE(waitUntil([&] {
    dlComoGerenciadorDeJanelas();
    return !QApplication::activeModalWidget() && tela->campoCodigo()->hasFocus();
  })) << dlOndeEstaOFoco().toStdString();
  // The amount is typed as centavos, so 5000 stands for R$ 50,00. This float is already in the
  // drawer when the table pays.
  ASSERT_TRUE(dlAbrirCaixaPorF11(QStringLiteral("5000")));
  ASSERT_TRUE(waitUntil([&] { return dlAcabou<AbrirCaixaDialog>(); }));
  dlFecharAvisos();
  auto* sair = tela->findChild<AppButton*>("pdvSair");
  ASSERT_NE(sair, nullptr);
  dlPassarGuarda(sair);
  dlComoGerenciadorDeJanelas();
  sair->click();
  ASSERT_TRUE(waitUntil([&] { return !layout->modoPdvAtivo(); }, 20000)) << dlTextosVisiveis().toStdString();

  // ---- back to the tables: table 2's bill, now with the cash open
  ASSERT_TRUE(abrirMapa());
  ASSERT_TRUE(tocarMesa(2));
  ASSERT_TRUE(waitUntil([&] { return mapa->subtotalCentavos() == itensMesa; })) << mapa->subtotalCentavos();
  // Read once the session is open, so it includes the opening float. After the closing only the
  // cash share may have been added to it.
  const qint64 esperadoAntesDaMesa = dlValor("SELECT valor_esperado_centavos FROM caixas WHERE status = 'ABERTO'");
  // the bill's own button this time (the menu's click left the keyboard in the sidebar)
  AppButton* receber = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (receber = qobject_cast<AppButton*>(dlVisivel(mapa, "botaoReceber"))); }));
  dlPressionar(receber);
  ASSERT_TRUE(waitUntil([&] { return (conta = dlModal<FechamentoMesaDialog>()) && !conta->carregando(); }))
      << dlOndeEstaOFoco().toStdString();
  EXPECT_EQ(dlVisivel(conta, "bannerErro"), nullptr) << dlTextosVisiveis().toStdString();
  // Ten per cent in whole centavos, rounded half up by adding 50 before the division: items of
  // 1995 give 20000 / 100 = 200, and items of 1994 give 19990 / 100 = 199.
  const qint64 servico = (itensMesa * 10 + 50) / 100;
  const qint64 totalMesa = itensMesa + servico;
  EXPECT_EQ(conta->totalContaCentavos(), totalMesa);
  // two people: the control shows each one's share, the odd centavo on the first, and changes no
  // amount; the shares shown add up to the bill
  ASSERT_EQ(totalMesa % 2, 1) << "the bill must not split evenly";
  ASSERT_TRUE(dlPressionarBotao(conta, QStringLiteral("+"))) << dlTextosVisiveis().toStdString();
  // The first share is rounded up and the second is the remainder, so they always add up: a bill
  // of 2195 centavos gives 1098 and 1097.
  const qint64 parte = (totalMesa + 1) / 2;
  const QString partes =
      QStringLiteral("2 pessoas (%1 + %2)")
          .arg(CurrencyFormatter::formatCentavos(parte), CurrencyFormatter::formatCentavos(totalMesa - parte));
  ASSERT_TRUE(waitUntil([&] {
    auto* l = conta->findChild<QLabel*>(QStringLiteral("pessoas"));
    return l && l->isVisible() && l->text() == partes;
  })) << partes.toStdString()
      << "\n"
      << dlTextosVisiveis().toStdString();
  // Splitting only informs; no payment is recorded by it. Each share still has to be entered below
  // as a payment of its own.
  EXPECT_TRUE(conta->parcelas().isEmpty());
  // the first part in cash, typed
  const auto formaPorTipo = [&](const char* tipo) {
    for (int i = 0; i < conta->formas().size(); ++i)
      if (conta->formas().at(i).tipo.toUpper() == QLatin1String(tipo)) return i;
    return -1;
  };
  const int dinheiro = formaPorTipo("DINHEIRO");
  const int pix = formaPorTipo("PIX");
  ASSERT_GE(dinheiro, 0);
  ASSERT_GE(pix, 0);
  // The method at index 0 is on F1, so index 11 is on F12, the last function key of an ordinary
  // keyboard. A higher index could not be chosen this way.
  ASSERT_LT(std::max(dinheiro, pix), 12);
  dlTeclar(static_cast<Qt::Key>(Qt::Key_F1 + dinheiro));
  ASSERT_TRUE(waitUntil([&] {
    return conta->formaSelecionada() && conta->formaSelecionada()->tipo.toUpper() == QLatin1String("DINHEIRO") &&
           conta->campoValor() && conta->campoValor()->input()->hasFocus();
  })) << dlOndeEstaOFoco().toStdString();
  QTest::keyClick(dlAlvoDoTeclado(), Qt::Key_A, Qt::ControlModifier);
  dlDigitar(CurrencyFormatter::formatCentavos(parte, false));
  ASSERT_TRUE(waitUntil([&] { return conta->campoValor()->text() == CurrencyFormatter::formatCentavos(parte, false); }))
      << conta->campoValor()->text().toStdString();
  dlTeclar(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return conta->parcelas().size() == 1; })) << dlTextosVisiveis().toStdString();
  EXPECT_EQ(conta->restanteCentavos(), totalMesa - parte);
  // the second by Pix: the amount proposed is what is left
  ASSERT_TRUE(waitUntil([&] { return conta->campoValor() && conta->campoValor()->input()->hasFocus(); }))
      << dlOndeEstaOFoco().toStdString();
  dlTeclar(static_cast<Qt::Key>(Qt::Key_F1 + pix));
  // Waits for the method, the focus and the proposed amount together. The amount is not typed this
  // time: Enter accepts what is in the field, so it must already be the rest of the bill.
  ASSERT_TRUE(waitUntil([&] {
    return conta->formaSelecionada() && conta->formaSelecionada()->tipo.toUpper() == QLatin1String("PIX") &&
           conta->campoValor() && conta->campoValor()->input()->hasFocus() &&
           conta->campoValor()->text() == CurrencyFormatter::formatCentavos(totalMesa - parte, false);
  })) << dlOndeEstaOFoco().toStdString();
  dlTeclar(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return conta->parcelas().size() == 2 && conta->restanteCentavos() == 0; }))
      << dlTextosVisiveis().toStdString();
  // With nothing left to pay, one more Enter finishes the bill. The Enter before it only added the
  // second payment, so the two are separate steps and the sale appears only after this one.
  dlTeclar(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return dlValor("SELECT COUNT(*) FROM vendas") == vendasAntesDaMesa + 1; }, 20000))
      << dlTextosVisiveis().toStdString();
  // The sale of a table carries the table's name as its customer, which is how it is told apart
  // from the demonstration's other sales.
  const QString vendaMesa = dlTexto("SELECT id FROM vendas WHERE cliente_nome = 'Mesa 2'");
  ASSERT_FALSE(vendaMesa.isEmpty());
  EXPECT_EQ(dlValor("SELECT total_centavos FROM vendas WHERE id = ?", {vendaMesa}), totalMesa);
  EXPECT_EQ(dlTexto("SELECT status FROM vendas WHERE id = ?", {vendaMesa}), QStringLiteral("FINALIZADA"));
  EXPECT_EQ(dlValor("SELECT COALESCE(SUM(total_centavos), 0) FROM venda_itens WHERE venda_id = ? AND produto_id = ?",
                    {vendaMesa, cafeId}),
            3 * precoCafe);
  // The lines add up to the items alone, while the sale's total and its payments include the
  // service. The charge is therefore held on the sale and not as a line, and the stock and product
  // figures are not touched by it.
  EXPECT_EQ(dlValor("SELECT COALESCE(SUM(total_centavos), 0) FROM venda_itens WHERE venda_id = ?", {vendaMesa}),
            itensMesa);
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM venda_pagamentos WHERE venda_id = ?", {vendaMesa}), 2);
  EXPECT_EQ(dlValor("SELECT SUM(valor_centavos) FROM venda_pagamentos WHERE venda_id = ?", {vendaMesa}), totalMesa);
  EXPECT_EQ(dlValor("SELECT SUM(vp.valor_centavos) FROM venda_pagamentos vp JOIN formas_pagamento fp ON fp.id = "
                    "vp.forma_pagamento_id WHERE vp.venda_id = ? AND UPPER(fp.tipo) = 'PIX'",
                    {vendaMesa}),
            totalMesa - parte);
  // only the cash part enters the drawer
  EXPECT_EQ(dlValor("SELECT valor_esperado_centavos FROM caixas WHERE status = 'ABERTO'"), esperadoAntesDaMesa + parte);
  // The table is freed only after the sale is recorded, so this is polled instead of read once.
  // Then the stock must have dropped by what was served, three coffees and one soda.
  ASSERT_TRUE(waitUntil([&] {
    return dlTexto("SELECT status FROM restaurante_mesas WHERE id = ?", {mesaId}) == QStringLiteral("LIVRE");
  }));
  EXPECT_EQ(estoque("1004"), cafeAntesDaMesa - 3);
  EXPECT_EQ(estoque("1001"), refriAntesDaMesa - 1);
  ASSERT_TRUE(waitUntil([&] { return dlAcabou<FechamentoMesaDialog>(); })) << dlOndeEstaOFoco().toStdString();
  dlFecharAvisos();

  // ---- a work order invoiced by NFS-e: the store's municipal data, its A1 certificate, the
  // national API's address and a catalogue service come through the program's repositories (the
  // settings screens are walked by the second part); the order itself through its screen: F2,
  // the customer found by name, the service from the catalogue, the NFS-e switch, save and issue
  {
    {
      // the stand-ins' addresses, as another terminal stored them
      const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
      ConfiguracaoRepository(db).setAll({{SefazSoapService::kChaveCaBundle, TestCertificates::caFile()},
                                         {NationalNFSeApiClient::kChaveUrlHomologacao, nfseApi.baseUrl()}});
    }
    // The municipal registration and the tax regime are written as if they had come from another
    // terminal, which keeps this write apart from those the guard watches.
    comoOutroTerminal([&] {
      db->rawUpdate(QStringLiteral("UPDATE empresa SET inscricao_municipal = '5678', crt = '3' WHERE id = ?"),
                    {empresaId});
    });
    // Points the validator at the schemas in the source tree, so the document is checked against
    // them wherever the test is run from. The setting outlives this test's objects, which is why
    // it is cleared again in the last lines.
    XsdValidator::definirPastasSchemas({}, QStringLiteral(BALCORA_SOURCE_DIR "/assets/schemas/nfse/1.01"));
    NationalNFSeProvider::zerarOffset();
    {
      const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
      FiscalConfigRepository configs(db);
      // The fiscal settings are read, or created with their defaults, and then saved with two
      // fields changed. Whatever else the company's settings hold is kept.
      EmpresaFiscalConfigModel config = configs.obterOuCriarPadrao(empresaId);
      config.emiteNfse = true;
      config.serieDps = QStringLiteral("1");
      configs.salvar(config);
    }
    const auto& ca = TestCertificates::instance();
    TestPfx pfx;
    pfx.acCertPem = ca.caPem;
    pfx.acChavePem = ca.caKeyPem;
    pfx.validadeDias = 365;
    EmpresaCertificadoDigitalModel c;
    c.empresaId = empresaId;
    c.nomeArquivo = QStringLiteral("loja.pfx");
    c.certificadoBlob = pfx.gerar();
    c.status = QStringLiteral("VALIDO");
    c.dataValidade = QDateTime::currentDateTime().addDays(365);
    std::tie(c.senhaCriptografada, c.senhaNonce) = CriptografiaFiscalService::instance().cifrarSenha(pfx.senha);
    {
      // the certificate installed beforehand, as the test's own preparation
      const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
      db->rawUpdate(QStringLiteral("DELETE FROM empresa_certificado_digital WHERE empresa_id = ?"), {empresaId});
      db->insert(QStringLiteral("empresa_certificado_digital"), c.toMap());
    }
    ServicoModel sv;
    sv.empresaId = empresaId;
    sv.codigoInterno = QStringLiteral("SRV-01");
    sv.descricao = QStringLiteral("Montagem de prateleiras");
    // Price of one unit in centavos, R$ 180,00. Two units are ordered below, so the order and the
    // note must both come to R$ 360,00.
    sv.valorPadraoCentavos = 18000;
    sv.codigoListaServico = QStringLiteral("14.01");
    sv.aliquotaIss = 2.0;
    // This scope lasts to the end of the enclosing block, so it covers both the service and the
    // customer saved below it, and the reload of the customer list as well.
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    ServicoRepository({db, &SyncOutboxPort::padrao()}).salvar(sv);
    ClienteModel tomador(QStringLiteral("Joaquim Pereira"));
    tomador.cpfCnpj = QStringLiteral("529.982.247-25");
    tomador.tipoPessoa = QStringLiteral("PF");
    ClienteRepository(db, SyncOutboxPort::padrao()).insert(tomador);
    // The customer was saved behind the program's back, through the repository, so the list the
    // screens share doesn't have it yet. It is reloaded here and waited for, or the customer
    // search on the order would find nobody.
    QPointer<ClienteProvider> clientes = layout->registry()->as<ClienteProvider>(HolderId::cliente);
    ASSERT_TRUE(clientes);
    clientes->carregarClientes();
    ASSERT_TRUE(waitUntil([&] {
      for (const ClienteModel& k : clientes->clientesCarregados())
        if (k.nome == tomador.nome) return true;
      return false;
    }));
  }
  ASSERT_TRUE(abrirModulo({"navGrupo_vendas", "navItem_vendas_ordens_servico"}));
  OrdensServicoScreen* ordens = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (ordens = qobject_cast<OrdensServicoScreen*>(layout->telaAtual())) != nullptr; }));
  // F2 is pressed only after the screen has loaded the company, whose data the order needs.
  ASSERT_TRUE(waitUntil([&] { return ordens->empresa().has_value(); }));
  dlTeclar(Qt::Key_F2);
  OrdemServicoFormPage* os = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (os = ordens->formulario()) != nullptr && os->isVisible(); }))
      << dlTextosVisiveis().toStdString();
  ASSERT_TRUE(dlPressionarBotao(os, QStringLiteral("Buscar Cliente"))) << dlTextosVisiveis().toStdString();
  ModalSelecaoClientePDV* escolhaCliente = nullptr;
  ASSERT_TRUE(waitUntil([&] { return dlProntoParaTeclas(escolhaCliente = dlModal<ModalSelecaoClientePDV>()); }))
      << dlOndeEstaOFoco().toStdString();
  escolhaCliente->busca()->input()->setFocus(Qt::TabFocusReason);
  dlDigitar(QStringLiteral("Joaquim"));
  // Enter picks from the filtered list, so the search must first have narrowed it to one customer.
  ASSERT_TRUE(waitUntil([&] { return escolhaCliente->visiveis().size() == 1; }));
  dlTeclar(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return os->cliente() && os->cliente()->nome == QLatin1String("Joaquim Pereira"); }))
      << dlOndeEstaOFoco().toStdString();
  ASSERT_TRUE(waitUntil([&] { return dlAcabou<ModalSelecaoClientePDV>(); }));
  ASSERT_TRUE(dlPressionarBotao(os, QStringLiteral("Adicionar Serviço"))) << dlTextosVisiveis().toStdString();
  AdicionarItemServicoDialog* adicionar = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (adicionar = dlModal<AdicionarItemServicoDialog>()) != nullptr; }))
      << dlOndeEstaOFoco().toStdString();
  dlPressionar(adicionar->findChild<AppButton*>(QStringLiteral("seletorServico")));
  AppButton* doCatalogo = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    QWidget* m = QApplication::activeModalWidget();
    if (!m || m->objectName() != QLatin1String("dialogoCatalogoServicos")) return false;
    // The button's label is compared by its beginning, so anything the catalogue shows after the
    // service's name doesn't matter.
    for (AppButton* b : m->findChildren<AppButton*>(QStringLiteral("servicoCatalogo")))
      if (b->label().startsWith(QStringLiteral("Montagem de prateleiras"))) doCatalogo = b;
    return doCatalogo != nullptr;
  })) << dlOndeEstaOFoco().toStdString();
  dlPressionar(doCatalogo);
  ASSERT_TRUE(waitUntil([&] { return adicionar->escolhido().has_value(); }));
  dlPreencher(adicionar->campoQuantidade()->input(), QStringLiteral("2"));
  // The price comes from the catalogue and is per unit: it must still read 180,00 with the
  // quantity at 2. The multiplication shows up only in the order's total.
  ASSERT_EQ(adicionar->campoPreco()->text(), QStringLiteral("180,00"));
  ASSERT_TRUE(dlPressionarBotao(adicionar, QStringLiteral("Adicionar"))) << dlTextosVisiveis().toStdString();
  ASSERT_TRUE(waitUntil([&] { return os->itens().size() == 1 && dlAcabou<AdicionarItemServicoDialog>(); }))
      << dlTextosVisiveis().toStdString();
  const qint64 totalOs = 2 * 18000;
  EXPECT_EQ(os->totalCentavos(), totalOs);
  AppSwitch* chaveNfse = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    for (AppSwitch* k : os->findChildren<AppSwitch*>(QStringLiteral("chaveNfse")))
      if (k->isVisible()) chaveNfse = k;
    return chaveNfse != nullptr;
  }));
  // Pressing the switch toggles it, so it is pressed only when it is off. The save button's
  // changed label then confirms that saving will also issue the note.
  if (!os->nfseLigada()) dlPressionar(chaveNfse);
  ASSERT_TRUE(waitUntil([&] {
    return os->nfseLigada() && os->rodape() && os->rodape()->saveButton() &&
           os->rodape()->saveButton()->label() == QLatin1String("Salvar e Emitir NFS-e Nacional");
  })) << dlTextosVisiveis().toStdString();
  dlPressionar(os->rodape()->saveButton());
  // Saving, signing, validating, sending and storing the reply all happen before this window
  // appears, hence the 30 seconds. It is searched for among the top-level windows by its name.
  ASSERT_TRUE(waitUntil(
      [] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w->isVisible() && w->objectName() == QLatin1String("dialogoNfseAutorizada")) return true;
        return false;
      },
      30000))
      << dlTextosVisiveis().toStdString();
  {
    // Only the POSTs that send a document are counted, and there must be exactly one. Its XML is
    // then checked as it arrived: 36000 centavos as 360.00, the customer's CPF without the
    // punctuation it was saved with, and the store's CNPJ.
    const auto envios = nfseApi.pedidos(QStringLiteral("POST"), QStringLiteral("/nfse"));
    ASSERT_EQ(envios.size(), 1);
    const QString dps = envios.first().xml;
    EXPECT_TRUE(dps.contains(QStringLiteral("<vServ>%1</vServ>").arg(QString::number(totalOs / 100.0, 'f', 2))))
        << dps.toStdString();
    EXPECT_TRUE(dps.contains(QStringLiteral("<CPF>52998224725</CPF>"))) << dps.toStdString();
    EXPECT_TRUE(dps.contains(kCnpjLoja)) << dps.toStdString();
  }
  const QString osId = dlTexto("SELECT id FROM ordens_servico WHERE cliente_nome = 'Joaquim Pereira'");
  ASSERT_FALSE(osId.isEmpty());
  EXPECT_EQ(dlTexto("SELECT status FROM ordens_servico WHERE id = ?", {osId}), OrdemServicoModel::kFaturada);
  EXPECT_EQ(dlValor("SELECT valor_liquido_centavos FROM ordens_servico WHERE id = ?", {osId}), totalOs);
  const QString nfseId = dlTexto("SELECT nfse_id FROM ordens_servico WHERE id = ?", {osId});
  ASSERT_FALSE(nfseId.isEmpty());
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM nfse_dps WHERE ordem_servico_id = ?", {osId}), 1);
  EXPECT_TRUE(os->isReadOnly());
  // the note keeps its DANFSe, its consultation link and a code to check it by
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM nfse WHERE id = ? AND danfse_pdf IS NOT NULL AND link_qrcode LIKE "
                    "'%chave=%' AND COALESCE(codigo_verificacao, '') <> ''",
                    {nfseId}),
            1);
  // the same order asked again, as a form another terminal kept open would: refused before anything
  // is sent, and the order keeps its one NFS-e and one receivable
  {
    // The stored document is copied and made to look new: no id, pending again and without its
    // signed XML. The link to the work order is kept, and that alone must be enough for the
    // refusal.
    const QString dpsId = dlTexto("SELECT id FROM nfse_dps WHERE ordem_servico_id = ?", {osId});
    std::optional<NfseDpsModel> outra = NfseDpsRepository({db, &SyncOutboxPort::padrao()}).obterPorId(dpsId);
    ASSERT_TRUE(outra);
    outra->id.clear();
    outra->status = QStringLiteral("PENDENTE");
    outra->xmlDpsAssinado.reset();
    // The count is taken just before the second attempt, so an unchanged number afterwards shows
    // that the refusal came before any request was made.
    const int enviosAntes = static_cast<int>(nfseApi.pedidos(QStringLiteral("POST"), QStringLiteral("/nfse")).size());
    const NFSeEmissaoResultadoGeral r = NFSeService::instance().emitirNfse(*outra);
    EXPECT_FALSE(r.sucesso);
    EXPECT_TRUE(r.erros.contains(QStringLiteral("OS_JA_FATURADA"))) << r.mensagem.toStdString();
    EXPECT_EQ(nfseApi.pedidos(QStringLiteral("POST"), QStringLiteral("/nfse")).size(), enviosAntes);
    EXPECT_EQ(dlValor("SELECT COUNT(*) FROM nfse WHERE status = 'AUTORIZADA' AND dps_id IN (SELECT id FROM nfse_dps "
                      "WHERE ordem_servico_id = ?)",
                      {osId}),
              1);
    EXPECT_EQ(dlTexto("SELECT nfse_id FROM ordens_servico WHERE id = ?", {osId}), nfseId);
  }
  dlFecharAvisos();

  // ---- Fiscal > NFS-e: "Nova NFS-e" (F2) covers the window, and Escape leaves it with nothing sent
  {
    layout->navegarPara(QStringLiteral("fiscal_nfse_gestao"));
    QWidget* telaNfse = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      return (telaNfse = layout->telaAtual()) && telaNfse->objectName() == QLatin1String("nfseScreen") &&
             telaNfse->isVisible();
    })) << (layout->telaAtual() ? layout->telaAtual()->metaObject()->className() : "nenhuma");
    telaNfse->setFocus(Qt::OtherFocusReason);
    // Searched from the main window, not from the layout, since the page lies over the whole
    // window. It is looked up on each call and never kept, because after Escape the page may have
    // been destroyed.
    const auto pagina = [&]() -> QWidget* {
      for (QWidget* w : host.window.findChildren<QWidget*>(QStringLiteral("paginaSobreposta")))
        if (w->isVisible()) return w;
      return nullptr;
    };
    dlTeclar(Qt::Key_F2);
    ASSERT_TRUE(waitUntil([&] {
      return pagina() && pagina()->findChild<QWidget*>(QStringLiteral("nfseEmissaoDialog"));
    })) << dlTextosVisiveis().toStdString();
    ASSERT_TRUE(waitUntil([&] {
      QWidget* f = QApplication::focusWidget();
      return f && pagina() && pagina()->isAncestorOf(f);
    })) << dlOndeEstaOFoco().toStdString();
    dlTeclar(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return pagina() == nullptr; }))
        << "the page stayed: " << dlOndeEstaOFoco().toStdString();
    EXPECT_EQ(layout->telaAtual(), telaNfse);
    // The focus has to return inside the layout when the page closes, or the next shortcut would
    // go nowhere. The counts below are still 1, the work order's own document and request.
    EXPECT_TRUE(waitUntil([&] {
      QWidget* f = QApplication::focusWidget();
      return f && layout->isAncestorOf(f);
    })) << dlOndeEstaOFoco().toStdString();
    EXPECT_NE(visivel(QStringLiteral("navGrupo_fiscal")), nullptr);
    EXPECT_EQ(dlValor("SELECT COUNT(*) FROM nfse_dps"), 1);
    EXPECT_EQ(nfseApi.pedidos(QStringLiteral("POST"), QStringLiteral("/nfse")).size(), 1);
  }

  // ---- Produtos > Importar (Ctrl+I): a spreadsheet with the accented headers the dialog lists;
  // its prices read, and a price that is not a number flagged and left out
  {
    ASSERT_TRUE(abrirModulo({"navGrupo_produtos", "navItem_prod_produtos"}));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ProdutosScreen*>(layout->telaAtual()) != nullptr; }))
        << (layout->telaAtual() ? layout->telaAtual()->metaObject()->className() : "nenhuma");
    // The folder is shared between runs, so the file is opened with Truncate to replace a leftover
    // one, and it is removed once the import is done.
    const QString planilha = QDir(QDir::tempPath()).filePath(QStringLiteral("balcora-planilha-produtos.csv"));
    {
      QFile f(planilha);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      // Columns are separated by semicolons because the comma is the decimal mark: 4,75 must be
      // read as 475 centavos. The second row has letters where the sale price should be, and is
      // otherwise complete, so the price is the only reason to reject it.
      f.write(QString::fromUtf8("Descrição;Código de Barras;Preço de Venda;Preço de Custo;Estoque\n"
                                "Sabão em Barra 200g;7891000000083;4,75;2,90;12\n"
                                "Esponja Dupla Face;7891000000090;abc;1,00;5\n")
                  .toUtf8());
    }
    seletor.respostaAbrir = planilha;
    dlTeclarAtalho(Qt::Key_I, Qt::ControlModifier);
    ModalImportarProdutosDialog* importar = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (importar = dlModal<ModalImportarProdutosDialog>()) != nullptr; }))
        << dlTextosVisiveis().toStdString();
    dlPressionar(importar->findChild<AppButton*>(QStringLiteral("localizarArquivo")));
    // Both rows must be listed, the bad one included: it is shown and counted as invalid, not
    // silently dropped.
    ASSERT_TRUE(waitUntil([&] { return !importar->carregando() && importar->itens().size() == 2; }, 15000))
        << dlTextosVisiveis().toStdString();
    ASSERT_EQ(importar->itens().size(), 2);
    EXPECT_EQ(importar->itens().at(0).precoVendaCentavos, 475);
    EXPECT_EQ(importar->itens().at(0).precoCustoCentavos, 290);
    EXPECT_TRUE(importar->itens().at(0).valido);
    EXPECT_FALSE(importar->itens().at(1).valido);
    EXPECT_TRUE(dlTextosVisiveis().contains(QStringLiteral("Válidos: 1"))) << dlTextosVisiveis().toStdString();
    dlPressionar(importar->findChild<AppButton*>(QStringLiteral("iniciarImportacao")));
    ASSERT_TRUE(waitUntil([&] { return importar->resultado().has_value(); }, 15000))
        << dlTextosVisiveis().toStdString();
    // One row in and one in error: a bad row doesn't stop the good one. The file is checked for
    // both outcomes below, as the rejected barcode must not exist as a product at all, not even
    // with a price of zero.
    EXPECT_EQ(importar->resultado()->inseridos, 1);
    EXPECT_EQ(importar->resultado()->comErro, 1);
    ASSERT_TRUE(waitUntil([] { return dlTextosVisiveis().contains(QStringLiteral("Preço de Venda ilegível")); }))
        << dlTextosVisiveis().toStdString();
    EXPECT_EQ(dlValor("SELECT preco_venda_centavos FROM produtos WHERE codigo_barras = '7891000000083'"), 475);
    EXPECT_EQ(dlValor("SELECT preco_custo_centavos FROM produtos WHERE codigo_barras = '7891000000083'"), 290);
    EXPECT_EQ(dlValor("SELECT COUNT(*) FROM produtos WHERE codigo_barras = '7891000000090'"), 0);
    dlPressionar(importar->findChild<AppButton*>(QStringLiteral("concluirImportacao")));
    ASSERT_TRUE(waitUntil([] { return dlAcabou<ModalImportarProdutosDialog>(); }));
    QFile::remove(planilha);
    dlFecharAvisos();
  }

  // ---- a carrier registered from its CNPJ (the public registry's stand-in), and the manifest of
  // the supplier's note on its truck, recorded as a draft not yet sent
  CnpjPublicServices registro;
  // Started before its addresses are read for the settings. The reply is registered only for the
  // primary service, so the form is filled from that one and the fallback has nothing prepared for
  // this CNPJ.
  registro.start();
  {
    // the stand-ins' addresses, as another terminal stored them
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    ConfiguracaoRepository(db).setAll(
        {{ReceitaWsService::kChavePrimario, registro.baseUrl(CnpjPublicServices::Servico::primario)},
         {ReceitaWsService::kChaveFallback, registro.baseUrl(CnpjPublicServices::Servico::fallback)}});
  }
  registro.responder(CnpjPublicServices::Servico::primario, QStringLiteral("33444555000181"),
                     {200, R"({"status":"OK","cnpj":"33.444.555/0001-81","nome":"RODOVIARIO BOA ESTRADA LTDA",
  "fantasia":"Boa Estrada","email":"","telefone":"(11) 4444-5555","cep":"01.310-100","logradouro":"Rua do Porto",
  "numero":"50","bairro":"Centro","municipio":"São Paulo","uf":"SP","situacao":"ATIVA"})"});
  ASSERT_TRUE(abrirModulo({"navGrupo_cadastros", "navItem_cad_transportadoras"}));
  TransportadorasScreen* transportadoras = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    return (transportadoras = layout->findChild<TransportadorasScreen*>()) && transportadoras->isVisible();
  })) << (layout->telaAtual() ? layout->telaAtual()->metaObject()->className() : "nenhuma")
      << "\n"
      << dlTextosVisiveis().toStdString();
  dlTeclar(Qt::Key_F2);
  TransportadoraFormPage* transportadora = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    return (transportadora = transportadoras->formulario()) && transportadora->isVisible();
  })) << dlTextosVisiveis().toStdString();
  dlDigitarAoAbrir(transportadora->campo(QStringLiteral("documento"))->input(), QStringLiteral("33444555000181"));
  dlPressionar(transportadora->findChild<AppButton*>(QStringLiteral("botaoConsultarCnpj")));
  // The name in the field is the sign that the reply was applied. The plate and the registration
  // number are typed only after that, since the registry's reply doesn't have them.
  ASSERT_TRUE(waitUntil([&] {
    return !transportadora->buscandoCnpj() &&
           transportadora->campo(QStringLiteral("razao"))->text() == QLatin1String("RODOVIARIO BOA ESTRADA LTDA");
  })) << dlTextosVisiveis().toStdString();
  // Typed in lower case on purpose of the check that follows: it must be stored as BRA2E19, and
  // the manifest must later show it in that same form.
  dlPreencher(transportadora->campo(QStringLiteral("placa"))->input(), QStringLiteral("bra2e19"));
  dlPreencher(transportadora->campo(QStringLiteral("rntrc"))->input(), QStringLiteral("44556677"));
  dlFecharAvisos();
  AppButton* cadastrarTransportadora = dlBotao(transportadora, QStringLiteral("Cadastrar Transportadora"));
  dlPressionar(cadastrarTransportadora);
  // Exactly one carrier in the whole table, which is also why the two reads below need no
  // condition.
  ASSERT_TRUE(waitUntil([] { return dlValor("SELECT COUNT(*) FROM transportadoras") == 1; }))
      << dlTextosVisiveis().toStdString();
  EXPECT_EQ(dlTexto("SELECT cnpj_cpf FROM transportadoras"), QStringLiteral("33444555000181"));
  EXPECT_EQ(dlTexto("SELECT placa_veiculo FROM transportadoras"), QStringLiteral("BRA2E19"));
  ASSERT_TRUE(waitUntil([&] { return transportadoras->formulario() == nullptr; }));
  dlFecharAvisos();
  const QString chaveNota = dlTexto("SELECT chave_nfe FROM pre_entradas WHERE numero_nfe = ?", {nota.numero});
  // An NF-e access key has 44 digits. It is checked here because an empty or shortened key would
  // only fail much later, on the manifest's form.
  ASSERT_EQ(chaveNota.size(), 44);
  ASSERT_TRUE(abrirModulo({"navGrupo_fiscal", "navItem_fiscal_mdfe_58_gestao"}));
  MdfeScreen* mdfe = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (mdfe = qobject_cast<MdfeScreen*>(layout->telaAtual())) != nullptr; }));
  AppButton* novaEmissao = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (novaEmissao = dlBotao(mdfe, QStringLiteral("Nova Emissão"))) != nullptr; }))
      << dlTextosVisiveis().toStdString();
  dlPressionar(novaEmissao);
  ASSERT_TRUE(waitUntil([&] {
    return mdfe->menuAtual() == MdfeScreen::SubMenu::emissao && mdfe->comboTransportadoras();
  })) << dlTextosVisiveis().toStdString();
  {
    QComboBox* carriers = mdfe->comboTransportadoras();
    carriers->setFocus(Qt::TabFocusReason);
    // Steps down the list by keyboard until the carrier is the current text. The count limits the
    // loop, so a missing carrier ends it and fails the assertion below instead of looping for
    // ever.
    for (int i = 0; i < carriers->count() && !carriers->currentText().startsWith(QStringLiteral("RODOVIARIO")); ++i)
      QTest::keyClick(carriers, Qt::Key_Down);
    ASSERT_TRUE(carriers->currentText().startsWith(QStringLiteral("RODOVIARIO")))
        << carriers->currentText().toStdString();
  }
  EXPECT_EQ(mdfe->campo(QStringLiteral("placa"))->text(), QStringLiteral("BRA2E19"));
  // the destination is typed, never a sample; the origin is the store's own state
  EXPECT_EQ(mdfe->campo(QStringLiteral("ufDestino"))->text(), QString());
  EXPECT_EQ(mdfe->campo(QStringLiteral("municipioDescarregamento"))->text(), QString());
  const QString ufDaLoja = dlTexto("SELECT uf FROM empresa WHERE id = ?", {empresaId});
  EXPECT_EQ(mdfe->campo(QStringLiteral("ufOrigem"))->text(), ufDaLoja);
  dlPreencher(mdfe->campo(QStringLiteral("ufDestino")), QStringLiteral("MG"));
  dlPreencher(mdfe->campo(QStringLiteral("municipioDescarregamento")), QStringLiteral("Uberaba"));
  // Typed only if choosing the carrier left it empty, so a state that came with the carrier is not
  // overwritten.
  if (mdfe->campo(QStringLiteral("ufPlaca"))->text().isEmpty())
    dlPreencher(mdfe->campo(QStringLiteral("ufPlaca")), QStringLiteral("SP"));
  dlPreencher(mdfe->campo(QStringLiteral("chaveNfe")), chaveNota);
  dlTeclar(Qt::Key_Return);
  // Enter in the key's field may already have added the note. The button is pressed only if the
  // list is still empty, so the key is not submitted twice and the list must hold it exactly once.
  if (mdfe->chavesNfe().isEmpty()) dlPressionar(dlBotao(mdfe, QStringLiteral("Adicionar")));
  ASSERT_TRUE(waitUntil([&] { return mdfe->chavesNfe() == QStringList{chaveNota}; }))
      << dlTextosVisiveis().toStdString();
  dlPreencher(mdfe->campo(QStringLiteral("motoristaNome")), QStringLiteral("MARIA SOUZA LIMA"));
  dlPreencher(mdfe->campo(QStringLiteral("motoristaCpf")), QStringLiteral("52998224725"));
  dlPreencher(mdfe->campo(QStringLiteral("peso")), QStringLiteral("420,50"));
  // The note's total again, 36110 centavos. It is typed as text and read back below as centavos,
  // so the form's parsing is checked along with the record.
  dlPreencher(mdfe->campo(QStringLiteral("valor")), CurrencyFormatter::formatCentavos(totalNota, false));
  // Set up before the button is pressed so that a signal sent straight away is counted. Its first
  // argument tells whether the record was written, so both a single signal and a true value are
  // required.
  QSignalSpy gravouMdfe(mdfe, &MdfeScreen::gravado);
  ASSERT_TRUE(dlPressionarBotao(mdfe, QStringLiteral("Registrar MDF-e (sem transmissão)")))
      << dlTextosVisiveis().toStdString();
  ASSERT_TRUE(waitUntil([&] { return gravouMdfe.count() == 1; })) << mdfe->ultimaMensagem().toStdString();
  ASSERT_TRUE(gravouMdfe.first().first().toBool()) << mdfe->ultimaMensagem().toStdString();
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM mdfe"), 1);
  // The draft keeps the status of a document still being filled in, as nothing was sent to the
  // authority. The remaining checks compare the stored record with the carrier, the store and the
  // note it came from.
  EXPECT_EQ(dlTexto("SELECT status FROM mdfe"), QStringLiteral("EM_DIGITACAO"));
  EXPECT_EQ(dlTexto("SELECT veiculo_tracao_placa FROM mdfe"), QStringLiteral("BRA2E19"));
  // the issuer is the store as registered
  EXPECT_EQ(dlTexto("SELECT emitente_cnpj FROM mdfe"), dlTexto("SELECT cnpj FROM empresa WHERE id = ?", {empresaId}));
  EXPECT_EQ(dlTexto("SELECT emitente_nome FROM mdfe"),
            dlTexto("SELECT razao_social FROM empresa WHERE id = ?", {empresaId}));
  EXPECT_EQ(dlTexto("SELECT uf_descarregamento FROM mdfe"), QStringLiteral("MG"));
  EXPECT_EQ(dlTexto("SELECT veiculo_tracao_rntrc FROM mdfe"), QStringLiteral("44556677"));
  EXPECT_EQ(dlValor("SELECT valor_total_carga_centavos FROM mdfe"), totalNota);
  EXPECT_EQ(dlTexto("SELECT chave_acesso FROM mdfe_documentos"), chaveNota);
  EXPECT_EQ(dlTexto("SELECT nome || '|' || cpf FROM mdfe_condutores"), QStringLiteral("MARIA SOUZA LIMA|52998224725"));
  dlFecharAvisos();
  registro.stop();

  host.window.close();
  EXPECT_TRUE(waitUntil([&] { return !host.window.isVisible(); }));
  // The order of these last lines matters. The window is closed first so the screens start nothing
  // new, the guard then waits for pending work and checks it while the database is still open, and
  // the database is closed last, before the temporary folder that holds it is removed.
  guarda.verificarAposTrabalhoPendente();
  nfseApi.stop();
  XsdValidator::definirPastasSchemas({}, {});
  DatabaseHelper::instance().close();
}
