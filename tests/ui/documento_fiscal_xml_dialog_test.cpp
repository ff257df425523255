// The XML dialog of a fiscal document: its texts, the copy and the save to a file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "applied_theme.h"
#include "core/widgets/app_dialog.h"
#include "screens/vendas/documento_fiscal_xml_dialog.h"
#include "screenshot.h"
#include "widgets/button/app_button.h"

namespace {

// Builds a model 65 document in offline contingency. Each XML is optional, and an absent one
// (nullopt) is not the same as one that is present but empty, a difference the second test rests
// on.
FiscalDocumentoModel nfce(std::optional<QString> autorizado, std::optional<QString> envio) {
  FiscalDocumentoModel d;
  d.id = QStringLiteral("doc-1");
  d.modelo = QStringLiteral("65");
  d.numero = 1234;
  d.statusFiscal = StatusDocumentoFiscal::contingencia;
  d.chaveAcesso = QStringLiteral("35260112345678000190650010000012341000012345");
  d.xmlAutorizado = std::move(autorizado);
  d.xmlEnvio = std::move(envio);
  return d;
}

class XmlDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.resize(1000, 760);
    host.show();
  }
  QWidget host;
  AppliedTheme tema;
};

TEST_F(XmlDialogTest, ShowsCopiesAndSavesTheDocumentXml) {
  // The accented letter takes two bytes in UTF-8, so the size in bytes is one more than the number
  // of characters and a dialog counting characters would fail.
  const QString xml = QStringLiteral("<NFe><infNFe Id=\"NFe3526\"><ide><cNF>São Paulo</cNF></ide></infNFe></NFe>");
  QTemporaryDir dir;
  QString pedido;
  // The callback takes the place of the file chooser: it notes the suggested name and answers with
  // a path in the temporary folder. The dialog is held by QPointer because it may delete itself on
  // closing.
  QPointer<AppDialog> d =
      DocumentoFiscalXmlDialog::exibir(&host, nfce(std::nullopt, xml), [&](QWidget*, const QString& nome) {
        pedido = nome;
        return dir.filePath(nome);
      });
  ASSERT_TRUE(d);
  EXPECT_EQ(d->findChild<QLabel*>("xmlInfo")->text(),
            QStringLiteral("Tamanho: %1 bytes • Status: CONTINGÊNCIA OFFLINE").arg(xml.toUtf8().size()));
  EXPECT_EQ(d->findChild<QPlainTextEdit*>("xmlTexto")->toPlainText(), xml);
  saveScreenshot(d, QStringLiteral("documento_fiscal_xml_dialog"));

  QTest::mouseClick(d->findChild<AppButton*>("xmlCopiar"), Qt::LeftButton);
  EXPECT_EQ(QApplication::clipboard()->text(), xml);
  // Waits longer than the button's guard interval before the next click.
  QTest::qWait(AppButton::kGuardMs + 50);
  QTest::mouseClick(d->findChild<AppButton*>("xmlSalvar"), Qt::LeftButton);
  // The suggested name is the access key followed by a suffix for the model, here 65.
  EXPECT_EQ(pedido, QStringLiteral("35260112345678000190650010000012341000012345-nfce.xml"));
  QFile f(dir.filePath(pedido));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(f.readAll()), xml);
  QTest::mouseClick(d->findChild<AppButton*>("xmlFechar"), Qt::LeftButton);
  // Closing may take a few turns of the event loop. This allows about a second (50 times 20 ms)
  // and stops as soon as the dialog is hidden or destroyed.
  for (int i = 0; i < 50 && d && d->isVisible(); ++i) QTest::qWait(20);
  EXPECT_TRUE(!d || !d->isVisible());
}

TEST_F(XmlDialogTest, ADocumentWithoutXmlSaysSo) {
  // an authorised XML, even empty, wins over the one sent
  QPointer<AppDialog> d = DocumentoFiscalXmlDialog::exibir(&host, nfce(QString(), QStringLiteral("<enviado/>")));
  ASSERT_TRUE(d);
  // The empty authorised text counts 0 bytes. Had the dialog fallen back to the sent XML, the size
  // would be that of "<enviado/>".
  EXPECT_TRUE(d->findChild<QLabel*>("xmlInfo")->text().startsWith(QStringLiteral("Tamanho: 0 bytes • Status: ")));
  EXPECT_EQ(d->findChild<QPlainTextEdit*>("xmlTexto")->toPlainText(),
            QStringLiteral("Nenhum conteúdo XML disponível para este documento."));
  d->close();
}

}  // namespace

// "Salvo" only for the whole document on disk: a device that takes the bytes into its
// buffer and then fails the flush (a full disk) is an error, not a success.
TEST_F(XmlDialogTest, ASaveTheDiskRefusesIsReportedAsAnError) {
  // On Linux this device accepts being opened but fails writes with "no space left", which gives a
  // full disk on demand. Elsewhere the test is skipped.
  if (!QFile::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full here";
  int pedidos = 0;
  QPointer<AppDialog> d = DocumentoFiscalXmlDialog::exibir(
      &host, nfce(std::nullopt, QStringLiteral("<NFe/>")), [&pedidos](QWidget*, const QString&) {
        ++pedidos;
        return QStringLiteral("/dev/full");
      });
  ASSERT_TRUE(d);
  QTest::qWait(AppButton::kGuardMs + 50);
  QTest::mouseClick(d->findChild<AppButton*>("xmlSalvar"), Qt::LeftButton);
  QTest::qWait(50);
  // Shows that the save got as far as choosing a file. Without this, the missing success message
  // would prove nothing.
  ASSERT_EQ(pedidos, 1);
  QStringList textos;
  // Looks through the labels of the whole application, since the message may appear outside the
  // dialog.
  for (QWidget* w : QApplication::allWidgets())
    if (auto* l = qobject_cast<QLabel*>(w)) textos << l->text();
  const QString todos = textos.join(QLatin1Char('\n'));
  EXPECT_TRUE(todos.contains(QStringLiteral("Erro ao salvar arquivo XML"))) << todos.toStdString();
  // The error alone is not enough: a success message shown before the flush failed would still
  // mislead the user.
  EXPECT_FALSE(todos.contains(QStringLiteral("salvo com sucesso"))) << todos.toStdString();
  d->close();
}
