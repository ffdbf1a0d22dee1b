// Tool tips. Mouse messages relayed to the tip pick the tool under the cursor; after the initial
// delay (timers on the window system's clock) the tip asks for its text, shows it near the cursor,
// and hides it again on a click, when the cursor leaves the tool, or after the pop delay.
#include <algorithm>
#include <cstring>

#include "platform/comctl/control_common.h"
#include "platform/kernel/resources.h"
#include "platform/user/open_popups.h"

namespace vx::comctl {
namespace {

// Shows a small text window for the tool under the mouse. Relay turns mouse messages into a
// current tool and starts the show timer; when it fires, Show fetches the text, sizes and places
// the window and starts the pop timer, and Hide stops both timers and takes the window away.
// ToolTipProc drives all of this on one Tip record kept with the window. Its `current` is an index
// into the tools, so code that removes a tool must adjust it, and Hide must run while it still
// names the old tool.
constexpr UINT_PTR kShowTimer = 1, kPopTimer = 2;

// A tool is identified by hwnd and id together; adding the same pair again replaces the tool.
struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect = {0, 0, 0, 0};
  HINSTANCE hinst = nullptr;
  // The text has one source at a time: asked from the owner, a resource id, or the stored string.
  // StoreText clears the other two.
  bool callback = false;
  UINT string_id = 0;  // a text by string id in hinst
  std::string text;
  LPARAM param = 0;
};

struct Tip {
  std::vector<Tool> tools;
  bool active = true;
  // The delays are in milliseconds. Each can be set alone, and any negative value falls back to
  // the default.
  int initial = -1, autopop = -1, reshow = -1;  // -1: from the double-click time
  int current = -1;      // the tool under the cursor
  bool shown = false;
  bool clicked = false;  // a click hid the tip; it stays hidden until the cursor leaves the tool
  COLORREF bk = CLR_DEFAULT, fg = CLR_DEFAULT;
  int max_width = -1;
  // Kept from the last Show, so repainting doesn't ask the owner again and draws the text the
  // window was sized for.
  std::string shown_text;
};

// With a double-click time of 500 the defaults are 500 before showing, 5000 before hiding and 100
// when moving between tools.
int Delay(const Tip& t, int which) {
  int base = int(GetDoubleClickTime());
  switch (which) {
    case TTDT_INITIAL: return t.initial >= 0 ? t.initial : base;
    case TTDT_AUTOPOP: return t.autopop >= 0 ? t.autopop : base * 10;
    default: return t.reshow >= 0 ? t.reshow : base / 5;
  }
}

int FindTool(const Tip& t, HWND hwnd, UINT_PTR id) {
  for (size_t k = 0; k < t.tools.size(); ++k)
    if (t.tools[k].hwnd == hwnd && t.tools[k].id == id) return int(k);
  return -1;
}

// The tool under `pt` (client coordinates of `window`).
int ToolAt(const Tip& t, HWND window, POINT pt) {
  // The first match wins, so where rectangles overlap the tool added earlier is shown.
  for (size_t k = 0; k < t.tools.size(); ++k) {
    const Tool& tool = t.tools[k];
    // Here the id is itself a window handle and the tool covers that whole window. Its rectangle
    // is not looked at.
    if (tool.flags & TTF_IDISHWND) {
      if (reinterpret_cast<HWND>(tool.id) == window) return int(k);
    } else if (tool.hwnd == window && PtInRect(&tool.rect, pt)) {
      return int(k);
    }
  }
  return -1;
}

void StoreText(Tool& tool, const TOOLINFOA& ti) {
  // The callback marker is a special pointer value and not a string, so it must be recognised
  // before anything reads the text.
  tool.callback = ti.lpszText == LPSTR_TEXTCALLBACKA;
  tool.string_id = 0;
  tool.text.clear();
  if (tool.callback || !ti.lpszText) return;
  // A pointer value below 65536 is a resource id, not an address: 120 means string 120 in hinst.
  if (IS_INTRESOURCE(ti.lpszText)) tool.string_id = UINT(reinterpret_cast<uintptr_t>(ti.lpszText));
  else tool.text = ti.lpszText;
}

Tool FromInfo(const TOOLINFOA& ti) {
  Tool tool;
  tool.flags = ti.uFlags;
  tool.hwnd = ti.hwnd;
  tool.id = ti.uId;
  tool.rect = ti.rect;
  tool.hinst = ti.hinst;
  // The shorter, older structure has no lParam. Reading it there would run past the caller's
  // memory.
  if (ti.cbSize > TTTOOLINFOA_V1_SIZE) tool.param = ti.lParam;
  StoreText(tool, ti);
  return tool;
}

std::string LoadText(HINSTANCE module, UINT id) {
  // Starts empty, so a string that can't be loaded gives an empty text and no tip.
  char buffer[1024] = "";
  LoadStringA(module, id, buffer, sizeof buffer);
  return buffer;
}

// The tool's text now: its own, a string resource, or what TTN_NEEDTEXT answers (a text, a
// string id with an instance, or the 80-character buffer filled in).
std::string TextOf(HWND tip, const Tool& tool) {
  if (!tool.callback) return tool.string_id ? LoadText(tool.hinst, tool.string_id) : tool.text;
  NMTTDISPINFOA di = {};
  // Points at the built-in buffer, so the owner can simply fill szText. If lpszText still points
  // there afterwards, the buffer is the answer.
  di.lpszText = di.szText;
  di.hinst = tool.hinst;
  di.uFlags = tool.flags;
  di.lParam = tool.param;
  di.hdr.hwndFrom = tip;
  di.hdr.idFrom = tool.id;
  di.hdr.code = TTN_NEEDTEXTA;
  // A tool without a window of its own is answered for by the tip's parent.
  HWND to = tool.hwnd ? tool.hwnd : GetParent(tip);
  SendMessageA(to, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&di));
  if (!di.lpszText) return std::string();
  if (IS_INTRESOURCE(di.lpszText)) return LoadText(di.hinst, UINT(reinterpret_cast<uintptr_t>(di.lpszText)));
  // The owner may fill all 80 characters and leave no terminator, so the length is bounded.
  if (di.lpszText == di.szText) return std::string(di.szText, strnlen(di.szText, sizeof di.szText));
  return di.lpszText;
}

void NotifyTool(HWND tip, const Tool& tool, UINT code) {
  NMHDR hdr = {tip, tool.id, code};
  SendMessageA(tool.hwnd ? tool.hwnd : GetParent(tip), WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&hdr));
}

void Hide(HWND h, Tip& t) {
  // Stopped even if nothing is shown, because that also cancels a tip still waiting to appear.
  KillTimer(h, kShowTimer);
  KillTimer(h, kPopTimer);
  if (!t.shown) return;
  // Cleared before the calls below, so a Hide that arrives during them returns early and TTN_POP
  // isn't sent twice.
  t.shown = false;
  vx::user::NotePopupClosed(h);
  ShowWindow(h, SW_HIDE);
  if (t.current >= 0 && t.current < int(t.tools.size())) NotifyTool(h, t.tools[size_t(t.current)], TTN_POP);
}

void Show(HWND h, Tip& t) {
  // Window timers repeat, so this one is stopped to make it fire once.
  KillTimer(h, kShowTimer);
  if (!t.active || t.current < 0 || t.current >= int(t.tools.size())) return;
  // A copy, because the owner is called while the text is fetched and may add or remove tools
  // meanwhile.
  const Tool tool = t.tools[size_t(t.current)];
  // Another window holding the mouse (a menu being chosen from, a drag) is no time for a tip: only
  // the tool's window or one inside it may hold it.
  const HWND capture = GetCapture();
  if (capture && capture != h && capture != tool.hwnd && !IsChild(tool.hwnd, capture)) return;
  std::string text = TextOf(h, tool);
  // Without a text no tip appears, which lets an owner decline through the callback.
  if (text.empty()) return;
  t.shown_text = text;
  SetWindowTextA(h, text.c_str());
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, FontOf(h));
  // With a maximum width the text is wrapped to it and the height grows. Otherwise it stays on one
  // line, and 2000 is just room to measure in.
  RECT r = {0, 0, t.max_width > 0 ? t.max_width : 2000, 0};
  DrawTextA(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_NOPREFIX | (t.max_width > 0 ? DT_WORDBREAK : DT_SINGLELINE));
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  POINT at;
  GetCursorPos(&at);
  // The extra 8 and 6 are the margins Paint leaves: 4 on the left and right, 3 at the top and
  // bottom.
  int w = r.right + 8, ht = r.bottom + 6;
  at.y += 20;
  // Keep the tip on the screen.
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // The inner max keeps the bounds in order, which clamp requires. A tip wider than the screen
  // starts at 0.
  at.x = std::clamp<int>(at.x, 0, std::max(0, sw - w));
  // A tip that would pass the bottom goes above the cursor instead. On a screen 768 high with the
  // cursor at 750 and a tip 19 high, 770 becomes 727, so the tip ends 4 pixels above the cursor.
  if (at.y + ht > sh) at.y -= ht + 24;
  NotifyTool(h, tool, TTN_SHOW);
  SetWindowPos(h, HWND_TOPMOST, at.x, at.y, w, ht, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(h, nullptr, TRUE);
  t.shown = true;
  vx::user::NotePopupOpen(h, h, vx::user::PopupKind::Tip);
  // Setting a timer that is already running restarts it, so a tip shown again gets its full time.
  SetTimer(h, kPopTimer, UINT(Delay(t, TTDT_AUTOPOP)), nullptr);
}

void Relay(HWND h, Tip& t, const MSG& m) {
  switch (m.message) {
    case WM_MOUSEMOVE: {
      POINT pt = {GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
      int tool = ToolAt(t, m.hwnd, pt);
      if (tool == t.current) {
        // Each move within the tool restarts the wait, so the tip appears once the mouse has
        // rested. After the pop delay has hidden a tip, another move can bring it back.
        if (!t.shown && !t.clicked && tool >= 0) SetTimer(h, kShowTimer, UINT(Delay(t, TTDT_INITIAL)), nullptr);
        return;
      }
      // Read before Hide clears it. Moving from a visible tip straight to another tool uses the
      // short reshow delay.
      bool was_shown = t.shown;
      Hide(h, t);
      t.current = tool;
      t.clicked = false;
      if (tool >= 0 && t.active)
        SetTimer(h, kShowTimer, UINT(Delay(t, was_shown ? TTDT_RESHOW : TTDT_INITIAL)), nullptr);
      return;
    }
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_RBUTTONDOWN: case WM_RBUTTONUP:
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_NCLBUTTONDOWN:
      Hide(h, t);
      // Set even when no tip was visible, so a click during the wait suppresses it too. Moving to
      // another tool or off the tool clears it.
      t.clicked = true;
      return;
    default:
      return;
  }
}

void Paint(HWND h, Tip& t) {
  vx::user::ctl::Paint(h, [&](HDC dc, RECT r) {
    HBRUSH b = CreateSolidBrush(t.bk == CLR_DEFAULT ? GetSysColor(COLOR_INFOBK) : t.bk);
    FillRect(dc, &r, b);
    DeleteObject(b);
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, t.fg == CLR_DEFAULT ? GetSysColor(COLOR_INFOTEXT) : t.fg);
    RECT text = {r.left + 4, r.top + 3, r.right - 4, r.bottom - 3};
    // The flags must agree with the measuring in Show, or the text would break differently from
    // the size chosen.
    DrawTextA(dc, t.shown_text.c_str(), -1, &text, DT_NOPREFIX | (t.max_width > 0 ? DT_WORDBREAK : DT_SINGLELINE));
  });
}

// Copies everything but the text, which has messages of its own. The caller's cbSize is read, not
// set, and decides whether lParam is filled in.
void FillInfo(const Tool& tool, TOOLINFOA* out) {
  if (!out) return;
  out->uFlags = tool.flags;
  out->hwnd = tool.hwnd;
  out->uId = tool.id;
  out->rect = tool.rect;
  out->hinst = tool.hinst;
  if (out->cbSize > TTTOOLINFOA_V1_SIZE) out->lParam = tool.param;
}

}  // namespace

LRESULT CALLBACK ToolTipProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result;
  if (HandleFont(h, msg, wp, lp, &result)) return result;
  if (msg == WM_NCCREATE) Make<Tip>(h);
  Tip* t = Get<Tip>(h);
  // Covers messages that come before WM_NCCREATE and after WM_NCDESTROY, when there is no record.
  if (!t) return DefWindowProcA(h, msg, wp, lp);
  // The cast means something only for messages that carry a TOOLINFO. The other cases read lp in
  // their own way.
  auto* ti = reinterpret_cast<TOOLINFOA*>(lp);
  switch (msg) {
    case TTM_ACTIVATE:
      t->active = wp != 0;
      if (!t->active) Hide(h, *t);
      return 0;
    case TTM_SETDELAYTIME: {
      // The low word is taken as signed, so 0xFFFF is -1 and brings the default back.
      int v = int(short(LOWORD(lp)));
      // The automatic setting derives all three: 400 gives 400 to show, 4000 to hide and 80
      // between tools.
      if (wp == TTDT_AUTOMATIC) t->initial = v, t->autopop = v < 0 ? -1 : v * 10, t->reshow = v < 0 ? -1 : v / 5;
      else if (wp == TTDT_INITIAL) t->initial = v;
      else if (wp == TTDT_AUTOPOP) t->autopop = v;
      else if (wp == TTDT_RESHOW) t->reshow = v;
      return 0;
    }
    case TTM_GETDELAYTIME:
      return Delay(*t, int(wp));
    case TTM_ADDTOOLA:
      if (!ti) return FALSE;
      if (int k = FindTool(*t, ti->hwnd, ti->uId); k >= 0) t->tools[size_t(k)] = FromInfo(*ti);
      else t->tools.push_back(FromInfo(*ti));
      return TRUE;
    case TTM_DELTOOLA:
      if (ti) {
        int k = FindTool(*t, ti->hwnd, ti->uId);
        if (k >= 0) {
          // Hidden before the erase, because Hide sends TTN_POP to the tool while it is still in
          // the list.
          if (k == t->current) Hide(h, *t), t->current = -1;
          else if (k < t->current) --t->current;
          t->tools.erase(t->tools.begin() + k);
        }
      }
      return 0;
    case TTM_NEWTOOLRECTA:
      if (ti) {
        int k = FindTool(*t, ti->hwnd, ti->uId);
        if (k >= 0) t->tools[size_t(k)].rect = ti->rect;
      }
      return 0;
    case TTM_RELAYEVENT:
      if (lp) Relay(h, *t, *reinterpret_cast<MSG*>(lp));
      return 0;
    case TTM_GETTOOLINFOA: {
      if (!ti) return FALSE;
      int k = FindTool(*t, ti->hwnd, ti->uId);
      if (k < 0) return FALSE;
      FillInfo(t->tools[size_t(k)], ti);
      return TRUE;
    }
    case TTM_SETTOOLINFOA: {
      if (!ti) return 0;
      int k = FindTool(*t, ti->hwnd, ti->uId);
      if (k >= 0) t->tools[size_t(k)] = FromInfo(*ti);
      return 0;
    }
    case TTM_UPDATETIPTEXTA: {
      if (!ti) return 0;
      int k = FindTool(*t, ti->hwnd, ti->uId);
      if (k >= 0) {
        StoreText(t->tools[size_t(k)], *ti);
        t->tools[size_t(k)].hinst = ti->hinst;
        // Showing again fetches the new text and resizes the window, and also moves it to where
        // the cursor is now.
        if (t->shown && k == t->current) Show(h, *t);
      }
      return 0;
    }
    case TTM_GETTEXTA: {
      if (!ti || !ti->lpszText) return 0;
      int k = FindTool(*t, ti->hwnd, ti->uId);
      // The caller's buffer has room for 80 characters, as the message has always promised.
      CopyOut(k >= 0 ? TextOf(h, t->tools[size_t(k)]) : std::string(), ti->lpszText, 80);
      return 0;
    }
    case TTM_GETTOOLCOUNT:
      return LRESULT(t->tools.size());
    case TTM_ENUMTOOLSA:
      if (wp >= t->tools.size() || !ti) return FALSE;
      FillInfo(t->tools[wp], ti);
      return TRUE;
    case TTM_GETCURRENTTOOLA:
      if (!t->shown || t->current < 0) return FALSE;
      FillInfo(t->tools[size_t(t->current)], ti);
      return TRUE;
    case TTM_HITTESTA: {
      auto* hit = reinterpret_cast<TTHITTESTINFOA*>(lp);
      if (!hit) return FALSE;
      int k = ToolAt(*t, hit->hwnd, hit->pt);
      if (k < 0) return FALSE;
      FillInfo(t->tools[size_t(k)], &hit->ti);
      return TRUE;
    }
    case TTM_WINDOWFROMPOINT:
      return reinterpret_cast<LRESULT>(WindowFromPoint(*reinterpret_cast<POINT*>(lp)));
    case TTM_SETTIPBKCOLOR: t->bk = COLORREF(wp); return 0;
    case TTM_SETTIPTEXTCOLOR: t->fg = COLORREF(wp); return 0;
    case TTM_GETTIPBKCOLOR: return t->bk == CLR_DEFAULT ? GetSysColor(COLOR_INFOBK) : t->bk;
    case TTM_GETTIPTEXTCOLOR: return t->fg == CLR_DEFAULT ? GetSysColor(COLOR_INFOTEXT) : t->fg;
    case TTM_SETMAXTIPWIDTH: {
      int old = t->max_width;
      // A width of zero or less means no wrapping. The previous value is returned.
      t->max_width = int(lp);
      return old;
    }
    case TTM_GETMAXTIPWIDTH: return t->max_width;
    case TTM_POP:
    case WM_CANCELMODE:  // Escape pressed in its window
      Hide(h, *t);
      return 0;
    case TTM_UPDATE: if (t->shown) Show(h, *t); return 0;
    case WM_TIMER:
      if (wp == kShowTimer) Show(h, *t);
      else if (wp == kPopTimer) Hide(h, *t);
      return 0;
    case WM_NCHITTEST:
      // Mouse input passes through to the window of the same thread underneath, so the tip doesn't
      // take the mouse from its tool.
      return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_PAINT:
      Paint(h, *t);
      return 0;
    case WM_ERASEBKGND:
      // Paint fills the whole client area, so erasing first would just add flicker.
      return TRUE;
    case WM_NCDESTROY:
      // A tip can be destroyed while visible, without going through Hide, so the popup is reported
      // closed here as well.
      vx::user::NotePopupClosed(h);
      Release<Tip>(h);
      break;
    default:
      break;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

}  // namespace vx::comctl
