#include "portmonitor/WideText.h"

#include <cstring>

#include "platform/kernel/kernel.h"

namespace peltrane {

std::u16string Widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::u16string out(n > 0 ? n : 0, u'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Narrow(const std::u16string& wide) {
  if (wide.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                        nullptr, nullptr);
  return out;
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
