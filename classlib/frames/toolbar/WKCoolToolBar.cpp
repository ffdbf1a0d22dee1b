#include "classlib/frames/toolbar/WKCoolToolBar.h"

#include <algorithm>
#include <string>

#include "classlib/controls/WKBitmapButton.h"
#include "classlib/frames/WindowsVersion.h"
#include "platform/user/icons.h"

namespace {
constexpr int kDefaultSeparatorWidth = 8;  // the control's gap for a separator without a width
}  // namespace

DWORD CWKCoolToolBar::GetComCtlVersion() {
  static const DWORD version = [] {
    DLLVERSIONINFO info{};
    info.cbSize = sizeof info;
    if (DllGetVersion(&info) != S_OK) return DWORD(0x40000);
    // The major version goes in the high word, so versions compare as plain numbers: 4.71 gives
    // 0x40047, the limit HasComCtl471 tests.
    return DWORD(MAKELONG(info.dwMinorVersion, info.dwMajorVersion));
  }();
  return version;
}

CWKCoolToolBar::CWKCoolToolBar()
    : m_bNT(IsWindowsNT4OrLater()), m_nDropDownArrowWidth(CWKBitmapButton::GetDropDownArrowWidth()) {
  for (COLORREF& c : m_clrColors) c = WK_TBCOLOR_DEFAULT;
  // The result is dropped; the call fills the static version, so later layout and paint code finds
  // it ready.
  GetComCtlVersion();
}

CWKCoolToolBar::~CWKCoolToolBar() {
  FreeCustomButtons();
  m_mapHiddenTexts.RemoveAll();
  delete m_pOwnSkin;
}

CWKToolbarSkin* CWKCoolToolBar::GetToolbarSkin() {
  return vx::frames::LookupSkinComponent<CWKToolbarSkinClassic>(m_pOwnSkin, &CWKSkin::GetToolbarSkin);
}

namespace {
// For the string "Open a file\nOpen" the prompt is "Open a file" and the tooltip "Open". Without a
// newline the whole string is the prompt and the tooltip is empty. A type not handled here gives
// an empty text.
CString CommandText(UINT id, int type) {
  if (type == WK_TBTEXT_PROMPT || type == WK_TBTEXT_TOOLTIP) {
    CString full;
    if (!full.LoadString(id)) return CString();
    std::string s(static_cast<LPCSTR>(full));
    size_t nl = s.find('\n');
    if (type == WK_TBTEXT_PROMPT) return CString(s.substr(0, nl).c_str());
    return nl == std::string::npos ? CString() : CString(s.substr(nl + 1).c_str());
  }
  if (type == WK_TBTEXT_MENU) {
    CWinApp* app = AfxGetApp();
    CWnd* main = app ? app->m_pMainWnd : nullptr;
    HMENU menu = main && main->m_hWnd ? ::GetMenu(main->m_hWnd) : nullptr;
    if (!menu) return CString();
    char text[256] = {};
    ::GetMenuStringA(menu, id, text, sizeof text, MF_BYCOMMAND);
    std::string s(text);
    // Drops the shortcut shown after the tab, so "Save\tCtrl+S" gives "Save"; an ampersand in the
    // menu text stays.
    return CString(s.substr(0, s.find('\t')).c_str());
  }
  return CString();
}
}  // namespace

// The text type is kept for the whole bar, even when the id range covers only some buttons.
// WK_TBTEXT_CUSTOM leaves the present texts alone, while an unknown type becomes WK_TBTEXT_NONE,
// for which CommandText returns an empty string, so the texts in the range are cleared.
void CWKCoolToolBar::SetButtonsText(UINT nFirstID, UINT nLastID, int nTextType) {
  m_nTextType = nTextType;
  if (nTextType == WK_TBTEXT_CUSTOM) return;
  if (nTextType < 0 || nTextType > WK_TBTEXT_NONE) m_nTextType = WK_TBTEXT_NONE;
  for (int i = 0; i < GetCount(); ++i) {
    UINT id = GetItemID(i);
    if (id < nFirstID || id > nLastID) continue;
    SetButtonText(i, CommandText(id, m_nTextType));
  }
}

void CWKCoolToolBar::SetDropDownArrow(BOOL bDropDownArrow) {
  // Stored before the early return, because GetDropDownArrow answers from this member when there
  // is no window or the control is too old for the extended style.
  m_bDropDownArrows = bDropDownArrow;
  if (!HasComCtl471() || !m_hWnd) return;
  DWORD ex = DWORD(SendMessage(TB_GETEXTENDEDSTYLE));
  ex = bDropDownArrow ? (ex | TBSTYLE_EX_DRAWDDARROWS) : (ex & ~DWORD(TBSTYLE_EX_DRAWDDARROWS));
  SendMessage(TB_SETEXTENDEDSTYLE, 0, ex);
}

BOOL CWKCoolToolBar::GetDropDownArrow() const {
  if (!HasComCtl471() || !m_hWnd) return m_bDropDownArrows;
  return (SendMessage(TB_GETEXTENDEDSTYLE) & TBSTYLE_EX_DRAWDDARROWS) != 0;
}

CSize CWKCoolToolBar::CalcLayout(DWORD dwMode, int nLength) {
  if (GetCount() == 0) {
    // An empty bar keeps a small place: half a button along a docked bar, a whole one floating.
    LRESULT packed = m_hWnd ? SendMessage(TB_GETBUTTONSIZE) : 0;
    CSize size(LOWORD(packed), HIWORD(packed));
    if (!(m_dwStyle & CBRS_FLOATING)) {
      if (dwMode & LM_HORZDOCK) size.cx /= 2;
      else if (dwMode & LM_VERTDOCK) size.cy /= 2;
    }
    return size;
  }
  // Old controls size a raised bar's arrows by the metrics of the moment.
  if (!HasComCtl471() && !(GetStyle() & TBSTYLE_FLAT)) m_nDropDownArrowWidth = CWKBitmapButton::GetDropDownArrowWidth();
  std::vector<std::pair<int, TBBUTTON>> saved = SubstituteHiddenCustomButtons(dwMode);
  CSize size = CToolBar::CalcLayout(dwMode, nLength);
  // Puts back the two values that were replaced, style and image; for a separator the image field
  // is its width. The entries are found by index, so no button may be inserted or deleted between
  // the substitution and this loop.
  for (const auto& [index, b] : saved) {
    TBBUTTONINFOA info = {sizeof info, TBIF_BYINDEX | TBIF_STYLE | TBIF_IMAGE};
    info.fsStyle = b.fsStyle;
    info.iImage = b.iBitmap;
    SendMessage(TB_SETBUTTONINFOA, WPARAM(index), reinterpret_cast<LPARAM>(&info));
  }
  return size;
}

std::vector<std::pair<int, TBBUTTON>> CWKCoolToolBar::SubstituteHiddenCustomButtons(DWORD dwMode) {
  std::vector<std::pair<int, TBBUTTON>> saved;
  if (m_mapCustomButtons.IsEmpty() || !m_hWnd) return saved;
  // A docking flag in the request wins over the bar's present style, since a size may be asked for
  // a place the bar is not in yet: a floating bar asked with LM_HORZDOCK is measured as docked
  // horizontally. Without such a flag, floating is tested before orientation.
  const UINT mode = (dwMode & LM_HORZDOCK)                ? WK_CBM_DOCKED_HORZ
                    : (dwMode & LM_VERTDOCK)              ? WK_CBM_DOCKED_VERT
                    : (m_dwStyle & CBRS_FLOATING)         ? WK_CBM_FLOATING
                    : (m_dwStyle & CBRS_ORIENT_HORZ) ? WK_CBM_DOCKED_HORZ
                                                          : WK_CBM_DOCKED_VERT;
  for (int i = 0; i < GetCount(); ++i) {
    WKCUSTOMBUTTONDESCRIPTOR* d = nullptr;
    if (!m_mapCustomButtons.Lookup(i, d) || !d || (d->nModeMask & mode)) continue;
    TBBUTTON b = {};
    SendMessage(TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&b));
    saved.push_back({i, b});
    TBBUTTONINFOA info = {sizeof info, TBIF_BYINDEX | TBIF_STYLE | TBIF_IMAGE};
    // Without the separator bit LayoutWidth gives the place a button's width instead of reading
    // the image field as a width.
    info.fsStyle = BYTE(b.fsStyle & ~TBSTYLE_SEP);
    info.iImage = d->nSubstituteImage;
    SendMessage(TB_SETBUTTONINFOA, WPARAM(i), reinterpret_cast<LPARAM>(&info));
  }
  return saved;
}

// WrapToolBar and CalcSize both take their widths from here; if they measured differently, the
// rows chosen by one would not fit the size computed by the other. An autosized button keeps the
// standard width when the control cannot give its rectangle.
int CWKCoolToolBar::LayoutWidth(const TBBUTTON& b, int index) const {
  if (b.fsStyle & TBSTYLE_SEP) return b.iBitmap > 0 ? b.iBitmap : kDefaultSeparatorWidth;
  int width = m_sizeButton.cx;
  RECT item;
  if ((b.fsStyle & TBSTYLE_AUTOSIZE) && SendMessage(TB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&item)))
    width = item.right - item.left;
  // Old flat controls draw no arrow, so it takes no room.
  if ((b.fsStyle & TBSTYLE_DROPDOWN) && GetDropDownArrow() && !((GetStyle() & TBSTYLE_FLAT) && !HasComCtl471()))
    width += m_nDropDownArrowWidth;
  return width;
}

// Marks the buttons that end a row and returns the number of rows. With widths 23, 23, a separator
// of 8, and 23 in a width of 60, the last button would reach 77, so the separator takes the wrap.
// Setting i back to the wrapping button makes the loop measure the buttons after it again from x =
// 0. The backward searches stop at an earlier wrap, so each new wrap lies further on and the loop
// ends.
int CWKCoolToolBar::WrapToolBar(TBBUTTON* pData, int nCount, int nWidth) {
  int rows = 0, x = 0;
  for (int i = 0; i < nCount; ++i) {
    pData[i].fsState &= BYTE(~TBSTATE_WRAP);
    if (pData[i].fsState & TBSTATE_HIDDEN) continue;
    const int width = LayoutWidth(pData[i], i);
    bool wrapped = false;
    if (x + width > nWidth) {
      // A plain separator at or before this button takes the wrap; failing that, the nearest
      // earlier button that is not a hosted window's place. Neither goes back past a row's start.
      for (int j = i; j >= 0 && !(pData[j].fsState & TBSTATE_WRAP); --j) {
        const TBBUTTON& b = pData[j];
        if ((b.fsStyle & TBSTYLE_SEP) && b.idCommand == 0 && !(b.fsState & TBSTATE_HIDDEN)) {
          pData[j].fsState |= TBSTATE_WRAP;
          i = j;
          wrapped = true;
          break;
        }
      }
      for (int j = i - 1; !wrapped && j >= 0 && !(pData[j].fsState & TBSTATE_WRAP); --j) {
        const TBBUTTON& b = pData[j];
        if ((b.fsState & TBSTATE_HIDDEN) || ((b.fsStyle & TBSTYLE_SEP) && b.idCommand != 0)) continue;
        pData[j].fsState |= TBSTATE_WRAP;
        i = j;
        wrapped = true;
      }
    }
    if (wrapped) {
      x = 0;
      ++rows;
    } else {
      // Also reached when nothing could take the wrap, as with a first button wider than nWidth;
      // it stays in its row and sticks out.
      x += width;
    }
  }
  return rows + 1;
}

// Measures rows already marked by WrapToolBar. Take buttons of 23 x 22 with a wrapping separator
// of 9 between two of them: on a control that is not flat the gap is 9 * 2 / 3 = 6, so the height
// is 22 + 6 + 22 = 50. The width is 23 plus m_nIndent, because a separator that ends a row does
// not widen it.
CSize CWKCoolToolBar::CalcSize(TBBUTTON* pData, int nCount) {
  const bool flat471 = (GetStyle() & TBSTYLE_FLAT) && HasComCtl471();
  CPoint cur(0, 0);
  CSize size(0, 0);
  for (int i = 0; i < nCount; ++i) {
    const TBBUTTON& b = pData[i];
    if (b.fsState & TBSTATE_HIDDEN) continue;
    const int width = LayoutWidth(b, i);
    const bool separator = (b.fsStyle & TBSTYLE_SEP) != 0;
    // A separator that ends a row is a gap between rows: whole in a flat new control, two
    // thirds of it otherwise.
    const int gap = separator ? (flat471 ? width : width * 2 / 3) : 0;
    if (separator && (b.fsState & TBSTATE_WRAP)) size.cy = std::max<int>(size.cy, cur.y + m_sizeButton.cy + gap);
    else size.cx = std::max<int>(size.cx, cur.x + width);
    size.cy = std::max<int>(size.cy, cur.y + m_sizeButton.cy);
    cur.x += width;
    if (b.fsState & TBSTATE_WRAP) {
      cur.x = 0;
      cur.y += m_sizeButton.cy + gap;
    }
  }
  size.cx += m_nIndent;
  return size;
}

void CWKCoolToolBar::CalcInsideRect(CRect& rect, BOOL bHorz) const {
  CMFCToolBar::CalcInsideRect(rect, bHorz);
  // WM_NCCALCSIZE takes the same icon room and margins from a cool bar's client area, so a change
  // here belongs there too. A 16-pixel icon takes 18 pixels.
  if (m_hBarIcon) {
    if (bHorz) rect.left += GetSystemMetrics(SM_CXSMICON) + 2;
    else rect.top += GetSystemMetrics(SM_CYSMICON) + 2;
  }
  CRect margins(0, 0, 0, 0);
  GetExtraMargins(margins, bHorz ? 2 : 0);
  rect.left += margins.left;
  rect.top += margins.top;
  rect.right -= margins.right;
  rect.bottom -= margins.bottom;
}

void CWKCoolToolBar::DrawGripper(CDC* pDC, const CRect& rect) { GetToolbarSkin()->DrawGripper(pDC, rect, this); }

void CWKCoolToolBar::DrawBarIcon(CDC* pDC, const CRect& rect) {
  if (!m_hBarIcon) return;
  const int cx = GetSystemMetrics(SM_CXSMICON), cy = GetSystemMetrics(SM_CYSMICON);
  int x, y;
  const BOOL floating = (m_dwStyle & CBRS_FLOATING) != 0;
  if (IsHorizontalNow()) {
    // PaintNonClient moves rect.left to 1 when a bar that is not cool has a left border. A docked
    // horizontal bar therefore starts its icon at 10 only without that inset, and otherwise 3
    // pixels in from the edge. The vertical case tests rect.top in the same way.
    if (!floating && rect.left == 0) {
      x = 10;
      y = rect.top + (rect.Height() - cy) / 2;
    } else {
      x = rect.left + 3;
      y = 3;
    }
  } else {
    y = (floating || rect.top != 0) ? rect.top + 3 : rect.top + 10;
    x = rect.left + (rect.Width() - cx) / 2;
  }
  ::DrawIconEx(pDC->m_hDC, x, y, m_hBarIcon, cx, cy, 0, nullptr, DI_NORMAL);
  // In window coordinates, as the drawing is done in a window DC; a client or screen point must be
  // converted before it is compared.
  m_rectBarIcon = CRect(x, y, x + cx, y + cy);
}

// The former handle is not destroyed here. The redraw includes a layout because the icon takes
// room from the buttons.
void CWKCoolToolBar::SetBarIcon(HICON hIcon) {
  if (hIcon == m_hBarIcon) return;
  m_hBarIcon = hIcon;
  if (!hIcon) m_rectBarIcon.SetRectEmpty();
  if (m_hWnd) RedrawToolBar(TRUE, TRUE);
}

void CWKCoolToolBar::OnFloatingStateChanged(int) {
  // The mode masks decide which hosted windows show, so floating or docking can change the bar's
  // size. Bars without custom buttons need no extra layout.
  if (!m_mapCustomButtons.IsEmpty()) RedrawToolBar(TRUE, TRUE);
}

void CWKCoolToolBar::OnAlignmentChanged(DWORD) {
  // Only noted here, so the frame is not laid out again from inside the position change; the
  // idle-time message does the redraw.
  if (!m_mapCustomButtons.IsEmpty()) m_nDeferred |= kDeferRedraw;
}

void CWKCoolToolBar::RedrawToolBar(BOOL bRecalcLayout, BOOL bFrameChanged) {
  if (m_bRestoring || !m_hWnd) return;
  // Placed before the visibility test, so the hosted windows of a hidden bar are in position when
  // it is shown.
  PlaceCustomButtons();
  if (!IsWindowVisible()) return;
  const UINT frame_flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED;
  if (!bRecalcLayout) {
    if (bFrameChanged) SetWindowPos(nullptr, 0, 0, 0, 0, frame_flags);
    else ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
    return;
  }
  if (CFrameWnd* frame = GetDockingFrame()) {
    // The frame's layout erases the bar; the buttons are drawn once, below.
    m_bRecalcLayout = TRUE;
    // While the flag is set, WindowProc answers WM_ERASEBKGND without erasing. It must be cleared
    // before the loop below, whose RDW_ERASE needs the real erase.
    frame->RecalcLayout();
    m_bRecalcLayout = FALSE;
  }
  for (int i = 0; i < GetCount(); ++i) {
    CRect item;
    GetItemRect(i, &item);
    ::RedrawWindow(m_hWnd, &item, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    ::ValidateRect(m_hWnd, &item);
  }
  if (bFrameChanged) SetWindowPos(nullptr, 0, 0, 0, 0, frame_flags);
}

void CWKCoolToolBar::RedrawButton(int nIndex) {
  if (nIndex < 0 || nIndex > GetCount() || !m_hWnd) return;
  CRect item;
  GetItemRect(nIndex, &item);
  ::RedrawWindow(m_hWnd, &item, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  WKCUSTOMBUTTONDESCRIPTOR* d = nullptr;
  // A hosted window is a child that paints itself, so it is found by its control id and redrawn
  // separately, frame included.
  if (m_mapCustomButtons.Lookup(nIndex, d) && d)
    if (HWND window = ::GetDlgItem(m_hWnd, int(d->nControlID)))
      ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
}

void CWKCoolToolBar::PaintNonClient() {
  CWindowDC dc(this);
  CRect screen;
  GetWindowRect(&screen);
  CRect window(0, 0, screen.Width(), screen.Height());
  CRect client;
  GetClientRect(&client);
  POINT origin = {0, 0};
  ::ClientToScreen(m_hWnd, &origin);
  // Moves the client rectangle into window coordinates: with the window at (100, 50) and the
  // client origin at (103, 55) on the screen, the offset is (3, 5). Cutting that area out of the
  // clip keeps the painting below off the buttons.
  client.OffsetRect(origin.x - screen.left, origin.y - screen.top);
  ::ExcludeClipRect(dc.m_hDC, client.left, client.top, client.right, client.bottom);

  CRect r = window;
  if (!m_bCool) {
    // A copy is passed because DrawBorders takes the rectangle by reference; r is then reduced by
    // one pixel for each border side that is set.
    CRect borders = r;
    DrawBorders(&dc, borders);
    if (m_dwStyle & CBRS_BORDER_LEFT) r.left += 1;
    if (m_dwStyle & CBRS_BORDER_TOP) r.top += 1;
    if (m_dwStyle & CBRS_BORDER_RIGHT) r.right -= 1;
    if (m_dwStyle & CBRS_BORDER_BOTTOM) r.bottom -= 1;
  }
  // The background between the borders and the buttons, erased as the bar erases its face.
  CRect face;
  ::IntersectRect(&face, &r, &window);
  // The narrower clip holds for the erase only; the skin afterwards gets the whole window
  // rectangle, borders included.
  const int saved = dc.SaveDC();
  ::IntersectClipRect(dc.m_hDC, face.left, face.top, face.right, face.bottom);
  SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.m_hDC));
  dc.RestoreDC(saved);
  GetToolbarSkin()->DrawNonClientArea(&dc, window, this);
  // The value 1 in place of a region means the whole frame. A cool bar leaves its frame to the
  // control, so the gripper is drawn here only for flat bars that are not cool.
  if (m_bCool) DefWindowProc(WM_NCPAINT, 1, 0);
  else if ((GetStyle() & TBSTYLE_FLAT) && (m_dwStyle & CBRS_GRIPPER)) DrawGripper(&dc, r);
  DrawBarIcon(&dc, r);
  DrawNonClientExtra(&dc, r);
}

bool CWKCoolToolBar::PaintWithOldControls() {
  // Newer tool bar controls, and cool or floating bars, paint themselves the usual way.
  if (HasComCtl471() || m_bCool || (m_dwStyle & CBRS_FLOATING)) return false;
  // A docked bar on older controls: the control's own painting first; a bar that is not flat
  // then has the same area painted once more through the tool bar.
  CRect update(0, 0, 0, 0);
  ::GetUpdateRect(m_hWnd, &update, FALSE);
  // The control's painting validates the window, so the update rectangle had to be read first; it
  // is invalidated again below for the second pass.
  DefWindowProc(WM_PAINT, 0, 0);
  if (GetStyle() & TBSTYLE_FLAT) return true;
  ::InvalidateRect(m_hWnd, &update, FALSE);
  CMFCToolBar::WindowProc(WM_PAINT, 0, 0);
  return true;
}

CSize CWKCoolToolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  return CalcLayout((bStretch ? LM_STRETCH : 0) | (bHorz ? LM_HORZ | LM_HORZDOCK : LM_VERTDOCK), -1);
}

CSize CWKCoolToolBar::CalcDynamicLayout(int nLength, DWORD dwMode) {
  // A plain docked query, with no length and neither the MRU width nor a commit asked for, goes
  // through the virtual CalcFixedLayout, so an override of that also applies here. Other requests
  // keep their mode and length.
  if (nLength == -1 && !(dwMode & (LM_MRUWIDTH | LM_COMMIT)) && (dwMode & (LM_HORZDOCK | LM_VERTDOCK)))
    return CalcFixedLayout(dwMode & LM_STRETCH, dwMode & LM_HORZDOCK);
  return CalcLayout(dwMode, nLength);
}

void CWKCoolToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
  CWKCoolToolBarCmdUI ui;
  ui.m_pOther = this;
  for (int i = 0; i < GetCount(); ++i) {
    WKCUSTOMBUTTONDESCRIPTOR* hosted = nullptr;
    // A separator has a command to update only when it hosts a window.
    if ((GetButtonStyle(i) & TBBS_SEPARATOR) && !m_mapCustomButtons.Lookup(i, hosted)) continue;
    ui.m_nID = GetItemID(i);
    ui.m_nIndex = UINT(i);
    // The bar is asked first, then the target frame. FALSE keeps the button from being disabled
    // for want of a handler before the frame has had its turn.
    if (ui.DoUpdate(this, FALSE)) continue;
    ui.DoUpdate(pTarget, bDisableIfNoHndler);
  }
}

LRESULT CWKCoolToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (LRESULT handled = 0; CustomizeWindowProc(message, wParam, lParam, &handled)) return handled;
  switch (message) {
    case WM_NCCALCSIZE: {
      if (!m_bCool) break;  // the control bar's inside rectangle, icon and margins included
      LRESULT r = DefWindowProc(message, wParam, lParam);
      auto* rect = reinterpret_cast<RECT*>(lParam);
      const BOOL horz = IsHorizontalNow();
      // Shifts the client area by two pixels without changing its size, down for a horizontal bar
      // and right for a vertical one.
      if (GetStyle() & TBSTYLE_FLAT) ::OffsetRect(rect, horz ? 0 : 2, horz ? 2 : 0);
      if (m_hBarIcon) {
        if (horz) rect->left += GetSystemMetrics(SM_CXSMICON) + 2;
        else rect->top += GetSystemMetrics(SM_CYSMICON) + 2;
      }
      CRect margins(0, 0, 0, 0);
      GetExtraMargins(margins, horz ? 2 : 0);
      rect->left += margins.left;
      rect->top += margins.top;
      // Keeps the rectangle from turning inside out on a very small bar: with left at 40 and right
      // at 30, right becomes 40 and the client area is empty.
      rect->right = std::max(rect->left, LONG(rect->right - margins.right));
      rect->bottom = std::max(rect->top, LONG(rect->bottom - margins.bottom));
      return r;
    }
    case WM_NCPAINT:
      PaintNonClient();
      return 0;
    case WM_ERASEBKGND:
      if (m_bRecalcLayout) return TRUE;
      break;
    case WM_PAINT:
      if (PaintWithOldControls()) return 0;
      break;
    case WM_WINDOWPOSCHANGED: {
      // A bar that was moved is no longer being dragged, however the move came about.
      if (m_pDockContext) m_pDockContext->m_bDragging = FALSE;
      LRESULT r = CMFCToolBar::WindowProc(message, wParam, lParam);
      const int floating = (m_dwStyle & CBRS_FLOATING) ? 1 : 0;
      // m_nFloatingState starts at 3, so the first position change reports a floating state. The
      // alignment is compared only when that state is unchanged, so its first report comes with a
      // later position change.
      if (floating != m_nFloatingState) {
        m_nFloatingState = floating;
        OnFloatingStateChanged(floating);
      } else if ((m_dwStyle & CBRS_ALIGN_ANY) != m_dwAlignment) {
        m_dwAlignment = m_dwStyle & CBRS_ALIGN_ANY;
        OnAlignmentChanged(m_dwAlignment);
      }
      m_nDeferred |= kDeferPlace;
      return r;
    }
    case WM_IDLEUPDATECMDUI:
      if (IsWindowVisible()) {
        const UINT deferred = m_nDeferred;
        // Cleared before the work is done, because RedrawToolBar can cause another position change
        // that sets kDeferPlace again; clearing afterwards would lose it. A hidden bar keeps its
        // flags until it is visible.
        m_nDeferred = 0;
        if (deferred & kDeferRedraw) RedrawToolBar(TRUE, TRUE);
        if (deferred & kDeferPlace) PlaceCustomButtons();
      }
      break;
    case WM_SETTINGCHANGE:
      // LayoutWidth adds this width to drop-down buttons, so it is refreshed before the layout
      // that uses it.
      m_nDropDownArrowWidth = CWKBitmapButton::GetDropDownArrowWidth();
      RedrawToolBar(TRUE, TRUE);
      break;
  }
  return CMFCToolBar::WindowProc(message, wParam, lParam);
}

BOOL CWKCoolToolBar::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (OnCustomizeNotify(hdr, pResult)) return TRUE;
    if (hdr->code == NM_CUSTOMDRAW) {
      // The skin may replace this answer; left alone, it tells the control to draw as usual.
      LRESULT result = CDRF_DODEFAULT;
      GetToolbarSkin()->OnCustomDraw(hdr, &result, this);
      if (pResult) *pResult = result;
      return TRUE;
    }
    if (hdr->code == TBN_DROPDOWN) {
      m_nDroppedButton = UINT(reinterpret_cast<NMTOOLBARA*>(lParam)->iItem);
      return FALSE;  // the parent opens the list
    }
  }
  return CMFCToolBar::OnChildNotify(message, wParam, lParam, pResult);
}

BYTE CWKCoolToolBarCmdUI::GetState() const {
  // The control finds the button by command id, not by index, and m_pOther must already be the
  // bar, as OnUpdateCmdUI sets it.
  return BYTE(m_pOther->SendMessage(TB_GETSTATE, m_nID));
}

void CWKCoolToolBarCmdUI::SetState(BYTE state) {
  if (state != GetState()) m_pOther->SendMessage(TB_SETSTATE, m_nID, MAKELPARAM(state, 0));
}

void CWKCoolToolBarCmdUI::Enable(BOOL bOn) {
  // Tells DoUpdate that a handler has decided the state, so it does not disable the button by
  // itself afterwards.
  m_bEnableChanged = TRUE;
  BYTE state = GetState();
  SetState(bOn ? BYTE(state | TBSTATE_ENABLED) : BYTE(state & ~TBSTATE_ENABLED));
}

void CWKCoolToolBarCmdUI::SetCheck(int nCheck) {
  // Both bits are cleared first, so going from 2 to 1 does not leave the button checked and
  // indeterminate at once; a value other than 1 or 2 leaves it unchecked.
  BYTE state = BYTE(GetState() & ~(TBSTATE_CHECKED | TBSTATE_INDETERMINATE));
  if (nCheck == 1) state |= TBSTATE_CHECKED;
  else if (nCheck == 2) state |= TBSTATE_INDETERMINATE;
  SetState(state);
}
