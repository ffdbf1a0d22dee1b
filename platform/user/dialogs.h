// The dialog manager: dialogs built from templates, modal and modeless, their items and the
// default dialog procedure.
//
// Modal dialogs: DialogBoxParam builds the dialog and sends WM_INITDIALOG. Unless the dialog ended
// itself there, the modal request goes to the modal hook (or, with no display and no hook, takes
// IDCANCEL); the answer is a command id sent to the dialog as WM_COMMAND, as if that button were
// pressed, so the dialog's own handlers run. When they leave the dialog open (a refused value),
// the hook is asked again; a refused IDCANCEL, or fifty refused rounds, cancel the dialog.
#pragma once

#include "platform/kernel/types.h"
#include <vector>

#include "platform/user/user.h"

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
struct DLGTEMPLATE;  // opaque: the bytes of a template resource
typedef const DLGTEMPLATE* LPCDLGTEMPLATEA;
typedef const DLGTEMPLATE* LPCDLGTEMPLATEW;
typedef const DLGTEMPLATE* LPCDLGTEMPLATE;

#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16
#define DLGWINDOWEXTRA 30

#define DS_ABSALIGN 0x01
#define DS_SYSMODAL 0x02
#define DS_LOCALEDIT 0x20
#define DS_SETFONT 0x40
#define DS_MODALFRAME 0x80
#define DS_NOIDLEMSG 0x100
#define DS_SETFOREGROUND 0x200
#define DS_3DLOOK 0x0004
#define DS_FIXEDSYS 0x0008
#define DS_NOFAILCREATE 0x0010
#define DS_CONTROL 0x0400
#define DS_CENTER 0x0800
#define DS_CENTERMOUSE 0x1000
#define DS_CONTEXTHELP 0x2000
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

#ifndef IDOK
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
#endif

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DM_REPOSITION (WM_USER + 2)
#define DC_HASDEFID 0x534B

#ifndef WM_NEXTDLGCTL
#define WM_NEXTDLGCTL 0x0028
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
#define WM_QUERYDRAGICON 0x0037
#endif

#define VX_DIALOG_CLASS_NAME "#32770"

HWND CreateDialogParamA(HINSTANCE module, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param);
HWND CreateDialogParamW(HINSTANCE module, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param);
HWND CreateDialogIndirectParamA(HINSTANCE module, LPCDLGTEMPLATEA tmpl, HWND owner, DLGPROC proc,
                                LPARAM param);
HWND CreateDialogIndirectParamW(HINSTANCE module, LPCDLGTEMPLATEW tmpl, HWND owner, DLGPROC proc,
                                LPARAM param);
INT_PTR DialogBoxParamA(HINSTANCE module, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param);
INT_PTR DialogBoxParamW(HINSTANCE module, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param);
INT_PTR DialogBoxIndirectParamA(HINSTANCE module, LPCDLGTEMPLATEA tmpl, HWND owner, DLGPROC proc,
                                LPARAM param);
INT_PTR DialogBoxIndirectParamW(HINSTANCE module, LPCDLGTEMPLATEW tmpl, HWND owner, DLGPROC proc,
                                LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProcA(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefDlgProcW(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int max);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
// Reads a decimal number (leading and trailing blanks allowed); *ok is FALSE for anything else
// or a value out of range.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* ok, BOOL is_signed);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
BOOL CheckRadioButton(HWND dialog, int first_id, int last_id, int check_id);
UINT IsDlgButtonChecked(HWND dialog, int id);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
// Keyboard navigation: Tab and Shift+Tab through WS_TABSTOP controls, arrow keys inside a group
// (from a WS_GROUP control to the next), Enter for the default button (or IDOK), Escape for
// IDCANCEL, mnemonics. TRUE when the message was the dialog's (it has been handled then).
BOOL IsDialogMessageA(HWND dialog, LPMSG msg);
BOOL IsDialogMessageW(HWND dialog, LPMSG msg);
// The next (or previous) visible, enabled WS_TABSTOP control after `control`, wrapping; with a
// null control, the first (or last).
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
// The next (or previous) visible, enabled control of `control`'s group, wrapping inside it.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
// Dialog units to pixels by the dialog's font (4 horizontal units a character width, 8 vertical
// units a character height).
BOOL MapDialogRect(HWND dialog, LPRECT rect);
// The base units of the system dialog font: character width in the low word, height in the high.
LONG GetDialogBaseUnits();

#define CreateDialogA(m, n, o, p) CreateDialogParamA(m, n, o, p, 0)
#define CreateDialogW(m, n, o, p) CreateDialogParamW(m, n, o, p, 0)
#define DialogBoxA(m, n, o, p) DialogBoxParamA(m, n, o, p, 0)
#define DialogBoxW(m, n, o, p) DialogBoxParamW(m, n, o, p, 0)
#ifdef UNICODE
#define CreateDialogParam CreateDialogParamW
#define CreateDialogIndirectParam CreateDialogIndirectParamW
#define DialogBoxParam DialogBoxParamW
#define DialogBoxIndirectParam DialogBoxIndirectParamW
#define CreateDialog CreateDialogW
#define DialogBox DialogBoxW
#define DefDlgProc DefDlgProcW
#define SendDlgItemMessage SendDlgItemMessageW
#else
#define CreateDialogParam CreateDialogParamA
#define CreateDialogIndirectParam CreateDialogIndirectParamA
#define DialogBoxParam DialogBoxParamA
#define DialogBoxIndirectParam DialogBoxIndirectParamA
#define CreateDialog CreateDialogA
#define DialogBox DialogBoxA
#define DefDlgProc DefDlgProcA
#define SendDlgItemMessage SendDlgItemMessageA
#endif
#define GetDlgItemText GetDlgItemTextA
inline BOOL IsDialogMessage(HWND d, LPMSG m) { return IsDialogMessageA(d, m); }
#define SetDlgItemText SetDlgItemTextA

// Message boxes. A modal hook sees the caption, the message and the buttons ("[OK] [Cancel]");
// with no display and no hook the default button answers (MB_DEFBUTTONn, the first by default).
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_CANCELTRYCONTINUE 0x00000006L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONMASK 0x000000F0L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFMASK 0x00000F00L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L
#define IDTRYAGAIN 10
#define IDCONTINUE 11

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
#ifdef UNICODE
inline int MessageBox(HWND o, LPCWSTR t, LPCWSTR c, UINT type) { return MessageBoxW(o, t, c, type); }
#else
inline int MessageBox(HWND o, LPCSTR t, LPCSTR c, UINT type) { return MessageBoxA(o, t, c, type); }
#endif

namespace vx::user {
// The dialog a modal loop of this thread is running (the innermost), for modal hooks that fill
// in or inspect the dialog before they answer; nullptr outside DialogBox.
HWND CurrentModalDialog();
// Whether EndDialog was called for the dialog (a dialog may hide itself without ending); true
// for a window that is no dialog.
bool DialogEnded(HWND dialog);

// The numeric template id of the dialog a modal request shows, by which a hook tells dialogs
// apart: the resource id a dialog window was made from, or the id of a dialog that is shown as a
// request alone (the print dialogs); 0 when it has none.
int ModalDialogTemplate(const ModalRequest& request);
// While it lives, this thread's dialog requests that have no window are the dialog of this
// template.
class WindowlessDialog {
 public:
  explicit WindowlessDialog(int template_id);
  ~WindowlessDialog();
  WindowlessDialog(const WindowlessDialog&) = delete;
  WindowlessDialog& operator=(const WindowlessDialog&) = delete;

 private:
  int outer_;
};

// The beeps asked for (MessageBeep types, oldest first) since the last call, which empties the
// record: tests check that a refusal beeped.
std::vector<UINT> TakeBeepsForTesting();
}  // namespace vx::user
