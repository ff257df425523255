#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "services/auth/liberacao_do_administrador.h"
#include "services/sync_service/sync_bootstrap_service.h"

class AppButton;
class AppStateRegistry;
class QLabel;
class QProgressBar;
class QTimer;

enum class BootstrapUiState { emAndamento, concluido, erroConexao, servidorIndisponivel };

// The full-window screen of a terminal's first load for its company: runs the batched
// bootstrap on a worker, shows its progress and three steps, and on success reloads the
// app-wide holders and replaces the whole navigation with the main layout. A failure
// keeps what was received; "Tentar novamente" resumes at the last checkpoint.
class PrimeiroAcessoSyncScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PrimeiroAcessoSyncScreen)

 public:
  struct Dependencies {
    // The application's holders (the logged-in user, the holders reloaded after the load).
    AppStateRegistry* registry = nullptr;
    // The load, run on a worker; default: SyncBootstrapService over the active database.
    std::function<bool(const SyncBootstrapService::ProgressoBootstrap&)> executarBootstrap;
    // The recorded first-load state, read on a worker after a failed run.
    std::function<BootstrapDiagnosticInfo()> diagnostico;
    // What replaces the navigation after success (default: MainLayout, both POS flags off)
    // and what "Voltar ao Login" shows (default: LoginScreen).
    std::function<QWidget*()> criarTelaPrincipal;
    std::function<QWidget*()> criarLogin;
    int atrasoEntradaMs = 1400;
  };

  explicit PrimeiroAcessoSyncScreen(QWidget* parent = nullptr);
  explicit PrimeiroAcessoSyncScreen(Dependencies deps, QWidget* parent = nullptr);
  ~PrimeiroAcessoSyncScreen() override;

  BootstrapUiState estadoUi() const { return estadoUi_; }
  double progresso() const { return progresso_; }
  QString titulo() const { return titulo_; }
  QString mensagem() const { return mensagem_; }
  std::optional<QString> erro() const { return erro_; }
  // 0 pending, 1 running, 2 done; keys "empresa", "sincronizando", "preparando".
  int statusEtapa(const QString& chave) const { return etapasStatus_.value(chave, 0); }
  bool navegando() const { return navegando_; }
  bool executando() const { return executando_; }
  // The percentage shown for a progress: truncated, held within 0..100.
  static int percentual(double progresso);

  // The actions of the screen's buttons.
  void tentarNovamente();
  void voltarAoLogin();
  void concluirEAcessar();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void construir();
  void iniciarBootstrap();
  void aplicarProgresso(const BootstrapProgress& p);
  void atualizarEtapasStatus(const QString& etapa);
  void aoTerminar(bool ok, std::exception_ptr erro);
  void recarregarDadosLocais();
  void falhar(const QString& erro);
  void atualizar();

  Dependencies deps_;
  BootstrapUiState estadoUi_ = BootstrapUiState::emAndamento;
  double progresso_ = 0.05;
  QString titulo_ = QStringLiteral("Iniciando preparação...");
  QString mensagem_ = QStringLiteral("Conectando ao servidor da sua empresa...");
  std::optional<QString> erro_;
  // what the administrator typed for a load over another company's data, for the next run only
  std::shared_ptr<std::optional<LiberacaoDoAdministrador::Credenciais>> administrador_ =
      std::make_shared<std::optional<LiberacaoDoAdministrador::Credenciais>>();
  QHash<QString, int> etapasStatus_{
      {QStringLiteral("empresa"), 1}, {QStringLiteral("sincronizando"), 0}, {QStringLiteral("preparando"), 0}};
  bool navegando_ = false;
  bool executando_ = false;
  bool iniciado_ = false;

  QLabel* tituloCabecalho_ = nullptr;
  QLabel* subtituloCabecalho_ = nullptr;
  QWidget* paginaAndamento_ = nullptr;
  QWidget* paginaSucesso_ = nullptr;
  QWidget* paginaErro_ = nullptr;
  QLabel* tituloProgresso_ = nullptr;
  QLabel* percentual_ = nullptr;
  QProgressBar* barra_ = nullptr;
  QLabel* mensagemProgresso_ = nullptr;
  struct LinhaEtapa {
    QWidget* check = nullptr;
    QWidget* spinner = nullptr;
    QWidget* pendente = nullptr;
    QLabel* texto = nullptr;
  };
  QHash<QString, LinhaEtapa> linhasEtapas_;
  QLabel* detalheErro_ = nullptr;
  QWidget* acoesErro_ = nullptr;
  AppButton* comecar_ = nullptr;
  AppButton* voltarTopo_ = nullptr;
  QTimer* entrada_ = nullptr;
};
