#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "models/pagamento_integracao_log_model.h"
#include "models/pagamento_terminal_model.h"

// What a provider's machine listing found. A failure has no machines, its status (408 for a
// time-out, 400 for missing credentials, 0 when no answer came), its text and its log row.
// The listing stores nothing: the caller merges `terminals` into the register.
struct TerminalSyncResult {
  bool success = false;
  int httpStatus = 0;
  QList<PagamentoTerminalModel> terminals;
  std::optional<QString> errorMessage;
  std::optional<PagamentoIntegracaoLogModel> log;
};
