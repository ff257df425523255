// The print and export dialog over a real local file: its options and keys, the thermal,
// PDF, spreadsheet and e-mail runs (the local SMTP server, the launcher's save dialog), and
// the openers behind the former "not available" actions.
#include "widgets/impressao/modal_impressao_exportacao.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/security/password_security_service.h"
#include "doubles/impressora_fake.h"
#include "doubles/smtp_test_server.h"
#include "repositories/usuario_repository.h"
#include "screens/vendas/vendas_historico_screen.h"
#include "screenshot.h"
#include "services/auth/autorizacao_service.h"
#include "services/printing/documento_impressao_apoio.h"
#include "services/printing/export_service.h"
#include "services/printing/impressao_service.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/qtry_gtest.h"
#include "support/seletor_arquivos_teste.h"
#include "widgets/button/app_button.h"
#include "widgets/impressao/aviso_falha_impressao.h"

namespace {

using T = TipoOpcaoImpressao;

// Drives the dialog and its openers over a shown window and a fresh copy of the database. The
// tests open it with documento() or through the screens and services that lead to it, act with
// selecionar(), executarAcao() or sent keys, and then read the dialog, popups() or the doubles for
// printer, file choice and mail. Tests of the construir functions check the built document with no
// dialog at all. config_ feeds the shared print service, so a test changes it before opening;
// TearDown() destroys the dialogs first, then takes the sources back, checks the guard and closes
// the database.
class ModalImpressaoTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so the guard outlives the window and the folder
  // declared below.
  GuardaDoTeste guarda_;
  void SetUp() override {
    // The database copy goes into this folder, so without it the setup stops here.
    ASSERT_TRUE(dir_.isValid());
    AuditContext::clear();
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    // what the screens write once the test's window shows reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    config_.impressoraNome = QStringLiteral("Termica-80mm");
    config_.nomeEstabelecimento = QStringLiteral("Mercado Sol");
    config_.viasImpressao = 1;
    // Returns a copy of config_ as it stands at each call. It captures this, so it must not
    // outlive the fixture; TearDown() replaces it with an empty source.
    ImpressaoService::instance().definirFonteConfiguracao([this] { return config_; });
    host_.resize(1300, 860);
    // Comes after the guard is set to arm on the window's opening. The window must also be visible
    // for its children to count as visible in dialogo() and popups().
    host_.show();
  }
  void TearDown() override {
    // Collected as QPointers before any is deleted: a dialog that goes away with its parent turns
    // null here instead of being deleted twice.
    QList<QPointer<AppOverlayDialog>> abertos;
    for (auto* d : host_.findChildren<AppOverlayDialog*>()) abertos << d;
    for (const auto& d : abertos) delete d.data();
    ImpressaoService::instance().definirFonteConfiguracao({});
    DocumentoImpressaoApoio::definirFonteSmtp({});
    // Checked while the database is still open; closing comes last, before dir_ removes the file.
    guarda_.verificar();
    DatabaseHelper::instance().close();
  }

  ModalImpressaoExportacao* dialogo() {
    // A closed dialog can remain a child of the window for a while, so the search takes the first
    // one still visible and gives null if there is none.
    for (auto* d : host_.findChildren<ModalImpressaoExportacao*>())
      if (d->isVisible()) return d;
    return nullptr;
  }
  // The texts of the popups open over the window.
  QStringList popups() {
    QStringList r;
    for (auto* d : host_.findChildren<AppOverlayDialog*>()) {
      // The print dialog shares the base class of the popups and is left out, so its own labels
      // cannot be taken for messages.
      if (!d->isVisible() || qobject_cast<ModalImpressaoExportacao*>(d)) continue;
      for (auto* l : d->findChildren<QLabel*>()) r << l->text();
    }
    // a success that asks nothing floats as a message card
    for (auto* l : host_.findChildren<QLabel*>())
      if ((l->objectName() == QLatin1String("toastMessage") || l->objectName() == QLatin1String("toastTitle")) &&
          l->isVisible())
        r << l->text();
    return r;
  }
  // The smallest sale that suits each option: one row under three columns for A4, PDF and
  // spreadsheet, one total, and a marked-up text for the thermal printer. Tests alter the returned
  // copy.
  static DocumentoImpressao documento() {
    DocumentoImpressao d;
    d.titulo = QStringLiteral("Venda #000123");
    d.subtitulo = QStringLiteral("Escolha como deseja imprimir ou exportar este registro.");
    d.nomeArquivo = QStringLiteral("venda_000123");
    d.colunas = {QStringLiteral("Código"), QStringLiteral("Descrição do Produto"), QStringLiteral("Total")};
    d.linhas = {{QStringLiteral("1"), QStringLiteral("Café"), QStringLiteral("R$ 7,00")}};
    d.resumoTotais = {{QStringLiteral("TOTAL DA VENDA"), QStringLiteral("R$ 7,00")}};
    d.contexto = PrintDocumentContext(d.nomeArquivo, std::nullopt, std::nullopt, d.titulo, std::nullopt, false);
    // Carries markup and a final line break on purpose: the preview test expects both gone.
    d.textoTermico = QStringLiteral("<<BOLD_ON>>CUPOM<<BOLD_OFF>>\nCafe  R$ 7,00\n");
    d.opcaoInicial = T::termica;
    return d;
  }
  // sendEvent() delivers at once and straight to the widget, focused or not, so the effect can be
  // checked on the next line.
  static void tecla(QWidget* w, Qt::Key k) {
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
  // Cards are named after the option's integer value; null means that the dialog made no card for
  // that option.
  QFrame* cartao(ModalImpressaoExportacao* d, T o) {
    return d->findChild<QFrame*>(QStringLiteral("opcaoImpressao_%1").arg(int(o)));
  }

  QTemporaryDir dir_;
  QWidget host_;
  ConfiguracaoImpressao config_;
};

TEST_F(ModalImpressaoTest, ListingOffersFourOptionsAndTheArrowsStopAtTheEnds) {
  // Columns and a total but no rows: a listing is empty by its rows, so the notice shows and no
  // dialog opens.
  ExportService::exportarListagem(&host_, {QStringLiteral("clientes"),
                                           QStringLiteral("Listagem de Clientes"),
                                           {QStringLiteral("Nome")},
                                           {},
                                           {{QStringLiteral("Total"), QStringLiteral("0")}}});
  QTRY_VERIFY(popups().contains(ExportService::kSemDados));
  EXPECT_EQ(dialogo(), nullptr);
  // Removes the notice, so that what follows starts from a window with nothing open over it.
  for (auto* d : host_.findChildren<AppOverlayDialog*>()) d->close();

  ExportService::exportarListagem(&host_, {QStringLiteral("clientes"),
                                           QStringLiteral("Listagem de Clientes"),
                                           {QStringLiteral("Nome"), QStringLiteral("Status")},
                                           {{QStringLiteral("Ana"), QStringLiteral("Ativo")}},
                                           {{QStringLiteral("Total de Clientes"), QStringLiteral("1")}}});
  QTRY_VERIFY(dialogo() != nullptr);
  ModalImpressaoExportacao* d = dialogo();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->opcaoSelecionada(), T::pdf);
  // A listing has no receipt text to offer: the thermal option is missing, and the spreadsheet
  // takes a place among the four.
  EXPECT_EQ(ModalImpressaoExportacao::opcoesValidas(d->documento()), (QList<T>{T::a4, T::pdf, T::excel, T::email}));
  EXPECT_EQ(cartao(d, T::termica), nullptr);
  ASSERT_TRUE(d->documento().contexto);
  EXPECT_EQ(d->documento().contexto->subtitulo, QStringLiteral("Listagem e Relatório Administrativo"));
  // Focus reaches the selected card only after the event loop has run, hence the wait before the
  // keys.
  QTRY_VERIFY(QApplication::focusWidget() == cartao(d, T::pdf));
  // The order is A4, PDF, spreadsheet, e-mail: one step left of PDF is A4, and a second step stays
  // there instead of wrapping round to e-mail.
  tecla(cartao(d, T::pdf), Qt::Key_Left);
  EXPECT_EQ(d->opcaoSelecionada(), T::a4);
  tecla(cartao(d, T::a4), Qt::Key_Left);  // the first card: not handled
  EXPECT_EQ(d->opcaoSelecionada(), T::a4);
  // Jumps to the last card, to try the other end: Right must leave the selection on e-mail.
  d->selecionar(T::email);
  tecla(cartao(d, T::email), Qt::Key_Right);
  EXPECT_EQ(d->opcaoSelecionada(), T::email);
  EXPECT_TRUE(d->findChild<QLineEdit*>(QStringLiteral("emailDestinatario"))->isVisible());
  saveScreenshot(d, QStringLiteral("modal_impressao_listagem_email"));
}

TEST_F(ModalImpressaoTest, CopiesStartFromTheSettingAndKeepTheirLimits) {
  // Set before opening, since the dialog takes its starting count from the configuration. 150 is
  // also the upper limit, so the plus button is inactive from the start.
  config_.viasImpressao = 150;
  auto* d = ModalImpressaoExportacao::abrir(&host_, documento());
  EXPECT_EQ(d->copias(), 150);
  auto* stepper = d->findChild<QFrame*>(QStringLiteral("copiasImpressao"));
  auto* mais = d->findChild<AppButton*>(QStringLiteral("copiasMais"));
  auto* menos = d->findChild<AppButton*>(QStringLiteral("copiasMenos"));
  EXPECT_FALSE(mais->isActive());
  EXPECT_TRUE(menos->isActive());
  // The keys keep the same limit as the buttons: Up stays at 150, Down gives 149.
  tecla(stepper, Qt::Key_Up);
  EXPECT_EQ(d->copias(), 150);
  tecla(stepper, Qt::Key_Down);
  EXPECT_EQ(d->copias(), 149);
  d->close();

  // Zero copies is below the lower limit and is raised to 1, with the minus button inactive.
  config_.viasImpressao = 0;
  d = ModalImpressaoExportacao::abrir(&host_, documento());
  EXPECT_EQ(d->copias(), 1);
  // Looked up again because the stepper found earlier belongs to the dialog just closed.
  stepper = d->findChild<QFrame*>(QStringLiteral("copiasImpressao"));
  EXPECT_FALSE(d->findChild<AppButton*>(QStringLiteral("copiasMenos"))->isActive());
  tecla(stepper, Qt::Key_Down);
  EXPECT_EQ(d->copias(), 1);
  // Right counts up as Up does, from 1 to 2.
  tecla(stepper, Qt::Key_Right);
  EXPECT_EQ(d->copias(), 2);
}

TEST_F(ModalImpressaoTest, ThermalPrintGoesToTheConfiguredPrinterAndAnEmptyTextIsAFailure) {
  auto fake = ImpressoraFake::instalar();
  DocumentoImpressao doc = documento();
  doc.aviso = QStringLiteral("DOCUMENTO NÃO AUTORIZADO PELA SEFAZ — SEM VALOR FISCAL");
  doc.avisoCritico = true;
  auto* d = ModalImpressaoExportacao::abrir(&host_, doc);
  // The printers are listed after the dialog opens; printing before one is selected would test
  // another path.
  QTRY_VERIFY(d->impressoraSelecionada().has_value());
  // The system's default heads the list, yet the selection goes to the printer named in the
  // configuration.
  EXPECT_EQ(d->impressoras().first(), ImpressoraBackend::nomePadraoSistema());
  EXPECT_EQ(*d->impressoraSelecionada(), QStringLiteral("Termica-80mm"));
  // The document's avisoCritico reaches the label as a dynamic property, which is what can be read
  // from outside.
  EXPECT_TRUE(d->findChild<QLabel*>(QStringLiteral("avisoImpressao"))->property("critico").toBool());
  saveScreenshot(d, QStringLiteral("modal_impressao_termica"));
  auto* previa = d->mostrarPreviaCupomTermico();
  // From "<<BOLD_ON>>CUPOM<<BOLD_OFF>>" only CUPOM is left, and the line break at the end of the
  // text is dropped; the two spaces inside the second line stay.
  EXPECT_EQ(previa->findChild<QLabel*>(QStringLiteral("textoPrevia"))->text(), QStringLiteral("CUPOM\nCafe  R$ 7,00"));
  saveScreenshot(previa, QStringLiteral("modal_impressao_previa"));
  previa->close();

  QPointer<ModalImpressaoExportacao> vivo(d);
  d->executarAcao();
  // executarAcao() returns with the job still running, so this must be read before the event loop
  // turns and the dialog closes itself.
  EXPECT_TRUE(d->processando());
  QTRY_VERIFY(!vivo || !vivo->isVisible());
  ASSERT_EQ(fake->jobs().size(), 1);
  EXPECT_EQ(fake->jobs()[0].impressora, QStringLiteral("Termica-80mm"));
  EXPECT_TRUE(fake->jobs()[0].dados.contains("CUPOM"));

  // the printer refuses: the notice says so with what to do, and the receipt's PDF is saved
  // where the user chose
  {
    // The selector lives for this block only; it answers the save dialog that the notice's button
    // opens.
    SeletorArquivosTeste seletor;
    seletor.resposta = dir_.filePath(QStringLiteral("cupom.pdf"));
    // These two stay set on the printer double until changed, so the block puts them back at its
    // end.
    fake->proximaSituacao = ResultadoImpressaoRaw::Situacao::falhou;
    fake->proximaMensagem = QStringLiteral("A impressora Termica-80mm recusou o trabalho: sem papel");
    vivo = ModalImpressaoExportacao::abrir(&host_, doc);
    QTRY_VERIFY(vivo->impressoraSelecionada().has_value());
    vivo->executarAcao();
    QPointer<QDialog> aviso;
    // The assignment inside the condition keeps the notice that was found, and the QPointer turns
    // null if closing destroys it.
    QTRY_VERIFY((aviso = host_.findChild<QDialog*>(QStringLiteral("avisoFalhaImpressao"))) != nullptr);
    QStringList textos;
    for (const QLabel* l : aviso->findChildren<QLabel*>()) textos << l->text();
    const QString tela = textos.join('\n');
    // The four pieces tell what failed and where, the printer's own reason, the screen where it is
    // put right, and what becomes of the PDF.
    for (const QString& parte :
         {QStringLiteral("não foi impresso em \"Termica-80mm\""), QStringLiteral("sem papel"),
          QStringLiteral("Terminais e Equipamentos"), QStringLiteral("salvo onde você escolher")})
      EXPECT_TRUE(tela.contains(parte)) << parte.toStdString() << "\n" << tela.toStdString();
#ifndef Q_OS_WIN
    // Elsewhere the advice must not send the user to settings of a system they do not have.
    EXPECT_FALSE(tela.contains(QStringLiteral("Windows"))) << tela.toStdString();
#endif
    saveScreenshot(aviso, QStringLiteral("aviso_falha_impressao"));
    // The click returns after the file is written, so the next lines open it without waiting.
    aviso->findChild<QPushButton*>(QStringLiteral("salvarPdfImpressao"))->click();
    QFile salvo(seletor.resposta);
    ASSERT_TRUE(salvo.open(QIODevice::ReadOnly));
    EXPECT_TRUE(salvo.readAll().startsWith("%PDF-"));
    QTRY_VERIFY(!aviso || !aviso->isVisible());
    // Saving is all the button does: the PDF is not also opened in a viewer.
    EXPECT_TRUE(seletor.abertos().isEmpty());
    fake->proximaSituacao = ResultadoImpressaoRaw::Situacao::concluido;
    fake->proximaMensagem.clear();
  }

  // Spaces alone count as an empty text. The run is refused before it starts, so the dialog stays
  // open and is not left processing.
  doc.textoTermico = QStringLiteral("   ");
  d = ModalImpressaoExportacao::abrir(&host_, doc);
  d->executarAcao();
  EXPECT_TRUE(d->isVisible());
  EXPECT_FALSE(d->processando());
  QTRY_VERIFY(popups().join(QLatin1Char('\n')).contains(QStringLiteral("Nada foi impresso")));
  // Still two: the first print and the refused one, which the double records as well. The blank
  // text sent nothing.
  EXPECT_EQ(fake->jobs().size(), 2);
}

TEST_F(ModalImpressaoTest, PdfAndSpreadsheetAreSavedWhereTheUserChoseAndACancelSaysNothing) {
  SeletorArquivosTeste seletor;
  seletor.resposta = dir_.filePath(QStringLiteral("venda.pdf"));
  // Held by a QPointer because the dialog may already be destroyed when the success message shows.
  QPointer<ModalImpressaoExportacao> pdf = ModalImpressaoExportacao::abrir(&host_, documento());
  pdf->selecionar(T::pdf);
  pdf->executarAcao();
  QTRY_VERIFY(QFile::exists(seletor.resposta));
  QTRY_VERIFY(popups().contains(QStringLiteral("PDF Salvo com Sucesso!")));
  EXPECT_TRUE(!pdf || !pdf->isVisible());
  // Clears the PDF's message and any dialog left, so the spreadsheet's message cannot be confused
  // with them.
  for (auto* p : host_.findChildren<AppOverlayDialog*>()) p->close();

  seletor.resposta = dir_.filePath(QStringLiteral("venda.csv"));
  auto* d = ModalImpressaoExportacao::abrir(&host_, documento());
  d->selecionar(T::excel);
  d->executarAcao();
  QTRY_VERIFY(popups().contains(QStringLiteral("Planilha Salva com Sucesso!")));
  QFile csv(seletor.resposta);
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  // The file opens with the UTF-8 byte order mark, which lets a spreadsheet program read accents
  // correctly. Seven semicolons after the quoted name make eight fields, more than this document's
  // three columns.
  EXPECT_TRUE(csv.readAll().startsWith("\xEF\xBB\xBF\"Mercado Sol\";;;;;;;\n"));
  for (auto* p : host_.findChildren<AppOverlayDialog*>()) p->close();

  // An empty answer is a cancelled save. Here the dialog still closes, without a message; in the
  // e-mail run the same cancel is reported and the dialog stays.
  seletor.resposta.clear();
  d = ModalImpressaoExportacao::abrir(&host_, documento());
  QPointer<ModalImpressaoExportacao> vivo(d);
  d->selecionar(T::pdf);
  d->executarAcao();
  QTRY_VERIFY(!vivo || !vivo->isVisible());
  // An absence cannot be waited for, so a late message gets 50 ms to appear before the check.
  QTest::qWait(50);
  EXPECT_TRUE(popups().isEmpty());
}

TEST_F(ModalImpressaoTest, ClosedWhileRunningTheDialogStaysSilent) {
  SeletorArquivosTeste seletor;
  seletor.resposta = dir_.filePath(QStringLiteral("nunca.pdf"));
  DocumentoImpressao doc = documento();
  // With 401 rows in total the PDF takes long enough to be still in the making when the dialog
  // closes.
  for (int i = 0; i < 400; ++i)
    doc.linhas << QStringList{QString::number(i), QStringLiteral("Item"), QStringLiteral("R$ 1,00")};
  auto* d = ModalImpressaoExportacao::abrir(&host_, doc);
  d->selecionar(T::pdf);
  d->executarAcao();
  // Called before the event loop turns again, so the result of the run comes back to a dialog that
  // is already closed.
  d->close();
  // A fixed wait, since success here is that nothing happens: no path asked for, no file, no
  // message.
  QTest::qWait(1500);
  EXPECT_TRUE(seletor.pedidos().isEmpty());
  EXPECT_FALSE(QFile::exists(seletor.resposta));
  EXPECT_TRUE(popups().isEmpty());
}

TEST_F(ModalImpressaoTest, EmailGoesThroughTheLocalSmtpServerWithThePdf) {
  SeletorArquivosTeste seletor;
  SmtpTestServer smtp({});
  // The port is read from the server when the source is called. SSL is off, so the exchange with
  // the local server is in plain text.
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
  DocumentoImpressao doc = documento();
  // Starts on e-mail, so the recipient and subject fields can be used without selecting the option
  // first.
  doc.opcaoInicial = T::email;
  doc.clienteNome = QStringLiteral("Ana");
  auto* d = ModalImpressaoExportacao::abrir(&host_, doc);
  // The subject is filled in from the document's title.
  EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("assuntoEmail"))->text(), QStringLiteral("Venda #000123"));
  // a blank recipient: the warning, the dialog stays
  d->findChild<QLineEdit*>(QStringLiteral("emailDestinatario"))->setText(QStringLiteral("   "));
  d->executarAcao();
  QTRY_VERIFY(popups().contains(QStringLiteral("E-mail Obrigatório")));
  EXPECT_TRUE(d->isVisible());
  EXPECT_FALSE(d->processando());
  // d is an overlay dialog as well and must survive: the next two attempts run on it.
  for (auto* p : host_.findChildren<AppOverlayDialog*>())
    if (p != d) p->close();

  // the save dialog cancelled: no PDF, so no mail goes out
  d->findChild<QLineEdit*>(QStringLiteral("emailDestinatario"))->setText(QStringLiteral("cliente@teste.local"));
  // The selector has been given no answer so far in this test, which it treats as a cancel.
  d->executarAcao();
  QTRY_VERIFY(popups().contains(QStringLiteral("E-mail Não Enviado")));
  EXPECT_TRUE(smtp.mensagens().isEmpty());
  EXPECT_TRUE(d->isVisible());
  for (auto* p : host_.findChildren<AppOverlayDialog*>())
    if (p != d) p->close();

  seletor.resposta = dir_.filePath(QStringLiteral("venda_000123.pdf"));
  QPointer<ModalImpressaoExportacao> vivo(d);
  d->executarAcao();
  // The lines are joined first because contains() on a list compares whole entries, while on one
  // string it finds this piece of a longer message. The long limit covers making the PDF and the
  // SMTP exchange.
  QTRY_VERIFY_WITH_TIMEOUT(
      popups()
          .join(QLatin1Char('|'))
          .contains(QStringLiteral("O documento PDF foi enviado diretamente para:\ncliente@teste.local")),
      20000);
  EXPECT_TRUE(!vivo || !vivo->isVisible());
  ASSERT_EQ(smtp.mensagens().size(), 1);
  const auto m = smtp.mensagens().first();
  // One recipient exactly: the address typed in the field and no copy to the sender.
  ASSERT_EQ(m.rcptTo.size(), 1);
  EXPECT_TRUE(m.rcptTo.first().contains("cliente@teste.local"));
  EXPECT_TRUE(m.data.contains("venda_000123.pdf"));
  EXPECT_TRUE(m.data.contains("application/pdf"));
}

TEST_F(ModalImpressaoTest, PreviewStripsTheMarkupAndTakesTheQrFromTheText) {
  const QString t = QStringLiteral(
      "<C><B>LOJA</B></C>\n<<BOLD_ON>>TOTAL<<BOLD_OFF>>\n<<QRCODE_DATA:https://x?p=1>>\n<QR_CODE> https://sefaz/qr "
      "</QR_CODE>\nfim  \n<<CUT>>");
  // Each QR line is emptied but keeps its line break, which gives the two blank lines after TOTAL.
  // The cut mark and the spaces after "fim" go with the trimming of the end.
  EXPECT_EQ(ModalImpressaoExportacao::textoPrevia(t), QStringLiteral("LOJA\nTOTAL\n\n\nfim"));
  // The text holds two QR marks; the content of QR_CODE is taken, trimmed of its spaces, over both
  // the QRCODE_DATA one and the second argument. That argument serves only when the text has no
  // QR, as in the next check.
  EXPECT_EQ(ModalImpressaoExportacao::conteudoQrPrevia(t, QStringLiteral("outro")), QStringLiteral("https://sefaz/qr"));
  EXPECT_EQ(ModalImpressaoExportacao::conteudoQrPrevia(QStringLiteral("x"), QStringLiteral("outro")),
            QStringLiteral("outro"));
}

// A receipt as wide as the printer's paper: every value of its right column shows whole.
TEST_F(ModalImpressaoTest, TheReceiptPreviewShowsTheWholeRightColumn) {
  DocumentoImpressao doc = documento();
  QString largo;
  // Each item is padded to 38 columns, and "R$ 3,00" adds 7, which makes 45. The total line pads
  // to 36 and adds the 9 of "R$ 123,45", also 45, so the right edges line up.
  for (const char* item : {"Refrigerante Cola 2L", "Agua Mineral sem Gas 500ml", "Cafe Torrado Tradicional 250g"})
    largo +=
        QString::fromLatin1(item).leftJustified(38, QLatin1Char(' ')) + QStringLiteral("R$ 3,00") + QLatin1Char('\n');
  largo += QStringLiteral("TOTAL").leftJustified(36, QLatin1Char(' ')) + QStringLiteral("R$ 123,45");
  // Guards the test's own data: with a shorter line the width checks below would prove little.
  ASSERT_EQ(largo.split(QLatin1Char('\n')).last().size(), 45);
  doc.textoTermico = largo;
  auto* d = ModalImpressaoExportacao::abrir(&host_, doc);
  auto* previa = d->mostrarPreviaCupomTermico();
  // Lets the layout run, since widths read before it are not the final ones.
  QTest::qWait(50);
  auto* corpo = previa->findChild<QLabel*>(QStringLiteral("textoPrevia"));
  ASSERT_NE(corpo, nullptr);
  // Measured with the label's own font, so the widest line is compared in the pixels it is really
  // drawn with.
  const QFontMetrics medida(corpo->font());
  int maior = 0;
  for (const QString& l : corpo->text().split(QLatin1Char('\n'))) maior = std::max(maior, medida.horizontalAdvance(l));
  EXPECT_GE(corpo->width(), maior) << "the right column is cut";
  // and the paper is seen whole, with no sideways scrolling
  QWidget* papel = corpo->parentWidget();
  // QScrollArea places its widget inside a viewport, so the area is two parents above the paper:
  // paper, viewport, area.
  auto* area = qobject_cast<QScrollArea*>(papel->parentWidget()->parentWidget());
  ASSERT_NE(area, nullptr);
  // A viewport at least as wide as the paper's minimum leaves nothing to scroll sideways.
  EXPECT_GE(area->viewport()->width(), papel->minimumSizeHint().width());
  saveScreenshot(previa, QStringLiteral("modal_impressao_previa_larga"));
  previa->close();
  d->close();
}

TEST_F(ModalImpressaoTest, SaleAndCashBuildersFollowTheRecord) {
  VendaModel v;
  // The slash tests the file name: the title keeps "0001/A", while the name turns it into
  // "0001_A", since a slash would separate folders.
  v.numeroVenda = QStringLiteral("0001/A");
  v.status = StatusVenda::SUSPENSA;
  // Subtotal and total are equal, so there is neither discount nor surcharge, and neither row may
  // show in the summary.
  v.subtotalCentavos = v.totalCentavos = 250;
  VendaItemModel i;
  i.codigoProduto = QStringLiteral("789");
  i.descricaoProduto = QStringLiteral("Pão");
  // 2.5 units at 100 centavos give the 250 of the total; the quantity is shown with three decimals
  // and a comma, "2,500".
  i.quantidade = 2.5;
  i.precoUnitarioCentavos = 100;
  i.totalCentavos = 250;
  v.itens = {i};
  const auto c = ModalImpressaoExportacao::construirVenda(v, std::nullopt, config_);
  EXPECT_EQ(c.documento.titulo, QStringLiteral("Venda #0001/A (EM ESPERA)"));
  EXPECT_EQ(c.documento.nomeArquivo, QStringLiteral("venda_0001_A"));
  EXPECT_EQ(c.documento.linhas.first().at(2), QStringLiteral("2,500"));
  QStringList rotulos;
  for (const auto& [k, val] : c.documento.resumoTotais) rotulos << k;
  EXPECT_FALSE(rotulos.contains(QStringLiteral("Descontos")));
  EXPECT_FALSE(rotulos.contains(QStringLiteral("Acréscimos")));
  // The rows are read by position, so this also fixes their order: the status is second, the
  // customer fourth. With no customer on the sale, the latter reads "Consumidor Final".
  EXPECT_EQ(c.documento.resumoTotais.at(1).second, QStringLiteral("EM ESPERA (SUSPENSA)"));
  EXPECT_EQ(c.documento.resumoTotais.at(3).second, QStringLiteral("Consumidor Final"));
  EXPECT_TRUE(c.documento.textoTermico && !c.documento.textoTermico->isEmpty());
  // a finished sale: the dialog gives its instruction, the document a line of its own
  v.status = StatusVenda::FINALIZADA;
  const auto f = ModalImpressaoExportacao::construirVenda(v, std::nullopt, config_);
  // Two subtitles on purpose: this one instructs the person at the dialog, the next describes the
  // sale on the printed page.
  EXPECT_EQ(f.documento.subtitulo, QStringLiteral("Escolha como deseja imprimir ou exportar este registro."));
  EXPECT_EQ(f.opcoesContexto.subtitulo.value_or(QString()), QStringLiteral("Registro de venda finalizada."));

  CaixaModel cx;
  // The title shows the first eight characters of the id, 01234567.
  cx.id = QStringLiteral("0123456789abcdef");
  cx.dataAbertura = QDateTime(QDate(2026, 3, 1), QTime(8, 0));
  const auto k = ModalImpressaoExportacao::construirCaixa(cx, {}, std::nullopt, config_, QDateTime::currentDateTime());
  EXPECT_EQ(k.documento.titulo, QStringLiteral("Resumo do Caixa #01234567"));
  ASSERT_TRUE(k.opcoesContexto.filtros);
  // With no operator given, the name falls back to "Caixa", in the last of the filters.
  EXPECT_EQ(k.opcoesContexto.filtros->last(), qMakePair(QStringLiteral("Operador"), QStringLiteral("Caixa")));
  // The register has no closing time, so the summary must leave the row out rather than show it
  // blank.
  for (const auto& [rot, val] : k.documento.resumoTotais) EXPECT_NE(rot, QStringLiteral("Fechamento"));
}

TEST_F(ModalImpressaoTest, DanfeNoticesFollowTheDocumentStatus) {
  EmpresaModel e;
  e.razaoSocial = QStringLiteral("Loja");
  e.uf = QStringLiteral("SP");
  FiscalDocumentoModel nfce;
  // Model 65 is an NFC-e and 55 an NF-e; the test starts from the first and turns a copy into the
  // second.
  nfce.modelo = QStringLiteral("65");
  nfce.numero = 42;
  nfce.chaveAcesso = QStringLiteral("35260112345678000195650010000000421000000420");
  nfce.tipoEmissao = QStringLiteral("9");
  nfce.statusFiscal = StatusDocumentoFiscal::contingencia;
  auto d = ModalImpressaoExportacao::construirDocumentoFiscal(nfce, e, std::nullopt, std::nullopt, config_,
                                                              QStringLiteral("Ana"));
  EXPECT_EQ(d.titulo, QStringLiteral("DANFE NFC-e nº 000000042"));
  EXPECT_EQ(d.nomeArquivo, QStringLiteral("danfe_nfc-e_000000042"));
  EXPECT_EQ(d.opcaoInicial, T::termica);
  // Contingency gives a notice, but not a critical one; the rejected note below has the critical
  // kind.
  EXPECT_FALSE(d.avisoCritico);
  EXPECT_TRUE(d.aviso->startsWith(QStringLiteral("DANFE EMITIDO EM CONTINGÊNCIA")));
  // No QR address is set on the note, so its access key serves as the content.
  EXPECT_EQ(d.qrCodeConteudo, nfce.chaveAcesso);
  EXPECT_FALSE(d.opcoesDisponiveis->contains(T::excel));

  // A copy, so the number and the key stay the same: the change from thermal to A4 follows from
  // modelo, not from the key.
  FiscalDocumentoModel nfe = nfce;
  nfe.modelo = QStringLiteral("55");
  nfe.tipoEmissao = QStringLiteral("1");
  nfe.ambiente = QStringLiteral("PRODUCAO");
  nfe.statusFiscal = StatusDocumentoFiscal::rejeitado;
  // Becomes the "Motivo:" line of the notice while the note has no rejection message of its own.
  nfe.xmotivo = QStringLiteral("Rejeição 225");
  d = ModalImpressaoExportacao::construirDocumentoFiscal(nfe, e, std::nullopt, std::nullopt, config_,
                                                         QStringLiteral("Ana"));
  EXPECT_EQ(d.opcaoInicial, T::a4);
  EXPECT_TRUE(d.avisoCritico);
  EXPECT_EQ(*d.aviso, QStringLiteral("DOCUMENTO NÃO AUTORIZADO PELA SEFAZ — SEM VALOR FISCAL\nMotivo: Rejeição 225"));
  // A rejection message that is set but empty still goes before xmotivo, which has not changed:
  // the reason line disappears and the first line stays.
  nfe.mensagemRejeicao = QString();
  d = ModalImpressaoExportacao::construirDocumentoFiscal(nfe, e, std::nullopt, std::nullopt, config_,
                                                         QStringLiteral("Ana"));
  EXPECT_EQ(*d.aviso, QStringLiteral("DOCUMENTO NÃO AUTORIZADO PELA SEFAZ — SEM VALOR FISCAL"));
  nfe.statusFiscal = StatusDocumentoFiscal::autorizado;
  d = ModalImpressaoExportacao::construirDocumentoFiscal(nfe, e, std::nullopt, std::nullopt, config_,
                                                         QStringLiteral("Ana"));
  // Once authorised there is no notice, even though xmotivo still holds the old rejection.
  EXPECT_FALSE(d.aviso);
  EXPECT_EQ(d.subtitulo, QStringLiteral("Documento Auxiliar da Nota Fiscal Eletrônica (DANFE NF-e)."));
}

// A note issued offline, in the print dialog as the authority last answered: "pending" only while
// it waits in contingency; authorised, its protocol and no notice.
TEST_F(ModalImpressaoTest, AnOfflineNoteIsPendingOnlyWhileInContingency) {
  EmpresaModel e;
  e.razaoSocial = QStringLiteral("Loja");
  e.uf = QStringLiteral("SP");
  struct Caso {
    StatusDocumentoFiscal status;
    bool pendente;
  };
  // All four notes keep emission type 9, so what the test separates is the status: a note issued
  // offline must not read as pending once it has been answered.
  for (const Caso& c : {Caso{StatusDocumentoFiscal::contingencia, true}, Caso{StatusDocumentoFiscal::autorizado, false},
                        Caso{StatusDocumentoFiscal::cancelado, false}, Caso{StatusDocumentoFiscal::rejeitado, false}}) {
    // Names the status in a failure, since the checks are the same for each turn of the loop.
    SCOPED_TRACE(StatusDocumentoFiscalTexto::armazenado(c.status).toStdString());
    FiscalDocumentoModel nfce;
    nfce.modelo = QStringLiteral("65");
    nfce.numero = 9;
    nfce.ambiente = QStringLiteral("PRODUCAO");
    nfce.chaveAcesso = QStringLiteral("35260112345678000195650010000000091000000099");
    nfce.tipoEmissao = QStringLiteral("9");
    nfce.statusFiscal = c.status;
    if (c.status == StatusDocumentoFiscal::autorizado) nfce.protocoloAutorizacao = QStringLiteral("135260000000007");
    const auto d = ModalImpressaoExportacao::construirDocumentoFiscal(nfce, e, std::nullopt, std::nullopt, config_,
                                                                      QStringLiteral("Ana"));
    // No notice becomes an empty text, so that one check serves the pending case and the others.
    const QString aviso = d.aviso.value_or(QString());
    EXPECT_EQ(aviso.contains(QStringLiteral("PENDENTE DE AUTORIZAÇÃO")), c.pendente) << aviso.toStdString();
    EXPECT_EQ(d.subtitulo.contains(QStringLiteral("Pendente de autorização")), c.pendente) << d.subtitulo.toStdString();
    if (c.status == StatusDocumentoFiscal::autorizado) {
      EXPECT_FALSE(d.aviso);
      // The protocol is looked for by label and value together, wherever its row stands in the
      // summary.
      bool protocolo = false;
      for (const auto& linha : d.resumoTotais)
        protocolo = protocolo || (linha.first == QStringLiteral("Protocolo") && linha.second == "135260000000007");
      EXPECT_TRUE(protocolo);
    }
  }
}

// A DANFE printed again from the desk or the sale names the terminal the clerk knows, as the one
// printed at the counter does: its name, never its record id; the id only when no name was kept.
TEST_F(ModalImpressaoTest, AReprintedDanfeNamesTheTerminalByItsName) {
  EmpresaModel e;
  e.razaoSocial = QStringLiteral("Loja");
  e.uf = QStringLiteral("SP");
  const QString id = QStringLiteral("01a2d9f9-e21a-7027-b79c-b12c631c5847");
  // nome is optional because a missing name and a blank one are separate cases, both of which must
  // fall back to the id.
  struct Caso {
    const char* modelo;
    std::optional<QString> nome;
    QString esperado;
  };
  // Both models are tried with a name, then one without a name and one with spaces only.
  for (const Caso& c : {Caso{"65", QStringLiteral("Caixa 01"), QStringLiteral("Caixa 01")},
                        Caso{"55", QStringLiteral("Caixa 01"), QStringLiteral("Caixa 01")},
                        Caso{"65", std::nullopt, id}, Caso{"55", QStringLiteral("  "), id}}) {
    SCOPED_TRACE(std::string(c.modelo) + " " + c.nome.value_or(QStringLiteral("(sem nome)")).toStdString());
    FiscalDocumentoModel doc;
    doc.modelo = QString::fromLatin1(c.modelo);
    doc.numero = 2;
    doc.ambiente = QStringLiteral("PRODUCAO");
    doc.chaveAcesso = QStringLiteral("35260112345678000195650010000000021000000029");
    doc.tipoEmissao = QStringLiteral("1");
    doc.statusFiscal = StatusDocumentoFiscal::autorizado;
    doc.protocoloAutorizacao = QStringLiteral("135260000000002");
    doc.terminalId = id;
    doc.terminalNome = c.nome;
    const auto d = ModalImpressaoExportacao::construirDocumentoFiscal(doc, e, std::nullopt, std::nullopt, config_,
                                                                      QStringLiteral("Ana"));
    ASSERT_TRUE(d.textoTermico);
    // The receipt's text and the summary row further down are checked separately, as both name the
    // terminal.
    EXPECT_TRUE(d.textoTermico->contains(QStringLiteral("Term: ") + c.esperado)) << d.textoTermico->toStdString();
    // Left out when the id is the expected text, where it must of course be present.
    if (c.esperado != id) EXPECT_FALSE(d.textoTermico->contains(id)) << d.textoTermico->toStdString();
    // Stays empty if the summary has no such row, which then fails the comparison.
    QString terminal;
    for (const auto& [rotulo, valor] : d.resumoTotais)
      if (rotulo == QStringLiteral("Terminal")) terminal = valor;
    EXPECT_EQ(terminal.toStdString(), c.esperado.toStdString());
  }
}

TEST_F(ModalImpressaoTest, SaleDetailReprintOpensTheDialogWithTheSale) {
  VendaModel v;
  v.id = QStringLiteral("v-1");
  v.numeroVenda = QStringLiteral("000777");
  v.totalCentavos = v.subtotalCentavos = 700;
  // Only two of the page's sources are given. The sale comes back whatever id is asked for, and
  // there is no company, which must not keep the reprint from opening.
  VendasHistoricoDeps deps;
  deps.obterVenda = [v](const QString&) { return std::optional<VendaModel>(v); };
  deps.empresaPrincipal = [] { return std::optional<EmpresaModel>(); };
  // Made a child of the window, which owns it from here; a dialog opened under the page is still
  // found, as findChildren() searches the whole tree.
  auto* page = new VendaDetailPage(
      deps, v, [] {}, &host_);
  page->resize(host_.size());
  page->show();
  page->reimprimir();
  // The opening is not immediate. If it fails, the next line reports the popups, which tell what
  // was shown instead.
  QTRY_VERIFY(dialogo() != nullptr);
  ASSERT_NE(dialogo(), nullptr) << popups().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(dialogo()->documento().titulo, QStringLiteral("Venda #000777"));
  EXPECT_EQ(dialogo()->opcaoSelecionada(), T::termica);
  ASSERT_TRUE(dialogo()->documento().contexto);
  EXPECT_EQ(dialogo()->documento().contexto->nomeArquivo, QStringLiteral("venda_000777"));
}

// A print again asks the right of where it is asked from, off the UI thread: refused, the refusal
// (naming the code) shows instead of the dialog; with the right the dialog opens. The emission's
// own preview of its DANFE asks nothing.
TEST_F(ModalImpressaoTest, APrintAgainOpensOnlyForAUserWithItsRight) {
  auto d = DatabaseHelper::instance().database();
  AutorizacaoService::instance().setDatabase(nullptr);
  // One hash for all the users made here: none of them logs in with the password, as entrar() sets
  // the user directly.
  static const QString hash = PasswordSecurityService::instance().hashPassword("senha-do-teste1");
  int n = 0;
  // users made before the guard re-arms: the test's own rows, not the program's writes
  const auto usuario = [&](const QStringList& codigos) {
    const auto preparo = preparoDoTeste();
    // The counter gives each role an id of its own: r-imp1, r-imp2 and so on.
    const QString role = QStringLiteral("r-imp%1").arg(++n);
    d->insert("roles", {{"id", role},
                        {"nome", role},
                        {"ativo", 1},
                        {"parametros_json", "{}"},
                        {"criado_em", "2024-01-01T00:00:00.000Z"}});
    // An empty list leaves the role with no permission row at all, which is the user to be
    // refused.
    for (const QString& c : codigos)
      d->insert("role_permissions", {{"role_id", role}, {"permission_code", c}, {"allowed", 1}});
    UsuarioModel u({}, role, role, {}, QStringLiteral("Operador"), false);
    u.empresaId = QStringLiteral("empresa-principal");
    u.passwordHash = hash;
    u.roles = {CargoModel::fromMap({{"id", role}})};
    UsuarioRepository(d).insert(u);
    return u;
  };
  // Puts the user in the audit context and drops cached rights, so that the next question is
  // answered for this user and not from the one before.
  const auto entrar = [&](const UsuarioModel& u) {
    AutorizacaoService::instance().invalidateCache();
    AuditContext::setUsuario(u.empresaId, std::nullopt, u.id, u.nome);
  };
  VendaModel v;
  v.id = QStringLiteral("v-1");
  v.numeroVenda = QStringLiteral("000777");
  v.totalCentavos = v.subtotalCentavos = 700;
  v.status = StatusVenda::FINALIZADA;
  EmpresaModel e;
  e.razaoSocial = QStringLiteral("Loja");
  e.uf = QStringLiteral("SP");
  FiscalDocumentoModel nfce;
  nfce.modelo = QStringLiteral("65");
  nfce.numero = 42;
  nfce.statusFiscal = StatusDocumentoFiscal::autorizado;
  // Pairs an opener with the code that it must ask for.
  struct Caso {
    const char* codigo;
    std::function<void()> abre;
  };
  // The same sale asks for SALE_REPRINT or PDV_REPRINT_RECEIPT depending on the origin passed, so
  // the right follows the place and not the record.
  const QList<Caso> casos = {
      {"SALE_REPRINT", [&] { ModalImpressaoExportacao::abrirParaVenda(&host_, v, Reimpressao::venda); }},
      {"SALE_REPRINT",
       [&] { ModalImpressaoExportacao::abrirParaComprovanteFiado(&host_, {}, {}, v, Reimpressao::venda); }},
      {"PDV_REPRINT_RECEIPT", [&] { ModalImpressaoExportacao::abrirParaVenda(&host_, v, Reimpressao::balcao); }},
      {"FISCAL_DANFE_REPRINT",
       [&] { ModalImpressaoExportacao::abrirParaDocumentoFiscal(&host_, nfce, e, Reimpressao::danfe, std::nullopt); }},
  };
  // Deletes instead of closing, so that neither the refusal nor the dialog of one step can satisfy
  // the check of the next.
  const auto fechar = [&] {
    QList<QPointer<AppOverlayDialog>> abertos;
    for (auto* o : host_.findChildren<AppOverlayDialog*>()) abertos << o;
    for (const auto& o : abertos) delete o.data();
  };
  const UsuarioModel semNada = usuario({});
  QHash<QString, UsuarioModel> comCodigo;
  // Four cases share three codes, so SALE_REPRINT gets one user that serves both of its cases.
  for (const Caso& c : casos)
    if (!comCodigo.contains(QLatin1String(c.codigo)))
      comCodigo.insert(QLatin1String(c.codigo), usuario({QString::fromLatin1(c.codigo)}));
  // Armed again after the last user is inserted; what is written from here on counts as the
  // program's.
  guarda_.armar(d);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.codigo);
    entrar(semNada);
    c.abre();
    // The right is checked off the UI thread, so the refusal is waited for first; only then does
    // the absence of a dialog mean anything.
    QTRY_VERIFY(popups().join(u'\n').contains(QLatin1String(c.codigo)));
    EXPECT_EQ(dialogo(), nullptr);
    fechar();
    // This user holds that one code and no other, so the dialog opening shows that the code alone
    // is enough.
    entrar(comCodigo.value(QLatin1String(c.codigo)));
    c.abre();
    QTRY_VERIFY(dialogo() != nullptr);
    EXPECT_FALSE(popups().join(u'\n').contains(QLatin1String(c.codigo)));
    fechar();
  }
  entrar(semNada);
  // No reprint origin is passed, and the user is the one without rights: the dialog has to open
  // all the same.
  ModalImpressaoExportacao::abrirParaDocumentoFiscal(&host_, nfce, e, std::nullopt, std::nullopt);
  QTRY_VERIFY(dialogo() != nullptr);
  AuditContext::clear();
}

}  // namespace

namespace {

// The queue's failures: the sale's own copy floats over the counter, whose scan field keeps the
// keys typed next; a closing's stops the screen with its PDF.
TEST_F(ModalImpressaoTest, TheSalesFailedCopyLeavesTheKeyboardToTheCounter) {
  // Stands in for the counter's scan field.
  auto* codigo = new QLineEdit(&host_);
  codigo->show();
  host_.activateWindow();
  // Qt gives keyboard focus only inside an active window, so the test cannot go on without it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host_));
  codigo->setFocus();
  FalhaImpressao venda{QStringLiteral("O cupom da venda 000001 não foi impresso"),
                       QStringLiteral("Nenhuma impressora padrão está configurada no sistema."),
                       {},
                       QStringLiteral("cupom_venda_000001.pdf"),
                       QStringLiteral("CUPOM\nCafe  R$ 7,00\n")};
  // This flag alone decides the form: a floating card for the sale, a dialog for the closing
  // further down.
  venda.daVenda = true;
  AvisoFalhaImpressao::contar(venda);
  // Typed into whatever holds the focus, not into codigo: had the card taken it, the digits would
  // have gone there and the field would be empty.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1002"));
  EXPECT_EQ(codigo->text(), QStringLiteral("1002"));
  EXPECT_EQ(host_.findChild<QDialog*>(QStringLiteral("avisoFalhaImpressao")), nullptr);
  EXPECT_TRUE(popups().join(u'\n').contains(QStringLiteral("Reimprimir Cupom"))) << popups().join(u'\n').toStdString();
  // the card is as tall as its wrapped text at the card's width: no line under the title or cut off
  auto* texto = host_.findChild<QLabel*>(QStringLiteral("toastMessage"));
  ASSERT_NE(texto, nullptr);
  // Runs the pending layout, so the height read next is the final one.
  QApplication::processEvents();
  // heightForWidth() gives the height that the wrapped text needs at this width; a smaller label
  // would cut lines.
  EXPECT_GE(texto->height(), texto->heightForWidth(texto->width()));
  if (auto* titulo = host_.findChild<QLabel*>(QStringLiteral("toastTitle")))
    EXPECT_GE(texto->y(), titulo->geometry().bottom());

  // Copies the failure and clears the flag, so the difference in form cannot come from the rest of
  // the data.
  FalhaImpressao fechamento = venda;
  fechamento.oQue = QStringLiteral("O resumo do fechamento de caixa não foi impresso");
  fechamento.daVenda = false;
  AvisoFalhaImpressao::contar(fechamento);
  // Looked up without a wait: the notice must already exist when contar() returns.
  auto* aviso = host_.findChild<QDialog*>(QStringLiteral("avisoFalhaImpressao"));
  ASSERT_NE(aviso, nullptr);
  EXPECT_NE(aviso->findChild<QPushButton*>(QStringLiteral("abrirPdfImpressao")), nullptr);
}

}  // namespace

// A failed print's PDF may carry a customer's CPF: it goes to a folder of the user's own that
// only the user may enter, under a name nobody can guess and take first; a folder left open to
// others is closed again, and one that is another path's link is refused.
TEST(AvisoFalhaImpressaoPdf, ThePdfGoesToAFolderOnlyItsUserOpensUnderANameNobodyGuesses) {
  // Uses no fixture: the PDF's folder and files need neither a database nor a window.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray cacheAntes = qgetenv("XDG_CACHE_HOME");
  qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toUtf8());
  // A destructor puts the variable back, since a failing ASSERT leaves the test at once and would
  // skip a plain line at the end.
  struct Restaurar {
    QByteArray v;
    ~Restaurar() { qputenv("XDG_CACHE_HOME", v); }
  } restaurar{cacheAntes};
  FalhaImpressao falha;
  falha.pdf = QByteArrayLiteral("%PDF-1.4 CPF 123.456.789-09");
  falha.nomePdf = QStringLiteral("cupom_venda_12.pdf");
  const auto pasta = AvisoFalhaImpressao::pastaDosPdfs();
  ASSERT_TRUE(pasta.has_value());
  // Must hold before going on: the test opens this folder's permissions and later removes it,
  // which must not happen to the user's real cache.
  ASSERT_TRUE(pasta->startsWith(dir.path())) << pasta->toStdString();
  // someone opened it to everybody: the next PDF closes it first
  ASSERT_TRUE(QFile::setPermissions(*pasta, QFileDevice::Permissions(0x7777)));
  // The rights of group and others that 0x7777 grants above, in Qt's own flags and not an octal
  // mode. The owner's are left out, so a result masked with this must be empty.
  const auto outros = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  // The same failure is written twice, so different paths show that the name does not come from
  // the failure alone.
  const auto primeiro = AvisoFalhaImpressao::gravarPdfTemporario(falha);
  const auto segundo = AvisoFalhaImpressao::gravarPdfTemporario(falha);
  ASSERT_TRUE(primeiro && segundo);
  EXPECT_NE(*primeiro, *segundo);
  EXPECT_EQ(QFileInfo(*primeiro).absolutePath(), QFileInfo(*pasta).absoluteFilePath());
  // The given name is split: its stem begins the real one, ".pdf" ends it, and something else
  // stands between.
  EXPECT_FALSE(QFileInfo(*primeiro).fileName() == falha.nomePdf) << "a name known beforehand";
  EXPECT_TRUE(QFileInfo(*primeiro).fileName().startsWith(QStringLiteral("cupom_venda_12")));
  EXPECT_TRUE(QFileInfo(*primeiro).fileName().endsWith(QStringLiteral(".pdf")));
  // The folder was opened to everybody above, so being closed now is the work of the writes.
  EXPECT_EQ(QFileInfo(*pasta).permissions() & outros, QFileDevice::Permissions());
  // The files are checked as well as the folder, each with its permissions and its exact bytes.
  for (const QString& p : {*primeiro, *segundo}) {
    EXPECT_EQ(QFileInfo(p).permissions() & outros, QFileDevice::Permissions()) << p.toStdString();
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), falha.pdf);
  }
  // the folder's place taken by a link elsewhere: no PDF is written through it
  QDir(*pasta).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("alheia"))));
  // The link takes the very path of the folder and points to "alheia", a folder that would accept
  // the file.
  ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("alheia")), *pasta));
  EXPECT_FALSE(AvisoFalhaImpressao::gravarPdfTemporario(falha).has_value());
  // Getting no path back is not enough: the folder behind the link must also have received
  // nothing.
  EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("alheia"))).isEmpty());
}
