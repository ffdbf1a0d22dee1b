/*
 * Converts port names and paths between UTF-8 and UTF-16 and decodes raw wide input; whatever
 * cannot be converted or does not fit ends up empty.
 */
#include "portmonitor/WideText.h"

#include <cstring>

#include "platform/kernel/text.h"

namespace peltrane {

std::u16string WideFromEightBit(const char* text) {
  if (!text) return {};
  bool ok = false;
  std::u16string wide = vx::kernel::Utf8ToUtf16(text, &ok);
  return ok ? IfFits(wide, kMaxPortText + 1) : std::u16string();
}

std::string EightBitFromWide(const std::u16string& text) {
  bool ok = false;
  std::string narrow = vx::kernel::Utf16ToUtf8(text, &ok);
  // The limit counts UTF-8 bytes: 200 two-byte characters make 400 and give an empty text, though
  // they are only 200 UTF-16 units.
  return ok && narrow.size() + 1 <= kMaxPortText + 1 ? narrow : std::string();
}

bool DecodeWideInput(const BYTE* bytes, DWORD size, std::u16string& text) {
  text.clear();
  if (!bytes) return false;
  const size_t units = size / 2;
  for (size_t i = 0; i < units; ++i) {
    char16_t c;
    std::memcpy(&c, bytes + 2 * i, 2);  // the caller's buffer need not be aligned
    if (c == 0) return true;
    text.push_back(c);
  }
  text.clear();
  return false;
}

}  // namespace peltrane
