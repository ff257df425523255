#pragma once

#include "repositories/transporte_cadastro.h"

// The transport repositories' removal and cancellation rules, answered by the operation policy.
class PoliticaExclusaoOperacional : public PoliticaExclusaoTransporte {
 public:
  static PoliticaExclusaoOperacional& padrao();
  std::optional<QString> recusa(DatabaseExecutor& tx, const QString& tabela, const QString& id) override;
};
