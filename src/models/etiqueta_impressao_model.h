#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "models/etiqueta_modelo_model.h"

enum class LabelJobStatus { preparing, sent, error };

namespace LabelCodigos {
QString codigo(LabelJobStatus v);
}  // namespace LabelCodigos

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
