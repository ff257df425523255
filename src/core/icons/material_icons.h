#pragma once

#include <QFont>
#include <QString>

// The Material Icons font: glyph look-up by name and the font to draw them with.
// Names may carry a style suffix ("check_circle_rounded", "inventory_2_outlined"); the
// installed font has one style, so the suffix only picks the base glyph.
namespace MaterialIcons {

// Loads the font once (assets beside the program first, then the system's copy).
// False when no copy could be found; glyphs then draw as nothing.
bool ensureLoaded();

// The family name to use in fonts and style sheets.
QString family();

// The glyph as a one-character text, or an empty text for an unknown name.
QString glyph(const QString& name);

// True when the name (with or without style suffix) is in the font.
bool contains(const QString& name);

// The icon font at the given pixel size.
QFont font(int pixelSize);

}  // namespace MaterialIcons
