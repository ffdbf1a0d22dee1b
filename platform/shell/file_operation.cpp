// Copying files and folder trees for programs (SHFileOperation's FO_COPY).
#include <fnmatch.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/kernel.h"
#include "platform/shell/shellapi.h"

namespace fs = std::filesystem;

namespace {

// Splits a list in which each item ends with NUL and an empty item ends the whole: "a", NUL, "b",
// NUL, NUL gives {"a", "b"}. The second NUL is required, since the loop steps past the first. A
// null list gives no items, which SHFileOperationA refuses.
std::vector<std::string> SplitList(LPCSTR list) {
  std::vector<std::string> out;
  if (!list) return out;
  for (const char* p = list; *p; p += std::strlen(p) + 1) {
    std::string item = p;
    for (char& c : item)
      if (c == '\\') c = '/';
    out.push_back(item);
  }
  return out;
}

bool HasWildcard(const std::string& path) {
  return path.substr(path.find_last_of('/') + 1).find_first_of("*?") != std::string::npos;
}

// The sources a pattern names; "*.*" takes names without a dot too, as it always has.
std::vector<fs::path> Expand(const std::string& source, bool files_only) {
  fs::path p(source);
  // A plain name is passed on unchecked, whatever `files_only` says; the caller tests that it
  // exists.
  if (!HasWildcard(source)) return {p};
  std::string pattern = p.filename().string();
  if (pattern == "*.*") pattern = "*";
  std::vector<fs::path> out;
  std::error_code ec;
  // A bare pattern such as "*.txt" has no parent and is looked up in the current folder.
  fs::path folder = p.parent_path().empty() ? fs::path(".") : p.parent_path();
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (files_only && entry.is_directory()) continue;
    if (fnmatch(pattern.c_str(), entry.path().filename().c_str(), 0) == 0) out.push_back(entry.path());
  }
  return out;
}

// Compares whole components, so "/a/b" is inside "/a" but "/ab" is not; a path also counts as
// inside itself. weakly_canonical resolves links and accepts a tail that does not exist yet, as a
// copy's target often does not.
bool Inside(const fs::path& child, const fs::path& parent) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(child, ec), p = fs::weakly_canonical(parent, ec);
  auto [pe, ce] = std::mismatch(p.begin(), p.end(), c.begin(), c.end());
  return pe == p.end();
}

// Copies a file or a whole tree; an existing file is replaced only when `replace` is set.
DWORD CopyTree(const fs::path& from, const fs::path& to, bool replace) {
  std::error_code ec;
  if (fs::is_directory(from, ec)) {
    fs::create_directories(to, ec);
    if (ec || !fs::is_directory(to)) return ERROR_PATH_NOT_FOUND;
    // The first error ends the walk and goes up through every level; what was copied before it
    // stays.
    for (const auto& entry : fs::directory_iterator(from, ec))
      if (DWORD e = CopyTree(entry.path(), to / entry.path().filename(), replace)) return e;
    return ec ? ERROR_ACCESS_DENIED : 0;
  }
  // A file kept this way counts as success, so the rest of the tree is still copied.
  if (fs::exists(to, ec) && !replace) return 0;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (!ec) return 0;
  return ec == std::errc::permission_denied ? ERROR_ACCESS_DENIED
         : ec == std::errc::no_such_file_or_directory ? ERROR_PATH_NOT_FOUND
                                                      : ERROR_CANNOT_COPY;
}

}  // namespace

int SHFileOperationA(LPSHFILEOPSTRUCTA op) {
  if (!op) return ERROR_INVALID_PARAMETER;
  op->fAnyOperationsAborted = FALSE;
  if (op->wFunc != FO_COPY) return ERROR_NOT_SUPPORTED;
  std::vector<std::string> from = SplitList(op->pFrom), to = SplitList(op->pTo);
  bool multi = op->fFlags & FOF_MULTIDESTFILES;
  // With FOF_MULTIDESTFILES sources and destinations pair up by index, so the counts must match;
  // otherwise exactly one destination serves all sources.
  if (from.empty() || to.empty() || (multi && to.size() != from.size()) || (!multi && to.size() != 1))
    return ERROR_INVALID_PARAMETER;
  // No question is ever asked here: the flag means "replace", and its absence means existing files
  // are kept.
  bool replace = op->fFlags & FOF_NOCONFIRMATION;
  bool files_only = op->fFlags & FOF_FILESONLY;
  for (size_t i = 0; i < from.size(); ++i) {
    fs::path dest = to[multi ? i : 0];
    std::vector<fs::path> sources = Expand(from[i], files_only);
    if (sources.empty() && !HasWildcard(from[i])) return ERROR_FILE_NOT_FOUND;
    // Several sources (or a pattern) always go into the destination as a folder; a single one
    // goes into it when it is a folder already, else becomes it.
    std::error_code ec;
    // Sources "a" and "b" with destination "out" become "out/a" and "out/b"; a lone file "a"
    // becomes "out" itself unless that is a folder.
    bool into = fs::is_directory(dest, ec) || HasWildcard(from[i]) || (!multi && from.size() > 1);
    if (into) fs::create_directories(dest, ec);
    for (const fs::path& source : sources) {
      if (!fs::exists(source, ec)) return ERROR_FILE_NOT_FOUND;
      fs::path target = into ? dest / source.filename() : dest;
      // Copying a folder into itself would make the walk meet its own output, so it is refused
      // before anything of this source is written.
      if (fs::is_directory(source, ec) && Inside(target, source)) return ERROR_INVALID_PARAMETER;
      if (DWORD e = CopyTree(source, target, replace)) return int(e);
    }
  }
  return 0;
}
