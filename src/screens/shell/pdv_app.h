#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

#include "core/database/local_database_check.h"
#include "providers/app_state_registry.h"

class HostBridge;
class AppNavigatorView;

// The application: owns the app-wide holders, builds the theme from the settings, opens
// the login as first screen and intercepts the closing of the main window so that a
// downloaded update can be installed on exit.
class PDVApp : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PDVApp)

 public:
  struct Options {
    bool modoPdvCaixa = false;
    // Answers whether the installer was started; default: SystemUpdateService.
    std::function<void(std::function<void(bool)>)> instalarAoFechar;
    // Holder factories; default: those of every landed feature.
    std::optional<std::array<AppStateRegistry::Factory, kHolderCount>> fabricas;
    // The local database was refused at start-up: the blocking screen comes instead of the
    // login, until a new attempt opens it.
    std::optional<LocalDatabaseUnavailable> bancoIndisponivel;
    // The new attempt; default: DatabaseHelper::retryOpen. Answers the refusal, or none.
    std::function<std::optional<LocalDatabaseUnavailable>()> reabrirBanco;
    // The start-up's open of the local database, still running: waited for once the theme is
    // applied and the login's fonts are made, before the first screen is chosen. Answers the
    // refusal (which then stands for bancoIndisponivel), or none.
    std::function<std::optional<LocalDatabaseUnavailable>()> aguardarBanco;
  };

  // Lives as long as the main window (its parent).
  PDVApp(HostBridge* host, Options options);
  ~PDVApp() override;

  // Builds the application inside the main window.
  void start();

  bool modoPdvCaixa() const { return options_.modoPdvCaixa; }
  AppStateRegistry& registry() { return *registry_; }
  AppNavigatorView* navigator() const;

  // Closing the main window while closing is intercepted: the open screens that would lose
  // work ask first.
  void onWindowClose();

 private:
  void aplicarTema();
  void mostrarLogin();
  void fechar();

  HostBridge* host_;
  Options options_;
  AppStateRegistry* registry_ = nullptr;
  QPointer<AppNavigatorView> navigator_;
  bool fechando_ = false;
  bool perguntando_ = false;
};
