// Icons and cursors: from a module's resources (the group entry that best fits the size asked
// for), system ones by their ids, drawn through their AND mask and colour image. Accelerator
// tables from resources or built in memory.
#pragma once

#include "platform/user/user.h"

struct ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
};
typedef ICONINFO* PICONINFO;

#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
#define DI_DEFAULTSIZE 0x0008

#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
#define IDI_WINLOGO MAKEINTRESOURCE(32517)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
// Draws at (x, y), scaled to cx x cy (0: the icon's own size).
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flicker_free, UINT flags);
BOOL DestroyIcon(HICON icon);
BOOL DestroyCursor(HCURSOR cursor);
// The caller owns the two bitmaps given back.
BOOL GetIconInfo(HICON icon, PICONINFO info);
HICON CreateIconIndirect(PICONINFO info);
HICON CopyIcon(HICON icon);
// An icon or cursor of a module's resources at cx x cy (0: the system's size), scaled from the
// nearest size the resource has; IMAGE_BITMAP loads the bitmap as it is. The flags are not used.
HANDLE LoadImageA(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy, UINT flags);
#define LR_DEFAULTCOLOR 0x0000

#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};
typedef ACCEL* LPACCEL;

HACCEL LoadAcceleratorsA(HINSTANCE module, LPCSTR name);
HACCEL LoadAcceleratorsW(HINSTANCE module, LPCWSTR name);
HACCEL CreateAcceleratorTableA(LPACCEL entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
int CopyAcceleratorTableA(HACCEL table, LPACCEL out, int count);
// A key message matching an entry becomes WM_COMMAND (high word 1) to `hwnd`; TRUE then.
int TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg);
#ifdef UNICODE
inline HACCEL LoadAccelerators(HINSTANCE m, LPCWSTR n) { return LoadAcceleratorsW(m, n); }
#else
inline HACCEL LoadAccelerators(HINSTANCE m, LPCSTR n) { return LoadAcceleratorsA(m, n); }
#endif
inline int TranslateAccelerator(HWND h, HACCEL t, LPMSG m) { return TranslateAcceleratorA(h, t, m); }
inline HACCEL CreateAcceleratorTable(LPACCEL e, int n) { return CreateAcceleratorTableA(e, n); }
