#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "models/cobranca_online_models.h"
#include "models/conta_receber_model.h"

class AppButton;
class AppDropdown;
class CobrancaOnline;
class QLabel;
class QVBoxLayout;

// Issues and follows the online charge of one receivable (dynamic PIX, registered boleto or
// checkout link) through the billing hub, which stores charges and the title's charge data;
// the dialog itself writes nothing.
class ModalCobrancaOnlineDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ModalCobrancaOnlineDialog)

 public:
  static ModalCobrancaOnlineDialog* show(QWidget* contexto, const ContaReceberModel& conta,
                                         std::function<void()> onAtualizado, CobrancaOnline* hub = nullptr);
  ModalCobrancaOnlineDialog(QWidget* contexto, ContaReceberModel conta, std::function<void()> onAtualizado,
                            CobrancaOnline& hub);

  void gerarPix();
  void gerarBoleto();
  void gerarLink();
  void consultarStatus();
  void cancelarCobranca();
  const std::optional<QString>& erro() const { return erro_; }
  const std::optional<QString>& sucesso() const { return sucesso_; }
  const std::optional<CobrancaTransacaoModel>& transacao() const { return transacao_; }
  void escolherProvedor(std::optional<CobrancaProvedor> p) { provedor_ = p; }

 private:
  void carregarExistente();
  // Why no new charge may be issued now (one read paid, or one still payable); none when it may.
  std::optional<QString> impedimentoDeNovaCobranca() const;
  void gerar(CobrancaTransacaoModel (CobrancaOnline::*operacao)(const ContaReceberModel&,
                                                                std::optional<CobrancaProvedor>),
             const QString& sucesso, const QString& prefixoErro);
  void executarCancelamento();
  // Runs `chamada` (a call to the hub, which may wait on the bank) beside the screen's thread,
  // one at a time, "Comunicando..." in place of the actions meanwhile; `concluir` gets its
  // result or the text of its failure on the screen's thread, only while the dialog is open.
  template <typename R>
  void aoGateway(std::function<R()> chamada, std::function<void(const R&)> concluir,
                 std::function<void(const QString&)> falhar);
  void redesenhar();

  ContaReceberModel conta_;
  std::function<void()> onAtualizado_;
  CobrancaOnline& hub_;
  bool processando_ = false;
  std::optional<QString> erro_;
  std::optional<QString> sucesso_;
  std::optional<CobrancaTransacaoModel> transacao_;
  std::optional<CobrancaProvedor> provedor_;
  QVBoxLayout* corpo_ = nullptr;
  QWidget* conteudo_ = nullptr;
};

// Shown after a charge was issued on its own (quick charge, new title charged on saving).
class ModalSucessoCobrancaDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ModalSucessoCobrancaDialog)

 public:
  static ModalSucessoCobrancaDialog* exibir(QWidget* contexto, const ContaReceberModel& conta,
                                            const CobrancaTransacaoModel& cobranca);
  ModalSucessoCobrancaDialog(QWidget* contexto, const ContaReceberModel& conta, const CobrancaTransacaoModel& cobranca);
};

// Opens a web address with the system's handler (http and https only), else copies it.
void abrirEnderecoOuCopiar(QWidget* contexto, const QString& endereco);
