// A file dialog's answer: the names chosen, the checks the caller's flags ask for, and the answer
// written into the caller's structure.
#pragma once

#include <string>
#include <vector>

#include "platform/comdlg/file_dialogs.h"

namespace vx::comdlg {

// The files chosen: one or more names in one folder (each name may not contain '/').
struct Choice {
  std::string folder;
  std::vector<std::string> names;
  std::vector<std::string> Paths() const;
};

// The names in text typed into the file name field: several names each in double quotes
// ("a.pdf" "b c.pdf"), or the whole text as one name.
std::vector<std::string> TypedNames(const std::string& text);
// The choice a modal hook wrote into lpstrFile: one path, or (with OFN_ALLOWMULTISELECT) a
// folder followed by its names, each 0-ended, ended by an empty text.
Choice HookChoice(const OPENFILENAMEA& ofn);
// `path` with the caller's default extension when its name has none.
std::string WithDefaultExtension(const OPENFILENAMEA& ofn, const std::string& path);

// The checks of the caller's flags on each chosen path: a missing folder (OFN_PATHMUSTEXIST) or
// file (OFN_FILEMUSTEXIST) is refused with a message box; a file that would be overwritten
// (save, OFN_OVERWRITEPROMPT) is offered with Yes/No. False when the dialog must stay open.
bool Acceptable(const OPENFILENAMEA& ofn, const Choice& choice, bool save, HWND box_owner);

// Writes the answer: lpstrFile (the path, or for several names the folder, each name and an empty
// text), nFileOffset, nFileExtension and lpstrFileTitle. Returns 0, or FNERR_BUFFERTOOSMALL with
// the size needed in lpstrFile's first two bytes when it cannot hold the answer.
DWORD WriteAnswer(OPENFILENAMEA* ofn, const Choice& choice);

}  // namespace vx::comdlg
