#include "repositories/forma_pagamento_repository.h"

#include "core/utils/log.h"

std::optional<int> FormaPagamentoRepository::reenviarTodasUmaVez() {
  Log::info(QStringLiteral("[FormaPagamentoRepository] Reenvio das formas de pagamento indisponível nesta versão."));
  return std::nullopt;
}
