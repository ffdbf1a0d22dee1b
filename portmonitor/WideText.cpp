#include "portmonitor/WideText.h"

#include <cstring>

namespace peltrane {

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
