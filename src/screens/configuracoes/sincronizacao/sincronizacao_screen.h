#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

#include "screens/configuracoes/sincronizacao/sincronizacao_modelo.h"
#include "services/auth/liberacao_do_administrador.h"

class AppButton;
class AppPageHeader;
class AppStatusBadge;
class ConfiguracaoProvider;
class FinanceiroProvider;
class QLabel;
class QLineEdit;
class QFrame;
class QHBoxLayout;
class QListWidget;
class QPushButton;
class QVBoxLayout;
class SincronizacaoConfiguracoesTab;
class SyncService;

// Where a user follows the exchange with the central server, inspects what is queued, sent and
// registered, and drives it: a cycle now, everything again from cursor zero, reprocess or
// discard queued changes, clear the log, the first-load and integrity diagnostics, and the
// settings tab. Each notice of the sync service and of the settings holder redraws the sections
// whose figures changed, and no other; whatever touches the database or the network runs on a worker.
class SincronizacaoScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SincronizacaoScreen)

 public:
  struct Dependencias {
    // Absent: the main layout's holder, else the process-wide service.
    QPointer<SyncService> sync;
    // Absent: the main layout's settings holder (the settings tab needs one).
    QPointer<ConfiguracaoProvider> configuracoes;
    // Absent: the main layout's finance holder (a title's settlements and their reversal).
    QPointer<FinanceiroProvider> financeiro;
    std::function<void()> onVoltar;  // absent: the main layout's back navigation, if any
    // The first-load diagnostic (blocking, run on a worker); absent: over the active database.
    std::function<BootstrapDiagnosticInfo()> diagnosticoBootstrap;
    // The integrity diagnostic's run; absent: the shared one with its dialog.
    std::function<void(QWidget* contexto, std::function<void(bool emAndamento)>)> rodarDiagnostico;
  };

  explicit SincronizacaoScreen(Dependencias deps = {}, QWidget* parent = nullptr);
  ~SincronizacaoScreen() override;

  // --- state ---
  int abaSelecionada() const { return abaSelecionada_; }
  bool diagnosticando() const { return diagnosticando_; }
  bool carregandoAbas() const { return carregandoAbas_; }
  const QList<QVariantMap>& pendencias() const { return pendencias_; }
  const QList<QVariantMap>& dadosEnviados() const { return dadosEnviados_; }
  const QList<QVariantMap>& conflitosCampos() const { return conflitosCampos_; }
  const QList<QVariantMap>& titulosPagosAMaior() const { return titulosAMaior_; }
  const std::optional<BootstrapDiagnosticInfo>& diagnosticoBootstrap() const { return diagnosticoBootstrap_; }
  QString filtroTabela() const { return filtroTabela_; }
  QString moduloSelecionado() const { return moduloSelecionado_; }
  SincronizacaoModelo::Retrato retrato() const;
  SyncService* sync() const { return sync_; }

  // --- what the user can do ---
  void selecionarAba(int indice);
  void verMais();  // the summary's link: tab 0, no reload
  void definirFiltroTabela(const QString& texto);
  void limparFiltroTabela();
  void selecionarModulo(const QString& modulo);
  void sincronizarAgora();
  void baixarTodosOsDados();  // asks first
  // over another company's data, its administrator's release asked then
  void baixarTudoCom(const std::optional<LiberacaoDoAdministrador::Credenciais>& admin);
  void reprocessarPendencia(const QString& id);
  void descartarPendencia(const QString& id);
  // A field both terminals changed, seen: put away (the server's value stays).
  void dispensarConflitoCampo(const QString& id);
  void reprocessarTodas();
  void forcarSincronizacao();
  void limparLogs();
  void exibirDialogBootstrap();
  void exibirDetalhesEntidade(const QString& chave);
  void rodarDiagnosticoCompleto();
  // Reloads the pending and sent lists and the first-load diagnostic on a worker.
  void carregarDadosAbas();

  // The log card's lines as shown, newest first.
  QStringList linhasLogMostradas() const;

 signals:
  // A load of the tab data stored its results.
  void dadosAbasCarregados();
  // An action of the screen on the queue or the cycle ended (`erro` empty when it went well).
  void acaoConcluida(const QString& erro);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void resolverDependencias();
  void aoAbrir();
  void agendarRedesenho();
  void redesenhar();
  // A blocking operation of the service on a worker; then the tab data are reloaded. `ato` (what the
  // user does, in words) makes it the user's act of managing the company's settings: asked first, here,
  // refused on screen with nothing run, and held on the worker while it writes. Empty: the program's
  // own sync, started by whoever sees the screen.
  void executarAcao(std::function<void()> trabalho, bool recarregar = true, const QString& ato = {});

  // header, KPIs, step bar and action card
  AppPageHeader* construirCabecalho();
  void desenharKpis(const SincronizacaoModelo::Retrato& r);
  void desenharEtapasEAcao(const SincronizacaoModelo::Retrato& r);
  void desenharEtapas(const QList<SincronizacaoModelo::Etapa>& lista);
  void desenharAcao(const SincronizacaoModelo::CartaoAcao& a, bool sincronizando);
  // tabs, log and summary
  void desenharAbas(const SincronizacaoModelo::Retrato& r);
  void desenharConteudoAba(const SincronizacaoModelo::Retrato& r);
  void mostrarPagina(QWidget* pagina);
  void desenharLogs(const SincronizacaoModelo::Retrato& r);
  void desenharResumo(const SincronizacaoModelo::Retrato& r);
  QWidget* construirPendencias();
  QWidget* construirFilaPendencias();
  QWidget* construirConflitosCampos();
  QWidget* construirTitulosAMaior();
  // data and tables-by-module tabs
  QWidget* construirAbaTabelas();
  void desenharTabelas(const SincronizacaoModelo::Retrato& r);
  void desenharChips(const QList<SyncEntityDefinition>& entidades);
  void construirLinhasEntidades(const QList<SyncEntityDefinition>& entidades);
  QWidget* construirDadosEnviados();
  QWidget* construirDadosRecebidos();
  QWidget* construirHistorico(const SincronizacaoModelo::Retrato& r);

  Dependencias deps_;
  SyncService* sync_ = nullptr;
  bool aberto_ = false;
  bool redesenhoAgendado_ = false;

  int abaSelecionada_ = 0;
  bool diagnosticando_ = false;
  QList<QVariantMap> pendencias_;
  QList<QVariantMap> dadosEnviados_;
  QList<QVariantMap> conflitosCampos_;  // fields another terminal's edit won
  QList<QVariantMap> titulosAMaior_;    // titles whose settlements on two terminals pass their amount
  std::optional<BootstrapDiagnosticInfo> diagnosticoBootstrap_;
  bool carregandoAbas_ = false;
  QString filtroTabela_;
  QString moduloSelecionado_ = QStringLiteral("TODOS");
  int geracaoCarga_ = 0;

  // sections redrawn in place (the page and its scroll position stay)
  AppButton* botaoDiagnostico_ = nullptr;
  QWidget* kpis_ = nullptr;
  QWidget* etapas_ = nullptr;
  QWidget* acao_ = nullptr;
  QWidget* barraAbas_ = nullptr;
  QWidget* pilhaAbas_ = nullptr;        // one page shown at a time, each at its own height
  QWidget* abaTabelas_ = nullptr;       // tab 0: its search field outlives the redraws
  QWidget* tabelasDinamico_ = nullptr;  // tab 0's chips, header and rows
  QLineEdit* busca_ = nullptr;
  QWidget* botaoLimparBusca_ = nullptr;
  QLabel* contadorTabelas_ = nullptr;
  QWidget* abaDinamica_ = nullptr;  // tabs 1 to 4
  SincronizacaoConfiguracoesTab* abaConfiguracoes_ = nullptr;
  QListWidget* listaLogs_ = nullptr;
  QWidget* resumo_ = nullptr;

  // What each section last drew: a notice that changes none of its figures leaves it as it is
  // (a rebuilt section costs a layout pass of the whole page).
  QString chaveKpis_;
  QString chaveEtapas_;
  QString chaveAcao_;
  QString chaveAbas_;
  QString chaveConteudoAba_;
  QString chaveResumo_;
  QString chaveBotaoDiagnostico_;
  QStringList linhasLogDesenhadas_;
  bool logDesenhado_ = false;
  int geracaoDados_ = 0;  // one more at each load of the tab data

  // tab 0: one row per table, built when the set of tables changes, then updated and shown or
  // hidden by the filter in place
  struct LinhaEntidade {
    QWidget* linha = nullptr;
    QFrame* separador = nullptr;
    QLabel* local = nullptr;
    QLabel* servidor = nullptr;
    QLabel* status = nullptr;
    QLabel* registros = nullptr;
  };
  QList<LinhaEntidade> linhasEntidades_;
  QString chaveEntidades_;
  QWidget* chipsModulos_ = nullptr;
  QString chaveChips_;
  QWidget* linhasTabelas_ = nullptr;
  QWidget* tabelasVazio_ = nullptr;
};
