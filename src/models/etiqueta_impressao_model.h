#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// What a label print job needs of its template, its items and its record. Stored codes in
// capitals ("THERMAL_ROLL", "PER_LABEL"...); an unknown code reads as the first value.
enum class LabelPaperType { custom, thermalRoll, a4 };
enum class LabelPrinterType { labelPrinter, thermalRoll, a4 };
enum class LabelCutMode { none, perLabel, afterAll };
enum class LabelFeedMode { gapLabel, continuous };
enum class LabelJobStatus { preparing, sent, error };

namespace LabelCodigos {
QString codigo(LabelPaperType v);
QString codigo(LabelPrinterType v);
QString codigo(LabelCutMode v);
QString codigo(LabelFeedMode v);
QString codigo(LabelJobStatus v);
LabelPaperType paperType(const QString& c);
LabelPrinterType printerType(const QString& c);
LabelCutMode cutMode(const QString& c);
LabelFeedMode feedMode(const QString& c);
// "sem corte", "por etiqueta", "ao final" (log lines)
QString rotulo(LabelCutMode v);
}  // namespace LabelCodigos

// A label template, as far as printing reads it (`label_templates`).
struct EtiquetaModeloModel {
  QString id;
  QString name;
  double widthMm = 50;
  double heightMm = 30;
  LabelPaperType paperType = LabelPaperType::custom;
  LabelPrinterType printerType = LabelPrinterType::labelPrinter;
  int columns = 1;
  LabelCutMode cutMode = LabelCutMode::none;
  LabelFeedMode feedMode = LabelFeedMode::gapLabel;
  double gapMm = 3;
};

// One product of a job: how many labels and the product data they show.
struct EtiquetaItemImpressaoModel {
  std::optional<QString> produtoId;
  std::optional<QString> batchItemId;
  int quantidade = 1;
  QVariantMap dados;
};

// One print job (`label_print_jobs` with its `label_print_job_items`).
struct EtiquetaTrabalhoImpressaoModel {
  QString id;
  QString uuid;
  std::optional<QString> batchId;
  QString templateId;
  QString printerName;
  QString printerType;
  int copiesPerLabel = 1;
  LabelJobStatus status = LabelJobStatus::preparing;
  int totalItems = 0;
  int totalLabels = 0;
  QDateTime startedAt;
  std::optional<QDateTime> finishedAt;
  QDateTime createdAt;
  QList<EtiquetaItemImpressaoModel> itens;
};
