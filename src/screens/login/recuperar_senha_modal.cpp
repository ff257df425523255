/*
 * Resets a forgotten password in four steps: request a code by e-mail, check it, send the new
 * password, report success. Each request validates its input first, sets the busy flag, hands
 * copied values to runInBackground and moves on only from a successful answer. The accepted e-mail
 * and the reset token pass from one step to the next, so the order of the steps matters. Changes
 * of step, busy state or countdown end in one refresh method. Answers reach the dialog through a
 * QPointer, as it may be closed and deleted while a request runs.
 */
#include "screens/login/recuperar_senha_modal.h"

#include "core/utils/run_in_background.h"
#include "services/auth/recuperacao_senha_service.h"
#include "widgets/button/app_button.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kExemplo = QStringLiteral("nome@empresa.com.br");

QLabel* textoRecuperacao(const QString& t, const QString& estilo, QWidget* p) {
  auto* l = new QLabel(t, p);
  l->setWordWrap(true);
  l->setStyleSheet(estilo);
  return l;
}

QLineEdit* entradaRecuperacao(const QString& nome, const QString& hint, QWidget* p) {
  auto* e = new QLineEdit(p);
  e->setObjectName(nome);
  e->setPlaceholderText(hint);
  e->setMinimumHeight(42);
  e->setStyleSheet(
      QStringLiteral("QLineEdit { background:white; border:1px solid #CBD5E1; border-radius:8px; padding:0 12px; "
                     "font-size:14px; } QLineEdit:focus { border:2px solid #2563EB; }"));
  return e;
}

// The :disabled rule matters for the resend link: atualizar() disables it during the countdown,
// and the grey tells the user that it cannot be pressed yet.
QPushButton* linkRecuperacao(const QString& nome, const QString& t, QWidget* p) {
  auto* b = new QPushButton(t, p);
  b->setObjectName(nome);
  b->setFlat(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(
      QStringLiteral("QPushButton { border:none; background:transparent; color:#2563EB; font-weight:600; } "
                     "QPushButton:disabled { color:#94A3B8; }"));
  return b;
}

// The button sits inside the field through a layout installed on the QLineEdit itself, with the
// stretch pushing it to the right edge. Button and layout are children of campo and are destroyed
// with it.
void olho(QLineEdit* campo, const QString& nome) {
  auto* b = new QPushButton(QStringLiteral("👁"), campo);
  b->setObjectName(nome);
  b->setFlat(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(QStringLiteral("border:none; background:transparent;"));
  auto* l = new QHBoxLayout(campo);
  l->setContentsMargins(0, 0, 8, 0);
  l->addStretch();
  l->addWidget(b);
  // Each click reads the field's current echo mode, so there is no separate flag that could get
  // out of step with it.
  QObject::connect(b, &QPushButton::clicked, campo, [campo] {
    campo->setEchoMode(campo->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
  });
}

}  // namespace

// The caller does not own the returned pointer: the dialog deletes itself on closing, so hold it
// in a QPointer if it is needed later.
RecuperarSenhaModal* RecuperarSenhaModal::show(QWidget* context, const QString& emailInicial, const QString& baseUrl) {
  auto* m = new RecuperarSenhaModal(context, emailInicial, baseUrl);
  m->openOver();
  QPointer<RecuperarSenhaModal> guard(m);
  // Focus is set from the event loop, after opening has finished. The step test leaves focus alone
  // if the dialog has already moved past the e-mail page.
  QTimer::singleShot(0, m, [guard] {
    if (guard && guard->etapa_ == Etapa::email) guard->email_->setFocus();
  });
  return m;
}

// Builds the four pages up front and adds them in the order of Etapa, because irPara() uses the
// enum value as page index: email is 0, sucesso is 3. irPara() comes last, since atualizar()
// touches widgets from several pages, such as salvar_ and textoCodigo_, which would still be null
// earlier.
RecuperarSenhaModal::RecuperarSenhaModal(QWidget* context, const QString& emailInicial, const QString& baseUrl)
    : AppOverlayDialog(context, 0.5, false), baseUrl_(baseUrl) {
  setObjectName(QStringLiteral("recuperarSenhaModal"));
  setAttribute(Qt::WA_DeleteOnClose);
  setCardMaxWidth(440);
  auto* col = new QVBoxLayout(card());
  col->setContentsMargins(24, 20, 24, 20);
  col->setSpacing(12);
  auto* topo = new QHBoxLayout;
  titulo_ = textoRecuperacao({}, QStringLiteral("font-size:18px; font-weight:800; color:#0F172A;"), card());
  titulo_->setObjectName(QStringLiteral("recuperarTitulo"));
  fechar_ = linkRecuperacao(QStringLiteral("recuperarFechar"), QStringLiteral("✕"), card());
  connect(fechar_, &QPushButton::clicked, this, &QDialog::reject);
  topo->addWidget(titulo_, 1);
  topo->addWidget(fechar_);
  col->addLayout(topo);
  erro_ = textoRecuperacao(
      {},
      QStringLiteral("background:#FEF2F2; color:#B91C1C; border:1px solid #FECACA; border-radius:8px; padding:8px;"),
      card());
  erro_->setObjectName(QStringLiteral("recuperarErro"));
  erro_->hide();
  col->addWidget(erro_);
  etapas_ = new QStackedWidget(card());
  col->addWidget(etapas_);

  // email
  auto* e = new QWidget(etapas_);
  auto* ce = new QVBoxLayout(e);
  ce->setContentsMargins(0, 0, 0, 0);
  ce->addWidget(textoRecuperacao(
      QStringLiteral("Informe o e-mail cadastrado na sua conta para receber um código de verificação de 6 dígitos."),
      QStringLiteral("color:#475569;"), e));
  ce->addWidget(textoRecuperacao(QStringLiteral("E-mail cadastrado"), QStringLiteral("font-weight:600;"), e));
  email_ = entradaRecuperacao(QStringLiteral("recuperarEmail"), kExemplo, e);
  connect(email_, &QLineEdit::returnPressed, this, &RecuperarSenhaModal::solicitarCodigo);
  ce->addWidget(email_);
  enviar_ = AppButton::primary(
      QStringLiteral("Enviar código"), [this] { solicitarCodigo(); }, e);
  enviar_->setObjectName(QStringLiteral("recuperarEnviar"));
  enviar_->setFullWidth(true);
  ce->addWidget(enviar_);
  auto* voltar = linkRecuperacao(QStringLiteral("recuperarVoltarLogin"), QStringLiteral("Voltar ao login"), e);
  connect(voltar, &QPushButton::clicked, this, &QDialog::reject);
  ce->addWidget(voltar, 0, Qt::AlignHCenter);
  etapas_->addWidget(e);

  // code
  auto* c = new QWidget(etapas_);
  auto* cc = new QVBoxLayout(c);
  cc->setContentsMargins(0, 0, 0, 0);
  textoCodigo_ = textoRecuperacao({}, QStringLiteral("color:#475569;"), c);
  textoCodigo_->setObjectName(QStringLiteral("recuperarTextoCodigo"));
  // the program's own markup, the e-mail escaped into it
  textoCodigo_->setTextFormat(Qt::RichText);
  cc->addWidget(textoCodigo_);
  auto* lr = new QHBoxLayout;
  lr->addWidget(textoRecuperacao(QStringLiteral("Código de verificação"), QStringLiteral("font-weight:600;"), c), 1);
  auto* colar = linkRecuperacao(QStringLiteral("recuperarColar"), QStringLiteral("📋 Colar código"), c);
  connect(colar, &QPushButton::clicked, this, &RecuperarSenhaModal::colarCodigo);
  lr->addWidget(colar);
  cc->addLayout(lr);
  codigo_ = entradaRecuperacao(QStringLiteral("recuperarCodigo"), QStringLiteral("000000"), c);
  codigo_->setMaxLength(6);
  codigo_->setAlignment(Qt::AlignCenter);
  // The second rule is appended, not substituted: with the same selector its 24px wins over the
  // earlier 14px, while border, padding and focus colour are kept.
  codigo_->setStyleSheet(codigo_->styleSheet() + QStringLiteral(" QLineEdit { font-size:24px; letter-spacing:8px; }"));
  connect(codigo_, &QLineEdit::returnPressed, this, &RecuperarSenhaModal::verificarCodigo);
  cc->addWidget(codigo_);
  verificar_ = AppButton::primary(
      QStringLiteral("Verificar código"), [this] { verificarCodigo(); }, c);
  verificar_->setObjectName(QStringLiteral("recuperarVerificar"));
  verificar_->setFullWidth(true);
  cc->addWidget(verificar_);
  auto* ult = new QHBoxLayout;
  auto* alterar = linkRecuperacao(QStringLiteral("recuperarAlterarEmail"), QStringLiteral("Alterar e-mail"), c);
  // Going back keeps the typed address for correction and leaves a running countdown running.
  connect(alterar, &QPushButton::clicked, this, [this] {
    irPara(Etapa::email);
    setMensagem({});
    email_->setFocus();
  });
  reenviar_ = linkRecuperacao(QStringLiteral("recuperarReenviar"), QStringLiteral("Reenviar código"), c);
  connect(reenviar_, &QPushButton::clicked, this, &RecuperarSenhaModal::solicitarCodigo);
  ult->addWidget(alterar);
  ult->addStretch();
  ult->addWidget(reenviar_);
  cc->addLayout(ult);
  etapas_->addWidget(c);

  // new password
  auto* n = new QWidget(etapas_);
  auto* cn = new QVBoxLayout(n);
  cn->setContentsMargins(0, 0, 0, 0);
  cn->addWidget(textoRecuperacao(
      QStringLiteral(
          "Crie uma nova senha de acesso. A senha deve ter no mínimo 6 caracteres e conter letras e números."),
      QStringLiteral("color:#475569;"), n));
  cn->addWidget(textoRecuperacao(QStringLiteral("Nova senha"), QStringLiteral("font-weight:600;"), n));
  nova_ = entradaRecuperacao(QStringLiteral("recuperarNovaSenha"), QStringLiteral("Mínimo de 6 caracteres"), n);
  nova_->setEchoMode(QLineEdit::Password);
  olho(nova_, QStringLiteral("recuperarOlhoNova"));
  cn->addWidget(nova_);
  cn->addWidget(textoRecuperacao(QStringLiteral("Confirmar nova senha"), QStringLiteral("font-weight:600;"), n));
  confirmacao_ = entradaRecuperacao(QStringLiteral("recuperarConfirmacao"), QStringLiteral("Repita a nova senha"), n);
  confirmacao_->setEchoMode(QLineEdit::Password);
  olho(confirmacao_, QStringLiteral("recuperarOlhoConfirmacao"));
  connect(nova_, &QLineEdit::returnPressed, confirmacao_, qOverload<>(&QWidget::setFocus));
  connect(confirmacao_, &QLineEdit::returnPressed, this, &RecuperarSenhaModal::salvarNovaSenha);
  cn->addWidget(confirmacao_);
  salvar_ = AppButton::primary(
      QStringLiteral("Salvar nova senha"), [this] { salvarNovaSenha(); }, n);
  salvar_->setObjectName(QStringLiteral("recuperarSalvar"));
  salvar_->setFullWidth(true);
  cn->addWidget(salvar_);
  etapas_->addWidget(n);

  // success
  auto* s = new QWidget(etapas_);
  auto* cs = new QVBoxLayout(s);
  cs->setContentsMargins(0, 0, 0, 0);
  cs->addWidget(textoRecuperacao(QStringLiteral("✔"),
                                 QStringLiteral("font-size:40px; color:#16A34A; qproperty-alignment:AlignCenter;"), s));
  cs->addWidget(textoRecuperacao(QStringLiteral("Senha alterada com sucesso!"),
                                 QStringLiteral("font-size:16px; font-weight:bold; qproperty-alignment:AlignCenter;"),
                                 s));
  cs->addWidget(textoRecuperacao(
      QStringLiteral("Sua credencial de acesso foi atualizada. Por segurança, suas sessões foram desconectadas. "
                     "Faça login com sua nova senha."),
      QStringLiteral("color:#475569; qproperty-alignment:AlignCenter;"), s));
  auto* ok = AppButton::primary(
      QStringLiteral("Voltar ao login"), [this] { accept(); }, s);
  ok->setObjectName(QStringLiteral("recuperarConcluir"));
  ok->setFullWidth(true);
  cs->addWidget(ok);
  etapas_->addWidget(s);

  contagem_ = new QTimer(this);
  contagem_->setInterval(1000);
  // From 60, 59 ticks lead down to 1 and the 60th stops the timer and sets 0, at which point
  // atualizar() can enable the resend link. A start value of 0 ends on the first tick.
  connect(contagem_, &QTimer::timeout, this, [this] {
    if (segundos_ > 1) {
      --segundos_;
    } else {
      contagem_->stop();
      segundos_ = 0;
    }
    atualizar();
  });

  // Enter belongs to the fields: no button of the dialog is pressed by it
  for (QPushButton* b : findChildren<QPushButton*>()) {
    // Push buttons in a QDialog are autoDefault unless told otherwise. The loop has to follow the
    // building of the pages, as findChildren() sees only existing buttons; it searches recursively
    // and so reaches the eye buttons inside the password fields.
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  if (!emailInicial.trimmed().isEmpty()) email_->setText(emailInicial.trimmed());
  irPara(Etapa::email);
}

RecuperarSenhaModal::~RecuperarSenhaModal() = default;

// Changes the page but leaves message, fields and countdown alone; callers clear what should not
// carry over. salvarNovaSenha() relies on this to show its error on the e-mail page.
void RecuperarSenhaModal::irPara(Etapa etapa) {
  etapa_ = etapa;
  etapas_->setCurrentIndex(static_cast<int>(etapa));
  atualizar();
}

// mensagem_ keeps the bare text for mensagem(), while the label adds the warning sign. Passing an
// empty string hides the box.
void RecuperarSenhaModal::setMensagem(const QString& m) {
  mensagem_ = m;
  erro_->setText(QStringLiteral("⚠  ") + m);
  erro_->setVisible(!m.isEmpty());
}

void RecuperarSenhaModal::setBusy(bool b) {
  busy_ = b;
  atualizar();
}

// Derives titles, texts and enabled states from etapa_, busy_, segundos_ and emailMascarado_, so
// callers set those first and then call it. The titles are indexed by Etapa: a step added or moved
// there needs its title at the same place here.
void RecuperarSenhaModal::atualizar() {
  static const QStringList titulos{QStringLiteral("Recuperar Senha"), QStringLiteral("Verificar Código"),
                                   QStringLiteral("Nova Senha"), QStringLiteral("Senha Alterada")};
  titulo_->setText(titulos[static_cast<int>(etapa_)]);
  fechar_->setVisible(etapa_ != Etapa::sucesso);
  for (AppButton* b : {enviar_, verificar_, salvar_}) {
    b->setLoading(busy_);
    b->setActionEnabled(!busy_);
  }
  textoCodigo_->setText(
      QStringLiteral(
          "Enviamos um código de 6 dígitos para o e-mail: <b>%1</b>.<br>O código é válido por <b>10 minutos</b>.")
          .arg(emailMascarado_.toHtmlEscaped()));
  reenviar_->setText(segundos_ < 1 ? QStringLiteral("Reenviar código")
                                   : QStringLiteral("Reenviar em %1s").arg(segundos_));
  // Both conditions are needed: a request can still be running when the count ends, and the count
  // goes on after the request ends.
  reenviar_->setEnabled(segundos_ <= 0 && !busy_);
}

// A call during a running count replaces it: with 20 seconds left, iniciarContagem(60) shows 60 at
// once instead of waiting for the next tick.
void RecuperarSenhaModal::iniciarContagem(int segundos) {
  contagem_->stop();
  segundos_ = segundos;
  atualizar();
  contagem_->start();
}

// Serves the send button, Enter in the e-mail field and the resend link. Disabled buttons do not
// hold back Enter, so the busy test is what prevents a second request.
void RecuperarSenhaModal::solicitarCodigo() {
  if (busy_) return;
  const QString email = email_->text().trimmed();
  if (email.isEmpty()) {
    setMensagem(QStringLiteral("Informe o seu endereço de e-mail."));
    email_->setFocus();
    return;
  }
  if (!RecuperacaoSenhaService::emailValido(email)) {
    setMensagem(QStringLiteral("Formato de e-mail inválido. Ex: ") + kExemplo);
    email_->setFocus();
    return;
  }
  setMensagem({});
  setBusy(true);
  // The service is built anew for each request, so setTimeoutMs() and setCaFile() on the dialog
  // count from the next request on. The worker lambda holds copies and touches no widget.
  RecuperacaoSenhaService servico(baseUrl_);
  servico.setTimeoutMs(timeoutMs_);
  servico.setCaFile(caFile_);
  QPointer<RecuperarSenhaModal> self(this);
  runInBackground<RecuperacaoSenhaService::Resultado>(
      this, [servico, email] { return servico.solicitarCodigo(email); },
      [self, email](RecuperacaoSenhaService::Resultado r, std::exception_ptr e) {
        if (!self) return;
        self->setBusy(false);
        if (e)
          r.mensagem = QStringLiteral("Não foi possível conectar ao servidor. Verifique sua conexão com a internet.");
        if (r.sucesso) {
          // The address that was sent is stored, not the field's current text, so the later steps
          // use the one the code was requested for even if the field is edited meanwhile.
          self->emailAceito_ = email;
          self->emailMascarado_ = r.emailMascarado;
          self->codigo_->clear();
          self->irPara(Etapa::codigo);
          self->iniciarContagem(60);
          QTimer::singleShot(0, self, [self] {
            if (self) self->codigo_->setFocus();
          });
          return;
        }
        self->setMensagem(r.mensagem);
        // A refusal can carry a waiting time: with 45, the resend link reads "Reenviar em 45s" and
        // stays disabled until the count ends. Without one, a running count is left as it is.
        if (r.segundosAguardar) self->iniciarContagem(*r.segundosAguardar);
      });
}

// Goes to the server only with exactly six digits, so 12345 ends in a local message. It sends
// emailAceito_, which a successful solicitarCodigo() must have filled before.
void RecuperarSenhaModal::verificarCodigo() {
  if (busy_) return;
  const QString digitos = RecuperacaoSenhaService::apenasDigitos(codigo_->text().trimmed());
  if (digitos.size() != 6) {
    setMensagem(QStringLiteral("O código de verificação deve conter 6 dígitos numéricos."));
    codigo_->setFocus();
    return;
  }
  setMensagem({});
  setBusy(true);
  RecuperacaoSenhaService servico(baseUrl_);
  servico.setTimeoutMs(timeoutMs_);
  servico.setCaFile(caFile_);
  const QString email = emailAceito_;
  QPointer<RecuperarSenhaModal> self(this);
  runInBackground<RecuperacaoSenhaService::Resultado>(
      this, [servico, email, digitos] { return servico.verificarCodigo(email, digitos); },
      [self](RecuperacaoSenhaService::Resultado r, std::exception_ptr e) {
        if (!self) return;
        self->setBusy(false);
        if (e) r.mensagem = QStringLiteral("Não foi possível conectar ao servidor para validar o código.");
        if (r.sucesso) {
          // salvarNovaSenha() will not go on without this token. The password fields are emptied
          // so that nothing typed in an earlier pass remains.
          self->resetToken_ = r.resetToken;
          self->nova_->clear();
          self->confirmacao_->clear();
          self->irPara(Etapa::novaSenha);
          QTimer::singleShot(0, self, [self] {
            if (self) self->nova_->setFocus();
          });
          return;
        }
        self->setMensagem(r.mensagem);
      });
}

// Takes the digits out of the clipboard text; if there are none, the field keeps its content.
// 12345678 becomes 123456 and is checked at once, while 1234 is only filled in for the user to
// complete.
void RecuperarSenhaModal::colarCodigo() {
  const QString texto = QApplication::clipboard()->text();
  if (texto.isEmpty()) return;
  const QString d = RecuperacaoSenhaService::apenasDigitos(texto);
  if (d.isEmpty()) return;
  codigo_->setText(d.left(6));
  if (d.size() >= 6) verificarCodigo();
}

void RecuperarSenhaModal::salvarNovaSenha() {
  const QString nova = nova_->text();
  const QString conf = confirmacao_->text();
  const QString problema = RecuperacaoSenhaService::validarNovaSenha(nova, conf);
  if (!problema.isEmpty()) {
    // The service reports a problem only as text, so the field to focus is found by comparing that
    // text exactly. If the service's wording changes, this literal has to change with it, or focus
    // goes to nova_.
    setMensagem(problema);
    (problema == QStringLiteral("A confirmação de senha não confere.") ? confirmacao_ : nova_)->setFocus();
    return;
  }
  // Without a token from verificarCodigo() there is nothing to authorise the change, so the user
  // starts again at the e-mail page.
  if (!resetToken_ || resetToken_->isEmpty()) {
    setMensagem(QStringLiteral("Sessão de redefinição expirada. Inicie o processo novamente."));
    irPara(Etapa::email);
    return;
  }
  if (busy_) return;
  setMensagem({});
  setBusy(true);
  RecuperacaoSenhaService servico(baseUrl_);
  servico.setTimeoutMs(timeoutMs_);
  servico.setCaFile(caFile_);
  const QString email = emailAceito_;
  const QString token = *resetToken_;
  QPointer<RecuperarSenhaModal> self(this);
  runInBackground<RecuperacaoSenhaService::Resultado>(
      this, [servico, email, token, nova, conf] { return servico.redefinirSenha(email, token, nova, conf); },
      [self](RecuperacaoSenhaService::Resultado r, std::exception_ptr e) {
        if (!self) return;
        self->setBusy(false);
        if (e) r.mensagem = QStringLiteral("Falha de comunicação com o servidor ao alterar senha.");
        if (r.sucesso) {
          self->irPara(Etapa::sucesso);
          return;
        }
        self->setMensagem(r.mensagem);
      });
}

// Enter must stop here: QLineEdit passes the key on after returnPressed, and QDialog would answer
// it with its default button. Escape works as a back key instead of closing from every step.
void RecuperarSenhaModal::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  if (event->key() != Qt::Key_Escape) {
    AppOverlayDialog::keyPressEvent(event);
    return;
  }
  event->accept();
  // Escape is swallowed while a request runs, so the answer does not arrive on a different step.
  if (busy_) return;
  switch (etapa_) {
    // Escape goes back one page at a time, from novaSenha to codigo and then to email; on the
    // first and last pages it closes the dialog.
    case Etapa::codigo:
      irPara(Etapa::email);
      setMensagem({});
      email_->setFocus();
      break;
    case Etapa::novaSenha:
      irPara(Etapa::codigo);
      setMensagem({});
      codigo_->setFocus();
      break;
    default:
      reject();
  }
}
