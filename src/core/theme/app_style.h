#pragma once

#include <QString>

class QWidget;

// The one style sheet of the UI kit, built from the current primary colour. Widgets of the
// kit carry object names and dynamic properties; all their looks live here.
namespace AppStyle {

// Loads the icon font, sets the application's style sheet and keeps it in step with the
// primary colour. Safe to call more than once.
void apply();

// The sheet for the current primary colour.
QString styleSheet();

// Every "font-size: Npx" of `sheet` multiplied by `factor` (0.75..1.5), rounded to whole
// pixels; the sheet as it is at 1.
QString scaleFontSizes(const QString& sheet, double factor);

// The appearance's text scale and the theme's own sheet, kept for every later apply.
void setTextScale(double factor);
void setThemeSheet(const QString& sheet);

// For a plain field or combo held lower than its natural height: the theme's vertical
// padding is sized for that height and would leave the text a strip too short (accents
// and descenders cut first). Adds to the widget's own sheet.
void semFolgaVertical(QWidget* campo);

// The part for cards, page headers and form pages (app_style_pages.cpp).
QString pagesSheet();

}  // namespace AppStyle
