#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "models/rota_model.h"
#include "repositories/transporte_cadastro.h"

// The routes (`rotas`) with their ordered path of states (`rota_percurso`). Blocking.
class RotaRepository {
 public:
  explicit RotaRepository(TransporteDependencias deps = {}) : deps_(std::move(deps)) {}

  // Not deleted; active first, then by name; each with its path in order.
  QList<RotaModel> listar(std::optional<bool> apenasAtivos = std::nullopt,
                          const std::optional<QString>& busca = std::nullopt) const;
  // The route and its path, rewritten in one transaction.
  RotaModel salvar(const RotaModel& rota) const;
  void excluir(const QString& id) const;

 private:
  TransporteDependencias deps_;
};
