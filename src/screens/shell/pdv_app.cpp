#include "screens/shell/pdv_app.h"

#include "core/constants/app_colors.h"
#include "core/database/database_helper.h"
#include "core/navigation/app_leave_guard.h"
#include "core/navigation/app_navigator.h"
#include "core/utils/log.h"
#include "core/widgets/app_theme.h"
#include "platform/host_bridge.h"
#include "providers/app_state_holder.h"
#include "providers/shell_holder_roles.h"
#include "screens/login/fontes_login.h"
#include "screens/login/login_screen.h"
#include "screens/shell/banco_indisponivel_screen.h"
#include "services/update/system_update_service.h"

#include <QMainWindow>
#include <QTimer>

#include <chrono>
#include <utility>

namespace {
const QString kWindowManagerChannel = QString::fromLatin1(HostChannels::kWindowManager);
}

PDVApp::PDVApp(HostBridge* host, Options options)
    : QObject(host ? host->mainWindow() : nullptr), host_(host), options_(std::move(options)) {
  if (!options_.instalarAoFechar) {
    options_.instalarAoFechar = [](std::function<void(bool)> done) {
      SystemUpdateService::instance().instalarAoFechar(std::move(done));
    };
  }
  if (!options_.reabrirBanco) {
    options_.reabrirBanco = []() -> std::optional<LocalDatabaseUnavailable> {
      try {
        DatabaseHelper::instance().retryOpen();
        return std::nullopt;
      } catch (const LocalDatabaseUnavailable& e) {
        return e;
      } catch (const std::exception& e) {
        return LocalDatabaseUnavailable(LocalDatabaseProblem::other, DatabaseHelper::instance().getDatabaseFilePath(),
                                        QStringLiteral("Não foi possível abrir o banco de dados."),
                                        QString::fromUtf8(e.what()));
      }
    };
  }
  registry_ = options_.fabricas ? new AppStateRegistry(*options_.fabricas, this) : new AppStateRegistry(this);
}

// the window owns this object and outlives its handler only while being destroyed, when
// the handler's guard is already empty
PDVApp::~PDVApp() = default;

AppNavigatorView* PDVApp::navigator() const { return navigator_.data(); }

void PDVApp::start() {
  auto* window = host_ ? qobject_cast<QMainWindow*>(host_->mainWindow()) : nullptr;
  if (!window) return;

  // the settings holder drives the theme; every change rebuilds it, the screens stay
  aplicarTema();
  if (auto* cfg = qobject_cast<AppStateHolder*>(registry_->get(HolderId::configuracao)))
    connect(cfg, &AppStateHolder::changed, this, &PDVApp::aplicarTema);
  // what the first screen needs and the data does not, made while the open runs
  if (auto aguardar = std::exchange(options_.aguardarBanco, nullptr)) {
    FontesLogin::preparar();
    if (auto recusa = aguardar()) options_.bancoIndisponivel = std::move(recusa);
  }

  navigator_ = new AppNavigatorView(window);
  window->setCentralWidget(navigator_);
  AppNavigator::install(navigator_);
  // logins opened later (logout, operator switch) find the holders here
  LoginScreen::definirRegistroPadrao(registry_);
  if (options_.bancoIndisponivel) {
    QPointer<PDVApp> self(this);
    BancoIndisponivelScreen::Options bloqueio;
    bloqueio.tentarNovamente = [self]() -> std::optional<LocalDatabaseUnavailable> {
      if (!self) return std::nullopt;
      return self->options_.reabrirBanco();
    };
    bloqueio.aoAbrir = [self] {
      if (!self) return;
      self->options_.bancoIndisponivel.reset();
      self->mostrarLogin();
    };
    bloqueio.sair = [self] {
      if (self) self->onWindowClose();
    };
    navigator_->push(new BancoIndisponivelScreen(*options_.bancoIndisponivel, std::move(bloqueio)),
                     QStringLiteral("/banco-indisponivel"));
  } else {
    mostrarLogin();
  }

  // SQLite's advice for a connection that stays open all day: its statistics now and then, and
  // at the close (a counter's scan look-up chose better with them)
  auto* estatisticas = new QTimer(this);
  estatisticas->setInterval(std::chrono::hours(1));
  connect(estatisticas, &QTimer::timeout, this, [] { DatabaseHelper::instance().otimizarEstatisticas(); });
  estatisticas->start();

  QPointer<PDVApp> self(this);
  host_->setCloseHandler([self] {
    if (self) self->onWindowClose();
    return false;  // the answer comes later; the window stays until then
  });
}

void PDVApp::mostrarLogin() {
  if (!navigator_) return;
  // built inside the navigator: a screen moved into its window afterwards is styled twice
  auto* login = new LoginScreen(options_.modoPdvCaixa, false, navigator_);
  if (navigator_->top()) {
    navigator_->replaceTop(login, QStringLiteral("/login"));
  } else {
    navigator_->push(login, QStringLiteral("/login"));
  }
}

void PDVApp::aplicarTema() {
  auto* cfg = dynamic_cast<AparenciaConfigurada*>(registry_->get(HolderId::configuracao));
  const QColor primaria = cfg ? cfg->corPrimaria() : QColor::fromRgb(AppColors::kDefaultPrimary);
  AppColors::updatePrimaryColor(primaria);
  const AppThemeData theme =
      cfg ? AppTheme::createTheme(primaria, cfg->corSecundaria(), cfg->corFundo(), cfg->corCard(), cfg->corErro(),
                                  cfg->fonteFamilia(), cfg->borderValue())
          : AppTheme::createTheme(primaria, QColor(0x64, 0x74, 0x8B), QColor(0xF8, 0xFA, 0xFC), QColor(Qt::white),
                                  QColor(0xEF, 0x44, 0x44), QStringLiteral("Segoe UI"), 8);
  AppTheme::apply(theme, cfg ? cfg->fatorEscalaFonte() : 1.0);
}

void PDVApp::onWindowClose() {
  if (fechando_ || perguntando_) return;  // one answer per close
  // what the open screens would lose is asked about first; staying keeps the window
  perguntando_ = true;
  QPointer<PDVApp> self(this);
  AppLeaveGuard::confirmAll(
      navigator_,
      [self] {
        if (!self) return;
        self->perguntando_ = false;
        self->fechar();
      },
      [self] {
        if (self) self->perguntando_ = false;
      });
}

void PDVApp::fechar() {
  if (fechando_) return;
  fechando_ = true;
  DatabaseHelper::instance().otimizarEstatisticas();
  QPointer<PDVApp> self(this);
  auto concluir = [self](bool instalando) {
    // delivered after the close event has returned, never inside it
    QTimer::singleShot(0, self, [self, instalando] {
      if (!self || !self->host_) return;
      if (instalando) {
        self->host_->invoke(kWindowManagerChannel, QStringLiteral("hide"), {});
        return;  // the installer takes over; the process stays
      }
      self->host_->invoke(kWindowManagerChannel, QStringLiteral("setPreventClose"),
                          {{QStringLiteral("prevent"), false}});
      self->host_->invoke(kWindowManagerChannel, QStringLiteral("close"), {});
    });
  };
  try {
    options_.instalarAoFechar([concluir](bool started) { concluir(started); });
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[ATUALIZAÇÃO] Instalação ao fechar não realizada: ") + QString::fromUtf8(e.what()));
    concluir(false);
  }
}
