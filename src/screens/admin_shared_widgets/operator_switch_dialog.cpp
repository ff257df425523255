/*
 * Lets an operator take over the session by typing a user or login and a password, or leave for
 * the login screen. Confirming looks the user up among the active users copied at opening, then in
 * storage, and passes the id and password to ModuleAccess, which answers through a callback.
 * Success closes the dialog and shows a popup over the calling widget; failure leaves it open with
 * an error on a field. A shared state object ties the handlers together and blocks a second check
 * while one runs.
 */
#include "screens/admin_shared_widgets/operator_switch_dialog.h"

#include "core/navigation/app_navigator.h"
#include "core/widgets/app_dialog.h"
#include "screens/login/login_screen.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

AppOverlayDialog* mostrarModalTrocarUsuario(QWidget* context, ModuleAccess access) {
  // fixed for the life of the dialog; inactive users are not in it
  QList<UsuarioDoTerminal> ativos;
  for (const UsuarioDoTerminal& u : access.usuarios())
    if (u.ativo) ativos.append(u);

  // Kept alive by the handlers that hold it, including the callback of a password check that ends
  // after the dialog has closed.
  struct Estado {
    QPointer<AppDialog> dialog;
    AppTextField* login = nullptr;
    AppPasswordField* senha = nullptr;
    bool trocando = false;
  };
  auto st = std::make_shared<Estado>();
  // The popup comes after the check, when the calling widget may already be destroyed; the
  // QPointer then gives null instead of a dangling pointer.
  QPointer<QWidget> ctx(context);

  auto trocar = [st, access, ativos, ctx] {
    if (st->trocando) return;  // a second press while checking is ignored
    const QString login = st->login->text().trimmed();
    const QString senha = st->senha->text().trimmed();
    if (login.isEmpty()) {
      st->login->setErrorText(QStringLiteral("Informe o usuário ou login"));
      return;
    }
    if (senha.isEmpty()) {
      st->senha->setErrorText(QStringLiteral("Informe a senha de acesso"));
      return;
    }
    const QString alvo = login.toLower();
    const UsuarioDoTerminal* achado = nullptr;
    // Login and name both count, without regard to case or outer blanks: " Ana " finds a user
    // whose login is "ANA" or whose name is "ana". The first match in list order wins.
    for (const UsuarioDoTerminal& u : ativos) {
      if (u.login.trimmed().toLower() == alvo || u.nome.trimmed().toLower() == alvo) {
        achado = &u;
        break;
      }
    }
    // not in the list read when the dialog opened: the login as stored now (made on another terminal)
    std::optional<UsuarioDoTerminal> guardado;
    if (!achado) {
      guardado = access.usuarioGuardado(login);
      // achado may point into guardado, so guardado is declared outside this block. A stored user
      // who is inactive stays not found.
      if (guardado && guardado->ativo) achado = &*guardado;
    }
    if (!achado) {
      st->login->setErrorText(QStringLiteral("Usuário não encontrado"));
      // No password was checked on this path, so an error left there by an earlier try is taken
      // off.
      st->senha->setErrorText({});
      return;
    }
    // Set before the call, so that a callback running at once can clear it; set afterwards, it
    // would stay true and block further tries.
    st->trocando = true;
    // Copied because achado points into data that may be gone when the callback runs.
    const QString nome = achado->nome;
    access.trocarUsuario(achado->id, senha, [st, ctx, nome](bool ok) {
      st->trocando = false;
      if (!st->dialog) return;  // closed while the password was being checked
      if (ok) {
        st->dialog->accept();
        showBlurredPopup(
            ctx ? ctx.data() : nullptr,
            QStringLiteral("Sessão iniciada como \"%1\". As permissões de acesso foram atualizadas.").arg(nome),
            QStringLiteral("Operador Alterado"), PopupType::success);
        return;
      }
      st->senha->setErrorText(QStringLiteral("Senha incorreta"));
      // the next try is typed at once; Enter must not land on "Tela de Login"
      st->senha->input()->selectAll();
      st->senha->input()->setFocus();
    });
  };

  auto* content = new QWidget;
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(12);
  AppTextField::Options lo;
  lo.label = QStringLiteral("Usuário / Login");
  lo.hint = QStringLiteral("Digite o usuário ou login do operador");
  lo.isRequired = true;
  lo.prefixIcon = QStringLiteral("person");
  lo.autofocus = true;
  lo.onChanged = [st](const QString&) { st->login->setErrorText({}); };
  st->login = new AppTextField(lo, content);
  st->login->setObjectName(QStringLiteral("trocaLogin"));
  col->addWidget(st->login);
  AppTextField::Options so;
  so.label = QStringLiteral("Senha de Acesso");
  so.hint = QStringLiteral("••••••••");
  so.isRequired = true;
  so.obscure = true;
  so.onChanged = [st](const QString&) { st->senha->setErrorText({}); };
  so.onSubmitted = [trocar](const QString&) { trocar(); };
  st->senha = new AppPasswordField(so, content);
  st->senha->setObjectName(QStringLiteral("trocaSenha"));
  col->addWidget(st->senha);
  QObject::connect(st->login->input(), &QLineEdit::returnPressed, st->senha->input(),
                   [st] { st->senha->input()->setFocus(); });

  auto* telaLogin = AppButton::danger(QStringLiteral("Tela de Login"), [st, access] {
    // Needs no password. The session ends first, then the dialog closes, and the login screen is
    // pushed last; without a navigator that last step is skipped.
    access.logout();
    if (st->dialog) st->dialog->accept();
    if (auto* nav = AppNavigator::currentState()) nav->pushAndRemoveAll(new LoginScreen(false, false, nav));
  });
  telaLogin->setIconName(QStringLiteral("logout"));
  telaLogin->setObjectName(QStringLiteral("trocaTelaLogin"));
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), [st] {
    if (st->dialog) st->dialog->reject();
  });
  cancelar->setIconName(QStringLiteral("close"));
  cancelar->setObjectName(QStringLiteral("trocaCancelar"));
  auto* confirmar = AppButton::primary(QStringLiteral("Confirmar Troca"), trocar);
  confirmar->setIconName(QStringLiteral("check"));
  confirmar->setObjectName(QStringLiteral("trocaConfirmar"));
  auto* acoes = new QWidget;
  auto* al = new QHBoxLayout(acoes);
  al->setContentsMargins(0, 0, 0, 0);
  al->addWidget(telaLogin);
  al->addStretch();
  al->addWidget(cancelar);
  al->addWidget(confirmar);
  col->addWidget(acoes);

  AppDialog::Options opts;
  opts.subtitle = QStringLiteral("Digite o usuário e a senha para alternar a sessão");
  // wide enough for the three actions with their icons: no label is cut
  opts.maxWidth = 580;
  auto* dialog = new AppDialog(context, QStringLiteral("Trocar Usuário / Operador"), content, opts);
  dialog->setObjectName(QStringLiteral("TrocarUsuarioDialog"));
  st->dialog = dialog;
  dialog->openOver();
  st->login->input()->setFocus();
  return dialog;
}
