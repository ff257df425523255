/*
 * Declares the state behind the reset dialog: the current step, the busy flag, the countdown and
 * the values handed from one request to the next. The public actions are the same ones the buttons
 * use, and the read-only accessors let a caller follow the progress without touching the widgets.
 */
#pragma once

#include "core/widgets/app_overlay_dialog.h"

#include <optional>

class AppButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTimer;

// The forgotten-password dialog: e-mail, 6-digit code, new password, confirmation. The
// central server does the reset; the dialog only moves between steps on its answers.
class RecuperarSenhaModal : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(RecuperarSenhaModal)

 public:
  // The order is fixed by use: the values index both the stacked pages and the titles in
  // atualizar().
  enum class Etapa { email, codigo, novaSenha, sucesso };

  RecuperarSenhaModal(QWidget* context, const QString& emailInicial, const QString& baseUrl);
  ~RecuperarSenhaModal() override;

  // Opens it over the context's window; closes itself, deleted on close.
  static RecuperarSenhaModal* show(QWidget* context, const QString& emailInicial, const QString& baseUrl);

  Etapa etapa() const { return etapa_; }
  bool busy() const { return busy_; }
  QString mensagem() const { return mensagem_; }
  int segundosRestantes() const { return segundos_; }
  // Gives an empty string while no token has been received.
  QString resetToken() const { return resetToken_.value_or(QString()); }
  void setTimeoutMs(int ms) { timeoutMs_ = ms; }
  void setCaFile(const QString& path) { caFile_ = path; }

  void solicitarCodigo();
  void verificarCodigo();
  void colarCodigo();
  void salvarNovaSenha();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void irPara(Etapa etapa);
  void setMensagem(const QString& m);
  void setBusy(bool b);
  void iniciarContagem(int segundos);
  void atualizar();

  QString baseUrl_;
  int timeoutMs_ = 12000;
  QString caFile_;
  Etapa etapa_ = Etapa::email;
  bool busy_ = false;
  QString mensagem_;
  // Set only when a code request succeeds; the later requests use it instead of the e-mail field.
  QString emailAceito_;
  QString emailMascarado_;
  std::optional<QString> resetToken_;
  // Seconds until a resend is allowed; 0 means no wait.
  int segundos_ = 0;
  QTimer* contagem_ = nullptr;

  QLabel* titulo_ = nullptr;
  QPushButton* fechar_ = nullptr;
  QLabel* erro_ = nullptr;
  QStackedWidget* etapas_ = nullptr;
  QLineEdit* email_ = nullptr;
  QLineEdit* codigo_ = nullptr;
  QLineEdit* nova_ = nullptr;
  QLineEdit* confirmacao_ = nullptr;
  QLabel* textoCodigo_ = nullptr;
  AppButton* enviar_ = nullptr;
  AppButton* verificar_ = nullptr;
  AppButton* salvar_ = nullptr;
  QPushButton* reenviar_ = nullptr;
};
