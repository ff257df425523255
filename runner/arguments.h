#pragma once

#include <string>
#include <vector>

// Command-line arguments as the module receives them: UTF-8 texts without the program
// path. An argument that is not valid text becomes "" and keeps its place.
namespace LauncherArguments {

// At most this many UTF-16 units of one argument are converted.
inline constexpr std::size_t kMaxArgumentUnits = 32767;

// Strict UTF-16 to UTF-8 conversion of one argument ("" on a lone surrogate).
std::string fromUtf16(const std::u16string& argument);

// The Windows path: arguments already split from the wide command line, program first.
std::vector<std::string> fromWideArguments(const std::vector<std::u16string>& arguments);

// The POSIX path: argv as bytes, program first; each must be valid UTF-8.
std::vector<std::string> fromArgv(int argc, const char* const* argv);

bool isValidUtf8(const std::string& text);

// Decodes text already known to be valid UTF-8.
std::u16string utf8ToUtf16(const std::string& text);

}  // namespace LauncherArguments
