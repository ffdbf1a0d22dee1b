/*
 * Reads folders from the disk for the file dialog and works out the paths it moves between.
 * Listing and the "Look in" places ask the file system, while joining a path and finding a parent
 * work on the text alone. The places rest on HOME and the desktop's user-dirs.dirs, read afresh on
 * each call, so a changed environment shows at once.
 */
#include "platform/comdlg/folder_contents.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

#include "platform/comdlg/file_filter.h"

namespace vx::comdlg {
namespace {

// The casts matter because tolower is undefined for negative values, which bytes above 127 become
// where char is signed.
bool LessNoCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

std::string Home() {
  const char* home = std::getenv("HOME");
  return home && *home ? home : "/";
}

// A folder of the desktop's user-dirs.dirs (XDG_DOCUMENTS_DIR="$HOME/Documents"), else
// $HOME/<fallback>, as the desktop's own programs find them.
std::string UserDir(const std::string& key, const std::string& fallback) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::ifstream in((config && *config ? std::string(config) : Home() + "/.config") + "/user-dirs.dirs");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key + "=\"", 0) != 0 || line.back() != '"') continue;
    // Cuts off the key, the =" after it and the closing quote: with a 17-character key and a line
    // of 35, 15 characters remain, as in $HOME/Documents.
    std::string value = line.substr(key.size() + 2, line.size() - key.size() - 3);
    if (value.rfind("$HOME", 0) == 0) value = Home() + value.substr(5);
    // A value that is not an absolute path is passed over, and the search goes on to later lines
    // before the fallback is used.
    if (!value.empty() && value[0] == '/') return value;
  }
  return Home() + "/" + fallback;
}

}  // namespace

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whatever exists and is not a folder counts, devices and pipes included; stat follows links, so a
// link to a folder is no file.
bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool ListFolder(const std::string& folder, const std::vector<std::string>& patterns, std::vector<FolderEntry>* out) {
  out->clear();
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  std::vector<FolderEntry> folders, files;
  while (dirent* d = readdir(dir)) {
    FolderEntry e;
    e.name = d->d_name;
    // This also drops "." and "..", which readdir reports.
    if (e.name.empty() || e.name[0] == '.') continue;
    struct stat st;
    // A link shows what it leads to; a broken one is left out.
    if (stat((folder + "/" + e.name).c_str(), &st) != 0) continue;
    e.is_folder = S_ISDIR(st.st_mode);
    e.size = uint64_t(st.st_size);
    e.modified = st.st_mtime;
    if (e.is_folder)
      folders.push_back(std::move(e));
    else if (MatchesFilter(patterns, e.name))
      files.push_back(std::move(e));
  }
  closedir(dir);
  auto by_name = [](const FolderEntry& a, const FolderEntry& b) { return LessNoCase(a.name, b.name); };
  std::sort(folders.begin(), folders.end(), by_name);
  std::sort(files.begin(), files.end(), by_name);
  *out = std::move(folders);
  out->insert(out->end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
  return true;
}

std::vector<Place> LookInPlaces(const std::string& folder) {
  std::vector<Place> places{{"/", "/", 0}};
  std::string path;
  int depth = 0;
  // Expects a path starting with '/', as FullPath gives: "/a/b" adds "a" at depth 1 and "b" with
  // path "/a/b" at depth 2, while "/" adds nothing.
  for (size_t at = 1; at < folder.size();) {
    size_t slash = folder.find('/', at);
    if (slash == std::string::npos) slash = folder.size();
    std::string part = folder.substr(at, slash - at);
    path += "/" + part;
    places.push_back({part, path, ++depth});
    at = slash + 1;
  }
  const std::pair<const char*, std::string> known[] = {
      {"Home", Home()}, {"Desktop", UserDir("XDG_DESKTOP_DIR", "Desktop")}, {"Documents", UserDir("XDG_DOCUMENTS_DIR", "Documents")}};
  // A home of "/" is skipped because the root already heads the list; FullPath tidies doubled or
  // trailing slashes from the settings.
  for (const auto& [label, path] : known)
    if (path != "/" && IsFolder(path)) places.push_back({label, FullPath("/", path), 0});
  return places;
}

std::string ParentFolder(const std::string& folder) {
  size_t slash = folder.find_last_of('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : folder.substr(0, slash);
}

std::string FullPath(const std::string& folder, const std::string& text) {
  std::string path = text;
  // A text such as "~name" is not expanded; it is taken as a name in `folder`.
  if (path == "~" || path.rfind("~/", 0) == 0) {
    path = Home() + path.substr(1);
  } else if (path.empty() || path[0] != '/') {
    path = folder + "/" + path;
  }
  std::vector<std::string> parts;
  for (size_t at = 0; at <= path.size();) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(at, slash - at);
    // Resolved on the text without looking at links. At the root there is nothing to remove, so
    // "/a" with "../../.." ends at "/".
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = slash + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

}  // namespace vx::comdlg
