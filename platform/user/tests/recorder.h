// Test support: a window class whose procedure records what it receives.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/user/user.h"

namespace vx::user::test {

// Short names for the messages the tests look for; others print as hex.
inline std::string MessageName(UINT m) {
  // These strings are also what Log::Take(keep) matches against, so each must differ from the
  // others, and renaming one changes what tests compare.
  switch (m) {
    case WM_CREATE: return "CREATE";
    case WM_DESTROY: return "DESTROY";
    case WM_MOVE: return "MOVE";
    case WM_SIZE: return "SIZE";
    case WM_ACTIVATE: return "ACTIVATE";
    case WM_SETFOCUS: return "SETFOCUS";
    case WM_KILLFOCUS: return "KILLFOCUS";
    case WM_SETTEXT: return "SETTEXT";
    case WM_PAINT: return "PAINT";
    case WM_CLOSE: return "CLOSE";
    case WM_ERASEBKGND: return "ERASEBKGND";
    case WM_SHOWWINDOW: return "SHOWWINDOW";
    case WM_ACTIVATEAPP: return "ACTIVATEAPP";
    case WM_GETMINMAXINFO: return "GETMINMAXINFO";
    case WM_WINDOWPOSCHANGING: return "POSCHANGING";
    case WM_WINDOWPOSCHANGED: return "POSCHANGED";
    case WM_NCCREATE: return "NCCREATE";
    case WM_NCDESTROY: return "NCDESTROY";
    case WM_NCCALCSIZE: return "NCCALCSIZE";
    case WM_NCPAINT: return "NCPAINT";
    case WM_NCACTIVATE: return "NCACTIVATE";
    case WM_PARENTNOTIFY: return "PARENTNOTIFY";
    case WM_CAPTURECHANGED: return "CAPTURECHANGED";
    case WM_TIMER: return "TIMER";
    case WM_COMMAND: return "COMMAND";
    case WM_KEYDOWN: return "KEYDOWN";
    case WM_KEYUP: return "KEYUP";
    case WM_CHAR: return "CHAR";
    case WM_LBUTTONDOWN: return "LBUTTONDOWN";
    case WM_LBUTTONUP: return "LBUTTONUP";
    case WM_LBUTTONDBLCLK: return "LBUTTONDBLCLK";
    case WM_MOUSEMOVE: return "MOUSEMOVE";
    case WM_INITMENU: return "INITMENU";
    case WM_INITMENUPOPUP: return "INITMENUPOPUP";
    case WM_ENTERMENULOOP: return "ENTERMENULOOP";
    case WM_EXITMENULOOP: return "EXITMENULOOP";
    case WM_MOUSEACTIVATE: return "MOUSEACTIVATE";
    case WM_SETCURSOR: return "SETCURSOR";
    case WM_NCHITTEST: return "NCHITTEST";
    case WM_STYLECHANGING: return "STYLECHANGING";
    case WM_STYLECHANGED: return "STYLECHANGED";
    case WM_ENABLE: return "ENABLE";
    case WM_CANCELMODE: return "CANCELMODE";
    case WM_MENUSELECT: return "MENUSELECT";
    default: {
      char buf[16];
      // At least four hex digits, so 0x400 prints as "0x0400"; even eight digits fit the buffer.
      snprintf(buf, sizeof buf, "0x%04x", m);
      return buf;
    }
  }
}

// One log for every recording window of the process; each entry is "<tag>:<message>".
struct Log {
  // Guards entries, as windows on several threads can record at once.
  std::mutex mu;
  std::vector<std::string> entries;
  void Add(const std::string& e) {
    std::lock_guard<std::mutex> lock(mu);
    entries.push_back(e);
  }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(mu);
    std::vector<std::string> out;
    // Swapping under the lock hands over the entries and empties the log in one step, so no entry
    // is lost or returned twice.
    out.swap(entries);
    return out;
  }
  // Only the entries for the given messages, in order.
  std::vector<std::string> Take(const std::vector<UINT>& keep) {
    // Empties the whole log, including entries that do not match, so a second call cannot find
    // what the first left out. The lock is taken inside Take(); holding it here as well would
    // deadlock.
    std::vector<std::string> out;
    // An entry matches if it ends in the name with a colon right before it. "a:MOUSEMOVE" ends in
    // MOVE, but the character before that is E, so it does not count as MOVE.
    for (const std::string& e : Take())
      for (UINT m : keep)
        if (e.size() > MessageName(m).size() &&
            e.compare(e.size() - MessageName(m).size(), std::string::npos, MessageName(m)) == 0 &&
            e[e.size() - MessageName(m).size() - 1] == ':')
          out.push_back(e);
    return out;
  }
};
// An inline function's static is a single object across all test files that include this header,
// and its first use is thread-safe.
inline Log& TheLog() {
  static Log log;
  return log;
}

// Window text is the tag; messages during creation (before the text is set) use the class name.
inline LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  char tag[64] = "";
  if (msg == WM_NCCREATE || msg == WM_CREATE || msg == WM_GETMINMAXINFO) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
    // For WM_GETMINMAXINFO lp points to another structure, so cs must not be read then. For the
    // two creation messages the tag is the window name passed to the create call.
    if (msg != WM_GETMINMAXINFO && cs->lpszName) snprintf(tag, sizeof tag, "%s", cs->lpszName);
  }
  // Asks DefWindowProcA directly, since sending WM_GETTEXT to the window would come back here and
  // recurse.
  if (!tag[0]) DefWindowProcA(hwnd, WM_GETTEXT, sizeof tag, reinterpret_cast<LPARAM>(tag));
  if (!tag[0]) snprintf(tag, sizeof tag, "?");
  // Logged before the default handling, so messages which that handling sends appear after the one
  // that caused them.
  TheLog().Add(std::string(tag) + ":" + MessageName(msg));
  return DefWindowProcA(hwnd, msg, wp, lp);
}

inline void RegisterRecordingClass(const char* name = "Recorder", UINT style = 0) {
  WNDCLASSA wc = {};
  wc.style = style;
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = name;
  wc.cbWndExtra = 8;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  // ASSERT_NE only leaves this function, so the calling test goes on after a failure. A name that
  // is already registered fails here.
  ASSERT_NE(RegisterClassA(&wc), 0);
}

}  // namespace vx::user::test
