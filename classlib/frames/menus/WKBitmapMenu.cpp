/*
 * Turns menus into owner-draw menus that a skin measures and paints, and lets the user customise
 * them. The organizer's PrepareMenu gives each plain item a CWKItemInfo record, stored as the
 * item's data, and sets the menu's column widths; MeasureItem and DrawItem later work from that
 * record and those widths. Customising commands ask the owner through Notify first, then change
 * the menu and call Refresh, which prepares the new items and lays the popup window out again.
 * Organizers are found by main window handle, and without one, items added later stay plain.
 */
#include "classlib/frames/menus/WKBitmapMenu.h"

#include <algorithm>
#include <cstring>

#include "classlib/controls/ClassLibResources.h"
#include "classlib/frames/menus/WKBitmapMenuWnd.h"
#include "classlib/frames/skins/WKSkin.h"
#include "classlib/frames/skins/WKSkinnedApp.h"
#include "classlib/frames/toolbar/WKCoolToolBar.h"

namespace {

// Main frame window to its organizer; the organizers add and remove themselves.
CMap<HWND, HWND, CWKBitmapMenuOrganizer*, CWKBitmapMenuOrganizer*>& Organizers() {
  // The map is allocated once and not freed, so it is still there for organizers destroyed while
  // the process shuts down.
  static auto* map = new CMap<HWND, HWND, CWKBitmapMenuOrganizer*, CWKBitmapMenuOrganizer*>(10);
  return *map;
}

// The menu being tracked on this thread; TrackPopupMenu sets it and puts the previous one back, so
// nested tracking works.
thread_local CWKBitmapMenu* t_pTracking = nullptr;

// The application's main window, when there is one.
CWnd* MainWnd() {
  CWinApp* app = AfxGetApp();
  return app ? app->m_pMainWnd : nullptr;
}

// The id is compared unmasked: 0xFFFF is a separator, while 0xFFFFFFFF is not and counts as a
// submenu in IsPopupItem.
bool IsSeparatorId(UINT nID) { return nID == 0 || nID == 0xFFFF; }

// The heights of a plain menu's items, which are not measured through the skin.
constexpr UINT kPlainCommandHeight = 17;
constexpr UINT kPlainSeparatorHeight = 8;

// Reads an item by position. The structure starts zeroed, so a position that cannot be read looks
// like id 0 with no submenu and no record. The text is fetched only when a buffer is passed.
MENUITEMINFOA QueryItem(HMENU hMenu, int nPos, char* pszText = nullptr, UINT cch = 0) {
  MENUITEMINFOA mi = {};
  mi.cbSize = sizeof(mi);
  mi.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA | (pszText ? MIIM_STRING : 0);
  mi.dwTypeData = pszText;
  mi.cch = cch;
  ::GetMenuItemInfoA(hMenu, static_cast<UINT>(nPos), TRUE, &mi);
  return mi;
}

// The id an owner-draw record carries: a submenu item's is its submenu handle.
UINT DrawId(const MENUITEMINFOA& mi) {
  // IsPopupItem cuts submenu handles to 32 bits in the same way before comparing, so the two must
  // change together.
  return mi.hSubMenu ? static_cast<UINT>(reinterpret_cast<uintptr_t>(mi.hSubMenu)) : mi.wID;
}

}  // namespace

// ---- Popup window stack -------------------------------------------------------------------
CWKPopupWndStack::~CWKPopupWndStack() {
  while (!IsEmpty()) delete RemoveHead();
}

// The stack keeps ownership of the entry returned; its destructor deletes those still in the list.
WKPOPUPWND* CWKPopupWndStack::Find(HWND hWnd) const {
  for (POSITION pos = GetHeadPosition(); pos;) {
    auto* p = static_cast<WKPOPUPWND*>(const_cast<CWKPopupWndStack*>(this)->CPtrList::GetNext(pos));
    if (p->hWnd == hWnd) return p;
  }
  return nullptr;
}

// ---- Construction ---------------------------------------------------------------------------
CWKBitmapMenu::CWKBitmapMenu() { CWKBitmapMenuPopupWnd::RegisterMenuWindowClass(AfxGetInstanceHandle()); }

// The menu owns its item records and its handle. The organizer detaches the handle before it
// deletes a converted menu, and DestroyMenu then has nothing to destroy.
CWKBitmapMenu::~CWKBitmapMenu() {
  while (!m_listItems.IsEmpty()) delete m_listItems.RemoveHead();
  m_mapMnemonics.RemoveAll();
  // The fallback Classic skin is shared by every menu of the process and stays with it.
  m_dropTarget.Revoke();
  if (m_toolTip.m_hWnd) m_toolTip.DestroyWindow();
  if (t_pTracking == this) t_pTracking = nullptr;
  DestroyMenu();
}

// The skin is looked up on each call and not kept, so a change of the application's skin takes
// effect with the next measure or draw.
CWKMenuSkin* CWKBitmapMenu::GetMenuSkin() {
  if (auto* app = dynamic_cast<CWKSkinnedApp*>(AfxGetApp()))
    if (CWKSkin* skin = app->GetCurrentSkin()) return skin->GetMenuSkin();
  static CWKMenuSkinClassic* fallback = new CWKMenuSkinClassic;
  return fallback;
}

// A null handle stands for the application's main window. The result is null when there is no such
// window or no organizer registered for it, and callers have to allow for that.
CWKBitmapMenuOrganizer* CWKBitmapMenu::GetOrganizer(HWND hMainWnd) {
  if (!hMainWnd) {
    CWnd* main = MainWnd();
    hMainWnd = main ? main->m_hWnd : nullptr;
  }
  CWKBitmapMenuOrganizer* org = nullptr;
  return hMainWnd && Organizers().Lookup(hMainWnd, org) ? org : nullptr;
}

// Only the permanent handle map is searched, so a menu without a lasting C++ object gives null
// rather than a temporary CMenu.
CWKBitmapMenu* CWKBitmapMenu::FromHandleBitmap(HMENU hMenu) {
  return dynamic_cast<CWKBitmapMenu*>(CMenu::FromHandlePermanent(hMenu));
}

CWKBitmapMenu* CWKBitmapMenu::GetTrackingMenu() { return t_pTracking; }

UINT CWKBitmapMenu::OwnerDrawItem(HMENU hMenu, int nPos, ULONG_PTR* pData) {
  MENUITEMINFOA mi = QueryItem(hMenu, nPos);
  *pData = mi.dwItemData;
  return DrawId(mi);
}

// The record lives as long as this menu. Items hold its bare address as their data, so it must not
// be freed while the menu is in use.
CWKItemInfo* CWKBitmapMenu::AddItemInfo(const CString& strText, MenuItemImage* pImage) {
  auto* info = new CWKItemInfo;
  info->m_strText = strText;
  info->m_pImage = pImage;
  m_listItems.AddTail(info);
  return info;
}

CWKSHBDropSource* CWKBitmapMenu::GetDropSource(CWnd* pOwner) {
  m_dropSource.m_pOwner = pOwner;
  return &m_dropSource;
}

void CWKBitmapMenu::BeginDragItem(int) { m_bDrag = FALSE; }

// ---- Skin forwarding ------------------------------------------------------------------------
void CWKBitmapMenu::DistributeSpace(UINT nState, MenuItemImage* pImage, const CRect& rcItem, CRect* pButton,
                                    CRect* pImageRect, CRect* pText, CRect* pShortcut) {
  // A skin can serve many menus, so this and the drawing calls below pass the menu along for its
  // own widths and state.
  GetMenuSkin()->DistributeSpace(nState, pImage, rcItem, pButton, pImageRect, pText, pShortcut, this);
}
void CWKBitmapMenu::DrawBackground(CDC* pDC, UINT nState, MenuItemImage* pImage, const CRect& rcItem, const CRect& rcButton) {
  GetMenuSkin()->DrawBackground(pDC, nState, pImage, rcItem, rcButton, this);
}
void CWKBitmapMenu::DrawButton(CDC* pDC, UINT nState, MenuItemImage* pImage, const CRect& rcButton) {
  GetMenuSkin()->DrawButton(pDC, nState, pImage, rcButton, this);
}
void CWKBitmapMenu::DrawImage(CDC* pDC, UINT nState, MenuItemImage* pImage, const CRect& rcImage) {
  GetMenuSkin()->DrawImage(pDC, nState, pImage, rcImage, this);
}
void CWKBitmapMenu::DrawText(CDC* pDC, UINT nState, const CString& strText, const CRect& rcText, const CRect& rcShortcut) {
  GetMenuSkin()->DrawText(pDC, nState, strText, rcText, rcShortcut, this);
}
void CWKBitmapMenu::DrawSeparator(CDC* pDC, const CRect& rcItem) { GetMenuSkin()->DrawSeparator(pDC, rcItem, this); }
void CWKBitmapMenu::DrawCustomizeFrame(CDC* pDC, const CRect& rcItem) { GetMenuSkin()->DrawCustomizeFrame(pDC, rcItem, this); }
void CWKBitmapMenu::DrawInsertMark(CDC* pDC, const CRect& rcItem, BOOL bBefore) {
  GetMenuSkin()->DrawInsertMark(pDC, rcItem, bBefore, this);
}
void CWKBitmapMenu::DrawSubmenuItem(CDC* pDC, UINT nState, const CString& strText, MenuItemImage* pImage, const CRect* pRects) {
  GetMenuSkin()->DrawSubmenuItem(pDC, nState, strText, pImage, pRects, this);
}
void CWKBitmapMenu::DrawExpansionItem(CDC* pDC, const CRect& rcItem, UINT nState) {
  GetMenuSkin()->DrawExpansionItem(pDC, rcItem, nState, this);
}

// ---- Measuring ------------------------------------------------------------------------------
void CWKBitmapMenu::MeasureItem(LPMEASUREITEMSTRUCT lpMIS) {
  const int* m = GetMenuSkin()->GetMetrics();
  auto* info = reinterpret_cast<CWKItemInfo*>(lpMIS->itemData);
  // For an item without a record the fields can stay as they came in, so callers preset them:
  // MeasureHeight with -1, CalcMenuSize with 0.
  if (!info) {
    // Only a submenu item without a record gets a height; its width stays.
    if (IsPopupItem(lpMIS->itemID)) lpMIS->itemHeight = m[5] + m_nTextHeight;
    return;
  }
  // Each item gets the full width of all columns, separators included; the gap m[3] counts only
  // when some item has a shortcut.
  lpMIS->itemWidth = m_nTextColumnWidth + m[4] + m[2] + m_nImageColumnWidth + m[0] + m_nShortcutColumnWidth +
                     (m_nShortcutColumnWidth ? m[3] : 0);
  if (IsSeparatorId(lpMIS->itemID)) {
    lpMIS->itemHeight = m[7];
    return;
  }
  CSize img = CWKMenuSkin::ImageSize(info->m_pImage);
  int imageHeight = img.cy ? img.cy + 2 : 0;
  // The taller of text and image decides. A 16 pixel high image counts as 18 here, plus its own
  // padding m[6].
  lpMIS->itemHeight = std::max(m[5] + m_nTextHeight, m[6] + imageHeight);
  if ((lpMIS->itemID & 0xFFFF) == ID_WKMENU_EXPANSION) GetMenuSkin()->MeasureExpansionItem(&lpMIS->itemHeight, this);
}

UINT CWKBitmapMenu::MeasureHeight(int nPos) {
  MEASUREITEMSTRUCT ms = {};
  ms.CtlType = ODT_MENU;
  ms.itemID = OwnerDrawItem(m_hMenu, nPos, &ms.itemData);
  // The value -1 marks a field that MeasureItem did not set; an item left that way counts as
  // having no height.
  ms.itemWidth = static_cast<UINT>(-1);
  ms.itemHeight = static_cast<UINT>(-1);
  MeasureItem(&ms);
  return ms.itemHeight == static_cast<UINT>(-1) ? 0 : ms.itemHeight;
}

int CWKBitmapMenu::HitTestItem(CPoint pt, BOOL* pUpperHalf) {
  int count = ::GetMenuItemCount(m_hMenu);
  int bottom = 0;
  for (int i = 0; i < count; ++i) {
    int height = static_cast<int>(MeasureHeight(i));
    bottom += height;
    if (bottom >= pt.y) {
      if (pUpperHalf) *pUpperHalf = pt.y <= bottom - height / 2;
      return i;
    }
  }
  return -1;
}

CSize CWKBitmapMenu::CalcMenuSize() {
  int count = ::GetMenuItemCount(m_hMenu);
  // A plain menu (the menu bar sizes its ordinary submenus here too) has no item records, so
  // measuring gives its items no height; they count as the platform draws them.
  const bool plain = !FromHandleBitmap(m_hMenu);
  int width = 0, height = 0;
  for (int i = 0; i < count; ++i) {
    MEASUREITEMSTRUCT ms = {};
    ms.CtlType = ODT_MENU;
    ms.itemID = OwnerDrawItem(m_hMenu, i, &ms.itemData);
    MeasureItem(&ms);
    // A submenu item may already have a height from MeasureItem even without a record, and then
    // keeps it.
    if (plain && ms.itemHeight == 0) {
      const bool separator = (QueryItem(m_hMenu, i).fType & MFT_SEPARATOR) || IsSeparatorId(ms.itemID);
      ms.itemHeight = separator ? kPlainSeparatorHeight : kPlainCommandHeight;
    }
    width = std::max<int>(width, static_cast<int>(ms.itemWidth));
    height += static_cast<int>(ms.itemHeight);
  }
  // Three plain commands and a separator without records give 3 * 17 + 8 + 6 = 65 in height and,
  // as no width was measured, 18 in width.
  return CSize(width + 18, height + 6);
}

// Takes the button in screen coordinates and keeps the menu on the button's monitor. pDirection
// tells where the menu opens: 1 below, 8 above, 2 to the right, 4 to the left. TrackPopupMenu
// passes it on to the shadow window.
CPoint CWKBitmapMenu::CalcPopupPosition(const CRect& rcButton, DWORD dwBarStyle, UINT* pFlags, int* pDirection) {
  MONITORINFO mi = {};
  mi.cbSize = sizeof(mi);
  ::GetMonitorInfoA(::MonitorFromRect(&rcButton, MONITOR_DEFAULTTONEAREST), &mi);
  const CRect mon = mi.rcMonitor;
  CSize size = CalcMenuSize();
  CPoint pt;
  *pFlags = 0;
  if (dwBarStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) {
    pt.x = std::max<int>(rcButton.left, mon.left);
    // With the monitor ending at 1920, a 200 wide menu for a button at 1800 moves left to 1720.
    if (pt.x + size.cx > mon.right) pt.x = mon.right - size.cx;
    if (rcButton.bottom + size.cy < mon.bottom) {
      pt.y = rcButton.bottom - 1;
      *pDirection = 1;
    } else {
      // With TPM_BOTTOMALIGN this is the menu's bottom edge. A button ending at 1000 on a monitor
      // ending at 1080 has no room for a menu 100 high, so it opens upwards and overlaps the
      // button by one pixel.
      pt.y = rcButton.top + 1;
      *pFlags |= TPM_BOTTOMALIGN;
      *pDirection = 8;
    }
  } else {
    if (rcButton.right + size.cx < mon.right) {
      pt.x = rcButton.right;
      *pDirection = 2;
    } else {
      // With TPM_RIGHTALIGN this is the menu's right edge, so the menu ends where the button
      // begins.
      pt.x = rcButton.left;
      *pFlags |= TPM_RIGHTALIGN;
      *pDirection = 4;
    }
    pt.y = std::max<int>(rcButton.top + 1, mon.top);
    // A menu 300 high starting at 900 on a monitor ending at 1080 moves up to 779.
    if (pt.y + size.cy > mon.bottom) pt.y = mon.bottom - size.cy - 1;
  }
  return pt;
}

// ---- Drawing --------------------------------------------------------------------------------
UINT CWKBitmapMenu::ItemState(int nPos, UINT nState) {
  // Adds the hidden flags, but only while the organizer marks hidden items. The first and last
  // flags frame a run between visible neighbours: with items 2 to 4 hidden among 0 to 6, item 2
  // gets first, item 4 gets last and item 3 neither; a lone hidden item gets both. At the menu's
  // own top or bottom there is no neighbour and no such flag.
  CWKBitmapMenuOrganizer* org = GetOrganizer();
  if (!org || !org->m_bMarkHidden || nPos < 0) return nState;
  auto hidden = [&](int pos) {
    MENUITEMINFOA mi = QueryItem(m_hMenu, pos);
    return org->IsHidden(mi.wID, mi.hSubMenu) != FALSE;
  };
  if (!hidden(nPos)) return nState;
  nState |= WKMIS_HIDDEN;
  if (nPos > 0 && !hidden(nPos - 1)) nState |= WKMIS_HIDDEN_FIRST;
  if (nPos < ::GetMenuItemCount(m_hMenu) - 1 && !hidden(nPos + 1)) nState |= WKMIS_HIDDEN_LAST;
  return nState;
}

void CWKBitmapMenu::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
  CRect rcItem = lpDIS->rcItem;
  CDC dc;
  // The DC belongs to the caller. It is detached at the end, because the CDC destructor would
  // otherwise delete it.
  dc.Attach(lpDIS->hDC);
  auto* info = reinterpret_cast<CWKItemInfo*>(lpDIS->itemData);
  CString text = info ? info->m_strText : CString();
  MenuItemImage* image = info ? info->m_pImage : nullptr;
  UINT id = lpDIS->itemID;
  CRect rects[5] = {rcItem, {}, {}, {}, {}};  // item, button, image, text, shortcut
  if (!IsSeparatorId(id)) DistributeSpace(lpDIS->itemState, image, rcItem, &rects[1], &rects[2], &rects[3], &rects[4]);
  // The draw structure carries an id but no position, and ids can repeat, as with separators. The
  // position is found from the item's centre, which relies on rcItem matching the heights
  // MeasureItem gives.
  int pos = HitTestItem(CPoint(rcItem.CenterPoint().x, rcItem.CenterPoint().y));
  UINT state = ItemState(pos, lpDIS->itemState);
  if (IsSeparatorId(id)) {
    DrawSeparator(&dc, rcItem);
  } else if (!IsPopupItem(id)) {
    DrawBackground(&dc, state, image, rcItem, rects[1]);
    DrawButton(&dc, state, image, rects[1]);
    DrawImage(&dc, state, image, rects[2]);
    if ((id & 0xFFFF) == ID_WKMENU_EXPANSION) DrawExpansionItem(&dc, rcItem, state);
    else DrawText(&dc, state, text, rects[3], rects[4]);
  } else {
    DrawSubmenuItem(&dc, state, text, image, rects);
  }
  if (m_nCustomizeItem != -1 && GetMenuItemID(m_nCustomizeItem) == id && pos == m_nCustomizeItem)
    DrawCustomizeFrame(&dc, rcItem);
  if (m_nInsertMark != -1) {
    int count = ::GetMenuItemCount(m_hMenu);
    // A mark equal to the item count means after the last item: with 5 items, mark 5 is drawn on
    // item 4 at its far side, while mark 2 is drawn before item 2.
    int mark = m_nInsertMark == count ? m_nInsertMark - 1 : m_nInsertMark;
    if (mark == pos) DrawInsertMark(&dc, rcItem, m_nInsertMark != count);
  }
  dc.Detach();
}

BOOL CWKBitmapMenu::IsPopupItem(UINT nID) {
  // This is the id GetMenuItemID reports for a submenu item.
  if (nID == static_cast<UINT>(-1)) return TRUE;
  // A submenu item's owner-draw id is its submenu handle.
  int count = ::GetMenuItemCount(m_hMenu);
  for (int i = 0; i < count; ++i) {
    HMENU sub = ::GetSubMenu(m_hMenu, i);
    if (sub && static_cast<UINT>(reinterpret_cast<uintptr_t>(sub)) == nID) return TRUE;
  }
  return FALSE;
}

// ---- Customisation --------------------------------------------------------------------------
LRESULT CWKBitmapMenu::Notify(DWORD dwCommand) {
  // Sends the command to the customising owner, or to the main window if none is set. A nonzero
  // answer means the owner dealt with it, and the editing methods below then leave the menu alone.
  // Without a window to ask the result is 0, so the default action goes ahead.
  CWnd* owner = m_pCustomizeOwner ? m_pCustomizeOwner : MainWnd();
  if (!owner || !owner->m_hWnd) return 0;
  WKMENUCUSTOMIZE n = {};
  n.hdr.hwndFrom = m_pPopupWnd ? m_pPopupWnd->m_hWnd : nullptr;
  n.hdr.idFrom = static_cast<UINT_PTR>(owner->GetDlgCtrlID());
  n.hdr.code = WM_WKMENU_CUSTOMIZE;
  n.dwCommand = dwCommand;
  return owner->SendMessage(WM_NOTIFY, n.hdr.idFrom, reinterpret_cast<LPARAM>(&n));
}

void CWKBitmapMenu::RepaintItem(int nPos) {
  // Negative positions are ignored here, so callers can pass an unset selection or mark.
  if (m_pPopupWnd && m_pPopupWnd->m_hWnd && nPos >= 0) m_pPopupWnd->RepaintItem(nPos);
}

int CWKBitmapMenu::SelectCustomizeItem(int nPos) {
  int old = m_nCustomizeItem;
  m_nCustomizeItem = nPos;
  if (m_pPopupWnd) {
    if (old != nPos) {
      RepaintItem(old);
      RepaintItem(nPos);
    }
    // The owner is told even when the same item is selected again, but only while the menu has a
    // popup window.
    Notify(WKMENU_SELCHANGED);
  }
  return old;
}

int CWKBitmapMenu::SetInsertMark(int nPos) {
  int old = m_nInsertMark;
  // Dragging within the same place ends here, without repainting or notifying again.
  if (old == nPos) return old;
  m_nInsertMark = nPos;
  if (m_pPopupWnd) {
    int count = ::GetMenuItemCount(m_hMenu);
    for (int mark : {old, nPos}) {
      if (mark < 0) continue;
      if (mark >= count) RepaintItem(count - 1);
      else RepaintItem(mark);
      // A mark lies between two items, so both are repainted: for mark 2, items 2 and 1. The old
      // mark gets the same treatment, which erases it.
      RepaintItem(mark - 1);
    }
  }
  Notify(WKMENU_INSERTMARK);
  return old;
}

void CWKBitmapMenu::Refresh() {
  // Preparing comes first: it gives newly inserted items their records and updates the column
  // widths that the new layout is measured from.
  if (CWKBitmapMenuOrganizer* org = GetOrganizer()) org->PrepareMenu(this, FALSE);
  if (m_pPopupWnd && m_pPopupWnd->m_hWnd) m_pPopupWnd->RecalcLayout();
}

// Offers the customising commands for one item. Returns 0 when the item has none to offer, and 1
// once the popup has been dealt with, even if nothing was chosen.
int CWKBitmapMenu::ShowCustomizeMenu(int nPos, CPoint ptScreen) {
  char text[301] = {};
  MENUITEMINFOA mi = QueryItem(m_hMenu, nPos, text, sizeof(text));
  // The recent-file commands and the frame's own commands offer nothing.
  if (mi.wID >= 57616 && mi.wID < 57632) return 0;
  if (mi.wID >= 0xFF00 && !mi.hSubMenu) return 0;
  bool separator = (mi.fType & MFT_SEPARATOR) != 0;
  int count = ::GetMenuItemCount(m_hMenu);
  auto isSeparatorAt = [&](int pos) { return (QueryItem(m_hMenu, pos).fType & MFT_SEPARATOR) != 0; };
  using vx::classlib::LoadLibraryText;
  CMenu popup;
  popup.CreatePopupMenu();
  popup.AppendMenu(MF_STRING, WKMENU_DELETE, LoadLibraryText(IDS_WKMENU_DELETE));
  if (!separator) {
    popup.AppendMenu(MF_SEPARATOR);
    popup.AppendMenu(MF_STRING, WKMENU_COMMAND, LoadLibraryText(IDS_WKMENU_COMMAND));
    popup.AppendMenu(MF_SEPARATOR);
    CWKBitmapMenuOrganizer* org = GetOrganizer();
    if (org && org->m_bMarkHidden) {
      bool hidden = org->IsHidden(mi.wID, mi.hSubMenu);
      // The check mark is on while the item is not hidden.
      popup.AppendMenu(MF_STRING | (hidden ? 0 : MF_CHECKED), WKMENU_TOGGLEHIDDEN, LoadLibraryText(IDS_WKMENU_HIDDEN));
      popup.AppendMenu(MF_SEPARATOR);
    }
    // The separator entries are grayed at the menu's edge and next to an existing separator, so
    // they cannot produce a leading, trailing or doubled one.
    bool firstOrAfterSep = nPos == 0 || isSeparatorAt(nPos - 1);
    bool lastOrBeforeSep = nPos == count - 1 || isSeparatorAt(nPos + 1);
    popup.AppendMenu(MF_STRING | (firstOrAfterSep ? MF_GRAYED : 0), WKMENU_SEPARATORBEFORE,
                     LoadLibraryText(IDS_WKMENU_SEPARATORBEFORE));
    popup.AppendMenu(MF_STRING | (lastOrBeforeSep ? MF_GRAYED : 0), WKMENU_SEPARATORAFTER,
                     LoadLibraryText(IDS_WKMENU_SEPARATORAFTER));
  }
  CWnd* owner = m_pPopupWnd && m_pPopupWnd->m_hWnd ? static_cast<CWnd*>(m_pPopupWnd) : MainWnd();
  // The entries' states are the menu's own: no command update may enable or gray them.
  if (owner) {
    // TPM_RETURNCMD makes the call return the chosen id, or 0 when the popup was dismissed; the
    // choice is then sent on as an ordinary command.
    UINT cmd = static_cast<UINT>(
        popup.TrackPopupMenu(TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, ptScreen.x, ptScreen.y, owner));
    if (cmd) owner->SendMessage(WM_COMMAND, cmd);
  }
  return 1;
}

void CWKBitmapMenu::DeleteSelectedItem() {
  if (Notify(WKMENU_DELETE)) return;
  if (m_nCustomizeItem < 0) return;
  DeleteMenu(static_cast<UINT>(m_nCustomizeItem), MF_BYPOSITION);
  // The next item has moved into this position, so the selection is cleared before the repaint or
  // the frame would land on it.
  m_nCustomizeItem = -1;
  Refresh();
}

void CWKBitmapMenu::OnCustomizeCommand() { Notify(WKMENU_COMMAND); }

void CWKBitmapMenu::InsertSeparatorBefore() {
  if (Notify(WKMENU_SEPARATORBEFORE)) return;
  if (m_nCustomizeItem < 0) return;
  InsertMenu(static_cast<UINT>(m_nCustomizeItem), MF_BYPOSITION | MF_SEPARATOR);
  Refresh();
  // The selected item moved down by one: with item 3 selected, the separator takes position 3 and
  // the selection follows to 4.
  SelectCustomizeItem(m_nCustomizeItem + 1);
}

void CWKBitmapMenu::InsertSeparatorAfter() {
  if (Notify(WKMENU_SEPARATORAFTER)) return;
  if (m_nCustomizeItem < 0) return;
  InsertMenu(static_cast<UINT>(m_nCustomizeItem + 1), MF_BYPOSITION | MF_SEPARATOR);
  Refresh();
}

void CWKBitmapMenu::ToggleItemHidden() {
  if (Notify(WKMENU_TOGGLEHIDDEN)) return;
  CWKBitmapMenuOrganizer* org = GetOrganizer();
  if (!org || m_nCustomizeItem < 0) return;
  MENUITEMINFOA mi = QueryItem(m_hMenu, m_nCustomizeItem);
  bool hidden = org->IsHidden(mi.wID, mi.hSubMenu);
  // Submenus are remembered by handle and commands by id, matching what IsHidden looks up.
  if (mi.hSubMenu) hidden ? org->ShowSubmenu(mi.hSubMenu) : org->HideSubmenu(mi.hSubMenu);
  else hidden ? org->ShowCommand(mi.wID) : org->HideCommand(mi.wID);
  Refresh();
}

// ---- Drop -----------------------------------------------------------------------------------
DROPEFFECT CWKBitmapMenu::OnDragEnter(SHBDropTargetAction* pAction) {
  if (!IsCustomizable()) return DROPEFFECT_NONE;
  m_bDragOver = TRUE;
  return OnDragOver(pAction);
}

DROPEFFECT CWKBitmapMenu::OnDragOver(SHBDropTargetAction* pAction) {
  // The action's own effect is cleared in either case; the answer is the return value, where 1
  // equals DROPEFFECT_COPY.
  pAction->dropEffect = DROPEFFECT_NONE;
  return IsCustomizable() ? 1 : 0;
}

void CWKBitmapMenu::OnDragLeave(SHBDropTargetAction*) {
  m_bDragOver = FALSE;
  // Clearing the mark also repaints the items beside it and notifies the owner.
  SetInsertMark(-1);
}

BOOL CWKBitmapMenu::OnDrop(SHBDropTargetAction* pAction) {
  m_bDragOver = FALSE;
  pAction->dropEffect = DROPEFFECT_NONE;
  return IsCustomizable() ? 1 : 0;
}

// ---- Dropped item stream --------------------------------------------------------------------
BOOL CWKBitmapMenu::InsertItemsFromData(const BYTE*& pData, const BYTE* pEnd, HMENU hMenu, int nPos) {
  // Reads one menu level per call and calls itself for submenus. pData is shared by reference, so
  // the outer level goes on right after the nested items. The result is FALSE when the bytes end
  // before the level does; items inserted until then stay in the menu.
  CWKBitmapMenuOrganizer* org = GetOrganizer();
  BOOL whole = TRUE;
  for (;;) {
    // id, NUL-terminated text, 5 skipped bytes, kind.
    if (pEnd - pData < 4) {
      whole = FALSE;
      break;
    }
    int32_t id;
    memcpy(&id, pData, 4);
    const BYTE* text = pData + 4;
    const BYTE* nul = static_cast<const BYTE*>(memchr(text, 0, static_cast<size_t>(pEnd - text)));
    // Both tests come before pData moves, so an incomplete record leaves the cursor at its start.
    // A record with the text "Open" takes 4 + 5 + 5 + 4 = 18 bytes.
    if (!nul || pEnd - nul < 1 + 5 + 4) {
      whole = FALSE;
      break;
    }
    uint32_t kind;
    memcpy(&kind, nul + 6, 4);
    pData = nul + 10;
    CString strText(reinterpret_cast<const char*>(text));
    if (strText.IsEmpty() && id != 0) {
      strText.LoadString(static_cast<UINT>(id));
      // Command strings in MFC resources hold a prompt and a short name with a line break between;
      // "Opens a file\nOpen" gives "Open".
      int nl = strText.Find('\n');
      if (nl >= 0) strText = strText.Mid(nl + 1);
    }
    if (id != -1) {
      if (id == 0) ::InsertMenuA(hMenu, static_cast<UINT>(nPos), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
      else ::InsertMenuA(hMenu, static_cast<UINT>(nPos), MF_BYPOSITION | MF_STRING, static_cast<UINT>(id), strText);
    } else {
      HMENU popup = ::CreatePopupMenu();
      if (org) org->AddCreatedPopup(popup);
      ::InsertMenuA(hMenu, static_cast<UINT>(nPos), MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(popup), strText);
      // For a submenu, kind 0 means it has no items of its own. Any other kind is followed by its
      // items, which are read before this level continues.
      if (kind != 0 && !InsertItemsFromData(pData, pEnd, popup, 0)) {
        whole = FALSE;
        break;
      }
    }
    ++nPos;
    // Kinds 0 and 2 end this level after the current item, so a filled submenu in last place has
    // kind 2.
    if (kind == 0 || kind == 2) break;
  }
  // This runs at the end of each level, also after an incomplete stream, so nested menus are
  // converted before the one that holds them.
  CWKBitmapMenu* target = FromHandleBitmap(hMenu);
  if (!target && org) target = org->ConvertMenu(hMenu);
  if (target) target->Refresh();
  return whole;
}

// ---- Tracking under a tool bar button -------------------------------------------------------
BOOL CWKBitmapMenu::TrackPopupMenu(CWKCoolToolBar* pBar, CWnd* pOwner, const RECT* pExclude) {
  int button = -1;
  int count = pBar->GetCount();
  for (int i = 0; i < count && button < 0; ++i)
    if (pBar->GetToolBarCtrl().IsButtonPressed(pBar->GetItemID(i))) button = i;
  // When no button is pressed, the bar's last dropped button is used. If that is not found either,
  // the empty rectangle places the menu at the bar's origin.
  if (button < 0) button = pBar->CommandToIndex(pBar->m_nDroppedButton);
  CRect rc(0, 0, 0, 0);
  if (button >= 0) pBar->GetItemRect(button, &rc);
  ::MapWindowPoints(pBar->m_hWnd, nullptr, reinterpret_cast<POINT*>(&rc), 2);
  UINT flags = 0;
  int direction = 1;
  CPoint pt = CalcPopupPosition(rc, pBar->GetBarStyle(), &flags, &direction);
  // The button paints pressed before the menu covers the screen.
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  m_rcOpenButton = rc;
  m_rcOpenButton.DeflateRect(0, 1);
  auto* shadow = new CWKShadowedItemWnd(button, direction);
  // The shadow window reaches 4 pixels past the button on the right and below: a button at (100,
  // 50, 123, 72) is stored as (100, 51, 123, 71) and its shadow window covers (100, 51, 127, 75).
  CRect rcShadow = m_rcOpenButton;
  rcShadow.right += 4;
  rcShadow.bottom += 4;
  shadow->CreateEx(WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, rcShadow,
                   CWnd::FromHandle(::GetDesktopWindow()), 0);
  // CMenu::TrackPopupMenu returns only when the menu has closed, so the outer menu can be put back
  // right after it.
  CWKBitmapMenu* outer = t_pTracking;
  t_pTracking = this;
  BOOL result = CMenu::TrackPopupMenu(flags, pt.x, pt.y, pOwner, pExclude);
  t_pTracking = outer;
  shadow->DestroyWindow();
  delete shadow;
  m_rcOpenButton.SetRectEmpty();
  return result;
}

// ---- Organizer ------------------------------------------------------------------------------
CWKBitmapMenuOrganizer::CWKBitmapMenuOrganizer(HWND hMainWnd) : m_hMainWnd(hMainWnd) {
  // There is one entry per main window; a second organizer for the same handle takes the place of
  // the first.
  Organizers().SetAt(hMainWnd, this);
}

CWKBitmapMenuOrganizer::~CWKBitmapMenuOrganizer() {
  Organizers().RemoveKey(m_hMainWnd);
  while (!m_listMenus.IsEmpty()) {
    CWKBitmapMenu* menu = m_listMenus.RemoveHead();
    menu->Detach();  // the handle belongs to whoever made it
    delete menu;
  }
}

// Draws the glyph on first use and hands out the same image afterwards. The image is a member, so
// the pointer is valid only as long as the organizer.
MenuItemImage* CWKBitmapMenuOrganizer::CheckMarkImage() {
  if (!m_checkMark.m_hImageList) {
    // The menu check glyph in black on a ground that the list keeps transparent.
    constexpr COLORREF kGround = RGB(255, 0, 255);
    m_checkMark.Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1);
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    HBITMAP bmp = ::CreateCompatibleBitmap(screen, 16, 16);
    HGDIOBJ old = ::SelectObject(mem, bmp);
    RECT all = {0, 0, 16, 16};
    HBRUSH ground = ::CreateSolidBrush(kGround);
    ::FillRect(mem, &all, ground);
    ::DeleteObject(ground);
    RECT mark = {2, 2, 14, 14};
    ::DrawFrameControl(mem, &mark, DFC_MENU, DFCS_MENUCHECK);
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
    ::ReleaseDC(nullptr, screen);
    // The bitmap is no longer selected into a DC, as the image list requires when it copies it.
    // The CBitmap now owns the handle and deletes it on return.
    CBitmap b;
    b.Attach(bmp);
    m_checkMark.Add(&b, kGround);
    m_checkImage = MenuItemImage{&m_checkMark, 0, TRUE, -1};
  }
  return &m_checkImage;
}

// A command is hidden by id, so it counts as hidden in each menu where that id appears.
BOOL CWKBitmapMenuOrganizer::IsHidden(UINT nID, HMENU hSub) const {
  return hSub ? m_hiddenSubmenus.count(hSub) != 0 : m_hiddenCommands.count(nID) != 0;
}

CWKBitmapMenu* CWKBitmapMenuOrganizer::ConvertMenu(HMENU hMenu) {
  auto* menu = new CWKBitmapMenu;
  // Attaching puts the object into MFC's permanent map, where FromHandleBitmap finds it from now
  // on. The organizer owns the object but not the handle.
  menu->Attach(hMenu);
  m_listMenus.AddTail(menu);
  PrepareMenu(menu, TRUE);
  return menu;
}

// Can run again on the same menu: items that are already owner-draw keep their records, new ones
// are converted, and the column widths are worked out afresh over all of them.
void CWKBitmapMenuOrganizer::PrepareMenu(CWKBitmapMenu* pMenu, BOOL) {
  HDC dc = ::GetDC(nullptr);
  NONCLIENTMETRICSA ncm = {};
  ncm.cbSize = sizeof(ncm);
  ::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0);
  HFONT font = ::CreateFontIndirectA(&ncm.lfMenuFont);
  HGDIOBJ old = ::SelectObject(dc, font);
  int count = ::GetMenuItemCount(pMenu->m_hMenu);
  int textWidth = 0, shortcutWidth = 0, imageWidth = 16, textHeight = 0;
  for (int i = 0; i < count; ++i) {
    char text[256] = {};
    MENUITEMINFOA mi = QueryItem(pMenu->m_hMenu, i, text, sizeof(text));
    auto* info = reinterpret_cast<CWKItemInfo*>(mi.dwItemData);
    if (!(mi.fType & MFT_OWNERDRAW)) {
      MenuItemImage* image = nullptr;
      // The record keeps a pointer to the entry in m_images, so that entry must stay in place
      // while the record exists.
      if (auto found = m_images.find(mi.wID); found != m_images.end() && !mi.hSubMenu) image = &found->second;
      else if (!mi.hSubMenu && !(mi.fType & MFT_SEPARATOR)) image = CheckMarkImage();
      info = pMenu->AddItemInfo(text, image);
      MENUITEMINFOA set = {};
      set.cbSize = sizeof(set);
      // Only type and data are written; id, state and submenu stay as they were.
      set.fMask = MIIM_FTYPE | MIIM_DATA;
      set.fType = (mi.fType & ~MFT_STRING) | MFT_OWNERDRAW;
      set.dwItemData = reinterpret_cast<ULONG_PTR>(info);
      ::SetMenuItemInfoA(pMenu->m_hMenu, static_cast<UINT>(i), TRUE, &set);
    }
    if (!info || (mi.fType & MFT_SEPARATOR)) continue;
    CString label = info->m_strText, shortcut;
    // Text after a tab is the shortcut and has its own column: "Save\tCtrl+S" is measured as
    // "Save" and "Ctrl+S".
    if (int tab = label.Find('\t'); tab >= 0) {
      shortcut = label.Mid(tab + 1);
      label = label.Left(tab);
    }
    SIZE s = {};
    ::GetTextExtentPoint32A(dc, label, label.GetLength(), &s);
    textWidth = std::max<int>(textWidth, s.cx);
    textHeight = std::max<int>(textHeight, s.cy);
    if (!shortcut.IsEmpty()) {
      ::GetTextExtentPoint32A(dc, shortcut, shortcut.GetLength(), &s);
      shortcutWidth = std::max<int>(shortcutWidth, s.cx);
    }
    imageWidth = std::max<int>(imageWidth, CWKMenuSkin::ImageSize(info->m_pImage).cx);
  }
  ::SelectObject(dc, old);
  ::DeleteObject(font);
  ::ReleaseDC(nullptr, dc);
  // MeasureItem builds item sizes from these four values, so they have to be set before the menu
  // is measured or shown.
  pMenu->m_nTextColumnWidth = textWidth;
  pMenu->m_nShortcutColumnWidth = shortcutWidth;
  pMenu->m_nImageColumnWidth = imageWidth;
  pMenu->m_nTextHeight = textHeight;
}
