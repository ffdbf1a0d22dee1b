// The bar's groups: records, orders, the expanded group and the field accessors.
#include "classlib/frames/shortcutbar/WKShortcutBar.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "classlib/frames/shortcutbar/WKSHBListCtrl.h"
#include "classlib/frames/skins/WKSkinnedApp.h"

// Keeps the groups of a shortcut bar as records found by handle, and answers questions about their
// text, images, fonts, colours and place. Orders run from 0 without gaps: insertion and deletion
// shift them, while later moves swap two groups. Changes to a record pass through SetGroupInfo,
// which copies the fields named in a mask, tells the group's content window and repaints. That
// content is either a child window supplied by the caller or a list control the bar creates and
// owns. The parent window hears of insertions and deletions first and can refuse them with a
// nonzero answer.
IMPLEMENT_DYNCREATE(CWKShortcutBar, CWnd)

namespace {
constexpr UINT kDefaultHeaderFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
// Applies to groups whose descriptor does not set a header height.
constexpr int kDefaultHeaderHeight = 18;

// A LOGFONT copy takes the numbers and at most 32 bytes of the face name.
void CopyFont(LOGFONTA* to, const LOGFONTA& from) {
  // The name is saved first so that the copy also works when both arguments are the same record,
  // whose name is cleared below.
  char face[LF_FACESIZE];
  memcpy(face, from.lfFaceName, sizeof face);
  *to = from;
  memset(to->lfFaceName, 0, sizeof to->lfFaceName);
  memcpy(to->lfFaceName, face, std::min<size_t>(32, sizeof face));
  // A name that fills all 32 bytes loses its last one to the terminator.
  to->lfFaceName[LF_FACESIZE - 1] = 0;
}
}  // namespace

CWKShortcutBar::CWKShortcutBar() {
  LOGFONTA lf{};
  // A negative height asks for the character height rather than the cell height.
  lf.lfHeight = -11;
  lf.lfWeight = FW_NORMAL;
  strcpy(lf.lfFaceName, "MS Sans Serif");
  if (!m_font.CreateFontIndirect(&lf)) AfxThrowMemoryException();
}

CWKShortcutBar::~CWKShortcutBar() {
  // With a window the groups go the normal way, which notifies the parent and can be refused. The
  // loop after it frees whatever is left.
  if (m_hWnd) DeleteAllGroups();
  for (auto& [handle, group] : m_mapGroups) FreeGroup(group);
  m_mapGroups.clear();
  // Runs after the groups are freed, because FreeGroup looks up descriptors in this map and
  // removes the ones it deletes. Only leftovers are deleted here.
  for (auto& [descriptor, unused] : m_mapDescriptors) delete descriptor;
  m_mapDescriptors.clear();
  for (auto& [handle, list] : m_mapLists) {
    // The window has to go before its C++ object is deleted.
    if (list->m_hWnd) list->DestroyWindow();
    delete list;
  }
  m_mapLists.clear();
  delete m_pDragImage;
  if (m_hWnd) DestroyWindow();
  // The bar's own skin goes after the windows, so it still exists while they are being destroyed.
  delete m_pOwnSkin;
}

BOOL CWKShortcutBar::Create(DWORD dwWindowStyle, const RECT& rect, CWnd* pParent, UINT nID, DWORD dwBarStyle) {
  m_dwBarStyle = dwBarStyle;
  // CreateEx calls PreSubclassWindow on the way. The flag makes that call return early, so it does
  // not overwrite the style stored above or initialize too soon.
  m_bCreating = TRUE;
  const BOOL made = CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW)), "", dwWindowStyle | WS_CLIPCHILDREN,
                             rect, pParent, nID);
  m_bCreating = FALSE;
  if (made) Initialize();
  return made;
}

void CWKShortcutBar::PreSubclassWindow() {
  CWnd::PreSubclassWindow();
  if (m_bCreating) return;
  // Reached when the object is attached to an existing window, where no bar style was passed in.
  m_dwBarStyle = SHBS_SUBCLASSED;
  Initialize();
}

void CWKShortcutBar::Initialize() {
  // Safe to call twice, since the second call does nothing. If the edit control cannot be made the
  // flag stays clear and a later call tries again.
  if (m_bInitialized || !CreateEditControl()) return;
  m_bInitialized = TRUE;
  EnableToolTips(TRUE);
  SetTimer(kHotTrackTimer, 500);
  if (COleDropTarget* target = GetDropTarget()) target->Register(this);
}

void CWKShortcutBar::SetBarStyle(DWORD dwStyle) {
  m_dwBarStyle = dwStyle;
  if (m_hWnd) Invalidate(FALSE);
}

CWKShortcutBarSkin* CWKShortcutBar::GetSkin() {
  return vx::frames::LookupSkinComponent<CWKShortcutBarSkinClassic>(m_pOwnSkin, &CWKSkin::GetShortcutBarSkin);
}

LRESULT CWKShortcutBar::Notify(UINT code, HSHBGROUP hGroup, int nItem, LPARAM lParam) {
  return SendNotify(m_hWnd, code, hGroup, nItem, lParam);
}

// Sends to the owner window, or to the parent when there is no owner, as with a child window.
// Without a sender or a receiver the result is 0, which callers take as no objection and no
// answer.
LRESULT CWKShortcutBar::SendNotify(HWND hwndFrom, UINT code, HSHBGROUP hGroup, int nItem, LPARAM lParam) {
  if (!hwndFrom) return 0;
  HWND to = ::GetWindow(hwndFrom, GW_OWNER);
  if (!to) to = ::GetParent(hwndFrom);
  if (!to) return 0;
  ShortcutBarNotify n{};
  n.hdr.hwndFrom = hwndFrom;
  n.hdr.idFrom = UINT_PTR(::GetDlgCtrlID(hwndFrom));
  n.hdr.code = code;
  n.hGroup = hGroup;
  n.iItem = nItem;
  n.lParam = lParam;
  // SendMessage returns after the receiver is done, so the structure can live on the stack.
  return ::SendMessageA(to, WM_NOTIFY, WPARAM(n.hdr.idFrom), reinterpret_cast<LPARAM>(&n));
}

// Returns null for an unknown handle, which the accessors below turn into a default or a failure.
_tagSHB_GROUPINFO* CWKShortcutBar::Group(HSHBGROUP hGroup) const {
  auto it = m_mapGroups.find(hGroup);
  return it == m_mapGroups.end() ? nullptr : it->second;
}

const _tagSHB_GROUPINFO* CWKShortcutBar::GetGroupInfo(HSHBGROUP hGroup) const { return Group(hGroup); }

// Deleting a group does not lower the counter, so a stale handle does not come to mean a newer
// group. Zero stands for no group in the functions here.
HSHBGROUP CWKShortcutBar::GetUniqueGroupHandle() { return ++m_nHandleCounter; }

// Makes a copy the bar owns and records it in m_mapDescriptors. The source must not be null. The
// fonts are copied again through CopyFont to make sure their names are terminated.
_tagSHB_DESCRIPTOR* CWKShortcutBar::NewDescriptor(const _tagSHB_DESCRIPTOR* from) {
  auto* d = new _tagSHB_DESCRIPTOR(*from);
  if (from->mask & SHBDF_TEXTFONT) CopyFont(&d->lfText, from->lfText);
  if (from->mask & SHBDF_HEADERFONT) CopyFont(&d->lfHeader, from->lfHeader);
  m_mapDescriptors[d] = 1;
  return d;
}

void CWKShortcutBar::FreeDescriptor(_tagSHB_DESCRIPTOR* descriptor) {
  if (!descriptor) return;
  // Only a pointer recorded by NewDescriptor is deleted. A foreign pointer, or one already freed,
  // is not found in the map and is left alone.
  if (m_mapDescriptors.erase(descriptor)) delete descriptor;
}

// Replaces the group's text with a copy of its own. The old buffer is freed first, so the new text
// must not point into it. Null or a length of 0 or less just clears the text.
void CWKShortcutBar::SetText(_tagSHB_GROUPINFO* group, LPCSTR text, int length) {
  if (group->bOwnsText) delete[] group->pszText;
  group->pszText = nullptr;
  group->nTextLength = 0;
  group->bOwnsText = FALSE;
  if (!text || length <= 0) return;
  // No terminator is stored, so readers must go by nTextLength.
  group->pszText = new char[size_t(length)];
  memcpy(group->pszText, text, size_t(length));
  group->nTextLength = length;
  group->bOwnsText = TRUE;
}

// Frees the record and what it owns but not its map entry, which the caller has to remove.
void CWKShortcutBar::FreeGroup(_tagSHB_GROUPINFO* group) {
  if (!group) return;
  SetText(group, nullptr, 0);
  FreeDescriptor(group->pDescriptor);
  delete group;
}

// Checks just the fields named in the mask, and any unknown bit fails the whole record. Text, user
// value and descriptor have no range to check.
BOOL CWKShortcutBar::VerifyGroupInfo(const _tagSHB_GROUPINFO* pInfo) const {
  if (!pInfo || (pInfo->mask & ~UINT(SHBGIF_ALL))) return FALSE;
  // Without an image list the count is 0, and then -1, meaning no image, is the one index that
  // passes.
  const int images = m_pImageList && m_pImageList->m_hImageList ? m_pImageList->GetImageCount() : 0;
  auto valid_image = [images](int i) { return i == -1 || (i >= 0 && i < images); };
  if ((pInfo->mask & SHBGIF_IMAGE) && !valid_image(pInfo->nImage)) return FALSE;
  if ((pInfo->mask & SHBGIF_IMAGEEXPANDED) && !valid_image(pInfo->nImageExpanded)) return FALSE;
  if (pInfo->mask & SHBGIF_ORDER) {
    // A numeric order must name an existing place: with three groups 0 to 2 pass and 3 does not.
    // Appending is asked for with SHBORDER_LAST.
    const int n = pInfo->nOrder;
    if (!(n == SHBORDER_FIRST || n == SHBORDER_LAST || n == SHBORDER_SORTED || (n >= 0 && n < GetGroupCount())))
      return FALSE;
  }
  if ((pInfo->mask & SHBGIF_VIEW) && (pInfo->nView < 0 || pInfo->nView > 3)) return FALSE;
  // A null child is accepted and means none. Any other must be a live window with the child style
  // whose parent is this bar.
  if ((pInfo->mask & SHBGIF_CHILDWND) && pInfo->hwndChild) {
    if (!::IsWindow(pInfo->hwndChild) || !(::GetWindowLongA(pInfo->hwndChild, GWL_STYLE) & WS_CHILD) ||
        ::GetParent(pInfo->hwndChild) != m_hWnd)
      return FALSE;
  }
  return TRUE;
}

// Copies the fields named in the source's mask and marks them in the target's mask. On failure the
// fields before the bad one stay changed, so a caller must not take FALSE to mean that nothing
// happened.
BOOL CWKShortcutBar::CopyGroupFields(_tagSHB_GROUPINFO* to, const _tagSHB_GROUPINFO* from) {
  // Each field is checked on its own, in record order, so a bad field stops the copy right there.
  const UINT mask = from->mask;
  if (mask & ~UINT(SHBGIF_ALL)) return FALSE;
  auto check = [this, from](UINT bit) {
    // A copy with a single mask bit lets VerifyGroupInfo judge one field without the others.
    _tagSHB_GROUPINFO one = *from;
    one.mask = bit;
    return VerifyGroupInfo(&one);
  };
  if (mask & SHBGIF_TEXT) {
    SetText(to, from->pszText, from->pszText ? from->nTextLength : 0);
    to->mask |= SHBGIF_TEXT;
  }
  if (mask & SHBGIF_IMAGE) {
    if (!check(SHBGIF_IMAGE)) return FALSE;
    to->nImage = from->nImage;
    to->mask |= SHBGIF_IMAGE;
  }
  if (mask & SHBGIF_IMAGEEXPANDED) {
    if (!check(SHBGIF_IMAGEEXPANDED)) return FALSE;
    to->nImageExpanded = from->nImageExpanded;
    to->mask |= SHBGIF_IMAGEEXPANDED;
  }
  if (mask & SHBGIF_USERVALUE) {
    to->dwUserValue = from->dwUserValue;
    to->mask |= SHBGIF_USERVALUE;
  }
  if (mask & SHBGIF_ORDER) {
    // A stored order has to be a real index, so the symbolic orders are refused. InsertGroup and
    // SetGroupInfo remove this bit beforehand and place the group themselves.
    if (!check(SHBGIF_ORDER) || from->nOrder < 0) return FALSE;
    to->nOrder = from->nOrder;
    to->mask |= SHBGIF_ORDER;
  }
  if (mask & SHBGIF_VIEW) {
    if (!check(SHBGIF_VIEW)) return FALSE;
    to->nView = from->nView;
    to->mask |= SHBGIF_VIEW;
  }
  if (mask & SHBGIF_DESCRIPTOR) {
    // The old descriptor is deleted before the new one is copied, so the source must not be the
    // group's own descriptor.
    FreeDescriptor(to->pDescriptor);
    to->pDescriptor = from->pDescriptor ? NewDescriptor(from->pDescriptor) : nullptr;
    to->mask |= SHBGIF_DESCRIPTOR;
  }
  if (mask & SHBGIF_CHILDWND) {
    if (!check(SHBGIF_CHILDWND)) return FALSE;
    to->hwndChild = from->hwndChild;
    // The bit follows the handle: a null child clears it, and GetGroupChildWnd then falls back to
    // the bar's list.
    if (from->hwndChild) to->mask |= SHBGIF_CHILDWND;
    else to->mask &= ~UINT(SHBGIF_CHILDWND);
  }
  return TRUE;
}

// Returns the new handle, or 0 when the parent refuses, the record is invalid or the list control
// cannot be made.
HSHBGROUP CWKShortcutBar::InsertGroup(const _tagSHB_GROUPINFO* pInfo) {
  if (!pInfo || Notify(SHBN_INSERTGROUP, 0, -1, reinterpret_cast<LPARAM>(pInfo))) return 0;
  if (!VerifyGroupInfo(pInfo)) return 0;
  const HSHBGROUP handle = GetUniqueGroupHandle();
  auto* group = new _tagSHB_GROUPINFO;
  _tagSHB_GROUPINFO fields = *pInfo;
  // The order is left out of the copy because making room for it means changing other groups too.
  fields.mask &= ~UINT(SHBGIF_ORDER);
  CopyGroupFields(group, &fields);
  group->mask |= SHBGIF_ORDER;

  const int count = GetGroupCount();
  const int order = (pInfo->mask & SHBGIF_ORDER) ? pInfo->nOrder : SHBORDER_LAST;
  // Inserting at 1 among orders 0, 1, 2 moves the last two to 2 and 3 and gives the new group 1.
  if (order == SHBORDER_FIRST || order >= 0) {
    const int at = order == SHBORDER_FIRST ? 0 : order;
    for (auto& [h, g] : m_mapGroups)
      if (g->nOrder >= at) ++g->nOrder;
    group->nOrder = at;
  } else {
    // Last, sorted and unspecified orders all start at the end.
    group->nOrder = count;
  }
  m_mapGroups[handle] = group;
  m_mapHeaderRects[handle] = CRect();
  // Sorting finds groups through the map, so the new one has to be in it by now.
  if (order == SHBORDER_SORTED) SortGroups(1);

  if (group->hwndChild) {
    ::SendMessageA(group->hwndChild, SHBM_SETGROUP, 0, LPARAM(handle));
  } else {
    m_mapLists[handle] = NewListControl();
    // This needs the bar's window, so a group without a child window of its own cannot be inserted
    // before the bar is created. On failure the half-made group is taken out again.
    if (!CreateListControl(handle)) {
      DeleteGroup(handle);
      return 0;
    }
  }
  CalculateBoundRects();
  if (m_hWnd) Invalidate(FALSE);
  return handle;
}

BOOL CWKShortcutBar::DeleteGroup(HSHBGROUP hGroup) {
  _tagSHB_GROUPINFO* group = Group(hGroup);
  if (!group || Notify(SHBN_DELETEGROUP, hGroup, -1, 0)) return FALSE;
  // Kept aside because the record is freed before the order is needed to choose the next group.
  const int order = group->nOrder;
  // Closes the gap: when order 1 of 0 to 3 goes, 2 and 3 become 1 and 2.
  for (auto& [h, g] : m_mapGroups)
    if (g->nOrder > order) --g->nOrder;
  // The content is told while the record still exists, since GetGroupChildWnd looks it up there. A
  // window supplied by the caller is hidden but not destroyed.
  if (CWnd* content = GetGroupChildWnd(hGroup)) {
    content->ShowWindow(SW_HIDE);
    content->SendMessage(SHBM_GROUPDELETED);
  }
  // The map entry goes before the record is freed, so that no lookup can reach a dead pointer.
  m_mapGroups.erase(hGroup);
  m_mapHeaderRects.erase(hGroup);
  FreeGroup(group);
  if (auto it = m_mapLists.find(hGroup); it != m_mapLists.end()) {
    if (it->second->m_hWnd) it->second->DestroyWindow();
    delete it->second;
    m_mapLists.erase(it);
  }
  // These members hold plain handles and would otherwise go on naming a group that no longer
  // exists.
  if (m_hHotGroup == hGroup) m_hHotGroup = 0;
  if (m_hPressedGroup == hGroup) m_hPressedGroup = 0;
  if (m_hDropTargetGroup == hGroup) m_hDropTargetGroup = 0;
  if (m_hExpandedGroup == hGroup) {
    m_hExpandedGroup = 0;
    if (!m_mapGroups.empty()) {
      // With the gap closed, the group that followed now has the deleted one's order. If the
      // deleted group was the last, the first takes over.
      HSHBGROUP next = FindGroupByOrder(order);
      if (!next) next = FindGroupByOrder(0);
      ExpandGroup(next);
      return TRUE;
    }
  }
  CalculateBoundRects();
  ShowContent(TRUE);
  if (m_hWnd) Invalidate(FALSE);
  return TRUE;
}

BOOL CWKShortcutBar::DeleteAllGroups() {
  BOOL all = TRUE;
  // DeleteGroup erases from m_mapGroups, so the handles are gathered first. A refused deletion
  // does not stop the rest but makes the result FALSE.
  std::vector<HSHBGROUP> handles;
  for (auto& [h, g] : m_mapGroups) handles.push_back(h);
  for (HSHBGROUP h : handles)
    if (!DeleteGroup(h)) all = FALSE;
  return all;
}

// Changes the fields named in the mask. With bReplace the others fall back to their defaults,
// apart from the order. FALSE means an unknown handle or a null record.
BOOL CWKShortcutBar::SetGroupInfo(HSHBGROUP hGroup, const _tagSHB_GROUPINFO* pInfo, BOOL bReplace) {
  _tagSHB_GROUPINFO* group = Group(hGroup);
  if (!group || !pInfo) return FALSE;
  const HWND old_child = group->hwndChild;
  if (bReplace) {
    const int order = group->nOrder;
    // The owned text and descriptor must be released before the record is overwritten, or their
    // pointers would be lost.
    SetText(group, nullptr, 0);
    FreeDescriptor(group->pDescriptor);
    *group = _tagSHB_GROUPINFO();
    group->nOrder = order;  // a group always has its place
    group->mask = SHBGIF_ORDER;
  }
  _tagSHB_GROUPINFO fields = *pInfo;
  const int old_order = group->nOrder;
  const bool order_asked = pInfo->mask & SHBGIF_ORDER;
  fields.mask &= ~UINT(SHBGIF_ORDER);
  BOOL ok = CopyGroupFields(group, &fields);
  // The order goes through SetGroupOrder so that two groups never share one.
  if (ok && order_asked) {
    _tagSHB_GROUPINFO order_only = *pInfo;
    order_only.mask = SHBGIF_ORDER;
    // A move needs a real index, so first, last and sorted are not accepted here as they are on
    // insertion.
    ok = VerifyGroupInfo(&order_only) && pInfo->nOrder >= 0;
    if (ok) {
      group->nOrder = old_order;
      SetGroupOrder(hGroup, pInfo->nOrder);
    }
  }
  if (pInfo->mask & (SHBGIF_ORDER | SHBGIF_DESCRIPTOR)) CalculateBoundRects();
  if (group->hwndChild != old_child) {
    // The former child may have been destroyed in the meantime, hence the check before hiding it.
    if (old_child && ::IsWindow(old_child)) ::ShowWindow(old_child, SW_HIDE);
    if (group->hwndChild) {
      ::SendMessageA(group->hwndChild, SHBM_SETGROUP, 0, LPARAM(hGroup));
    } else if (!m_mapLists.count(hGroup)) {
      // Back to a list of the bar's own: the one made on insertion, else a new one.
      m_mapLists[hGroup] = NewListControl();
      CreateListControl(hGroup);
    }
  }
  // The content gets the mask as asked for, so it can tell which fields may have changed.
  if (CWnd* content = GetGroupChildWnd(hGroup)) content->SendMessage(SHBM_GROUPCHANGED, 0, LPARAM(pInfo->mask));
  if (hGroup == m_hExpandedGroup) ShowContent(TRUE);
  if (m_hWnd) Invalidate(FALSE);
  // A bad field only ends the copy: the group is there and keeps what was set before it.
  return TRUE;
}

CString CWKShortcutBar::GetGroupText(HSHBGROUP hGroup) const {
  const _tagSHB_GROUPINFO* g = Group(hGroup);
  if (!g || !g->pszText || g->nTextLength <= 0) return CString();
  // The stored text has no terminator, so a string of the exact length is built first.
  return CString(std::string(g->pszText, size_t(g->nTextLength)).c_str());
}

BOOL CWKShortcutBar::SetGroupText(HSHBGROUP hGroup, LPCSTR pszText) {
  _tagSHB_GROUPINFO info;
  info.mask = SHBGIF_TEXT;
  // The cast only fits the record's type: SetText copies the characters and does not write to
  // them. Null clears the text.
  info.pszText = const_cast<LPSTR>(pszText);
  info.nTextLength = pszText ? int(strlen(pszText)) : 0;
  return SetGroupInfo(hGroup, &info, FALSE);
}

int CWKShortcutBar::GetGroupImage(HSHBGROUP hGroup) const {
  const _tagSHB_GROUPINFO* g = Group(hGroup);
  // The mask bit decides, not the value, so a group that was never given an image reports -1.
  return g && (g->mask & SHBGIF_IMAGE) ? g->nImage : -1;
}

int CWKShortcutBar::GetGroupImageExpanded(HSHBGROUP hGroup) const {
  const _tagSHB_GROUPINFO* g = Group(hGroup);
  // Without an expanded image the normal one is used in both states.
  return g && (g->mask & SHBGIF_IMAGEEXPANDED) ? g->nImageExpanded : GetGroupImage(hGroup);
}

int CWKShortcutBar::GetGroupOrder(HSHBGROUP hGroup) const {
  const _tagSHB_GROUPINFO* g = Group(hGroup);
  return g ? g->nOrder : -1;
}

BOOL CWKShortcutBar::SetGroupOrder(HSHBGROUP hGroup, int nOrder) {
  _tagSHB_GROUPINFO* g = Group(hGroup);
  if (!g || nOrder < 0 || nOrder >= GetGroupCount()) return FALSE;
  // The two groups trade places and the others stay put. Moving A to 2 in A, B, C gives C, B, A,
  // not B, C, A.
  if (HSHBGROUP other = FindGroupByOrder(nOrder); other && other != hGroup) Group(other)->nOrder = g->nOrder;
  g->nOrder = nOrder;
  CalculateBoundRects();
  if (m_hWnd) Invalidate(FALSE);
  return TRUE;
}

int CWKShortcutBar::GetGroupView(HSHBGROUP hGroup) const {
  const _tagSHB_GROUPINFO* g = Group(hGroup);
  return g && (g->mask & SHBGIF_VIEW) ? g->nView : SHBVIEW_LARGEICON;
}

// A handle of 0 applies the view to all groups.
BOOL CWKShortcutBar::SetGroupView(HSHBGROUP hGroup, int nView) {
  _tagSHB_GROUPINFO info;
  info.mask = SHBGIF_VIEW;
  info.nView = nView;
  if (hGroup) return SetGroupInfo(hGroup, &info, FALSE);
  // SetGroupInfo sends messages to content windows, so the loop walks a copy of the handles rather
  // than the live map.
  std::vector<HSHBGROUP> all;
  for (auto& [h, g] : m_mapGroups) all.push_back(h);
  for (HSHBGROUP h : all)
    if (!SetGroupInfo(h, &info, FALSE)) return FALSE;
  return TRUE;
}

// Merges the given fields into the group's descriptor, or removes the descriptor when null is
// passed. A handle of 0 means all groups.
BOOL CWKShortcutBar::SetGroupDescriptor(HSHBGROUP hGroup, const _tagSHB_DESCRIPTOR* pDescriptor) {
  auto apply = [this, pDescriptor](HSHBGROUP h) {
    _tagSHB_GROUPINFO* g = Group(h);
    if (!g) return FALSE;
    // The given fields join those the group already has.
    _tagSHB_DESCRIPTOR merged = g->pDescriptor ? *g->pDescriptor : _tagSHB_DESCRIPTOR();
    if (pDescriptor) {
      const UINT m = pDescriptor->mask;
      if (m & SHBDF_BKCOLOR) merged.clrBk = pDescriptor->clrBk;
      if (m & SHBDF_TEXTCOLOR) merged.clrText = pDescriptor->clrText;
      if (m & SHBDF_HEADERBKCOLOR) merged.clrHeaderBk = pDescriptor->clrHeaderBk;
      if (m & SHBDF_HEADERTEXTCOLOR) merged.clrHeaderText = pDescriptor->clrHeaderText;
      if (m & SHBDF_HEADERFORMAT) merged.uHeaderFormat = pDescriptor->uHeaderFormat;
      if (m & SHBDF_TEXTFONT) merged.lfText = pDescriptor->lfText;
      if (m & SHBDF_HEADERFONT) merged.lfHeader = pDescriptor->lfHeader;
      if (m & SHBDF_HEADERHEIGHT) merged.nHeaderHeight = pDescriptor->nHeaderHeight;
      // Bits are added and not cleared, so setting the text colour keeps a background colour set
      // earlier.
      merged.mask |= m;
    }
    _tagSHB_GROUPINFO info;
    info.mask = SHBGIF_DESCRIPTOR;
    // merged is a separate copy, so it stays valid when CopyGroupFields deletes the group's old
    // descriptor before copying this one.
    info.pDescriptor = pDescriptor ? &merged : nullptr;
    return SetGroupInfo(h, &info, FALSE);
  };
  if (hGroup) return apply(hGroup);
  std::vector<HSHBGROUP> all;
  for (auto& [h, g] : m_mapGroups) all.push_back(h);
  for (HSHBGROUP h : all)
    if (!apply(h)) return FALSE;
  return TRUE;
}

namespace {
// Returns the descriptor only if it sets the wanted field, so the getters below can use null as
// the sign to take their default.
const _tagSHB_DESCRIPTOR* DescriptorWith(const _tagSHB_GROUPINFO* g, UINT bit) {
  return g && g->pDescriptor && (g->pDescriptor->mask & bit) ? g->pDescriptor : nullptr;
}
}  // namespace

COLORREF CWKShortcutBar::GetGroupBkColor(HSHBGROUP hGroup) {
  if (auto* d = DescriptorWith(Group(hGroup), SHBDF_BKCOLOR)) return d->clrBk;
  // Without a colour of its own the group follows the skin, so the result can change with the
  // skin.
  return GetSkin()->GetBackgroundColor(this);
}

BOOL CWKShortcutBar::SetGroupBkColor(HSHBGROUP hGroup, COLORREF clr) {
  _tagSHB_DESCRIPTOR d;
  d.mask = SHBDF_BKCOLOR;
  d.clrBk = clr;
  return SetGroupDescriptor(hGroup, &d);
}

COLORREF CWKShortcutBar::GetGroupTextColor(HSHBGROUP hGroup) {
  if (auto* d = DescriptorWith(Group(hGroup), SHBDF_TEXTCOLOR)) return d->clrText;
  return GetSkin()->GetItemTextColor(this);
}

BOOL CWKShortcutBar::SetGroupTextColor(HSHBGROUP hGroup, COLORREF clr) {
  _tagSHB_DESCRIPTOR d;
  d.mask = SHBDF_TEXTCOLOR;
  d.clrText = clr;
  return SetGroupDescriptor(hGroup, &d);
}

COLORREF CWKShortcutBar::GetGroupHeaderBkColor(HSHBGROUP hGroup) const {
  if (auto* d = DescriptorWith(Group(hGroup), SHBDF_HEADERBKCOLOR)) return d->clrHeaderBk;
  // The header colours fall back to the system's button colours and not to the skin.
  return GetSysColor(COLOR_BTNFACE);
}

COLORREF CWKShortcutBar::GetGroupHeaderTextColor(HSHBGROUP hGroup) const {
  if (auto* d = DescriptorWith(Group(hGroup), SHBDF_HEADERTEXTCOLOR)) return d->clrHeaderText;
  return GetSysColor(COLOR_BTNTEXT);
}

UINT CWKShortcutBar::GetGroupHeaderTextFormat(HSHBGROUP hGroup) const {
  if (auto* d = DescriptorWith(Group(hGroup), SHBDF_HEADERFORMAT)) return d->uHeaderFormat;
  return kDefaultHeaderFormat;
}

void CWKShortcutBar::BarFont(LOGFONTA* pFont) const { ::GetObjectA(m_font.m_hObject, sizeof *pFont, pFont); }

// Looks in three places in turn: the group's descriptor, the font its content window reports and
// the bar's own font. pFont is therefore filled even for an unknown handle.
void CWKShortcutBar::GetGroupTextFont(HSHBGROUP hGroup, LOGFONTA* pFont) const {
  if (auto* d = DescriptorWith(Group(hGroup), SHBDF_TEXTFONT)) {
    CopyFont(pFont, d->lfText);
    return;
  }
  if (CWnd* content = GetGroupChildWnd(hGroup)) {
    if (HFONT f = content->GetFont()) {
      ::GetObjectA(f, sizeof *pFont, pFont);
      return;
    }
  }
  BarFont(pFont);
}

void CWKShortcutBar::GetGroupHeaderTextFont(HSHBGROUP hGroup, LOGFONTA* pFont) const {
  // Unlike the item font, the header font does not consider the content window.
  if (auto* d = DescriptorWith(Group(hGroup), SHBDF_HEADERFONT)) CopyFont(pFont, d->lfHeader);
  else BarFont(pFont);
}

int CWKShortcutBar::GetGroupHeaderHeight(HSHBGROUP hGroup) const {
  if (auto* d = DescriptorWith(Group(hGroup), SHBDF_HEADERHEIGHT)) return d->nHeaderHeight;
  return kDefaultHeaderHeight;
}

CWnd* CWKShortcutBar::GetGroupChildWnd(HSHBGROUP hGroup) const {
  const _tagSHB_GROUPINFO* g = Group(hGroup);
  if (!g) return nullptr;
  // FromHandle may return a temporary MFC object, so the pointer should be used at once and not
  // stored.
  if (g->hwndChild) return CWnd::FromHandle(g->hwndChild);
  CWKSHBListCtrl* list = GetGroupListCtrl(hGroup);
  // A list object without a window counts as no content, so callers can send messages to the
  // result.
  return list && list->m_hWnd ? list : nullptr;
}

CWKSHBListCtrl* CWKShortcutBar::GetGroupListCtrl(HSHBGROUP hGroup) const {
  auto it = m_mapLists.find(hGroup);
  return it == m_mapLists.end() ? nullptr : it->second;
}

CRect CWKShortcutBar::GetGroupHeaderRect(HSHBGROUP hGroup) const {
  auto it = m_mapHeaderRects.find(hGroup);
  return it == m_mapHeaderRects.end() ? CRect() : it->second;
}

// Tells whether the group has every field named in the pattern's mask with an equal value. An
// empty mask asks for nothing and so matches any group that passes the checks.
BOOL CWKShortcutBar::CompareGroups(const _tagSHB_GROUPINFO* pPattern, const _tagSHB_GROUPINFO* pGroup) const {
  if (!VerifyGroupInfo(pPattern) || !pGroup) return FALSE;
  _tagSHB_GROUPINFO stored = *pGroup;
  stored.mask &= ~UINT(SHBGIF_ORDER);  // a stored order is always in range; it is compared below
  // A stored field can become invalid later, for example an image index after the image list has
  // shrunk. Such a group matches nothing.
  if (!VerifyGroupInfo(&stored)) return FALSE;
  const UINT m = pPattern->mask;
  if ((pGroup->mask & m) != m) return FALSE;
  if (m & SHBGIF_TEXT) {
    // The lengths first: a pattern longer than the group's text cannot match, and the bytes
    // compared never run past the group's buffer.
    const int length = pPattern->pszText ? pPattern->nTextLength : 0;
    if (length > pGroup->nTextLength) return FALSE;
    // Only the pattern's length is compared, so "Mail" also finds a group called "Mailbox", and an
    // empty text matches any group that has its text bit set.
    if (length > 0 && memcmp(pPattern->pszText, pGroup->pszText, size_t(length)) != 0) return FALSE;
  }
  if ((m & SHBGIF_IMAGE) && pPattern->nImage != pGroup->nImage) return FALSE;
  if ((m & SHBGIF_IMAGEEXPANDED) && pPattern->nImageExpanded != pGroup->nImageExpanded) return FALSE;
  if ((m & SHBGIF_USERVALUE) && pPattern->dwUserValue != pGroup->dwUserValue) return FALSE;
  if ((m & SHBGIF_ORDER) && pPattern->nOrder != pGroup->nOrder) return FALSE;
  if ((m & SHBGIF_VIEW) && pPattern->nView != pGroup->nView) return FALSE;
  // Descriptors are compared by address, not by content. Since a group holds its own copy, an
  // equal descriptor elsewhere does not match.
  if ((m & SHBGIF_DESCRIPTOR) && pPattern->pDescriptor != pGroup->pDescriptor) return FALSE;
  if ((m & SHBGIF_CHILDWND) && pPattern->hwndChild != pGroup->hwndChild) return FALSE;
  return TRUE;
}

HSHBGROUP CWKShortcutBar::FindGroup(const _tagSHB_GROUPINFO* pPattern) {
  // Goes through the map in its own sequence, so with several matches the result need not be the
  // topmost group in the bar.
  for (auto& [h, g] : m_mapGroups)
    if (CompareGroups(pPattern, g)) return h;
  return 0;
}

// Orders are unique, so at most one group fits. Zero means the order is out of range.
HSHBGROUP CWKShortcutBar::FindGroupByOrder(int nOrder) {
  for (auto& [h, g] : m_mapGroups)
    if (g->nOrder == nOrder) return h;
  return 0;
}

namespace {
// Compares without regard to case. The bar comes in through the sort parameter because a plain
// callback has no object.
int CALLBACK CompareTexts(HSHBGROUP a, HSHBGROUP b, LPARAM bar) {
  auto* self = reinterpret_cast<CWKShortcutBar*>(bar);
  return self->GetGroupText(a).CompareNoCase(self->GetGroupText(b));
}
}  // namespace

BOOL CWKShortcutBar::SortGroups(int nDirection) { return SortGroupsCB(CompareTexts, reinterpret_cast<LPARAM>(this), nDirection); }

// Sorts by exchanging neighbours. The direction multiplies the comparison, so 1 sorts upward, -1
// reverses it and 0 is merely remembered.
BOOL CWKShortcutBar::SortGroupsCB(PFNSHBCOMPARE pfnCompare, LPARAM lParamSort, int nDirection) {
  m_nLastSortDirection = nDirection;
  const int count = GetGroupCount();
  if (nDirection == 0 || count < 2) return TRUE;
  // Passes repeat until one makes no exchange. C, A, B becomes A, C, B and then A, B, C in the
  // first pass, and the second ends the loop. The callback must be consistent, or the passes may
  // not come to an end.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int i = 0; i + 1 < count; ++i) {
      const HSHBGROUP a = FindGroupByOrder(i), b = FindGroupByOrder(i + 1);
      // Equal groups are not exchanged, which keeps their sequence and lets the loop finish.
      if (a && b && pfnCompare(a, b, lParamSort) * nDirection > 0) {
        // SetGroupOrder swaps the two, so b takes order i without a second call. The layout is
        // recalculated on each exchange.
        SetGroupOrder(a, i + 1);
        swapped = true;
      }
    }
  }
  return TRUE;
}

HSHBGROUP CWKShortcutBar::HitTest(CPoint point, UINT* pCode) const {
  // The content area is tested before the headers, so it wins where the two overlap.
  if (m_hExpandedGroup && !m_rectContent.IsRectEmpty() && m_rectContent.PtInRect(point)) {
    if (pCode) *pCode = SHBHT_CONTENT;
    return m_hExpandedGroup;
  }
  for (auto& [h, r] : m_mapHeaderRects) {
    if (r.PtInRect(point)) {
      if (pCode) *pCode = SHBHT_HEADER;
      return h;
    }
  }
  if (pCode) *pCode = SHBHT_NOWHERE;
  return 0;
}

BOOL CWKShortcutBar::CreateEditControl() {
  // An existing control is kept, so repeated calls are harmless. The new one is made without
  // WS_VISIBLE and with an empty rectangle, so it does not show yet.
  if (m_edit.m_hWnd) return TRUE;
  return m_edit.CreateEx(0, "Edit", "", WS_CHILD | WS_BORDER, CRect(0, 0, 0, 0), this, 65535);
}

CWKSHBListCtrl* CWKShortcutBar::NewListControl() { return new CWKSHBListCtrl; }

// Makes the window for a list object already in m_mapLists and fails if there is none or the bar
// has no window. A window from an earlier call is replaced.
BOOL CWKShortcutBar::CreateListControl(HSHBGROUP hGroup) {
  CWKSHBListCtrl* list = GetGroupListCtrl(hGroup);
  if (!list || !m_hWnd) return FALSE;
  if (list->m_hWnd) list->DestroyWindow();
  // The group's handle doubles as the control's ID. LVS_SHAREIMAGELISTS keeps the control from
  // destroying its image lists along with itself.
  if (!list->Create(WS_CHILD | LVS_SINGLESEL | LVS_SHAREIMAGELISTS | LVS_NOSCROLL, CRect(0, 0, 0, 0), this, UINT(hGroup)))
    return FALSE;
  // The list learns its group by the same message a caller's child window gets.
  list->SendMessage(SHBM_SETGROUP, 0, LPARAM(hGroup));
  return TRUE;
}

COleDropTarget* CWKShortcutBar::GetDropTarget() {
  COleDropTarget* owners = nullptr;
  // The parent has to answer nonzero and also fill in a pointer. Otherwise the bar's own target is
  // used, so the result is not null.
  if (Notify(SHBN_GETDROPTARGET, 0, -1, reinterpret_cast<LPARAM>(&owners)) && owners) return owners;
  return &m_dropTarget;
}
