#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "models/pagamento_integracao_model.h"
#include "models/pagamento_terminal_model.h"
#include "services/payments/mercado_pago_payment_service.h"
#include "services/payments/pagamento_provedor_contexto.h"

class QVBoxLayout;

// One Mercado Pago Point machine: what is known of it and the switch between integrated and
// stand-alone use, through the provider service's mode change (which stores the mode and
// its log). Provider calls run on workers; the dialog itself writes nothing.
class ModalGerenciarPointDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ModalGerenciarPointDialog)

 public:
  struct Opcoes {
    PagamentoIntegracaoModel integracao{QString(), PaymentProviderType::MERCADO_PAGO};
    PagamentoTerminalModel terminal{QString(), PaymentProviderType::MERCADO_PAGO, QString()};
    std::function<void()> aoRecarregar;
    PagamentoProvedorContexto contexto;
    // default: a confirmation dialog over this one
    std::function<void(const QString& titulo, const QString& texto, const QString& confirmar,
                       std::function<void(bool)>)>
        perguntar;
  };
  static ModalGerenciarPointDialog* show(QWidget* contexto, Opcoes opcoes);
  ModalGerenciarPointDialog(QWidget* contexto, Opcoes opcoes);
  ~ModalGerenciarPointDialog() override;

  void iniciarAlteracaoModo(ModoOperacaoTerminal alvo);
  void confirmarReinicializacao();
  void atualizarSituacaoRemota();

  ModoOperacaoTerminal modoAtual() const;
  bool compativel() const;
  bool alterando() const { return alterando_; }
  bool consultando() const { return consultando_; }
  bool reinicioPendente() const { return reinicioPendente_; }
  const std::optional<QString>& erro() const { return erro_; }
  // Every step the change reported, in order, with its text.
  const QList<std::pair<EstadoOperacaoAlteracaoModo, QString>>& etapas() const { return etapas_; }
  const PagamentoTerminalModel& terminalAtual() const { return terminal_; }
  static QString rotuloEtapa(EstadoOperacaoAlteracaoModo e);
  static int numeroEtapa(EstadoOperacaoAlteracaoModo e);

 private:
  void redesenhar();

  Opcoes op_;
  PagamentoTerminalModel terminal_;
  bool alterando_ = false;
  bool consultando_ = false;
  std::optional<EstadoOperacaoAlteracaoModo> etapa_;
  std::optional<QString> progresso_;
  std::optional<QString> erro_;
  bool reinicioPendente_ = false;
  std::optional<ModoOperacaoTerminal> solicitado_;
  QList<std::pair<EstadoOperacaoAlteracaoModo, QString>> etapas_;
  QWidget* corpo_ = nullptr;
  QVBoxLayout* raiz_ = nullptr;
};
