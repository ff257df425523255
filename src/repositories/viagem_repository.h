#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "models/viagem_model.h"
#include "repositories/transporte_cadastro.h"

// The trips (`viagens`) with their documents and driver links. Blocking; database errors
// reach the caller. Nothing here is queued for synchronisation: its scan picks the rows up.
class ViagemRepository {
 public:
  explicit ViagemRepository(TransporteDependencias deps = {}) : deps_(std::move(deps)) {}

  // Highest number first, cancelled trips included, each with documents and drivers.
  QList<ViagemModel> listar(const std::optional<QString>& busca = std::nullopt,
                            const std::optional<ViagemStatus>& status = std::nullopt) const;
  // Trip, documents and driver links in one transaction; a repeated driver fails it whole.
  // A new trip without a number takes its company's next one. Returns the record as stored.
  ViagemModel salvar(const ViagemModel& viagem, const QStringList& motoristaIds = {}) const;
  // Cancels (soft-deletes) the trip with its audit event; the operation policy refuses
  // trips under way or closed (OperationPolicyViolationException, nothing written).
  void excluir(const QString& id) const;
  // Closes the trip with its real arrival now.
  void atualizarStatus(const QString& id) const;

 private:
  TransporteDependencias deps_;
};
