// The text operations of the scripts: scanning a modem line by a scanf-style format and building
// a text from a printf-style format. Both work on std::string, so no field can overrun the
// registers they end up in; the interpreter cuts each result to its variable's size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx::engine {

struct ScanValue {
  bool is_text = false;
  int32_t number = 0;
  std::string text;
};

// Conversions: %d %i %u %x %s %c %[set] and %% with optional '*' (skip) and width; white space
// in the format skips white space in the text; other characters must match. Returns the values
// converted (at most max_values), stopping at the first mismatch.
std::vector<ScanValue> ScanText(const std::string& text, const std::string& format,
                                size_t max_values);

// Builds a text: %d and %hd print the next argument as a signed 16-bit number, %s the next text
// argument, %% a percent sign; "\\", "\n", "\r", "\t" (backslash sequences in the format) become a
// backslash, LF, CR and TAB; anything else is copied.
struct FormatArg {
  bool is_text = false;
  int32_t number = 0;
  std::string text;
};
std::string FormatText(const std::string& format, const std::vector<FormatArg>& args);

}  // namespace vx::engine
