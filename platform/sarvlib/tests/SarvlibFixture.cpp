/*
 * Lets a test act as a client window and inspect what it was sent. Proc copies a notification's
 * data during delivery, stores it in got_ and then runs the test's hook, while PumpUntil drives
 * the message loop until a condition holds. Construction and destruction publish and withdraw the
 * window through g_window, and the class name is shared too, so one EventWindow may exist at a
 * time. WalkIds is separate: it drains a log walk through the bound exports.
 */
#include "platform/sarvlib/tests/SarvlibFixture.h"

#include <cstring>

#include "platform/kernel/clock.h"
#include "shared/ByteOrder.h"
#include "shared/FaxSendRecord.h"

namespace vx::sarvlib::testing {

namespace {
constexpr char kClass[] = "SarvlibTestEvents";
EventWindow* g_window = nullptr;
}  // namespace

EventWindow::EventWindow() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = &EventWindow::Proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kClass;
  RegisterClassA(&wc);
  hwnd_ = CreateWindowExA(0, kClass, "sarvlib test events", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                          GetModuleHandleA(nullptr), nullptr);
  g_window = this;
}

EventWindow::~EventWindow() {
  // Cleared before DestroyWindow, so messages sent during destruction go to the default procedure
  // instead of this object.
  g_window = nullptr;
  if (hwnd_) DestroyWindow(hwnd_);
  UnregisterClassA(kClass, GetModuleHandleA(nullptr));
}

// The condition is tested before the deadline, so it runs at least once even with ms 0. The 20 ms
// wait also catches conditions that change without a message arriving.
bool EventWindow::PumpUntil(const std::function<bool()>& done, int ms) {
  const uint64_t deadline = kernel::NowMonotonicMs() + uint64_t(ms);
  for (;;) {
    vx::user::PumpPendingMessages();
    if (done()) return true;
    if (kernel::NowMonotonicMs() >= deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

std::vector<uint8_t> NotificationBytes(WPARAM operation, LPARAM data) {
  const auto* p = reinterpret_cast<const uint8_t*>(data);
  if (!p) return {};
  switch (operation) {
    // These records carry their total length as 16 bits at offset 6, counted from the record's
    // start.
    case 0: case 3: case 4: return std::vector<uint8_t>(p, p + shared::LoadU16(p + 6));
    case 6: return std::vector<uint8_t>(p, p + 264);
    case 7: {
      size_t key = std::strlen(reinterpret_cast<const char*>(p)) + 1;
      // Both terminators are kept: "a" and "on" give 2 + 3 = 5 bytes.
      size_t value = std::strlen(reinterpret_cast<const char*>(p) + key) + 1;
      return std::vector<uint8_t>(p, p + key + value);
    }
    case 1: return std::vector<uint8_t>(p, p + 132);
    default: return {};
  }
}

LRESULT CALLBACK EventWindow::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != 2024 || !g_window) return DefWindowProcA(hwnd, msg, wParam, lParam);
  Notification n;
  n.operation = wParam;
  n.null_data = lParam == 0;
  n.data = NotificationBytes(wParam, lParam);
  n.inside_send = InSendMessage() != 0;
  // Stored before the hook runs, so a notification nested inside the hook lands after this one.
  g_window->got_.push_back(std::move(n));
  if (g_window->on_event) g_window->on_event(wParam, lParam);
  return 0;
}

std::vector<int32_t> WalkIds(const Exports& x, HANDLE app, LONG* end_result) {
  std::vector<int32_t> ids;
  for (int guard = 0; guard < 100000; ++guard) {
    LPVOID record = nullptr;
    LONG r = x.LogNext(app, &record);
    // 103 means a record was delivered; another result ends the walk and must leave the pointer
    // null.
    if (r != 103) {
      if (end_result) *end_result = r;
      EXPECT_EQ(record, nullptr);
      break;
    }
    EXPECT_NE(record, nullptr);
    if (!record) break;
    ids.push_back(shared::LoadI32(static_cast<const uint8_t*>(record) + shared::fsr::kID.offset));
    HGLOBAL handle = GlobalHandle(record);
    EXPECT_NE(handle, nullptr);
    // The record arrives locked, so it is unlocked before being freed; GlobalFree returns null on
    // success.
    GlobalUnlock(handle);
    EXPECT_EQ(GlobalFree(handle), nullptr);
  }
  return ids;
}

}  // namespace vx::sarvlib::testing

// The module is built from the same static libraries as this program and loaded into it: their
// globals are defined twice and the dynamic linker binds both to this program's copy, which is
// what a client shares with the library. The address sanitizer's one-definition check would
// report each of them.
extern "C" const char* __asan_default_options() { return "detect_odr_violation=0"; }
