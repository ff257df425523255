#include "core/theme/app_style.h"

#include <QApplication>
#include <QRegularExpression>
#include <QWidget>

#include <algorithm>

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"

namespace AppStyle {
namespace {

QString styleHex(const QColor& c) { return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb); }

QString rgba(QColor c, double a) {
  c.setAlphaF(static_cast<float>(a));
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

bool g_connected = false;
double g_textScale = 1.0;
QString g_themeSheet;

QString currentSheet() { return scaleFontSizes(styleSheet() + g_themeSheet, g_textScale); }

}  // namespace

QString styleSheet() {
  const AppPalette& p = AppColors::palette();
  QString s = QStringLiteral(R"(
QToolTip { color: #FFFFFF; background-color: #1E293B; border: none; padding: 6px 8px; border-radius: 6px; }

/* the focus ring the keys' follower draws is the one: no frame of the style's own inside it */
QPushButton:focus, QToolButton:focus, QCheckBox:focus, QRadioButton:focus { outline: none; }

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
AppIconButton[emphasis="primary"]:focus { border: 2px solid @DARK@; }
AppIconButton[emphasis="danger"]:focus, AppIconButton[emphasis="ghost"]:focus { border: 2px solid @PRIMARY@; }
AppIconButton:disabled, AppIconButton[emphasis="danger"]:disabled { background-color: #F8FAFC; border-color: #E2E8F0; color: #94A3B8; }
AppIconButton[emphasis="primary"]:disabled { background-color: @PRIMARY45@; border-color: transparent; color: @ONPRIMARY70@; }
AppIconButton[emphasis="ghost"]:disabled { background-color: #F8FAFC; border-color: transparent; color: #94A3B8; }

)"
                             R"(
/* text fields */
QLabel#fieldCaption { color: #64748B; font-size: 12px; font-weight: 600; }
QLabel#fieldRequired { color: #EF4444; font-size: 12px; font-weight: 700; }
QLabel#fieldHelp { color: #94A3B8; }
QFrame#fieldBox { background-color: #FFFFFF; border: 1px solid #E2E8F0; border-radius: 10px; }
QFrame#fieldBox[hovered="true"] { border-color: #CBD5E1; }
QFrame#fieldBox[focused="true"], AppFieldBox[focused="true"] { border: 2px solid @PRIMARY@; }
QFrame#fieldBox[error="true"] { border: 2px solid #EF4444; }
QFrame#fieldBox[disabled="true"] { background-color: #F1F5F9; }
QLineEdit#fieldInput, QLineEdit#searchInput { background: transparent; border: none; padding: 0px; color: #0F172A; font-size: 13.5px; font-weight: 500; selection-background-color: @PRIMARY25@; }
QLineEdit#fieldInput:disabled { color: #94A3B8; font-weight: 400; }
QLabel#fieldPrefixCell { background-color: #F8FAFC; color: #475569; font-weight: 700; border-right: 1px solid #E2E8F0; border-top-left-radius: 9px; border-bottom-left-radius: 9px; padding: 0 10px; }
QLabel#fieldSuffixCell { background-color: #F8FAFC; color: #475569; font-weight: 700; font-size: 11px; border-left: 1px solid #E2E8F0; border-top-right-radius: 9px; border-bottom-right-radius: 9px; padding: 0 10px; }
QLabel#fieldAffixIcon, QLabel#fieldPrefixText, QLabel#fieldSuffixText { color: #64748B; font-weight: 600; }
QLabel#fieldMessage { color: #64748B; font-size: 11.5px; }
QLabel#fieldMessage[error="true"], QLabel#fieldErrorIcon { color: #EF4444; }

/* search (its ring by class too: a screen may give its search a name of its own) */
QFrame#searchBox { background-color: #FFFFFF; border: 1px solid #E2E8F0; border-radius: 8px; }
QFrame#searchBox[hovered="true"] { border-color: #94A3B8; }
QFrame#searchBox[focused="true"], AppSearchField[focused="true"] { border: 2px solid @PRIMARY@; }
QFrame#searchBox[disabled="true"] { background-color: #F1F5F9; }
QLabel#searchIcon, QLabel#searchClear { color: #94A3B8; }

/* drop-down */
QComboBox#appDropdown { background-color: #FFFFFF; border: 1px solid #E2E8F0; border-radius: 10px; padding: 2px 14px; color: #0F172A; font-size: 13.5px; font-weight: 500; }
QComboBox#appDropdown:hover { border-color: #CBD5E1; }
QComboBox#appDropdown:focus { border: 2px solid @PRIMARY@; }
QComboBox#appDropdown:disabled { background-color: #F1F5F9; color: #94A3B8; }
QComboBox#appDropdown::drop-down { border: none; width: 28px; }
QComboBox#appDropdown::down-arrow { image: none; width: 0px; height: 0px; }
QLabel#dropdownArrow { color: #64748B; background: transparent; }
QComboBox#appDropdown QAbstractItemView { background: #FFFFFF; border: 1px solid #E2E8F0; border-radius: 12px; selection-background-color: @LIGHT@; selection-color: #0F172A; outline: none; }

)"
                             R"(
/* dialogs */
QWidget#appDialogCard { background-color: #FFFFFF; border: 1px solid #E2E8F0; border-radius: 12px; }
QLabel#dialogTitle { color: #0F172A; font-size: 16px; font-weight: 800; }
QLabel#dialogSubtitle, QLabel#confirmDetail { color: #64748B; font-size: 12px; }
QFrame#divider { background-color: #E2E8F0; border: none; }
QFrame#dividerFaint { background-color: #F1F5F9; border: none; }
QLabel#confirmMessage { color: #0F172A; font-size: 14.5px; font-weight: 700; }
QLabel#confirmIcon { border-radius: 22px; background-color: @LIGHT@; color: @PRIMARY@; }
QLabel#confirmIcon[variant="warning"] { background-color: #FEF3C7; color: #D97706; }
QLabel#confirmIcon[variant="danger"] { background-color: #FEE2E2; color: #DC2626; }
QLabel#blockedMessage { color: #475569; font-size: 13px; }
QPushButton#dialogChoice { border-radius: 8px; padding: 0 16px; font-size: 13px; font-weight: 600; background: #FFFFFF; color: #0F172A; border: 1px solid #CBD5E1; }
QPushButton#dialogChoice[role="outlinedDanger"] { color: #DC2626; border-color: #FCA5A5; }
QPushButton#dialogChoice[role="filledPrimary"] { background: @PRIMARY@; color: #FFFFFF; border: none; font-weight: 700; }
QPushButton#dialogChoice[role="filledDanger"] { background: #DC2626; color: #FFFFFF; border: none; font-weight: 700; }
QLabel#deleteIcon { background-color: #FEE2E2; color: #DC2626; border-radius: 27px; }
QLabel#deleteTitle { color: #0F172A; font-size: 18px; font-weight: 800; }
QLabel#deleteMessage { color: #64748B; font-size: 13px; }
QLabel#helpHeaderIcon { background-color: @PRIMARY10@; color: @PRIMARY@; border-radius: 8px; }
QLabel#helpSectionTitle { color: @PRIMARY@; font-size: 11px; font-weight: 800; letter-spacing: 0.8px; }
QFrame#helpSectionBox { background-color: #F8FAFC; border: 1px solid #E2E8F0; border-radius: 10px; }
QLabel#keyChip { font-family: monospace; font-size: 11px; font-weight: 700; color: #1E293B; background: #FFFFFF; border: 1px solid #CBD5E1; border-radius: 6px; padding: 2px 6px; }
QLabel#helpItemLabel { font-size: 12.5px; font-weight: 600; color: #0F172A; }
QLabel#helpItemDescription { font-size: 11.5px; color: #64748B; }
QLabel#helpFooterText { font-size: 11px; color: #94A3B8; }
QWidget#helpBody, QDialog#appShortcutsHelp { background: #FFFFFF; }

)"
                             R"(
/* toasts and alerts */
QFrame#appToastCard { background-color: #FFFFFF; border: 1px solid #E2E8F0; border-radius: 10px; }
QLabel#toastTitle { color: #0F172A; font-size: 13px; font-weight: 700; }
QLabel#toastMessage { color: #0F172A; font-size: 13px; font-weight: 500; }
QLabel#toastClose { color: #94A3B8; }
QLabel#toastIcon { border-radius: 14px; background-color: @LIGHT@; color: @PRIMARY@; }
QLabel#toastIcon[variant="success"] { background-color: #F0FDF4; color: #16A34A; }
QLabel#toastIcon[variant="warning"] { background-color: #FFFBEB; color: #D97706; }
QLabel#toastIcon[variant="error"] { background-color: #FEF2F2; color: #DC2626; }
QWidget#appDialogCard[alert] { border-radius: 18px; }
QFrame#alertStripe { background-color: #DC2626; border-top-left-radius: 18px; border-top-right-radius: 18px; }
QFrame#alertStripe[variant="warning"] { background-color: #D97706; }
QLabel#alertIcon { background-color: #FEE2E2; color: #DC2626; border-radius: 31px; border: 2px solid rgba(220,38,38,51); }
QLabel#alertIcon[variant="warning"] { background-color: #FEF3C7; color: #D97706; border-color: rgba(217,119,6,51); }
QLabel#alertBadge { color: #DC2626; background-color: #FEE2E2; font-size: 11px; font-weight: 800; letter-spacing: 0.8px; border-radius: 6px; padding: 3px 8px; }
QLabel#alertBadge[variant="warning"] { color: #D97706; background-color: #FEF3C7; }
QLabel#alertTitle { color: #0F172A; font-size: 18px; font-weight: 800; }
QLabel#alertMessage { color: #334155; font-size: 13.5px; font-weight: 500; background-color: #F8FAFC; border: 1px solid #E2E8F0; border-radius: 12px; padding: 16px; }
)");
  s += pagesSheet();
  s.replace(QStringLiteral("@PRIMARY@"), styleHex(p.primary));
  s.replace(QStringLiteral("@HOVER@"), styleHex(p.primaryHover));
  s.replace(QStringLiteral("@DARK@"), styleHex(p.primaryDark));
  s.replace(QStringLiteral("@LIGHT@"), styleHex(p.primaryLight));
  s.replace(QStringLiteral("@SUBTLE@"), styleHex(p.primarySubtle));
  s.replace(QStringLiteral("@BORDER@"), styleHex(p.primaryBorder));
  s.replace(QStringLiteral("@ONPRIMARY@"), styleHex(p.onPrimary));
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

QString scaleFontSizes(const QString& sheet, double factor) {
  factor = std::clamp(factor, 0.75, 1.5);
  if (qFuzzyCompare(factor, 1.0)) return sheet;
  static const QRegularExpression re(QStringLiteral("font-size:\\s*([0-9]+(?:\\.[0-9]+)?)px"));
  QString out;
  out.reserve(sheet.size());
  qsizetype last = 0;
  for (auto it = re.globalMatch(sheet); it.hasNext();) {
    const auto m = it.next();
    out += QStringView(sheet).mid(last, m.capturedStart() - last);
    const int px = std::max(1, qRound(m.captured(1).toDouble() * factor));
    out += QStringLiteral("font-size: %1px").arg(px);
    last = m.capturedEnd();
  }
  out += QStringView(sheet).mid(last);
  return out;
}

void setTextScale(double factor) { g_textScale = std::clamp(factor, 0.75, 1.5); }

void setThemeSheet(const QString& sheet) { g_themeSheet = sheet; }

void semFolgaVertical(QWidget* campo) {
  campo->setStyleSheet(campo->styleSheet() + QStringLiteral(" %1 { padding-top: 0px; padding-bottom: 0px; }")
                                                 .arg(QString::fromLatin1(campo->metaObject()->className())));
}

void apply() {
  if (!qApp) return;
  MaterialIcons::ensureLoaded();
  // the same sheet again would only restyle every widget
  if (const QString sheet = currentSheet(); qApp->styleSheet() != sheet) qApp->setStyleSheet(sheet);
  if (!g_connected) {
    g_connected = true;
    // the theme's part and the text scale stay when only the primary colour changes
    QObject::connect(AppColors::notifier(), &AppColors::primaryChanged, qApp,
                     [] { qApp->setStyleSheet(currentSheet()); });
  }
}

}  // namespace AppStyle
