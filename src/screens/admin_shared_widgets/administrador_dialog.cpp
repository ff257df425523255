/*
 * Asks for an administrator's login and password in an overlay dialog and hands what was typed to
 * a callback, without checking it. pedirAdministradorDaTroca reads the registered company and its
 * count of unsent changes, builds the wording and opens pedirAdministrador with it. The handlers
 * share one state object, filled while the dialog is built and read again when it closes.
 * recusaDaLiberacao serves a later step: it turns the exception of a refused act into text to
 * show.
 */
#include "screens/admin_shared_widgets/administrador_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/app_exception.h"
#include "core/utils/log.h"
#include "core/widgets/app_dialog.h"
#include "services/empresa/cadastro_empresa_service.h"
#include "services/empresa/troca_de_empresa.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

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

  // Held by the handlers through a shared_ptr, so it outlives this call. The QPointer turns null
  // once the dialog is destroyed but the two field pointers do not, so confirmar tests dialog
  // before it touches the fields.
  struct Estado {
    QPointer<AppDialog> dialog;
    AppTextField* login = nullptr;
    AppPasswordField* senha = nullptr;
    std::optional<LiberacaoDoAdministrador::Credenciais> credenciais;
  };
  auto st = std::make_shared<Estado>();
  // The login is trimmed but the password goes on as typed: " ana " becomes "ana", while " x1 "
  // keeps its blanks. A password of blanks alone counts as empty. A missing value moves the focus
  // to its field and leaves the dialog open.
  auto confirmar = [st] {
    if (!st->dialog) return;
    const QString login = st->login->text().trimmed();
    const QString senha = st->senha->text();
    if (login.isEmpty()) {
      st->login->input()->setFocus();
      return;
    }
    if (senha.trimmed().isEmpty()) {
      st->senha->input()->setFocus();
      return;
    }
    // Stored before accept(), because that emits finished and the handler below reads credenciais.
    st->credenciais = LiberacaoDoAdministrador::Credenciais{login, senha};
    st->dialog->accept();
  };

  AppTextField::Options lo;
  lo.label = QStringLiteral("Administrador (Login)");
  lo.hint = QStringLiteral("Digite o login do administrador");
  lo.isRequired = true;
  lo.prefixIcon = QStringLiteral("person");
  lo.autofocus = true;
  st->login = new AppTextField(lo, content);
  st->login->setObjectName(QStringLiteral("administradorLogin"));
  col->addWidget(st->login);
  AppTextField::Options so;
  so.label = QStringLiteral("Senha do Administrador");
  so.hint = QStringLiteral("Digite a senha do administrador");
  so.isRequired = true;
  so.obscure = true;
  so.onSubmitted = [confirmar](const QString&) { confirmar(); };
  st->senha = new AppPasswordField(so, content);
  st->senha->setObjectName(QStringLiteral("administradorSenha"));
  col->addWidget(st->senha);
  QObject::connect(st->login->input(), &QLineEdit::returnPressed, st->senha->input(),
                   [st] { st->senha->input()->setFocus(); });

  // credenciais stays empty on this path, which is how the caller learns of a cancel.
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), [st] {
    if (st->dialog) st->dialog->reject();
  });
  cancelar->setIconName(QStringLiteral("close"));
  cancelar->setObjectName(QStringLiteral("administradorCancelar"));
  auto* liberar = AppButton::primary(QStringLiteral("Liberar"), confirmar);
  liberar->setIconName(QStringLiteral("check"));
  liberar->setObjectName(QStringLiteral("administradorLiberar"));
  auto* acoes = new QWidget;
  auto* al = new QHBoxLayout(acoes);
  al->setContentsMargins(0, 0, 0, 0);
  al->addWidget(cancelar);
  al->addStretch();
  al->addWidget(liberar);
  col->addWidget(acoes);

  AppDialog::Options opts;
  opts.subtitle = QStringLiteral("Ação crítica • Senha do administrador requerida");
  opts.maxWidth = 480;
  auto* dialog = new AppDialog(context, QStringLiteral("Liberação do Administrador"), content, opts);
  dialog->setObjectName(QStringLiteral("AdministradorDialog"));
  st->dialog = dialog;
  // Runs on accept and reject alike and ignores the result code: filled credentials mean
  // confirmed, nullopt means given up.
  QObject::connect(dialog, &QDialog::finished, dialog, [st, done = std::move(done)](int) {
    if (done) done(st->credenciais);
  });
  dialog->openOver();
  st->login->input()->setFocus();
  return dialog;
}

bool pedirAdministradorDaTroca(QWidget* context,
                               std::function<void(std::optional<LiberacaoDoAdministrador::Credenciais>)> done) {
  qint64 pendentes = 0;
  try {
    if (!TrocaDeEmpresa::empresaRegistrada()) return false;
    // If either read throws, pendentes is still 0 and the dialog opens without the part about
    // discarded changes.
    pendentes = CadastroEmpresa::alteracoesNaoEnviadasDeEmpresaReal();
  } catch (const std::exception& e) {
    // asked all the same: the wipe's own check decides
    Log::warn(QStringLiteral("[EMPRESA] Aviso ao ler a empresa cadastrada: ") + QString::fromUtf8(e.what()));
  }
  QString ato = TrocaDeEmpresa::kAto;
  // With 3 pending changes the text gains ", descartando 3 alteração(ões)" and the rest; with 0 it
  // stays the plain act.
  if (pendentes > 0)
    ato += QStringLiteral(", descartando %1 alteração(ões) ainda não enviada(s) ao servidor").arg(pendentes);
  pedirAdministrador(context, ato, std::move(done));
  return true;
}

std::optional<QString> recusaDaLiberacao(std::exception_ptr erro) {
  if (!erro) return std::nullopt;
  try {
    // An exception_ptr cannot be inspected directly, so it is rethrown and caught by type. An
    // AppException with another code, or a different exception, ends in nullopt.
    std::rethrow_exception(erro);
  } catch (const AppException& e) {
    if (e.codigo() == LiberacaoDoAdministrador::kCodigoRecusa) return e.mensagem();
  } catch (...) {
  }
  return std::nullopt;
}
