// Saving the stored XML of received documents: one file, or a ZIP that unzip reads back with
// every document under a name of its own.
#include "support/banco_modelo.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/database/database_helper.h"
#include "core/fiscal/emissao_cenario.h"
#include "services/fiscal/dfe_document_service.h"
#include "support/seletor_arquivos_teste.h"

namespace {

// Builds documents in memory, exports them through DfeDocumentService and reads the result back
// with unzip, zipinfo or QFile. The target path comes from the file chooser double:
// seletor_.resposta holds the path the user would pick, and an empty value means the user
// cancelled. Successful exports are also checked by counting audit rows under their operation
// name, which is why the fixture prepares a company first.
DfeDocumentoModel docExport(const std::optional<QString>& chave, const std::optional<QString>& numero,
                            const QByteArray& xml) {
  DfeDocumentoModel d;
  d.empresaId = QStringLiteral("empresa-principal");
  d.chaveAcesso = chave;
  d.numeroNfe = numero;
  d.xmlOriginal = xml;
  d.completar();
  return d;
}

// Returns standard output alone and does not look at the exit code. A program that fails to start
// gives an empty string, which then fails the comparison with the expected content.
QString rodarExport(const QString& programa, const QStringList& args) {
  QProcess p;
  p.start(programa, args);
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

class DfeExportacaoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    emissao_teste::prepararEmpresa(DatabaseHelper::instance().database(), nullptr);  // the audit rows' company
  }
  void TearDown() override { DatabaseHelper::instance().close(); }
  int auditoria(const char* operacao) const {
    return static_cast<int>(DatabaseHelper::instance()
                                .database()
                                ->firstIntValue("SELECT COUNT(*) FROM auditoria_fiscal WHERE operacao = ?",
                                                {QString::fromLatin1(operacao)})
                                .value_or(-1));
  }
  QTemporaryDir dir_;
  SeletorArquivosTeste seletor_;
};

TEST_F(DfeExportacaoTest, ZipHoldsEveryDocumentUnderAUniqueName) {
  const QString chave = QStringLiteral("35261299888777000166550020000456781000045678");
  // Positions 0 and 2 share one key with different XML, and positions 1 and 3 have neither key nor
  // number, so both kinds of name clash are present.
  const QList<DfeDocumentoModel> docs = {docExport(chave, "45678", "<resNFe>resumo</resNFe>"),
                                         docExport(std::nullopt, std::nullopt, "<a>zero</a>"),
                                         docExport(chave, "45678", "<nfeProc>completa</nfeProc>"),
                                         docExport(std::nullopt, std::nullopt, "<a>tres</a>")};
  // A document without a key is named by its zero-based position, hence nfe_1 and nfe_3. The
  // repeated key at position 2 takes the suffix _2, while its first use keeps the plain name.
  EXPECT_EQ(DfeDocumentService::nomesEntradas(docs),
            (QStringList{chave + "-nfe.xml", "nfe_1-nfe.xml", chave + "_2-nfe.xml", "nfe_3-nfe.xml"}));

  seletor_.resposta = dir_.filePath("lote.zip");
  const DfeExportacaoZip r = DfeDocumentService::instance().exportarLoteZip(docs, "empresa-principal");
  ASSERT_TRUE(r.sucesso) << r.mensagem.toStdString();
  EXPECT_EQ(r.totalExportados, 4);
  EXPECT_EQ(r.mensagem, QStringLiteral("Lote de 4 notas fiscais exportado com sucesso em arquivo ZIP!"));
  // Reading both entries of the shared key shows that the second did not overwrite the first.
  EXPECT_EQ(rodarExport("unzip", {"-p", seletor_.resposta, chave + "-nfe.xml"}), "<resNFe>resumo</resNFe>");
  EXPECT_EQ(rodarExport("unzip", {"-p", seletor_.resposta, chave + "_2-nfe.xml"}), "<nfeProc>completa</nfeProc>");
  EXPECT_EQ(rodarExport("unzip", {"-p", seletor_.resposta, "nfe_3-nfe.xml"}), "<a>tres</a>");
  QProcess teste;
  // unzip -t reads every entry and checks its CRC, so exit code 0 covers the document not read by
  // name above.
  teste.start("unzip", {"-tq", seletor_.resposta});
  teste.waitForFinished(30000);
  EXPECT_EQ(teste.exitCode(), 0) << teste.readAllStandardOutput().toStdString();
  EXPECT_TRUE(rodarExport("zipinfo", {seletor_.resposta}).contains("-rw-r--r--"));
  // One audit row for the whole batch, not one per document.
  EXPECT_EQ(auditoria("EXPORTAR_LOTE_ZIP"), 1);

  EXPECT_EQ(DfeDocumentService::instance().exportarLoteZip({}, "empresa-principal").mensagem,
            QStringLiteral("Nenhum documento selecionado para exportação."));
  // An empty path from the chooser is a cancellation, reported with its own message rather than as
  // a write error.
  seletor_.resposta.clear();
  EXPECT_EQ(DfeDocumentService::instance().exportarLoteZip(docs, "empresa-principal").mensagem,
            QStringLiteral("Exportação em lote cancelada pelo usuário."));
  // The date is zero-padded but the time is not: 9:05 becomes "95", the hour 9 followed by the
  // minute 5.
  EXPECT_EQ(DfeDocumentService::nomeSugeridoZip(QDateTime(QDate(2025, 1, 7), QTime(9, 5))),
            "NFe_Exportacao_20250107_95.zip");
}

TEST_F(DfeExportacaoTest, SingleXmlIsWrittenAsStored) {
  // The two escaped bytes are one accented letter in UTF-8. Comparing bytes shows that saving does
  // not re-encode the stored XML.
  const QByteArray xml("<nfeProc>\xc3\xa7</nfeProc>");
  seletor_.resposta = dir_.filePath("nota.xml");
  const DfeExportacaoXml r = DfeDocumentService::instance().exportarXmlIndividual(docExport("3526", "1", xml));
  ASSERT_TRUE(r.sucesso);
  EXPECT_EQ(r.filePath.value_or(""), seletor_.resposta);
  QFile f(seletor_.resposta);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), xml);
  EXPECT_EQ(auditoria("EXPORTAR_XML_INDIVIDUAL"), 1);
  // The folder does not exist, so the file cannot be opened. The failure comes back in the
  // message, not as an exception.
  seletor_.resposta = dir_.filePath("nao-existe/x.xml");
  EXPECT_TRUE(DfeDocumentService::instance().exportarXmlIndividual(docExport("3526", "1", xml))
                  .mensagem.startsWith("Erro ao salvar o arquivo XML: "));
}

}  // namespace
