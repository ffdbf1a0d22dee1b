// The up-down control: a position in a 32-bit range, stepped by its arrows (held down, they repeat
// on the window system's clock), by the arrow keys in its buddy, written into the buddy as an
// integer in base 10 or 16. The parent may refuse a step through UDN_DELTAPOS.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/comctl/control_common.h"

namespace vx::comctl {
namespace {

constexpr UINT_PTR kRepeatTimer = 1;
constexpr char kBuddyOwner[] = "vx.updown.owner";
constexpr char kBuddyProc[] = "vx.updown.proc";

struct UpDown {
  int low = 100, high = 0;  // the classic range runs from 100 down to 0 until a caller sets one
  int pos = 0;
  int base = 10;
  HWND buddy = nullptr;
  std::vector<UDACCEL> accel = {{0, 1}, {2, 5}, {5, 20}};
  int held = 0;  // +1 up arrow held, -1 down arrow held
  int repeats = 0;
};

bool Horizontal(HWND h) { return Style(h) & UDS_HORZ; }

std::string Format(HWND h, const UpDown& u, int v) {
  char buf[32];
  if (u.base == 16) {
    snprintf(buf, sizeof buf, "0x%04X", unsigned(v));
    return buf;
  }
  std::string digits = std::to_string(std::abs(int64_t(v)));
  if (!(Style(h) & UDS_NOTHOUSANDS))
    for (int k = int(digits.size()) - 3; k > 0; k -= 3) digits.insert(size_t(k), ",");
  return (v < 0 ? "-" : "") + digits;
}

// The buddy's text as a number; false when it holds something else.
bool ParseBuddy(const UpDown& u, int* out) {
  char text[64] = "";
  GetWindowTextA(u.buddy, text, sizeof text);
  std::string t;
  for (char ch : std::string(text))
    if (ch != ',' && ch != ' ') t += ch;
  if (t.empty()) return false;
  char* end = nullptr;
  long long v = u.base == 16 ? strtoll(t.c_str(), &end, 16) : strtoll(t.c_str(), &end, 10);
  if (*end || v < INT32_MIN || v > INT32_MAX) return false;
  *out = int(v);
  return true;
}

int Lo(const UpDown& u) { return std::min(u.low, u.high); }
int Hi(const UpDown& u) { return std::max(u.low, u.high); }

void WriteBuddy(HWND h, const UpDown& u) {
  if (u.buddy && (Style(h) & UDS_SETBUDDYINT)) SetWindowTextA(u.buddy, Format(h, u, u.pos).c_str());
}

// Reads a position the user typed into the buddy.
void SyncFromBuddy(HWND h, UpDown& u) {
  int v;
  if (u.buddy && (Style(h) & UDS_SETBUDDYINT) && ParseBuddy(u, &v)) u.pos = std::clamp(v, Lo(u), Hi(u));
}

// One step in the arrow's direction (toward the range's upper end for the up arrow).
void Step(HWND h, UpDown& u, int arrow, int size) {
  SyncFromBuddy(h, u);
  int delta = (u.high >= u.low ? arrow : -arrow) * size;
  NMUPDOWN nm = {};
  nm.iPos = u.pos;
  nm.iDelta = delta;
  if (SendNotify(h, UDN_DELTAPOS, &nm.hdr)) return;  // the parent refused the step
  int64_t next = int64_t(u.pos) + nm.iDelta;
  if (next > Hi(u)) next = (Style(h) & UDS_WRAP) ? Lo(u) : Hi(u);
  if (next < Lo(u)) next = (Style(h) & UDS_WRAP) ? Hi(u) : Lo(u);
  if (int(next) == u.pos) return;
  u.pos = int(next);
  WriteBuddy(h, u);
  UINT scroll = Horizontal(h) ? WM_HSCROLL : WM_VSCROLL;
  HWND parent = GetParent(h);
  if (parent) {
    SendMessageA(parent, scroll, MAKEWPARAM(SB_THUMBPOSITION, LOWORD(u.pos)), reinterpret_cast<LPARAM>(h));
    SendMessageA(parent, scroll, MAKEWPARAM(SB_ENDSCROLL, LOWORD(u.pos)), reinterpret_cast<LPARAM>(h));
  }
}

int StepSize(const UpDown& u, int seconds) {
  int inc = 1;
  for (const UDACCEL& a : u.accel)
    if (int(a.nSec) <= seconds) inc = int(a.nInc);
  return std::max(inc, 1);
}

LRESULT CALLBACK BuddySubclass(HWND b, UINT msg, WPARAM wp, LPARAM lp) {
  auto old = reinterpret_cast<WNDPROC>(GetPropA(b, kBuddyProc));
  HWND owner = static_cast<HWND>(GetPropA(b, kBuddyOwner));
  if (msg == WM_KEYDOWN && (wp == VK_UP || wp == VK_DOWN) && owner && IsWindow(owner)) {
    if (UpDown* u = Get<UpDown>(owner)) Step(owner, *u, wp == VK_UP ? 1 : -1, 1);
    return 0;
  }
  if (msg == WM_NCDESTROY) {
    RemovePropA(b, kBuddyProc);
    RemovePropA(b, kBuddyOwner);
    SetWindowLongPtrA(b, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
  }
  return CallWindowProcA(old, b, msg, wp, lp);
}

void Attach(HWND h, UpDown& u) {
  HWND b = u.buddy;
  if (!b) return;
  if ((Style(h) & UDS_ARROWKEYS) && !GetPropA(b, kBuddyProc)) {
    SetPropA(b, kBuddyProc, reinterpret_cast<HANDLE>(GetWindowLongPtrA(b, GWLP_WNDPROC)));
    SetPropA(b, kBuddyOwner, h);
    SetWindowLongPtrA(b, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BuddySubclass));
  }
  if (Style(h) & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
    // The buddy gives up the arrows' width; the arrows take its height.
    RECT br, mine;
    GetWindowRect(b, &br);
    GetWindowRect(h, &mine);
    POINT at = {br.left, br.top};
    ScreenToClient(GetParent(b), &at);
    int w = mine.right - mine.left > 0 ? mine.right - mine.left : GetSystemMetrics(SM_CXVSCROLL);
    int bw = std::max<int>(0, br.right - br.left - w), bh = br.bottom - br.top;
    bool right = Style(h) & UDS_ALIGNRIGHT;
    SetWindowPos(b, nullptr, right ? at.x : at.x + w, at.y, bw, bh, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(h, nullptr, right ? at.x + bw : at.x, at.y, w, bh, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  WriteBuddy(h, u);
}

// Which arrow a point is on: +1 the up (or right) arrow, -1 the down (or left) one.
int ArrowAt(HWND h, POINT p) {
  RECT c;
  GetClientRect(h, &c);
  return Horizontal(h) ? (p.x >= c.right / 2 ? 1 : -1) : (p.y < c.bottom / 2 ? 1 : -1);
}

void Arrow(HDC dc, RECT r, bool up_or_right, bool horizontal) {
  DrawButtonFace(dc, r, false);
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
  HGDIOBJ old = SelectObject(dc, pen);
  for (int k = 0; k < 3; ++k) {
    // The tip is the one-pixel line: first for an up arrow, last for a right one.
    int d = (up_or_right != horizontal) ? k : 2 - k;
    if (horizontal) {
      MoveToEx(dc, cx - 1 + d, cy - k, nullptr);
      LineTo(dc, cx - 1 + d, cy + k + 1);
    } else {
      MoveToEx(dc, cx - k, cy - 1 + d, nullptr);
      LineTo(dc, cx + k + 1, cy - 1 + d);
    }
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

void PaintUpDown(HWND h) {
  vx::user::ctl::Paint(h, [&](HDC dc, RECT c) {
    if (Horizontal(h)) {
      Arrow(dc, {c.left, c.top, c.right / 2, c.bottom}, false, true);
      Arrow(dc, {c.right / 2, c.top, c.right, c.bottom}, true, true);
    } else {
      Arrow(dc, {c.left, c.top, c.right, c.bottom / 2}, true, false);
      Arrow(dc, {c.left, c.bottom / 2, c.right, c.bottom}, false, false);
    }
  });
}

}  // namespace

LRESULT CALLBACK UpDownProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) Make<UpDown>(h);
  UpDown* u = Get<UpDown>(h);
  if (!u) return DefWindowProcA(h, msg, wp, lp);
  switch (msg) {
    case WM_CREATE:
      if (Style(h) & UDS_AUTOBUDDY) {
        u->buddy = GetWindow(h, GW_HWNDPREV);
        Attach(h, *u);
      }
      return 0;
    case UDM_SETRANGE:
      u->high = short(LOWORD(lp));
      u->low = short(HIWORD(lp));
      u->pos = std::clamp(u->pos, Lo(*u), Hi(*u));
      return 0;
    case UDM_GETRANGE:
      return MAKELONG(u->high, u->low);
    case UDM_SETRANGE32:
      u->low = int(wp);
      u->high = int(lp);
      u->pos = std::clamp(u->pos, Lo(*u), Hi(*u));
      return 0;
    case UDM_GETRANGE32:
      if (wp) *reinterpret_cast<int*>(wp) = u->low;
      if (lp) *reinterpret_cast<int*>(lp) = u->high;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      int old = u->pos;
      int v = msg == UDM_SETPOS ? short(LOWORD(lp)) : int(lp);
      u->pos = std::clamp(v, Lo(*u), Hi(*u));
      WriteBuddy(h, *u);
      return msg == UDM_SETPOS ? LRESULT(short(old)) : old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32: {
      // With an integer buddy the position is what the buddy says; a text that is no number is an
      // error the caller sees (high word, or *error).
      bool error = false;
      if (u->buddy && (Style(h) & UDS_SETBUDDYINT)) {
        int v;
        if (ParseBuddy(*u, &v) && v >= Lo(*u) && v <= Hi(*u)) u->pos = v;
        else error = true;
      }
      if (msg == UDM_GETPOS32) {
        if (lp) *reinterpret_cast<BOOL*>(lp) = error;
        return u->pos;
      }
      return MAKELONG(u->pos, error ? 1 : 0);
    }
    case UDM_SETBUDDY: {
      HWND old = u->buddy;
      u->buddy = reinterpret_cast<HWND>(wp);
      Attach(h, *u);
      return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY:
      return reinterpret_cast<LRESULT>(u->buddy);
    case UDM_SETACCEL: {
      auto* a = reinterpret_cast<const UDACCEL*>(lp);
      if (!a || wp == 0 || wp > 64) return FALSE;
      u->accel.assign(a, a + wp);
      return TRUE;
    }
    case UDM_GETACCEL: {
      auto* a = reinterpret_cast<UDACCEL*>(lp);
      if (a) std::copy_n(u->accel.begin(), std::min<size_t>(wp, u->accel.size()), a);
      return LRESULT(u->accel.size());
    }
    case UDM_SETBASE: {
      if (wp != 10 && wp != 16) return 0;
      int old = u->base;
      u->base = int(wp);
      WriteBuddy(h, *u);
      return old;
    }
    case UDM_GETBASE:
      return u->base;
    case WM_LBUTTONDOWN: {
      POINT p = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      u->held = ArrowAt(h, p);
      u->repeats = 0;
      SetCapture(h);
      Step(h, *u, u->held, StepSize(*u, 0));
      SetTimer(h, kRepeatTimer, 400, nullptr);
      return 0;
    }
    case WM_TIMER:
      if (wp == kRepeatTimer && u->held) {
        ++u->repeats;
        Step(h, *u, u->held, StepSize(*u, u->repeats / 10));
        SetTimer(h, kRepeatTimer, 100, nullptr);
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      u->held = 0;
      KillTimer(h, kRepeatTimer);
      if (msg == WM_LBUTTONUP && GetCapture() == h) ReleaseCapture();
      return 0;
    case WM_KEYDOWN:
      if ((Style(h) & UDS_ARROWKEYS) && (wp == VK_UP || wp == VK_DOWN || wp == VK_LEFT || wp == VK_RIGHT))
        Step(h, *u, (wp == VK_UP || wp == VK_RIGHT) ? 1 : -1, 1);
      return 0;
    case WM_PAINT:
      PaintUpDown(h);
      return 0;
    case WM_ERASEBKGND:
      return TRUE;
    case WM_NCDESTROY:
      Release<UpDown>(h);
      break;
    default:
      break;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

}  // namespace vx::comctl
