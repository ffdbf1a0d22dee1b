/*
 * Holds the parts of the cool controls that do not depend on the control's class: window lookups,
 * the shared pens and the border painter. IsInsideWindow and FindBuddySpin decide which other
 * windows count as belonging to a control, which the template uses for its hot and focus state.
 * DrawCoolBorder takes that state as a flag and draws around the client area, the scroll bars and
 * any buddy spin by clipping them out first.
 */
#include "classlib/frames/controls/WKCoolCtrl.h"

#include <algorithm>
#include <cctype>

namespace vx::frames {

bool IsWindowClass(HWND hwnd, const char* name) {
  // The zeroed buffer leaves an empty name if the call fails, which matches no real class name.
  char cls[256] = {};
  ::GetClassNameA(hwnd, cls, sizeof cls);
  size_t i = 0;
  for (; cls[i] && name[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(cls[i])) != std::tolower(static_cast<unsigned char>(name[i]))) return false;
  // Equal only if both names ended together, so "Edit" does not match "EditX".
  return cls[i] == name[i];
}

// A window counts as inside itself, and null is inside nothing. Windows with a permanent CWnd
// climb by owner first, so a popup owned by a control still leads back to it; others climb by
// parent if they are children and by owner if not.
BOOL IsInsideWindow(HWND hwnd, HWND control) {
  for (HWND w = hwnd; w;) {
    if (w == control) return TRUE;
    HWND up;
    if (CWnd::FromHandlePermanent(w)) {
      up = ::GetWindow(w, GW_OWNER);
      if (!up) up = ::GetParent(w);
    } else {
      up = (::GetWindowLongA(w, GWL_STYLE) & WS_CHILD) ? ::GetParent(w) : ::GetWindow(w, GW_OWNER);
    }
    // Guards against a window that reports itself as its parent, which would loop forever.
    if (up == w) break;
    w = up;
  }
  return FALSE;
}

HWND FindBuddySpin(HWND edit) {
  if (!edit || !IsWindowClass(edit, "Edit")) return nullptr;
  HWND parent = ::GetParent(edit);
  if (!parent) return nullptr;
  for (HWND w = ::GetWindow(parent, GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
    // Spins without a permanent CWnd object are passed over.
    if (!IsWindowClass(w, "msctls_updown32") || !CWnd::FromHandlePermanent(w)) continue;
    if (HWND(::SendMessageA(w, UDM_GETBUDDY, 0, 0)) != edit) continue;
    if (::GetWindowLongA(w, GWL_STYLE) & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) return w;
  }
  return nullptr;
}

CString CoolToolText(const CToolTipCtrl& tip, CWnd* owner, UINT_PTR tool) {
  TOOLINFO ti;
  // The tool is looked up first so that a missing one gives an empty text.
  if (!tip.GetToolInfo(&ti, owner, tool)) return CString();
  CString text;
  tip.GetText(text, owner, tool);
  return text;
}

// MFC keeps the CWnd under construction in m_pWndInit until the new window is attached to it.
BOOL IsMfcCreatingWindow() { return AfxGetThreadState()->m_pWndInit != nullptr; }

CoolPens::CoolPens()
    : hilight(::CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DHILIGHT))),
      shadow(::CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW))),
      face(::CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DFACE))),
      dark(::CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW))) {}

CoolPens::~CoolPens() {
  // A pen cannot be deleted while selected into a DC, so painters must restore the old pen first.
  for (HPEN pen : {hilight, shadow, face, dark}) ::DeleteObject(pen);
}

namespace {

// Draws two nested one-pixel frames, raised outside and face colour inside; the middle is not
// filled.
void DrawFlatPiece(CDC* dc, const RECT& r) {
  dc->Draw3dRect(&r, GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_3DSHADOW));
  RECT inner = r;
  ::InflateRect(&inner, -1, -1);
  dc->Draw3dRect(&inner, GetSysColor(COLOR_3DFACE), GetSysColor(COLOR_3DFACE));
}

// A scroll bar area drawn flat: two arrow squares at the ends and, when the page leaves room to
// scroll, a thumb proportional to the page.
void DrawFlatScrollBar(HWND hwnd, CDC* dc, const RECT& area, bool vertical) {
  const int length = vertical ? area.bottom - area.top : area.right - area.left;
  int button = GetSystemMetrics(vertical ? SM_CYVSCROLL : SM_CXHSCROLL);
  // A bar too short for both arrows halves them: 20 pixels with 16-pixel arrows gives two of 8.
  if (length < 2 * button) button /= 2;
  RECT first = area, last = area;
  if (vertical) {
    first.bottom = area.top + button;
    last.top = area.bottom - button;
  } else {
    first.right = area.left + button;
    last.left = area.right - button;
  }
  DrawFlatPiece(dc, first);
  DrawFlatPiece(dc, last);

  SCROLLINFO si = {sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  const int bar = vertical ? SB_VERT : SB_HORZ;
  // Asks for the window's own bar first, then treats the window as a scroll bar control. If
  // neither answers, only the arrows are drawn.
  if (!::GetScrollInfo(hwnd, bar, &si) &&
      !::SendMessageA(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&si)))
    return;
  const int track = length - 2 * button;
  if (si.nPage == 0 || int(si.nPage) > si.nMax || track < 8) return;
  // With a track of 100, nMax 99 and a page of 20, the thumb is 20; position 40 puts it at 80 * 40
  // / 80 = 40. The check above keeps the divisor at 1 or more.
  int thumb = std::max(8, int(float(si.nPage) * float(track) / float(si.nMax + 1) + 0.5f));
  int offset = int(float(track - thumb) * float(si.nPos) / float(si.nMax - int(si.nPage) + 1) + 0.5f);
  // A position past the last full page would push the thumb into the end arrow.
  if (offset + thumb > track) offset = track - thumb;
  RECT t = area;
  if (vertical) {
    t.top = area.top + button + offset;
    t.bottom = t.top + thumb;
  } else {
    t.left = area.left + button + offset;
    t.right = t.left + thumb;
  }
  DrawFlatPiece(dc, t);
}

}  // namespace

void DrawCoolBorder(HWND hwnd, BOOL highlighted, const CoolPens& pens) {
  RECT window, client;
  ::GetWindowRect(hwnd, &window);
  ::GetClientRect(hwnd, &client);
  POINT origin{0, 0};
  ::ClientToScreen(hwnd, &origin);
  ::OffsetRect(&client, origin.x, origin.y);
  if (::EqualRect(&window, &client)) return;  // no border to draw
  ::OffsetRect(&client, -window.left, -window.top);
  RECT r = {0, 0, window.right - window.left, window.bottom - window.top};

  HDC dc = ::GetWindowDC(hwnd);
  CDC* cdc = CDC::FromHandle(dc);
  HWND spin = FindBuddySpin(hwnd);
  if (spin) {
    RECT s;
    ::GetWindowRect(spin, &s);
    ::OffsetRect(&s, -window.left, -window.top);
    ::ExcludeClipRect(dc, s.left, s.top, s.right, s.bottom);
  }
  ::ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
  const LONG style = ::GetWindowLongA(hwnd, GWL_STYLE);
  if (style & WS_HSCROLL) {
    // Clipped out even when highlighted, so the border strokes leave the system's own bar intact.
    RECT bar = {client.left, client.bottom, client.right, client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    if (!highlighted) DrawFlatScrollBar(hwnd, cdc, bar, false);
    ::ExcludeClipRect(dc, bar.left, bar.top, bar.right, bar.bottom);
  }
  if (style & WS_VSCROLL) {
    RECT bar = {client.right, client.top, client.right + GetSystemMetrics(SM_CXVSCROLL), client.bottom};
    if (!highlighted) DrawFlatScrollBar(hwnd, cdc, bar, true);
    ::ExcludeClipRect(dc, bar.left, bar.top, bar.right, bar.bottom);
  }
  const BOOL enabled = ::IsWindowEnabled(hwnd);
  if (highlighted && enabled) {
    RECT outer = r;
    // The extra height pushes the outer bottom edge beyond the window, where it is clipped.
    outer.bottom += 2;
    cdc->Draw3dRect(&outer, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DHILIGHT));
    RECT inner = r;
    ::InflateRect(&inner, -1, -1);
    cdc->Draw3dRect(&inner, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DFACE));
  } else {
    HGDIOBJ old_pen = ::SelectObject(dc, enabled ? pens.dark : pens.shadow);
    ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
    ::Rectangle(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    if (!enabled) {
      // The null brush lets the outer frame turn to highlight while the inner shadow frame stays.
      HGDIOBJ old_brush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
      ::SelectObject(dc, pens.hilight);
      ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
      ::SelectObject(dc, old_brush);
    }
    ::SelectObject(dc, old_pen);
  }
  ::ReleaseDC(hwnd, dc);
  // The spin was kept out of the drawing, so it repaints itself in the new state.
  if (spin) ::RedrawWindow(spin, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
}

}  // namespace vx::frames
