// The common file dialogs (open and save as). With a person at a display they are a dialog of
// our own controls: the folder's entries in a list view (folders first, files by the chosen
// filter), a "Look in" list of the folder's parents and the user's home, desktop and documents,
// the file name field (a name, a full path, a folder to go to or a pattern to list by), the
// filter list and Up one level.
//
// Otherwise they are modal requests: a test hook sees the title, the filter labels, the folder
// and the file name offered, and answers IDOK after writing the chosen path into
// CurrentFileDialog()->lpstrFile (with OFN_ALLOWMULTISELECT: a folder and its names, each
// 0-ended, then an empty text), or IDCANCEL. With no display and no hook the dialog is cancelled.
//
// Either way the flags' checks run on the answer: a missing file or folder is refused with a
// message box and the dialog stays (the hook is asked again); an existing file to be overwritten
// asks first. Several names come back in the explorer layout: the folder, each name, an empty
// text; nFileOffset is where the first name starts.
#pragma once

#include "platform/user/user.h"

typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEA {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCSTR lpstrFilter;  // pairs of texts ("Fax logs (*.log)", "*.log"), ended by an empty one
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // 1-based
  LPSTR lpstrFile;     // in: the name offered; out: the chosen path
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;  // out: the name without its folder
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCSTR lpstrDefExt;  // added to a chosen name that has no extension
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
};
typedef OPENFILENAMEA* LPOPENFILENAMEA;
typedef OPENFILENAMEA OPENFILENAME;
typedef OPENFILENAMEA* LPOPENFILENAME;

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_ENABLEHOOK 0x00000020
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_EXPLORER 0x00080000

#define FNERR_BUFFERTOOSMALL 0x3003
#define CDERR_STRUCTSIZE 0x0001

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn);
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn);
inline BOOL GetOpenFileName(LPOPENFILENAMEA ofn) { return GetOpenFileNameA(ofn); }
inline BOOL GetSaveFileName(LPOPENFILENAMEA ofn) { return GetSaveFileNameA(ofn); }
// Why the last file dialog of this thread gave FALSE: 0 for a cancel, else an error code above.
DWORD CommDlgExtendedError();

namespace vx::user {
// The file dialog a modal hook is answering (nullptr outside one).
OPENFILENAMEA* CurrentFileDialog();
}  // namespace vx::user
