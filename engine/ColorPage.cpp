/*
 * Changes one marker byte of a JPEG and counts up the hexadecimal extension that numbers received
 * colour pages.
 */
#include "engine/ColorPage.h"

#include <cctype>
#include <cstdio>

namespace vx::engine {

void PatchColorJpeg(std::vector<uint8_t>& bytes) {
  if (bytes.size() >= 4 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF && bytes[3] == 0xE0)
    bytes[3] = 0xE1;
}

std::string NextColorPageName(const std::string& last_name) {
  size_t dot = last_name.rfind('.');
  size_t slash = last_name.find_last_of("/\\");
  // A dot before the last slash belongs to a folder, so "/a.b/page" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = last_name.substr(dot + 1);
  if (ext.empty() || ext.size() > 3) return {};
  unsigned number = 0;
  for (char c : ext) {
    if (!isxdigit(static_cast<unsigned char>(c))) return {};  // "tif" among others
    number = number * 16 + unsigned(isdigit(static_cast<unsigned char>(c)) ? c - '0' : tolower(c) - 'a' + 10);
  }
  // 2558 is 0x9fe, the last number given out: ".9fd" becomes ".9fe", and ".9fe" gives an empty
  // result.
  if (++number > 2558) return {};
  char suffix[8];
  snprintf(suffix, sizeof suffix, ".%03x", number);
  return last_name.substr(0, dot) + suffix;
}

}  // namespace vx::engine
