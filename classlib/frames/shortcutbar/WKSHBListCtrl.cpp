// The list's items: settings, list view messages it answers itself, layout, hit testing,
// scrolling, hot tracking and in-place renaming.
#include "classlib/frames/shortcutbar/WKSHBListCtrl.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "classlib/frames/skins/WKShortcutBarSkin.h"

IMPLEMENT_DYNCREATE(CWKSHBListCtrl, CWnd)

DWORD CWKSHBListCtrl::s_dwComCtlVersion = 0x40000;
// The version is looked up by the first list constructed and shared by the later ones.
bool CWKSHBListCtrl::s_bVersionCached = false;

namespace {
// Added on both sides of an image: a 32 pixel image gets a box of 38.
constexpr int kImagePad = 3;
}  // namespace

CWKSHBListCtrl::CWKSHBListCtrl() {
  if (!s_bVersionCached) {
    DWORD major = 0, minor = 0;
    // Major goes into the high word and minor into the low one, so 4.71 becomes 0x40047 and
    // versions compare as plain numbers. A failed lookup counts as 4.0.
    s_dwComCtlVersion = GetComCtlVersion(&major, &minor) == S_OK ? DWORD(MAKELONG(minor, major)) : DWORD(0x40000);
    s_bVersionCached = true;
  }
}

CWKSHBListCtrl::~CWKSHBListCtrl() {
  delete m_pDragImage;
  if (m_hWnd) DestroyWindow();
}

HRESULT CWKSHBListCtrl::GetComCtlVersion(LPDWORD pMajor, LPDWORD pMinor) {
  if (!pMajor || !pMinor) return E_INVALIDARG;
  HMODULE module = ::GetModuleHandleA("comctl32.dll");
  // Remembered so that FreeLibrary balances just the reference taken here; a module that was
  // already loaded keeps its count.
  const bool loaded_here = module == nullptr;
  if (!module) module = ::LoadLibraryA("comctl32.dll");
  if (!module) return E_FAIL;
  HRESULT result = S_OK;
  if (auto proc = reinterpret_cast<DLLGETVERSIONPROC>(reinterpret_cast<void*>(::GetProcAddress(module, "DllGetVersion")))) {
    DLLVERSIONINFO info{};
    info.cbSize = sizeof info;
    if (proc(&info) == S_OK) {
      *pMajor = info.dwMajorVersion;
      *pMinor = info.dwMinorVersion;
    } else {
      // The two outputs stay as the caller set them in this case, so the result must be checked
      // before they are used.
      result = E_FAIL;
    }
  } else {
    *pMajor = 4;
    *pMinor = 0;
  }
  if (loaded_here) ::FreeLibrary(module);
  return result;
}

CLIPFORMAT CWKSHBListCtrl::GetItemFormat() {
  // Registering the same name gives the same format number in every process of the session, so one
  // lookup per process is enough.
  static const CLIPFORMAT format = CLIPFORMAT(RegisterClipboardFormatA(SHB_ITEM_FORMAT_NAME));
  return format;
}

// ---- Settings -----------------------------------------------------------------------------------

DWORD CWKSHBListCtrl::GetBarStyle() const {
  // Inside a bar the bar's style rules; a list on its own derives the same flags from its window
  // styles.
  if (m_pBar) return m_pBar->GetBarStyle();
  if (!m_hWnd) return 0;
  const DWORD style = GetStyle(), ex = GetExStyle();
  DWORD bar = 0;
  if (style & LVS_EDITLABELS) bar |= SHBS_EDITITEMS;
  if (style & 0x2000) bar |= SHBS_NOSCROLLBUTTONS;
  if (style & 0x8) bar |= SHBS_PRESSSELECTED;
  if (ex & 0x400) bar |= SHBS_INFOTIP;
  if (ex & 0x800) bar |= SHBS_UNDERLINEHOT;
  return bar;
}

int CWKSHBListCtrl::GetView() const {
  // A group view other than large icons is laid out as small icons.
  if (m_pBar) return m_pBar->GetGroupView(m_hGroup) == SHBVIEW_LARGEICON ? SHBVIEW_LARGEICON : SHBVIEW_SMALLICON;
  return m_hWnd && (GetStyle() & LVS_TYPEMASK) == LVS_SMALLICON ? SHBVIEW_SMALLICON : SHBVIEW_LARGEICON;
}

COLORREF CWKSHBListCtrl::GetListBkColor() const {
  if (m_pBar) return m_pBar->GetGroupBkColor(m_hGroup);
  // DefWindowProc goes straight to the list view's own procedure and so bypasses OnListMessage.
  return COLORREF(const_cast<CWKSHBListCtrl*>(this)->DefWindowProc(LVM_GETBKCOLOR, 0, 0));
}

COLORREF CWKSHBListCtrl::GetListTextColor() const {
  if (m_pBar) return m_pBar->GetGroupTextColor(m_hGroup);
  return COLORREF(const_cast<CWKSHBListCtrl*>(this)->DefWindowProc(LVM_GETTEXTCOLOR, 0, 0));
}

UINT CWKSHBListCtrl::GetScrollPeriod() const {
  UINT period = m_bAutoScroll ? (m_pBar ? m_pBar->m_nAutoScrollPeriod : 400) : (m_pBar ? m_pBar->m_nScrollPeriod : 200);
  // A drag over the list scrolls four times as fast: without a bar, the automatic period falls
  // from 400 to 100 ms.
  if (m_bDragOver) period /= 4;
  return period;
}

LRESULT CWKSHBListCtrl::Notify(UINT code, int nItem, LPARAM lParam) {
  // With a bar the event is reported as the group's; a list on its own sends it from its own
  // window.
  if (m_pBar) return m_pBar->Notify(code, m_hGroup, nItem, lParam);
  return CWKShortcutBar::SendNotify(m_hWnd, code, 0, nItem, lParam);
}

// ---- Set-up -------------------------------------------------------------------------------------

void CWKSHBListCtrl::PreSubclassWindow() {
  CListCtrl::PreSubclassWindow();
  if (AfxGetThreadState()->m_pWndInit == this) return;  // made by Create: WM_CREATE initialises
  ::SetWindowLongA(m_hWnd, GWL_STYLE, LONG(GetStyle() & ~DWORD(LVS_TYPEMASK)));
  // An existing control that is being subclassed has had its WM_CREATE already, so the set-up has
  // to happen here.
  Initialize();
}

void CWKSHBListCtrl::Initialize() {
  // The flag is set after the edit control exists, so a failed creation can be tried again by a
  // later call.
  if (m_bInitialized || !CreateEditControl()) return;
  m_bInitialized = TRUE;
  EnableToolTips(TRUE);
  if (COleDropTarget* target = GetDropTarget()) target->Register(this);
}

BOOL CWKSHBListCtrl::CreateEditControl() {
  if (m_edit.m_hWnd) return TRUE;
  // This hidden, empty window is a template: StartEdit needs a window to replace and takes over
  // its parent and control id.
  return m_edit.CreateEx(0, "Edit", "", WS_CHILD | WS_BORDER, CRect(0, 0, 0, 0), this, 65535);
}

COleDropSource* CWKSHBListCtrl::GetDropSource() {
  COleDropSource* owners = nullptr;
  // The owner's object is used when the notification returns non-zero and a pointer was filled in;
  // otherwise the list's own serves. GetDropTarget works alike.
  if (Notify(SHBN_GETDROPSOURCE, -1, reinterpret_cast<LPARAM>(&owners)) && owners) return owners;
  return &m_dropSource;
}

COleDropTarget* CWKSHBListCtrl::GetDropTarget() {
  COleDropTarget* owners = nullptr;
  if (Notify(SHBN_GETDROPTARGET, -1, reinterpret_cast<LPARAM>(&owners)) && owners) return owners;
  return &m_dropTarget;
}

// ---- Messages -----------------------------------------------------------------------------------

LRESULT CWKSHBListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // Messages the list answers itself stop here; FALSE from OnListMessage sends the rest on to the
  // switch and then to the list view.
  if (OnListMessage(message, wParam, lParam, &result)) return result;
  switch (message) {
    case WM_CREATE:
      result = CListCtrl::WindowProc(message, wParam, lParam);
      // A result of -1 means that the creation is being given up, so nothing is set up.
      if (result != -1) Initialize();
      return result;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as done, so Windows does not erase it before Paint, which would
      // flicker.
      return TRUE;
    case WM_SIZE:
      CListCtrl::WindowProc(message, wParam, lParam);
      // Centring, wrapping and row widths depend on the client width, so a new size needs a full
      // layout and not just a repaint.
      CalculateItemRects();
      Invalidate(FALSE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The list view does not see the left button, so its own selection and drag handling cannot
      // run beside the pressed, selected and drag state kept here.
      OnButtonDown(CPoint(lParam));
      return 0;
    case WM_LBUTTONUP:
      OnButtonUp(CPoint(lParam));
      return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      return 0;
    case WM_RBUTTONUP:
      // Old common controls never asked for a context menu on the button's release, so the list
      // asks itself; the list view's own request would then be a second menu.
      if (s_dwComCtlVersion < 0x40047) {
        CPoint screen(lParam);
        ClientToScreen(&screen);
        PostMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_hWnd), MAKELPARAM(screen.x, screen.y));
        return 0;
      }
      break;
    case WM_MOUSEMOVE:
      OnMouseMoveAt(CPoint(lParam), UINT(wParam));
      return 0;
    case WM_TIMER:
      if (wParam == kScrollTimer) {
        ScrollStep();
        return 0;
      }
      if (wParam == kHotTrackTimer) {
        // The timer stands in for a leave message: RetestHot notices that the cursor has gone and
        // stops it. During a drag over the list the hot item is left alone.
        if (!m_bDragOver) PostMessage(SHBM_RETESTHOT);
        return 0;
      }
      break;
    case WM_DESTROY:
      KillTimer(kScrollTimer);
      KillTimer(kHotTrackTimer);
      break;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      // StartEdit changes the editor's window, so the sender is compared with the current handle.
      if (hdr->code == SHBN_ENDEDIT && hdr->hwndFrom == m_edit.m_hWnd) {
        OnEditEnded(reinterpret_cast<SHBEditEndNotify*>(lParam)->bKeep);
        return 0;
      }
      if ((hdr->code == TTN_NEEDTEXTA || hdr->code == TTN_NEEDTEXTW) && (GetBarStyle() & SHBS_INFOTIP)) {
        ShortcutBarTipRecord record{};
        // Tool ids are item index + 1, as OnToolHitTest hands them out, so id 1 is item 0.
        Notify(SHBN_GETITEMTIP, int(hdr->idFrom) - 1, reinterpret_cast<LPARAM>(&record));
        CWKShortcutBar::FillTipText(hdr, record, hdr->code == TTN_NEEDTEXTW);
        return 0;
      }
      break;
    }
    case SHBM_ADDMENUENTRIES:
      AddMenuEntries(reinterpret_cast<ShortcutBarMenuRecord*>(lParam));
      return 0;
    case SHBM_SETGROUP: {
      CWnd* parent = GetParent();
      if (auto* bar = DYNAMIC_DOWNCAST(CWKShortcutBar, parent)) {
        m_pBar = bar;
        m_hGroup = HSHBGROUP(lParam);
        // View, font and colours now come from the group, so rectangles computed without it are
        // stale.
        CalculateItemRects();
      }
      return 0;
    }
    case SHBM_GROUPCHANGED:
      // A scroll offset belongs to the row heights of the old view, so the new one starts at the
      // top.
      if (lParam & SHBGIF_VIEW) m_ptOrigin = CPoint(0, 0);
      if (lParam & (SHBGIF_VIEW | SHBGIF_DESCRIPTOR)) LayoutChanged(true);
      return 0;
    case SHBM_UPDATESCROLL:
      if (lParam & 0x21) CalculateScrollButtons();
      if (lParam & 0x20) Invalidate(FALSE);
      return 0;
    case SHBM_RETESTHOT:
      RetestHot();
      return 0;
    case SHBM_BEGINDRAGITEM:
      OnBeginDragItem(int(wParam), reinterpret_cast<COleDataSource*>(lParam));
      return 0;
    case WM_SHB_DRAGENTER:
      return OnDragEnter(reinterpret_cast<SHBDropTargetAction*>(lParam));
    case WM_SHB_DRAGLEAVE:
      return OnDragLeave(reinterpret_cast<SHBDropTargetAction*>(lParam));
    case WM_SHB_DRAGOVER:
      return OnDragOver(reinterpret_cast<SHBDropTargetAction*>(lParam));
    case WM_SHB_DROP:
      return OnDrop(reinterpret_cast<SHBDropTargetAction*>(lParam));
    default:
      break;
  }
  return CListCtrl::WindowProc(message, wParam, lParam);
}

void CWKSHBListCtrl::LayoutChanged(bool repaint) {
  CalculateItemRects();
  if (repaint && m_hWnd) Invalidate(FALSE);
}

BOOL CWKSHBListCtrl::OnListMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto shift_after = [](int* index, int at, int by) {
    // Keeps an index on its item after an insertion: inserting at 2 moves 3 to 4 and leaves 1 and
    // the "none" value -1 as they are.
    if (*index >= at && *index >= 0) *index += by;
  };
  switch (message) {
    case LVM_INSERTITEMA: {
      const LRESULT at = CListCtrl::WindowProc(message, wParam, lParam);
      *pResult = at;
      if (at >= 0) {
        Notify(SHBN_ITEMINSERTED, int(at), lParam);
        shift_after(&m_nPressedItem, int(at), 1);
        shift_after(&m_nSelectedItem, int(at), 1);
        LayoutChanged(!m_bDragOver);
      }
      return TRUE;
    }
    case LVM_DELETEITEM: {
      const int item = int(wParam);
      // Sent before the removal, while the owner can still read the item.
      Notify(SHBN_DELETEITEM, item, 0);
      *pResult = CListCtrl::WindowProc(message, wParam, lParam);
      if (*pResult) {
        if (GetItemCount() == 0) m_ptOrigin = CPoint(0, 0);
        // Deleting item 2 turns an index of 2 into -1 and 5 into 4; an index of 1 stays.
        for (int* index : {&m_nPressedItem, &m_nSelectedItem, &m_nHotItem, &m_nLastHotItem}) {
          if (*index == item) *index = -1;
          else if (*index > item) --*index;
        }
        LayoutChanged(!m_bDragOver);
      }
      return TRUE;
    }
    case LVM_DELETEALLITEMS:
      Notify(SHBN_DELETEALLITEMS, -1, 0);
      *pResult = CListCtrl::WindowProc(message, wParam, lParam);
      m_ptOrigin = CPoint(0, 0);
      m_nPressedItem = m_nSelectedItem = m_nHotItem = m_nLastHotItem = -1;
      LayoutChanged(true);
      return TRUE;
    case LVM_SETITEMA:
    case LVM_SETITEMTEXTA:
      *pResult = CListCtrl::WindowProc(message, wParam, lParam);
      LayoutChanged(true);
      return TRUE;
    case LVM_SETIMAGELIST:
      *pResult = CListCtrl::WindowProc(message, wParam, lParam);
      LayoutChanged(true);
      return TRUE;
    case LVM_SORTITEMS:
      *pResult = CListCtrl::WindowProc(message, wParam, lParam);
      // After sorting, the old indices would point at other items, so both are dropped.
      m_nPressedItem = m_nSelectedItem = -1;
      LayoutChanged(true);
      return TRUE;
    case LVM_EDITLABELA: {
      CWKSHBEdit* edit = EditLabel(int(wParam));
      *pResult = reinterpret_cast<LRESULT>(edit ? edit->m_hWnd : nullptr);
      return TRUE;
    }
    case LVM_ENSUREVISIBLE:
      *pResult = EnsureVisible(int(wParam), BOOL(lParam));
      return TRUE;
    case LVM_FINDITEMA: {
      auto* find = reinterpret_cast<const LVFINDINFOA*>(lParam);
      // The list view answers searches by text or data; searches by position need the rectangles
      // kept here.
      if (!find || !(find->flags & LVFI_NEARESTXY)) return FALSE;
      *pResult = FindNearest(find, int(wParam));
      return TRUE;
    }
    case LVM_GETBKCOLOR:
    case LVM_GETTEXTBKCOLOR:
      // Without a bar the colours live in the list view, so FALSE lets it answer. The other colour
      // messages follow the same rule.
      if (!m_pBar) return FALSE;
      *pResult = m_pBar->GetGroupBkColor(m_hGroup);
      return TRUE;
    case LVM_GETTEXTCOLOR:
      if (!m_pBar) return FALSE;
      *pResult = m_pBar->GetGroupTextColor(m_hGroup);
      return TRUE;
    case LVM_SETBKCOLOR:
      if (!m_pBar) return FALSE;
      *pResult = m_pBar->SetGroupBkColor(m_hGroup, COLORREF(lParam));
      return TRUE;
    case LVM_SETTEXTCOLOR:
      if (!m_pBar) return FALSE;
      *pResult = m_pBar->SetGroupTextColor(m_hGroup, COLORREF(lParam));
      return TRUE;
    case LVM_SETTEXTBKCOLOR:
      // In a bar the text background follows the group's background, so setting it separately is
      // refused.
      if (!m_pBar) return FALSE;
      *pResult = FALSE;
      return TRUE;
    case LVM_GETCOUNTPERPAGE: {
      CRect client;
      GetClientRect(&client);
      int visible = 0;
      for (auto& [i, r] : m_mapItemRects) {
        CRect shown = r, overlap;
        shown.OffsetRect(-m_ptOrigin.x, -m_ptOrigin.y);
        // Rows that are partly visible count too.
        if (::IntersectRect(&overlap, &shown, &client)) ++visible;
      }
      *pResult = visible;
      return TRUE;
    }
    case LVM_GETEDITCONTROL:
      *pResult = reinterpret_cast<LRESULT>(m_edit.m_hWnd);
      return TRUE;
    case LVM_GETHOTITEM:
      *pResult = m_nHotItem;
      return TRUE;
    case LVM_SETHOTITEM:
      *pResult = SetHotItem(int(wParam));
      return TRUE;
    case LVM_GETITEMPOSITION: {
      auto it = m_mapItemRects.find(int(wParam));
      // The result is FALSE but the message counts as handled, so the list view does not answer
      // from its own layout.
      if (it == m_mapItemRects.end() || !lParam) return (*pResult = FALSE), TRUE;
      *reinterpret_cast<POINT*>(lParam) = CPoint(it->second.left - m_ptOrigin.x, it->second.top - m_ptOrigin.y);
      *pResult = TRUE;
      return TRUE;
    }
    case LVM_GETITEMRECT: {
      auto it = m_mapItemRects.find(int(wParam));
      auto* out = reinterpret_cast<RECT*>(lParam);
      if (it == m_mapItemRects.end() || !out) return (*pResult = FALSE), TRUE;
      CRect r = it->second;
      // On entry the rectangle's left member says which part is wanted, so it has to be read
      // before the answer overwrites it.
      if (out->left == LVIR_ICON || out->left == LVIR_LABEL) {
        const CRect part = out->left == LVIR_ICON ? m_mapImageRects[int(wParam)] : m_mapTextRects[int(wParam)];
        // Part rectangles are relative to their item: an item at top 50 with a label at top 38
        // gives 88, before the scroll offset is taken off.
        r = CRect(r.left + part.left, r.top + part.top, r.left + part.right, r.top + part.bottom);
      }
      r.OffsetRect(-m_ptOrigin.x, -m_ptOrigin.y);
      *out = r;
      *pResult = TRUE;
      return TRUE;
    }
    case LVM_GETVIEWRECT: {
      CRect view;
      // The union is in content coordinates, with no scroll offset applied.
      for (auto& [i, r] : m_mapItemRects) ::UnionRect(&view, &view, &r);
      if (lParam) *reinterpret_cast<RECT*>(lParam) = view;
      *pResult = TRUE;
      return TRUE;
    }
    case LVM_GETORIGIN:
      if (lParam) *reinterpret_cast<POINT*>(lParam) = m_ptOrigin;
      *pResult = TRUE;
      return TRUE;
    case LVM_GETTOPINDEX: {
      LVFINDINFOA find{};
      find.flags = LVFI_NEARESTXY;
      find.pt = CPoint(0, kInset);
      find.vkDirection = VK_DOWN;
      *pResult = std::max(0, FindNearest(&find, -1));
      return TRUE;
    }
    case LVM_HITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
      if (!info) return (*pResult = -1), TRUE;
      int flags = 0;
      info->iItem = HitTest(info->pt, &flags);
      info->flags = UINT(flags);
      *pResult = info->iItem;
      return TRUE;
    }
    case LVM_REDRAWITEMS:
      for (int i = int(wParam); i <= int(lParam); ++i) Repaint(i);
      *pResult = TRUE;
      return TRUE;
    case LVM_UPDATE:
      Repaint(int(wParam));
      *pResult = TRUE;
      return TRUE;
    case LVM_SCROLL:
      *pResult = Scroll(int(wParam), int(lParam));
      return TRUE;
    case LVM_CREATEDRAGIMAGE: {
      CImageList* list = CreateDragImage(int(wParam));
      *pResult = reinterpret_cast<LRESULT>(list ? list->Detach() : nullptr);
      delete list;
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// ---- Layout -------------------------------------------------------------------------------------

void CWKSHBListCtrl::CalculateItemRects() {
  // Rebuilds three maps that share the keys 0 to count - 1. Item rectangles are in content
  // coordinates, as if not scrolled; image and label rectangles are relative to their item's top
  // left corner. Other methods index the maps by item number and rely on all three being filled
  // together.
  m_mapItemRects.clear();
  m_mapImageRects.clear();
  m_mapTextRects.clear();
  if (!m_hWnd) return;
  const int count = GetItemCount();
  if (count == 0) {
    // An empty list must still clear its buttons and end a running scroll.
    CalculateScrollButtons();
    return;
  }
  CRect client;
  GetClientRect(&client);
  const int width = client.Width();
  const bool large = GetView() == SHBVIEW_LARGEICON;
  // Asked of the list view directly, as it is the one that stores the image lists.
  auto* images = reinterpret_cast<HIMAGELIST>(DefWindowProc(LVM_GETIMAGELIST, large ? LVSIL_NORMAL : LVSIL_SMALL, 0));
  int image_cx = 0, image_cy = 0;
  if (images) ImageList_GetIconSize(images, &image_cx, &image_cy);

  HDC dc = ::GetDC(m_hWnd);
  LOGFONTA lf{};
  if (m_pBar) m_pBar->GetGroupTextFont(m_hGroup, &lf);
  CFont group_font;
  if (m_pBar) group_font.CreateFontIndirect(&lf);
  HGDIOBJ old = ::SelectObject(dc, m_pBar ? HGDIOBJ(group_font.m_hObject) : HGDIOBJ(GetFont()));
  int y = client.top + kInset;
  for (int i = 0; i < count; ++i) {
    const CString text = GetItemText(i, 0);
    CRect image, label;
    if (images) image = CRect(0, 0, image_cx + 2 * kImagePad, image_cy + 2 * kImagePad);
    if (large) {
      // In a client width of 100, the 38 wide box of a 32 pixel image starts at (100 - 38) / 2 =
      // 31.
      image.OffsetRect((width - image.Width()) / 2, 0);
      // The text wraps four pixels short of the full width; the same four are added again below as
      // the label's margin.
      CRect measure(0, 0, std::max(0, width - 4), 0);
      if (!text.IsEmpty())
        ::DrawTextA(dc, text, text.GetLength(), &measure, DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_VCENTER | DT_EDITCONTROL);
      measure.right += 4;
      measure.bottom += 4;
      // A word too long to wrap makes the measured text wider than the list; the label is then
      // held to the client width.
      if (measure.Width() > width) label = CRect(0, image.bottom, width, image.bottom + measure.Height());
      else label = CRect(CPoint((width - measure.Width()) / 2, image.bottom), measure.Size());
    } else {
      CRect measure(0, 0, 0, 0);
      if (!text.IsEmpty()) ::DrawTextA(dc, text, text.GetLength(), &measure, DT_CALCRECT | DT_VCENTER);
      measure.right += 4;
      measure.bottom += 4;
      // Without an image list the label starts two pixels from the edge.
      const int left = images ? image.right : 2;
      label = CRect(CPoint(left, 0), measure.Size());
      label.right = std::min<LONG>(label.right, width);
      // The taller part sets the row height and the other is centred in it: with an image box of
      // 22 and a label of 17, the label moves down by 2.
      const int height = std::max(image.Height(), label.Height());
      image.OffsetRect(0, (height - image.Height()) / 2);
      label.OffsetRect(0, (height - label.Height()) / 2);
    }
    CRect bounds;
    ::UnionRect(&bounds, &image, &label);
    m_mapImageRects[i] = image;
    m_mapTextRects[i] = label;
    // The row spans the whole client width whatever its contents take, which is why HitTest tells
    // the contents from the rest of the row.
    m_mapItemRects[i] = CRect(0, y, width, y + bounds.bottom);
    y += bounds.bottom + kItemGap;
  }
  ::SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  // Comes last because the down button depends on the bottom of the last row.
  CalculateScrollButtons();
}

void CWKSHBListCtrl::CalculateScrollButtons() {
  m_rectScrollUp.SetRectEmpty();
  m_rectScrollDown.SetRectEmpty();
  if (!m_hWnd || (GetBarStyle() & SHBS_NOSCROLLBUTTONS)) return;
  CRect inset;
  GetClientRect(&inset);
  inset.DeflateRect(0, kInset, 0, kInset);
  const CSize size = m_pBar ? m_pBar->m_sizeScrollButton : CSize(16, 16);
  // A button exists while there is something to reach in its direction: up as soon as the origin
  // has moved, down while the last row ends below the inset area.
  if (m_ptOrigin.y != 0) m_rectScrollUp = CRect(inset.right - size.cx, inset.top, inset.right, inset.top + size.cy);
  if (!m_mapItemRects.empty() && m_mapItemRects.rbegin()->second.bottom - m_ptOrigin.y > inset.bottom)
    m_rectScrollDown = CRect(inset.right - size.cx, inset.bottom - size.cy, inset.right, inset.bottom);
  // This ends a running scroll at either end of the list: once the button for its direction is
  // gone, the timer has no further purpose.
  if ((m_bScrollingUp && m_rectScrollUp.IsRectEmpty()) || (m_bScrollingDown && m_rectScrollDown.IsRectEmpty()))
    StopScrolling();
}

CRect CWKSHBListCtrl::GetItemRect(int nItem) const {
  auto it = m_mapItemRects.find(nItem);
  if (it == m_mapItemRects.end()) return CRect();
  CRect r = it->second;
  // From content to client coordinates: a row at top 120 with the origin at 100 is shown at 20.
  r.OffsetRect(-m_ptOrigin.x, -m_ptOrigin.y);
  return r;
}

int CWKSHBListCtrl::HitTest(CPoint point, int* pFlags, BOOL bIgnoreScrollButtons) const {
  int flags = LVHT_NOWHERE;
  int item = -1;
  CRect client;
  GetClientRect(&client);
  // The buttons lie over the rows, so they are tested first and a point on one yields no item.
  if (!bIgnoreScrollButtons && !(GetBarStyle() & SHBS_NOSCROLLBUTTONS) && m_rectScrollUp.PtInRect(point)) {
    flags = SHBLHT_SCROLLUP;
  } else if (!bIgnoreScrollButtons && !(GetBarStyle() & SHBS_NOSCROLLBUTTONS) && m_rectScrollDown.PtInRect(point)) {
    flags = SHBLHT_SCROLLDOWN;
  } else if (!client.PtInRect(point)) {
    // Directions combine: a point beyond the top left corner gets both LVHT_ABOVE and LVHT_TOLEFT.
    flags = 0;
    if (point.x < client.left) flags |= LVHT_TOLEFT;
    if (point.x >= client.right) flags |= LVHT_TORIGHT;
    if (point.y < client.top) flags |= LVHT_ABOVE;
    if (point.y >= client.bottom) flags |= LVHT_BELOW;
  } else {
    const CPoint at(point.x + m_ptOrigin.x, point.y + m_ptOrigin.y);
    for (auto& [i, r] : m_mapItemRects) {
      if (!r.PtInRect(at)) continue;
      const CPoint rel(at.x - r.left, at.y - r.top);
      const CRect image = m_mapImageRects.at(i), label = m_mapTextRects.at(i);
      CRect box;
      ::UnionRect(&box, &image, &label);
      item = i;
      // Goes from the most specific part to the least: icon, label, the box around both, then the
      // rest of the row. Callers use the last two to ignore points beside the contents.
      if (image.PtInRect(rel)) flags = LVHT_ONITEMICON;
      else if (label.PtInRect(rel)) flags = LVHT_ONITEMLABEL;
      else if (box.PtInRect(rel)) flags = SHBLHT_ITEMBOX;
      else flags = SHBLHT_ITEMAREA;
      break;
    }
  }
  if (pFlags) *pFlags = flags;
  return item;
}

int CWKSHBListCtrl::FindNearest(const LVFINDINFOA* pFind, int nStart) const {
  const int count = int(m_mapItemRects.size());
  if (count == 0) return -1;
  // The caller's point is in client coordinates, the rows are in content coordinates.
  const CPoint at(pFind->pt.x + m_ptOrigin.x, pFind->pt.y + m_ptOrigin.y);
  int best = -1;
  long best_distance = 0;
  // From item 2 of 5, a plain search tries 3 and 4; with LVFI_WRAP it tries 3, 4, 0, 1 and finally
  // 2 itself. A start of -1 covers the whole list either way.
  const int tries = (pFind->flags & LVFI_WRAP) ? count : count - (nStart + 1);
  for (int k = 0; k < tries; ++k) {
    const int i = (nStart + 1 + k) % count;
    const CRect& r = m_mapItemRects.at(i);
    // A row at the point's height wins at once, whatever the horizontal position.
    if (r.PtInRect(at) || (at.y >= r.top && at.y < r.bottom)) return i;
    long distance = 0;
    if (pFind->vkDirection == VK_DOWN) distance = r.top - at.y;
    else if (pFind->vkDirection == VK_UP) distance = at.y - r.bottom;
    else continue;
    // Rows behind the search direction give negative distances and drop out. Searching down from
    // 50, tops at 60 and 90 give 10 and 40, so the first is taken.
    if (distance > 0 && (best < 0 || distance < best_distance)) best = i, best_distance = distance;
  }
  return best;
}

BOOL CWKSHBListCtrl::Scroll(int dx, int dy) {
  if (m_mapItemRects.empty()) return FALSE;
  CRect inset;
  GetClientRect(&inset);
  inset.DeflateRect(0, kInset, 0, kInset);
  const int low = m_mapItemRects.begin()->second.top - inset.top;
  // Never below the lower limit, as std::clamp needs ordered bounds; a list that fits therefore
  // cannot scroll. With the last bottom at 500 and the inset bottom at 296 the origin stops at
  // 204.
  const int high = std::max(low, int(m_mapItemRects.rbegin()->second.bottom - inset.bottom));
  m_ptOrigin.y = std::clamp(int(m_ptOrigin.y) + dy, low, high);
  m_ptOrigin.x = std::max(0, int(m_ptOrigin.x) + dx);
  // Must follow the new origin: it decides which buttons show and whether a running scroll has
  // reached its end.
  CalculateScrollButtons();
  Invalidate(FALSE);
  return TRUE;
}

BOOL CWKSHBListCtrl::EnsureVisible(int nItem, BOOL bPartialOK) {
  const CRect r = GetItemRect(nItem);
  if (r.IsRectEmpty() && !m_mapItemRects.count(nItem)) return FALSE;
  CRect view;
  GetClientRect(&view);
  view.DeflateRect(0, kInset, 0, kInset);
  CRect overlap;
  // When part of the item is enough, any overlap with the view leaves the scroll position alone.
  if (bPartialOK && ::IntersectRect(&overlap, &r, &view)) return TRUE;
  // Scrolls just by the overhang: a bottom at 310 in a view ending at 296 moves the list by 14.
  if (r.bottom > view.bottom) Scroll(0, r.bottom - view.bottom);
  else if (r.top < view.top) Scroll(0, r.top - view.top);
  return TRUE;
}

// ---- Hot, pressed and selected items ------------------------------------------------------------

int CWKSHBListCtrl::SetPressedItem(int nItem) {
  const int old = m_nPressedItem;
  // A non-zero answer from the owner forbids the change. The old index is returned either way, so
  // a caller that must know looks at m_nPressedItem, as OnButtonDown does.
  if (nItem == old || Notify(SHBN_PRESSEDITEMCHANGING, nItem, 0)) return old;
  m_nPressedItem = nItem;
  Repaint(old);
  Repaint(nItem);
  return old;
}

int CWKSHBListCtrl::SetSelectedItem(int nItem) {
  const int old = m_nSelectedItem;
  if (nItem == old || Notify(SHBN_SELECTEDITEMCHANGING, nItem, 0)) return old;
  m_nSelectedItem = nItem;
  Repaint(old);
  Repaint(nItem);
  return old;
}

int CWKSHBListCtrl::SetHotItem(int nItem) {
  const int old = m_nHotItem;
  if (nItem == old || Notify(SHBN_HOTITEMCHANGING, nItem, 0)) return old;
  m_nHotItem = nItem;
  // Remembers the last real item; moving from an item to empty space and on to another does not
  // overwrite it with -1.
  if (old >= 0) m_nLastHotItem = old;
  Repaint(old);
  Repaint(nItem);
  return old;
}

void CWKSHBListCtrl::RetestHot() {
  if (!m_hWnd) return;
  // While a name is being edited the hot item stays as it is, here and in the bar.
  if (m_edit.IsEditing() || (m_pBar && m_pBar->IsEditing())) return;
  CPoint cursor;
  ::GetCursorPos(&cursor);
  if (::WindowFromPoint(cursor) == m_hWnd && IsWindowEnabled()) {
    m_bMouseOver = TRUE;
    // Starts or restarts the poll that notices the cursor leaving, even when no further mouse
    // message arrives.
    SetTimer(kHotTrackTimer, 200);
    ScreenToClient(&cursor);
    int flags = 0;
    const int item = HitTest(cursor, &flags);
    // An item turns hot over its icon or label, not over the free space beside them.
    SetHotItem(flags == SHBLHT_ITEMAREA || flags == SHBLHT_ITEMBOX ? -1 : item);
  } else {
    m_bMouseOver = FALSE;
    KillTimer(kHotTrackTimer);
    SetHotItem(-1);
  }
}

// ---- Mouse --------------------------------------------------------------------------------------

void CWKSHBListCtrl::OnButtonDown(CPoint point) {
  int flags = 0;
  const int item = HitTest(point, &flags);
  if (flags == SHBLHT_SCROLLUP || flags == SHBLHT_SCROLLDOWN) {
    // A press on a button scrolls at once and leaves the pressed item and the drag state alone.
    StartScrolling(flags == SHBLHT_SCROLLUP, false);
    return;
  }
  StopScrolling();
  SetPressedItem(item);
  // The comparison fails when the owner refused the press, and then no drag can start from this
  // item.
  if (!(GetBarStyle() & SHBS_NODRAGOUT) && item >= 0 && item == m_nPressedItem) {
    m_ptButtonDown = point;
    if (GetBarStyle() & SHBS_ITEMDRAGIMAGE) {
      const CRect r = GetItemRect(item);
      m_ptDragHotSpot = CPoint(point.x - r.left, point.y - r.top);
    }
    m_nDragCandidate = item;
  }
  // Keeps moves and the release coming here even when the cursor leaves the list.
  SetCapture();
}

void CWKSHBListCtrl::OnButtonUp(CPoint point) {
  m_nDragCandidate = -1;
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  int flags = 0;
  const int item = HitTest(point, &flags);
  // Selects when the button is released over the item it went down on; letting go elsewhere leaves
  // the selection alone.
  if (item >= 0 && item == m_nPressedItem) SetSelectedItem(item);
  Repaint(m_nPressedItem);
  // Scrolling started by hovering goes on after a click, while scrolling started by a press ends
  // with it.
  if (!m_bAutoScroll) StopScrolling();
}

void CWKSHBListCtrl::OnMouseMoveAt(CPoint point, UINT flags) {
  if (m_nDragCandidate >= 0 && (flags & MK_LBUTTON) && !m_bDragSource) {
    const int dx = point.x - m_ptButtonDown.x, dy = point.y - m_ptButtonDown.y;
    // The two distances are added: a move of (4, 4) makes 8 and is still a click, (5, 4) makes 9
    // and starts the drag.
    if (std::abs(dx) + std::abs(dy) > 8) {
      // The hot spot was taken at the press, so it is moved along to where the cursor is now
      // within the item.
      m_ptDragHotSpot.Offset(dx, dy);
      const int item = m_nDragCandidate;
      // Candidate and capture are given up before the drag begins, so later moves cannot start it
      // a second time.
      m_nDragCandidate = -1;
      if (::GetCapture() == m_hWnd) ::ReleaseCapture();
      SetDragItem(item);
      return;
    }
  } else {
    // A move without the left button, or during a running drag, means that the press no longer
    // counts as the start of one.
    m_nDragCandidate = -1;
  }
  if (GetBarStyle() & SHBS_HOVERSCROLL) {
    int hit = 0;
    HitTest(point, &hit);
    if (hit == SHBLHT_SCROLLUP || hit == SHBLHT_SCROLLDOWN) {
      if (!IsScrolling()) StartScrolling(hit == SHBLHT_SCROLLUP, true);
    } else if (m_bAutoScroll && !m_bDragOver) {
      StopScrolling();
    }
  }
  RetestHot();
}

// ---- Scrolling ----------------------------------------------------------------------------------

void CWKSHBListCtrl::StartScrolling(bool up, bool automatic) {
  m_bScrollingUp = up;
  m_bScrollingDown = !up;
  m_bAutoScroll = automatic;
  // A press moves the list at once, while hovering waits for the first timer tick.
  if (!automatic) ScrollStep();
  // The first step may already have reached the end and stopped the scroll, in which case no timer
  // must be started.
  if (IsScrolling()) SetTimer(kScrollTimer, GetScrollPeriod());
  InvalidateRect(up ? &m_rectScrollUp : &m_rectScrollDown, FALSE);
}

void CWKSHBListCtrl::StopScrolling() {
  if (!IsScrolling()) return;
  m_bScrollingUp = m_bScrollingDown = FALSE;
  m_bAutoScroll = FALSE;
  KillTimer(kScrollTimer);
  Invalidate(FALSE);
}

void CWKSHBListCtrl::ScrollStep() {
  if (m_mapItemRects.empty()) return StopScrolling();
  LVFINDINFOA find{};
  find.flags = LVFI_NEARESTXY;
  find.pt = CPoint(0, kInset);
  find.vkDirection = VK_DOWN;
  // The topmost row, by the same search that answers LVM_GETTOPINDEX. Each step is worked out from
  // rows and not pixels, so the list comes to rest on row edges.
  const int top = std::max(0, FindNearest(&find, -1));
  const int last = int(m_mapItemRects.size()) - 1;
  CRect inset;
  GetClientRect(&inset);
  inset.DeflateRect(0, kInset, 0, kInset);
  int target = m_ptOrigin.y;
  if (m_bScrollingUp) {
    // A top row that is cut off is first brought fully into view; if it is already whole, the step
    // goes to the row before it.
    const int above = GetItemRect(top).top >= inset.top && top > 0 ? top - 1 : top;
    target = m_mapItemRects[above].top - inset.top;
  } else if (m_bScrollingDown) {
    // Puts the next row at the top inset; from the last row, its bottom is lined up with the lower
    // inset instead.
    target = top < last ? m_mapItemRects[top + 1].top - inset.top : m_mapItemRects[last].bottom - inset.bottom;
  }
  // Scroll limits the target to the list's range and updates the buttons, which stops the timer at
  // the end.
  Scroll(0, target - m_ptOrigin.y);
}

// ---- Renaming and the context menu --------------------------------------------------------------

CWKSHBEdit* CWKSHBListCtrl::EditLabel(int nItem) {
  if (nItem < 0 || nItem >= GetItemCount()) return nullptr;
  CString text = GetItemText(nItem, 0);
  // The owner can refuse the rename with a non-zero answer before anything has changed.
  if (Notify(SHBN_BEGINITEMEDIT, nItem, reinterpret_cast<LPARAM>(LPCSTR(text)))) return nullptr;
  const CRect item = GetItemRect(nItem);
  CRect display = m_mapTextRects[nItem];
  // From item-relative to the list's client coordinates, which are the editor's parent
  // coordinates.
  display.OffsetRect(item.left, item.top);
  CRect bound;
  GetClientRect(&bound);
  // VerifyEditInfo demands that the label lie inside this area, so an item scrolled partly out of
  // view may be refused and null returned.
  bound.DeflateRect(0, kInset, 0, kInset);
  LOGFONTA lf{};
  if (m_pBar) m_pBar->GetGroupTextFont(m_hGroup, &lf);
  else ::GetObjectA(GetFont(), sizeof lf, &lf);
  CFont font;
  // StartEdit makes its own font from this one's description, so a local object is enough.
  font.CreateFontIndirect(&lf);
  InPlaceEditInfo info;
  info.mask = IPE_ALL;
  info.pszText = text;
  info.rcDisplay = display;
  info.rcBound = bound;
  info.rcMinimum = display;
  // Large icons have a centred label that wraps, so the editor gets several lines; small icons get
  // one line that scrolls sideways.
  info.dwStyle = GetView() == SHBVIEW_LARGEICON ? WS_BORDER | ES_MULTILINE | ES_CENTER | ES_AUTOVSCROLL : WS_BORDER | ES_AUTOHSCROLL;
  info.nSelStart = 0;
  info.nSelEnd = -1;
  info.pFont = &font;
  info.clrText = GetSysColor(COLOR_WINDOWTEXT);
  info.clrBk = GetSysColor(COLOR_WINDOW);
  if (!m_edit.StartEdit(&info)) return nullptr;
  // Links the edit to its item until OnEditEnded resets it to -1.
  m_nEditItem = nItem;
  return &m_edit;
}

void CWKSHBListCtrl::OnEditEnded(BOOL keep) {
  const int item = m_nEditItem;
  // Reset before the owner is told, so a new edit started from its handler keeps its own index.
  m_nEditItem = -1;
  if (!keep || item < 0) return;
  CString text;
  // The editor is hidden only after this notification returns, so its window still holds the typed
  // text.
  m_edit.GetWindowText(text);
  // Zero from the owner accepts the text; setting it comes back through OnListMessage, which lays
  // the list out again.
  if (!Notify(SHBN_ENDITEMEDIT, item, reinterpret_cast<LPARAM>(LPCSTR(text)))) SetItemText(item, 0, text);
}

void CWKSHBListCtrl::AddMenuEntries(ShortcutBarMenuRecord* pRecord) {
  // The record names the bar and group it is meant for; a list showing another group adds nothing.
  if (!pRecord || !pRecord->pMenu || pRecord->pBar != m_pBar || pRecord->hGroup != m_hGroup) return;
  if (!(GetBarStyle() & SHBS_EDITITEMS)) return;
  CPoint at = pRecord->point;
  ScreenToClient(&at);
  int flags = 0;
  if (HitTest(at, &flags) < 0) return;
  CMenu* menu = pRecord->pMenu;
  // Separates these entries from those already in the menu; an empty menu gets no leading line.
  if (menu->GetMenuItemCount() > 0) menu->AppendMenu(MF_SEPARATOR);
  menu->AppendMenu(MF_STRING, ID_SHB_RENAMEITEM, CWKShortcutBar::GetCommandText(ID_SHB_RENAMEITEM));
  menu->AppendMenu(MF_STRING, ID_SHB_DELETEITEM, CWKShortcutBar::GetCommandText(ID_SHB_DELETEITEM));
}

INT_PTR CWKSHBListCtrl::OnToolHitTest(CPoint point, TOOLINFOA* pTI) const {
  if (!(GetBarStyle() & SHBS_INFOTIP)) return -1;
  int flags = 0;
  const int item = HitTest(point, &flags);
  // The free part of a row shows no tip, while the gap between icon and label still does.
  if (item < 0 || flags == SHBLHT_ITEMAREA || !pTI) return -1;
  pTI->hwnd = m_hWnd;
  // One more than the index, so that item 0 does not get id 0; the WM_NOTIFY handler subtracts it
  // again.
  pTI->uId = UINT_PTR(item + 1);
  pTI->rect = GetItemRect(item);
  // Puts off the text: the tooltip asks for it with TTN_NEEDTEXT when it is about to show.
  pTI->lpszText = LPSTR_TEXTCALLBACK;
  return item + 1;
}
