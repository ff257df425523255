#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include "core/constants/app_colors.h"

// The application theme, always light, built from the appearance settings.
struct AppThemeData {
  QColor primary;
  QColor secondary;
  QColor background;
  QColor card;
  QColor error;
  QString fontFamily;
  int radius = 8;
  AppPalette extension;  // the palette of the primary colour
  QPalette palette;
  QFont font;
  QString styleSheet;  // the theme's rules for plain Qt controls

  // Clamped radii the theme uses.
  int buttonRadius() const;
  int dialogRadius() const;
};

// The fixed look of text fields that do not take it from the theme.
struct AppInputDecoration {
  int radius = 10;
  QColor border{0xE2, 0xE8, 0xF0};
  QColor focusedBorder{0x0F, 0x17, 0x2A};
  double focusedWidth = 1.5;
  QColor errorBorder{0xEF, 0x44, 0x44};
  QColor fill{Qt::white};
  QColor label{0x64, 0x74, 0x8B};
  QColor hint{0x94, 0xA3, 0xB8};
  int paddingX = 14;
  int paddingY = 11;
};

namespace AppTheme {

AppThemeData createTheme(const QColor& primary, const QColor& secondary, const QColor& background, const QColor& card,
                         const QColor& error, const QString& fontFamily, int radius);

// Puts the theme on the application: palette, font scaled by `textScale` (0.75..1.5)
// and the kit's style sheet followed by the theme's.
void apply(const AppThemeData& theme, double textScale = 1.0);

AppInputDecoration inputDecoration();

// The standard base font size before text scaling, in pixels.
inline constexpr int kBaseFontPx = 14;

}  // namespace AppTheme
