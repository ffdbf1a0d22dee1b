// Wide (UTF-16) texts as the monitor keeps and trades them.
#pragma once

#include <string>

#include "platform/kernel/types.h"

namespace peltrane {

// The longest port name and application path, in characters without the terminator.
constexpr size_t kMaxPortText = 260;
// The longest port name: its registry key's name.
constexpr size_t kMaxPortName = 255;

// A text only when it fits with its terminator in `capacity` characters; otherwise empty. Never
// a cut text: a cut path or port name would name something else.
inline std::u16string IfFits(const std::u16string& text, size_t capacity) {
  return text.size() + 1 <= capacity ? text : std::u16string();
}

// The 8-bit (UTF-8) texts of the 8-bit entries, converted whole at the entry: a text that does
// not fit a 261-character buffer with its terminator, or is not UTF-8, becomes empty.
std::u16string WideFromEightBit(const char* text);
std::string EightBitFromWide(const std::u16string& text);

// The wide string at the start of `bytes`: FALSE when `bytes` is null or holds no terminator
// within `size` bytes (an odd last byte does not count).
bool DecodeWideInput(const BYTE* bytes, DWORD size, std::u16string& text);

}  // namespace peltrane
