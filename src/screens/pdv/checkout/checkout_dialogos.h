#pragma once

// The small dialogs the checkout opens: the manual PIX confirmation, the on-account limit
// confirmation and the supervisor release. Each answers once through its callback; a
// click beside them does not close them.
#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "models/usuario_model.h"
#include "services/checkout/checkout_estado.h"
#include "services/checkout/liberacao_fiado.h"
#include "services/payments/pagamento_hub_service.h"

struct PagamentoItem;
class AppButton;
class AppTextField;
class AppPasswordField;
class QFrame;
class QLabel;

// "Confirmar Pix Manual": Enter/Space runs the selected answer (confirm at first), Escape
// cancels, the arrows and Tab move the selection.
class ModalConfirmarPixManualDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ModalConfirmarPixManualDialog)

 public:
  enum class Botao { confirmar, cancelar };
  ModalConfirmarPixManualDialog(QWidget* context, qint64 valorCentavos, std::function<void(bool)> onResultado);

  Botao selecionado() const { return selecionado_; }
  void selecionar(Botao b);
  bool tratarTecla(QKeyEvent* e);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;

 private:
  void responder(bool sim);
  void pintarBotoes();
  Botao selecionado_ = Botao::confirmar;
  QFrame* btnCancelar_ = nullptr;
  QFrame* btnConfirmar_ = nullptr;
  std::function<void(bool)> onResultado_;
  bool respondido_ = false;
};

// "Venda Concluída!": the change to hand over, once the sale is recorded and the checkout has
// closed. Enter, keypad Enter, Space, Esc or the button close it.
class TrocoDevidoDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(TrocoDevidoDialog)

 public:
  TrocoDevidoDialog(QWidget* context, qint64 trocoCentavos, std::function<void()> fechou = {});

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void done(int r) override;

 private:
  void tomarTeclado();
  std::function<void()> fechou_;
};

// "LIMITE DE CRÉDITO ULTRAPASSADO": true only for "CONTINUAR COM AUTORIZAÇÃO".
class ConfirmacaoLimiteFiadoDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ConfirmacaoLimiteFiadoDialog)

 public:
  ConfirmacaoLimiteFiadoDialog(QWidget* context, const DadosLiberacaoFiado& dados,
                               std::function<void(bool)> onResultado);
  void responder(bool sim);

 protected:
  void reject() override { responder(false); }

 private:
  std::function<void(bool)> onResultado_;
  bool respondido_ = false;
};

// "AUTORIZAÇÃO NECESSÁRIA": a supervisor's login and password, checked off the UI thread at
// the door of every password, among the users of the operator's company and store; answers
// the supervisor's name and the grant stored for the operator, or none on cancel.
class LiberacaoSupervisorFiadoDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(LiberacaoSupervisorFiadoDialog)

 public:
  LiberacaoSupervisorFiadoDialog(QWidget* context, const DadosLiberacaoFiado& dados, UsuarioModel solicitante,
                                 std::function<void(std::optional<LiberacaoFiado::Concedida>)> onResultado);
  AppTextField* campoUsuario() const { return usuario_; }
  AppTextField* campoSenha() const;
  QString erro() const;
  bool validando() const { return validando_; }
  void autorizar();

 protected:
  void reject() override;

 private:
  void responder(std::optional<LiberacaoFiado::Concedida> r);
  DadosLiberacaoFiado dados_;
  UsuarioModel solicitante_;
  std::function<void(std::optional<LiberacaoFiado::Concedida>)> onResultado_;
  AppTextField* usuario_ = nullptr;
  AppPasswordField* senha_ = nullptr;
  QLabel* erro_ = nullptr;
  AppButton* autorizar_ = nullptr;
  bool validando_ = false;
  bool respondido_ = false;
};

// "CPF/CNPJ na Nota": Enter answers the text (empty removes it), Escape nothing.
class CpfNotaDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CpfNotaDialog)

 public:
  CpfNotaDialog(QWidget* context, const QString& atual, std::function<void(std::optional<QString>)> cb);

 protected:
  void reject() override { responder(std::nullopt); }

 private:
  void responder(std::optional<QString> v);
  std::function<void(std::optional<QString>)> cb_;
  AppTextField* campo_ = nullptr;
  bool feito_ = false;
};

// "Cancelar venda?": the leave dialog of a sale with authorised payments; answers
// "permanecer", "voltar_venda" or "cancelar_tudo".
class SairCheckoutDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SairCheckoutDialog)

 public:
  // `transacoes`: the lines' stored transactions by id, for display only.
  SairCheckoutDialog(QWidget* context, const QList<PagamentoItem>& linhas, std::function<void(QString)> cb,
                     QHash<QString, TransacaoPagamentoResumo> transacoes = {});

 protected:
  void reject() override { responder(QStringLiteral("permanecer")); }

 private:
  void responder(const QString& r);
  std::function<void(QString)> cb_;
  bool feito_ = false;
};

// "Estornar pagamento integrado?": yes only for "Estornar na Adquirente".
class ConfirmarEstornoDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ConfirmarEstornoDialog)

 public:
  ConfirmarEstornoDialog(QWidget* context, const PagamentoItem& linha,
                         const std::optional<TransacaoPagamentoResumo>& transacao, std::function<void(bool)> cb);

 protected:
  void reject() override { responder(false); }

 private:
  void responder(bool sim);
  std::function<void(bool)> cb_;
  bool feito_ = false;
};
