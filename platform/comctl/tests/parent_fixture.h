// Test support: a top-level parent that hears its controls' notifications and answers them the
// way a test says; screen and pixel helpers for the headless display.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/comctl/comctl.h"
#include "platform/gdi/window_surface.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/kernel.h"
#include "tools/testmain/vx_test.h"
#include "tools/xtest/window_artefact.h"

namespace vx::comctl::test {

// Drives common controls through injected input and keeps what their parent window is told about
// it. A test creates a control with Make, sends mouse or keys through the static helpers, and each
// of those pumps messages before it returns, so results can be checked at once. Messages to the
// parent reach the static Proc, which finds the running fixture through current_, logs
// notifications and commands, and lets the test's hooks answer. Pixel, Ink and Sys share one
// colour layout, so painted output compares directly with system colours.
struct Heard {
  UINT code;
  int item;  // the record's item when the code has one (list view, header, tool bar), else -1
};

class ParentFixture : public ::testing::Test {
 public:
  // Answers a notification; the default answers 0.
  std::function<LRESULT(NMHDR*)> on_notify;
  std::function<void(const DRAWITEMSTRUCT&)> on_draw_item;
  std::vector<Heard> heard;
  std::vector<std::string> commands;  // "cmd <id> <code>"

 protected:
  void SetUp() override {
    InitCommonControls();
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Proc;
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = "CommonControlParent";
    RegisterClassA(&wc);
    // Set before the window exists, so that messages sent during creation already find the
    // fixture.
    current_ = this;
    parent_ = CreateWindowExA(0, "CommonControlParent", "parent", WS_POPUP | WS_VISIBLE, 20, 20, 480, 360, nullptr,
                              nullptr, nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
  }
  void TearDown() override {
    // Destruction comes before current_ is cleared, so hooks can still run here, after the test
    // body has returned; whatever they capture must live that long.
    DestroyWindow(parent_);
    current_ = nullptr;
  }

  HWND Make(const char* cls, DWORD style, int x, int y, int w, int h, int id = 100, const char* text = "") {
    HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent_,
                             reinterpret_cast<HMENU>(intptr_t(id)), nullptr, nullptr);
    EXPECT_NE(c, nullptr) << cls;
    Pump();
    // Drops notifications from creation, so a test sees only what follows. The hooks have already
    // run for them, and commands is not cleared.
    heard.clear();
    return c;
  }

  static void Pump() { vx::user::PumpPendingMessages(); }

  bool HeardCode(UINT code) const {
    for (const auto& h : heard)
      if (h.code == code) return true;
    return false;
  }
  int CountOf(UINT code) const {
    int n = 0;
    for (const auto& h : heard) n += h.code == code;
    return n;
  }

  // Mouse input at client coordinates of `w`.
  static POINT ScreenOf(HWND w, int x, int y) {
    POINT p = {x, y};
    ClientToScreen(w, &p);
    return p;
  }
  static void Click(HWND w, int x, int y, int button = 0) {
    POINT p = ScreenOf(w, x, y);
    vx::user::InjectMouseClick(p.x, p.y, button);
    Pump();
  }
  static void Drag(HWND w, POINT from, POINT to, bool shift = false) {
    POINT a = ScreenOf(w, from.x, from.y), b = ScreenOf(w, to.x, to.y);
    if (shift) vx::user::InjectKey(VK_SHIFT, true);
    vx::user::InjectMouseMove(a.x, a.y);
    vx::user::InjectMouseButton(0, true);
    Pump();
    // The halfway stop gives the control a separate move while the button is down: a drag from x
    // 10 to x 50 passes through 30.
    vx::user::InjectMouseMove((a.x + b.x) / 2, (a.y + b.y) / 2);
    Pump();
    vx::user::InjectMouseMove(b.x, b.y);
    Pump();
    vx::user::InjectMouseButton(0, false);
    if (shift) vx::user::InjectKey(VK_SHIFT, false);
    Pump();
  }
  static void Key(UINT vk) {
    vx::user::InjectKeyPress(vk);
    Pump();
  }

  // The colour at client point (x, y) of `w` on its top-level surface, as 0x00RRGGBB.
  static uint32_t Pixel(HWND w, int x, int y) {
    UpdateWindow(GetAncestor(w, GA_ROOT));
    Pump();
    POINT p = ScreenOf(w, x, y);
    HWND top = GetAncestor(w, GA_ROOT);
    RECT frame;
    GetWindowRect(top, &frame);
    // The surface starts at the window's corner, not the screen's: with the frame at (20, 20),
    // screen point (35, 35) becomes the one-pixel box (15, 15) to (16, 16).
    RECT one = {p.x - frame.left, p.y - frame.top, p.x - frame.left + 1, p.y - frame.top + 1};
    std::vector<uint32_t> px;
    // The failure value has its top byte set, which no Sys colour has, so Ink counts an unreadable
    // pixel as differing from such a background.
    if (!vx::gdi::CopyWindowSurfaceRgb32(VxHandleToUlong(top), &one, &px) || px.empty()) return 0xFFFFFFFF;
    return px[0];
  }
  // How many pixels of `r` (client coordinates of `w`) differ from `background`.
  static int Ink(HWND w, RECT r, uint32_t background) {
    int n = 0;
    // Right and bottom are exclusive, and an empty rectangle gives 0. Every pixel costs a full
    // Pixel call with its own pump, so keep r small.
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += Pixel(w, x, y) != background;
    return n;
  }
  static uint32_t Sys(int index) {
    COLORREF c = GetSysColor(index);
    // COLORREF holds red in the low byte, so 0x00C08040 becomes 0x004080C0.
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  }
  static void SaveArtefact(HWND w, const std::string& name) { vx::xtest::SaveArtefact(w, name); }

  HWND parent_ = nullptr;

 private:
  static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    ParentFixture* f = current_;
    if (f && msg == WM_NOTIFY) {
      auto* hdr = reinterpret_cast<NMHDR*>(lp);
      // Logged before the hook runs, so the hook finds its own notification last in heard.
      f->heard.push_back({hdr->code, ItemOf(hdr)});
      return f->on_notify ? f->on_notify(hdr) : 0;
    }
    if (f && msg == WM_DRAWITEM) {
      if (f->on_draw_item) f->on_draw_item(*reinterpret_cast<DRAWITEMSTRUCT*>(lp));
      return TRUE;
    }
    if (f && msg == WM_COMMAND) {
      // The low word is the control's id and the high word its code: a click on button 100 gives
      // "cmd 100 0".
      f->commands.push_back("cmd " + std::to_string(LOWORD(wp)) + " " + std::to_string(HIWORD(wp)));
      return 0;
    }
    return DefWindowProcA(h, msg, wp, lp);
  }
  static int ItemOf(NMHDR* hdr) {
    UINT c = hdr->code;
    // Must precede the list view range test: in these records the item's mask follows the header,
    // where NMLISTVIEW has iItem.
    if (c == LVN_BEGINLABELEDITA || c == LVN_ENDLABELEDITA || c == LVN_GETDISPINFOA || c == LVN_SETDISPINFOA)
      return reinterpret_cast<NMLVDISPINFOA*>(hdr)->item.iItem;
    // Here the recorded item is the virtual key, not a row.
    if (c == LVN_KEYDOWN) return reinterpret_cast<NMLVKEYDOWN*>(hdr)->wVKey;
    // Codes are unsigned and count down from LVN_FIRST, so the range runs from LVN_FIRST - 99 up
    // to LVN_FIRST.
    if (c <= LVN_FIRST && c > LVN_FIRST - 100) return reinterpret_cast<NMLISTVIEW*>(hdr)->iItem;
    // Many control classes send these codes with different records, so the sender's class decides
    // whether iItem can be read; others end at -1.
    if (c == NM_CLICK || c == NM_DBLCLK || c == NM_RCLICK) {
      char cls[32] = "";
      GetClassNameA(hdr->hwndFrom, cls, sizeof cls);
      if (std::string(cls) == WC_LISTVIEWA) return reinterpret_cast<NMITEMACTIVATE*>(hdr)->iItem;
    }
    if (c <= HDN_FIRST && c > HDN_FIRST - 100) return reinterpret_cast<NMHEADERA*>(hdr)->iItem;
    if (c <= TBN_FIRST && c > TBN_FIRST - 20) return reinterpret_cast<NMTOOLBARA*>(hdr)->iItem;
    return -1;
  }
  static inline ParentFixture* current_ = nullptr;
};

}  // namespace vx::comctl::test
