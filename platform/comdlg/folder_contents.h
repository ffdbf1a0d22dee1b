// What a file dialog lists: a folder's entries and the folders it offers to look in.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace vx::comdlg {

struct FolderEntry {
  std::string name;
  bool is_folder = false;
  uint64_t size = 0;
  time_t modified = 0;
};

// The entries of `folder`: its sub-folders first, then its files that match `patterns`, each
// group sorted by name without regard to case. Hidden entries (a leading '.') are left out. False
// when the folder cannot be read.
bool ListFolder(const std::string& folder, const std::vector<std::string>& patterns, std::vector<FolderEntry>* out);

struct Place {
  std::string label;  // what the "Look in" list shows
  std::string path;
  int depth = 0;  // indentation in the list
};
// The "Look in" list for `folder`: "/" and each folder down to `folder` itself, indented by
// depth, then the user's home, desktop and documents folders that exist.
std::vector<Place> LookInPlaces(const std::string& folder);

// `folder` without its last part ("/" stays "/").
std::string ParentFolder(const std::string& folder);
// `text` as a full path: "~" and "~/..." are the home folder, a relative text is taken in
// `folder`; "." and ".." parts are resolved and doubled slashes dropped.
std::string FullPath(const std::string& folder, const std::string& text);

bool IsFolder(const std::string& path);
bool IsFile(const std::string& path);

}  // namespace vx::comdlg
