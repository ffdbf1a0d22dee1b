// UTF-8 <-> UTF-16 conversions and character-safe cuts, for code that holds std::strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vx::kernel {

// Invalid input becomes U+FFFD unless `ok` is given, which then reports whether all was valid.
std::u16string Utf8ToUtf16(std::string_view text, bool* ok = nullptr);
std::string Utf16ToUtf8(std::u16string_view text, bool* ok = nullptr);

// The longest prefix of `text` of at most `max_bytes` bytes that does not cut a UTF-8 sequence.
size_t Utf8PrefixLength(std::string_view text, size_t max_bytes);
// The same for UTF-16: a surrogate pair is not cut.
size_t Utf16PrefixLength(std::u16string_view text, size_t max_units);

// ASCII case folding, the way names (keys, sections, modules) are compared.
std::string AsciiLower(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);

// A decimal number written with digits only (no sign, no blanks) that fits 32 bits, as names and
// stored values that hold numbers are read.
bool ParseDecimalU32(std::string_view text, uint32_t* out);

}  // namespace vx::kernel
