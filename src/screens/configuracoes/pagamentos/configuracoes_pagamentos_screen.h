#pragma once

#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "models/caixa_model.h"
#include "models/cobranca_online_models.h"
#include "models/pagamento_integracao_model.h"
#include "models/computador_model.h"
#include "models/filial_model.h"
#include "models/pagamento_integracao_log_model.h"
#include "models/pagamento_terminal_model.h"
#include "providers/configuracao_provider.h"
#include "services/payments/tef/tef_adapter_interface.h"

class Database;
class OutboxPort;
class QScrollArea;
class QVBoxLayout;

// A computer a card machine is bound to, of whichever store of the company.
struct VinculoMaquininha {
  QString computadorId;
  QString computador;
  QString loja;
  bool desteComputador = false;
};

// What the payment settings screen holds while it is open. Only "Salvar alterações",
// "Limpar configurações" and the gateway cards (switch, dialog) write anything.
struct ConfiguracoesPagamentosEstado {
  std::optional<QString> empresaId;
  QString nomeLoja;
  std::optional<PagamentoIntegracaoModel> stone;
  std::optional<PagamentoIntegracaoModel> mercadoPago;
  std::optional<PagamentoIntegracaoModel> tef;
  QMap<CobrancaProvedor, CobrancaIntegracaoModel> cobrancas;
  QList<PagamentoTerminalModel> terminais;
  QList<FilialModel> lojas;
  std::optional<FilialModel> loja;
  QList<ComputadorModel> computadores;  // of the selected store, inactive ones included
  QList<PagamentoIntegracaoLogModel> logs;  // the newest requests
  QList<CaixaModel> caixas;                 // the latest cash sessions, for the filter
  // by machine id: the computers that name it and the one its row names, every store's
  QMap<QString, QList<VinculoMaquininha>> vinculos;
  bool carregando = true;
  bool salvando = false;
  bool tefAtivo = true;
  bool stoneAtivo = true;
  bool mercadoPagoAtivo = true;
  bool pointAtivo = true;
  bool mpPixAtivo = true;
  QString padraoDebito = QStringLiteral("NENHUM");
  QString padraoCredito = QStringLiteral("NENHUM");
  QString padraoPix = QStringLiteral("NENHUM");
  QString cobrancaBoleto = QStringLiteral("ASAAS");
  QString cobrancaPix = QStringLiteral("ASAAS");
  QString cobrancaLink = QStringLiteral("ASAAS");
  bool autoGerar = false;
  QString modalidadePadrao = QStringLiteral("BOLETO");
  int diasVencimento = 30;
  bool pagamentoManual = true;
  std::optional<QString> erroCarga;
  // card machines: filter bar
  QString busca;
  QString filtroProvedor = QStringLiteral("TODOS");
  QString filtroStatus = QStringLiteral("TODOS");
  QString filtroCaixa = QStringLiteral("TODOS");
  // provider cards
  bool testandoStone = false;
  bool testandoMp = false;
  bool testandoTef = false;
  bool sincronizandoStone = false;
  bool sincronizandoMp = false;
  std::optional<QString> ultimoTesteStone, ultimoTesteMp, ultimoTesteTef;
  std::optional<QString> ultimaSyncStone, ultimaSyncMp;
  // the outcome of the last test and sync read from their logs: none until one ran
  std::optional<bool> conexaoStone, conexaoMp;
  std::optional<bool> syncOkStone, syncOkMp;
  std::optional<TefIntegrationStatus> tefStatus;
  // the one automatic sync per provider of this screen was started
  bool autoSyncMp = false;
  bool autoSyncStone = false;

  // the company key of the billing rows
  QString empresaCobranca() const;
};

// Payment integrations of the main company: which providers are on, the default provider per
// modality, the online-billing defaults and the billing gateway cards.
class ConfiguracoesPagamentosScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ConfiguracoesPagamentosScreen)

 public:
  struct Pergunta {
    QString titulo;
    QString texto;
    QString confirmar;
  };
  struct Dependencias {
    std::shared_ptr<Database> database;  // empty: the process-wide one
    std::function<void()> onVoltar;      // empty: no previous page
    OutboxPort* outbox = nullptr;         // the card machines' deletions; default: the sync service's
    // default: a confirmation dialog over the screen
    std::function<void(const Pergunta&, std::function<void(bool)>)> perguntar;
    // the settings holder reloaded after a save; absent: the main layout's
    QPointer<ConfiguracaoProvider> configuracoes;
    // the computers register; default: the main layout's terminals page
    std::function<void()> abrirComputadores;
    // a load that takes longer shows the error banner; it goes on and lands later
    std::chrono::milliseconds limiteCarga{6000};
    // runs on the load's worker before it reads (lets a test hold a load back)
    std::function<void()> antesDaCarga;
  };
  explicit ConfiguracoesPagamentosScreen(Dependencias deps, QWidget* parent = nullptr);
  ~ConfiguracoesPagamentosScreen() override;

  const ConfiguracoesPagamentosEstado& estado() const { return e_; }
  ConfiguracoesPagamentosEstado& estadoEditavel() { return e_; }

  void carregarDados();
  // the previous screen: the caller's, or the main window's navigation
  void voltar();
  // The reload once the caller's own handler has returned: a dialog's callback must not wait
  // for it while that dialog's widgets are being replaced.
  void recarregarDepois();
  void salvarAlteracoes();
  void limparConfiguracoes();
  void abrirModalCobrancaOnline(CobrancaProvedor p);
  void alternarCobranca(CobrancaProvedor p, bool ativo);
  void testarCobrancaOnline(CobrancaProvedor p);
  void redesenhar();

  // card machines
  QList<PagamentoTerminalModel> filtrarTerminais() const;
  // The machine is bound to that cash session, or to the computer the session was opened on.
  bool servidaPeloCaixa(const PagamentoTerminalModel& t, const QString& caixaId) const;
  void sincronizarTerminais(PaymentProviderType p, bool silencioso = false);
  // The computers and the machine in one transaction; none frees the machine.
  void vincularTerminalAoPdv(const PagamentoTerminalModel& t, const std::optional<QString>& computadorId);
  void removerTerminal(const QString& id);
  // Another store's computers for the binding; nothing else is reloaded.
  void escolherLoja(const QString& id);
  void testarConexao(PaymentProviderType p);
  void abrirModalStone();
  void abrirModalMercadoPago();
  void abrirModalTef();
  void abrirModalGerenciarPoint(const PagamentoTerminalModel& t);
  // The given request, else the newest one loaded; nothing to show without one.
  void abrirModalDiagnostico(const std::optional<PagamentoIntegracaoLogModel>& log = std::nullopt);
  void abrirModalTodosLogs() { abrirModalDiagnostico(); }
  void abrirComputadoresFiscais();

  static QString mascararMerchant(const std::optional<QString>& codigo);
  // The "Mensagem" cell of a recent request.
  static QString mensagemLog(const PagamentoIntegracaoLogModel& l);

  static QString mascararChave(const std::optional<CobrancaIntegracaoModel>& r);
  static QString modalidadesPadrao(const std::optional<CobrancaIntegracaoModel>& r);
  QString linhaResumo() const;

 private:
  std::shared_ptr<Database> db() const;
  void aplicarCarga(const ConfiguracoesPagamentosEstado& lido);
  void recarregarConfiguracoesDoApp();
  void executarLimpeza();
  void agendarSincronizacaoAutomatica();
  QWidget* secaoGeral();
  QWidget* secaoGateways();
  QWidget* cardCobranca(CobrancaProvedor p);
  QWidget* miniCard(const QString& titulo, const QString& subtitulo, bool valor, std::function<void(bool)> aoMudar);
  QWidget* rodape();
  QWidget* barraFiltros();
  QWidget* secaoProvedores();
  QWidget* cardProvedor(PaymentProviderType p);
  QWidget* secaoTerminais();
  QWidget* linhaTerminal(const PagamentoTerminalModel& t);
  QWidget* secaoLogs();
  PagamentoIntegracaoModel integracaoOuNova(PaymentProviderType p) const;

  Dependencias deps_;
  ConfiguracoesPagamentosEstado e_;
  QMap<CobrancaProvedor, bool> testando_;
  QScrollArea* rolagem_ = nullptr;
  QVBoxLayout* raiz_ = nullptr;
  QWidget* corpo_ = nullptr;
  int geracaoCarga_ = 0;
  int geracaoAplicada_ = 0;
  // A load waits in a local event loop: the replaced page bodies (which may hold the very
  // button whose click is running) are deleted only once no load waits.
  int aguardando_ = 0;
  QList<QPointer<QWidget>> descartados_;
  void descartarAntigos();
};
