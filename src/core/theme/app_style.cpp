#include "core/theme/app_style.h"

#include <QApplication>

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"

namespace AppStyle {
namespace {

QString hex(const QColor& c) { return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb); }

QString rgba(QColor c, double a) {
  c.setAlphaF(static_cast<float>(a));
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

bool g_connected = false;

}  // namespace

QString styleSheet() {
  const AppPalette& p = AppColors::palette();
  QString s = QStringLiteral(R"(
QToolTip { color: #FFFFFF; background-color: #1E293B; border: none; padding: 6px 8px; border-radius: 6px; }

/* buttons */
AppButton { border-radius: 10px; border: 1px solid #E2E8F0; background-color: #FFFFFF; padding: 0px; }
AppButton:hover { background-color: #F8FAFC; border-color: #CBD5E1; }
AppButton:pressed { background-color: #F1F5F9; border-color: #CBD5E1; }
AppButton:disabled { background-color: #F8FAFC; border-color: #E2E8F0; }
AppButton:focus { border: 2px solid @PRIMARY@; }
AppButton[emphasis="primary"] { background-color: @PRIMARY@; border-color: transparent; }
AppButton[emphasis="primary"]:hover { background-color: @HOVER@; }
AppButton[emphasis="primary"]:pressed { background-color: @DARK@; }
AppButton[emphasis="primary"]:disabled { background-color: @PRIMARY45@; border-color: transparent; }
AppButton[emphasis="primary"]:focus { border: 2px solid @DARK@; }
AppButton[emphasis="danger"] { background-color: #FEF2F2; border-color: #FECACA; }
AppButton[emphasis="danger"]:hover { background-color: #FEE2E2; border-color: #EF4444; }
AppButton[emphasis="danger"]:pressed { background-color: #FECACA; border-color: #EF4444; }
AppButton[emphasis="danger"]:disabled { background-color: #F8FAFC; border-color: #E2E8F0; }
AppButton[emphasis="danger"]:focus { border: 2px solid @PRIMARY@; }
AppButton[emphasis="ghost"] { background-color: transparent; border-color: transparent; }
AppButton[emphasis="ghost"]:hover { background-color: #F1F5F9; border-color: #CBD5E1; }
AppButton[emphasis="ghost"]:pressed { background-color: #E2E8F0; border-color: #CBD5E1; }
AppButton[emphasis="ghost"]:disabled { background-color: #F8FAFC; border-color: transparent; }
AppButton[emphasis="ghost"]:focus { border: 2px solid @PRIMARY@; }
QLabel#appButtonText { color: #0F172A; background: transparent; }
QLabel#appButtonIcon { color: #475569; background: transparent; }
QLabel#appButtonShortcut { color: #64748B; background: transparent; }
QLabel#appButtonText[emphasis="danger"], QLabel#appButtonIcon[emphasis="danger"] { color: #DC2626; }
QLabel#appButtonText[emphasis="primary"], QLabel#appButtonIcon[emphasis="primary"] { color: @ONPRIMARY@; }
QLabel#appButtonShortcut[emphasis="primary"], QLabel#appButtonShortcut[emphasis="danger"] { color: rgba(255,255,255,184); }
QLabel#appButtonShortcut[emphasis="danger"] { color: #F87171; }
QLabel#appButtonText[active="false"], QLabel#appButtonIcon[active="false"], QLabel#appButtonShortcut[active="false"] { color: #94A3B8; }
QLabel#appButtonText[emphasis="primary"][active="false"], QLabel#appButtonIcon[emphasis="primary"][active="false"] { color: @ONPRIMARY70@; }

AppIconButton { border-radius: 10px; border: 1px solid #E2E8F0; background-color: #FFFFFF; color: #475569; padding: 0px; }
AppIconButton:hover { background-color: #F8FAFC; border-color: #CBD5E1; }
AppIconButton:pressed { background-color: #F1F5F9; border-color: #CBD5E1; }
AppIconButton:focus { border: 2px solid @PRIMARY@; }
AppIconButton[emphasis="primary"] { background-color: @PRIMARY@; border-color: transparent; color: #FFFFFF; }
AppIconButton[emphasis="primary"]:hover { background-color: @PRIMARY92@; }
AppIconButton[emphasis="primary"]:pressed { background-color: @PRIMARY85@; }
AppIconButton[emphasis="danger"] { background-color: #FEF2F2; border-color: #FECACA; color: #DC2626; }
AppIconButton[emphasis="danger"]:hover { background-color: #FEE2E2; border-color: #EF4444; }
AppIconButton[emphasis="danger"]:pressed { background-color: #FECACA; border-color: #EF4444; }
AppIconButton[emphasis="ghost"] { background-color: transparent; border-color: transparent; }
AppIconButton[emphasis="ghost"]:hover { background-color: #F1F5F9; border-color: #CBD5E1; }
AppIconButton[emphasis="ghost"]:pressed { background-color: #E2E8F0; border-color: #CBD5E1; }
)");
  s.replace(QStringLiteral("@PRIMARY@"), hex(p.primary));
  s.replace(QStringLiteral("@HOVER@"), hex(p.primaryHover));
  s.replace(QStringLiteral("@DARK@"), hex(p.primaryDark));
  s.replace(QStringLiteral("@LIGHT@"), hex(p.primaryLight));
  s.replace(QStringLiteral("@SUBTLE@"), hex(p.primarySubtle));
  s.replace(QStringLiteral("@BORDER@"), hex(p.primaryBorder));
  s.replace(QStringLiteral("@ONPRIMARY@"), hex(p.onPrimary));
  s.replace(QStringLiteral("@ONPRIMARY70@"), rgba(p.onPrimary, 0.7));
  s.replace(QStringLiteral("@PRIMARY45@"), rgba(p.primary, 0.45));
  s.replace(QStringLiteral("@PRIMARY92@"), rgba(p.primary, 0.92));
  s.replace(QStringLiteral("@PRIMARY85@"), rgba(p.primary, 0.85));
  s.replace(QStringLiteral("@PRIMARY25@"), rgba(p.primary, 0.25));
  s.replace(QStringLiteral("@PRIMARY12@"), rgba(p.primary, 0.12));
  s.replace(QStringLiteral("@PRIMARY10@"), rgba(p.primary, 0.10));
  s.replace(QStringLiteral("@PRIMARY50@"), rgba(p.primary, 0.50));
  s.replace(QStringLiteral("@PRIMARY45B@"), rgba(p.primary, 0.45));
  s.replace(QStringLiteral("@ICONFONT@"), MaterialIcons::family());
  return s;
}

void apply() {
  if (!qApp) return;
  MaterialIcons::ensureLoaded();
  qApp->setStyleSheet(styleSheet());
  if (!g_connected) {
    g_connected = true;
    QObject::connect(AppColors::notifier(), &AppColors::primaryChanged, qApp,
                     [] { qApp->setStyleSheet(styleSheet()); });
  }
}

}  // namespace AppStyle
