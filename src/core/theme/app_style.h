#pragma once

#include <QString>

// The one style sheet of the UI kit, built from the current primary colour. Widgets of the
// kit carry object names and dynamic properties; all their looks live here.
namespace AppStyle {

// Loads the icon font, sets the application's style sheet and keeps it in step with the
// primary colour. Safe to call more than once.
void apply();

// The sheet for the current primary colour.
QString styleSheet();

// The part for cards, page headers and form pages (app_style_pages.cpp).
QString pagesSheet();

}  // namespace AppStyle
