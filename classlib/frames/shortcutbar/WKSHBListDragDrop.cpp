// Dragging list items out (as text and the private block) and dropping them in, with the
// insert mark and scrolling near the edges.
#include <cstring>

#include "classlib/frames/shortcutbar/WKSHBListCtrl.h"

using vx::frames::SHBDragImage;
using vx::frames::SHBDragItem;

namespace {
// The owner's extra drag bytes (notifications 0x80E9 and 0x80EA).
struct ExtraData {
  // In bytes. SetDragItem passes a zeroed record for the owner to fill, and an empty size or a
  // null pointer means no extra data.
  DWORD size;
  // Borrowed in both directions. SetDragItem copies the bytes as soon as the notification returns,
  // and OnDrop points it into a local buffer, so a receiver must copy what it wants to keep.
  LPVOID data;
};

// Copies the text with its closing null, so "Ab" takes 3 bytes. Returns null when the allocation
// fails. The block becomes the data source's once it is cached there.
HGLOBAL TextBlock(const CString& text) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size_t(text.GetLength()) + 1);
  if (block) {
    memcpy(GlobalLock(block), LPCSTR(text), size_t(text.GetLength()) + 1);
    GlobalUnlock(block);
  }
  return block;
}
}  // namespace

// Finds the list that dropped images go into, with kind 0 for large icons and anything else for
// small. An image list already set on the control is used when a CImageList object permanently
// owns its handle.
CImageList* CWKSHBListCtrl::OwnImageList(int kind) {
  CImageList& own = kind == 0 ? m_imageListNormal : m_imageListSmall;
  const int which = kind == 0 ? LVSIL_NORMAL : LVSIL_SMALL;
  auto* current = reinterpret_cast<HIMAGELIST>(DefWindowProc(LVM_GETIMAGELIST, WPARAM(which), 0));
  if (current) {
    if (CImageList* object = CImageList::FromHandlePermanent(current)) return object;
  }
  // The list's own image list stands in; it is made with the first image's size and attached
  // once it has one.
  return &own;
}

// Packs the item's text, data, icons and the owner's extra bytes into a new data source, then
// posts a message to begin the drag. An index out of range does nothing.
void CWKSHBListCtrl::SetDragItem(int nItem) {
  if (nItem < 0 || nItem >= GetItemCount()) return;
  // The owner gets a pointer to the hot spot and can set it here; OnBeginDragItem later hands it
  // to BeginDrag.
  Notify(SHBN_BEGINITEMDRAG, nItem, reinterpret_cast<LPARAM>(&m_ptDragHotSpot));
  SHBDragItem item;
  const CString text = GetItemText(nItem, 0);
  item.text = LPCSTR(text);
  item.data = DWORD(GetItemData(nItem));
  LVITEMA lv{};
  lv.mask = LVIF_IMAGE;
  lv.iItem = nItem;
  DefWindowProc(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&lv));
  // One pass for the normal list and one for the small list, both with the same image index. A
  // missing list or an image that can't be copied is left out, and the drag goes on without it.
  for (int kind = 0; kind < 2 && lv.iImage >= 0; ++kind) {
    auto* list = reinterpret_cast<HIMAGELIST>(DefWindowProc(LVM_GETIMAGELIST, kind == 0 ? LVSIL_NORMAL : LVSIL_SMALL, 0));
    if (!list) continue;
    CImageList view;
    view.m_hImageList = list;  // borrowed: let go below, never deleted here
    UINT size = 0;
    BYTE* bytes = CWKShortcutBar::CopyImageToBuffer(&view, lv.iImage, &size);
    view.m_hImageList = nullptr;
    if (!bytes) continue;
    SHBDragImage image;
    image.kind = DWORD(kind);
    image.bytes.assign(bytes, bytes + size);
    delete[] bytes;
    item.images.push_back(std::move(image));
  }
  ExtraData extra{0, nullptr};
  Notify(SHBN_GETEXTRADRAGDATA, nItem, reinterpret_cast<LPARAM>(&extra));
  if (extra.size && extra.data) item.extra.assign(static_cast<BYTE*>(extra.data), static_cast<BYTE*>(extra.data) + extra.size);

  auto* source = new COleDataSource;
  source->CacheGlobalData(CF_TEXT, TextBlock(text));
  source->CacheGlobalData(GetItemFormat(), vx::frames::WriteDragBlock(item));
  // Posting lets this call return before the modal drag loop can start. The source's pointer
  // travels in the message, so it must not be freed here.
  PostMessage(SHBM_BEGINDRAGITEM, WPARAM(nItem), reinterpret_cast<LPARAM>(source));
}

// Runs the whole drag and owns pSource from here on, deleting it whether the owner cancels with a
// nonzero answer or the drag completes.
void CWKSHBListCtrl::OnBeginDragItem(int nItem, COleDataSource* pSource) {
  if (!pSource) return;
  if (Notify(SHBN_STARTITEMDRAG, nItem, reinterpret_cast<LPARAM>(pSource))) {
    delete pSource;
    return;
  }
  SetPressedItem(-1);
  Repaint(nItem);
  COleDropSource* drop_source = GetDropSource();
  m_dropSource.m_pOwner = this;
  m_bDragSource = TRUE;
  m_nDragItem = nItem;
  if (GetBarStyle() & SHBS_ITEMDRAGIMAGE) {
    delete m_pDragImage;
    m_pDragImage = CreateDragImage(nItem);
    if (m_pDragImage) {
      m_pDragImage->BeginDrag(0, m_ptDragHotSpot);
      CPoint cursor;
      ::GetCursorPos(&cursor);
      CImageList::DragEnter(nullptr, cursor);
    }
  }
  // Blocks until the drag ends. While the cursor is over this same list, its OnDragOver and OnDrop
  // run inside this call and change m_nInsertPos and m_nDragItem.
  const DROPEFFECT effect = pSource->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE, nullptr, drop_source);
  const bool dropped_here = m_nInsertPos >= 0;
  // m_nDragItem is read again instead of nItem because a drop in this list may have shifted the
  // original. Moving item 2 to position 0 makes the original item 3, and that one is deleted.
  if (effect == DROPEFFECT_MOVE && m_nDragItem >= 0) DeleteItem(m_nDragItem);
  m_bDragSource = FALSE;
  if (m_nInsertPos >= 0) RepaintMark(m_nInsertPos);
  m_nInsertPos = -1;
  if (m_pDragImage) {
    CImageList::DragLeave(nullptr);
    CImageList::EndDrag();
    delete m_pDragImage;
    m_pDragImage = nullptr;
  }
  m_nDragItem = -1;
  delete pSource;
  if (effect == DROPEFFECT_MOVE || (effect == DROPEFFECT_COPY && dropped_here)) Invalidate(FALSE);
  DWORD keys = 0;
  if (::GetKeyState(VK_CONTROL) < 0) keys |= MK_CONTROL;
  if (::GetKeyState(VK_SHIFT) < 0) keys |= MK_SHIFT;
  CPoint cursor;
  ::GetCursorPos(&cursor);
  ScreenToClient(&cursor);
  // The drag loop swallowed the real button release, so the list is sent one at the cursor's
  // present place to finish its own mouse handling.
  SendMessage(WM_LBUTTONUP, keys, MAKELPARAM(cursor.x, cursor.y));
  Notify(SHBN_DRAGENDED, 0, LPARAM(effect));
}

BOOL CWKSHBListCtrl::OnDragEnter(SHBDropTargetAction* pAction) {
  if (GetBarStyle() & SHBS_NODROP) return FALSE;
  m_bDragOver = TRUE;
  SetHotItem(-1);
  if (Notify(SHBN_DRAGENTER, -1, reinterpret_cast<LPARAM>(pAction))) return TRUE;
  if (m_bDragSource && m_pDragImage) {
    CPoint cursor;
    ::GetCursorPos(&cursor);
    CImageList::DragEnter(nullptr, cursor);
  }
  // Entering also works out the effect and the insert mark at once, without waiting for the first
  // move.
  return OnDragOver(pAction);
}

// Chooses the insert position and the effect for the cursor's place. An owner that answers the
// notification with nonzero takes over completely, including pAction's result.
BOOL CWKSHBListCtrl::OnDragOver(SHBDropTargetAction* pAction) {
  if (GetBarStyle() & SHBS_NODROP) return FALSE;
  if (Notify(SHBN_DRAGOVER, -1, reinterpret_cast<LPARAM>(pAction))) return TRUE;
  CPoint point(pAction->x, pAction->y);
  if (m_bDragSource && m_pDragImage) {
    CPoint screen = point;
    ClientToScreen(&screen);
    CImageList::DragMove(screen);
  }
  DROPEFFECT effect = DROPEFFECT_NONE;
  int position = -1;
  if (pAction->pDataObject && pAction->pDataObject->IsDataAvailable(GetItemFormat())) {
    const int count = int(m_mapItemRects.size());
    // Item rectangles are in content coordinates, so the scroll origin is added: with the origin
    // at y 40, a cursor at client y 10 is compared as 50.
    const CPoint at(point.x + m_ptOrigin.x, point.y + m_ptOrigin.y);
    CRect inset;
    GetClientRect(&inset);
    inset.DeflateRect(2, 2);
    int flags = 0;
    const bool on_item = HitTest(point, &flags, TRUE) >= 0 && flags != SHBLHT_ITEMAREA;
    // Positions run from 0 to count. With three items, above the first gives 0, below the last
    // gives 3, and in between the nearest item downwards gives the place to insert before.
    if (count == 0 || at.y < m_mapItemRects.begin()->second.top) {
      position = 0;
    } else if (at.y >= m_mapItemRects.rbegin()->second.bottom) {
      position = count;
    } else {
      LVFINDINFOA find{};
      find.flags = LVFI_NEARESTXY;
      find.pt = point;
      find.vkDirection = VK_DOWN;
      const int below = FindNearest(&find, -1);
      position = below >= 0 ? below : count;
    }
    effect = (pAction->dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    // A drop is refused right on an item's image, text or box and in the 2-pixel border; the space
    // beside them in the item's row is still accepted. An empty list accepts any point.
    if ((on_item || !inset.PtInRect(point)) && count > 0) {
      effect = DROPEFFECT_NONE;
      position = -1;
    }
  }
  // Near the top or the bottom edge, with a button there, the list scrolls by itself.
  CRect client;
  GetClientRect(&client);
  // In a client area 200 high, y below 10 scrolls up and y from 190 scrolls down. The flags keep a
  // running scroll from being started again on each move.
  if (point.y < client.top + 10 && !m_rectScrollUp.IsRectEmpty()) {
    if (!m_bScrollingUp) StartScrolling(true, true);
  } else if (point.y >= client.bottom - 10 && !m_rectScrollDown.IsRectEmpty()) {
    if (!m_bScrollingDown) StartScrolling(false, true);
  } else if (m_bAutoScroll) {
    StopScrolling();
  }
  // The old mark's area is repainted before the position changes and the new one's after it, so
  // both places are refreshed. An unchanged position causes no repaint.
  if (position != m_nInsertPos) {
    RepaintMark(m_nInsertPos);
    m_nInsertPos = position;
    RepaintMark(m_nInsertPos);
  }
  pAction->lResult = LRESULT(effect);
  return TRUE;
}

BOOL CWKSHBListCtrl::OnDragLeave(SHBDropTargetAction* pAction) {
  if (GetBarStyle() & SHBS_NODROP) return FALSE;
  if (!Notify(SHBN_DRAGLEAVE, -1, reinterpret_cast<LPARAM>(pAction))) {
    if (m_bDragSource && m_pDragImage) CImageList::DragLeave(nullptr);
    // Clearing the position also tells OnBeginDragItem, after a copy dropped elsewhere, that this
    // list took nothing.
    RepaintMark(m_nInsertPos);
    m_nInsertPos = -1;
    StopScrolling();
  }
  m_bDragOver = FALSE;
  return TRUE;
}

// Inserts the dragged item at the position OnDragOver last chose, unless the owner handles the
// drop itself. The result in pAction tells whether an item was added here.
BOOL CWKSHBListCtrl::OnDrop(SHBDropTargetAction* pAction) {
  if (GetBarStyle() & SHBS_NODROP) return FALSE;
  BOOL dropped = FALSE;
  const DROPEFFECT effect = pAction->dropEffect;
  StopScrolling();
  if (!Notify(SHBN_DROP, -1, reinterpret_cast<LPARAM>(pAction)) && (effect == DROPEFFECT_COPY || effect == DROPEFFECT_MOVE) &&
      m_nInsertPos >= 0 && pAction->pDataObject) {
    HGLOBAL block = pAction->pDataObject->GetGlobalData(GetItemFormat());
    SHBDragItem item;
    // A block that does not hold together is refused whole: nothing is added.
    if (vx::frames::ReadDragBlock(block, &item)) {
      int image = -1;
      for (const SHBDragImage& entry : item.images) {
        // Entries of an unknown kind are skipped one by one; the item is still inserted, without
        // an image if none could be added.
        if (entry.reserved != 0 || entry.kind > 1) continue;
        CImageList* list = OwnImageList(int(entry.kind));
        const int added = CWKShortcutBar::AddImageFromBuffer(list, entry.bytes.data(), UINT(entry.bytes.size()));
        if (list->m_hImageList)
          DefWindowProc(LVM_SETIMAGELIST, entry.kind == 0 ? LVSIL_NORMAL : LVSIL_SMALL, reinterpret_cast<LPARAM>(list->m_hImageList));
        if (added >= 0) image = added;
      }
      const int position = m_nInsertPos;
      LVITEMA lv{};
      // The item's data value is kept only when the drag began in this list. An item from another
      // list arrives without it.
      lv.mask = LVIF_TEXT | (image >= 0 ? LVIF_IMAGE : 0) | (m_bDragSource ? LVIF_PARAM : 0);
      lv.iItem = position;
      lv.pszText = const_cast<LPSTR>(item.text.c_str());
      lv.iImage = image;
      lv.lParam = LPARAM(item.data);
      const int at = InsertItem(&lv);
      // The dragged item moved down when the copy went in before it.
      if (m_bDragSource && at >= 0 && at <= m_nDragItem) ++m_nDragItem;
      if (!item.extra.empty()) {
        ExtraData extra{DWORD(item.extra.size()), item.extra.data()};
        Notify(SHBN_DROPPEDEXTRADATA, position, reinterpret_cast<LPARAM>(&extra));
      }
      dropped = at >= 0;
    }
    // GetGlobalData hands over a block that the caller must free, also when its contents were
    // refused.
    if (block) GlobalFree(block);
    // For a drag from this same list the insert position is left set, since OnBeginDragItem still
    // reads it after DoDragDrop returns and clears it there.
    if (!m_bDragSource) {
      RepaintMark(m_nInsertPos);
      m_nInsertPos = -1;
      Invalidate(FALSE);
    }
  }
  if (!dropped && !m_bDragSource) {
    RepaintMark(m_nInsertPos);
    m_nInsertPos = -1;
  }
  pAction->lResult = dropped;
  m_bDragOver = FALSE;
  // A drag that began here gets this notification from OnBeginDragItem instead, so it is not sent
  // twice.
  if (!m_bDragSource) Notify(SHBN_DRAGENDED, -1, LPARAM(dropped ? effect : DROPEFFECT_NONE));
  return TRUE;
}
