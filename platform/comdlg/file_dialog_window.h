// The open and save-as dialog on screen, built from the platform's own controls.
#pragma once

#include "platform/comdlg/file_dialogs.h"

namespace vx::comdlg {

// Control ids of the dialog (those of the system's own dialog, which hooks and tests know).
constexpr int kReadOnlyBox = 0x410;  // "Open as read-only"
constexpr int kFileList = 0x461;     // list view of the folder's entries
constexpr int kTypeList = 0x470;     // "Files of type"
constexpr int kLookInList = 0x471;   // "Look in"
constexpr int kNameEdit = 0x480;     // "File name"
constexpr int kUpButton = 0x4A0;     // Up one level

// Runs the dialog modally for `ofn` (open, or save as): TRUE with the answer written when the
// user chose, FALSE on Cancel or an error (in *error: 0 for a cancel, or the reason).
BOOL RunFileDialogWindow(OPENFILENAMEA* ofn, bool save, DWORD* error);

}  // namespace vx::comdlg
