#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "models/veiculo_model.h"
#include "repositories/transporte_cadastro.h"

// The fleet (`veiculos`). Blocking; database errors reach the caller.
class VeiculoRepository {
 public:
  explicit VeiculoRepository(TransporteDependencias deps = {}) : deps_(std::move(deps)) {}

  // Not deleted (inactive included); active first, then by plate. filtroTracao true: traction
  // only; false: every other kind.
  QList<VeiculoModel> listar(std::optional<bool> filtroTracao = std::nullopt,
                             const std::optional<QString>& busca = std::nullopt) const;
  VeiculoModel salvar(const VeiculoModel& v) const;
  void excluir(const QString& id) const;

 private:
  TransporteDependencias deps_;
};
