/*
 * Reports to a control's parent, measures text in the control's font and draws button faces.
 * CustomDraw fills its record and goes on through SendNotify, and TextWidth measures through
 * Extent. The font helpers put the DC's old font back before releasing it.
 */
#include "platform/comctl/control_common.h"

namespace vx::comctl {

// The receiver casts lParam back to the full record, so `hdr` must be that record's first member.
LRESULT SendNotify(HWND h, UINT code, NMHDR* hdr, HWND to) {
  hdr->hwndFrom = h;
  hdr->idFrom = UINT_PTR(GetDlgCtrlID(h));
  hdr->code = code;
  if (!to) to = GetParent(h);
  // With no receiver the answer is 0, which equals CDRF_DODEFAULT.
  if (!to) return 0;
  return SendMessageA(to, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

LRESULT CustomDraw(HWND h, NMCUSTOMDRAW* cd, DWORD stage, HDC dc, const RECT& rc, HWND to) {
  cd->dwDrawStage = stage;
  cd->hdc = dc;
  cd->rc = rc;
  return SendNotify(h, NM_CUSTOMDRAW, &cd->hdr, to);
}

SIZE Extent(HDC dc, const std::string& s) {
  SIZE sz = {0, 0};
  GetTextExtentPoint32A(dc, s.c_str(), int(s.size()), &sz);
  return sz;
}

int LineHeight(HWND h) {
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, FontOf(h));
  TEXTMETRICA tm = {};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  // The fallback keeps the height positive when no metrics come back.
  return tm.tmHeight > 0 ? tm.tmHeight : 13;
}

int TextWidth(HWND h, const std::string& text) {
  if (text.empty()) return 0;
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, FontOf(h));
  int w = Extent(dc, text).cx;
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return w;
}

void DrawButtonFace(HDC dc, RECT r, bool pressed, bool flat_hot) {
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  if (pressed) DrawEdge(dc, &r, flat_hot ? BDR_SUNKENOUTER : EDGE_SUNKEN, BF_RECT);
  else if (flat_hot) DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
  else DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
}

}  // namespace vx::comctl
