#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

#include "services/printing/print_layout_service.h"

class QWidget;

// The export of listings and the file outputs of the print and export dialog: a table form
// (column titles, rows of texts already formatted, totals) as a ';'-separated spreadsheet
// or an A4 PDF, saved where the user chooses, and the opening of a written file.
class ExportService {
 public:
  struct Listagem {
    QString nomeArquivo;
    QString titulo;
    QStringList colunas;
    QList<QStringList> linhas;
    QList<QPair<QString, QString>> totais;
  };

  static ExportService& instance();

  // The listing screens' export: the "Nenhum Registro" warning for an empty listing, else
  // the print and export dialog (opened without waiting). Defined with the dialog (UI).
  static void exportarListagem(QWidget* tela, const Listagem& listagem);

  // The spreadsheet text (UTF-8 with its byte-order mark): the company, the title with the
  // moment, the totals and the table. Every field is quoted with its quotes doubled, and a
  // text cell that a spreadsheet would run as a formula is neutralised.
  static QByteArray textoPlanilha(const QStringList& colunas, const LinhasImpressao& linhas, const QString& nomeEmpresa,
                                  const ResumoTotais& totais, const QString& titulo, const QDateTime& momento);
  // "clientes_20250305_141522.csv": the base unchanged.
  static QString nomeSugeridoPlanilha(const QString& nomeArquivo, const QDateTime& momento);
  // One quoted field; `celula`: a table cell, guarded against formulas.
  static QString campo(const QString& texto, bool celula);

  // Save dialog then write; nothing when the user cancelled. A write failure throws
  // AppException. UI thread (the save dialog).
  std::optional<QString> gerarESalvarExcel(const QStringList& colunas, const LinhasImpressao& linhas,
                                           const QString& nomeArquivo, const QString& nomeEmpresa,
                                           const ResumoTotais& totais, const QString& titulo) const;
  // Without a context one is resolved from the base and the title (database reads).
  std::optional<QString> gerarESalvarPDF(const QStringList& colunas, const LinhasImpressao& linhas,
                                         const QString& nomeArquivo, const ResumoTotais& totais, const QString& titulo,
                                         const std::optional<PrintDocumentContext>& context = std::nullopt) const;
  // Hands the file to the desktop's opener; false when it did not take it (logged).
  static bool abrirArquivo(const QString& caminho);

  static inline const QString kSemDadosTitulo = QStringLiteral("Nenhum Registro");
  static inline const QString kSemDados = QStringLiteral("Não há dados na listagem atual para exportar.");
};
