// Page files of a document: one base name followed by three lower-case hexadecimal digits, counted
// from 000. Every writer and reader of page files names them through this one function, so a
// document of 16 pages or more ends in "010", never in "0010" or "00A".
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace vx::shared {

inline std::string PageFileName(std::string_view base, unsigned index) {
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "%03x", index);
  return std::string(base) + suffix;
}

}  // namespace vx::shared
