#include "screens/configuracoes/sincronizacao/sincronizacao_diagnostico_dialog.h"

#include "core/widgets/app_dialog.h"
#include "services/sync_service/sync_diagnostic_service.h"

namespace SincronizacaoDiagnostico {

void _rodarDiagnosticoCompleto(QWidget*, std::function<void(bool)> emAndamento) {
  if (emAndamento) emAndamento(false);
}

AppDialog* _exibirDialogDiagnostico(QWidget*, const SyncHealthReport&) { return nullptr; }

}  // namespace SincronizacaoDiagnostico
