// The integration diagnostics dialog, the providers' credential guide, and what the payment
// settings screen does around them: log rows that open the dialog, the cash-session filter,
// the width-driven layouts, the settings holder's reload and the load time limit.
#include <gtest/gtest.h>

#include <atomic>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSemaphore>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include "core/constants/app_colors.h"
#include "core/database/database_helper.h"
#include "core/navigation/app_navigator.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "core/widgets/payment_provider_links.h"
#include "doubles/outbox_teste.h"
#include "platform/seletor_arquivos.h"
#include "providers/configuracao_provider.h"
#include "repositories/caixa_repository.h"
#include "repositories/configuracao_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/filial_repository.h"
#include "repositories/pagamento_terminal_repository.h"
#include "screens/configuracoes/pagamentos/configuracoes_pagamentos_screen.h"
#include "screens/configuracoes/pagamentos/modal_configurar_mercadopago_dialog.h"
#include "screens/configuracoes/pagamentos/modal_configurar_stone_dialog.h"
#include "screens/configuracoes/pagamentos/modal_diagnostico_integracao_dialog.h"
#include "screens/configuracoes/pagamentos/payment_provider_help_dialog.h"
#include "screenshot.h"
#include "services/payments/pagamento_logger_service.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "widgets/brand/brand_logo.h"
#include "widgets/button/app_button.h"

namespace {

using Diag = ModalDiagnosticoIntegracaoDialog;

// Builds a log in memory, with nothing stored. The start time is fixed at 4 March 2026, 05:06:07,
// so the texts made from it can be compared word for word. The id comes from the provider alone,
// so two logs of one provider would share it. Bodies, endpoint and method keep the model's
// defaults until a test sets them.
PagamentoIntegracaoLogModel umLog(const QString& provider, bool sucesso, std::optional<int> http,
                                  const QString& status = QStringLiteral("ERROR")) {
  PagamentoIntegracaoLogModel l;
  l.id = QStringLiteral("log-") + provider;
  l.provider = provider;
  l.operacao = QStringLiteral("TESTAR_CONEXAO");
  l.requestId = QStringLiteral("req-1");
  l.success = sucesso;
  l.httpStatus = http;
  l.status = status;
  l.startedAt = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
  return l;
}

// The shown one: a redraw leaves the old widgets hidden until they are deleted, and shows
// the new ones once events run.
template <typename T>
T* visivel(QWidget* dentro, const QString& nome) {
  // Events run before the search, so a caller may look for a widget straight after a click or a
  // change of step without pumping the event loop itself.
  for (int i = 0; i < 2; ++i) QCoreApplication::processEvents();
  // The search goes through all levels below the given widget, and isVisible() also asks that the
  // ancestors are shown, so a label on a hidden tab page does not count.
  for (T* w : dentro->findChildren<T*>(nome))
    if (w->isVisible()) return w;
  // Null is a normal answer here: tests use it to show that a step has no link, no mock-up or no
  // way back.
  return nullptr;
}

// Finds a dialog by its type alone and returns the first one shown. A test that opens the same
// type repeatedly has to close or delete the earlier one first, or it may get the old dialog back.
template <typename T>
T* dialogoAberto() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) return d;
  return nullptr;
}

// A tooltip, when there is one, wins over the label's own text. The marker for a missing label
// keeps it apart from an empty one: a test that expects an empty text fails with "<ausente>" when
// the label is not there at all.
QString textoDe(QWidget* dentro, const QString& nome) {
  auto* l = visivel<QLabel>(dentro, nome);
  return l ? (l->toolTip().isEmpty() ? l->text() : l->toolTip()) : QStringLiteral("<ausente>");
}

}  // namespace

// Runs the diagnosis on its own, without a dialog. Each row fixes two texts that are chosen
// separately: the line built from provider, code and status, and the advice below it.
TEST(DiagnosticoIntegracao, TheBannerReadsTheStatusAsStaffNeedIt) {
  const QString permissao = QStringLiteral(
      "Isso indica que as credenciais informadas não possuem permissão para esta "
      "operação ou estão incorretas.");
  const QString tempo =
      QStringLiteral("O servidor demorou para responder. Verifique se sua conexão com a internet está estável.");
  struct Caso {
    QString provider;
    std::optional<int> http;
    QString status;
    QString linha;
    QString conselho;
  };
  // Without an HTTP code the line is the network one for either status, and the status picks the
  // advice. With a code, 401 has its own advice even when the status is TIMEOUT, and 408 gets the
  // slow-server advice although the status is ERROR. 503, 404 and 403 share the permission advice.
  // INFINITE_PAY has no friendly name and appears as stored.
  const QList<Caso> casos{
      {QStringLiteral("STONE"), std::nullopt, QStringLiteral("ERROR"),
       QStringLiteral("Falha de rede ou timeout ao conectar ao Stone."), permissao},
      {QStringLiteral("STONE"), std::nullopt, QStringLiteral("TIMEOUT"),
       QStringLiteral("Falha de rede ou timeout ao conectar ao Stone."), tempo},
      {QStringLiteral("MERCADO_PAGO"), 401, QStringLiteral("TIMEOUT"),
       QStringLiteral("O Mercado Pago respondeu HTTP 401 (Tempo limite esgotado)."),
       QStringLiteral("O Access Token ou Secret Key informado é inválido ou expirou. Verifique os dados no painel da "
                      "adquirente.")},
      {QStringLiteral("MERCADO_PAGO"), 503, QStringLiteral("ERROR"),
       QStringLiteral("O Mercado Pago respondeu HTTP 503 (Servidor instável)."), permissao},
      {QStringLiteral("MERCADO_PAGO"), 408, QStringLiteral("ERROR"),
       QStringLiteral("O Mercado Pago respondeu HTTP 408 (Tempo limite esgotado)."), tempo},
      {QStringLiteral("MERCADO_PAGO"), 404, QStringLiteral("ERROR"),
       QStringLiteral("O Mercado Pago respondeu HTTP 404 (Recurso não encontrado)."), permissao},
      {QStringLiteral("INFINITE_PAY"), 403, QStringLiteral("ERROR"),
       QStringLiteral("O INFINITE_PAY respondeu HTTP 403 (Acesso negado)."), permissao},
  };
  for (const Caso& c : casos) {
    // The 0 for an absent code serves the trace text alone; the log handed to the diagnosis keeps
    // the code absent.
    SCOPED_TRACE((c.provider + QLatin1Char(' ') + QString::number(c.http.value_or(0)) + QLatin1Char(' ') + c.status)
                     .toStdString());
    const auto d = Diag::diagnosticar(umLog(c.provider, false, c.http, c.status));
    // The expected title takes the name from nomeProvedor, so this checks the wording around the
    // name. The names themselves are pinned by the literal lines in the table.
    EXPECT_EQ(d.titulo, QStringLiteral("Erro na conexão com o ") + Diag::nomeProvedor(c.provider));
    EXPECT_EQ(d.linha, c.linha);
    EXPECT_EQ(d.conselho, c.conselho);
  }
  // The lower-case "stone_connect" is read as Stone too. The title comes without the check mark,
  // which the dialog's banner shows in front of it.
  const auto ok = Diag::diagnosticar(umLog(QStringLiteral("stone_connect"), true, 200, QStringLiteral("SUCCESS")));
  EXPECT_EQ(ok.titulo, QStringLiteral("Conexão com o Stone realizada com êxito!"));
}

// formatarJson has three outcomes: valid JSON is laid out again, other text is returned untouched,
// and an absent or blank body is replaced by one made from the log's status.
TEST(DiagnosticoIntegracao, TheResponseIsPrettyPrintedInItsOwnOrderOrShownAsStored) {
  struct Caso {
    const char* nome;
    std::optional<QString> resposta;
    std::optional<int> http;
    QString esperado;
  };
  // The first body puts "z" before "a" and "m", so a formatter that sorts members by name would
  // fail it. The last two rows have nothing to print: without a code the replacement carries
  // status 0 and the success flag, while 401 gets a fuller error body.
  const QList<Caso> casos{
      {"member order kept, two blanks, 1e2 as a decimal, accents as they are",
       QStringLiteral("{\"z\":1,\"a\":{\"b\":[1e2,\"ção\",true,null,{},[]]},\"m\":\"x\\\"y\"}"), 200,
       QStringLiteral(
           "{\n  \"z\": 1,\n  \"a\": {\n    \"b\": [\n      100.0,\n      \"ção\",\n      true,\n      null,\n"
           "      {},\n      []\n    ]\n  },\n  \"m\": \"x\\\"y\"\n}")},
      {"not JSON: exactly as stored", QStringLiteral("<html>erro</html>\n"), 500,
       QStringLiteral("<html>erro</html>\n")},
      {"trailing garbage is not JSON", QStringLiteral("{\"a\":1} x"), 500, QStringLiteral("{\"a\":1} x")},
      {"no body, another status", std::nullopt, std::nullopt,
       QStringLiteral("{\n  \"status\": 0,\n  \"sucesso\": false\n}")},
      {"blank body, 401", QStringLiteral("   "), 401,
       QStringLiteral("{\n  \"message\": \"Unauthorized\",\n  \"error\": \"unauthorized\",\n  \"status\": 401,\n"
                      "  \"cause\": [\n    {\n      \"code\": 1001,\n      \"description\": \"Invalid access token\"\n"
                      "    }\n  ]\n}")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    auto l = umLog(QStringLiteral("MERCADO_PAGO"), false, c.http);
    // Absent and blank are different values in the log, yet both lead to a replacement body. Blank
    // means made of spaces here, as in the 401 row.
    l.responseSummary = c.resposta;
    EXPECT_EQ(Diag::formatarJson(l), c.esperado);
  }
  auto proibido = umLog(QStringLiteral("MERCADO_PAGO"), false, 403);
  const QString corpo = Diag::formatarJson(proibido);
  // The replacement for 401 in the table has 11 lines. This one has 12, and the next check shows
  // that it closes with a "data" member after a list.
  EXPECT_EQ(corpo.split(QLatin1Char('\n')).size(), 12);
  EXPECT_TRUE(corpo.endsWith(QStringLiteral("  ],\n  \"data\": null\n}")));
}

// Colours are checked line by line, since colorirLinhaJson gets a single line and knows nothing of
// the ones around it. That is why an array element with a colon in it is read as a key.
TEST(DiagnosticoIntegracao, JsonLinesAreColouredAsKeyColonAndValue) {
  // Writes each piece as text|colour and joins the pieces with one blank. Where two blanks follow
  // the colon's colour, the first is this separator and the second belongs to the value.
  auto cores = [](const QString& linha) {
    QStringList r;
    for (const auto& t : Diag::colorirLinhaJson(linha)) r << t.texto + QLatin1Char('|') + t.cor;
    return r.join(QLatin1Char(' '));
  };
  // a value holding a colon is joined back and stays one green string
  EXPECT_EQ(cores(QStringLiteral("  \"hora\": \"10:30:00\",")),
            QStringLiteral("  \"hora\"|#E11D1D :|#334155  \"10:30:00\",|#16A34A"));
  // an array element holding a colon reads as a key and a value
  EXPECT_EQ(cores(QStringLiteral("    \"http://x\"")), QStringLiteral("    \"http|#E11D1D :|#334155 //x\"|#16A34A"));
  EXPECT_EQ(cores(QStringLiteral("  \"ok\": true")), QStringLiteral("  \"ok\"|#E11D1D :|#334155  true|#0284C7"));
  EXPECT_EQ(cores(QStringLiteral("  \"d\": null")), QStringLiteral("  \"d\"|#E11D1D :|#334155  null|#64748B"));
  // The comma stays in the value's piece and does not stop -12 from being read as a number.
  // Numbers take the application's primary colour, and QColor::name() gives lower-case hex digits,
  // hence toUpper().
  EXPECT_EQ(cores(QStringLiteral("  \"n\": -12,")),
            QStringLiteral("  \"n\"|#E11D1D :|#334155  -12,|") + AppColors::primary().name().toUpper());
  // A colon alone does not make a key: this line, as stored from an HTML answer, stays one piece
  // in the neutral colour, like the lone brace below.
  EXPECT_EQ(cores(QStringLiteral("<p>a: b</p>")), QStringLiteral("<p>a: b</p>|#334155"));
  EXPECT_EQ(cores(QStringLiteral("  {")), QStringLiteral("  {|#334155"));
}

// Pins the copied text by line position, so adding, removing or moving a line in logCompleto means
// changing the indexes here as well.
TEST(DiagnosticoIntegracao, TheFullLogKeepsStoredTextsAndItsDefaults) {
  auto l = umLog(QStringLiteral("MERCADO_PAGO"), false, std::nullopt);
  // Emptied on purpose: the same log is used below to compare the full log, which keeps the empty
  // endpoint, with the text shown in the dialog.
  l.endpoint.clear();
  l.httpMethod = QStringLiteral("POST");
  const QStringList linhas = Diag::logCompleto(l, std::nullopt).split(QLatin1Char('\n'));
  // An assertion and not an expectation, because the checks below index the list directly and a
  // shorter one would be read out of range.
  ASSERT_GE(linhas.size(), 16);
  EXPECT_EQ(linhas.first(), QStringLiteral("=== DIAGNÓSTICO DE INTEGRAÇÃO - BALCORA ==="));
  EXPECT_EQ(linhas.at(2), QStringLiteral("Operação: Teste de Conexão"));
  EXPECT_EQ(linhas.at(3), QStringLiteral("Data/Hora: 04/03/2026 05:06:07"));
  EXPECT_EQ(linhas.at(4), QStringLiteral("Status: FALHA"));
  EXPECT_EQ(linhas.at(5), QStringLiteral("Código HTTP: 0"));
  EXPECT_EQ(linhas.at(8), QStringLiteral("Endpoint: ")) << "an empty endpoint stays empty here";
  EXPECT_EQ(linhas.at(10), QStringLiteral("Ambiente: PRODUÇÃO"));
  EXPECT_EQ(linhas.at(11), QStringLiteral("Mensagem de Erro: Nenhum"));
  // 43 signs, as wide as the heading line. It is the last but one entry because the text ends in a
  // line break, which leaves an empty string after the split.
  EXPECT_EQ(linhas.at(linhas.size() - 2), QString(43, QLatin1Char('=')));
  EXPECT_TRUE(linhas.last().isEmpty()) << "the last line ends with a line break";
  // For display, an empty endpoint is replaced by the provider's base address.
  EXPECT_EQ(Diag::endpointExibido(l), QStringLiteral("https://api.mercadopago.com"));
  // Without an integration the environment reads PRODUÇÃO, as checked above. With one, its stored
  // text is printed as it is, lower case included.
  PagamentoIntegracaoModel sandbox(QString(), PaymentProviderType::MERCADO_PAGO);
  sandbox.ambiente = QStringLiteral("sandbox");
  EXPECT_TRUE(Diag::logCompleto(l, sandbox).contains(QStringLiteral("\nAmbiente: sandbox\n")));
  EXPECT_EQ(Diag::operacaoAmigavel(QStringLiteral("ENVIAR_COBRANCA")), QStringLiteral("Cobrança no Terminal"));
  // A code with no friendly name is passed through, so a new operation still shows something
  // readable.
  EXPECT_EQ(Diag::operacaoAmigavel(QStringLiteral("OUTRA")), QStringLiteral("OUTRA"));
}

// The body is an optional string, so no body and an empty body are two cases. They must look
// different in the panel: the first shows a sentence, the second shows nothing.
TEST(DiagnosticoIntegracao, TheRequestPanelTellsAnAbsentBodyFromAnEmptyOne) {
  QWidget host;
  host.resize(1200, 900);
  host.show();
  struct Caso {
    std::optional<QString> corpo;
    QString mostrado;
  };
  // QString() in the second row fills the optional with an empty text, so the body counts as
  // present. The first row leaves the optional itself empty.
  for (const Caso& c : QList<Caso>{{std::nullopt, QStringLiteral("Nenhum corpo de requisição (GET)")},
                                   {QString(), QString()},
                                   {QStringLiteral("{\"valor\":10}"), QStringLiteral("{\"valor\":10}")}}) {
    SCOPED_TRACE(c.mostrado.toStdString());
    // Each round opens the same kind of dialog moments after the last one, and the observer has to
    // forget the earlier opening for the new one to go through.
    AppNavigator::observer().reset();
    auto l = umLog(QStringLiteral("MERCADO_PAGO"), false, 400);
    l.httpMethod = QStringLiteral("POST");
    l.requestSummary = c.corpo;
    auto* d = Diag::show(&host, l, std::nullopt);
    // show() returns while the history is still loading. Waiting here keeps that load from ending
    // in the middle of the checks or after the dialog is deleted.
    QTRY_VERIFY(!d->carregandoHistorico());
    d->escolherAba(2);
    EXPECT_EQ(textoDe(d, QStringLiteral("requisicaoPayload")), c.mostrado);
    EXPECT_EQ(textoDe(d, QStringLiteral("requisicaoUrl")), QStringLiteral("URL: "))
        << "the stored endpoint, even empty";
    // The log's endpoint was not set, so the two places differ: the request tab shows it raw,
    // while the summary shows the provider's address.
    EXPECT_EQ(textoDe(d, QStringLiteral("resumoEndpoint")), QStringLiteral("https://api.mercadopago.com"));
    delete d;
  }
}

// Covers both ends of the step range and the choice of guide. show() takes the wanted step and
// provider and has to correct a step outside 1 to 4.
TEST(GuiaProvedor, StepsStayInRangeAndTheGuideFollowsTheProvider) {
  QWidget host;
  host.resize(1000, 900);
  host.show();
  struct Caso {
    int inicial;
    PaymentProviderType provedor;
    int passo;
    bool mercadoPago;
  };
  // 0 is raised to 1 and 7 is lowered to 4, while 2 stays. TEF has no guide of its own and gets
  // the Stone one when the provider is passed directly.
  for (const Caso& c : QList<Caso>{{0, PaymentProviderType::MERCADO_PAGO, 1, true},
                                   {7, PaymentProviderType::STONE, 4, false},
                                   {2, PaymentProviderType::TEF, 2, false}}) {
    SCOPED_TRACE(c.inicial);
    AppNavigator::observer().reset();
    auto* g = PaymentProviderHelpDialog::show(&host, c.inicial, c.provedor);
    EXPECT_EQ(g->passoAtual(), c.passo);
    EXPECT_EQ(g->guiaMercadoPago(), c.mercadoPago);
    EXPECT_EQ(textoDe(g, QStringLiteral("guiaTitulo")), c.mercadoPago
                                                            ? QStringLiteral("Como obter os dados no Mercado Pago")
                                                            : QStringLiteral("Como obter os dados na Stone (Connect)"));
    // The logo is looked up by type alone: Qt takes a null name as a match for any object name.
    auto* logo = visivel<BrandLogo>(g, QString());
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->markText(), c.mercadoPago ? QStringLiteral("mercado pago") : QStringLiteral("stone"));
    g->close();
    QCoreApplication::processEvents();
  }
}

TEST(GuiaProvedor, NavigationLinksAndMockUpByStep) {
  QWidget host;
  host.resize(1000, 900);
  host.show();
  // A known text goes on the clipboard first, so finding the address there later proves that the
  // click put it there and not an earlier test.
  const QString copiado = QStringLiteral("sem-cópia");
  QGuiApplication::clipboard()->setText(copiado);
  QStringList abertos;
  // The opener is shared by the whole program and this one holds a reference to the local list, so
  // it is taken out again at the end of the test.
  SeletorArquivos::definirAbridorEndereco([&](const QString& u) {
    abertos << u;
    return false;  // no browser: the address goes to the clipboard
  });
  AppNavigator::observer().reset();
  auto* g = PaymentProviderHelpDialog::show(&host, 1, PaymentProviderType::MERCADO_PAGO);
  QCoreApplication::processEvents();
  EXPECT_EQ(visivel<AppButton>(g, QStringLiteral("guiaVoltar")), nullptr) << "step 1 has no way back";
  EXPECT_NE(visivel<QWidget>(g, QStringLiteral("guiaMockup")), nullptr);
  auto* link = visivel<AppButton>(g, QStringLiteral("guiaLink"));
  ASSERT_NE(link, nullptr);
  QTest::mouseClick(link, Qt::LeftButton);
  ASSERT_EQ(abertos.size(), 1);
  EXPECT_TRUE(abertos.first().endsWith(QStringLiteral("/developers/")));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), abertos.first()) << "the address is copied when nothing opens it";

  // the fourth stepper item jumps there; the three before show as done
  auto* quarto = visivel<QWidget>(g, QStringLiteral("guiaStepper_4"));
  ASSERT_NE(quarto, nullptr);
  // Clicks in the middle of the item's width but 10 pixels below its top, rather than at its
  // centre.
  QTest::mouseClick(quarto, Qt::LeftButton, {}, QPoint(quarto->width() / 2, 10));
  QTRY_COMPARE(g->passoAtual(), 4);
  EXPECT_EQ(textoDe(g, QStringLiteral("guiaRodapePasso")), QStringLiteral("Passo 4 de 4"));
  EXPECT_NE(visivel<AppButton>(g, QStringLiteral("guiaConcluir")), nullptr);
  // On the last step the finish button stands in place of the next one. The link and the mock-up
  // go too, and the success panel appears.
  EXPECT_EQ(visivel<AppButton>(g, QStringLiteral("guiaProximo")), nullptr);
  EXPECT_EQ(visivel<AppButton>(g, QStringLiteral("guiaLink")), nullptr);
  EXPECT_EQ(visivel<QWidget>(g, QStringLiteral("guiaMockup")), nullptr);
  EXPECT_NE(visivel<QWidget>(g, QStringLiteral("guiaSucesso")), nullptr);
  saveScreenshot(g, QStringLiteral("guia_mercado_pago_passo4"));
  // Going back has to rebuild the step's content: the mock-up that was gone on step 4 is there
  // again on step 3, now with the security notice.
  g->voltar();
  EXPECT_EQ(g->passoAtual(), 3);
  EXPECT_NE(visivel<QWidget>(g, QStringLiteral("guiaMockup")), nullptr);
  EXPECT_NE(visivel<QWidget>(g, QStringLiteral("guiaSeguranca")), nullptr);
  saveScreenshot(g, QStringLiteral("guia_mercado_pago_passo3"));
  g->close();
  QCoreApplication::processEvents();

  AppNavigator::observer().reset();
  auto* s = PaymentProviderHelpDialog::show(&host, 1, PaymentProviderType::STONE);
  for (int passo = 1; passo <= 4; ++passo) {
    SCOPED_TRACE(passo);
    s->irPara(passo);
    EXPECT_EQ(visivel<QWidget>(s, QStringLiteral("guiaMockup")), nullptr) << "the Stone guide has no mock-up";
    auto* l = visivel<AppButton>(s, QStringLiteral("guiaLink"));
    // The link is required on steps 1 and 2. On steps 3 and 4 this loop checks the missing mock-up
    // and says nothing about a link.
    if (passo <= 2) {
      ASSERT_NE(l, nullptr);
      // The button carries its address in the "url" property, so the target is checked without a
      // click and without calling the opener.
      EXPECT_EQ(l->property("url").toString(), PaymentProviderLinks::kStoneConnect);
    }
  }
  s->irPara(1);
  saveScreenshot(s, QStringLiteral("guia_stone_passo1"));
  s->close();
  // An empty function removes the test's opener before the list it refers to goes out of scope.
  SeletorArquivos::definirAbridorEndereco({});
  QCoreApplication::processEvents();
}

namespace {

// Gives each test its own copy of the model database, its own log folder and a test outbox. The
// database helper, logger, passphrase and navigation observer belong to the whole program, so
// SetUp points them at this test and TearDown undoes what would outlive it.
class PagamentosDiagnosticoTest : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(logs_.isValid());
    // Comes before everything that calls db(): the guard, the logger and the company lookup below
    // all work on the copy opened here.
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    // what the screens write once the test's window shows reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    // The passphrase belongs to the whole program, so the earlier one is kept and put back in
    // TearDown for the tests that follow.
    fraseAntes_ = ProtecaoSegredos::passphrase();
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-da-loja-diagnostico-03"));
    // a standing clock: every log of a test shares its criado_em, as requests within one millisecond do
    PagamentoLoggerService::instance().configurar(db(), &relogio_, logs_.path());
    // Dereferenced without a check: the model database has to contain a main company. Tests
    // compare with this id to tell the screen's own requests from those of another company.
    empresa_ = EmpresaRepository(db()).getEmpresaPrincipal()->id;
    AppNavigator::observer().reset();
  }
  void TearDown() override {
    // The screen goes first, while the database, outbox and logger it was given still exist.
    // Deleting a null pointer does nothing, so tests that open no screen pass here too.
    delete tela_;
    // a dialog takes the dialogs opened over it along: each one is deleted only while it still exists
    QList<QPointer<QWidget>> dialogos;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QDialog*>(w)) dialogos << w;
    for (const QPointer<QWidget>& w : dialogos) delete w.data();
    QCoreApplication::processEvents();
    // The logger outlives the fixture and holds a pointer to its clock and the path of its
    // temporary folder, so both are detached before the fixture is destroyed.
    PagamentoLoggerService::instance().configurar({}, nullptr, {});
    ProtecaoSegredos::setPassphrase(fraseAntes_);
    // Checked after the windows are gone, so their last writes count, and before the database is
    // closed.
    guarda_.verificar();
    DatabaseHelper::instance().close();
  }
  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }

  // Opens the screen on the test's database and outbox, replacing whatever the caller put in those
  // two fields; the other dependencies pass through. An earlier screen is deleted first, so a
  // pointer from a previous call is no longer valid. Tests read the loaded state as soon as this
  // returns.
  ConfiguracoesPagamentosScreen* abrir(ConfiguracoesPagamentosScreen::Dependencias d = {}, int largura = 1400) {
    d.database = db();
    d.outbox = &outbox_;
    delete tela_;
    tela_ = new ConfiguracoesPagamentosScreen(d);
    tela_->resize(largura, 1000);
    tela_->show();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    return tela_;
  }
  // Stores a request through the real logger and returns the stored model, whose id the tests
  // compare. The minutes move the start and end times back but not criado_em, which comes from the
  // standing clock. They are also part of the request id, so calls for one provider should use
  // different values.
  PagamentoIntegracaoLogModel gravarLog(const QString& provider, const QString& empresa, bool sucesso, int http,
                                        int minutosAtras) {
    PagamentoLoggerService::Completo c;
    c.empresaId = empresa;
    c.provider = provider;
    c.operacao = QStringLiteral("TESTAR_CONEXAO");
    c.requestId = QStringLiteral("req-%1-%2").arg(provider).arg(minutosAtras);
    // Taken from the system time and not from relogio_, so these times differ between logs even
    // though the fixture's clock stands still.
    c.startedAt = QDateTime::currentDateTime().addSecs(-60 * minutosAtras);
    c.finishedAt = c.startedAt.addMSecs(120);
    c.durationMs = 120;
    c.httpStatus = http;
    c.success = sucesso;
    c.status = sucesso ? QStringLiteral("SUCCESS") : QStringLiteral("ERROR");
    c.endpoint = QStringLiteral("http://127.0.0.1:9/v1/teste");
    if (!sucesso) c.errorMessage = QStringLiteral("HTTP %1").arg(http);
    return PagamentoLoggerService::instance().registrarLogCompleto(c);
  }

  QTemporaryDir dir_;
  QTemporaryDir logs_;
  // The logger keeps this clock's address from SetUp until TearDown detaches it.
  ManualClock relogio_;
  QString fraseAntes_;
  QString empresa_;
  OutboxDeTeste outbox_;
  // Does not own the screen: it turns null by itself when the screen is deleted, and abrir() and
  // TearDown do the deleting.
  QPointer<ConfiguracoesPagamentosScreen> tela_;
};

}  // namespace

// Follows one path through the whole feature: a row on the screen, the dialog, another row in its
// history, the copied log and the guide on top.
TEST_F(PagamentosDiagnosticoTest, ALogRowOpensTheDialogWhoseHistoryFollowsTheProvider) {
  // Four requests, chosen so that the two lists differ although both have three entries. The
  // screen shows this company's two Mercado Pago requests and the Stone one; the dialog shows the
  // Mercado Pago requests of both companies.
  const auto antigo = gravarLog(QStringLiteral("MERCADO_PAGO"), empresa_, true, 200, 30);
  gravarLog(QStringLiteral("MERCADO_PAGO"), QStringLiteral("outra-empresa"), false, 500, 20);
  gravarLog(QStringLiteral("STONE"), empresa_, true, 200, 15);
  const auto novo = gravarLog(QStringLiteral("MERCADO_PAGO"), empresa_, false, 401, 5);
  auto* t = abrir();
  ASSERT_EQ(t->estado().logs.size(), 3) << "the screen lists its own company's requests";
  saveScreenshot(t, QStringLiteral("configuracoes_pagamentos_1400"));

  QWidget* linha = nullptr;
  // Rows share one object name, so the wanted one is picked by its logId property. The older log
  // is chosen to show that the dialog opens the clicked request and not the newest.
  for (QWidget* w : t->findChildren<QWidget*>(QStringLiteral("logLinha")))
    if (w->isVisible() && w->property("logId").toString() == antigo.id) linha = w;
  ASSERT_NE(linha, nullptr);
  QTest::mouseClick(linha, Qt::LeftButton, {}, QPoint(5, 5));
  auto* d = dialogoAberto<Diag>();
  ASSERT_NE(d, nullptr) << "a click on the row opens the diagnosis";
  EXPECT_EQ(d->logAtual().id, antigo.id);
  QTRY_VERIFY(!d->carregandoHistorico());
  // every company's requests of that provider, newest first
  ASSERT_EQ(d->historico().size(), 3);
  QStringList ids;
  for (int i = 0; i < d->historico().size(); ++i) {
    const auto& h = d->historico().at(i);
    ids << h.id;
    EXPECT_EQ(h.provider, QStringLiteral("MERCADO_PAGO"));
    // Equal times are allowed, since the standing clock gives these logs the same criado_em. Their
    // order among themselves is therefore not pinned here.
    if (i > 0) {
      EXPECT_LE(h.criadoEm, d->historico().at(i - 1).criadoEm) << "newest first";
    }
  }
  EXPECT_TRUE(ids.contains(novo.id) && ids.contains(antigo.id));
  EXPECT_EQ(textoDe(d, QStringLiteral("bannerTitulo")),
            QStringLiteral("✔ Conexão com o Mercado Pago realizada com êxito!"));

  d->escolherAba(1);
  QCoreApplication::processEvents();
  QWidget* atual = nullptr;
  QWidget* outra = nullptr;
  // After the redraw there may still be hidden rows of the old list, hence the visibility check.
  // The open log's row is told by its "visualizando" property, the one to click by its logId.
  for (QWidget* w : d->findChildren<QWidget*>(QStringLiteral("historicoLinha"))) {
    if (!w->isVisible()) continue;
    if (w->property("visualizando").toBool()) atual = w;
    if (w->property("logId").toString() == novo.id) outra = w;
  }
  ASSERT_NE(atual, nullptr);
  EXPECT_EQ(atual->property("logId").toString(), antigo.id);
  EXPECT_NE(visivel<QLabel>(atual, QStringLiteral("historicoVisualizando")), nullptr);
  saveScreenshot(d, QStringLiteral("diagnostico_historico"));
  ASSERT_NE(outra, nullptr);
  QTest::mouseClick(outra, Qt::LeftButton, {}, QPoint(5, 5));
  // The dialog stays and swaps its log: banner and texts are rebuilt while the tab and the loaded
  // history are kept.
  QTRY_COMPARE(d->logAtual().id, novo.id);
  EXPECT_EQ(d->abaAtual(), 1) << "the tab stays";
  EXPECT_EQ(d->historico().size(), 3) << "the history is not reloaded";
  EXPECT_EQ(textoDe(d, QStringLiteral("bannerTitulo")), QStringLiteral("✖ Erro na conexão com o Mercado Pago"));
  // The words in brackets depend on the status too: 401 with ERROR reads as a refused credential,
  // while 401 with TIMEOUT reads as a time limit.
  EXPECT_EQ(textoDe(d, QStringLiteral("bannerLinha")),
            QStringLiteral("O Mercado Pago respondeu HTTP 401 (Credencial não autorizada)."));

  d->escolherAba(0);
  saveScreenshot(d, QStringLiteral("diagnostico_detalhes"));
  d->escolherAba(2);
  // The headers tab shows a mask where the token would stand.
  EXPECT_TRUE(textoDe(d, QStringLiteral("requisicaoCabecalhos")).contains(QStringLiteral("[TOKEN_MASCARADO]")));
  saveScreenshot(d, QStringLiteral("diagnostico_requisicao"));
  QTest::mouseClick(visivel<AppButton>(d, QStringLiteral("rodapeCopiarLog")), Qt::LeftButton);
  // The expected text is built with the screen's Mercado Pago integration, so the copy must use
  // that integration's environment and the log now shown, not the one first opened.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), Diag::logCompleto(d->logAtual(), t->estado().mercadoPago));

  // the guide of the row's provider opens over the dialog, which stays
  QTest::mouseClick(visivel<AppButton>(d, QStringLiteral("bannerVerPassoAPasso")), Qt::LeftButton);
  auto* guia = dialogoAberto<PaymentProviderHelpDialog>();
  ASSERT_NE(guia, nullptr);
  EXPECT_TRUE(guia->guiaMercadoPago());
  EXPECT_EQ(guia->passoAtual(), 1);
  EXPECT_TRUE(d->isVisible());
}

// Two buttons without a row of their own must find a log by themselves, and do nothing when there
// is none.
TEST_F(PagamentosDiagnosticoTest, SeeAllLogsAndTheTefLogsOpenTheNewestOrSayThereIsNone) {
  auto* t = abrir();
  ASSERT_TRUE(t->estado().logs.isEmpty());
  QTest::mouseClick(visivel<AppButton>(t, QStringLiteral("logsVerTodos")), Qt::LeftButton);
  EXPECT_EQ(dialogoAberto<Diag>(), nullptr) << "nothing to examine";

  gravarLog(QStringLiteral("STONE"), empresa_, false, 0, 30);
  const auto novo = gravarLog(QStringLiteral("TEF_SITEF"), empresa_, true, 200, 1);
  // The logs were written straight through the logger after the screen had loaded, so it has to
  // read again before its buttons can find them.
  t->carregarDados();
  // The TEF request is both the last one written and the last one started, so the general button
  // and the TEF button must land on the same log.
  for (const char* botao : {"logsVerTodos", "provedorVerLogsTef"}) {
    SCOPED_TRACE(botao);
    auto* b = visivel<AppButton>(t, QLatin1String(botao));
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton);
    auto* d = dialogoAberto<Diag>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->logAtual().id, novo.id);
    QTRY_VERIFY(!d->carregandoHistorico());
    EXPECT_EQ(textoDe(d, QStringLiteral("diagnosticoProvedor")), QStringLiteral("TEF_SITEF"))
        << "an unknown provider as stored";
    // neither Stone nor Mercado Pago: the Mercado Pago guide
    d->abrirCentralAjuda();
    auto* guia = dialogoAberto<PaymentProviderHelpDialog>();
    ASSERT_NE(guia, nullptr);
    EXPECT_TRUE(guia->guiaMercadoPago());
    guia->close();
    d->close();
    QCoreApplication::processEvents();
    // the same dialog again at once would be taken for a double click
    AppNavigator::observer().reset();
  }
}

// A machine names its default register by id, and that id may be a computer's or, in older rows, a
// cash session's. The filter picks a session and has to match both kinds.
TEST_F(PagamentosDiagnosticoTest, TheCashSessionFilterKeepsMachinesOfThatSessionsComputer) {
  // Held in an optional so that the preparation scope can be ended by hand, before the screen
  // opens, instead of at the end of the test.
  std::optional<EscopoDeOperacao> preparo(preparoDoTeste());
  const auto lojas = FilialRepository(db()).listarAtivas(empresa_);
  ASSERT_FALSE(lojas.isEmpty());
  const QString loja = lojas.first().id;
  ComputadorModel pc(empresa_, loja, QStringLiteral("Caixa Frente"));
  pc.deviceId = QStringLiteral("dispositivo-frente");
  FilialRepository(db()).adicionarComputador(pc);
  CaixaRepository caixas(db(), outbox_);
  // The device is written in capitals here and in small letters on the computer above, so the
  // session and its computer are matched without regard to case.
  const CaixaModel frente =
      caixas.abrirCaixa(0, std::nullopt, loja, std::nullopt, std::nullopt, QStringLiteral("DISPOSITIVO-FRENTE"));
  // No computer is registered for this device, so the session can be matched only through its own
  // id.
  const CaixaModel fundo =
      caixas.abrirCaixa(0, std::nullopt, loja, std::nullopt, std::nullopt, QStringLiteral("dispositivo-fundo"));
  auto maquina = [&](const QString& nome, const std::optional<QString>& caixaPadrao) {
    PagamentoTerminalModel m(empresa_, PaymentProviderType::STONE, nome);
    m.apelido = nome;
    m.caixaPadraoId = caixaPadrao;
    return m;
  };
  // One machine for each case: bound to the computer, bound to the session itself, and bound to
  // nothing. The unbound one must show up when no session is chosen and in neither filtered list.
  PagamentoTerminalRepository(db(), &outbox_)
      .upsertBatch(empresa_, PaymentProviderType::STONE,
                   {maquina(QStringLiteral("no-computador"), pc.id), maquina(QStringLiteral("na-sessao"), fundo.id),
                    maquina(QStringLiteral("livre"), std::nullopt)});
  preparo.reset();
  auto* t = abrir();
  ASSERT_EQ(t->estado().terminais.size(), 3);
  QStringList sessoes;
  for (const CaixaModel& c : t->estado().caixas) sessoes << c.id;
  ASSERT_TRUE(sessoes.contains(frente.id) && sessoes.contains(fundo.id));
  // Sorted, so the checks do not depend on the order in which the machines were read.
  auto apelidos = [&] {
    QStringList r;
    for (const auto& m : t->filtrarTerminais()) r << m.apelido;
    r.sort();
    return r;
  };
  // frente is opened on pc's device, so its filter leads to pc.id and keeps "no-computador" alone.
  // The filter is read from the state at the moment of the call, so no redraw is needed.
  t->estadoEditavel().filtroCaixa = frente.id;
  EXPECT_EQ(apelidos(), QStringList{QStringLiteral("no-computador")})
      << "bound to the computer the session was opened on";
  t->estadoEditavel().filtroCaixa = fundo.id;
  EXPECT_EQ(apelidos(), QStringList{QStringLiteral("na-sessao")}) << "an older row naming the session itself";
  t->estadoEditavel().filtroCaixa = QStringLiteral("TODOS");
  EXPECT_EQ(apelidos().size(), 3);
  // The drop-down belongs to the drawn screen, so it has to be rebuilt before its entries are
  // read.
  t->redesenhar();
  auto* filtro = visivel<QWidget>(t, QStringLiteral("configPagamentosFiltroCaixa"));
  ASSERT_NE(filtro, nullptr);
  auto* combo = filtro->findChild<QComboBox*>();
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->count(), 1 + t->estado().caixas.size());
  EXPECT_EQ(combo->itemText(0), QStringLiteral("Todas as caixas"));
  // The entry for all registers takes position 0, so each session sits one place after its index
  // in the state's list.
  EXPECT_EQ(combo->itemText(1 + sessoes.indexOf(frente.id)), QStringLiteral("Caixa Sessão ") + *frente.numeroSessao);
}

TEST_F(PagamentosDiagnosticoTest, TheFilterBarAndProviderCardsFollowTheWidth) {
  struct Caso {
    int largura;
    bool umaLinha;
    int faixaCard;
  };
  // The widths are those of the window, while the layout follows the inner widgets, which are
  // narrower. A band of -1 means that the row does not fix one, and the general rule below is the
  // check.
  for (const Caso& c : QList<Caso>{{1500, true, 2}, {1100, true, 1}, {760, false, -1}}) {
    SCOPED_TRACE(c.largura);
    auto* t = abrir({}, c.largura);
    auto* barra = visivel<QWidget>(t, QStringLiteral("configPagamentosFiltros"));
    ASSERT_NE(barra, nullptr);
    auto* busca = visivel<QLineEdit>(barra, QStringLiteral("configPagamentosBusca"));
    auto* atualizar = visivel<QWidget>(barra, QStringLiteral("configPagamentosAtualizarLista"));
    ASSERT_NE(busca, nullptr);
    ASSERT_NE(atualizar, nullptr);
    // The bar stays on one line from 980 pixels of its own width: a window of 1100 still leaves
    // enough, one of 760 cannot.
    EXPECT_EQ(barra->width() >= 980, c.umaLinha) << barra->width();
    EXPECT_EQ(atualizar->y() >= busca->geometry().bottom(), !c.umaLinha) << "narrow: the search stands alone above";
    auto* card = visivel<QWidget>(t, QStringLiteral("configPagamentosProvedor_STONE"));
    ASSERT_NE(card, nullptr);
    auto* interno = visivel<QWidget>(card, QStringLiteral("provedorConteudo"));
    ASSERT_NE(interno, nullptr);
    const int faixa = interno->property("faixa").toInt();
    // The band depends on the card's inner width: 2 from 1150 pixels, 1 from 720, otherwise 0. A
    // window of 1100 can therefore never reach band 2.
    EXPECT_EQ(faixa, interno->width() >= 1150 ? 2 : interno->width() >= 720 ? 1 : 0) << interno->width();
    if (c.faixaCard >= 0) {
      EXPECT_EQ(faixa, c.faixaCard) << interno->width();
    }
    // The divider separates parts that are stacked, so the widest band goes without it.
    EXPECT_EQ(visivel<QWidget>(card, QStringLiteral("provedorDivisor")) != nullptr, faixa < 2);
    auto* logo = visivel<BrandLogo>(card, QStringLiteral("provedorLogo"));
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->size(), QSize(72, 40));
    saveScreenshot(t, QStringLiteral("configuracoes_pagamentos_%1").arg(c.largura));
    if (auto* secao = card->parentWidget())
      saveScreenshot(secao, QStringLiteral("configuracoes_pagamentos_cartoes_%1").arg(c.largura));
  }
}

// Checks two things the screen hands to the rest of the application: the settings holder and the
// callback for the computers' register.
TEST_F(PagamentosDiagnosticoTest, ASaveReloadsTheApplicationSettingsAndTheComputersButtonOpensTheirRegister) {
  auto repo = std::make_shared<ConfiguracaoRepository>(db());
  ConfiguracaoProvider holder(repo);
  holder.carregarConfiguracoes();
  // The starting value must be true, or the false expected after saving would prove nothing.
  ASSERT_TRUE(holder.permitirPagamentoManual());
  int computadores = 0;
  ConfiguracoesPagamentosScreen::Dependencias d;
  d.configuracoes = &holder;
  d.abrirComputadores = [&] { ++computadores; };
  auto* t = abrir(d);
  t->estadoEditavel().pagamentoManual = false;
  t->salvarAlteracoes();
  // The test does not reload the holder itself, so the new value can only come from the save.
  EXPECT_FALSE(holder.permitirPagamentoManual()) << "the point of sale sees the new setting at once";
  QTest::mouseClick(visivel<AppButton>(t, QStringLiteral("configPagamentosComputadores")), Qt::LeftButton);
  EXPECT_EQ(computadores, 1);
}

TEST_F(PagamentosDiagnosticoTest, ALoadPastTheLimitShowsTheBannerAndLandsLater) {
  // With no permits the first load stays blocked until the test releases one. Semaphore and flag
  // are shared and captured by value, so they live as long as the load's hook does, even past the
  // test's body.
  auto liberar = std::make_shared<QSemaphore>(0);
  auto primeira = std::make_shared<std::atomic<bool>>(true);
  ConfiguracoesPagamentosScreen::Dependencias d;
  d.limiteCarga = std::chrono::milliseconds(1000);
  // exchange(false) returns true just once, so the first load waits and later ones, such as the
  // retry, go straight through. The hook waits while the test goes on, so it runs on another
  // thread and the flag is atomic.
  d.antesDaCarga = [liberar, primeira] {
    if (primeira->exchange(false)) liberar->acquire();
  };
  auto* t = abrir(d);
  // abrir() came back although the load is still blocked: the one-second limit ended the wait and
  // left the error in the state.
  ASSERT_TRUE(t->estado().erroCarga.has_value());
  EXPECT_EQ(*t->estado().erroCarga, QStringLiteral("Não foi possível carregar todas as integrações: Tempo limite ao "
                                                   "carregar configurações de pagamento."));
  // The screen no longer counts as loading, although the blocked load is still alive in the
  // background.
  EXPECT_FALSE(t->estado().carregando);
  EXPECT_FALSE(t->estado().empresaId.has_value()) << "nothing read yet";
  EXPECT_NE(visivel<QWidget>(t, QStringLiteral("configPagamentosErro")), nullptr);
  saveScreenshot(t, QStringLiteral("configuracoes_pagamentos_tempo_limite"));
  liberar->release();
  // The late result arrives through the event loop, which QTRY_VERIFY keeps running while it
  // waits.
  QTRY_VERIFY(t->estado().empresaId.has_value());
  EXPECT_EQ(*t->estado().empresaId, empresa_) << "the slow load lands when it ends";
  // The late load fills in the data but leaves the banner, so the user still learns that the limit
  // was passed.
  EXPECT_NE(visivel<QWidget>(t, QStringLiteral("configPagamentosErro")), nullptr);
  // a retry within the limit clears the banner
  QTest::mouseClick(visivel<AppButton>(t, QStringLiteral("configPagamentosRecarregar")), Qt::LeftButton);
  // Read right after the click, without waiting: the retry has finished by then, since the hook no
  // longer blocks it.
  EXPECT_FALSE(t->estado().erroCarga.has_value());
}

// Checks the link between a field and the guide's step that explains it, so renumbering the steps
// of a guide means changing this table and the dialogs together.
TEST_F(PagamentosDiagnosticoTest, TheProviderDialogsOpenTheGuideAtTheStepOfEachField) {
  QWidget host;
  host.resize(1200, 900);
  host.show();
  struct Caso {
    bool stone;
    const char* botao;
    int passo;
  };
  // The general button starts at step 1 and the others jump ahead. Both Stone fields are explained
  // in step 3, while the Mercado Pago ones are spread over steps 2 to 4.
  const QList<Caso> casos{{true, "stoneVerPassoAPasso", 1},     {true, "stoneComoObterChave", 3},
                          {true, "stoneComoObterStonecode", 3}, {false, "mpVerPassoAPasso", 1},
                          {false, "mpComoObterToken", 3},       {false, "mpComoObterStore", 2},
                          {false, "mpComoEncontrarConta", 4}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.botao);
    AppNavigator::observer().reset();
    QDialog* d = nullptr;
    if (c.stone)
      d = ModalConfigurarStoneDialog::show(&host, {std::nullopt, {}, db(), &outbox_});
    else
      d = ModalConfigurarMercadoPagoDialog::show(&host, {std::nullopt, {}, db(), &outbox_});
    auto* b = visivel<AppButton>(d, QLatin1String(c.botao));
    ASSERT_NE(b, nullptr);
    // The provider dialog's own opening was just noted, so the observer is cleared once more
    // before the guide is opened from it.
    AppNavigator::observer().reset();
    QTest::mouseClick(b, Qt::LeftButton);
    auto* guia = dialogoAberto<PaymentProviderHelpDialog>();
    ASSERT_NE(guia, nullptr);
    EXPECT_EQ(guia->passoAtual(), c.passo);
    EXPECT_EQ(guia->guiaMercadoPago(), !c.stone);
    // The guide goes first: a dialog takes those opened over it along, so deleting the provider
    // dialog before it would leave this pointer pointing at a deleted object.
    delete guia;
    delete d;
    QCoreApplication::processEvents();
  }
}
