#pragma once

// One card (or machine-shown PIX) charge at an integrated card machine: the machine is
// chosen, the charge sent through the payment hub and followed through the tracking
// service until the provider answers. Answers the current transaction once when it closes
// (or none when no charge was ever made); the opener binds only an approved one, and a
// charge still pending stays with the tracking service. Writes nothing itself.
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "models/pagamento_terminal_model.h"
#include "models/pagamento_transacao_model.h"
#include "platform/impressoras/impressora_backend.h"

class AppButton;
class Clock;
class PagamentoAcompanhamentoService;
class QScrollArea;
class QVBoxLayout;

class PagamentoIntegradoDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PagamentoIntegradoDialog)

 public:
  enum class Fluxo { initial, processing, approved, failed };

  struct Entrada {
    QString titulo;
    QString tipoPagamento;
    qint64 valorCentavos = 0;
    std::optional<QString> caixaId;
    std::optional<QString> vendaId;
    QString empresaId;                     // the sale's company: only its machines and its accounts
    std::optional<ContaDaCobranca> conta;  // the table's or comanda's account being received
  };

  // Empty members are the program's own (the hub and the tracking service). The blocking
  // ones (listar, resolver, cobrar, imprimir) run on a worker.
  struct Portas {
    std::function<QList<PagamentoTerminalModel>(const QString& tipo)> listar;
    std::function<std::optional<PagamentoTerminalModel>(const QString& caixa, const QString& tipo)> resolver;
    std::function<PagamentoTransacaoModel(qint64 valor, std::function<void(QString)> status, const QString& tipo,
                                          const std::optional<QString>& venda, const PagamentoTerminalModel& t)>
        cobrar;
    std::function<std::optional<PagamentoTransacaoModel>(const QString& venda)> naoResolvida;
    std::function<void(const PagamentoTransacaoModel&, std::function<void(bool)>)> cancelar;
    // Puts an attempt back under the tracking's polling.
    std::function<void(const PagamentoTransacaoModel&)> seguir;
    std::function<void(const PagamentoTransacaoModel&, std::function<void(PagamentoTransacaoModel)>)> verificar;
    // autorizador: the supervisor who released it for an operator without the right, else empty.
    std::function<PagamentoTransacaoModel(bool aprovar, const QString& comprovante, const QString& justificativa,
                                          const QString& operador, const PagamentoTransacaoModel& t,
                                          const QString& autorizador)>
        conciliar;
    // Who releases a manual reconciliation: the operator's own right (an empty id), a
    // supervisor's id, or none (not released).
    std::function<void(const PagamentoTransacaoModel& t, std::function<void(std::optional<QString>)>)>
        liberarConciliacao;
    // The receipt's real outcome at the printer.
    std::function<ResultadoImpressaoRaw(const std::optional<QString>& venda, const PagamentoTransacaoModel& t)>
        imprimir;
    // The machine picker; answers the chosen machine or none.
    std::function<void(const std::optional<PagamentoTerminalModel>& atual,
                       std::function<void(std::optional<PagamentoTerminalModel>)>)>
        selecionarMaquininha;
    std::function<QString()> operador;
    PagamentoAcompanhamentoService* acompanhamento = nullptr;  // its three streams
    const Clock* relogio = nullptr;
    int pausaEtapaMs = 60;
    int fecharAposAprovacaoMs = 150;
  };

  PagamentoIntegradoDialog(QWidget* context, Entrada entrada,
                           std::function<void(std::optional<PagamentoTransacaoModel>)> concluido, Portas portas);
  ~PagamentoIntegradoDialog() override;

  Fluxo fluxo() const { return fluxo_; }
  int etapa() const { return etapa_; }
  bool carregando() const { return carregando_; }
  bool ocupado() const { return ocupado_; }
  bool cancelando() const { return cancelando_; }
  bool conciliacaoNecessaria() const { return conciliacao_; }
  QString codigoErro() const { return codigoErro_; }
  QString mensagemErro() const { return erro_; }
  QString status() const { return status_; }
  std::optional<PagamentoTerminalModel> terminal() const { return terminal_; }
  std::optional<PagamentoTransacaoModel> transacao() const { return transacao_; }

  // The operations behind the controls.
  void dispararCobranca();
  void solicitarCancelamentoComConfirmacao();
  void tentarNovamente();
  void fecharSemCancelar();
  void verificarSituacao();
  void abrirDialogConciliacaoManual();
  void abrirSeletorMaquininha();
  void imprimirComprovante();
  void alternarDetalhesTecnicos();

  // Texts of the screens.
  static QString formatarHora(const QDateTime& momento);
  static QString formatarUltimaComunicacao(const PagamentoTerminalModel& t);
  static QString formatarTempoConexao(const PagamentoTerminalModel& t, const QDateTime& agora);
  static QString rotuloProvedor(PaymentProviderType p);
  static QString codigoTransacao(const PagamentoTransacaoModel& t);
  std::optional<qint64> tempoTotalSegundos() const;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void reject() override;

 private:
  void inicializarTerminais();
  void seguirParaTerminais();
  void inscreverAcompanhamento();
  bool dizRespeito(const PagamentoTransacaoModel& t) const;
  void aoAtualizar(const PagamentoTransacaoModel& t);
  void finalizarComSucesso(const PagamentoTransacaoModel& t);
  void falhaDefinitiva(const QString& mensagem);
  void falhaIncerta();
  void fechar(std::optional<PagamentoTransacaoModel> r);
  void pausar(std::function<void()> depois);
  QDateTime agora() const;
  void redesenhar();
  QWidget* cabecalho();
  QWidget* cartaoValor();
  QWidget* cartaoMaquininha(bool permitirTrocar);
  QWidget* telaInicial();
  QWidget* telaProcessando();
  QWidget* telaAprovado();
  QWidget* telaFalha();

  Entrada entrada_;
  Portas portas_;
  std::function<void(std::optional<PagamentoTransacaoModel>)> concluido_;
  Fluxo fluxo_ = Fluxo::initial;
  std::optional<PagamentoTerminalModel> terminal_;
  std::optional<PagamentoTransacaoModel> transacao_;
  bool carregando_ = true;
  bool enviarAoCarregar_ = false;
  bool ocupado_ = false;
  bool cancelando_ = false;
  bool conciliacao_ = false;
  bool detalhes_ = false;
  bool imprimindo_ = false;
  bool fechado_ = false;
  int etapa_ = 1;
  std::optional<QDateTime> inicio_;
  QString horas_[4];
  QString status_;
  QString erro_;
  QString codigoErro_;
  quint64 geracaoEnvio_ = 0;
  QScrollArea* rolagem_ = nullptr;
  QVBoxLayout* paginas_ = nullptr;
  QPointer<QWidget> pagina_;
};
