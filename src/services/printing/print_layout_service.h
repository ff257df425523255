#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

#include "services/printing/print_document_context.h"

// The table form of a document: rows of texts already formatted by the caller (a null text
// is an empty cell) and its totals in the order shown.
using LinhasImpressao = QList<QStringList>;
using ResumoTotais = QList<QPair<QString, QString>>;

// Lays a table out on A4 pages as a PDF: the heading (company, title, filters) and the
// footer (emission, "Página n de N") on every page, the table's header row repeated on each
// page it continues on, and the totals as cards after it. Holds no state.
class PrintLayoutService {
 public:
  static PrintLayoutService& instance();

  // The PDF bytes; nothing is written. Five columns or fewer: portrait; six or more: landscape.
  // Safe on a worker thread.
  QByteArray construirDocumentoA4(const QStringList& colunas, const PrintDocumentContext& contexto,
                                  const LinhasImpressao& linhas, const ResumoTotais& resumo = {}) const;
  // Builds the PDF, asks where to save it and writes it; nothing when the user cancelled.
  // A failure to write throws AppException. UI thread (the save dialog).
  std::optional<QString> gerarESalvarPdfA4(const QStringList& colunas, const PrintDocumentContext& contexto,
                                           const LinhasImpressao& linhas, const ResumoTotais& resumo = {}) const;
  // The save step alone, for bytes built on a worker.
  static std::optional<QString> salvarPdf(const QByteArray& bytes, const QString& nomeSugerido);

  // "Relatório de Vendas / Março" on 5 March 2025 -> "Relatorio_de_Vendas_Marco_05-03-2025.pdf".
  static QString sanitizarNomeArquivo(const QString& nome, const QDateTime& data);

  enum class Alinhamento { esquerda, centro, direita };
  static Alinhamento deduzirAlinhamento(const QString& tituloColuna);
};

// Writes bytes to a file chosen by the user, replacing it; throws AppException on failure.
void gravarArquivoImpressao(const QString& caminho, const QByteArray& bytes);
