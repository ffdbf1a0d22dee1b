// The window system: classes, windows, messages and queues, timers, hooks, input, focus and
// capture, geometry, painting hand-off, menus, metrics, and windows of other processes.
//
// Windows of every process on the desktop are reachable by handle: FindWindow, EnumWindows,
// GetWindowThreadProcessId, GetWindow(GW_OWNER), GetWindowLong(GWL_STYLE/GWL_EXSTYLE) and
// IsWindowVisible read the desktop-wide window directory; SendMessage to a window of another
// process is synchronous (WM_COPYDATA's bytes are copied; other messages carry wParam and lParam
// as plain numbers) and PostMessage works for messages without pointers. While a thread waits in
// SendMessage it serves messages sent to it, so two processes may send to each other at once.
// A send to a process that has died returns 0 at once, with the last error set.
//
// Narrow texts are UTF-8; the W forms take UTF-16. A plain name maps to the A form unless the file
// is compiled with UNICODE.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/types.h"
#include "platform/user/user_constants.h"
#include "platform/user/user_types.h"

// ---- Classes --------------------------------------------------------------------------------
ATOM RegisterClassA(const WNDCLASSA* wc);
ATOM RegisterClassW(const WNDCLASSW* wc);
ATOM RegisterClassExA(const WNDCLASSEXA* wc);
ATOM RegisterClassExW(const WNDCLASSEXW* wc);
BOOL UnregisterClassA(LPCSTR name, HINSTANCE instance);
BOOL UnregisterClassW(LPCWSTR name, HINSTANCE instance);
BOOL GetClassInfoA(HINSTANCE instance, LPCSTR name, WNDCLASSA* wc);
BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR name, WNDCLASSW* wc);
BOOL GetClassInfoExA(HINSTANCE instance, LPCSTR name, WNDCLASSEXA* wc);
BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR name, WNDCLASSEXW* wc);
int GetClassNameA(HWND hwnd, LPSTR buffer, int max_count);
int GetClassNameW(HWND hwnd, LPWSTR buffer, int max_count);
DWORD GetClassLongA(HWND hwnd, int index);
DWORD GetClassLongW(HWND hwnd, int index);
DWORD SetClassLongA(HWND hwnd, int index, LONG value);
DWORD SetClassLongW(HWND hwnd, int index, LONG value);
ULONG_PTR GetClassLongPtrA(HWND hwnd, int index);
ULONG_PTR GetClassLongPtrW(HWND hwnd, int index);
ULONG_PTR SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value);
ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value);

// ---- Windows --------------------------------------------------------------------------------
HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param);
HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL IsWindowUnicode(HWND hwnd);
HWND GetDesktopWindow();

LONG GetWindowLongA(HWND hwnd, int index);
LONG GetWindowLongW(HWND hwnd, int index);
LONG SetWindowLongA(HWND hwnd, int index, LONG value);
LONG SetWindowLongW(HWND hwnd, int index, LONG value);
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
WORD GetWindowWord(HWND hwnd, int index);
WORD SetWindowWord(HWND hwnd, int index, WORD value);

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

int GetWindowTextA(HWND hwnd, LPSTR buffer, int max_count);
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int max_count);
int GetWindowTextLengthA(HWND hwnd);
int GetWindowTextLengthW(HWND hwnd);
BOOL SetWindowTextA(HWND hwnd, LPCSTR text);
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);

HWND GetParent(HWND hwnd);
HWND SetParent(HWND child, HWND new_parent);
HWND GetAncestor(HWND hwnd, UINT flags);
#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3
HWND GetWindow(HWND hwnd, UINT cmd);
HWND GetTopWindow(HWND hwnd);
HWND GetNextWindow(HWND hwnd, UINT cmd);
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetLastActivePopup(HWND hwnd);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
BOOL EnumThreadWindows(DWORD thread_id, WNDENUMPROC proc, LPARAM lParam);
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD process_id);
HWND FindWindowA(LPCSTR class_name, LPCSTR title);
HWND FindWindowW(LPCWSTR class_name, LPCWSTR title);
HWND FindWindowExA(HWND parent, HWND child_after, LPCSTR class_name, LPCSTR title);
HWND FindWindowExW(HWND parent, HWND child_after, LPCWSTR class_name, LPCWSTR title);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);

BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE data);
HANDLE GetPropA(HWND hwnd, LPCSTR name);
HANDLE RemovePropA(HWND hwnd, LPCSTR name);

// ---- Messages -------------------------------------------------------------------------------
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageTimeoutA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeout_ms, PDWORD_PTR result);
LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeout_ms, PDWORD_PTR result);
BOOL SendNotifyMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL SendNotifyMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageA(DWORD thread_id, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageW(DWORD thread_id, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exit_code);
BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max);
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max);
BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove);
BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
BOOL WaitMessage();
DWORD GetQueueStatus(UINT flags);
BOOL GetInputState();
LONG GetMessageTime();
DWORD GetMessagePos();
LPARAM GetMessageExtraInfo();
UINT RegisterWindowMessageA(LPCSTR name);
UINT RegisterWindowMessageW(LPCWSTR name);
BOOL InSendMessage();
DWORD InSendMessageEx(LPVOID reserved);
BOOL ReplyMessage(LRESULT result);
// Waits for one of `handles` (kernel handles) or for input of the kinds in `wake_mask`;
// returns WAIT_OBJECT_0 + count when input arrived.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all,
                                DWORD timeout_ms, DWORD wake_mask);
DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD timeout_ms,
                                  DWORD wake_mask, DWORD flags);
#define MWMO_WAITALL 0x0001
#define MWMO_ALERTABLE 0x0002
#define MWMO_INPUTAVAILABLE 0x0004

// ---- Timers ---------------------------------------------------------------------------------
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// ---- Hooks ----------------------------------------------------------------------------------
HHOOK SetWindowsHookExA(int kind, HOOKPROC proc, HINSTANCE module, DWORD thread_id);
HHOOK SetWindowsHookExW(int kind, HOOKPROC proc, HINSTANCE module, DWORD thread_id);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
BOOL UnhookWindowsHookEx(HHOOK hook);
BOOL CallMsgFilterA(LPMSG msg, int code);
BOOL CallMsgFilterW(LPMSG msg, int code);

// ---- Input, focus, activation, capture ------------------------------------------------------
SHORT GetKeyState(int vkey);
SHORT GetAsyncKeyState(int vkey);
BOOL GetKeyboardState(PBYTE state);
UINT MapVirtualKeyA(UINT code, UINT map_type);
UINT MapVirtualKeyW(UINT code, UINT map_type);
SHORT VkKeyScanA(CHAR ch);
SHORT VkKeyScanW(WCHAR ch);
BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
int ShowCursor(BOOL show);
HWND WindowFromPoint(POINT point);
HWND ChildWindowFromPoint(HWND parent, POINT point);
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags);
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();

// The clipboard carries text (CF_TEXT, CF_UNICODETEXT). One thread at a time has it open;
// SetClipboardData hands the memory to the clipboard; GetClipboardData's memory stays the
// clipboard's. Either text format can be read when the other was put on it.
BOOL OpenClipboard(HWND window);
BOOL CloseClipboard();
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT format, HANDLE mem);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
HWND GetClipboardOwner();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
BOOL BringWindowToTop(HWND hwnd);
HWND SetCapture(HWND hwnd);
HWND GetCapture();
BOOL ReleaseCapture();
BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track);
BOOL _TrackMouseEvent(LPTRACKMOUSEEVENT track);
UINT GetDoubleClickTime();
BOOL MessageBeep(UINT type);

// ---- Geometry -------------------------------------------------------------------------------
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
HDWP BeginDeferWindowPos(int count);
HDWP DeferWindowPos(HDWP dwp, HWND hwnd, HWND insert_after, int x, int y, int cx, int cy,
                    UINT flags);
BOOL EndDeferWindowPos(HDWP dwp);
BOOL ShowWindow(HWND hwnd, int cmd);
BOOL GetClientRect(HWND hwnd, LPRECT rect);
BOOL GetWindowRect(HWND hwnd, LPRECT rect);
BOOL ClientToScreen(HWND hwnd, LPPOINT point);
BOOL ScreenToClient(HWND hwnd, LPPOINT point);
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD ex_style);
HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags);
HMONITOR MonitorFromPoint(POINT point, DWORD flags);
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info);
BOOL GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info);

// Rectangle helpers.
BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT rect);
BOOL CopyRect(LPRECT dst, const RECT* src);
BOOL IsRectEmpty(const RECT* rect);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* rect, POINT point);
BOOL OffsetRect(LPRECT rect, int dx, int dy);
BOOL InflateRect(LPRECT rect, int dx, int dy);
BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b);
BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b);
BOOL SubtractRect(LPRECT dst, const RECT* a, const RECT* b);

// ---- Painting -------------------------------------------------------------------------------
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
BOOL UpdateWindow(HWND hwnd);
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags);
int ReleaseDC(HWND hwnd, HDC dc);
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip);
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip,
                   HRGN update_region, LPRECT update_rect, UINT flags);
BOOL LockWindowUpdate(HWND hwnd);

// ---- Menus ----------------------------------------------------------------------------------
HMENU CreateMenu();
// A menu from a module's resources (a menu template, plain or extended).
HMENU LoadMenuA(HINSTANCE instance, LPCSTR name);
HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name);
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR item);
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR item);
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR item);
BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR item);
BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR item);
BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR item);
BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL by_position, LPCMENUITEMINFOA info);
BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL by_position, LPCMENUITEMINFOW info);
BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL by_position, LPMENUITEMINFOA info);
BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL by_position, LPMENUITEMINFOW info);
BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL by_position, LPCMENUITEMINFOA info);
BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL by_position, LPCMENUITEMINFOW info);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
DWORD CheckMenuItem(HMENU menu, UINT id, UINT check);
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
BOOL EnableMenuItem(HMENU menu, UINT id, UINT enable);
UINT GetMenuState(HMENU menu, UINT id, UINT flags);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int max_count, UINT flags);
int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int max_count, UINT flags);
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT by_position);
UINT GetMenuDefaultItem(HMENU menu, UINT by_position, UINT flags);
HMENU GetMenu(HWND hwnd);
BOOL SetMenu(HWND hwnd, HMENU menu);
BOOL DrawMenuBar(HWND hwnd);
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                    const RECT* reserved_rect);
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, TPMPARAMS* params);
BOOL EndMenu();

// ---- Metrics, parameters --------------------------------------------------------------------
int GetSystemMetrics(int index);
BOOL SystemParametersInfoA(UINT action, UINT param, PVOID data, UINT win_ini);
BOOL SystemParametersInfoW(UINT action, UINT param, PVOID data, UINT win_ini);

// ---- Plain names ----------------------------------------------------------------------------
// A plain name calls the A form (the W form when UNICODE is defined). They are functions, not
// macros, so members of the same name in classes above keep their names.
#ifdef UNICODE
inline ATOM RegisterClass(const WNDCLASSW* wc) { return RegisterClassW(wc); }
#else
inline ATOM RegisterClass(const WNDCLASSA* wc) { return RegisterClassA(wc); }
#endif
#ifdef UNICODE
inline ATOM RegisterClassEx(const WNDCLASSEXW* wc) { return RegisterClassExW(wc); }
#else
inline ATOM RegisterClassEx(const WNDCLASSEXA* wc) { return RegisterClassExA(wc); }
#endif
#ifdef UNICODE
inline BOOL UnregisterClass(LPCWSTR name, HINSTANCE instance) { return UnregisterClassW(name, instance); }
#else
inline BOOL UnregisterClass(LPCSTR name, HINSTANCE instance) { return UnregisterClassA(name, instance); }
#endif
#ifdef UNICODE
inline BOOL GetClassInfo(HINSTANCE instance, LPCWSTR name, WNDCLASSW* wc) { return GetClassInfoW(instance, name, wc); }
#else
inline BOOL GetClassInfo(HINSTANCE instance, LPCSTR name, WNDCLASSA* wc) { return GetClassInfoA(instance, name, wc); }
#endif
#ifdef UNICODE
inline BOOL GetClassInfoEx(HINSTANCE instance, LPCWSTR name, WNDCLASSEXW* wc) { return GetClassInfoExW(instance, name, wc); }
#else
inline BOOL GetClassInfoEx(HINSTANCE instance, LPCSTR name, WNDCLASSEXA* wc) { return GetClassInfoExA(instance, name, wc); }
#endif
#ifdef UNICODE
inline int GetClassName(HWND hwnd, LPWSTR buffer, int max_count) { return GetClassNameW(hwnd, buffer, max_count); }
#else
inline int GetClassName(HWND hwnd, LPSTR buffer, int max_count) { return GetClassNameA(hwnd, buffer, max_count); }
#endif
#ifdef UNICODE
inline DWORD GetClassLong(HWND hwnd, int index) { return GetClassLongW(hwnd, index); }
#else
inline DWORD GetClassLong(HWND hwnd, int index) { return GetClassLongA(hwnd, index); }
#endif
#ifdef UNICODE
inline DWORD SetClassLong(HWND hwnd, int index, LONG value) { return SetClassLongW(hwnd, index, value); }
#else
inline DWORD SetClassLong(HWND hwnd, int index, LONG value) { return SetClassLongA(hwnd, index, value); }
#endif
#ifdef UNICODE
inline ULONG_PTR GetClassLongPtr(HWND hwnd, int index) { return GetClassLongPtrW(hwnd, index); }
#else
inline ULONG_PTR GetClassLongPtr(HWND hwnd, int index) { return GetClassLongPtrA(hwnd, index); }
#endif
#ifdef UNICODE
inline ULONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value) { return SetClassLongPtrW(hwnd, index, value); }
#else
inline ULONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value) { return SetClassLongPtrA(hwnd, index, value); }
#endif
#ifdef UNICODE
inline HWND CreateWindowEx(DWORD ex_style, LPCWSTR class_name, LPCWSTR title, DWORD style, int x, int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) { return CreateWindowExW(ex_style, class_name, title, style, x, y, width, height, parent, menu, instance, param); }
#else
inline HWND CreateWindowEx(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x, int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) { return CreateWindowExA(ex_style, class_name, title, style, x, y, width, height, parent, menu, instance, param); }
#endif
#ifdef UNICODE
inline LONG GetWindowLong(HWND hwnd, int index) { return GetWindowLongW(hwnd, index); }
#else
inline LONG GetWindowLong(HWND hwnd, int index) { return GetWindowLongA(hwnd, index); }
#endif
#ifdef UNICODE
inline LONG SetWindowLong(HWND hwnd, int index, LONG value) { return SetWindowLongW(hwnd, index, value); }
#else
inline LONG SetWindowLong(HWND hwnd, int index, LONG value) { return SetWindowLongA(hwnd, index, value); }
#endif
#ifdef UNICODE
inline LONG_PTR GetWindowLongPtr(HWND hwnd, int index) { return GetWindowLongPtrW(hwnd, index); }
#else
inline LONG_PTR GetWindowLongPtr(HWND hwnd, int index) { return GetWindowLongPtrA(hwnd, index); }
#endif
#ifdef UNICODE
inline LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) { return SetWindowLongPtrW(hwnd, index, value); }
#else
inline LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) { return SetWindowLongPtrA(hwnd, index, value); }
#endif
#ifdef UNICODE
inline LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return CallWindowProcW(proc, hwnd, msg, wParam, lParam); }
#else
inline LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return CallWindowProcA(proc, hwnd, msg, wParam, lParam); }
#endif
#ifdef UNICODE
inline LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProcW(hwnd, msg, wParam, lParam); }
#else
inline LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProcA(hwnd, msg, wParam, lParam); }
#endif
#ifdef UNICODE
inline int GetWindowText(HWND hwnd, LPWSTR buffer, int max_count) { return GetWindowTextW(hwnd, buffer, max_count); }
#else
inline int GetWindowText(HWND hwnd, LPSTR buffer, int max_count) { return GetWindowTextA(hwnd, buffer, max_count); }
#endif
#ifdef UNICODE
inline int GetWindowTextLength(HWND hwnd) { return GetWindowTextLengthW(hwnd); }
#else
inline int GetWindowTextLength(HWND hwnd) { return GetWindowTextLengthA(hwnd); }
#endif
#ifdef UNICODE
inline BOOL SetWindowText(HWND hwnd, LPCWSTR text) { return SetWindowTextW(hwnd, text); }
#else
inline BOOL SetWindowText(HWND hwnd, LPCSTR text) { return SetWindowTextA(hwnd, text); }
#endif
#ifdef UNICODE
inline HWND FindWindow(LPCWSTR class_name, LPCWSTR title) { return FindWindowW(class_name, title); }
#else
inline HWND FindWindow(LPCSTR class_name, LPCSTR title) { return FindWindowA(class_name, title); }
#endif
#ifdef UNICODE
inline HWND FindWindowEx(HWND parent, HWND child_after, LPCWSTR class_name, LPCWSTR title) { return FindWindowExW(parent, child_after, class_name, title); }
#else
inline HWND FindWindowEx(HWND parent, HWND child_after, LPCSTR class_name, LPCSTR title) { return FindWindowExA(parent, child_after, class_name, title); }
#endif
#ifdef UNICODE
inline LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) { return SendDlgItemMessageW(dialog, id, msg, wParam, lParam); }
#else
inline LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) { return SendDlgItemMessageA(dialog, id, msg, wParam, lParam); }
#endif
#ifdef UNICODE
inline LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return SendMessageW(hwnd, msg, wParam, lParam); }
#else
inline LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return SendMessageA(hwnd, msg, wParam, lParam); }
#endif
#ifdef UNICODE
inline LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout_ms, PDWORD_PTR result) { return SendMessageTimeoutW(hwnd, msg, wParam, lParam, flags, timeout_ms, result); }
#else
inline LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout_ms, PDWORD_PTR result) { return SendMessageTimeoutA(hwnd, msg, wParam, lParam, flags, timeout_ms, result); }
#endif
#ifdef UNICODE
inline BOOL SendNotifyMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return SendNotifyMessageW(hwnd, msg, wParam, lParam); }
#else
inline BOOL SendNotifyMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return SendNotifyMessageA(hwnd, msg, wParam, lParam); }
#endif
#ifdef UNICODE
inline BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return PostMessageW(hwnd, msg, wParam, lParam); }
#else
inline BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return PostMessageA(hwnd, msg, wParam, lParam); }
#endif
#ifdef UNICODE
inline BOOL PostThreadMessage(DWORD thread_id, UINT msg, WPARAM wParam, LPARAM lParam) { return PostThreadMessageW(thread_id, msg, wParam, lParam); }
#else
inline BOOL PostThreadMessage(DWORD thread_id, UINT msg, WPARAM wParam, LPARAM lParam) { return PostThreadMessageA(thread_id, msg, wParam, lParam); }
#endif
#ifdef UNICODE
inline BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max) { return GetMessageW(msg, hwnd, filter_min, filter_max); }
#else
inline BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max) { return GetMessageA(msg, hwnd, filter_min, filter_max); }
#endif
#ifdef UNICODE
inline BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove) { return PeekMessageW(msg, hwnd, filter_min, filter_max, remove); }
#else
inline BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove) { return PeekMessageA(msg, hwnd, filter_min, filter_max, remove); }
#endif
#ifdef UNICODE
inline LRESULT DispatchMessage(const MSG* msg) { return DispatchMessageW(msg); }
#else
inline LRESULT DispatchMessage(const MSG* msg) { return DispatchMessageA(msg); }
#endif
#ifdef UNICODE
inline UINT RegisterWindowMessage(LPCWSTR name) { return RegisterWindowMessageW(name); }
#else
inline UINT RegisterWindowMessage(LPCSTR name) { return RegisterWindowMessageA(name); }
#endif
#ifdef UNICODE
inline HHOOK SetWindowsHookEx(int kind, HOOKPROC proc, HINSTANCE module, DWORD thread_id) { return SetWindowsHookExW(kind, proc, module, thread_id); }
#else
inline HHOOK SetWindowsHookEx(int kind, HOOKPROC proc, HINSTANCE module, DWORD thread_id) { return SetWindowsHookExA(kind, proc, module, thread_id); }
#endif
#ifdef UNICODE
inline BOOL CallMsgFilter(LPMSG msg, int code) { return CallMsgFilterW(msg, code); }
#else
inline BOOL CallMsgFilter(LPMSG msg, int code) { return CallMsgFilterA(msg, code); }
#endif
#ifdef UNICODE
inline UINT MapVirtualKey(UINT code, UINT map_type) { return MapVirtualKeyW(code, map_type); }
#else
inline UINT MapVirtualKey(UINT code, UINT map_type) { return MapVirtualKeyA(code, map_type); }
#endif
#ifdef UNICODE
inline SHORT VkKeyScan(WCHAR ch) { return VkKeyScanW(ch); }
#else
inline SHORT VkKeyScan(CHAR ch) { return VkKeyScanA(ch); }
#endif
#ifdef UNICODE
inline HCURSOR LoadCursor(HINSTANCE instance, LPCWSTR name) { return LoadCursorW(instance, name); }
#else
inline HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) { return LoadCursorA(instance, name); }
#endif
#ifdef UNICODE
inline HICON LoadIcon(HINSTANCE instance, LPCWSTR name) { return LoadIconW(instance, name); }
#else
inline HICON LoadIcon(HINSTANCE instance, LPCSTR name) { return LoadIconA(instance, name); }
#endif
#ifdef UNICODE
inline BOOL GetMonitorInfo(HMONITOR monitor, LPMONITORINFO info) { return GetMonitorInfoW(monitor, info); }
#else
inline BOOL GetMonitorInfo(HMONITOR monitor, LPMONITORINFO info) { return GetMonitorInfoA(monitor, info); }
#endif
#ifdef UNICODE
inline HMENU LoadMenu(HINSTANCE i, LPCWSTR n) { return LoadMenuW(i, n); }
#else
inline HMENU LoadMenu(HINSTANCE i, LPCSTR n) { return LoadMenuA(i, n); }
#endif
#ifdef UNICODE
inline BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR item) { return AppendMenuW(menu, flags, id, item); }
#else
inline BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, LPCSTR item) { return AppendMenuA(menu, flags, id, item); }
#endif
#ifdef UNICODE
inline BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR item) { return InsertMenuW(menu, position, flags, id, item); }
#else
inline BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR item) { return InsertMenuA(menu, position, flags, id, item); }
#endif
#ifdef UNICODE
inline BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR item) { return ModifyMenuW(menu, position, flags, id, item); }
#else
inline BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR item) { return ModifyMenuA(menu, position, flags, id, item); }
#endif
#ifdef UNICODE
inline BOOL InsertMenuItem(HMENU menu, UINT item, BOOL by_position, LPCMENUITEMINFOW info) { return InsertMenuItemW(menu, item, by_position, info); }
#else
inline BOOL InsertMenuItem(HMENU menu, UINT item, BOOL by_position, LPCMENUITEMINFOA info) { return InsertMenuItemA(menu, item, by_position, info); }
#endif
#ifdef UNICODE
inline BOOL GetMenuItemInfo(HMENU menu, UINT item, BOOL by_position, LPMENUITEMINFOW info) { return GetMenuItemInfoW(menu, item, by_position, info); }
#else
inline BOOL GetMenuItemInfo(HMENU menu, UINT item, BOOL by_position, LPMENUITEMINFOA info) { return GetMenuItemInfoA(menu, item, by_position, info); }
#endif
#ifdef UNICODE
inline BOOL SetMenuItemInfo(HMENU menu, UINT item, BOOL by_position, LPCMENUITEMINFOW info) { return SetMenuItemInfoW(menu, item, by_position, info); }
#else
inline BOOL SetMenuItemInfo(HMENU menu, UINT item, BOOL by_position, LPCMENUITEMINFOA info) { return SetMenuItemInfoA(menu, item, by_position, info); }
#endif
#ifdef UNICODE
inline int GetMenuString(HMENU menu, UINT item, LPWSTR buffer, int max_count, UINT flags) { return GetMenuStringW(menu, item, buffer, max_count, flags); }
#else
inline int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int max_count, UINT flags) { return GetMenuStringA(menu, item, buffer, max_count, flags); }
#endif
#ifdef UNICODE
inline BOOL SystemParametersInfo(UINT action, UINT param, PVOID data, UINT win_ini) { return SystemParametersInfoW(action, param, data, win_ini); }
#else
inline BOOL SystemParametersInfo(UINT action, UINT param, PVOID data, UINT win_ini) { return SystemParametersInfoA(action, param, data, win_ini); }
#endif
inline HWND CreateWindowA(LPCSTR c, LPCSTR t, DWORD s, int x, int y, int w, int h, HWND p, HMENU m,
                          HINSTANCE i, LPVOID a) {
  return CreateWindowExA(0, c, t, s, x, y, w, h, p, m, i, a);
}
inline HWND CreateWindowW(LPCWSTR c, LPCWSTR t, DWORD s, int x, int y, int w, int h, HWND p, HMENU m,
                          HINSTANCE i, LPVOID a) {
  return CreateWindowExW(0, c, t, s, x, y, w, h, p, m, i, a);
}
#ifdef UNICODE
inline HWND CreateWindow(LPCWSTR c, LPCWSTR t, DWORD s, int x, int y, int w, int h, HWND p, HMENU m,
                         HINSTANCE i, LPVOID a) {
  return CreateWindowExW(0, c, t, s, x, y, w, h, p, m, i, a);
}
#else
inline HWND CreateWindow(LPCSTR c, LPCSTR t, DWORD s, int x, int y, int w, int h, HWND p, HMENU m,
                         HINSTANCE i, LPVOID a) {
  return CreateWindowExA(0, c, t, s, x, y, w, h, p, m, i, a);
}
#endif
inline BOOL SetProp(HWND h, LPCSTR n, HANDLE d) { return SetPropA(h, n, d); }
inline HANDLE GetProp(HWND h, LPCSTR n) { return GetPropA(h, n); }
inline HANDLE RemoveProp(HWND h, LPCSTR n) { return RemovePropA(h, n); }


// ---- What the framework, the tests and the display drivers use -----------------------------
namespace vx::user {

// Idle processing of the calling thread. The hook runs when the thread is about to wait in
// GetMessage, WaitMessage or MsgWaitForMultipleObjects after something happened: a burst of
// messages was retrieved, a message sent from another thread or process was served, or a timer
// ticked. `count` is 0 on the first call after such activity and grows while the hook asks for
// more (returns true); returning false stops the calls until the next activity. A hook of nullptr
// removes it.
using IdleHook = std::function<bool(LONG count)>;
void SetThreadIdleHook(IdleHook hook);

// Modal windows (menus now; message boxes and dialogs later). With a test hook set, every modal
// call reports what it would show and takes the hook's answer; a hook returning std::nullopt
// declares the modal window unexpected and the process fails at once. Without a hook and without
// a display, a modal call logs what it would show and takes its default answer.
struct ModalRequest {
  enum class Kind { Menu, MessageBox, Dialog, FileDialog };
  Kind kind = Kind::Menu;
  HWND owner = nullptr;
  HMENU menu = nullptr;       // for Kind::Menu: the popup menu
  POINT where = {0, 0};       // for Kind::Menu: the screen position asked for
  UINT flags = 0;             // the caller's flags (TPM_..., MB_...)
  HWND window = nullptr;      // the popup's "#32768" window while it shows (Kind::Menu); the dialog (Kind::Dialog)
  std::string text;           // a short description for logs and failures
  int default_answer = 0;
};
using ModalHook = std::function<std::optional<int>(const ModalRequest&)>;
void SetModalTestHook(ModalHook hook);
// Runs a modal request through the hook or the default rule; for the modal loops of this layer.
int RunModal(const ModalRequest& request);
// Whether a person answers modal windows on a display (no test hook, a display shown): modal
// loops then wait for the user's input instead of taking an answer.
bool ModalAnsweredOnScreen();

// The monitors of the desktop, in screen coordinates, the primary first (tests lay out several;
// an empty table means one monitor of the screen's size).
void SetMonitorLayout(std::vector<RECT> monitors);

// A menu as data, for hooks and logs: one line per item, "&" kept, "-" for separators,
// "[x]" checked, "(grayed)" grayed, sub-menus indented by two spaces.
std::string DescribeMenu(HMENU menu);

// Synthetic input for the headless desktop. Coordinates are screen coordinates; the events are
// turned into messages for the window under the cursor (or the capture window) and the focus
// window, as a display would. Mouse buttons: 0 left, 1 right, 2 middle.
void InjectMouseMove(int x, int y);
// `server_time` is the display's time of the press in ms where it has one: two presses make a
// double click by when the person pressed, however late the program gets to them.
void InjectMouseButton(int button, bool down, DWORD server_time = 0);
void InjectMouseClick(int x, int y, int button = 0);
void InjectMouseWheel(int delta);
// A key by virtual-key code; the scan code defaults to the US keyboard's set-1 code.
void InjectKey(UINT vkey, bool down, UINT scan_code = 0, bool extended = false);
void InjectKeyPress(UINT vkey);
// Types text: each character becomes key down/up of its virtual key (with Shift as needed).
void InjectText(const std::string& text);

// Desktop geometry for tests (the one monitor; the work area leaves a task bar at the bottom).
void SetScreenSizeForTesting(int width, int height);
// Overrides one system metric for the process (restore by SetSystemMetricForTesting(i, {})).
void SetSystemMetricForTesting(int index, std::optional<int> value);

// Pumps the calling thread's queue until it is empty (sent, posted, paint and due timers), for
// tests; returns how many messages were dispatched.
int PumpPendingMessages();
// Serves what other threads and processes sent to the calling thread and leaves its posted
// messages queued (a library or a closing server inside someone else's loop); returns how many.
int ServeSentMessages();

// This process's windows directory listing, as other processes see it (for diagnostics).
struct DirectoryEntry {
  DWORD hwnd = 0;
  DWORD pid = 0;
  DWORD tid = 0;
  DWORD owner = 0;
  DWORD style = 0;
  DWORD ex_style = 0;
  bool visible = false;
  std::string class_name;
  std::string title;
  uint64_t start_time = 0;  // the process's start, which tells it from a later one with its id
};
// Every live top-level window on the desktop, newest first; stale entries are removed.
std::vector<DirectoryEntry> ListDesktopWindows();

// The window system's thread id of the calling thread (the same number GetCurrentThreadId gives).
DWORD CurrentThreadId();

}  // namespace vx::user
