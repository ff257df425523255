#include "services/devolucoes/reversao_financeira_service.h"

#include "core/app_exception.h"
#include "core/utils/log.h"

ReversaoFinanceiraService::ReversaoFinanceiraService(std::shared_ptr<Database> database)
    : database_(std::move(database)) {}

DevolucaoVendaModel ReversaoFinanceiraService::processarDevolucao(const std::optional<QString>&,
                                                                  const std::optional<QString>&,
                                                                  const DevolucaoVendaModel& devolucao, bool) {
  Log::warn(QStringLiteral("[DEVOLUCAO] Devolução da venda %1 recusada: recurso indisponível nesta versão.")
                .arg(devolucao.vendaId));
  throw AppException(QStringLiteral("Devolução de venda indisponível nesta versão."));
}
