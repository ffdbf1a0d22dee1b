/*
 * Turns what the user or a hook chose into the caller's OPENFILENAMEA. A Choice, one folder with
 * its names, is built from typed text or from lpstrFile; Acceptable tests it against the caller's
 * flags and asks the user where needed, and WriteAnswer lays it out in the caller's buffers. No
 * state is kept between calls. WriteAnswer checks nothing but sizes, so Acceptable has to run
 * before it, and a default extension has to be added before both.
 */
#include "platform/comdlg/file_answer.h"

#include <algorithm>
#include <cstring>

#include "platform/comdlg/folder_contents.h"
#include "platform/user/dialogs.h"

namespace vx::comdlg {
namespace {

std::string NameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char* Caption(const OPENFILENAMEA& ofn, bool save) {
  return ofn.lpstrTitle && *ofn.lpstrTitle ? ofn.lpstrTitle : (save ? "Save As" : "Open");
}

}  // namespace

std::vector<std::string> Choice::Paths() const {
  std::vector<std::string> paths;
  // An empty folder leaves the name as it is, and the root is joined without a second slash: "/"
  // and "a.txt" give "/a.txt".
  for (const std::string& n : names) paths.push_back(folder.empty() ? n : folder == "/" ? "/" + n : folder + "/" + n);
  return paths;
}

std::vector<std::string> TypedNames(const std::string& text) {
  std::vector<std::string> names;
  size_t open = text.find('"');
  // Quotes split the text only when its first character that is not blank is one. So my "old"
  // file.txt stays one name, quotes included, with just the outer blanks cut.
  if (open == std::string::npos || text.find_first_not_of(" \t") != open) {
    size_t b = text.find_first_not_of(" \t"), e = text.find_last_not_of(" \t");
    if (b != std::string::npos) names.push_back(text.substr(b, e - b + 1));
    return names;
  }
  while (open != std::string::npos) {
    size_t close = text.find('"', open + 1);
    // A last quote left open runs to the end of the text. Whatever stands between two quoted names
    // is skipped.
    if (close == std::string::npos) close = text.size();
    std::string name = text.substr(open + 1, close - open - 1);
    if (!name.empty()) names.push_back(name);
    open = close < text.size() ? text.find('"', close + 1) : std::string::npos;
  }
  return names;
}

Choice HookChoice(const OPENFILENAMEA& ofn) {
  Choice c;
  std::string first(ofn.lpstrFile, strnlen(ofn.lpstrFile, ofn.nMaxFile));
  const char* next = ofn.lpstrFile + first.size() + 1;
  const char* end = ofn.lpstrFile + ofn.nMaxFile;
  // A second text right after the first marks the folder form; without one, even a multi-select
  // buffer is read as a single path. Reading stops at nMaxFile when an ending 0 is missing.
  if ((ofn.Flags & OFN_ALLOWMULTISELECT) && next < end && *next) {
    c.folder = first;
    while (next < end && *next) {
      std::string name(next, strnlen(next, size_t(end - next)));
      c.names.push_back(name);
      next += name.size() + 1;
    }
    return c;
  }
  if (first.empty()) return c;
  size_t slash = first.find_last_of('/');
  // A slash at position 0 means the root: cutting "/a.txt" there would give an empty folder
  // instead of "/".
  c.folder = slash == std::string::npos ? "" : (slash ? first.substr(0, slash) : "/");
  c.names.push_back(slash == std::string::npos ? first : first.substr(slash + 1));
  return c;
}

std::string WithDefaultExtension(const OPENFILENAMEA& ofn, const std::string& path) {
  // Only the name is searched for a dot, so "/v1.2/notes" still gets the extension.
  if (!ofn.lpstrDefExt || !*ofn.lpstrDefExt || NameOf(path).find('.') != std::string::npos) return path;
  return path + "." + ofn.lpstrDefExt;
}

bool Acceptable(const OPENFILENAMEA& ofn, const Choice& choice, bool save, HWND box_owner) {
  const char* caption = Caption(ofn, save);
  if ((ofn.Flags & OFN_PATHMUSTEXIST) && !IsFolder(choice.folder.empty() ? "." : choice.folder)) {
    MessageBoxA(box_owner, (choice.folder + "\nThe folder does not exist. Check the name and try again.").c_str(), caption,
                MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  for (const std::string& path : choice.Paths()) {
    if ((ofn.Flags & OFN_FILEMUSTEXIST) && !IsFile(path)) {
      MessageBoxA(box_owner, (path + "\nThe file does not exist. Check the name and try again.").c_str(), caption,
                  MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
    // The question is the last condition, so it appears only for a file that exists. Any answer
    // but Yes refuses the whole choice.
    if (save && (ofn.Flags & OFN_OVERWRITEPROMPT) && IsFile(path) &&
        MessageBoxA(box_owner, (path + " already exists.\nDo you want to replace it?").c_str(), caption,
                    MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
      return false;
  }
  return true;
}

DWORD WriteAnswer(OPENFILENAMEA* ofn, const Choice& choice) {
  const std::vector<std::string> paths = choice.Paths();
  std::string answer;
  size_t name_at = 0, dot = std::string::npos;
  if (paths.size() == 1) {
    answer = paths.front();
    name_at = answer.find_last_of('/') + 1;
    dot = answer.find_last_of('.');
    // In "/a.b/read" the last dot is at 2 and the name starts at 5: that dot belongs to the
    // folder.
    if (dot != std::string::npos && dot < name_at) dot = std::string::npos;
    answer.push_back('\0');
  } else {
    // Several names: the folder, each name, and an empty text; the names start after the folder.
    answer = choice.folder + '\0';
    name_at = answer.size();
    for (const std::string& n : choice.names) answer += n + '\0';
    answer.push_back('\0');
  }
  // The answer already counts its ending zeros, so an exact fit passes.
  if (answer.size() > ofn->nMaxFile) {
    // The size needed goes in the buffer's first two bytes, as callers that retry expect.
    if (ofn->nMaxFile >= 2) {
      WORD need = WORD(std::min<size_t>(answer.size(), 0xFFFF));
      memcpy(ofn->lpstrFile, &need, sizeof need);
    }
    return FNERR_BUFFERTOOSMALL;
  }
  memcpy(ofn->lpstrFile, answer.data(), answer.size());
  ofn->nFileOffset = WORD(name_at);
  // Past the dot, or the ending 0 when the name has no extension; 0 for several names.
  ofn->nFileExtension = paths.size() == 1 ? WORD(dot == std::string::npos ? paths.front().size() : dot + 1) : 0;
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) {
    std::string title = paths.size() == 1 ? paths.front().substr(name_at) : std::string();
    size_t n = std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1);
    memcpy(ofn->lpstrFileTitle, title.data(), n);
    ofn->lpstrFileTitle[n] = 0;
  }
  return 0;
}

}  // namespace vx::comdlg
