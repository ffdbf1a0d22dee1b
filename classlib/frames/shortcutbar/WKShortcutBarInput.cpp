// The bar's messages: mouse, timers, header drag, hover expand, the context menu, header editing,
// tool tips and drag-over from other windows.
#include <algorithm>
#include <cstring>
#include <vector>

#include "classlib/frames/shortcutbar/WKSHBListCtrl.h"
#include "classlib/frames/shortcutbar/WKShortcutBar.h"

namespace {
// Turns the bar's window messages into hit tests, and these into notifications and group changes.
// A press on a header arms a short wait; once that has run out, a move over the same header starts
// a drag, which then takes all moves until the button goes up. Mouse hovering and drags from other
// windows share one hover timer and m_hHoverGroup to expand a header. Menu, header edit and header
// drop ask the owner through Notify first, and a nonzero answer stops the bar's own action.
bool LeftButtonDown() { return ::GetKeyState(VK_LBUTTON) < 0; }

}  // namespace

LRESULT CWKShortcutBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased, so nothing is wiped before Paint draws and the bar does
      // not flicker.
      return TRUE;
    case WM_NCHITTEST:
      // The whole window counts as client area. Without this, a subclassed control that answers
      // HTTRANSPARENT, as a plain static does, would get no mouse messages.
      return HTCLIENT;
    case WM_SIZE:
      CWnd::WindowProc(message, wParam, lParam);
      // The rectangles must be worked out for the new size before ShowContent places the content
      // window by them.
      CalculateBoundRects();
      ShowContent(TRUE);
      Invalidate(FALSE);
      return 0;
    case WM_LBUTTONDOWN:
    // Windows sends the second of two quick presses as a double click; taken as a plain press, it
    // is not lost.
    case WM_LBUTTONDBLCLK:
      OnButtonDown(CPoint(lParam));
      return 0;
    case WM_LBUTTONUP:
      OnButtonUp(CPoint(lParam));
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMoveAt(CPoint(lParam), UINT(wParam));
      return 0;
    case WM_TIMER:
      if (wParam == kDragWaitTimer || wParam == kHoverExpandTimer || wParam == kHotTrackTimer) {
        OnTimerTick(wParam);
        return 0;
      }
      break;
    case WM_CONTEXTMENU:
      ShowContextMenu(CPoint(lParam));
      return 0;
    case WM_COMMAND:
      // A zero lParam marks a command from a menu or accelerator; a control would pass its window
      // handle there.
      if (LOWORD(wParam) >= ID_SHB_LARGEICONS && LOWORD(wParam) <= ID_SHB_RENAMEITEM && lParam == 0) {
        OnContextCommand(LOWORD(wParam));
        return 0;
      }
      break;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      // The sender is checked too, so that the end of some other window's edit does not rename a
      // group.
      if (hdr->code == SHBN_ENDEDIT && hdr->hwndFrom == m_edit.m_hWnd) {
        OnHeaderEditEnded(reinterpret_cast<SHBEditEndNotify*>(lParam)->bKeep);
        return 0;
      }
      if ((hdr->code == TTN_NEEDTEXTA || hdr->code == TTN_NEEDTEXTW) && (m_dwBarStyle & SHBS_INFOTIP)) {
        OnToolTipText(hdr, hdr->code == TTN_NEEDTEXTW);
        return 0;
      }
      break;
    }
    case WM_SHB_DRAGOVER:
      return OnDragOver(reinterpret_cast<SHBDropTargetAction*>(lParam));
    case WM_SHB_DRAGENTER:
      return OnDragOver(reinterpret_cast<SHBDropTargetAction*>(lParam));
    case WM_SHB_DRAGLEAVE:
      return OnDragLeave(reinterpret_cast<SHBDropTargetAction*>(lParam));
    case WM_DESTROY:
      KillTimer(kDragWaitTimer);
      KillTimer(kHoverExpandTimer);
      KillTimer(kHotTrackTimer);
      break;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

CString CWKShortcutBar::GetCommandText(UINT id) {
  CString text;
  // The strings stand in the same order as the commands, so both lists must change together.
  // ID_SHB_RENAMEGROUP is 4 above ID_SHB_LARGEICONS and loads string 26844.
  text.LoadString(IDS_SHB_FIRST + (id - ID_SHB_LARGEICONS));
  return text;
}

void CWKShortcutBar::OnButtonDown(CPoint point) {
  UINT code = 0;
  const HSHBGROUP h = HitTest(point, &code);
  if (code != SHBHT_HEADER) return;
  m_hPressedGroup = h;
  // Plain headers expand at the press. Button headers only show as pressed here and expand in
  // OnButtonUp.
  if (!(m_dwBarStyle & SHBS_BUTTONHEADERS)) ExpandGroup(h);
  else RepaintHeader(h);
  if (!(m_dwBarStyle & SHBS_NOHEADERDRAG)) {
    // For the first 100 ms a move cannot start a drag, so a slightly shaky click stays a click.
    SetTimer(kDragWaitTimer, 100);
    m_hDragWaitGroup = h;
    m_bDragWaitExpired = FALSE;
    const CRect r = GetGroupHeaderRect(h);
    if (m_dwBarStyle & SHBS_HEADERDRAGIMAGE) m_ptDragHotSpot = CPoint(point.x - r.left, point.y - r.top);
  }
}

void CWKShortcutBar::OnButtonUp(CPoint point) {
  // The release that ends a drag must not also count as a click on the header below it.
  if (m_hDraggedGroup) {
    EndHeaderDrag();
    return;
  }
  KillTimer(kDragWaitTimer);
  m_hDragWaitGroup = 0;
  m_bDragWaitExpired = FALSE;
  const HSHBGROUP pressed = m_hPressedGroup;
  // Cleared before the repaint below, so that the header is drawn as no longer pressed.
  m_hPressedGroup = 0;
  UINT code = 0;
  const HSHBGROUP under = HitTest(point, &code);
  // A button header is clicked only when press and release hit the same header; sliding off before
  // the release cancels the click.
  if ((m_dwBarStyle & SHBS_BUTTONHEADERS) && pressed && code == SHBHT_HEADER && under == pressed) {
    if (pressed == m_hExpandedGroup) RepaintHeader(pressed);
    else ExpandGroup(pressed);
  }
  if (m_dwBarStyle & SHBS_BUTTONHEADERS) RepaintHeader(pressed);
}

// A press takes no mouse capture, so a release outside the bar never reaches OnButtonUp. Mouse
// moves and the hot track timer call this instead to look at the button itself and drop a stale
// pressed state.
void CWKShortcutBar::EndPressedIfReleased() {
  if (!m_hPressedGroup || LeftButtonDown()) return;
  const HSHBGROUP pressed = m_hPressedGroup;
  m_hPressedGroup = 0;
  if (m_dwBarStyle & SHBS_BUTTONHEADERS) RepaintHeader(pressed);
}

void CWKShortcutBar::TrackHot(CPoint point, bool cursorInBar) {
  UINT code = 0;
  // With the cursor outside the bar, code stays 0 and the hot group becomes 0.
  HSHBGROUP h = cursorInBar ? HitTest(point, &code) : 0;
  if (code != SHBHT_HEADER) h = 0;
  if (h == m_hHotGroup) return;
  const HSHBGROUP old = m_hHotGroup;
  m_hHotGroup = h;
  if (m_dwBarStyle & SHBS_BUTTONHEADERS) {
    RepaintHeader(old);
    RepaintHeader(h);
  }
}

void CWKShortcutBar::OnMouseMoveAt(CPoint point, UINT flags) {
  if (m_hDraggedGroup) {
    TrackHeaderDrag(point);
    return;
  }
  UINT code = 0;
  const HSHBGROUP under = HitTest(point, &code);
  const HSHBGROUP header = code == SHBHT_HEADER ? under : 0;
  // A drag needs the wait to be over, the button still down and the cursor still on the header
  // that was pressed.
  if (m_bDragWaitExpired && (flags & MK_LBUTTON) && header && header == m_hDragWaitGroup) {
    BeginHeaderDrag(point);
    return;
  }
  TrackHot(point, true);
  if ((m_dwBarStyle & SHBS_HOVEREXPAND) && !(flags & MK_LBUTTON) && !IsEditing()) {
    if (header && header != m_hExpandedGroup) {
      // The timer starts only when the header changes. Restarting it at every move would put off
      // the expansion for as long as the mouse moves within the header. Going on to another header
      // sets the same timer id again and so starts a full new delay.
      if (header != m_hHoverGroup) {
        m_hHoverGroup = header;
        SetTimer(kHoverExpandTimer, m_nHoverExpandDelay);
      }
    } else if (m_hHoverGroup) {
      KillTimer(kHoverExpandTimer);
      m_hHoverGroup = 0;
    }
  }
  EndPressedIfReleased();
}

void CWKShortcutBar::OnTimerTick(UINT_PTR id) {
  switch (id) {
    case kDragWaitTimer:
      // Windows timers repeat until killed, so this one is stopped at its first tick.
      KillTimer(kDragWaitTimer);
      m_bDragWaitExpired = m_hDragWaitGroup != 0;
      break;
    case kHoverExpandTimer: {
      KillTimer(kHoverExpandTimer);
      const HSHBGROUP h = m_hHoverGroup;
      m_hHoverGroup = 0;
      CPoint cursor;
      ::GetCursorPos(&cursor);
      ScreenToClient(&cursor);
      UINT code = 0;
      // The cursor may have moved on during the delay without a message to the bar, so its present
      // position is tested again before the group expands.
      if (h && HitTest(cursor, &code) == h && code == SHBHT_HEADER) ExpandGroup(h);
      break;
    }
    case kHotTrackTimer: {
      CPoint cursor;
      ::GetCursorPos(&cursor);
      // A child window or another window over the bar also counts as outside. This is how the hot
      // header is cleared when the cursor leaves without a further move message.
      const bool in_bar = ::WindowFromPoint(cursor) == m_hWnd;
      ScreenToClient(&cursor);
      TrackHot(cursor, in_bar);
      EndPressedIfReleased();
      break;
    }
  }
}

void CWKShortcutBar::BeginHeaderDrag(CPoint point) {
  const HSHBGROUP h = m_hDragWaitGroup;
  m_hDragWaitGroup = 0;
  m_bDragWaitExpired = FALSE;
  if (m_dwBarStyle & SHBS_HEADERDRAGIMAGE) {
    delete m_pDragImage;
    m_pDragImage = CreateGroupDragImage(h);
    if (m_pDragImage) {
      m_pDragImage->BeginDrag(0, m_ptDragHotSpot);
      CPoint screen = point;
      ClientToScreen(&screen);
      // With no window given, the drag image is placed in screen coordinates and may leave the
      // bar; hence the conversions here and in TrackHeaderDrag.
      CImageList::DragEnter(nullptr, screen);
    }
  }
  // Capture keeps the moves and the release coming to the bar while the cursor is outside it.
  SetCapture();
  m_hDraggedGroup = h;
  RepaintHeader(h);
  Notify(SHBN_DRAGGROUPCHANGED, h, -1, reinterpret_cast<LPARAM>(&m_ptDragHotSpot));
  TrackHeaderDrag(point);
}

void CWKShortcutBar::TrackHeaderDrag(CPoint point) {
  if (m_pDragImage) {
    CPoint screen = point;
    ClientToScreen(&screen);
    CImageList::DragMove(screen);
  }
  UINT code = 0;
  HSHBGROUP target = HitTest(point, &code);
  // The content area is no drop target, although HitTest may return a group for it.
  if (code == SHBHT_CONTENT) target = 0;
  if (code == SHBHT_NOWHERE) {
    // Off the headers, the dragged header's rectangle at the cursor picks the header it overlaps most.
    const CRect own = GetGroupHeaderRect(m_hDraggedGroup);
    CRect dragged = own;
    if (m_pDragImage) dragged = CRect(CPoint(point.x - m_ptDragHotSpot.x, point.y - m_ptDragHotSpot.y), own.Size());
    CRect client, inside;
    GetClientRect(&client);
    ::IntersectRect(&inside, &dragged, &m_rectContent);
    const bool in_client = ::IntersectRect(&inside, &dragged, &client) != 0;
    CRect in_content;
    const bool wholly_content = ::IntersectRect(&in_content, &dragged, &m_rectContent) && ::EqualRect(&in_content, &dragged);
    // Only a rectangle that touches the client area and does not lie wholly in the content can
    // pick a header.
    if (in_client && !wholly_content) {
      long best = 0;
      for (int order = 0; order < GetGroupCount(); ++order) {
        const HSHBGROUP h = FindGroupByOrder(order);
        CRect overlap;
        const CRect header = GetGroupHeaderRect(h);
        if (!::IntersectRect(&overlap, &dragged, &header)) continue;
        const long area = long(overlap.Width()) * overlap.Height();
        // The largest shared area wins, and on a tie the lower order. A header 100 wide that
        // covers 12 rows of one header and 8 of the next gives 1200 against 800, so the first is
        // the target.
        if (area > best) best = area, target = h;
      }
    }
  }
  if (target != m_hDropTargetGroup) {
    const HSHBGROUP old = m_hDropTargetGroup;
    m_hDropTargetGroup = target;
    RepaintHeader(old);
    RepaintHeader(target);
  }
  ::SetCursor(::LoadCursorA(nullptr, target && target != m_hDraggedGroup ? IDC_ARROW : IDC_NO));
}

void CWKShortcutBar::EndHeaderDrag() {
  if (m_pDragImage) {
    // DragLeave releases the window lock taken by DragEnter and hides the image; this has to
    // happen before the drag ends and the list is deleted.
    CImageList::DragLeave(nullptr);
    CImageList::EndDrag();
    delete m_pDragImage;
    m_pDragImage = nullptr;
  }
  const HSHBGROUP dragged = m_hDraggedGroup, target = m_hDropTargetGroup;
  // The state is cleared before the owner is told, so an owner that asks for the dragged group
  // while handling the notification finds none. The copies above serve the drop.
  m_hDraggedGroup = 0;
  m_hDropTargetGroup = 0;
  m_hPressedGroup = 0;
  Notify(SHBN_DRAGGROUPCHANGED, 0, -1, reinterpret_cast<LPARAM>(&m_ptDragHotSpot));
  // The owner can refuse the drop with a nonzero answer. A drop on the dragged header itself, or
  // on no target, asks nothing and changes nothing.
  if (target && target != dragged && !Notify(SHBN_DROPHEADER, dragged, -1, LPARAM(target))) {
    SetGroupOrder(dragged, GetGroupOrder(target));
    ShowContent(TRUE);
  }
  Invalidate(FALSE);
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
}

BOOL CWKShortcutBar::OnDragOver(SHBDropTargetAction* pAction) {
  if (m_dwBarStyle & SHBS_NODROP) return FALSE;
  if (Notify(SHBN_DRAGOVER, 0, -1, reinterpret_cast<LPARAM>(pAction))) return TRUE;
  // Unless the owner handles the drag, the bar accepts no data itself; headers only react by
  // expanding, so the drag can go on to their content.
  pAction->lResult = DROPEFFECT_NONE;
  UINT code = 0;
  const HSHBGROUP h = HitTest(CPoint(pAction->x, pAction->y), &code);
  if (code == SHBHT_HEADER && h != m_hExpandedGroup) {
    if (h != m_hHoverGroup) {
      m_hHoverGroup = h;
      // A drag waits a quarter of the usual delay, 200 ms with the default of 800, and does so
      // without SHBS_HOVEREXPAND. The tick checks the cursor again, so a drag that has moved on
      // expands nothing.
      SetTimer(kHoverExpandTimer, m_nHoverExpandDelay / 4);
    }
  }
  return TRUE;
}

BOOL CWKShortcutBar::OnDragLeave(SHBDropTargetAction* pAction) {
  if (m_dwBarStyle & SHBS_NODROP) return FALSE;
  if (Notify(SHBN_DRAGLEAVE, 0, -1, reinterpret_cast<LPARAM>(pAction))) return TRUE;
  KillTimer(kHoverExpandTimer);
  m_hHoverGroup = 0;
  return TRUE;
}

void CWKShortcutBar::ShowContextMenu(CPoint screen) {
  // A pending hover must not expand a group while the menu is open.
  KillTimer(kHoverExpandTimer);
  m_hHoverGroup = 0;
  CPoint client = screen;
  ScreenToClient(&client);
  UINT code = 0;
  HSHBGROUP h = HitTest(client, &code);
  if (code != SHBHT_HEADER) h = m_hExpandedGroup;
  // Kept for the delete and rename commands, which act on the group the menu was opened for, even
  // if it is not the expanded one.
  m_hMenuGroup = h;
  CMenu menu;
  menu.CreatePopupMenu();
  const bool edit_headers = m_dwBarStyle & SHBS_EDITHEADERS;
  if (edit_headers) menu.AppendMenu(MF_STRING, ID_SHB_NEWGROUP, GetCommandText(ID_SHB_NEWGROUP));
  if (h) {
    if (edit_headers) menu.AppendMenu(MF_SEPARATOR);
    // The check mark shows the expanded group's view, as the view commands also act on that group
    // and not on the one under the cursor.
    const bool large = GetGroupView(m_hExpandedGroup) == SHBVIEW_LARGEICON;
    menu.AppendMenu(MF_STRING | (large ? MF_CHECKED : 0), ID_SHB_LARGEICONS, GetCommandText(ID_SHB_LARGEICONS));
    menu.AppendMenu(MF_STRING | (large ? 0 : MF_CHECKED), ID_SHB_SMALLICONS, GetCommandText(ID_SHB_SMALLICONS));
    if (edit_headers) {
      menu.AppendMenu(MF_SEPARATOR);
      menu.AppendMenu(MF_STRING, ID_SHB_DELETEGROUP, GetCommandText(ID_SHB_DELETEGROUP));
      menu.AppendMenu(MF_STRING, ID_SHB_RENAMEGROUP, GetCommandText(ID_SHB_RENAMEGROUP));
    }
  }
  ShortcutBarMenuRecord record{&menu, this, h, screen};
  // The content window adds its own entries before the owner sees the menu, so the owner can
  // change or refuse the complete menu.
  if (code == SHBHT_CONTENT)
    if (CWnd* content = GetGroupChildWnd(m_hExpandedGroup))
      content->SendMessage(SHBM_ADDMENUENTRIES, 0, reinterpret_cast<LPARAM>(&record));
  if (Notify(SHBN_CONTEXTMENU, h, -1, reinterpret_cast<LPARAM>(&record)) || menu.GetMenuItemCount() == 0) return;
  // TPM_RETURNCMD returns the chosen id directly instead of sending WM_COMMAND; 0 means that the
  // menu was dismissed.
  const UINT chosen = UINT(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, this));
  if (chosen) OnContextCommand(chosen);
}

void CWKShortcutBar::OnContextCommand(UINT id) {
  switch (id) {
    case ID_SHB_LARGEICONS:
    case ID_SHB_SMALLICONS:
      if (m_hExpandedGroup) SetGroupView(m_hExpandedGroup, id == ID_SHB_LARGEICONS ? SHBVIEW_LARGEICON : SHBVIEW_SMALLICON);
      break;
    case ID_SHB_NEWGROUP: {
      _tagSHB_GROUPINFO info;
      info.mask = SHBGIF_TEXT;
      // The new group starts with an empty text and goes straight into header editing to be named.
      if (HSHBGROUP h = InsertGroup(&info)) EditGroupHeader(h);
      break;
    }
    case ID_SHB_DELETEGROUP:
      DeleteGroup(m_hMenuGroup);
      break;
    case ID_SHB_RENAMEGROUP:
      EditGroupHeader(m_hMenuGroup);
      break;
    case ID_SHB_DELETEITEM:
    case ID_SHB_RENAMEITEM: {
      const _tagSHB_GROUPINFO* g = Group(m_hExpandedGroup);
      CWKSHBListCtrl* list = GetGroupListCtrl(m_hExpandedGroup);
      // A group that shows a window given by the caller has no list items to delete or rename.
      if (!g || g->hwndChild || !list || !list->m_hWnd) break;
      // The item may have stopped being hot by the time the command arrives; the last hot item
      // then stands in for it.
      const int item = list->GetHotItem() >= 0 ? list->GetHotItem() : list->GetLastHotItem();
      if (item < 0) break;
      if (id == ID_SHB_DELETEITEM) {
        list->DeleteItem(item);
      } else {
        list->EnsureVisible(item, FALSE);
        EditItemLabel(m_hExpandedGroup, item);
      }
      break;
    }
  }
}

CWKSHBEdit* CWKShortcutBar::EditGroupHeader(HSHBGROUP hGroup) {
  if (!(m_dwBarStyle & SHBS_EDITHEADERS) || !Group(hGroup)) return nullptr;
  // A running edit is finished first, keeping its text. This must come before m_hEditedGroup
  // changes, or the old text would go to the new group.
  if (m_edit.IsEditing()) m_edit.FinishEdit(TRUE);
  CString text = GetGroupText(hGroup);
  if (Notify(SHBN_BEGINHEADEREDIT, hGroup, -1, reinterpret_cast<LPARAM>(LPCSTR(text)))) return nullptr;
  CRect client, place;
  GetClientRect(&client);
  const CRect header = GetGroupHeaderRect(hGroup);
  // A header that lies wholly outside the client area offers no place for the edit control.
  if (!::IntersectRect(&place, &header, &client)) return nullptr;
  LOGFONTA lf;
  GetGroupHeaderTextFont(hGroup, &lf);
  CFont font;
  font.CreateFontIndirect(&lf);
  InPlaceEditInfo info;
  info.mask = IPE_TEXT | IPE_DISPLAYRECT | IPE_BOUNDRECT | IPE_STYLE | IPE_SELECTION | IPE_FONT;
  info.pszText = text;
  info.rcDisplay = place;
  info.rcBound = place;
  info.dwStyle = WS_BORDER | ES_AUTOHSCROLL;
  info.nSelStart = 0;
  info.nSelEnd = -1;
  info.pFont = &font;
  // Set before the start, so that an end notification finds its group, and taken back if the edit
  // cannot start.
  m_hEditedGroup = hGroup;
  if (!m_edit.StartEdit(&info)) {
    m_hEditedGroup = 0;
    return nullptr;
  }
  return &m_edit;
}

CWKSHBEdit* CWKShortcutBar::EditItemLabel(HSHBGROUP hGroup, int nItem) {
  if (!(m_dwBarStyle & SHBS_EDITITEMS)) return nullptr;
  CWKSHBListCtrl* list = GetGroupListCtrl(hGroup);
  return list && list->m_hWnd ? list->EditLabel(nItem) : nullptr;
}

void CWKShortcutBar::OnHeaderEditEnded(BOOL keep) {
  const HSHBGROUP h = m_hEditedGroup;
  m_hEditedGroup = 0;
  // The group may have been deleted while its header was being edited.
  if (!Group(h)) return;
  if (!keep) {
    const CString old = GetGroupText(h);
    // A cancelled edit is reported too, with the unchanged text, so the owner sees an end for the
    // edit it was told of. The answer does not matter here.
    Notify(SHBN_ENDHEADEREDIT, h, -1, reinterpret_cast<LPARAM>(LPCSTR(old)));
    return;
  }
  CString edited;
  m_edit.GetWindowText(edited);
  if (!Notify(SHBN_ENDHEADEREDIT, h, -1, reinterpret_cast<LPARAM>(LPCSTR(edited)))) {
    SetGroupText(h, edited);
    RepaintHeader(h);
  }
}

void CWKShortcutBar::OnToolTipText(NMHDR* pNotify, bool wide) {
  ShortcutBarTipRecord record{};
  // The tool's id is the group handle that OnToolHitTest stored. The record starts zeroed, so an
  // owner that fills in nothing leaves an empty text.
  Notify(SHBN_GETHEADERTIP, HSHBGROUP(pNotify->idFrom), -1, reinterpret_cast<LPARAM>(&record));
  FillTipText(pNotify, record, wide);
}

void CWKShortcutBar::FillTipText(NMHDR* pNotify, const ShortcutBarTipRecord& record, bool wide) {
  const char* text = record.pszText ? record.pszText : record.szText;
  if (wide) {
    // The wide request: the same fields with a buffer of 80 two-byte characters.
    struct WideTip {
      NMHDR hdr;
      LPWSTR lpszText;
      WCHAR szText[80];
      HINSTANCE hinst;
    };
    auto* info = reinterpret_cast<WideTip*>(pNotify);
    // At most 80 characters with the terminator, as the narrow form.
    std::vector<WCHAR> all(size_t(std::max(1, ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0))));
    ::MultiByteToWideChar(CP_ACP, 0, text, -1, all.data(), int(all.size()));
    // A text of 100 characters gives a size of 101, so 79 are copied and the zero goes to index
    // 79, the last of the 80.
    const size_t n = std::min<size_t>(all.size() - 1, 79);
    std::copy(all.begin(), all.begin() + long(n), info->szText);
    info->szText[n] = 0;
    info->lpszText = info->szText;
    info->hinst = record.hInstance;
    return;
  }
  auto* info = reinterpret_cast<NMTTDISPINFOA*>(pNotify);
  strncpy(info->szText, text, sizeof info->szText - 1);
  // strncpy writes no terminator when the text fills the space it was given.
  info->szText[sizeof info->szText - 1] = 0;
  info->lpszText = info->szText;
  info->hinst = record.hInstance;
}

INT_PTR CWKShortcutBar::OnToolHitTest(CPoint point, TOOLINFOA* pTI) const {
  if (!(m_dwBarStyle & SHBS_INFOTIP)) return -1;
  UINT code = 0;
  const HSHBGROUP h = HitTest(point, &code);
  if (code != SHBHT_HEADER || !pTI) return -1;
  pTI->hwnd = m_hWnd;
  pTI->uId = UINT_PTR(h);
  pTI->rect = GetGroupHeaderRect(h);
  // The text is fetched only when the tip is about to show, by the request that ends in
  // OnToolTipText.
  pTI->lpszText = LPSTR_TEXTCALLBACK;
  return INT_PTR(h);
}

// Offers a command to the parent, the bar itself, the expanded group's content window and last the
// application, until one handles it. A parent or content window that is itself a shortcut bar is
// passed over, as two nested bars would otherwise send the command back and forth without end.
BOOL CWKShortcutBar::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  CWnd* parent = GetParent();
  if (parent && !parent->IsKindOf(RUNTIME_CLASS(CWKShortcutBar)) && parent->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
    return TRUE;
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CWnd* content = GetGroupChildWnd(m_hExpandedGroup);
  if (content && !content->IsKindOf(RUNTIME_CLASS(CWKShortcutBar)) && content->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
    return TRUE;
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
