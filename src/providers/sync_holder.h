#pragma once

#include "providers/app_state_holder.h"
#include "providers/shell_holder_roles.h"

class SyncService;

// The synchronisation as an app-wide holder: follows the process-wide service's state and
// answers the shell's full-synchronisation role (the service itself knows no holders).
class SyncHolder : public AppStateHolder, public SincronizacaoCompleta {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SyncHolder)

 public:
  explicit SyncHolder(SyncService& service, QObject* parent = nullptr);
  ~SyncHolder() override = default;

  SyncService& service() const { return service_; }
  void sincronizarCompleto() override;

 private:
  SyncService& service_;
};
