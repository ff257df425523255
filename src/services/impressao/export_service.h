#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The listing export (print, PDF, spreadsheet). Least interface until printing lands:
// it checks the listing and reports that the export is not available yet.
class ExportService {
 public:
  struct Listagem {
    QString nomeArquivo;
    QString titulo;
    QStringList colunas;
    QList<QStringList> linhas;
    QList<QPair<QString, QString>> totais;
  };
  enum class Resultado { semDados, indisponivel };

  static ExportService& instance();
  Resultado exportarListagem(const Listagem& listagem);

  static inline const QString kSemDadosTitulo = QStringLiteral("Nenhum Registro");
  static inline const QString kSemDados = QStringLiteral("Não há dados na listagem atual para exportar.");
  static inline const QString kIndisponivel = QStringLiteral("Exportação de listagens indisponível nesta versão.");
};
