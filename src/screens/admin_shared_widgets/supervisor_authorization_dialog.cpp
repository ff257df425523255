#include "screens/admin_shared_widgets/supervisor_authorization_dialog.h"

#include "core/icons/material_icons.h"
#include "core/widgets/app_dialog.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

bool confere(const UsuarioDoTerminal& u, const QString& login) {
  const QString alvo = login.toLower();
  return u.login.trimmed().toLower() == alvo || u.nome.trimmed().toLower() == alvo;
}

}  // namespace

void validarSupervisor(const ModuleAccess& access, const QString& loginDigitado, const QString& senhaDigitada,
                       const std::optional<QString>& acaoNecessaria, std::function<void(ValidacaoSupervisor)> done) {
  const QString login = loginDigitado.trimmed();
  const QString senha = senhaDigitada.trimmed();
  if (login.isEmpty()) return done({std::nullopt, QStringLiteral("Digite o usuário ou login do supervisor.")});
  if (senha.isEmpty()) return done({std::nullopt, QStringLiteral("Digite a senha do supervisor.")});
  const QList<UsuarioDoTerminal> todos = access.usuarios();
  for (const UsuarioDoTerminal& u : todos) {
    if (!u.ativo) continue;
    const bool elegivel = u.isAdmin || (acaoNecessaria && access.temPermissaoAcao(u.id, *acaoNecessaria));
    if (!elegivel || !confere(u, login)) continue;
    access.conferirSenha(u.id, senha, [u, done](bool ok) {
      if (ok) return done({u, {}});
      done({std::nullopt, QStringLiteral("Supervisor ou senha incorretos.")});
    });
    return;
  }
  for (const UsuarioDoTerminal& u : todos) {
    if (!confere(u, login)) continue;
    if (u.isAdmin) break;
    return done({std::nullopt,
                 QStringLiteral("O usuário \"%1\" não possui privilégios de supervisor para esta ação.").arg(u.nome)});
  }
  done({std::nullopt, QStringLiteral("Supervisor ou senha incorretos.")});
}

AppOverlayDialog* solicitarAutorizacaoSuperior(QWidget* context, ModuleAccess access, const QString& acao,
                                               const QString& titulo, const std::optional<QString>& acaoNecessaria,
                                               std::function<void(std::optional<UsuarioDoTerminal>)> done) {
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
    if (st->erroBox) st->erroBox->hide();
  };
  auto validar = [st, access, acaoNecessaria] {
    if (st->validando) return;
    st->validando = true;
    validarSupervisor(access, st->login->text(), st->senha->text(), acaoNecessaria, [st](const ValidacaoSupervisor& r) {
      st->validando = false;
      if (!st->dialog) return;  // closed while the password was being checked
      if (r.aprovador) {
        st->aprovado = r.aprovador;
        st->dialog->accept();
        return;
      }
      st->erro->setText(r.erro);
      st->erroBox->show();
    });
  };

  AppTextField::Options lo;
  lo.label = QStringLiteral("Supervisor / Administrador (Login)");
  lo.hint = QStringLiteral("Digite o login do supervisor");
  lo.isRequired = true;
  lo.prefixIcon = QStringLiteral("person");
  lo.autofocus = true;
  lo.onChanged = limparErro;
  st->login = new AppTextField(lo, content);
  st->login->setObjectName(QStringLiteral("supervisorLogin"));
  col->addWidget(st->login);
  AppTextField::Options so;
  so.label = QStringLiteral("Senha do Supervisor");
  so.hint = QStringLiteral("Digite a senha do supervisor");
  so.isRequired = true;
  so.obscure = true;
  so.onChanged = limparErro;
  so.onSubmitted = [validar](const QString&) { validar(); };
  st->senha = new AppPasswordField(so, content);
  st->senha->setObjectName(QStringLiteral("supervisorSenha"));
  col->addWidget(st->senha);
  QObject::connect(st->login->input(), &QLineEdit::returnPressed, st->senha->input(),
                   [st] { st->senha->input()->setFocus(); });

  st->erroBox = new QFrame(content);
  st->erroBox->setObjectName(QStringLiteral("supervisorErroBox"));
  st->erroBox->setStyleSheet(
      QStringLiteral("QFrame#supervisorErroBox { background:#FEF2F2; border:1px solid #FECACA; border-radius:10px; }"));
  auto* el = new QHBoxLayout(st->erroBox);
  auto* eicon = new QLabel(MaterialIcons::glyph(QStringLiteral("error_outline")), st->erroBox);
  eicon->setFont(MaterialIcons::font(18));
  eicon->setStyleSheet(QStringLiteral("color:#DC2626; background:transparent;"));
  el->addWidget(eicon);
  st->erro = new QLabel(st->erroBox);
  st->erro->setObjectName(QStringLiteral("supervisorErro"));
  st->erro->setWordWrap(true);
  st->erro->setStyleSheet(QStringLiteral("color:#B91C1C; font-size:13px; background:transparent;"));
  el->addWidget(st->erro, 1);
  st->erroBox->hide();
  col->addWidget(st->erroBox);

  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), [st] {
    if (st->dialog) st->dialog->reject();
  });
  cancelar->setIconName(QStringLiteral("close"));
  cancelar->setObjectName(QStringLiteral("supervisorCancelar"));
  auto* autorizar = AppButton::primary(QStringLiteral("Autorizar"), validar);
  autorizar->setIconName(QStringLiteral("check"));
  autorizar->setObjectName(QStringLiteral("supervisorAutorizar"));
  auto* acoes = new QWidget;
  auto* al = new QHBoxLayout(acoes);
  al->setContentsMargins(0, 0, 0, 0);
  al->addWidget(cancelar);
  al->addStretch();
  al->addWidget(autorizar);
  col->addWidget(acoes);

  AppDialog::Options opts;
  opts.subtitle = QStringLiteral("Ação restrita • Senha de segurança requerida");
  opts.maxWidth = 480;
  auto* dialog = new AppDialog(context, titulo, content, opts);
  dialog->setObjectName(QStringLiteral("SupervisorAutorizacaoDialog"));
  st->dialog = dialog;
  QObject::connect(dialog, &QDialog::finished, dialog, [st, done = std::move(done)](int) {
    if (done) done(st->aprovado);
  });
  dialog->openOver();
  st->login->input()->setFocus();
  return dialog;
}
