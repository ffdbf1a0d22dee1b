/*
 * Paints a combo box flat or hot-tracked and keeps its edit and list in step with it. Setup goes
 * through InitializeCoolCtrl, which makes the tooltip, measures the font and subclasses the parts
 * that exist by then; parts that appear later are caught by the parent-notify and list-colour
 * messages. Focus and mouse changes end in SetHighlighted, which stores the state and invalidates
 * the window, and Paint reads that state on the next WM_PAINT. The measured text height sets the
 * height of the selection field, from which Paint works out where the field ends.
 */
#include "classlib/frames/controls/WKCoolComboBox.h"

#include <algorithm>
#include <cctype>

namespace vx::frames {

// The base spans roughly the middle third of the button and the tip lies half a base width below
// it. For a button (0,2)-(17,20), x1 is 5, x2 is 12 and xm is 8; the odd width 7 moves x2 to 11,
// so d is 6, y is 10 and the points are (5,10), (11,10) and (8,13).
void ComboArrowPoints(const RECT& button, BOOL dropped, POINT out[3]) {
  const int bl = button.left, bt = button.top, br = button.right, bb = button.bottom;
  const int x1 = bl + (br - bl) / 3;
  int x2 = bl + 2 * (br - bl) / 3 + 1;
  const int xm = (x1 + x2) / 2;
  if ((x2 - x1) % 2 != 0) --x2;  // an even base keeps the tip on a whole pixel
  const int d = x2 - x1;
  const int y = bb / 2 - d / 4 + bt - 1;
  const int shift = dropped ? 1 : 0;
  out[0] = {x1 + shift, y + shift};
  out[1] = {x2 + shift, y + shift};
  out[2] = {xm + shift, y + d / 2 + shift};
}

}  // namespace vx::frames

namespace {

// The combo's own painting pens, made at its first paint with the colours of that moment.
const vx::frames::CoolPens& ComboPens() {
  // One set serves every combo box, so code that selects a pen must put the old one back and never
  // delete it.
  static const vx::frames::CoolPens pens;
  return pens;
}

void Fill(HDC dc, int l, int t, int r, int b, int colour) {
  RECT rc = {l, t, r, b};
  ::FillRect(dc, &rc, GetSysColorBrush(colour));
}

// Needs at least one point. LineTo leaves out its end pixel, so the last point of a path is not
// drawn; the corner joins in Paint rely on this.
void Line(HDC dc, HPEN pen, std::initializer_list<POINT> points) {
  HGDIOBJ old = ::SelectObject(dc, pen);
  const POINT* p = points.begin();
  ::MoveToEx(dc, p->x, p->y, nullptr);
  for (++p; p != points.end(); ++p) ::LineTo(dc, p->x, p->y);
  ::SelectObject(dc, old);
}

// Stops at the first difference or at the shared terminator. The casts keep characters above 127
// from reaching tolower as negative values.
int CompareNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const int x = std::tolower(static_cast<unsigned char>(*a)), y = std::tolower(static_cast<unsigned char>(*b));
    if (x != y || !x) return x - y;
  }
}

// Succeeds again for a child already taken over, so attaching may be repeated. A member that holds
// a different window is left alone and the result is FALSE.
template <class MEMBER>
BOOL TakeOver(MEMBER& member, HWND child) {
  return child && (member.m_hWnd == child || (!member.m_hWnd && member.SubclassWindow(child)));
}

}  // namespace

// ---- The edit part ------------------------------------------------------------------------------

void CWKCoolComboEdit::OnChangeFocus(CWnd* pGaining, CWnd* pLosing) {
  // A null pGaining, when focus leaves for no known window, counts as losing.
  const bool gaining = pGaining && pGaining->m_hWnd == m_hWnd;
  // The combo follows its edit first, so focus moving into the edit lights the whole box.
  if (m_pComboBox && ((gaining && !m_bHighlighted) || (!gaining && m_bHighlighted)))
    m_pComboBox->SetHighlighted(!m_bHighlighted);
  CWKCoolCtrl<CEdit>::OnChangeFocus(pGaining, pLosing);
}

// ---- The combo box ------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CWKCoolComboBox, CWKCoolCtrl<CComboBox>)
  ON_MESSAGE(WM_PAINT, OnPaintMessage)
  ON_MESSAGE(WM_PARENTNOTIFY, OnParentNotifyMessage)
  ON_MESSAGE(WM_CTLCOLORLISTBOX, OnCtlColorListBox)
  ON_MESSAGE(WM_SETFONT, OnSetFontMessage)
  ON_CONTROL_REFLECT_EX(CBN_CLOSEUP, OnCloseUp)
END_MESSAGE_MAP()

CWKCoolComboBox::~CWKCoolComboBox() {
  // The parts go before the combo, and all three while the member objects are still alive to
  // receive their last messages.
  if (m_list.m_hWnd) m_list.DestroyWindow();
  if (m_edit.m_hWnd) m_edit.DestroyWindow();
  if (m_hWnd) DestroyWindow();
}

// Calling CWnd directly steps over the template's DrawCoolBorder.
LRESULT CWKCoolComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The combo paints its border itself in WM_PAINT; the template's is not wanted.
  if (message == WM_NCPAINT) return CWnd::WindowProc(message, wParam, lParam);
  return CWKCoolCtrl<CComboBox>::WindowProc(message, wParam, lParam);
}

void CWKCoolComboBox::PreSubclassWindow() {
  CWKCoolCtrl<CComboBox>::PreSubclassWindow();
  // When an existing window is subclassed, the base call above has already run InitializeCoolCtrl,
  // so the text height is measured by now. During creation it is not, and the step is skipped.
  if (m_bInitialized && IsOwnerDrawn() && !vx::frames::IsMfcCreatingWindow())
    SendMessage(CB_SETITEMHEIGHT, WPARAM(-1), m_nTextHeight + 1);
}

BOOL CWKCoolComboBox::InitializeCoolCtrl() {
  SetHighlighted(FocusInCombo());
  // The tooltip comes before the parts because attaching them copies the combo's tooltip text. A
  // failed step does not stop the later ones; a combo without an edit returns FALSE here, which
  // the template ignores.
  const BOOL tip = m_tooltip.Create(this);
  if (tip) m_tooltip.Activate(TRUE);
  MeasureFont();
  const BOOL edit = AttachEdit();
  const BOOL list = AttachList();
  return tip && edit && list;
}

BOOL CWKCoolComboBox::AttachEdit() {
  HWND child = ::GetDlgItem(m_hWnd, vx::frames::kComboEditId);
  if (!child) return FALSE;
  // Set before subclassing, so the edit knows its combo as soon as its messages arrive.
  m_edit.m_pComboBox = this;
  if (!TakeOver(m_edit, child)) return FALSE;
  GiveTooltipText(m_edit);
  return TRUE;
}

BOOL CWKCoolComboBox::AttachList() {
  if (!TakeOver(m_list, ::GetDlgItem(m_hWnd, vx::frames::kComboListId))) return FALSE;
  GiveTooltipText(m_list);
  return TRUE;
}

void CWKCoolComboBox::GiveTooltipText(CWnd& member) {
  // Without a tooltip window or tool the text is empty, and setting an empty text removes the
  // part's own tool.
  CString text = m_tooltip.m_hWnd ? vx::frames::CoolToolText(m_tooltip, this, vx::frames::kCoolToolId) : CString();
  if (&member == &m_edit) m_edit.SetTooltipText(text);
  else m_list.SetTooltipText(text);
}

// SetTooltipText calls this before it touches the combo's own tool, so FALSE leaves that tool as
// it was. The list is still tried when the edit refuses; parts not attached are passed over.
BOOL CWKCoolComboBox::PreSetTooltipText(const CString& text) {
  BOOL ok = TRUE;
  if (m_edit.m_hWnd && !m_edit.SetTooltipText(text)) ok = FALSE;
  if (m_list.m_hWnd && !m_list.SetTooltipText(text)) ok = FALSE;
  return ok;
}

BOOL CWKCoolComboBox::FocusInCombo() const {
  HWND focus = ::GetFocus();
  return focus && (focus == m_hWnd || vx::frames::IsInsideWindow(focus, m_hWnd));
}

// Switching off is refused while the focus is in the combo, so a mouse leaving a focused box does
// not flatten it.
void CWKCoolComboBox::SetHighlighted(BOOL bHighlighted) {
  const BOOL dropped = GetDroppedState();
  if (!bHighlighted) {
    HWND focus = ::GetFocus();
    if (m_edit.m_hWnd && focus == m_edit.m_hWnd) return;
    if (FocusInCombo()) {
      // The look stays, but a closed combo is repainted at once because its selected item may have
      // to show or lose the focus mark.
      if (!dropped) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      return;
    }
  }
  if (bHighlighted == m_bHighlighted) return;
  // Stored before any redraw, since Paint reads it.
  m_bHighlighted = bHighlighted;
  ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
  if (HWND spin = vx::frames::FindBuddySpin(m_hWnd))
    ::RedrawWindow(spin, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
  // While the list is down the repaint is left to the next ordinary WM_PAINT.
  if (!dropped) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

LRESULT CWKCoolComboBox::OnParentNotifyMessage(WPARAM wParam, LPARAM) {
  LRESULT r = Default();
  // The low word is the event and the high word the child's id. A part already attached passes
  // through TakeOver unharmed.
  if (LOWORD(wParam) == WM_CREATE) {
    if (HIWORD(wParam) == vx::frames::kComboListId) AttachList();
    else if (HIWORD(wParam) == vx::frames::kComboEditId) AttachEdit();
  }
  return r;
}

LRESULT CWKCoolComboBox::OnCtlColorListBox(WPARAM, LPARAM lParam) {
  LRESULT brush = Default();
  HWND list = reinterpret_cast<HWND>(lParam);
  // Picks up a list that was not found by its id, from the handle it sends when asking for its
  // colours. This happens once, as m_list then has a window.
  if (!IsOwnerDrawn() && !m_list.m_hWnd && list && m_list.SubclassWindow(list)) {
    GiveTooltipText(m_list);
    ::RedrawWindow(m_list.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
  }
  return brush;
}

LRESULT CWKCoolComboBox::OnSetFontMessage(WPARAM, LPARAM) {
  LRESULT r = Default();
  MeasureFont();
  // The height is sent only when it differs, which spares a needless layout. A 13-pixel font gives
  // a field of 14.
  if (int(SendMessage(CB_GETITEMHEIGHT, WPARAM(-1))) != m_nTextHeight + 1)
    SendMessage(CB_SETITEMHEIGHT, WPARAM(-1), m_nTextHeight + 1);
  return r;
}

BOOL CWKCoolComboBox::OnCloseUp() {
  // The mouse may have moved away while the list was down, so the hot state is checked again
  // before the button is repainted as released.
  CheckMousePosition(TRUE);
  ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  // TRUE ends the reflected notification here, so the parent does not receive CBN_CLOSEUP.
  return TRUE;
}

void CWKCoolComboBox::MeasureFont() {
  CClientDC dc(this);
  HFONT font = GetFont();
  // A control never given a font draws with the dialog font.
  if (!font) font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  HGDIOBJ old = ::SelectObject(dc.m_hDC, font);
  TEXTMETRICA tm;
  dc.GetTextMetrics(&tm);
  // The text height sizes the selection field; the sample height sizes the list items in
  // MeasureItem.
  m_nTextHeight = int(tm.tmHeight);
  m_nSampleHeight = int(dc.GetTextExtent("ygaQ!|", 6).cy);
  ::SelectObject(dc.m_hDC, old);
}

CString CWKCoolComboBox::ItemText(int index) const {
  CString text;
  // An index of -1, meaning no selection, yields an empty text.
  if (index >= 0) GetLBText(index, text);
  return text;
}

void CWKCoolComboBox::MeasureItem(LPMEASUREITEMSTRUCT item) { item->itemHeight = UINT(m_nSampleHeight + 1); }

int CWKCoolComboBox::CompareItem(LPCOMPAREITEMSTRUCT item) {
  return CompareNoCase(ItemText(int(item->itemID1)), ItemText(int(item->itemID2)));
}

// Serves both the owner-draw messages and Paint, which passes a record it fills in itself. The
// DC's font, colour and mode are put back at the end because the DC belongs to the caller.
void CWKCoolComboBox::DrawItem(LPDRAWITEMSTRUCT item) {
  HDC dc = item->hDC;
  int index = int(item->itemID);
  // Item -1 stands for the selection field, so the current selection is shown; with none, only the
  // background is filled.
  if (index == -1) index = GetCurSel();
  const CString text = ItemText(index);
  const bool selected = (item->itemState & (ODS_SELECTED | ODS_FOCUS)) != 0;
  const BOOL enabled = IsWindowEnabled();
  ::FillRect(dc, &item->rcItem, GetSysColorBrush(!enabled ? COLOR_3DFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  if (text.IsEmpty()) return;
  if (item->itemState & ODS_FOCUS) ::DrawFocusRect(dc, &item->rcItem);
  HFONT font = GetFont();
  HGDIOBJ old = ::SelectObject(dc, font ? font : ::GetStockObject(DEFAULT_GUI_FONT));
  const int old_mode = ::SetBkMode(dc, TRANSPARENT);
  // A disabled combo shows its text greyed whatever its state.
  const COLORREF old_colour =
      ::SetTextColor(dc, GetSysColor(!enabled ? COLOR_3DSHADOW : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  RECT r = item->rcItem;
  ::InflateRect(&r, -1, -1);
  ::DrawTextA(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  ::SetTextColor(dc, old_colour);
  ::SetBkMode(dc, old_mode);
  ::SelectObject(dc, old);
}

LRESULT CWKCoolComboBox::OnPaintMessage(WPARAM, LPARAM) {
  if (!m_bCoolLook) return Default();
  Paint();
  return 0;
}

void CWKCoolComboBox::Paint() {
  CPaintDC paint(this);
  HDC dc = paint.m_hDC;
  const vx::frames::CoolPens& pens = ComboPens();
  CRect client;
  GetClientRect(&client);
  const int L = client.left, T = client.top, R = client.right;
  // The two low style bits hold the combo type: simple 1, drop-down 2, drop-down list 3.
  const bool simple = (GetStyle() & 3) == CBS_SIMPLE;
  int B;
  if (simple) {
    CRect edit(0, 0, 0, 0);
    if (HWND e = ::GetDlgItem(m_hWnd, vx::frames::kComboEditId)) ::GetWindowRect(e, &edit);
    B = T + edit.Height() + 5;
  } else {
    // The window also holds the dropped list below the field: paint the field only (a closed
    // combo box is as high as its selection field and edges).
    B = std::min<int>(client.bottom, T + int(SendMessage(CB_GETITEMHEIGHT, WPARAM(-1))) + 6);
  }
  const BOOL enabled = IsWindowEnabled();
  const BOOL dropped = GetDroppedState();
  const bool hot = m_bHighlighted && enabled;

  RECT button = {0, 0, 0, 0};
  if (!simple) {
    // With a client width of 100 and a scroll bar width of 16 the button runs from 82 to 98,
    // leaving two pixels for the border. A simple combo keeps the empty rectangle and gets no
    // button.
    button.left = std::max(0, R - 2 - GetSystemMetrics(SM_CXVSCROLL));
    button.right = button.left + GetSystemMetrics(SM_CXVSCROLL);
    button.top = T + 2;
    button.bottom = B - 2;
  }
  const int bl = button.left, bt = button.top, br = button.right, bb = button.bottom;
  const bool has_button = !::IsRectEmpty(&button);
  Fill(dc, L + 2, T + 2, has_button ? bl : R - 2, B - 2, enabled ? COLOR_WINDOW : COLOR_3DFACE);

  // Without an edit child nobody else shows the selected text, so it is drawn here through
  // DrawItem. The focus state, which also selects the highlight colours, is given only while the
  // list is closed.
  if (!::GetDlgItem(m_hWnd, vx::frames::kComboEditId)) {
    const int sel = GetCurSel();
    DRAWITEMSTRUCT dis = {};
    dis.CtlType = ODT_COMBOBOX;
    dis.CtlID = UINT(GetDlgCtrlID());
    dis.itemID = UINT(sel);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = (::GetFocus() == m_hWnd && !dropped) ? ODS_FOCUS : 0;
    dis.hwndItem = m_hWnd;
    dis.hDC = dc;
    dis.rcItem = {3, 3, bl - 1, B - 3};
    dis.itemData = ULONG_PTR(SendMessage(CB_GETITEMDATA, WPARAM(sel)));
    DrawItem(&dis);
  }

  ::ExcludeClipRect(dc, L + 2, T + 2, R - 2, B - 2);
  // The interior is clipped out by now, so these fills reach only the two-pixel frame around it.
  if (hot) {
    Fill(dc, L + 1, T + 1, R - 1, B - 1, COLOR_3DFACE);
    Line(dc, pens.shadow, {{0, 0}, {R, 0}});
    Line(dc, pens.shadow, {{0, 0}, {0, B - 1}});
    // Starts at the bottom left, where the left shadow line stopped short, and ends just below the
    // top right pixel, which stays in shadow.
    Line(dc, pens.hilight, {{0, B - 1}, {R - 1, B - 1}, {R - 1, T}});
  } else {
    Fill(dc, L, T, R, B, simple ? COLOR_WINDOW : COLOR_3DFACE);
    // Widens the field's background by one column on the left.
    Fill(dc, L + 1, T + 2, L + 2, B - 2, enabled ? COLOR_WINDOW : COLOR_3DFACE);
  }
  ::SelectClipRgn(dc, nullptr);
  if (!enabled) {
    // The null brush keeps Rectangle from filling over the field just painted.
    HGDIOBJ old_brush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
    HGDIOBJ old_pen = ::SelectObject(dc, pens.hilight);
    ::Rectangle(dc, L + 1, T + 1, R - 1, B - 1);
    ::SelectObject(dc, old_pen);
    ::SelectObject(dc, old_brush);
  }
  if (!has_button) return;

  // The sunken look: shadow along the top and left edges only.
  auto pressed = [&] { Line(dc, pens.shadow, {{bl, bt}, {br, bt}}); Line(dc, pens.shadow, {{bl, bt}, {bl, bb}}); };
  if (hot) {
    Fill(dc, bl, bt, br + 1, bb - 1, COLOR_3DFACE);
    if (dropped) {
      pressed();
    } else {
      // The raised look: highlight along the top and one column in from the left, face colour on
      // the outer left column, shadow at the bottom and right.
      Line(dc, pens.hilight, {{br, bt}, {bl + 1, bt}, {bl + 1, bb}});
      Line(dc, pens.face, {{bl, bt}, {bl, bb}});
      Line(dc, pens.shadow, {{bl, bb - 1}, {br - 1, bb - 1}, {br - 1, bt}});
    }
  } else if (dropped) {
    Fill(dc, bl, bt, br, bb, COLOR_3DFACE);
    pressed();
  } else if (enabled) {
    HGDIOBJ old_pen = ::SelectObject(dc, pens.hilight);
    HGDIOBJ old_brush = ::SelectObject(dc, GetSysColorBrush(COLOR_3DFACE));
    ::Rectangle(dc, bl, bt, br, bb);
    ::SelectObject(dc, old_brush);
    ::SelectObject(dc, old_pen);
  } else {
    Fill(dc, bl, bt, br, bb, COLOR_3DFACE);
  }

  POINT arrow[3];
  // Drawn last, over the button face, and shifted by one pixel while dropped to match the pressed
  // button.
  vx::frames::ComboArrowPoints(button, dropped, arrow);
  HGDIOBJ old_pen = ::SelectObject(dc, pens.dark);
  HGDIOBJ old_brush = ::SelectObject(dc, GetSysColorBrush(COLOR_3DDKSHADOW));
  ::Polygon(dc, arrow, 3);
  ::SelectObject(dc, old_brush);
  ::SelectObject(dc, old_pen);
}
