// sarvlib: the fax server's client library. A client loads it by name ("sarvlib.dll"), binds its
// exports by their decorated names through GetProcAddress, registers once with the window that
// receives its notifications, and then reaches the server only through these calls.
//
// Every call but _FaxCopy and _FaxRegisterApp takes the registration handle first. A handle of 0
// (registration failed) or one that is no longer registered makes a call fail softly: it returns
// 0 and does nothing. _FaxInitSendStruct, _FaxCopy, _FaxResetInternalPointers and _FaxCreate need
// no server and work with any handle. Each call returns what the server really answered: a call
// whose request was not taken, or whose reply did not come within its time-out, returns 0.
//
// Notifications: message kFaxEventMessage (2024) sent to the registered window, wParam the
// operation, lParam its data (valid for the duration of the send; the library frees it after):
//   0, 3, 4  a send record changed, added to or removed from a log state (only states of the
//            subscribed mask); the record is the library's own copy, which the window may change;
//   6        a device record (264 bytes) was added, changed or removed;
//   7        a setting changed: "key\0value\0";
//   8        the server's modem detection ended (lParam NULL);
//   9        the server had dropped this client (it left the server's messages untaken too long)
//            and the library has joined it again: events of that time may be missing, so the
//            window reloads what it shows of the log (lParam NULL; only while subscribed);
//   1        the print monitor finished a document: the 132-byte job record;
//   2        the print monitor asks for a target file name: a buffer of MAX_PATH + 1 bytes that
//            the window fills with a NUL-terminated path shorter than 128 bytes.
// They are never sent from inside the library's own message handling: an event of the server is
// queued and sent from a posted message, so the window may call the library while it handles one.
//
// The device list: _FaxEnumDevices sends one wParam 6 per device, synchronously, before it
// returns, and never a wParam 8. A wParam 8 comes only from the server, when the detection that
// _FaxAddDevice(NULL) started has ended (after the 6 of each modem it found).
//
// Records that the library hands out (_FaxLogFind, _FaxLogNext, _FaxCopy) are locked global blocks
// that the receiver frees with GlobalHandle, GlobalUnlock and GlobalFree.
#pragma once

#include "platform/kernel/types.h"
#include "shared/FaxClientCalls.h"

inline constexpr UINT kFaxEventMessage = 2024;
inline constexpr WPARAM kFaxEventRejoined = 9;

// Results of the log walk.
inline constexpr int32_t kFaxLogWalkStarted = 1;
inline constexpr int32_t kFaxLogRecordDelivered = 103;
inline constexpr int32_t kFaxLogWalkEnded = 104;
inline constexpr int32_t kFaxLogNoMatch = 105;

// The registration handle for `app_name`, whose notifications go to `event_window`; 0 when the
// server could not be reached (it is started from the program's folder when it does not run).
HANDLE WINAPI _FaxRegisterApp(LPCSTR app_name, HWND event_window);
BOOL WINAPI _FaxUnregisterApp(HANDLE app);
BOOL WINAPI _FaxCloseServer(HANDLE app);
// The new job's ID; 0 when the server refused it.
LONG WINAPI _FaxSchedule(HANDLE app, LPVOID record);
BOOL WINAPI _FaxUpdate(HANDLE app, LPVOID record);
BOOL WINAPI _FaxCancel(HANDLE app, LONG id);
BOOL WINAPI _FaxEnumDevices(HANDLE app);
// NULL: detect the modems of every free port; else detect on the record's port.
BOOL WINAPI _FaxAddDevice(HANDLE app, LPVOID device);
// 1 removed, 2 no such port.
LONG WINAPI _FaxRemoveDevice(HANDLE app, LONG port);
LONG WINAPI _FaxConfigureDevice(HANDLE app, LPVOID device);
// 1 and *record set when found.
LONG WINAPI _FaxLogFind(HANDLE app, LPVOID* record, LONG id);
// Starts a walk over the log's records in the states of `mask`: kFaxLogWalkStarted, or
// kFaxLogNoMatch when there are none.
LONG WINAPI _FaxLogInit(HANDLE app, DWORD mask);
// kFaxLogRecordDelivered with *record set, or another value at the end of the walk.
LONG WINAPI _FaxLogNext(HANDLE app, LPVOID* record);
LONG WINAPI _FaxLogGetCount(HANDLE app, DWORD mask);
LONG WINAPI _FaxLogNextBlock(HANDLE app, LPVOID a, LPVOID b);
// Starts a walk over the records an xBase filter selects (its columns are the log's: Log,
// SentDate, SendDate, ...): kFaxLogWalkStarted, kFaxLogNoMatch, or 0 for a filter that does not
// parse.
LONG WINAPI _FaxLogQuery(HANDLE app, LPCSTR filter);
// 1 deleted, 2 not.
LONG WINAPI _FaxLogDelete(HANDLE app, LONG id, LONG state);
// 1 stored, 2 not.
LONG WINAPI _FaxSetConfig(HANDLE app, LPCSTR key, LPCSTR value);
// 1 with the value in `buffer` (cut to `size` with its NUL).
LONG WINAPI _FaxGetConfig(HANDLE app, LPCSTR key, LPSTR buffer, DWORD size);
BOOL WINAPI _FaxSubscribe(HANDLE app, DWORD mask);
// One text file, or a "+"-joined list of page files, into one fax file at `target`: 0 when
// converted, else the 1-based number of the document that failed.
LONG WINAPI _FaxCreate(HANDLE app, LPCSTR source, LPCSTR target, DWORD reserved);
