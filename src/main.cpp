#include "main.h"

#include "core/database/abertura_antecipada.h"
#include "core/database/database_helper.h"
#include "core/database/server_database_opener.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/startup/fontes_partida.h"
#include "core/startup/memoria_partida.h"
#include "core/startup/startup_switches.h"
#include "core/startup/traducoes_qt.h"
#include "core/storage/app_storage_service.h"
#include "core/storage/owner_only.h"
#include "core/utils/app_info.h"
#include "core/utils/log.h"
#include "core/utils/sanitizador_log.h"
#include "core/widgets/roda_com_foco.h"
#include "core/widgets/rotulos_texto_simples.h"
#include "platform/host_bridge.h"
#include "platform/seletor_arquivos.h"
#include "screens/compras/compras_telas.h"
#include "screens/installer/balcora_installer_app.h"
#include "screens/shell/app_restart_service.h"
#include "screens/shell/pdv_app.h"
#include "screens/vendas/cancelamento_venda_dialog.h"
#include "services/fiscal/fiscal_tabelas_update_service.h"
#include "services/labels/etiqueta_render_service.h"
#include "services/payments/pagamento_hub_service.h"
#include "services/printing/impressao_service.h"
#include "services/sound/pdv_sound_service.h"
#include "services/sync_service/produto_midia_sync_service.h"
#include "services/update/system_update_service.h"
#include "widgets/impressao/aviso_falha_impressao.h"
#include "widgets/origin/origin_reference_banner.h"

#include <QApplication>
#include <QDate>
#include <QLocale>
#include <QMainWindow>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>
#include <utility>

namespace AppEntry {
namespace {

std::function<void(const QStringList&)>& argumentsHook() {
  static std::function<void(const QStringList&)> hook;
  return hook;
}

QString describe(const std::exception& e) {
  if (const auto* app = dynamic_cast<const AppException*>(&e)) return app->mensagem();
  return QString::fromUtf8(e.what());
}

const QString kWm = QString::fromLatin1(HostChannels::kWindowManager);

bool wm(HostBridge* host, const QString& method, const QVariantMap& args = {}) {
  bool ok = false;
  host->invoke(kWm, method, args, &ok);
  return ok;
}

// The launcher's plug-ins the module relies on: file picking and the window manager.
// A missing one is reported and start-up goes on.
void checkPlatformFacilities(HostBridge* host) {
  const struct {
    const char* channel;
    const char* probe;
    const char* nome;
  } facilities[] = {{HostChannels::kScreen, "primaryScreen", "consulta de telas"},
                    {HostChannels::kWindowManager, "isVisible", "gerenciador de janela"}};
  for (const auto& f : facilities) {
    bool ok = false;
    host->invoke(QString::fromLatin1(f.channel), QString::fromLatin1(f.probe), {}, &ok);
    if (!ok)
      Log::warn(QStringLiteral("[main] Recurso da plataforma indisponível (%1): canal %2 não respondeu.")
                    .arg(QLatin1String(f.nome), QLatin1String(f.channel)));
  }
}

void loadDateFormatting() {
  try {
    const QLocale ptBr(QStringLiteral("pt_BR"));
    if (ptBr.language() != QLocale::Portuguese || ptBr.territory() != QLocale::Brazil)
      throw std::runtime_error("dados de localidade pt_BR ausentes");
    // touch the month names so a broken locale fails here and not inside a screen
    if (ptBr.monthName(1).isEmpty()) throw std::runtime_error("nomes de meses pt_BR ausentes");
  } catch (const std::exception& e) {
    Log::error(QStringLiteral("[main] Erro ao inicializar date formatting pt_BR: ") + describe(e));
  }
}

void startInstaller(HostBridge* host, QMainWindow* window) {
  wm(host, QStringLiteral("setSize"), {{QStringLiteral("width"), 1060}, {QStringLiteral("height"), 710}});
  wm(host, QStringLiteral("center"));
  window->setCentralWidget(new BalcoraInstallerApp);
  QTimer::singleShot(0, window, [host] {
    wm(host, QStringLiteral("setTitle"), {{QStringLiteral("title"), QStringLiteral("Instalador - Balcora")}});
    wm(host, QStringLiteral("show"));
    wm(host, QStringLiteral("focus"));
  });
}

}  // namespace

void setArgumentsHook(std::function<void(const QStringList&)> hook) { argumentsHook() = std::move(hook); }

void depoisDoPrimeiroQuadro(QWidget* janela, std::function<void()> fazer, int limiteMs) {
  class Vigia final : public QObject {
   public:
    // the application's: it outlives a window closed before its first frame
    Vigia(QWidget* janela, std::function<void()> fazer) : QObject(qApp), janela_(janela), fazer_(std::move(fazer)) {}
    void disparar() {
      if (!fazer_) return;
      qApp->removeEventFilter(this);
      // queued: after the frame being painted, not inside it
      QTimer::singleShot(0, qApp, std::exchange(fazer_, nullptr));
      deleteLater();
    }

   protected:
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Paint && janela_ && o->isWidgetType() &&
          (o == janela_ || janela_->isAncestorOf(static_cast<QWidget*>(o))))
        disparar();
      return false;
    }

   private:
    QPointer<QWidget> janela_;
    std::function<void()> fazer_;
  };
  auto* vigia = new Vigia(janela, std::move(fazer));
  qApp->installEventFilter(vigia);
  QTimer::singleShot(limiteMs, vigia, [vigia] { vigia->disparar(); });
}

int run(HostBridge* host, const QStringList& arguments) {
  if (auto& hook = argumentsHook()) hook(arguments);
  if (!host || !qApp) return 1;
  auto* window = qobject_cast<QMainWindow*>(host->mainWindow());
  if (!window) return 1;
  FontesPartida::prepararEmSegundoPlano();
  // the log's masking patterns are compiled for its first line, which the data file's open
  // writes on this thread: a worker compiles them meanwhile
  (void)QtConcurrent::run([] { (void)SanitizadorLog::limpar(QStringLiteral(" ")); });
  checkPlatformFacilities(host);
  RotulosTextoSimples::instalar(qApp);
  SeletorArquivos::definirHost(host);
  AppRestartService::definirHost(host);
  // the label dispatch renders thermal labels with it
  EtiquetaRenderService::definir(std::make_shared<EtiquetaRenderService>());

  // SQLite is linked in; opening an in-memory database proves the engine answers
  try {
    SqliteDatabase::open(QStringLiteral(":memory:"))->close();
  } catch (const std::exception& e) {
    Log::error(QStringLiteral("[main] SQLite indisponível: ") + describe(e));
  }
  loadDateFormatting();
  TraducoesQt::carregar();
  RodaSomenteComFoco::instalar(qApp);

  const StartupSwitches switches = StartupSwitches::parse(arguments);
  if (switches.installer) {
    startInstaller(host, window);
    return 0;
  }

  SystemUpdateService::instance().verificarPosAtualizacao(arguments);
  FiscalTabelasUpdateService::instance().inicializar();
  // a receipt or closing print that failed on its worker is told on the screen, not only logged
  ImpressaoService::instance().definirAvisoFalha(&AvisoFalhaImpressao::contar);

  // the per-machine store holds the protection passphrase, the data folders everything
  // else: earlier versions left them open to every account (also with a server engine)
  OwnerOnly::restrictMachineStore();
  try {
    AppStorageService::instance().getBaseDirPath();
  } catch (const std::exception& e) {
    Log::error(QStringLiteral("[main] Pasta de dados indisponível: ") + describe(e));
  }

  // the local file opens on a thread of its own while the application applies its theme and makes
  // the login's fonts; a server engine opens at the join, on this thread (its manager lives here)
  std::shared_ptr<AberturaAntecipada> abertura;
  if (ServerDatabaseOpener::activeEngine() == DatabaseType::sqlite) abertura = std::make_shared<AberturaAntecipada>();
  auto aguardarBanco = [abertura]() -> std::optional<LocalDatabaseUnavailable> {
    try {
      if (abertura)
        abertura->aguardar();
      else
        DatabaseHelper::instance().database();
    } catch (const LocalDatabaseUnavailable& e) {
      // a blocking screen instead of the login: no company set-up on top of unreachable data
      Log::error(QStringLiteral("[main] Erro ao inicializar banco local na partida: ") + e.logText());
      return e;
    } catch (const std::exception& e) {
      // a server engine reports itself in its screens
      Log::error(QStringLiteral("[main] Erro ao inicializar banco local na partida: ") + describe(e));
    }
    return std::nullopt;
  };

  // after the start-up's own open: the update service's reads must not be the ones that open the file;
  // and after the login's first frame, which neither its reads nor its check (the HTTP client with its
  // TLS and name libraries, loaded on its first call) have to wait for
  // once the start's workers (fonts, fiscal tables, the update check) are done, their freed pages go back
  depoisDoPrimeiroQuadro(window, [] {
    SystemUpdateService::instance().inicializar();
    MemoriaPartida::devolverQuandoOcioso(QThreadPool::globalInstance());
  });

  // product pictures come from the central server through the synchronisation's media service
  ProdutoMidiaDownloader::setInstance(&ProdutoMidiaSyncService::instance());
  PdvSoundService::instance().inicializar(
      [](const QString& error) { Log::error(QStringLiteral("[main] Erro ao inicializar PdvSoundService: ") + error); });
  wm(host, QStringLiteral("setMinimumSize"), {{QStringLiteral("width"), 1024}, {QStringLiteral("height"), 700}});
  wm(host, QStringLiteral("center"));
  QTimer::singleShot(0, window, [host] {
    wm(host, QStringLiteral("setTitle"), {{QStringLiteral("title"), AppInfo::productName()}});
    wm(host, QStringLiteral("show"));
    wm(host, QStringLiteral("maximize"));
    wm(host, QStringLiteral("focus"));
    wm(host, QStringLiteral("setPreventClose"), {{QStringLiteral("prevent"), true}});
  });

  // the origin banner (a kit widget) opens a sale's cancellation through this screen
  OriginReferenceBanner::definirFontesVenda(
      {{}, [](QWidget* context, const VendaModel& venda, std::function<void(bool)> done) {
         ModalCancelamentoVendaDialog::abrir(context, venda, std::move(done));
       }});

  // the origin banner opens a purchase order's detail through the purchasing screens
  ligarPedidoCompraAoBanner();

  PDVApp::Options options;
  options.modoPdvCaixa = switches.modoPdvCaixa;
  options.aguardarBanco = std::move(aguardarBanco);
  auto* app = new PDVApp(host, std::move(options));
  app->start();

  // reads the data: after the application's join
  try {
    PagamentoHubService::instance().reconciliarTransacoesPendentesNaInicializacao();
  } catch (...) {
    // reconciliation runs again at the next start
  }
  return 0;
}

}  // namespace AppEntry
