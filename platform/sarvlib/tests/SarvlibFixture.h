// The library as a client sees it: the module "sarvlib.dll" loaded by name, its exports bound by
// their decorated names, and a window that records every notification it gets.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/user/user.h"

namespace vx::sarvlib::testing {

struct Exports {
  HANDLE(WINAPI* RegisterApp)(LPCSTR, HWND);
  BOOL(WINAPI* UnregisterApp)(HANDLE);
  BOOL(WINAPI* CloseServer)(HANDLE);
  void(WINAPI* InitSendStruct)(HANDLE, LPVOID);
  LONG(WINAPI* Schedule)(HANDLE, LPVOID);
  BOOL(WINAPI* Update)(HANDLE, LPVOID);
  BOOL(WINAPI* Cancel)(HANDLE, LONG);
  BOOL(WINAPI* EnumDevices)(HANDLE);
  BOOL(WINAPI* AddDevice)(HANDLE, LPVOID);
  LONG(WINAPI* RemoveDevice)(HANDLE, LONG);
  LONG(WINAPI* ConfigureDevice)(HANDLE, LPVOID);
  LONG(WINAPI* LogFind)(HANDLE, LPVOID*, LONG);
  LONG(WINAPI* LogInit)(HANDLE, DWORD);
  LONG(WINAPI* LogNext)(HANDLE, LPVOID*);
  LONG(WINAPI* LogGetCount)(HANDLE, DWORD);
  LONG(WINAPI* LogNextBlock)(HANDLE, LPVOID, LPVOID);
  LONG(WINAPI* LogQuery)(HANDLE, LPCSTR);
  LONG(WINAPI* LogDelete)(HANDLE, LONG, LONG);
  LONG(WINAPI* SetConfig)(HANDLE, LPCSTR, LPCSTR);
  LONG(WINAPI* GetConfig)(HANDLE, LPCSTR, LPSTR, DWORD);
  BOOL(WINAPI* Subscribe)(HANDLE, DWORD);
  LONG(WINAPI* Create)(HANDLE, LPCSTR, LPCSTR, DWORD);
  LPVOID(WINAPI* Copy)(LPVOID);
  void(WINAPI* ResetInternalPointers)(LPVOID);
};

// The 24 names a client binds (the 23 of its table and the server's re-basing call), in the
// order of Exports.
inline const char* const kExportNames[] = {
    "_FaxRegisterApp@8",   "_FaxUnregisterApp@4",  "_FaxCloseServer@4",   "_FaxInitSendStruct@8",
    "_FaxSchedule@8",      "_FaxUpdate@8",         "_FaxCancel@8",        "_FaxEnumDevices@4",
    "_FaxAddDevice@8",     "_FaxRemoveDevice@8",   "_FaxConfigureDevice@8", "_FaxLogFind@12",
    "_FaxLogInit@8",       "_FaxLogNext@8",        "_FaxLogGetCount@8",   "_FaxLogNextBlock@12",
    "_FaxLogQuery@8",      "_FaxLogDelete@12",     "_FaxSetConfig@12",    "_FaxGetConfig@16",
    "_FaxSubscribe@8",     "_FaxCreate@16",        "_FaxCopy@4",          "_FaxResetInternalPointers@4",
};
static_assert(sizeof(kExportNames) / sizeof(kExportNames[0]) * sizeof(void*) == sizeof(Exports));

// Loads the module and binds every export; a missing one fails the test.
inline HMODULE LoadSarvlib(Exports* exports) {
  HMODULE module = LoadLibraryA("sarvlib.dll");
  EXPECT_NE(module, nullptr) << "sarvlib.dll not found on the module path";
  if (!module) return nullptr;
  auto* slots = reinterpret_cast<FARPROC*>(exports);
  for (size_t i = 0; i < sizeof(kExportNames) / sizeof(kExportNames[0]); ++i) {
    slots[i] = GetProcAddress(module, kExportNames[i]);
    EXPECT_NE(slots[i], nullptr) << kExportNames[i];
  }
  return module;
}

// One notification as the window got it: wParam, a copy of its data, and whether it arrived
// while the window's thread was serving another thread's or process's send.
struct Notification {
  WPARAM operation = 0;
  bool null_data = true;
  std::vector<uint8_t> data;
  bool inside_send = false;
};

// A hidden window that records message 2024. `on_event` runs for each one (after it is recorded)
// and may answer a file-name request by writing into the buffer.
class EventWindow {
 public:
  EventWindow();
  ~EventWindow();
  HWND hwnd() const { return hwnd_; }
  std::vector<Notification>& got() { return got_; }
  std::function<void(WPARAM, LPARAM)> on_event;
  // Pumps this thread's messages until `done` holds or `ms` pass; whether it held.
  bool PumpUntil(const std::function<bool()>& done, int ms = 5000);

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  HWND hwnd_ = nullptr;
  std::vector<Notification> got_;
};

// The bytes a notification's lParam points at, by its operation.
std::vector<uint8_t> NotificationBytes(WPARAM operation, LPARAM data);

// The IDs of the records a walk delivers (each freed as a receiver must), and the walk's last result.
std::vector<int32_t> WalkIds(const Exports& x, HANDLE app, LONG* end_result = nullptr);

}  // namespace vx::sarvlib::testing
