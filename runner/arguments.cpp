/*
 * Turns command-line arguments, given as UTF-16 strings or as a byte argv, into UTF-8 strings
 * without the program name. Both entry points pass through fromUtf16, which applies the
 * kMaxArgumentUnits cap and rejects broken surrogates. Malformed arguments become empty strings
 * rather than disappearing, so the others keep their positions.
 */
#include "arguments.h"

namespace LauncherArguments {
namespace {
// Writes one code point in one to four bytes: U+00E9 becomes C3 A9. It does not check for
// surrogates; fromUtf16 filters them beforehand.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}
}  // namespace

// Decodes without validating, so fromArgv calls it only after isValidUtf8 has passed. The bound on
// i + k still stops reads past the end.
std::u16string utf8ToUtf16(const std::string& text) {
  std::u16string out;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t cp = s[i];
    std::size_t len = cp < 0x80 ? 1 : (cp & 0xE0) == 0xC0 ? 2 : (cp & 0xF0) == 0xE0 ? 3 : 4;
    cp &= len == 1 ? 0x7F : len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07;
    for (std::size_t k = 1; k < len && i + k < text.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, which splits into D83D and DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

std::string fromUtf16(const std::u16string& argument) {
  const std::size_t n = std::min(argument.size(), kMaxArgumentUnits);
  std::string out;
  // Three bytes per unit is the most needed, as a surrogate pair takes two units but only four
  // bytes.
  out.reserve(n * 3);
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t u = argument[i];
    if (u >= 0xD800 && u <= 0xDBFF) {
      // A high surrogate in the last counted position empties the whole argument, even when the
      // cap is what separated it from its partner.
      if (i + 1 >= n) return {};
      const char16_t low = argument[i + 1];
      if (low < 0xDC00 || low > 0xDFFF) return {};
      appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(low) - 0xDC00));
      ++i;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return {};
    } else {
      appendUtf8(out, u);
    }
  }
  return out;
}

std::vector<std::string> fromWideArguments(const std::vector<std::u16string>& arguments) {
  std::vector<std::string> out;
  for (std::size_t i = 1; i < arguments.size(); ++i) out.push_back(fromUtf16(arguments[i]));
  return out;
}

bool isValidUtf8(const std::string& text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    std::size_t len;
    char32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // Checked before the continuation bytes are read, so a sequence cut short is refused without
    // running past the end.
    if (i + len > n) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // overlong forms, surrogates and values past U+10FFFF are not text
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
      return false;
    i += len;
  }
  return true;
}

std::vector<std::string> fromArgv(int argc, const char* const* argv) {
  std::vector<std::string> out;
  if (!argv) return out;
  for (int i = 1; i < argc; ++i) {
    // A null entry becomes an empty argument, since building a std::string from null is undefined.
    const std::string a = argv[i] ? std::string(argv[i]) : std::string();
    // same limits as the wide path: valid text, at most kMaxArgumentUnits UTF-16 units
    out.push_back(isValidUtf8(a) ? fromUtf16(utf8ToUtf16(a)) : std::string());
  }
  return out;
}

}  // namespace LauncherArguments
