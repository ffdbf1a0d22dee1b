// Window procedure calls across the A/W boundary, and the hook on every call.
#include "platform/user/procedures.h"

#include <cstring>
#include <unordered_map>

namespace vx::user {
namespace {

// Delivers messages to window procedures, converting texts between UTF-16 and UTF-8 when the
// caller and the procedure use different character sets. CallProcedure serves a known window,
// taking the procedure and its kind from the window record and running the call hooks around the
// conversion. CallWindowProcA and CallWindowProcW have only an address, so they look its kind up
// in a table that RememberProcedure fills, guarded by its own mutex. Converted strings are locals
// of CallConverted, valid only until the procedure returns.
std::mutex& ProcMu() {
  static std::mutex* m = new std::mutex;
  return *m;
}
// The caller must hold ProcMu(). An address has one entry, so remembering it again replaces its
// kind.
std::unordered_map<WNDPROC, bool>& Procs() {
  static auto* m = new std::unordered_map<WNDPROC, bool>;
  return *m;
}

size_t Length16(LPCWSTR s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

}  // namespace

void RememberProcedure(WNDPROC proc, bool unicode) {
  if (!proc) return;
  std::lock_guard<std::mutex> lock(ProcMu());
  Procs()[proc] = unicode;
}

bool ProcedureIsUnicode(WNDPROC proc, bool fallback) {
  // The default procedures are answered before the table, so a remembered entry cannot override
  // them.
  if (proc == DefWindowProcW) return true;
  if (proc == DefWindowProcA) return false;
  std::lock_guard<std::mutex> lock(ProcMu());
  auto it = Procs().find(proc);
  return it == Procs().end() ? fallback : it->second;
}

LRESULT CallConverted(WNDPROC proc, bool proc_unicode, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp,
                      bool caller_unicode) {
  if (!proc) return 0;
  if (proc_unicode == caller_unicode) return proc(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_SETTEXT:
    case WM_SETTINGCHANGE: {
      if (!lp) return proc(hwnd, msg, wp, lp);
      if (proc_unicode) {
        std::u16string w = ToUtf16(reinterpret_cast<LPCSTR>(lp));
        return proc(hwnd, msg, wp, reinterpret_cast<LPARAM>(w.c_str()));
      }
      std::string a = ToUtf8(reinterpret_cast<LPCWSTR>(lp));
      return proc(hwnd, msg, wp, reinterpret_cast<LPARAM>(a.c_str()));
    }
    case WM_GETTEXT: {
      if (!lp || wp == 0) return proc(hwnd, msg, wp, lp);
      // Ask the procedure in its own form with room for any text, then convert into the caller's
      // buffer, cut at a character boundary.
      if (proc_unicode) {
        std::vector<WCHAR> tmp(std::max<size_t>(wp, 1) * 2 + 1, 0);
        proc(hwnd, msg, tmp.size(), reinterpret_cast<LPARAM>(tmp.data()));
        std::string a = ToUtf8(tmp.data());
        // One byte is kept for the terminator, then the cut moves back off UTF-8 continuation
        // bytes. For bytes 61 C3 A9 and a 3-byte buffer, n starts at 2, a[2] is A9, so n becomes 1
        // and only the first letter is copied.
        size_t n = std::min(a.size(), wp - 1);
        while (n > 0 && n < a.size() && (static_cast<unsigned char>(a[n]) & 0xC0) == 0x80) --n;
        memcpy(reinterpret_cast<char*>(lp), a.data(), n);
        reinterpret_cast<char*>(lp)[n] = 0;
        return static_cast<LRESULT>(n);
      }
      std::vector<char> tmp(std::max<size_t>(wp, 1) * 4 + 1, 0);
      proc(hwnd, msg, tmp.size(), reinterpret_cast<LPARAM>(tmp.data()));
      std::u16string w = ToUtf16(std::string(tmp.data()));
      size_t n = std::min(w.size(), wp - 1);
      // A cut just before a low surrogate would split a pair, so the high half is dropped too.
      if (n > 0 && n < w.size() && w[n] >= 0xDC00 && w[n] < 0xE000) --n;
      memcpy(reinterpret_cast<WCHAR*>(lp), w.data(), n * sizeof(WCHAR));
      reinterpret_cast<WCHAR*>(lp)[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      // The length in the caller's units: ask for the text itself.
      LRESULT len = proc(hwnd, msg, wp, lp);
      if (len <= 0) return len;
      if (proc_unicode) {
        // The procedure's own length plus a terminator sizes the buffer. A single UTF-16 unit
        // U+00E9 counts as 2 for an A caller.
        std::vector<WCHAR> tmp(len + 1, 0);
        proc(hwnd, WM_GETTEXT, tmp.size(), reinterpret_cast<LPARAM>(tmp.data()));
        return static_cast<LRESULT>(ToUtf8(tmp.data()).size());
      }
      std::vector<char> tmp(len + 1, 0);
      proc(hwnd, WM_GETTEXT, tmp.size(), reinterpret_cast<LPARAM>(tmp.data()));
      return static_cast<LRESULT>(ToUtf16(std::string(tmp.data())).size());
    }
    case WM_NCCREATE:
    case WM_CREATE: {
      if (!lp) return proc(hwnd, msg, wp, lp);
      // A class may be given as an atom, a value below 0x10000 with no string behind it; such
      // values and null must not be read as text.
      auto is_name = [](const void* p) { return p && (reinterpret_cast<uintptr_t>(p) >> 16) != 0; };
      if (proc_unicode) {
        auto* a = reinterpret_cast<CREATESTRUCTA*>(lp);
        CREATESTRUCTW w;
        static_assert(sizeof w == sizeof *a);
        // The copy carries the fields without text over unchanged; below, only real strings get
        // new pointers, so atoms and nulls stay as they came.
        memcpy(&w, a, sizeof w);
        std::u16string name = ToUtf16(is_name(a->lpszName) ? a->lpszName : nullptr);
        std::u16string cls = ToUtf16(is_name(a->lpszClass) ? a->lpszClass : nullptr);
        if (is_name(a->lpszName)) w.lpszName = name.c_str();
        if (is_name(a->lpszClass)) w.lpszClass = cls.c_str();
        LRESULT r = proc(hwnd, msg, wp, reinterpret_cast<LPARAM>(&w));
        // The procedure may adjust position, size and styles, so these go back to the caller's
        // structure. The name pointers do not, since they may refer to locals.
        a->x = w.x, a->y = w.y, a->cx = w.cx, a->cy = w.cy, a->style = w.style;
        a->dwExStyle = w.dwExStyle;
        return r;
      }
      auto* w = reinterpret_cast<CREATESTRUCTW*>(lp);
      CREATESTRUCTA a;
      memcpy(&a, w, sizeof a);
      std::string name = is_name(w->lpszName) ? ToUtf8(w->lpszName) : "";
      std::string cls = is_name(w->lpszClass) ? ToUtf8(w->lpszClass) : "";
      if (is_name(w->lpszName)) a.lpszName = name.c_str();
      if (is_name(w->lpszClass)) a.lpszClass = cls.c_str();
      LRESULT r = proc(hwnd, msg, wp, reinterpret_cast<LPARAM>(&a));
      w->x = a.x, w->y = a.y, w->cx = a.cx, w->cy = a.cy, w->style = a.style;
      w->dwExStyle = a.dwExStyle;
      return r;
    }
    default: return proc(hwnd, msg, wp, lp);
  }
  (void)Length16;
}

LRESULT CallProcedure(const std::shared_ptr<Window>& w, UINT msg, WPARAM wp, LPARAM lp,
                      bool unicode_caller, const SentMessage* served) {
  if (HooksInstalled(WH_CALLWNDPROC)) {
    CWPSTRUCT cwp = {lp, wp, msg, w->hwnd()};
    // wParam: non-zero when the current thread sent the message.
    CallHookChain(WH_CALLWNDPROC, HC_ACTION, served ? 0 : 1, reinterpret_cast<LPARAM>(&cwp));
    // A hook may rewrite the message and its parameters; the window stays the same.
    msg = cwp.message, wp = cwp.wParam, lp = cwp.lParam;
  }
  WNDPROC proc;
  bool proc_unicode;
  {
    // Read under the lock but called outside it, so the lock is not held while the procedure runs.
    // If the window's procedure is replaced meanwhile, this call still finishes with the one read
    // here.
    Guard g(Lock());
    proc = w->proc;
    proc_unicode = w->unicode;
  }
  LRESULT result = CallConverted(proc, proc_unicode, w->hwnd(), msg, wp, lp, unicode_caller);
  // Watchers of results see what the procedure answered; they cannot change it.
  if (HooksInstalled(WH_CALLWNDPROCRET)) {
    CWPRETSTRUCT cwpr = {result, lp, wp, msg, w->hwnd()};
    // wParam: non-zero when this process sent the message.
    bool from_this_process = !served || served->sender_pid == ProcessId();
    CallHookChain(WH_CALLWNDPROCRET, HC_ACTION, from_this_process ? 1 : 0, reinterpret_cast<LPARAM>(&cwpr));
  }
  return result;
}

}  // namespace vx::user

using namespace vx::user;

// An unknown procedure is taken to be of the caller's own kind, so its messages pass through
// unconverted.
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return CallConverted(proc, ProcedureIsUnicode(proc, false), hwnd, msg, wParam, lParam, false);
}
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return CallConverted(proc, ProcedureIsUnicode(proc, true), hwnd, msg, wParam, lParam, true);
}
