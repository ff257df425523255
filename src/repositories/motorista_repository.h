#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "models/motorista_model.h"
#include "repositories/transporte_cadastro.h"

// The drivers (`motoristas`). Blocking; database errors reach the caller.
class MotoristaRepository {
 public:
  explicit MotoristaRepository(TransporteDependencias deps = {}) : deps_(std::move(deps)) {}

  // Not deleted; active first, then by name; the search matches name, CNH and, with digits, CPF.
  QList<MotoristaModel> listar(std::optional<bool> ativo = std::nullopt,
                               const std::optional<QString>& busca = std::nullopt) const;
  MotoristaModel salvar(const MotoristaModel& m) const;
  void excluir(const QString& id) const;

 private:
  TransporteDependencias deps_;
};
