/*
 * Turns the appearance settings into a complete theme and puts it on the running application.
 * createTheme() only gathers values: it derives the palette, picks the font and fills the style
 * sheet template, changing nothing on screen. apply() then hands the text scale and the sheet to
 * AppStyle, sets the palette and font where they differ, and ends with AppStyle::apply(). The two
 * steps are separate, so a theme can be built and inspected before it is applied.
 */
#include "core/widgets/app_theme.h"

#include "core/theme/app_style.h"

#include <QApplication>
#include <QFontDatabase>

#include <algorithm>

namespace {

// Writes a colour as a style sheet reads it. The short hex form has no alpha, so a translucent
// colour goes out as rgba() with alpha in 0..255; half-transparent black becomes rgba(0,0,0,128).
QString themeHex(const QColor& c) {
  if (c.alpha() == 255) return c.name(QColor::HexRgb);
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Starts from the application's font, and keeps it for an empty name or "Segoe UI". Another family
// replaces it only when installed, compared without regard to case.
QFont themeFont(const QString& family) {
  QFont f = QApplication::font();
  const bool custom = !family.isEmpty() && family != QLatin1String("Segoe UI");
  if (custom && QFontDatabase::families().contains(family, Qt::CaseInsensitive)) {
    f = QFont(family);
  }
  // the family is named even when this machine lacks it; Qt then falls back by itself
  if (!family.isEmpty()) f.setFamilies({family});
  return f;
}

// Fills the template's @ tokens from the theme; the remaining colours in it are fixed. A new token
// needs its own replace() below, or its name stays in the sheet as text.
QString buildSheet(const AppThemeData& t) {
  const AppPalette& p = t.extension;
  QString s = QStringLiteral(R"(
QLineEdit, QTextEdit, QPlainTextEdit, QComboBox, QSpinBox, QDoubleSpinBox, QDateEdit {
  background-color: @CARD@; border: 1px solid #E2E8F0; border-radius: @R@px; padding: 12px 14px; color: #0F172A;
  selection-background-color: @SEL@; }
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QComboBox:focus, QSpinBox:focus, QDoubleSpinBox:focus,
QDateEdit:focus { border: 1.5px solid @P@; }
/* the drop-down's button inside the box's own border: unstyled it draws a sunken bevel that
   reads as the box's edge cut off */
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 20px; border: none;
  background: transparent; }
QComboBox::down-arrow { image: url(:/tema/seta_lista.png); width: 12px; height: 12px; }
QLineEdit[error="true"] { border: 1px solid @ERR@; }
QLineEdit[error="true"]:focus { border: 1.5px solid @ERR@; }
QMenu { background-color: @CARD@; border: 1px solid #E2E8F0; border-radius: @BR@px; }
QMenu::item:selected { background-color: #F8FAFC; color: #0F172A; }
QTabBar::tab { color: #64748B; padding: 8px 14px; border: none; }
QTabBar::tab:selected { color: @P@; border-bottom: 2px solid @P@; }
QProgressBar { border: none; background-color: #E2E8F0; border-radius: 3px; max-height: 6px; }
QProgressBar::chunk { background-color: @P@; border-radius: 3px; }
QCheckBox::indicator { width: 16px; height: 16px; border-radius: 4px; border: 1.5px solid #CBD5E1; background: #FFFFFF; }
QCheckBox::indicator:checked { background-color: @P@; border-color: @P@; }
QRadioButton::indicator { width: 14px; height: 14px; border-radius: 7px; border: 1.5px solid #CBD5E1; background: #FFFFFF; }
QRadioButton::indicator:checked { background-color: @P@; border-color: @P@; }
/* the option with the keys draws its ring; the border is always there so the ring moves nothing */
QRadioButton { border: 1.5px solid transparent; border-radius: 6px; padding: 2px 4px; }
QRadioButton:focus { border-color: @P@; }
/* the header's own font: a caption is measured and elided with the font it paints */
QHeaderView { font-weight: bold; font-size: 12px; }
QHeaderView::section { background-color: #F8FAFC; color: #64748B; border: none;
  border-bottom: 1px solid #E2E8F0; padding: 6px 8px; }
QTableView { color: #0F172A; font-size: 13px; gridline-color: #E2E8F0; selection-background-color: @SEL@;
  selection-color: #0F172A; }
QFrame[frameShape="4"], QFrame[frameShape="5"] { color: #E2E8F0; }
)");
  s.replace(QStringLiteral("@CARD@"), themeHex(t.card));
  // Both @ signs belong to the token, so replacing @R@ leaves @BR@ and @ERR@ alone and the order
  // of these lines does not matter.
  s.replace(QStringLiteral("@R@"), QString::number(t.radius));
  s.replace(QStringLiteral("@BR@"), QString::number(t.buttonRadius()));
  s.replace(QStringLiteral("@P@"), themeHex(p.primary));
  s.replace(QStringLiteral("@SEL@"), themeHex(p.primary22));
  s.replace(QStringLiteral("@ERR@"), themeHex(t.error));
  return s;
}

}  // namespace

// A radius of 2 gives 4, 8 stays 8 and 20 gives 12, so buttons are neither square nor fully round.
int AppThemeData::buttonRadius() const { return std::clamp(radius, 4, 12); }
// Only a lower limit: 8 gives 12, while 20 stays 20.
int AppThemeData::dialogRadius() const { return std::max(radius, 12); }

namespace AppTheme {

// Needs a QApplication, since the font starts from the application's own. The primary colour's
// palette is derived first because the Qt palette and the sheet both read it.
AppThemeData createTheme(const QColor& primary, const QColor& secondary, const QColor& background, const QColor& card,
                         const QColor& error, const QString& fontFamily, int radius) {
  AppThemeData t;
  t.extension = AppPalette::fromPrimary(primary);
  // Taken from the derived palette, not from the argument, so the theme's primary and its tints
  // agree.
  t.primary = t.extension.primary;
  t.secondary = secondary;
  t.background = background;
  t.card = card;
  t.error = error;
  t.fontFamily = fontFamily;
  // A negative radius from the settings becomes 0, square corners.
  t.radius = std::max(0, radius);

  QPalette pal;
  pal.setColor(QPalette::Window, background);
  pal.setColor(QPalette::Base, card);
  pal.setColor(QPalette::AlternateBase, QColor(0xF8, 0xFA, 0xFC));
  pal.setColor(QPalette::WindowText, QColor(0x0F, 0x17, 0x2A));
  pal.setColor(QPalette::Text, QColor(0x0F, 0x17, 0x2A));
  pal.setColor(QPalette::Button, card);
  pal.setColor(QPalette::ButtonText, QColor(0x0F, 0x17, 0x2A));
  // The same tint as the sheet's selection background, so controls styled either way select alike;
  // the selected text stays dark on it.
  pal.setColor(QPalette::Highlight, t.extension.primary22);
  pal.setColor(QPalette::HighlightedText, QColor(0x0F, 0x17, 0x2A));
  pal.setColor(QPalette::ToolTipBase, QColor(0x1E, 0x29, 0x3B));
  pal.setColor(QPalette::ToolTipText, Qt::white);
  pal.setColor(QPalette::PlaceholderText, QColor(0x94, 0xA3, 0xB8));
  pal.setColor(QPalette::Link, t.extension.primaryText);
  t.palette = pal;
  t.font = themeFont(fontFamily);
  // Comes after the other fields are set: the sheet reads the card and error colours, the radius
  // and the derived palette out of t.
  t.styleSheet = buildSheet(t);
  return t;
}

// Does nothing without an application object.
void apply(const AppThemeData& theme, double textScale) {
  if (!qApp) return;
  QFont f = theme.font;
  // A scale of 1.1 gives 15.4, rounded to 15 px; a scale of 2 is held at 1.5 and gives 21 px.
  f.setPixelSize(qRound(kBaseFontPx * std::clamp(textScale, 0.75, 1.5)));
  // the kit's sheet sizes its texts in pixels, so the scale has to reach it too
  AppStyle::setTextScale(textScale);
  AppStyle::setThemeSheet(theme.styleSheet);
  // The same theme again (the login reads the settings once more right after it is built):
  // each of these would restyle and lay out every widget anew for nothing.
  static bool aplicado = false;
  // The flag makes the first call set palette and font even if they already compare equal; later
  // calls set only what changed.
  if (!aplicado || !(QApplication::palette() == theme.palette)) QApplication::setPalette(theme.palette);
  if (!aplicado || !(QApplication::font() == f)) QApplication::setFont(f);
  aplicado = true;
  // Runs on each call, even with palette and font unchanged, because the scale and the sheet were
  // handed over above.
  AppStyle::apply();
}

// The values are the struct's own defaults and do not depend on the theme in force.
AppInputDecoration inputDecoration() { return {}; }

}  // namespace AppTheme
