// The print and export dialog of an NFS-e's DANFSe over a real local file: its options and
// title, the thermal print through the printer stand-in, the PDF saved (the stored one, or one
// made for the run) and the e-mail through the local SMTP server, never without its PDF.
#include "widgets/impressao/modal_impressao_exportacao.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "doubles/impressora_fake.h"
#include "doubles/smtp_test_server.h"
#include "screenshot.h"
#include "services/printing/documento_impressao_apoio.h"
#include "services/printing/impressao_service.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/qtry_gtest.h"
#include "support/seletor_arquivos_teste.h"

namespace modal_nfse_teste {

using T = TipoOpcaoImpressao;

// Runs the real dialog on one service note: SetUp() opens a copied database and fills the DPS, the
// company and nfse_, the tests hand abrir() nfse_ or an altered copy, and the outcome is read from
// the dialog, from popups() or from the doubles. The print and SMTP configurations are sources set
// on shared services, so TearDown() takes them back. The dialogs are destroyed before that, while
// what they use is still in place.
class ModalImpressaoNfseTest : public ::testing::Test {
 protected:
  // Declared first and so destroyed last, after the window and the temporary folder.
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    AuditContext::clear();
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    // what the screens write once the test's window shows reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    config_.impressoraNome = QStringLiteral("Termica-80mm");
    config_.nomeEstabelecimento = QStringLiteral("Oficina Tapajós");
    // The lambda reads config_ at each call, so a later change to the field counts; it holds this,
    // hence its removal in TearDown().
    ImpressaoService::instance().definirFonteConfiguracao([this] { return config_; });
    empresa_.id = QStringLiteral("emp-1");
    empresa_.cnpj = QStringLiteral("12ABC34501DE35");
    empresa_.razaoSocial = QStringLiteral("Oficina Tapajós Ltda");
    empresa_.uf = QStringLiteral("PA");
    empresa_.cidade = QStringLiteral("Belém");
    dps_.serie = QStringLiteral("900");
    dps_.numero = 31;
    dps_.competencia = QStringLiteral("2026-03-25");
    dps_.tomadorRazao = QStringLiteral("Padaria Alfa");
    dps_.tomadorEmail = QStringLiteral("cliente@teste.local");
    dps_.codigoTributacaoNacional = QStringLiteral("140201");
    dps_.discriminacaoServico = QStringLiteral("Manutenção de impressora térmica");
    dps_.valorServicoCentavos = dps_.baseCalculoIssCentavos = dps_.valorLiquidoCentavos = 25000;
    nfse_.numeroNfse = 457;
    // Built as 9 + 14 + 26 + 1 = 50 characters around the company's CNPJ, letters included; the
    // number 457 stands in the third piece.
    nfse_.chaveAcesso = QStringLiteral("150140222") + empresa_.cnpj + QStringLiteral("00000000004572603123456789") +
                        QStringLiteral("9");
    nfse_.status = QStringLiteral("AUTORIZADA");
    host_.resize(1300, 860);
    // Shown because dialogo() and popups() filter on isVisible(), which is false for the children
    // of a hidden window.
    host_.show();
  }
  void TearDown() override {
    // Deleting one dialog may delete another that is its child; the QPointer then reads null, and
    // deleting null does nothing.
    QList<QPointer<AppOverlayDialog>> abertos;
    for (auto* d : host_.findChildren<AppOverlayDialog*>()) abertos << d;
    for (const auto& d : abertos) delete d.data();
    ImpressaoService::instance().definirFonteConfiguracao({});
    DocumentoImpressaoApoio::definirFonteSmtp({});
    guarda_.verificar();
    // After the guard's check, and before dir_ removes the folder that holds the database file.
    DatabaseHelper::instance().close();
  }

  // Returns what dialogo() finds once the wait ends, null if no dialog showed, so callers test it
  // before use.
  ModalImpressaoExportacao* abrir(const NfseModel& n) {
    ModalImpressaoExportacao::abrirParaNfse(&host_, dps_, empresa_, n);
    QTRY_VERIFY(dialogo() != nullptr);
    return dialogo();
  }
  ModalImpressaoExportacao* dialogo() {
    for (auto* d : host_.findChildren<ModalImpressaoExportacao*>())
      if (d->isVisible()) return d;
    return nullptr;
  }
  QStringList popups() {
    QStringList r;
    for (auto* d : host_.findChildren<AppOverlayDialog*>()) {
      // The print dialog is an AppOverlayDialog too; its own labels must not pass for messages.
      if (!d->isVisible() || qobject_cast<ModalImpressaoExportacao*>(d)) continue;
      for (auto* l : d->findChildren<QLabel*>()) r << l->text();
    }
    for (auto* l : host_.findChildren<QLabel*>())
      if ((l->objectName() == QLatin1String("toastMessage") || l->objectName() == QLatin1String("toastTitle")) &&
          l->isVisible())
        r << l->text();
    return r;
  }
  // Leaves the print dialog open, so that an e-mail that failed can be tried again on it.
  void fecharPopups() {
    for (auto* p : host_.findChildren<AppOverlayDialog*>())
      if (!qobject_cast<ModalImpressaoExportacao*>(p)) p->close();
  }

  QTemporaryDir dir_;
  QWidget host_;
  ConfiguracaoImpressao config_;
  EmpresaModel empresa_;
  NfseDpsModel dps_;
  NfseModel nfse_;
};

TEST_F(ModalImpressaoNfseTest, AbreNoA4ComTituloEImprimeOCupomNaTermica) {
  auto fake = ImpressoraFake::instalar();
  NfseModel cancelada = nfse_;
  // Only the status differs from nfse_, so the QR code is still expected from nfse_'s key.
  cancelada.status = QStringLiteral("CANCELADA");
  auto* d = abrir(cancelada);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->documento().titulo, QStringLiteral("DANFSe NFS-e nº 000000457"));
  EXPECT_EQ(d->documento().nomeArquivo, QStringLiteral("danfse_000000457"));
  EXPECT_EQ(d->opcaoSelecionada(), T::a4);
  EXPECT_EQ(ModalImpressaoExportacao::opcoesValidas(d->documento()), (QList<T>{T::termica, T::a4, T::pdf, T::email}));
  EXPECT_EQ(d->documento().qrCodeConteudo, NFSeDanfseService::obterUrlQrCodeNacional(nfse_.chaveAcesso));
  EXPECT_TRUE(d->documento().avisoCritico);
  EXPECT_EQ(d->documento().emailDestinatario, QStringLiteral("cliente@teste.local"));
  QTRY_VERIFY(d->impressoraSelecionada().has_value());
  saveScreenshot(d, QStringLiteral("modal_impressao_danfse"));

  d->selecionar(T::termica);
  // A successful run may destroy the dialog as well as hide it; the wait accepts both.
  QPointer<ModalImpressaoExportacao> vivo(d);
  d->executarAcao();
  QTRY_VERIFY(!vivo || !vivo->isVisible());
  ASSERT_EQ(fake->jobs().size(), 1);
  const QByteArray bytes = fake->jobs().first().dados;
  EXPECT_TRUE(bytes.contains("DANFSe - NOTA FISCAL DE SERVICO"));
  EXPECT_TRUE(bytes.contains("Status:                            CANCELADA"));  // 44 columns on 80 mm paper
  // A leftover "<<" would be a markup token such as <<BOLD_ON>> printed as text.
  EXPECT_FALSE(bytes.contains("<<"));
}

TEST_F(ModalImpressaoNfseTest, PdfDoGuardadoOuFeitoNaHoraEEmailSoComOPdf) {
  SeletorArquivosTeste seletor;
  // the stored one differs from what the dialog would make: another verification code
  NfseModel outra = nfse_;
  outra.codigoVerificacao = QStringLiteral("GUARDADO");
  const QByteArray guardado = NFSeDanfseService::instance().gerarDanfsePdf(dps_, empresa_, outra);
  NfseModel comPdf = nfse_;
  comPdf.danfsePdf = guardado;
  // Saves one note's PDF through the dialog and returns the file's bytes, or none if the dialog or
  // the file fails, which makes the caller's check fail.
  const auto salvarPdf = [&](const NfseModel& n, const QString& nome) {
    seletor.resposta = dir_.filePath(nome);
    auto* d = abrir(n);
    EXPECT_TRUE(d);
    if (!d) return QByteArray();
    d->selecionar(T::pdf);
    d->executarAcao();
    [&] { QTRY_VERIFY(popups().contains(QStringLiteral("PDF Salvo com Sucesso!"))); }();
    fecharPopups();
    QFile f(seletor.resposta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  // Equal byte for byte: the stored PDF was written as it is, not made again from the note.
  EXPECT_EQ(salvarPdf(comPdf, QStringLiteral("guardado.pdf")), guardado);
  const QByteArray feito = salvarPdf(nfse_, QStringLiteral("feito.pdf"));
  EXPECT_TRUE(feito.startsWith("%PDF"));
  EXPECT_NE(feito, guardado);
  const QString sugerido = QFileInfo(seletor.pedidos().last().value(QStringLiteral("directory")).toString()).fileName();
  // Eight and six digits follow the number, as in DANFSe_000000457_20260325_142530.pdf.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^DANFSe_000000457_\\d{8}_\\d{6}\\.pdf$")).match(sugerido).hasMatch())
      << sugerido.toStdString();

  // without SMTP and without the PDF: neither sent nor "prepared"
  {
    auto* d = abrir(comPdf);
    ASSERT_TRUE(d);
    d->selecionar(T::email);
    // An empty answer stands for a cancelled save; without this the path of the previous run would
    // still be there.
    seletor.resposta.clear();
    d->executarAcao();
    QTRY_VERIFY(popups().contains(QStringLiteral("E-mail Não Enviado")));
    EXPECT_FALSE(popups().contains(QStringLiteral("Documento PDF Preparado!")));
    fecharPopups();
    // Closed so that the next abrir() cannot find this dialog instead of its own.
    d->close();
  }

  SmtpTestServer smtp({});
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
  auto* d = abrir(comPdf);
  ASSERT_TRUE(d);
  d->selecionar(T::email);
  EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("emailDestinatario"))->text(),
            QStringLiteral("cliente@teste.local"));
  // the save dialog cancelled: no PDF, so no mail, and no word of success
  seletor.resposta.clear();
  d->executarAcao();
  QTRY_VERIFY(popups().contains(QStringLiteral("E-mail Não Enviado")));
  EXPECT_TRUE(smtp.mensagens().isEmpty());
  fecharPopups();

  seletor.resposta = dir_.filePath(QStringLiteral("email.pdf"));
  // The same dialog runs again: after the refusal it keeps its option and its recipient.
  d->executarAcao();
  QTRY_VERIFY_WITH_TIMEOUT(popups().contains(QStringLiteral("E-mail Enviado com Sucesso!")), 20000);
  ASSERT_EQ(smtp.mensagens().size(), 1);
  EXPECT_TRUE(smtp.mensagens().first().rcptTo.first().contains("cliente@teste.local"));
  EXPECT_TRUE(smtp.mensagens().first().data.contains("application/pdf"));
  // The attachment takes the name of the chosen file, not the suggested one.
  EXPECT_TRUE(smtp.mensagens().first().data.contains("email.pdf"));
}

}  // namespace modal_nfse_teste
