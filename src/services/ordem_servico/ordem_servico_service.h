#pragma once

#include <QString>

#include "repositories/ordem_servico_repository.h"

// The work orders' writes as their screens make them: each asks the right of the user as stored
// now and holds it while the order is written. A work order is a sale registered outside the
// counter, so it asks what registering one asks.
class OrdemServicoService {
 public:
  explicit OrdemServicoService(OrdemServicoRepository::Dependencias dependencias);

  // OrdemServicoRepository::salvar in the act: the number stored.
  qint64 salvar(const OrdemServicoModel& ordem) const;
  // OrdemServicoRepository::excluir in the act.
  void excluir(const QString& id) const;

 private:
  OrdemServicoRepository::Dependencias deps_;
};
