/*
 * Splits a caller's filter text into labels with their pattern lists, and tests names against such
 * a list.
 */
#include "platform/comdlg/file_filter.h"

#include <cstring>

#include "platform/kernel/wildcard.h"

namespace vx::comdlg {
namespace {

std::string Trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

}  // namespace

std::vector<FileFilter> ParseFilters(const char* pairs) {
  std::vector<FileFilter> filters;
  if (!pairs) return filters;
  for (const char* p = pairs; *p;) {
    FileFilter f;
    f.label = p;
    p += std::strlen(p) + 1;
    // The ending empty text stands where the patterns should be, so the label is dropped and
    // reading stops before passing the end.
    if (!*p) break;
    std::string list = p;
    p += std::strlen(p) + 1;
    // For "*.tif;*.tiff" the pieces start at 0 and 6; the last sets `at` to 13, past the size of
    // 12, which ends the loop.
    for (size_t at = 0; at <= list.size();) {
      size_t semi = list.find(';', at);
      if (semi == std::string::npos) semi = list.size();
      std::string one = Trimmed(list.substr(at, semi - at));
      if (!one.empty()) f.patterns.push_back(one);
      at = semi + 1;
    }
    if (!f.patterns.empty()) filters.push_back(std::move(f));
  }
  return filters;
}

bool MatchesFilter(const std::vector<std::string>& patterns, const std::string& name) {
  for (const std::string& pattern : patterns)
    if (vx::kernel::WildcardMatches(pattern, name)) return true;
  return false;
}

bool IsPattern(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

}  // namespace vx::comdlg
