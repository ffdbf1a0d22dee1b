// Records the window system passes to and from window procedures and callers.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/kernel/types.h"

// Declares the callback types and plain records that window code and its callers pass each other,
// laid out member for member as Win32 has them. Records that carry text come as an A and a W
// struct that differ in their character types, and UNICODE picks which one the plain name means.
// Several begin with a size field that the caller sets to the size of the struct it really passes.
// Member order is part of the contract, because windows.cpp fills some of these by position.
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// Returning FALSE stops the enumeration, and EnumWindows, EnumChildWindows and EnumThreadWindows
// then return FALSE themselves.
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
// For WH_CBT, a nonzero result from the chain stops the creation or destruction it was asked
// about.
typedef LRESULT(CALLBACK* HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);
typedef void(CALLBACK* SENDASYNCPROC)(HWND, UINT, ULONG_PTR, LRESULT);
typedef DWORD_PTR* PDWORD_PTR;

struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};
struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};
// Has cbSize in front of the WNDCLASSA members, so the shared members sit at other offsets and a
// pointer to one struct cannot stand in for the other.
struct WNDCLASSEXA {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
};
struct WNDCLASSEXW {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  HICON hIconSm;
};
#ifdef UNICODE
// The A and W structs have the same size, so cbSize cannot reveal a mix-up; the alias and the
// function called must agree on UNICODE.
typedef WNDCLASSW WNDCLASS;
typedef WNDCLASSEXW WNDCLASSEX;
#else
typedef WNDCLASSA WNDCLASS;
typedef WNDCLASSEXA WNDCLASSEX;
#endif

// Height comes before width and y before x. Create in windows.cpp fills this with a positional
// initializer, so reordering members would swap values without a compile error.
struct CREATESTRUCTA {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};
struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};
#ifdef UNICODE
typedef CREATESTRUCTW CREATESTRUCT;
#else
typedef CREATESTRUCTA CREATESTRUCT;
#endif
typedef CREATESTRUCTA* LPCREATESTRUCTA;
typedef CREATESTRUCTW* LPCREATESTRUCTW;
typedef CREATESTRUCT* LPCREATESTRUCT;

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
typedef MSG* LPMSG;
typedef MSG* PMSG;

// WM_COPYDATA's payload: the receiver gets its own copy of the bytes, valid during the call.
struct COPYDATASTRUCT {
  ULONG_PTR dwData;
  // Counts bytes, not characters, so a UTF-16 text of 5 units needs 10.
  DWORD cbData;
  PVOID lpData;
};
typedef COPYDATASTRUCT* PCOPYDATASTRUCT;

struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
};
typedef WINDOWPOS* LPWINDOWPOS;

struct NCCALCSIZE_PARAMS {
  RECT rgrc[3];
  WINDOWPOS* lppos;
};

struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

struct TRACKMOUSEEVENT {
  DWORD cbSize;
  DWORD dwFlags;
  HWND hwndTrack;
  DWORD dwHoverTime;
};
typedef TRACKMOUSEEVENT* LPTRACKMOUSEEVENT;

struct MOUSEHOOKSTRUCT {
  POINT pt;
  HWND hwnd;
  UINT wHitTestCode;
  ULONG_PTR dwExtraInfo;
};
// The members run in the reverse order of a window procedure's parameters, which matters when one
// is filled by position.
struct CWPSTRUCT {
  LPARAM lParam;
  WPARAM wParam;
  UINT message;
  HWND hwnd;
};
// The result comes first and shifts the rest, so this cannot be read as a CWPSTRUCT.
struct CWPRETSTRUCT {
  LRESULT lResult;
  LPARAM lParam;
  WPARAM wParam;
  UINT message;
  HWND hwnd;
};
// lpcs points at the same record that Create then passes with WM_NCCREATE and WM_CREATE, not at a
// copy made for the hook.
struct CBT_CREATEWNDA {
  CREATESTRUCTA* lpcs;
  HWND hwndInsertAfter;
};
struct CBT_CREATEWNDW {
  CREATESTRUCTW* lpcs;
  HWND hwndInsertAfter;
};
#ifdef UNICODE
typedef CBT_CREATEWNDW CBT_CREATEWND;
#else
typedef CBT_CREATEWNDA CBT_CREATEWND;
#endif
struct CBTACTIVATESTRUCT {
  BOOL fMouse;
  HWND hWndActive;
};

// SetWindowLong stores styleNew as it stands after WM_STYLECHANGING, so a procedure can alter the
// new style by writing here.
struct STYLESTRUCT {
  DWORD styleOld;
  DWORD styleNew;
};

struct MENUITEMINFOA {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked;
  HBITMAP hbmpUnchecked;
  ULONG_PTR dwItemData;
  LPSTR dwTypeData;
  UINT cch;
  HBITMAP hbmpItem;
};
struct MENUITEMINFOW {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked;
  HBITMAP hbmpUnchecked;
  ULONG_PTR dwItemData;
  LPWSTR dwTypeData;
  UINT cch;
  HBITMAP hbmpItem;
};
#ifdef UNICODE
typedef MENUITEMINFOW MENUITEMINFO;
#else
typedef MENUITEMINFOA MENUITEMINFO;
#endif
typedef MENUITEMINFOA* LPMENUITEMINFOA;
typedef MENUITEMINFOW* LPMENUITEMINFOW;
// The const forms suit calls that only read the record; dwTypeData inside it still points to
// writable text.
typedef const MENUITEMINFOA* LPCMENUITEMINFOA;
typedef const MENUITEMINFOW* LPCMENUITEMINFOW;

struct TPMPARAMS {
  UINT cbSize;
  RECT rcExclude;
};

struct MONITORINFO {
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
};
typedef MONITORINFO* LPMONITORINFO;

// What SPI_GETNONCLIENTMETRICS fills (the newer padding field is optional: cbSize tells).
struct NONCLIENTMETRICSA {
  UINT cbSize;
  int iBorderWidth;
  int iScrollWidth;
  int iScrollHeight;
  int iCaptionWidth;
  int iCaptionHeight;
  LOGFONTA lfCaptionFont;
  int iSmCaptionWidth;
  int iSmCaptionHeight;
  LOGFONTA lfSmCaptionFont;
  int iMenuWidth;
  int iMenuHeight;
  LOGFONTA lfMenuFont;
  LOGFONTA lfStatusFont;
  LOGFONTA lfMessageFont;
  // Must stay last: a caller whose cbSize is one int shorter still finds the earlier members in
  // place.
  int iPaddedBorderWidth;
};
// LOGFONTW is larger than LOGFONTA, so cbSize has to come from the struct of the same letter.
struct NONCLIENTMETRICSW {
  UINT cbSize;
  int iBorderWidth;
  int iScrollWidth;
  int iScrollHeight;
  int iCaptionWidth;
  int iCaptionHeight;
  LOGFONTW lfCaptionFont;
  int iSmCaptionWidth;
  int iSmCaptionHeight;
  LOGFONTW lfSmCaptionFont;
  int iMenuWidth;
  int iMenuHeight;
  LOGFONTW lfMenuFont;
  LOGFONTW lfStatusFont;
  LOGFONTW lfMessageFont;
  int iPaddedBorderWidth;
};
#ifdef UNICODE
typedef NONCLIENTMETRICSW NONCLIENTMETRICS;
#else
typedef NONCLIENTMETRICSA NONCLIENTMETRICS;
#endif
