// The filter list a caller hands to a file dialog: pairs of 0-ended texts (the label the user
// sees, then the patterns, ';'-separated), ended by an empty text.
#pragma once

#include <string>
#include <vector>

namespace vx::comdlg {

struct FileFilter {
  std::string label;                  // shown as the caller gave it
  std::vector<std::string> patterns;  // "*.tif", "*.*", "report?.log"
};

// The pairs of `pairs` (nullptr or an empty list gives none). A label without its pattern text
// is dropped; blanks around each pattern are not part of it.
std::vector<FileFilter> ParseFilters(const char* pairs);
// Whether a name matches one of the patterns as FindFirstFile matches them ('*' any run, '?' one
// character, letters in either case, so "*.pdf" finds "SCAN.PDF"; "*.*" matches names without a
// dot too).
bool MatchesFilter(const std::vector<std::string>& patterns, const std::string& name);
// Whether text typed as a file name is a pattern to list by rather than a name.
bool IsPattern(const std::string& text);

}  // namespace vx::comdlg
