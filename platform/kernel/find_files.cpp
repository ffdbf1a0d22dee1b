// FindFirstFile / FindNextFile: a snapshot of one folder, filtered by a wildcard pattern.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/kernel/kernel_internal.h"
#include "platform/kernel/text.h"
#include "platform/kernel/wildcard.h"

namespace vx::kernel {

// Lists a folder through the Win32 find calls. First has Scan read the whole folder, keep the
// entries that fit the pattern and sort them, then returns entry 0 and a handle to the FindObject
// that holds the list. Next hands out the rest from that list without going back to the disk, so
// later changes in the folder do not show. FindClose removes the handle. WildcardMatches does the
// comparison for patterns with "*" or "?", ignoring the case of ASCII letters.
bool WildcardMatches(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*" || pattern == "*") return true;
  // star is the place of the last "*" in the pattern, and mark is where in the name the text after
  // that star is currently being tried.
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last star takes one more character and matching restarts behind it. For
      // "*ab" against "aab", the first "a" fits but "b" does not meet the second "a"; mark moves
      // to 1 and "ab" then fits.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // "name.*" matches "name" too.
  if (p + 2 == pattern.size() && pattern[p] == '.' && pattern[p + 1] == '*') return true;
  // The name is used up, so the pattern must be too: "a?" does not match "a".
  return p == pattern.size();
}

namespace {

struct FoundEntry {
  std::string name;
  DWORD attributes;
  uint64_t size;
  int64_t write_time;  // 100-ns units since 1601
  int64_t access_time;
};

class FindObject : public KernelObject {
 public:
  std::vector<FoundEntry> entries;
  // Index of the entry the next call returns. First sets it to 1, as it has given out entry 0
  // itself.
  size_t next = 0;
};

int64_t ToFileTime(const timespec& ts) {
  return static_cast<int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100 + 116444736000000000LL;
}

void PutTime(int64_t v, FILETIME* ft) {
  // A value of 0x100000002 splits into low 2 and high 1.
  ft->dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(v) & 0xFFFFFFFF);
  ft->dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(v) >> 32);
}

void Fill(const FoundEntry& e, WIN32_FIND_DATAA* data) {
  // Fields that are not set below stay zero instead of keeping what the caller's memory held.
  std::memset(data, 0, sizeof *data);
  data->dwFileAttributes = e.attributes;
  // The write time stands in for the creation time, as in GetFileTime.
  PutTime(e.write_time, &data->ftCreationTime);
  PutTime(e.access_time, &data->ftLastAccessTime);
  PutTime(e.write_time, &data->ftLastWriteTime);
  data->nFileSizeHigh = static_cast<DWORD>(e.size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(e.size & 0xFFFFFFFF);
  CopyOutA(e.name, data->cFileName, MAX_PATH);
}

// Wide twin of the Fill above; a change to one belongs in both.
void Fill(const FoundEntry& e, WIN32_FIND_DATAW* data) {
  std::memset(data, 0, sizeof *data);
  data->dwFileAttributes = e.attributes;
  PutTime(e.write_time, &data->ftCreationTime);
  PutTime(e.access_time, &data->ftLastAccessTime);
  PutTime(e.write_time, &data->ftLastWriteTime);
  data->nFileSizeHigh = static_cast<DWORD>(e.size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(e.size & 0xFFFFFFFF);
  CopyOutW(Widen(e.name), data->cFileName, MAX_PATH);
}

std::shared_ptr<FindObject> Scan(const std::string& pattern_path) {
  std::string path = NormalizePath(pattern_path);
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
  if (pattern.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  DIR* d = opendir(dir.c_str());
  if (!d) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
    return nullptr;
  }
  auto found = std::make_shared<FindObject>();
  // A plain name is also looked for by reading the folder, because case is ignored: "readme" finds
  // "README", and "Readme" too if both exist.
  const bool wild = pattern.find_first_of("*?") != std::string::npos;
  while (dirent* ent = readdir(d)) {
    std::string name = ent->d_name;
    if (wild ? !WildcardMatches(pattern, name) : !EqualsNoCase(pattern, name)) continue;
    struct stat st;
    if (stat((dir + "/" + name).c_str(), &st) != 0) continue;  // vanished or a broken link
    FoundEntry e;
    e.name = name;
    // stat follows links, so a link is listed with the type, size and times of its target.
    e.attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (!(st.st_mode & S_IWUSR)) e.attributes |= FILE_ATTRIBUTE_READONLY;
    if (name.size() > 1 && name[0] == '.' && name != "..") e.attributes |= FILE_ATTRIBUTE_HIDDEN;
    e.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    e.write_time = ToFileTime(st.st_mtim);
    e.access_time = ToFileTime(st.st_atim);
    found->entries.push_back(std::move(e));
  }
  closedir(d);
  // An empty result is an error, never an empty list; First relies on that when it takes
  // entries[0].
  if (found->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  // readdir promises no order. Sorting by bytes makes the listing repeatable, with capitals ahead
  // of small letters.
  std::sort(found->entries.begin(), found->entries.end(),
            [](const FoundEntry& a, const FoundEntry& b) { return a.name < b.name; });
  return found;
}

template <class Data>
HANDLE First(const std::string& pattern, Data* data) {
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::shared_ptr<FindObject> found = Scan(pattern);
  if (!found) return INVALID_HANDLE_VALUE;
  Fill(found->entries[0], data);
  found->next = 1;
  HANDLE h = AddHandle(found);
  // AddHandle signals failure with a null handle, but callers of FindFirstFile test for
  // INVALID_HANDLE_VALUE.
  return h ? h : INVALID_HANDLE_VALUE;
}

template <class Data>
BOOL Next(HANDLE find, Data* data) {
  auto found = LookupHandleAs<FindObject>(find);
  if (!found) return FALSE;
  if (!data) return Fail(ERROR_INVALID_PARAMETER);
  // The caller's loop ends on this error, which tells the end of the list from a real failure.
  if (found->next >= found->entries.size()) return Fail(ERROR_NO_MORE_FILES);
  Fill(found->entries[found->next++], data);
  return TRUE;
}

}  // namespace
}  // namespace vx::kernel

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
  return vx::kernel::First(pattern ? pattern : "", data);
}
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
  return vx::kernel::First(vx::kernel::Narrow(pattern), data);
}
BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data) { return vx::kernel::Next(find, data); }
BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data) { return vx::kernel::Next(find, data); }
BOOL FindClose(HANDLE find) {
  // The type test keeps this call from closing a handle of another kind, such as an open file.
  if (!vx::kernel::LookupHandleAs<vx::kernel::FindObject>(find)) return FALSE;
  vx::kernel::RemoveHandle(find);
  return TRUE;
}
