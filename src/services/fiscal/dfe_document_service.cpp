/*
 * Exports stored fiscal documents to files the user picks, either one XML or several in a ZIP.
 * Both exports follow the same path: ask for a destination, write the file through gravar, record
 * the export in the fiscal audit, and only then report success. Cancelling the dialog and failing
 * to write both come back as a result with a message and `sucesso` false. The bytes written are
 * the xmlOriginal held in the model, with no conversion.
 */
#include "services/fiscal/dfe_document_service.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QSet>

#include "core/audit/fiscal_audit_service.h"
#include "core/utils/zip_writer.h"
#include "platform/seletor_arquivos.h"

namespace {
// QSaveFile writes to a temporary file and puts it in place only on commit. If opening, writing or
// committing fails, a file already at that path keeps its old content. The exception carries Qt's
// error text, which the exports add to their message.
void gravar(const QString& caminho, const QByteArray& bytes) {
  QSaveFile f(caminho);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
    throw std::runtime_error(f.errorString().toStdString());
}
}  // namespace

DfeDocumentService& DfeDocumentService::instance() {
  static DfeDocumentService s;
  return s;
}

QString DfeDocumentService::nomeSugeridoZip(const QDateTime& agora) {
  // The suggested name follows the user's clock, even when the moment passed in is in UTC.
  const QDateTime t = agora.toLocalTime();
  return QStringLiteral("NFe_Exportacao_") + t.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('_') +
         QString::number(t.time().hour()) + QString::number(t.time().minute()) + QStringLiteral(".zip");
}

// Returns one name per document in the same order, which exportarLoteZip relies on when it pairs
// names and contents by index. The base is the access key, else "nfe_" with the note number, else
// "nfe_" with the position in the list.
QStringList DfeDocumentService::nomesEntradas(const QList<DfeDocumentoModel>& documentos) {
  QStringList nomes;
  QSet<QString> usados;
  for (int i = 0; i < documentos.size(); ++i) {
    const DfeDocumentoModel& d = documentos[i];
    const QString base = d.chaveAcesso && !d.chaveAcesso->isEmpty()
                             ? *d.chaveAcesso
                             : QStringLiteral("nfe_") +
                                   (d.numeroNfe && !d.numeroNfe->isEmpty() ? *d.numeroNfe : QString::number(i));
    // Three documents with key K get K-nfe.xml, K_2-nfe.xml and K_3-nfe.xml: the first keeps the
    // plain name and the counter starts at 2.
    QString nome = base + QStringLiteral("-nfe.xml");
    // two documents of one key (a summary and the full NF-e) must both reach the archive
    for (int n = 2; usados.contains(nome); ++n) nome = base + QStringLiteral("_%1-nfe.xml").arg(n);
    usados.insert(nome);
    nomes << nome;
  }
  return nomes;
}

// `r` starts as a failure and is filled in only at the end, so leaving early never reports
// success.
DfeExportacaoXml DfeDocumentService::exportarXmlIndividual(const DfeDocumentoModel& d) const {
  DfeExportacaoXml r;
  try {
    const QString base = d.chaveAcesso && !d.chaveAcesso->isEmpty() ? *d.chaveAcesso
                         : d.numeroNfe && !d.numeroNfe->isEmpty()    ? *d.numeroNfe
                                                                     : QStringLiteral("nfe");
    const std::optional<QString> caminho = SeletorArquivos::salvarArquivo(
        QStringLiteral("Salvar XML da NF-e"), base + QStringLiteral("-nfe.xml"), QStringLiteral("XML da NF-e (*.xml)"),
        QStringLiteral("xml"));
    // No path means that the user closed the dialog. This is a normal outcome, with its own
    // message and no audit entry.
    if (!caminho) {
      r.mensagem = QStringLiteral("Exportação cancelada pelo usuário.");
      return r;
    }
    // Written before the audit call, so an export that fails on disk is never recorded as SUCESSO.
    gravar(*caminho, d.xmlOriginal);
    FiscalAuditOptions op;
    op.entidadeTipo = QStringLiteral("DFE_DOCUMENTO");
    op.entidadeId = d.id;
    FiscalAuditService::instance().registrar(
        QStringLiteral("EXPORTACAO"),
        QStringLiteral("Arquivo XML exportado a partir do banco para: ") + *caminho + QStringLiteral(" (Chave: ") +
            d.chaveAcesso.value_or(QString()) + QStringLiteral(")."),
        d.empresaId, QStringLiteral("EXPORTAR_XML_INDIVIDUAL"), QStringLiteral("SUCESSO"), op);
    r.filePath = caminho;
    r.mensagem = QStringLiteral("Arquivo XML exportado com sucesso para: ") + *caminho;
    r.sucesso = true;
  } catch (const std::exception& e) {
    // Cleared first, so that a path or flag set before the exception cannot remain beside the
    // error message.
    r = {};
    r.mensagem = QStringLiteral("Erro ao salvar o arquivo XML: ") + QString::fromUtf8(e.what());
  }
  return r;
}

DfeExportacaoZip DfeDocumentService::exportarLoteZip(const QList<DfeDocumentoModel>& documentos,
                                                     const QString& empresaId) const {
  DfeExportacaoZip r;
  // Refused before the dialog opens, so the user is not asked where to save an archive with
  // nothing in it.
  if (documentos.isEmpty()) {
    r.mensagem = QStringLiteral("Nenhum documento selecionado para exportação.");
    return r;
  }
  try {
    // One instant serves both the suggested file name and every entry in the archive, however long
    // the dialog stays open.
    const QDateTime agora = QDateTime::currentDateTime();
    const std::optional<QString> caminho =
        SeletorArquivos::salvarArquivo(QStringLiteral("Salvar XMLs em ZIP"), nomeSugeridoZip(agora),
                                       QStringLiteral("Arquivo Compactado ZIP (*.zip)"), QStringLiteral("zip"));
    if (!caminho) {
      r.mensagem = QStringLiteral("Exportação em lote cancelada pelo usuário.");
      return r;
    }
    ZipWriter zip;
    const QStringList nomes = nomesEntradas(documentos);
    for (int i = 0; i < documentos.size(); ++i) zip.adicionar(nomes[i], documentos[i].xmlOriginal, agora);
    const QByteArray bytes = zip.gerar();
    // An empty result is the sign that the archive could not be built; stopping here avoids
    // replacing the chosen file with an empty one.
    if (bytes.isEmpty()) {
      r.mensagem = QStringLiteral("Falha ao compactar os arquivos no formato ZIP.");
      return r;
    }
    // The archive is complete in memory before the destination is touched, so an error while
    // building it leaves no partial ZIP on disk.
    gravar(*caminho, bytes);
    const int n = static_cast<int>(documentos.size());
    // The whole batch gets a single audit entry, with the count and the path but not the
    // individual keys; it is filed under the `empresaId` passed in, not the one of each document.
    FiscalAuditService::instance().registrar(
        QStringLiteral("EXPORTACAO"),
        QStringLiteral("Lote de %1 documentos exportado em ZIP para: %2.").arg(n).arg(*caminho), empresaId,
        QStringLiteral("EXPORTAR_LOTE_ZIP"), QStringLiteral("SUCESSO"));
    r.sucesso = true;
    r.totalExportados = n;
    r.mensagem = QStringLiteral("Lote de %1 notas fiscais exportado com sucesso em arquivo ZIP!").arg(n);
  } catch (const std::exception& e) {
    r = {};
    r.mensagem = QStringLiteral("Erro ao gerar o arquivo compactado ZIP: ") + QString::fromUtf8(e.what());
  }
  return r;
}
