#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "models/seguradora_model.h"
#include "repositories/transporte_cadastro.h"

// The cargo insurers (`seguradoras`) with their policies (`seguradora_apolices`). Blocking.
class SeguradoraRepository {
 public:
  explicit SeguradoraRepository(TransporteDependencias deps = {}) : deps_(std::move(deps)) {}

  // Not deleted; active first, then by legal name; each with its policies.
  QList<SeguradoraModel> listar(const std::optional<QString>& busca = std::nullopt) const;
  // The insurer, its policies replaced by the record's, in one transaction.
  SeguradoraModel salvar(const SeguradoraModel& s) const;
  // The insurer and its policies stamped, with one audit event and one outbox entry.
  void excluir(const QString& id) const;

 private:
  TransporteDependencias deps_;
};
