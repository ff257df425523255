#include "screens/login/login_popup.h"

#include "core/navigation/app_navigator.h"
#include "core/widgets/app_overlay_dialog.h"
#include "core/widgets/app_toast.h"
#include "widgets/button/app_button.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace LoginPopup {

void mostrar(QWidget* context, Tipo tipo, const QString& titulo, const QString& mensagem, QWidget* depois) {
  if (!context) return;
  if (tipo == Tipo::sucesso) {
    AppToast::success(context, mensagem, {}, titulo);
    return;
  }
  auto* dlg = new AppOverlayDialog(context, 0.5, false);
  dlg->setObjectName(QStringLiteral("loginPopup"));
  // each answer is its own: a refusal shown right after another warning closed is no double
  // click's second opening of it
  AppNavigationGuardObserver::setRouteName(dlg, QStringLiteral("loginPopup:") + titulo + u'\n' + mensagem);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->setCardMaxWidth(440);
  auto* col = new QVBoxLayout(dlg->card());
  col->setContentsMargins(24, 22, 24, 20);
  col->setSpacing(12);
  auto* t = new QLabel(titulo, dlg->card());
  t->setObjectName(QStringLiteral("loginPopupTitulo"));
  t->setStyleSheet(QStringLiteral("font-size:17px; font-weight:bold; color:%1;")
                       .arg(tipo == Tipo::erro ? QStringLiteral("#B91C1C") : QStringLiteral("#B45309")));
  auto* m = new QLabel(mensagem, dlg->card());
  m->setObjectName(QStringLiteral("loginPopupMensagem"));
  m->setWordWrap(true);
  m->setStyleSheet(QStringLiteral("font-size:14px; color:#334155;"));
  auto* ok = AppButton::primary(
      QStringLiteral("OK"), [dlg] { dlg->accept(); }, dlg->card());
  ok->setObjectName(QStringLiteral("loginPopupOk"));
  col->addWidget(t);
  col->addWidget(m);
  col->addWidget(ok, 0, Qt::AlignRight);
  ok->setAutoDefault(false);
  if (depois) {
    // after the card gives the keys back to where they were: the field is where the fix goes
    QObject::connect(dlg, &QDialog::finished, depois, [alvo = QPointer<QWidget>(depois)] {
      QTimer::singleShot(0, alvo, [alvo] {
        if (alvo && alvo->isVisible() && alvo->isEnabled()) alvo->setFocus(Qt::OtherFocusReason);
      });
    });
  }
  dlg->openOver();
}

}  // namespace LoginPopup
