#pragma once

#include <QPointer>

#include <functional>

class AppDialog;
class QWidget;
struct SyncHealthReport;

// The integrity diagnostic as the synchronisation screen runs it: on a worker, then the
// result dialog, or an error toast when the local database failed.
namespace SincronizacaoDiagnostico {

// Runs the diagnostic over the active database. `emAndamento(true)` is called at once and
// `emAndamento(false)` when it ended, before the dialog or the toast; nothing is called or
// shown once `contexto` is gone. Each call starts its own run.
void _rodarDiagnosticoCompleto(QWidget* contexto, std::function<void(bool emAndamento)> emAndamento = {});

// Opens the result dialog over `contexto` (modal; a click outside closes it) and returns it.
AppDialog* _exibirDialogDiagnostico(QWidget* contexto, const SyncHealthReport& report);

}  // namespace SincronizacaoDiagnostico
