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
class QTimer;
class QVBoxLayout;

// Issues and follows the online charge of one receivable (dynamic PIX, registered boleto or
// checkout link) through the billing hub, which stores charges and the title's charge data;
// the dialog itself writes nothing. `onAtualizado` (the list's re-read) is called when a charge
// changed, when one out lands (the window open or not) and when the window closes.
class ModalCobrancaOnlineDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ModalCobrancaOnlineDialog)

 public:
  // How often the charge of a title whose charge is being made is read again while shown.
  static constexpr int kReleituraMs = 1000;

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
  // The title's latest charge and whether a charge of it is being made, as the database holds them.
  void carregarExistente();
  void lerEmissao();
  // A charge being made, read again: once it landed, shown as stored.
  void reler();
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
  std::optional<QString> emEmissao_;  // another request of the title is out: what says so
  QTimer* releitura_ = nullptr;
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
