#pragma once

#include "repositories/rotas_ativas.h"
#include "repositories/transportadora_repository.h"
#include "repositories/rota_repository.h"
#include "repositories/transportadoras_ativas.h"

// The freight and manifest screens' view of the register: the active, not deleted carriers
// and routes, read from their repositories at each call.
class TransportadorasDoCadastro : public TransportadorasAtivas {
 public:
  explicit TransportadorasDoCadastro(TransporteDependencias deps = {}) : deps_(std::move(deps)) {}
  QList<TransportadoraResumo> listarAtivas() const override;
  bool disponivel() const override { return true; }

 private:
  TransporteDependencias deps_;
};

class RotasDoCadastro : public RotasAtivas {
 public:
  explicit RotasDoCadastro(TransporteDependencias deps = {}) : deps_(std::move(deps)) {}
  QList<RotaResumo> listarAtivas() const override;
  bool disponivel() const override { return true; }

 private:
  TransporteDependencias deps_;
};
