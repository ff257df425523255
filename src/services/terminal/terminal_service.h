#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "core/utils/trava.h"
#include "models/computador_model.h"
#include "services/terminal/terminal_impressao.h"

class Database;

// Which terminal of its store this installation is: its device id (kept per machine) and
// the `loja_computadores` row it claimed or registered at start-up, with the telemetry it
// reports. Readers take `computadorAtual` when they need it; `changed` tells a screen that
// shows it.
class TerminalService : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(TerminalService)

 public:
  struct Dependencias {
    // default: the process-wide database
    std::function<std::shared_ptr<Database>()> database;
    // default: the central server's list through the synchronisation
    std::function<QList<QVariantMap>()> terminaisRemotos;
    // default: the per-machine id of the synchronisation (a new one is a UUID v7)
    std::function<QString(const std::shared_ptr<Database>&)> deviceId;
  };

  static TerminalService& instance();
  // Tests build their own, one per simulated computer.
  explicit TerminalService(Dependencias deps = {}, QObject* parent = nullptr);

  // Identifies and claims this computer's row, then calls `done`. Never fails towards the
  // caller: a failure is logged and leaves no current terminal.
  void inicializar(std::function<void()> done);
  void identificar(const QString& empresaId = {});

  std::optional<ComputadorModel> computadorAtual() const;
  std::optional<QString> deviceId() const;
  bool inicializado() const;

  // Reads the current row again (none when it was deleted); without a current terminal,
  // identifies this computer. Failures reach the caller.
  void recarregar();
  bool isEsteComputador(const ComputadorModel& computador) const;
  void setComputadorAtual(std::optional<ComputadorModel> computador);
  // Writes the row; when it is this computer's, it becomes the current one.
  void salvarConfiguracoesTerminal(const ComputadorModel& computador);
  // After a row was written elsewhere (in a transaction of its own): when it is this
  // computer's, it becomes the current one.
  void aplicarComputadorSalvo(const ComputadorModel& computador);
  // Merges the central server's terminal list into the local rows. Never throws.
  void sincronizarTerminaisRemotos();
  // The two halves of it, for screens: the request (a copy that may run on a worker and
  // outlive this service) and the merge of its answer on this service's thread.
  std::function<QList<QVariantMap>()> fonteTerminaisRemotos() const { return deps_.terminaisRemotos; }
  void aplicarTerminaisRemotos(const QList<QVariantMap>& remotos);

  // Makes the settings store's printing getters read this service's current terminal.
  void instalarComoFonteImpressao();
  std::optional<TerminalImpressao> impressaoAtual() const;

  // "pdv loja#1" -> "PDVLOJA1".
  static QString etiquetaHost(const QString& host);

 signals:
  void changed();

 private:
  std::shared_ptr<Database> db() const;
  void atualizarTelemetriaLocal(const QString& host);
  void definirAtual(std::optional<ComputadorModel> c);

  Dependencias deps_;
  mutable Trava mutex_{"terminal_service:mutex_"};
  std::optional<QString> deviceId_;
  std::optional<ComputadorModel> atual_;
  bool inicializado_ = false;
};
