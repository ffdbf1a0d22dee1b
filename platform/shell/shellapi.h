// The shell's services for programs: known folders, copying folder trees, running a verb on a
// document, and help requests.
//
// Known folders live in the system root: CSIDL_APPDATA is "<user area>/Application Data",
// CSIDL_LOCAL_APPDATA "<user area>/Local Settings/Application Data", CSIDL_COMMON_APPDATA the
// machine area itself.
//
// ShellExecute runs no shell. "open" (or no verb) and "explore" hand the target to the opener
// (VX_SHELL_OPENER, else xdg-open) as one argument. "print" sends PDF, PostScript, text and images
// to the default CUPS destination, which converts them; office documents are first made a PDF by
// `<VX_SHELL_OFFICE, else soffice> --headless --norestore --convert-to pdf --outdir <temp> <file>`.
#pragma once

#include <string>
#include <vector>

#include "platform/kernel/types.h"

// Known folders.
#define CSIDL_APPDATA 0x001A
#define CSIDL_LOCAL_APPDATA 0x001C
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_FLAG_CREATE 0x8000
#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1
// `path` holds MAX_PATH bytes. S_OK, E_INVALIDARG for a folder we do not know, E_FAIL when the
// folder cannot be made or does not fit.
HRESULT SHGetFolderPathA(HWND owner, int csidl, HANDLE token, DWORD flags, LPSTR path);
#define SHGetFolderPath SHGetFolderPathA

// File operations. Lists are double-NUL-terminated; a source may end in a wildcard pattern.
#define FO_MOVE 0x0001
#define FO_COPY 0x0002
#define FO_DELETE 0x0003
#define FO_RENAME 0x0004
#define FOF_MULTIDESTFILES 0x0001
#define FOF_CONFIRMMOUSE 0x0002
#define FOF_SILENT 0x0004
#define FOF_RENAMEONCOLLISION 0x0008
#define FOF_NOCONFIRMATION 0x0010
#define FOF_WANTMAPPINGHANDLE 0x0020
#define FOF_ALLOWUNDO 0x0040
#define FOF_FILESONLY 0x0080
#define FOF_SIMPLEPROGRESS 0x0100
#define FOF_NOCONFIRMMKDIR 0x0200
#define FOF_NOERRORUI 0x0400
typedef WORD FILEOP_FLAGS;
struct SHFILEOPSTRUCTA {
  HWND hwnd;
  UINT wFunc;
  LPCSTR pFrom;
  LPCSTR pTo;
  FILEOP_FLAGS fFlags;
  BOOL fAnyOperationsAborted;
  LPVOID hNameMappings;
  LPCSTR lpszProgressTitle;
};
typedef SHFILEOPSTRUCTA* LPSHFILEOPSTRUCTA;
// FO_COPY copies files and whole folder trees; a source folder lands inside an existing
// destination folder, or becomes the destination when that does not exist yet. An existing file
// is replaced only with FOF_NOCONFIRMATION (with no one to ask, the answer is "keep it"). Other
// operations are not served: ERROR_NOT_SUPPORTED. 0 on success, else an error code.
int SHFileOperationA(LPSHFILEOPSTRUCTA operation);
#define SHFileOperation SHFileOperationA
#define SHFILEOPSTRUCT SHFILEOPSTRUCTA

// Above 32 on success; otherwise one of these (or 0).
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_SHARE 26
#define SE_ERR_ASSOCINCOMPLETE 27
#define SE_ERR_NOASSOC 31
HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        INT show);
#define ShellExecute ShellExecuteA

// Help. A program's help pages are "<help folder>/<help file's name, lower case, no extension>/":
// "<context id>.html" for a HELP_CONTEXT topic, "index.html" for the rest; the help folder is
// VX_HELP_DIR, else "help" in the installation's data folder. WinHelpA hands the page to the
// desktop's opener (see ShellExecute); with no page installed a message box says so and FALSE
// comes back. HELP_QUIT has nothing to close. Every request is recorded for tests.
#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_INDEX 0x0003
#define HELP_CONTENTS 0x0003
#define HELP_FINDER 0x000B
// (No unsuffixed name: the class framework's windows have a WinHelp of their own.)
BOOL WinHelpA(HWND owner, LPCSTR help_file, UINT command, ULONG_PTR data);

namespace vx::shell {

struct HelpRequest {
  std::string file;
  UINT command = 0;
  ULONG_PTR data = 0;
};
// The help requests of this process, oldest first.
std::vector<HelpRequest> HelpRequests();
// The installed page WinHelpA would open for a request, or "" when none is installed.
std::string HelpPage(const std::string& help_file, UINT command, ULONG_PTR data);

}  // namespace vx::shell
