#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "models/etiqueta_impressao_model.h"

class Clock;
class Database;

// The records of label print jobs: a job with its items is stored before it is sent and
// closed with its outcome, which its batch follows.
class EtiquetaTrabalhoRepository {
 public:
  // Over a given database (the process-wide one when null) and clock (the system's when null).
  explicit EtiquetaTrabalhoRepository(std::shared_ptr<Database> database = {}, const Clock* clock = nullptr);

  // The job row (status PREPARING) and one row per item, in one transaction.
  void registrarTentativaJob(const EtiquetaTrabalhoImpressaoModel& job, const std::optional<QString>& batchId) const;
  // SENT or ERROR with the error text, the items alike, and the batch's printed mark.
  void finalizarJob(const QString& jobId, const std::optional<QString>& batchId, bool sucesso,
                    const std::optional<QString>& erro = std::nullopt) const;

 private:
  std::shared_ptr<Database> db() const;
  QString agora() const;

  std::shared_ptr<Database> database_;
  const Clock* clock_;
};
