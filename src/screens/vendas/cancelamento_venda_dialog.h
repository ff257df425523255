#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "models/cancelamento_venda_model.h"
#include "models/usuario_model.h"
#include "models/venda_model.h"
#include "providers/main_layout_holder_roles.h"
#include "services/cancelamento/cancellation_orchestrator.h"

class AppButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;

enum class ModalCancelamentoEtapa { confirmacao, executando, concluido };

// What one confirmation hands to the run.
struct PedidoCancelamentoVenda {
  std::optional<QString> caixaAbertoId;
  CancellationPlan plano;
  QString reasonCode;
  QString reasonDescription;
  UsuarioModel operador;
  std::optional<UsuarioModel> supervisor;
};

// What the dialog reaches outside itself; tests hand their own. Every member left empty
// takes the program's own (the orchestrator, the main layout's holders, the printer).
struct CancelamentoVendaDialogDeps {
  // Both block: the dialog calls them on a worker.
  // outrasFormasEmDinheiro: a card or PIX paid without integration goes back from the drawer
  // (else by the machine's own reversal).
  std::function<CancellationPlan(const QString& vendaId, bool outrasFormasEmDinheiro)> montarPlano;
  std::function<CancelamentoVendaModel(const PedidoCancelamentoVenda&, const CancellationOrchestrator::Ouvinte&)>
      executar;
  std::function<std::optional<UsuarioDoTerminal>()> usuarioAtual;
  std::function<bool(const QString& usuarioId, const QString& acao)> temPermissaoAcao;
  // Past the right, what the writer would still refuse the user alone (the refund ceiling).
  std::function<std::optional<QString>(const CancellationPlan&)> recusaDoPlano;
  // Asks a supervisor; `done` gets the approving user, or none.
  std::function<void(QWidget* contexto, const QString& mensagem, const QString& titulo, const QString& acao,
                     std::function<void(std::optional<UsuarioDoTerminal>)> done)>
      pedirSupervisor;
  std::function<std::optional<QString>()> caixaAbertoId;
  // The till and session of a drawer, as the dialog names the one that pays a cash refund.
  std::function<QString(const QString& caixaId)> rotuloGaveta;
  // Blocking, on a worker: prints the receipt and answers whether the printer finished it.
  std::function<bool(const CancelamentoVendaModel&, const VendaModel&)> imprimirComprovante;
  // The reloads after a cancellation (cash session, products, sales, returns).
  std::function<void()> recarregar;
};

// The one screen through which a finished sale is cancelled: the plan, the reason, the
// operator's right or a supervisor's authorisation, the run step by step with its live
// log, and the result with the internal receipt.
class ModalCancelamentoVendaDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ModalCancelamentoVendaDialog)

 public:
  static const QStringList& motivos();
  static QString rotuloTipo(TipoEtapaCancelamentoVenda tipo);
  static QString rotuloStatus(StatusEtapaCancelamentoVenda status);

  // Shows the dialog over `context`; `concluido` gets true when the operator leaves
  // through "Voltar ao PDV", false when it was closed otherwise.
  static ModalCancelamentoVendaDialog* abrir(QWidget* context, const VendaModel& venda,
                                             std::function<void(bool)> concluido = {},
                                             CancelamentoVendaDialogDeps deps = {});
  ~ModalCancelamentoVendaDialog() override;

  ModalCancelamentoEtapa etapa() const { return etapa_; }
  bool carregando() const { return carregando_; }
  bool executando() const { return executando_; }
  const QString& erroCarregamento() const { return erroCarregamento_; }
  const std::optional<CancellationPlan>& plano() const { return plano_; }
  const std::optional<CancelamentoVendaModel>& ultimoRegistro() const { return registro_; }
  const std::optional<UsuarioModel>& supervisor() const { return supervisor_; }
  const QList<CancellationLogEntry>& logs() const { return logs_; }

  void escolherMotivo(const QString& motivo);
  void definirDescricao(const QString& descricao);
  // How a card or PIX paid without integration goes back: from the drawer, or (the default) by
  // the machine's own reversal. The plan is built again for the choice.
  void escolherDevolucaoEmDinheiro(bool emDinheiro);
  bool devolucaoEmDinheiro() const { return outrasEmDinheiro_; }
  void confirmar();
  void carregarPlano();
  void imprimir();
  void voltarAoPdv();
  void fechar();

 protected:
  void reject() override;

 private:
  ModalCancelamentoVendaDialog(QWidget* context, const VendaModel& venda, std::function<void(bool)> concluido,
                               CancelamentoVendaDialogDeps deps);
  void completarDeps(QWidget* contexto);
  void iniciarExecucao(const UsuarioModel& operador);
  void receberEvento(const CancellationProgressEvent& evento);
  void redesenhar();
  QWidget* cabecalho();
  QWidget* corpo();
  QWidget* rodape();
  QWidget* vistaConfirmacao();
  QWidget* vistaProgresso();
  QWidget* vistaResultado();
  QWidget* vistaErro();
  void encerrar(bool resultado);

  VendaModel venda_;
  std::function<void(bool)> concluido_;
  CancelamentoVendaDialogDeps deps_;
  ModalCancelamentoEtapa etapa_ = ModalCancelamentoEtapa::confirmacao;
  std::optional<CancellationPlan> plano_;
  bool carregando_ = true;
  QString erroCarregamento_;
  QString motivo_;
  QString descricao_;
  bool outrasEmDinheiro_ = false;
  bool executando_ = false;
  std::optional<CancelamentoVendaModel> registro_;
  std::optional<CancelamentoVendaEtapaModel> etapaAtual_;
  QList<CancellationLogEntry> logs_;
  std::optional<UsuarioModel> supervisor_;
  QString falhaExecucao_;  // a run that failed before its first event
  bool encerrado_ = false;
  // cleared when the dialog goes: the run stops at its next event
  std::shared_ptr<std::atomic<bool>> ouvindo_;
  QVBoxLayout* raiz_ = nullptr;
  QScrollArea* log_ = nullptr;
};

// The sale detail's entry: opens the dialog and, however it closes (Esc included), hands
// `aoEncerrar` whether the operator left through "Voltar ao PDV" (the dialog itself reloads the
// lists), while the page is still there.
void abrirCancelamentoDaPagina(QWidget* pagina, const VendaModel& venda, std::function<void(bool)> aoEncerrar,
                               CancelamentoVendaDialogDeps deps = {});
