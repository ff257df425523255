#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "models/dfe_documento_model.h"

class QDateTime;

struct DfeExportacaoXml {
  std::optional<QString> filePath;
  QString mensagem;
  bool sucesso = false;
};
struct DfeExportacaoZip {
  QString mensagem;
  bool sucesso = false;
  int totalExportados = 0;
};

// Saves the stored XML of received documents, one file or a ZIP of them, where the user
// chooses (the platform's save dialog), with a fiscal audit row each. UI thread; never throws.
class DfeDocumentService {
 public:
  static DfeDocumentService& instance();

  DfeExportacaoXml exportarXmlIndividual(const DfeDocumentoModel& documento) const;
  DfeExportacaoZip exportarLoteZip(const QList<DfeDocumentoModel>& documentos, const QString& empresaId) const;

  // "NFe_Exportacao_20250107_95.zip" at 09:05.
  static QString nomeSugeridoZip(const QDateTime& agora);
  // Entry names in order, a repeated one made unique ("..._2-nfe.xml").
  static QStringList nomesEntradas(const QList<DfeDocumentoModel>& documentos);

 private:
  DfeDocumentService() = default;
};
