/*
 * Glyph names and codepoints, in strcmp order of name for binary search.
 */
#pragma once

namespace MaterialIconsTable {

struct Entry {
  const char* name;
  unsigned int codepoint;
};

extern const Entry kEntries[];
extern const int kCount;

}  // namespace MaterialIconsTable
