#pragma once

#include <QApplication>
#include <QFont>
#include <QPalette>

#include "core/theme/app_style.h"
#include "core/widgets/app_theme.h"

// The theme as the running program applies it at start (font, palette, both sheets), put
// back as it was when the guard ends so later tests see the application untouched.
class AppliedTheme {
 public:
  explicit AppliedTheme(double textScale = 1.0)
      : font_(QApplication::font()), palette_(QApplication::palette()), sheet_(qApp->styleSheet()) {
    AppTheme::apply(AppTheme::createTheme(QColor(0x25, 0x63, 0xEB), QColor(0x64, 0x74, 0x8B), QColor(0xF8, 0xFA, 0xFC),
                                          Qt::white, QColor(0xEF, 0x44, 0x44), QStringLiteral("Segoe UI"), 8),
                    textScale);
  }
  ~AppliedTheme() {
    AppStyle::setThemeSheet(QString());
    AppStyle::setTextScale(1.0);
    qApp->setStyleSheet(sheet_);
    QApplication::setPalette(palette_);
    QApplication::setFont(font_);
  }
  Q_DISABLE_COPY_MOVE(AppliedTheme)

 private:
  QFont font_;
  QPalette palette_;
  QString sheet_;
};
