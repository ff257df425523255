#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace MaterialIcons {

// The glyph in one colour, centred on a transparent square `side` pixels wide, drawn at
// `pixelSize`: an icon font instead of emoji, which many fonts lack and whose look-up sends
// the first paint through every installed font. A `devicePixelRatio` above 1 keeps it sharp
// on dense screens (the square stays `side` wide on screen).
QIcon glyphIcon(const QString& name, const QColor& color, int side, int pixelSize, qreal devicePixelRatio = 1);

}  // namespace MaterialIcons
