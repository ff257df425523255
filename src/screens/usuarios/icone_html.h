/*
 * Wraps one Material glyph in an HTML span with its font family, pixel size and colour, loading
 * the icon font first.
 */
#pragma once

#include <QString>

#include "core/icons/material_icons.h"

// A Material icon inside a rich-text label.
inline QString iconeHtml(const QString& nome, const QString& cor = QStringLiteral("#475569"), int px = 16) {
  MaterialIcons::ensureLoaded();
  return QStringLiteral("<span style=\"font-family:'%1';font-size:%2px;color:%3\">%4</span>")
      .arg(MaterialIcons::family())
      .arg(px)
      .arg(cor, MaterialIcons::glyph(nome));
}
