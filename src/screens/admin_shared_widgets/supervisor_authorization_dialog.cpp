/*
 * Gets a release from someone with more rights, through three dialogs.
 * solicitarAutorizacaoSuperior has a supervisor checked by way of validarSupervisor and
 * ModuleAccess; SupervisorAuthDialog sends a full request to AutorizacaoSupervisorService in the
 * background; pedirAdministrador checks nothing and returns what was typed. In all three the
 * result is stored before the dialog is accepted, and a finished handler passes it to the caller's
 * callback, or nullopt on cancel. Small builders in the anonymous namespace supply the fields,
 * buttons and error box they share.
 */
#include "screens/admin_shared_widgets/supervisor_authorization_dialog.h"
#include "core/widgets/rotulos_texto_simples.h"

#include "core/icons/material_icons.h"
#include "core/navigation/app_focus_trap.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_dialog.h"
#include "providers/usuario_provider.h"
#include "services/auth/autorizacao_supervisor_service.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include "core/app_exception.h"
#include "core/utils/log.h"
#include "screens/admin_shared_widgets/administrador_dialog.h"
#include "services/empresa/cadastro_empresa_service.h"
#include "services/empresa/troca_de_empresa.h"

namespace {

// Both widgets belong to the parent through Qt, so this is a plain pair of pointers with nothing
// to free. Callers set the message on texto and show or hide box.
struct CaixaDeErro {
  QFrame* box;
  QLabel* texto;
};

// The red box with an icon that both supervisor dialogs show under their fields; hidden
// until a message is set.
CaixaDeErro caixaDeErro(QWidget* parent, const QString& nomeBox, const QString& nomeTexto) {
  auto* box = new QFrame(parent);
  box->setObjectName(nomeBox);
  // The selector carries the object name because QLabel is itself a QFrame: a bare QFrame rule
  // would also draw the border around the icon and the text inside.
  box->setStyleSheet(
      QStringLiteral("QFrame#%1 { background:#FEF2F2; border:1px solid #FECACA; border-radius:10px; }").arg(nomeBox));
  auto* el = new QHBoxLayout(box);
  auto* icone = new QLabel(MaterialIcons::glyph(QStringLiteral("error_outline")), box);
  icone->setFont(MaterialIcons::font(18));
  icone->setStyleSheet(QStringLiteral("color:#DC2626; background:transparent;"));
  el->addWidget(icone, 0, Qt::AlignTop);
  auto* texto = new QLabel(box);
  texto->setObjectName(nomeTexto);
  texto->setWordWrap(true);
  // Messages are shown literally, so characters such as < in an error text are not taken for
  // markup.
  texto->setTextFormat(Qt::PlainText);
  texto->setStyleSheet(QStringLiteral("color:#B91C1C; font-size:13px; background:transparent;"));
  el->addWidget(texto, 1);
  box->hide();
  return {box, texto};
}

struct CamposDeCredenciais {
  AppTextField* login;
  AppPasswordField* senha;
};

// The login and password pair of the release dialogs: Enter in the login goes to the password,
// Enter in the password confirms.
CamposDeCredenciais camposDeCredenciais(QWidget* parent, QVBoxLayout* col, const QString& quem, const QString& prefixo,
                                        const std::function<void(const QString&)>& aoMudar,
                                        const std::function<void()>& aoConfirmar) {
  AppTextField::Options lo;
  lo.label = QStringLiteral("%1 (Login)").arg(quem);
  // The label keeps the whole of quem, while the hints and the password label use its first word:
  // "Supervisor / Administrador" gives "Digite o login do supervisor" and "Senha do Supervisor".
  lo.hint = QStringLiteral("Digite o login do %1").arg(quem.section(u' ', 0, 0).toLower());
  lo.isRequired = true;
  lo.prefixIcon = QStringLiteral("person");
  lo.autofocus = true;
  // aoMudar may be an empty function, as pedirAdministrador passes it; the fields then have no
  // change handler.
  lo.onChanged = aoMudar;
  auto* login = new AppTextField(lo, parent);
  login->setObjectName(prefixo + QStringLiteral("Login"));
  col->addWidget(login);
  AppTextField::Options so;
  const QString dono = quem.section(u' ', 0, 0);
  so.label = QStringLiteral("Senha do %1").arg(dono);
  so.hint = QStringLiteral("Digite a senha do %1").arg(dono.toLower());
  so.isRequired = true;
  so.obscure = true;
  so.onChanged = aoMudar;
  // Captures a copy: the parameter is a reference that may no longer be valid when the user
  // presses Enter.
  so.onSubmitted = [aoConfirmar](const QString&) { aoConfirmar(); };
  auto* senha = new AppPasswordField(so, parent);
  senha->setObjectName(prefixo + QStringLiteral("Senha"));
  col->addWidget(senha);
  // The password input is the receiver, so Qt drops the connection when that input is destroyed
  // and the captured pointer is not used after it.
  QObject::connect(login->input(), &QLineEdit::returnPressed, senha->input(), [senha] { senha->input()->setFocus(); });
  return {login, senha};
}

// Cancel on the left, the release's own button on the right, as both release dialogs end.
void linhaDeAcoes(QVBoxLayout* col, const QString& prefixo, const QString& rotulo,
                  const std::function<void()>& aoCancelar, const std::function<void()>& aoConfirmar) {
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), aoCancelar);
  cancelar->setIconName(QStringLiteral("close"));
  cancelar->setObjectName(prefixo + QStringLiteral("Cancelar"));
  auto* confirmar = AppButton::primary(rotulo, aoConfirmar);
  confirmar->setIconName(QStringLiteral("check"));
  // The object name takes in the visible label: "supervisor" and "Autorizar" give
  // "supervisorAutorizar". Changing the button's text therefore changes the name that lookups and
  // style sheets would use.
  confirmar->setObjectName(prefixo + rotulo);
  auto* acoes = new QWidget;
  auto* al = new QHBoxLayout(acoes);
  al->setContentsMargins(0, 0, 0, 0);
  al->addWidget(cancelar);
  al->addStretch();
  al->addWidget(confirmar);
  col->addWidget(acoes);
}

}  // namespace

// Reports through done in every branch: an approver on success, or no approver and a text to show.
// Both values are trimmed here, so callers can pass the fields' raw text.
void validarSupervisor(const ModuleAccess& access, const QString& loginDigitado, const QString& senhaDigitada,
                       const std::optional<QString>& acaoNecessaria, std::function<void(ValidacaoSupervisor)> done,
                       const AlvoDaLiberacao& alvo) {
  const QString login = loginDigitado.trimmed();
  const QString senha = senhaDigitada.trimmed();
  // Empty input is answered before this function returns, without reaching ModuleAccess. Callers
  // must have their own state ready before the call, since done can run inside it.
  if (login.isEmpty()) return done({std::nullopt, QStringLiteral("Digite o usuário ou login do supervisor.")});
  if (senha.isEmpty()) return done({std::nullopt, QStringLiteral("Digite a senha do supervisor.")});
  // the same door as F6: the users holder asks the supervisor service (the login's attempt
  // count, this company's users) and the release is stored
  access.liberarPorSupervisor(
      login, senha, acaoNecessaria,
      [done](std::optional<UsuarioDoTerminal> aprovador, const QString& erro) {
        done({std::move(aprovador), erro});
      },
      alvo);
}

// Opens the dialog and returns at once; the answer comes later through done. The handlers hold
// copies of access, acaoNecessaria and alvo, so the caller's originals need not outlive this call.
AppOverlayDialog* solicitarAutorizacaoSuperior(QWidget* context, ModuleAccess access, const QString& acao,
                                               const QString& titulo, const std::optional<QString>& acaoNecessaria,
                                               std::function<void(std::optional<UsuarioDoTerminal>)> done,
                                               const AlvoDaLiberacao& alvo) {
  auto* content = new QWidget;
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(12);
  auto* info = new QLabel(QStringLiteral("O usuário atual não possui permissão para %1. É necessária a liberação por "
                                         "um Supervisor ou Administrador.")
                              .arg(acao),
                          content);
  info->setObjectName(QStringLiteral("supervisorInfo"));
  info->setWordWrap(true);
  info->setStyleSheet(
      QStringLiteral("background:#EFF6FF; border:1px solid #BFDBFE; border-radius:10px; padding:10px; "
                     "color:#1E3A8A; font-size:13px;"));
  col->addWidget(info);

  // One object shared by the field handlers, the buttons, the check's callback and the finished
  // handler. aprovado is the result: it stays empty unless a check succeeds, so closing the dialog
  // in another way yields nullopt.
  struct Estado {
    QPointer<AppDialog> dialog;
    AppTextField* login = nullptr;
    AppPasswordField* senha = nullptr;
    QFrame* erroBox = nullptr;
    QLabel* erro = nullptr;
    bool validando = false;
    std::optional<UsuarioDoTerminal> aprovado;
  };
  auto st = std::make_shared<Estado>();
  auto limparErro = [st](const QString&) {
    // The fields that call this are created before the error box, so the pointer can still be
    // null.
    if (st->erroBox) st->erroBox->hide();
  };
  auto validar = [st, access, acaoNecessaria, alvo] {
    if (st->validando) return;
    // Must be set before validarSupervisor, which answers an empty field within the call. Set
    // afterwards, the flag would stay true after such an answer and later presses would be
    // ignored.
    st->validando = true;
    validarSupervisor(
        access, st->login->text(), st->senha->text(), acaoNecessaria,
        [st](const ValidacaoSupervisor& r) {
          // Cleared first, whatever the outcome, so that a refused try can be followed by another.
          st->validando = false;
          if (!st->dialog) return;  // closed while the password was being checked
          // The presence of an approver decides, not an empty error text.
          if (r.aprovador) {
            // accept() emits finished, and the handler there reads aprovado, so the approver has
            // to be in place by then.
            st->aprovado = r.aprovador;
            st->dialog->accept();
            return;
          }
          st->erro->setText(r.erro);
          st->erroBox->show();
          // the next try is typed at once; Enter must not land on "Cancelar"
          st->senha->input()->selectAll();
          st->senha->input()->setFocus();
        },
        alvo);
  };

  const CamposDeCredenciais campos = camposDeCredenciais(content, col, QStringLiteral("Supervisor / Administrador"),
                                                         QStringLiteral("supervisor"), limparErro, validar);
  // The handlers were passed on before these pointers were set. That works because they capture
  // the state object and look the fields up when they run.
  st->login = campos.login;
  st->senha = campos.senha;

  const CaixaDeErro caixa = caixaDeErro(content, QStringLiteral("supervisorErroBox"), QStringLiteral("supervisorErro"));
  st->erroBox = caixa.box;
  st->erro = caixa.texto;
  // Layout order follows call order: the fields are already in the column, the error box comes
  // under them, and the buttons are added last.
  col->addWidget(st->erroBox);

  linhaDeAcoes(
      col, QStringLiteral("supervisor"), QStringLiteral("Autorizar"),
      [st] {
        if (st->dialog) st->dialog->reject();
      },
      validar);

  AppDialog::Options opts;
  opts.subtitle = QStringLiteral("Ação restrita • Senha de segurança requerida");
  opts.maxWidth = 480;
  auto* dialog = new AppDialog(context, titulo, content, opts);
  dialog->setObjectName(QStringLiteral("SupervisorAutorizacaoDialog"));
  st->dialog = dialog;
  // One handler serves confirm, cancel and other ways of closing, so done is called with aprovado
  // as it stands and the result code is not needed. The dialog is the connection's context, which
  // ends it together with the dialog.
  QObject::connect(dialog, &QDialog::finished, dialog, [st, done = std::move(done)](int) {
    if (done) done(st->aprovado);
  });
  dialog->openOver();
  st->login->input()->setFocus();
  return dialog;
}

// ---- SupervisorAuthDialog

namespace {

// Builds one "key: value" line of the summary, with the key in grey and the value in bold. The
// label is rich text, so both parts are escaped first: a title such as "A < B" becomes "A &lt; B"
// in the markup and is displayed as typed.
QLabel* linhaResumo(const QString& chave, const QString& valor, const QString& nome, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(nome);
  l->setTextFormat(Qt::RichText);
  l->setWordWrap(true);
  rico(l)->setText(QStringLiteral("<span style=\"color:#64748B;\">%1</span><b style=\"color:#0F172A;\">%2</b>")
                       .arg(chave.toHtmlEscaped(), valor.toHtmlEscaped()));
  l->setStyleSheet(QStringLiteral("font-size:13px; background:transparent;"));
  return l;
}

}  // namespace

// The constructor merely builds the card; this method connects the result, opens the dialog and
// puts the focus in the login. The finished handler is connected before opening, so no way of
// closing is missed.
SupervisorAuthDialog* SupervisorAuthDialog::prompt(QWidget* context, UsuarioProvider* usuarios, const QString& titulo,
                                                   const QString& permissaoCodigo, const Opcoes& opcoes,
                                                   Resultado done) {
  auto* dialog = new SupervisorAuthDialog(context, usuarios, titulo, permissaoCodigo, opcoes);
  connect(dialog, &QDialog::finished, dialog, [dialog, done = std::move(done)](int codigo) {
    if (!done) return;
    // The authorization is handed over for an accepted dialog and nullopt for any other result
    // code. An empty done is allowed and skips the report.
    done(codigo == QDialog::Accepted ? dialog->autorizacao_ : std::nullopt);
  });
  dialog->openOver();
  dialog->login_->input()->setFocus();
  return dialog;
}

// Stacks header, summary, error box, fields and actions in the card. The initializer list has to
// fill titulo_, permissaoCodigo_ and opcoes_ first, because montarResumo() reads them from the
// constructor body.
SupervisorAuthDialog::SupervisorAuthDialog(QWidget* context, UsuarioProvider* usuarios, const QString& titulo,
                                           const QString& permissaoCodigo, const Opcoes& opcoes)
    : AppOverlayDialog(context, 0.5, false),
      usuarios_(usuarios),
      titulo_(titulo),
      permissaoCodigo_(permissaoCodigo),
      opcoes_(opcoes) {
  setObjectName(QStringLiteral("SupervisorAuthDialog"));
  setCardMaxWidth(460);
  auto* col = new QVBoxLayout(card());
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addWidget(montarCabecalho());
  auto* linha = new QFrame(card());
  linha->setObjectName(QStringLiteral("divider"));
  linha->setFixedHeight(1);
  col->addWidget(linha);

  auto* corpo = new QWidget(card());
  auto* bl = new QVBoxLayout(corpo);
  bl->setContentsMargins(20, 18, 20, 20);
  bl->setSpacing(14);
  bl->addWidget(montarResumo());

  const CaixaDeErro caixa = caixaDeErro(corpo, QStringLiteral("supAuthErroBox"), QStringLiteral("supAuthErro"));
  erroBox_ = caixa.box;
  erroTexto_ = caixa.texto;
  // Here the message sits between the summary and the fields, not below them as in
  // solicitarAutorizacaoSuperior.
  bl->addWidget(erroBox_);

  AppTextField::Options lo;
  lo.label = QStringLiteral("Login do Supervisor");
  lo.hint = QStringLiteral("ex: supervisor");
  lo.isRequired = true;
  lo.prefixIcon = QStringLiteral("person");
  lo.autofocus = true;
  // Typing removes the error from this field alone; a message in the red box stays until the next
  // attempt passes the first checks. login_ is looked up when the handler runs, so the handler can
  // be set up before the field exists.
  lo.onChanged = [this](const QString&) { login_->setErrorText({}); };
  login_ = new AppTextField(lo, corpo);
  login_->setObjectName(QStringLiteral("supAuthLogin"));
  bl->addWidget(login_);

  AppTextField::Options so;
  so.label = QStringLiteral("Senha ou PIN do Supervisor");
  so.hint = QStringLiteral("••••••••");
  so.isRequired = true;
  so.obscure = true;
  so.onChanged = [this](const QString&) { senha_->setErrorText({}); };
  so.onSubmitted = [this](const QString&) { autorizar(); };
  senha_ = new AppPasswordField(so, corpo);
  senha_->setObjectName(QStringLiteral("supAuthSenha"));
  bl->addWidget(senha_);

  AppTextField::Options mo;
  mo.label = QStringLiteral("Motivo da Liberação (Opcional)");
  mo.hint = QStringLiteral("ex: Liberação solicitada pelo cliente");
  // The reason is optional, so Enter confirms from here as well as from the password. autorizar()
  // still refuses an empty login or password.
  mo.onSubmitted = [this](const QString&) { autorizar(); };
  motivo_ = new AppTextField(mo, corpo);
  motivo_->setObjectName(QStringLiteral("supAuthMotivo"));
  bl->addWidget(motivo_);
  // The stretch factor gives spare height to the body, so the header and the action row keep their
  // own size.
  col->addWidget(corpo, 1);

  auto* linhaAcoes = new QFrame(card());
  linhaAcoes->setObjectName(QStringLiteral("dividerFaint"));
  linhaAcoes->setFixedHeight(1);
  col->addWidget(linhaAcoes);
  auto* acoes = new QWidget(card());
  auto* al = new QHBoxLayout(acoes);
  al->setContentsMargins(20, 12, 20, 14);
  al->setSpacing(8);
  al->addStretch(1);
  cancelar_ = AppButton::secondary(
      QStringLiteral("Cancelar"), [this] { reject(); }, acoes);
  cancelar_->setObjectName(QStringLiteral("supAuthCancelar"));
  al->addWidget(cancelar_);
  autorizar_ = AppButton::primary(
      QStringLiteral("Autorizar Ação"), [this] { autorizar(); }, acoes);
  autorizar_->setIconName(QStringLiteral("verified_user"));
  autorizar_->setLoadingLabel(QStringLiteral("Validando..."));
  autorizar_->setObjectName(QStringLiteral("supAuthAutorizar"));
  al->addWidget(autorizar_);
  col->addWidget(acoes);

  // Escape is the close button; Enter stays with the focused field or button
  new AppFocusTrap(this, [this] { reject(); });
}

// Builds the shield, the two title lines and the close button. The titles take the spare width,
// which pushes the button to the right edge; it rejects the dialog just as Cancel and Escape do.
QWidget* SupervisorAuthDialog::montarCabecalho() {
  auto* header = new QWidget(card());
  auto* hl = new QHBoxLayout(header);
  hl->setContentsMargins(20, 16, 12, 14);
  hl->setSpacing(12);
  auto* escudo = new QLabel(MaterialIcons::glyph(QStringLiteral("shield")), header);
  escudo->setObjectName(QStringLiteral("supAuthEscudo"));
  escudo->setFont(MaterialIcons::font(22));
  escudo->setFixedSize(40, 40);
  escudo->setAlignment(Qt::AlignCenter);
  escudo->setStyleSheet(QStringLiteral("background:#FEF3C7; color:#B45309; border-radius:10px;"));
  hl->addWidget(escudo, 0, Qt::AlignTop);
  auto* titulos = new QVBoxLayout();
  titulos->setSpacing(2);
  auto* t = new QLabel(QStringLiteral("Autorização de Supervisor"), header);
  t->setObjectName(QStringLiteral("dialogTitle"));
  t->setWordWrap(true);
  titulos->addWidget(t);
  auto* s = new QLabel(QStringLiteral("Ação crítica requer liberação por credencial real"), header);
  s->setObjectName(QStringLiteral("dialogSubtitle"));
  s->setWordWrap(true);
  titulos->addWidget(s);
  hl->addLayout(titulos, 1);
  auto* fechar = new AppIconButton(
      QStringLiteral("close_rounded"), QStringLiteral("Fechar"), [this] { reject(); }, AppButtonSize::small,
      AppButtonEmphasis::ghost, header);
  fechar->setObjectName(QStringLiteral("supAuthFechar"));
  hl->addWidget(fechar, 0, Qt::AlignTop);
  return header;
}

// Shows what is being released before a password is typed: the operation, the target and the
// permission required. The target line is left out when no description was given, so the box has
// two or three lines.
QWidget* SupervisorAuthDialog::montarResumo() {
  auto* box = new QFrame(card());
  box->setObjectName(QStringLiteral("supAuthResumo"));
  box->setStyleSheet(
      QStringLiteral("QFrame#supAuthResumo { background:#F8FAFC; border:1px solid #E2E8F0; border-radius:10px; }"));
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(14, 12, 14, 12);
  l->setSpacing(6);
  l->addWidget(linhaResumo(QStringLiteral("Operação: "), titulo_, QStringLiteral("supAuthOperacao"), box));
  if (!opcoes_.targetDescription.isEmpty())
    l->addWidget(linhaResumo(QStringLiteral("Alvo: "), opcoes_.targetDescription, QStringLiteral("supAuthAlvo"), box));
  l->addWidget(
      linhaResumo(QStringLiteral("Permissão Exigida: "), permissaoCodigo_, QStringLiteral("supAuthPermissao"), box));
  return box;
}

// Keeps erro_, the label and the box's visibility in step. An empty text clears the message and
// hides the box, which is how autorizar() removes the result of the previous try.
void SupervisorAuthDialog::setErro(const QString& erro) {
  erro_ = erro;
  erroTexto_->setText(erro);
  erroBox_->setVisible(!erro.isEmpty());
}

// Ties the flag to the buttons: the confirm button shows its loading state and Cancel is disabled
// while a check runs. The flag is still needed because Enter in a field calls autorizar() without
// going through the button.
void SupervisorAuthDialog::setValidando(bool validando) {
  validando_ = validando;
  autorizar_->setLoading(validando);
  cancelar_->setActionEnabled(!validando);
}

// Checks the fields, then the session, then starts the background request; a failure at one stage
// stops before the next. The dialog closes by itself only on success, so after an error the typed
// text is still there for another try.
void SupervisorAuthDialog::autorizar() {
  if (validando_) return;
  // a field of blanks counts as empty
  const QString login = login_->text().trimmed();
  const QString senha = senha_->text().trimmed();
  // Both fields are set on each attempt, before the early return, so two empty fields are marked
  // together and a field that has since been filled loses its old error.
  login_->setErrorText(login.isEmpty() ? QStringLiteral("Informe o login do supervisor") : QString());
  senha_->setErrorText(senha.isEmpty() ? QStringLiteral("Informe a senha") : QString());
  if (login.isEmpty() || senha.isEmpty()) return;

  if (!usuarios_ || !usuarios_->usuarioLogado()) {
    setErro(QStringLiteral("Nenhum usuário logado na sessão atual."));
    return;
  }
  // The requester is copied here, on the UI thread. The background work uses this copy and does
  // not read the provider while the session might change.
  const UsuarioModel solicitante = *usuarios_->usuarioLogado();
  AutorizacaoSupervisorService::Pedido pedido;
  pedido.context = SecurityContext{};
  const QString motivo = motivo_->text().trimmed();
  // A reason of blanks leaves pedido.motivo unset, so it is not sent as an empty text; " pedido do
  // cliente " is sent as "pedido do cliente".
  if (!motivo.isEmpty()) pedido.motivo = motivo;
  pedido.operacao = titulo_;
  pedido.parametroChave = opcoes_.parametroChave;
  pedido.permissaoCodigo = permissaoCodigo_;
  pedido.supervisorLogin = login;
  pedido.senha = senha;
  pedido.valorSolicitado = opcoes_.valorSolicitado;

  // The old message goes and the busy state begins before the work is started, so a second Enter
  // finds validando_ already true and returns.
  setErro({});
  setValidando(true);
  // the password derivation is slow: off the UI thread; nothing arrives once the dialog is gone
  runInBackground<SupervisorAuthorizationResult>(
      this, [pedido, solicitante] { return AutorizacaoSupervisorService::instance().autorizar(pedido, solicitante); },
      [this](SupervisorAuthorizationResult r, std::exception_ptr falha) {
        // Done ahead of the branches below, so the buttons work again after an exception and after
        // a refusal.
        setValidando(false);
        // falha means the work threw, which is reported as a processing error. A refusal is a
        // normal result with success false and is handled further down.
        if (falha) {
          setErro(QStringLiteral("Erro ao processar autorização: ") + describeException(falha));
          return;
        }
        // Both are required: success without an authorization would give the caller nothing to act
        // on, so it is treated as a refusal.
        if (r.success && r.autorizacao) {
          // prompt's finished handler reads this member, so it is filled before accept().
          autorizacao_ = r.autorizacao;
          accept();
          return;
        }
        // The service's own words come first; the general text stands in when the service gives
        // none.
        setErro(r.message.isEmpty() ? QStringLiteral("Credenciais inválidas ou supervisor sem permissão.") : r.message);
      });
}

AppOverlayDialog* pedirAdministrador(QWidget* context, const QString& ato,
                                     std::function<void(std::optional<LiberacaoDoAdministrador::Credenciais>)> done) {
  auto* content = new QWidget;
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(12);
  auto* info = new QLabel(QStringLiteral("Para %1 é preciso a liberação de um administrador, agora, mesmo que um "
                                         "administrador esteja conectado.")
                              .arg(ato),
                          content);
  info->setObjectName(QStringLiteral("administradorInfo"));
  info->setTextFormat(Qt::PlainText);
  info->setWordWrap(true);
  info->setStyleSheet(
      QStringLiteral("background:#FEF2F2; border:1px solid #FECACA; border-radius:10px; padding:10px; "
                     "color:#7F1D1D; font-size:13px;"));
  col->addWidget(info);

  // credenciais doubles as the answer: it is empty until a complete login and password are
  // confirmed, and the finished handler passes it on unchanged.
  struct Estado {
    QPointer<AppDialog> dialog;
    AppTextField* login = nullptr;
    AppPasswordField* senha = nullptr;
    std::optional<LiberacaoDoAdministrador::Credenciais> credenciais;
  };
  auto st = std::make_shared<Estado>();
  auto confirmar = [st] {
    if (!st->dialog) return;
    const QString login = st->login->text().trimmed();
    // Unlike validarSupervisor, this keeps the password's outer blanks and passes it on exactly as
    // typed. The trimmed form below serves just to refuse one made of blanks alone.
    const QString senha = st->senha->text();
    if (login.isEmpty()) {
      st->login->input()->setFocus();
      return;
    }
    if (senha.trimmed().isEmpty()) {
      st->senha->input()->setFocus();
      return;
    }
    st->credenciais = LiberacaoDoAdministrador::Credenciais{login, senha};
    st->dialog->accept();
  };

  // The empty braces are the change handler: this dialog has no error box to clear. A missing
  // value is signalled by moving the focus to its field.
  const CamposDeCredenciais campos = camposDeCredenciais(content, col, QStringLiteral("Administrador"),
                                                         QStringLiteral("administrador"), {}, confirmar);
  st->login = campos.login;
  st->senha = campos.senha;

  // With this prefix and label the buttons are named "administradorCancelar" and
  // "administradorLiberar".
  linhaDeAcoes(
      col, QStringLiteral("administrador"), QStringLiteral("Liberar"),
      [st] {
        if (st->dialog) st->dialog->reject();
      },
      confirmar);

  AppDialog::Options opts;
  opts.subtitle = QStringLiteral("Ação crítica • Senha do administrador requerida");
  opts.maxWidth = 480;
  auto* dialog = new AppDialog(context, QStringLiteral("Liberação do Administrador"), content, opts);
  dialog->setObjectName(QStringLiteral("AdministradorDialog"));
  // Until this is set, confirmar returns at its first check, so it cannot accept a dialog that
  // does not exist yet.
  st->dialog = dialog;
  QObject::connect(dialog, &QDialog::finished, dialog, [st, done = std::move(done)](int) {
    if (done) done(st->credenciais);
  });
  dialog->openOver();
  st->login->input()->setFocus();
  return dialog;
}

// Returning true means the dialog was opened, not that the release was given; that is learned
// through done. On false, done has been neither called nor kept, so the caller goes on by itself.
bool pedirAdministradorDaTroca(QWidget* context,
                               std::function<void(std::optional<LiberacaoDoAdministrador::Credenciais>)> done,
                               const QString& chegando) {
  qint64 pendentes = 0;
  try {
    // An exception here does not count as "no company": the catch below lets the question be
    // asked, with pendentes at 0 and no mention of changes to discard.
    if (!TrocaDeEmpresa::empresaRegistrada(chegando)) return false;
    pendentes = CadastroEmpresa::alteracoesNaoEnviadasDeEmpresaReal();
  } catch (const std::exception& e) {
    // asked all the same: the wipe's own check decides
    Log::warn(QStringLiteral("[EMPRESA] Aviso ao ler a empresa cadastrada: ") + QString::fromUtf8(e.what()));
  }
  QString ato = TrocaDeEmpresa::kAto;
  // For 2 unsent changes the act ends in ", descartando 2 alteração(ões) ainda não enviada(s) ao
  // servidor", and pedirAdministrador places the whole text after "Para".
  if (pendentes > 0)
    ato += QStringLiteral(", descartando %1 alteração(ões) ainda não enviada(s) ao servidor").arg(pendentes);
  pedirAdministrador(context, ato, std::move(done));
  return true;
}

// Lets a caller tell a refused release from other failures: a text means show it as it is, nullopt
// means handle the error in the usual way. A null pointer also gives nullopt, since rethrowing one
// is not allowed.
std::optional<QString> recusaDaLiberacao(std::exception_ptr erro) {
  if (!erro) return std::nullopt;
  try {
    std::rethrow_exception(erro);
  } catch (const AppException& e) {
    // The code decides, not the type alone: an AppException with a different code falls through to
    // nullopt, as do the exceptions swallowed by the catch-all.
    if (e.codigo() == LiberacaoDoAdministrador::kCodigoRecusa) return e.mensagem();
  } catch (...) {
  }
  return std::nullopt;
}
