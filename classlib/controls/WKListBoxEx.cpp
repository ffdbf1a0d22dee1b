/*
 * Draws the items of an owner-drawn list box from records kept in m_items under the item's index,
 * so insertions and deletions also renumber the records. The first m_nMRULast + 1 items form the
 * MRU block, closed by a separator line. CalcItemRects measures an item and stores its rectangles
 * in the record; UpdateItemSize passes the height to the list box, and DrawItem and UpdateToolTips
 * reuse the rectangles. Moving an item deletes it and inserts it again, with SaveItem and
 * RestoreItem carrying over its data and selection. Depending on the Windows version, records are
 * released through the delete notification or directly.
 */
#include "classlib/controls/WKListBoxEx.h"

#include <algorithm>
#include <vector>

#include "classlib/frames/WindowsVersion.h"
#include "platform/mfc/thread_state.h"
#include "platform/mfc/winapp.h"

IMPLEMENT_DYNAMIC(CWKListBoxEx, CWnd)

BEGIN_MESSAGE_MAP(CWKListBoxEx, CListBox)
  ON_MESSAGE(WM_CREATE, OnCreateMsg)
  ON_MESSAGE(WM_SIZE, OnSizeMsg)
  ON_MESSAGE(WM_VSCROLL, OnVScrollMsg)
  ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgndMsg)
  ON_MESSAGE(WM_SHOWWINDOW, OnShowWindowMsg)
  ON_MESSAGE(WM_DESTROY, OnDestroyMsg)
  ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheelMsg)
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

BOOL WKListBoxDeletesThroughNotification() {
  static const BOOL nt4 = IsWindowsNT4OrLater();
  return nt4;
}

namespace {

WKLISTBOXITEM Attributes(CFont* font, COLORREF text, COLORREF background, const CString& tooltip, int image, int indent,
                         COLORREF selected_text, COLORREF selected_background) {
  WKLISTBOXITEM r;
  r.font = font;
  r.text_colour = text;
  r.background = background;
  r.tooltip = tooltip;
  r.image = image;
  r.indent = indent;
  r.selected_text_colour = selected_text;
  r.selected_background = selected_background;
  return r;
}

}  // namespace

CWKListBoxEx::CWKListBoxEx() : m_crBackground(::GetSysColor(COLOR_WINDOW)) {}

CWKListBoxEx::~CWKListBoxEx() {
  // Records left by a window that never saw WM_DESTROY (the object dropped first).
  for (auto& [index, record] : m_items) delete record;
  m_items.clear();
}

WKLISTBOXITEM* CWKListBoxEx::Record(int index) const {
  auto it = m_items.find(index);
  return it == m_items.end() ? nullptr : it->second;
}

const WKLISTBOXITEM* CWKListBoxEx::GetItemRecord(int index) const { return Record(index); }

BOOL CWKListBoxEx::PreCreateWindow(CREATESTRUCTA& cs) {
  // Rows differ in height by font and separator, so the fixed-height style is replaced by the
  // variable one whatever the caller asked for.
  cs.style = (cs.style & ~DWORD(LBS_OWNERDRAWFIXED)) | LBS_OWNERDRAWVARIABLE;
  return CListBox::PreCreateWindow(cs);
}

void CWKListBoxEx::PreSubclassWindow() {
  // MFC sets m_pWndInit while it creates a window itself, and OnCreateMsg then does the set-up.
  // When an existing control is subclassed no WM_CREATE will arrive, so it is done here.
  if (AfxGetThreadState()->m_pWndInit == nullptr) InitListBox();
  CListBox::PreSubclassWindow();
}

BOOL CWKListBoxEx::PreTranslateMessage(MSG* msg) {
  // Scrolling by keyboard or by code need not send the WM_VSCROLL that OnVScrollMsg waits for.
  // Comparing the top item at each message catches those moves, since the tooltip rectangles are
  // tied to the rows on screen.
  const int top = int(SendMessage(LB_GETTOPINDEX));
  if (top != LB_ERR && top != m_nLastTop) {
    m_nLastTop = top;
    UpdateToolTips();
  }
  if (m_toolTip.m_hWnd) {
    m_toolTip.Activate(TRUE);
    m_toolTip.RelayEvent(msg);
  }
  return CListBox::PreTranslateMessage(msg);
}

// ---------------------------------------------------------------------------------------------
// Records

BOOL CWKListBoxEx::SetItemInfo(int index, UINT mask, CFont* font, COLORREF text, COLORREF background, CString tooltip,
                               int image, int indent, COLORREF selected_text, COLORREF selected_background) {
  // Index -1 applies the call to each item in turn. The mask chooses fields just for an item that
  // already has a record; a new record takes all the values passed.
  const int count = GetCount();
  if (index < -1 || index >= count) return FALSE;
  if (index == -1) {
    for (int i = 0; i < count; ++i)
      SetItemInfo(i, mask, font, text, background, tooltip, image, indent, selected_text, selected_background);
    return TRUE;
  }
  WKLISTBOXITEM* r = Record(index);
  if (!r) {
    r = new WKLISTBOXITEM(Attributes(font, text, background, tooltip, image, indent, selected_text, selected_background));
    m_items[index] = r;
    UpdateItemSize(index);
    UpdateToolTips();
  } else {
    if (mask & WKLBI_FONT) r->font = font;
    if (mask & WKLBI_TEXTCOLOR) r->text_colour = text;
    if (mask & WKLBI_BKCOLOR) r->background = background;
    if (mask & WKLBI_TOOLTIP) r->tooltip = tooltip;
    if (mask & WKLBI_IMAGE) r->image = image;
    if (mask & WKLBI_INDENT) r->indent = indent;
    if (mask & WKLBI_SELTEXTCOLOR) r->selected_text_colour = selected_text;
    if (mask & WKLBI_SELBKCOLOR) r->selected_background = selected_background;
    // Font and indent change the measured extent. A new image does not, because GetImageSize uses
    // the size of image 0 for each item.
    if (mask & (WKLBI_FONT | WKLBI_INDENT)) UpdateItemSize(index);
    if (mask & (WKLBI_FONT | WKLBI_TOOLTIP | WKLBI_INDENT)) UpdateToolTips();
  }
  RECT item, client, overlap;
  if (SendMessage(LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&item)) != LB_ERR) {
    GetClientRect(&client);
    if (::IntersectRect(&overlap, &item, &client))
      ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }
  return TRUE;
}

int CWKListBoxEx::AddString(LPCTSTR text, UINT mask, CFont* font, COLORREF text_colour, COLORREF background,
                            CString tooltip, int image, int indent, COLORREF selected_text,
                            COLORREF selected_background) {
  // In an unsorted list the new index equals the old count and no record moves. With records 0, 1
  // and 2 and the text sorted in at 1, record 2 goes to 3 and then 1 to 2; working downwards keeps
  // a record from overwriting the next one.
  const int before = GetCount();
  const int index = CListBox::AddString(text);
  if (index < 0) return index;
  if (index != before) {
    // A sorted list box put the item elsewhere: the records from there on move up, as for an
    // insert at that place, so every record stays with its text.
    for (int i = before - 1; i >= index; --i) {
      auto it = m_items.find(i);
      if (it == m_items.end()) continue;
      m_items[i + 1] = it->second;
      m_items.erase(i);
      if (m_items[i + 1]->mru_position >= 0) m_items[i + 1]->mru_position = i + 1;
    }
    if (index <= m_nMRULast) ++m_nMRULast;
  }
  SetItemInfo(index, mask, font, text_colour, background, tooltip, image, indent, selected_text, selected_background);
  return index;
}

int CWKListBoxEx::InsertString(int index, LPCTSTR text, UINT mask, CFont* font, COLORREF text_colour,
                               COLORREF background, CString tooltip, int image, int indent, COLORREF selected_text,
                               COLORREF selected_background) {
  if (index == -1)
    return AddString(text, mask, font, text_colour, background, tooltip, image, indent, selected_text,
                     selected_background);
  const int at = CListBox::InsertString(index, text);
  if (at == index) {
    // GetCount() already includes the new item, so the last old index is GetCount() - 2. The MRU
    // positions in the records are not touched here; MoveItem sets them before it inserts.
    for (int i = GetCount() - 2; i >= index; --i) {
      auto it = m_items.find(i);
      if (it == m_items.end()) continue;
      m_items[i + 1] = it->second;
      m_items.erase(i);
    }
    m_items.erase(index);
    SetItemInfo(index, mask, font, text_colour, background, tooltip, image, indent, selected_text, selected_background);
  }
  return at;
}

int CWKListBoxEx::InsertStringFromInfo(int index, LPCTSTR text, UINT mask, const WKLISTBOXITEM* info) {
  return InsertString(index, text, mask, info->font, info->text_colour, info->background, info->tooltip, info->image,
                      info->indent, info->selected_text_colour, info->selected_background);
}

int CWKListBoxEx::AddStringFromInfo(LPCTSTR text, UINT mask, const WKLISTBOXITEM* info) {
  return AddString(text, mask, info->font, info->text_colour, info->background, info->tooltip, info->image,
                   info->indent, info->selected_text_colour, info->selected_background);
}

// Closes the gap left in the numbering: with four records and index 1 removed, three remain, and
// records 2 and 3 become 1 and 2. The loop takes the remaining count as the last old index, so it
// relies on records numbered from 0 without gaps.
void CWKListBoxEx::RemoveRecord(int index) {
  auto it = m_items.find(index);
  if (it == m_items.end()) return;
  delete it->second;
  m_items.erase(it);
  const int new_count = int(m_items.size());
  for (int i = index + 1; i <= new_count; ++i) {
    auto next = m_items.find(i);
    if (next == m_items.end()) continue;
    m_items[i - 1] = next->second;
    m_items.erase(next);
  }
}

void CWKListBoxEx::ForgetItem(int index) {
  if (!Record(index)) return;
  const bool re_measure = index <= m_nMRULast || index == m_nWidestItem;
  RemoveRecord(index);
  if (index <= m_nMRULast) {
    // The records behind the removed one have moved down already; their stored positions follow,
    // and the block ends one item earlier.
    for (int i = index; i < m_nMRULast; ++i)
      if (WKLISTBOXITEM* r = Record(i)) r->mru_position = i;
    --m_nMRULast;
  }
  if (re_measure) UpdateItemSize(-1);
  UpdateToolTips();
}

void CWKListBoxEx::DeleteItem(LPDELETEITEMSTRUCT del) {
  // Before NT 4 DeleteString has cleaned up already.
  if (WKListBoxDeletesThroughNotification()) ForgetItem(int(del->itemID));
  CListBox::DeleteItem(del);
}

int CWKListBoxEx::DeleteString(int index) {
  // Older systems do not report every deleted item: the clean-up happens here.
  if (!WKListBoxDeletesThroughNotification()) ForgetItem(index);
  return CListBox::DeleteString(UINT(index));
}

int CWKListBoxEx::ResetContent() {
  // Here LB_RESETCONTENT itself reports the items through DeleteItem, which frees their records
  // and shrinks the block.
  if (WKListBoxDeletesThroughNotification()) return int(SendMessage(LB_RESETCONTENT));
  for (auto& [index, record] : m_items) delete record;
  m_items.clear();
  m_nMRULast = m_nWidestItem = m_nLastTop = -1;
  UpdateToolTips();
  return int(SendMessage(LB_RESETCONTENT));
}

// Puts block items first, in the order of their positions, and the others after them: positions 2
// and -1 give -1. Two items outside the block, or a pair in which a record is absent, compare as
// equal.
int CWKListBoxEx::CompareItem(LPCOMPAREITEMSTRUCT compare) {
  const WKLISTBOXITEM* a = Record(int(compare->itemID1));
  const WKLISTBOXITEM* b = Record(int(compare->itemID2));
  if (!a || !b) return 0;
  if (a->mru_position == b->mru_position) return 0;
  if (a->mru_position < 0) return 1;
  if (b->mru_position < 0) return -1;
  return a->mru_position < b->mru_position ? -1 : 1;
}

// ---------------------------------------------------------------------------------------------
// The MRU block

CWKListBoxEx::SavedItem CWKListBoxEx::SaveItem(int index) const {
  SavedItem saved;
  GetText(index, saved.text);
  saved.data = DWORD_PTR(SendMessage(LB_GETITEMDATA, WPARAM(index)));
  // A copy: deleting the item frees its record.
  if (const WKLISTBOXITEM* record = Record(index)) saved.record = *record;
  const BOOL multi = (GetStyle() & LBS_MULTIPLESEL) != 0;
  saved.selected = multi ? SendMessage(LB_GETSEL, WPARAM(index)) > 0 : GetCurSel() == index;
  saved.had_caret = multi && SendMessage(LB_GETCARETINDEX) == index;
  return saved;
}

void CWKListBoxEx::RestoreItem(int index, const SavedItem& saved) {
  SendMessage(LB_SETITEMDATA, WPARAM(index), LPARAM(saved.data));
  if (GetStyle() & LBS_MULTIPLESEL) {
    SendMessage(LB_SETSEL, saved.selected, index);
    if (saved.had_caret) SendMessage(LB_SETCARETINDEX, WPARAM(index), 0);
  } else if (saved.selected) {
    // An item that was not selected sets nothing in a single-selection list, as that would take
    // the selection from another item.
    SendMessage(LB_SETCURSEL, WPARAM(index));
  }
}

// Brings an item into the MRU block at the given position, or moves it within the block; -1 means
// refused or failed. The position may be at most one past the block's end, and an m_nMRUMax of -1
// sets no limit. Example in an unsorted list: block 0 to 2, maximum 3, item 5 forced to position
// 0. Item 2 is added again at the end, item 5 becomes 4, positions 0 and 1 become 1 and 2, and the
// item goes in at 0.
int CWKListBoxEx::MoveItem(int index, int position, BOOL force) {
  const int count = GetCount();
  if (index < 0 || index >= count || position < 0 || position > m_nMRULast + 1) return -1;
  if (m_nMRUMax != -1 && position > m_nMRUMax) return -1;
  const bool full = m_nMRULast + 1 == m_nMRUMax;
  if (full && index > m_nMRULast) {
    if (!force) return -1;
    if (RemoveFromMRU(m_nMRULast) == -1) return -1;
    --index;  // the block's last item left its place above this one
    if (position > m_nMRULast + 1) position = m_nMRULast + 1;
  }
  WKLISTBOXITEM* record = Record(index);
  if (index == position) {
    // The item just behind the block is already in place, so joining moves nothing but the block's
    // end. An item that has a position stays as it is.
    if (!record || record->mru_position < 0) {
      if (record) record->mru_position = index;
      ++m_nMRULast;
      UpdateItemSize(-1);  // the separator moved to this item
      UpdateToolTips();
    }
    return index;
  }
  const SavedItem saved = SaveItem(index);
  // Deleting runs ForgetItem on either clean-up path. For an item from inside the block that
  // lowers m_nMRULast, so the increment below restores the old size; for an item from outside, the
  // increment enlarges the block.
  DeleteString(index);
  for (int i = m_nMRULast; i >= position; --i)
    if (WKLISTBOXITEM* r = Record(i)) r->mru_position = i + 1;
  ++m_nMRULast;
  const int at = InsertStringFromInfo(position, saved.text, WKLBI_ALL, &saved.record);
  if (at < 0) return -1;
  // SetItemInfo builds the new record without the saved MRU position, so it is set here.
  if (WKLISTBOXITEM* r = Record(at)) r->mru_position = at;
  RestoreItem(at, saved);
  // A different item may now end the block, and the 4 pixels of separator room go with that place.
  UpdateItemSize(-1);
  UpdateToolTips();
  return at;
}

int CWKListBoxEx::RemoveFromMRU(int index) {
  if (index < 0 || index > m_nMRULast) return -1;
  const SavedItem saved = SaveItem(index);
  // ForgetItem also shortens the block here. The item is then added again at the end or, in a
  // sorted list, at its sorted place, so the returned index can differ from the old one.
  DeleteString(index);
  const int at = AddStringFromInfo(saved.text, WKLBI_ALL, &saved.record);
  if (at < 0) return -1;
  if (WKLISTBOXITEM* r = Record(at)) r->mru_position = -1;
  RestoreItem(at, saved);
  return at;
}

void CWKListBoxEx::SetMRUMaxNumber(int max) {
  m_nMRUMax = max;
  if (max == -1 || m_nMRULast < max) return;
  // From the end down, so that deleting one item does not renumber the block items still to go:
  // with a maximum of 2 and a last index of 4, items 4, 3 and 2 leave.
  for (int i = m_nMRULast; i >= max; --i) RemoveFromMRU(i);
  m_nMRULast = max - 1;
  if (m_hWnd) {
    UpdateItemSize(-1);
    UpdateToolTips();
    Invalidate();
  }
}

BOOL CWKListBoxEx::SaveMRU(LPCTSTR section) {
  CWinApp* app = AfxGetApp();
  if (!app) return TRUE;
  app->WriteProfileInt(section, "MRU_MaxNumber", m_nMRUMax);
  // The count bounds what LoadMRU reads, so entries left over from a longer block are ignored.
  app->WriteProfileInt(section, "MRU_Count", m_nMRULast + 1);
  for (int i = 0; i <= m_nMRULast; ++i) {
    CString entry, text;
    entry.Format("MRU_Entry_%d", i);
    GetText(i, text);
    app->WriteProfileString(section, entry, text);
  }
  return TRUE;
}

BOOL CWKListBoxEx::LoadMRU(LPCTSTR section) {
  CWinApp* app = AfxGetApp();
  if (!app) return TRUE;
  const int max = int(app->GetProfileInt(section, "MRU_MaxNumber", m_nMRUMax));
  SetMRUMaxNumber(max);
  const int count = int(app->GetProfileInt(section, "MRU_Count", max));
  // The old block is dissolved first; the saved texts are then appended in their order at
  // m_nMRULast + 1. A text that is not in the list is skipped, and an empty entry ends the loop.
  for (int i = m_nMRULast; i >= 0; --i) RemoveFromMRU(i);
  for (int i = 0; i < count; ++i) {
    CString entry;
    entry.Format("MRU_Entry_%d", i);
    CString text = app->GetProfileString(section, entry, "");
    if (text.IsEmpty()) break;
    const int found = FindStringExact(-1, text);
    if (found >= 0) MoveItem(found, m_nMRULast + 1, FALSE);
  }
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Geometry and tooltips

void CWKListBoxEx::GetImageSize(int, int* width, int* height) {
  *width = *height = 0;
  // The first image stands for all of them, so each row reserves the same room; without images
  // both sizes stay 0.
  if (!m_pImageList || !m_pImageList->m_hImageList || m_pImageList->GetImageCount() == 0) return;
  IMAGEINFO info = {};
  if (!m_pImageList->GetImageInfo(0, &info)) return;
  *width = info.rcImage.right - info.rcImage.left;
  *height = info.rcImage.bottom - info.rcImage.top;
}

void CWKListBoxEx::GetTextSize(int index, int* width, int* height) {
  *width = *height = 0;
  // Without LBS_HASSTRINGS an owner-drawn list box holds item data instead of text, so there is
  // nothing to measure.
  if (!(GetStyle() & LBS_HASSTRINGS)) return;
  CString text;
  GetText(index, text);
  CClientDC dc(this);
  HGDIOBJ old = dc.SelectObject(HGDIOBJ(SendMessage(WM_GETFONT)));
  const WKLISTBOXITEM* r = Record(index);
  if (r && r->font && r->font->m_hObject) dc.SelectObject(r->font->m_hObject);
  RECT rect = {0, 0, 0, 0};
  dc.DrawText(text, -1, &rect, DT_CALCRECT | DT_SINGLELINE);
  if (old) dc.SelectObject(old);
  *width = rect.right - rect.left;
  *height = rect.bottom - rect.top;
}

RECT CWKListBoxEx::CalcItemRects(int index) {
  // The rectangles are relative to the row's top left corner. Indent 10, an image of 16 by 16 and
  // text of 50 by 13 give a width of 10 + 2 + 16 + 50 + 4 = 82 and a height of 16; the image spans
  // 12 to 28 and the text 30 to 80, with its top at (16 - 13) / 2 = 1.
  WKLISTBOXITEM* r = Record(index);
  int wi = 0, hi = 0, wt = 0, ht = 0;
  GetImageSize(index, &wi, &hi);
  GetTextSize(index, &wt, &ht);
  const int gap = wi > 0 ? 2 : 0;
  const int indent = r ? r->indent : 0;
  RECT item = {0, 0, indent + gap + wi + wt + 4, std::max(hi, ht)};
  const int height = item.bottom;
  if (index == m_nMRULast) item.bottom += 4;  // room for the separator
  RECT image = {0, 0, 0, 0};
  if (wi > 0) image = {indent + 2, (height - hi) / 2, indent + 2 + wi, (height - hi) / 2 + hi};
  RECT text = {indent + gap + wi + 2, (height - ht) / 2, indent + gap + wi + 2 + wt, (height - ht) / 2 + ht};
  if (r) {
    r->item_rect = item;
    r->image_rect = image;
    r->text_rect = text;
  }
  RECT client = {0, 0, 0, 0};
  if (m_hWnd) GetClientRect(&client);
  // Just the returned copy is cut to the client width. The record keeps the full width, which
  // UpdateItemSize needs for the horizontal extent.
  RECT cut = item;
  cut.right = std::min(cut.right, client.right);
  return cut;
}

void CWKListBoxEx::UpdateItemSize(int index) {
  if (index == -1) {
    const int n = int(m_items.size());
    for (int i = 0; i < n; ++i) UpdateItemSize(i);
    return;
  }
  CalcItemRects(index);
  const WKLISTBOXITEM* r = Record(index);
  if (!r) return;
  SendMessage(LB_SETITEMHEIGHT, WPARAM(index), LPARAM(r->item_rect.bottom - r->item_rect.top));
  const int width = r->item_rect.right - r->item_rect.left;
  if (width > int(SendMessage(LB_GETHORIZONTALEXTENT))) {
    m_nWidestItem = index;
    SendMessage(LB_SETHORIZONTALEXTENT, WPARAM(width));
  }
}

BOOL CWKListBoxEx::InitListBox() {
  const bool topmost = (::GetWindowLongA(m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  if (!m_toolTip.m_hWnd) {
    if (!m_toolTip.Create(this, topmost ? TTS_ALWAYSTIP : 0)) return FALSE;
  }
  if (topmost) ::SetWindowPos(m_toolTip.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  RECT client;
  GetClientRect(&client);
  client.right = std::max<LONG>(client.right, client.left + 1);
  client.bottom = std::max<LONG>(client.bottom, client.top + 1);
  m_toolTip.AddTool(this, GetToolTipText(), &client, WKLB_WHOLE_AREA_TOOL);
  UpdateToolTips();
  return TRUE;
}

void CWKListBoxEx::UpdateToolTips() {
  if (!m_toolTip.m_hWnd) return;
  // The whole-area tool is one of those counted, and the row tools have the ids from 1 up without
  // gaps: with 4 tools, ids 1 to 3 are deleted.
  const int tools = m_toolTip.GetToolCount();
  for (int id = 1; id < tools; ++id) m_toolTip.DelTool(this, UINT_PTR(id));
  RECT client;
  GetClientRect(&client);
  const int count = GetCount();
  int y = 0, next_id = 1;
  for (int i = int(SendMessage(LB_GETTOPINDEX)); i >= 0 && i < count && y < client.bottom; ++i) {
    const int height = int(SendMessage(LB_GETITEMHEIGHT, WPARAM(i)));
    const WKLISTBOXITEM* r = Record(i);
    if (r && !r->tooltip.IsEmpty()) {
      RECT row = {client.left, y, client.right, y + height};
      if (IsTextOnlyHighlight()) {
        row.left = r->image_rect.right > r->image_rect.left ? r->image_rect.left : r->text_rect.left;
        row.right = r->text_rect.right;
      }
      m_toolTip.AddTool(this, r->tooltip, &row, UINT_PTR(next_id++));
    }
    y += height;
  }
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CWKListBoxEx::DrawMRUSeparator(CDC* dc, RECT rect, const WKLISTBOXITEM* item) {
  CBrush back;
  back.CreateSolidBrush(item->background);
  dc->FillRect(&rect, &back);
  RECT band = {rect.left, rect.top + 1, rect.right, rect.top + 3};
  ::FillRect(dc->m_hDC, &band, ::GetSysColorBrush(COLOR_BTNSHADOW));
}

void CWKListBoxEx::DrawItemImage(CDC* dc, const RECT* rect, UINT style, const WKLISTBOXITEM* item) {
  if (m_pImageList && m_pImageList->m_hImageList)
    m_pImageList->Draw(dc, item->image, CPoint(rect->left, rect->top), style);
}

void CWKListBoxEx::DrawItemText(CDC* dc, LPCTSTR text, const RECT* rect, COLORREF colour, CFont* font) {
  DrawItemTextWith(dc, text, rect, colour, font, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void CWKListBoxEx::DrawItemTextWith(CDC* dc, LPCTSTR text, const RECT* rect, COLORREF colour, CFont* font,
                                    UINT format) {
  const int old_mode = dc->SetBkMode(TRANSPARENT);
  const COLORREF old_colour = dc->SetTextColor(colour);
  HGDIOBJ old_font = font && font->m_hObject ? dc->SelectObject(font->m_hObject) : nullptr;
  RECT r = *rect;
  dc->DrawText(text, -1, &r, format);
  if (old_font) dc->SelectObject(old_font);
  dc->SetTextColor(old_colour);
  dc->SetBkMode(old_mode);
}

void CWKListBoxEx::DrawItem(LPDRAWITEMSTRUCT draw) {
  if (GetCount() == 0) return;
  CDC* dc = CDC::FromHandle(draw->hDC);
  const int index = int(draw->itemID);
  WKLISTBOXITEM temporary;
  const WKLISTBOXITEM* found = index >= 0 ? Record(index) : nullptr;
  // A copy, because the rectangles are shifted to the row's place below while the record must keep
  // them relative.
  WKLISTBOXITEM r = found ? *found : temporary;
  RECT row = draw->rcItem;
  if (index == m_nMRULast && index >= 0 && (draw->itemAction & ODA_DRAWENTIRE)) {
    // This is the room CalcItemRects added to the last block item; image and text were centred in
    // the height above it.
    RECT strip = {row.left, row.bottom - 4, row.right, row.bottom};
    DrawMRUSeparator(dc, strip, &r);
    row.bottom -= 4;
  }
  ::OffsetRect(&r.image_rect, row.left, row.top);
  ::OffsetRect(&r.text_rect, row.left, row.top);
  const bool selected = (draw->itemState & ODS_SELECTED) != 0;
  const RECT area = IsTextOnlyHighlight() ? r.text_rect : row;
  CBrush brush;
  brush.CreateSolidBrush(selected ? r.selected_background : r.background);
  const bool entire_or_select = (draw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) != 0;
  if (entire_or_select) {
    dc->FillRect(&area, &brush);
  } else if ((draw->itemAction & ODA_FOCUS) && !(draw->itemState & ODS_FOCUS)) {
    ::FrameRect(dc->m_hDC, &area, static_cast<HBRUSH>(brush.m_hObject));  // wipes the old focus rectangle
  }
  if (entire_or_select) {
    if (!::IsRectEmpty(&r.image_rect) && r.image != -1)
      DrawItemImage(dc, &r.image_rect, ILD_TRANSPARENT | (selected && IsTextOnlyHighlight() ? ILD_SELECTED : 0), &r);
    if (GetStyle() & LBS_HASSTRINGS) {
      CString text;
      if (index >= 0) GetText(index, text);
      DrawItemText(dc, text, &r.text_rect, selected ? r.selected_text_colour : r.text_colour, r.font);
    }
  }
  // DrawFocusRect inverts pixels, so a second call over the same rectangle would erase it.
  if ((draw->itemAction & (ODA_DRAWENTIRE | ODA_FOCUS)) && (draw->itemState & ODS_FOCUS)) ::DrawFocusRect(dc->m_hDC, &area);
}

// ---------------------------------------------------------------------------------------------
// Messages

LRESULT CWKListBoxEx::OnCreateMsg(WPARAM, LPARAM) {
  // The default handler has to set up the list box before its items and rows can be asked for; -1
  // makes the creation fail.
  if (Default() == -1) return -1;
  return InitListBox() ? 0 : -1;
}

LRESULT CWKListBoxEx::OnSizeMsg(WPARAM, LPARAM) {
  LRESULT result = Default();
  if (m_toolTip.m_hWnd) {
    RECT client;
    GetClientRect(&client);
    client.right = std::max<LONG>(client.right, client.left + 1);
    client.bottom = std::max<LONG>(client.bottom, client.top + 1);
    m_toolTip.SetToolRect(this, WKLB_WHOLE_AREA_TOOL, &client);
  }
  UpdateToolTips();
  return result;
}

LRESULT CWKListBoxEx::OnVScrollMsg(WPARAM wParam, LPARAM) {
  LRESULT result = Default();
  if (LOWORD(wParam) == SB_ENDSCROLL) UpdateToolTips();
  return result;
}

LRESULT CWKListBoxEx::OnEraseBkgndMsg(WPARAM wParam, LPARAM) {
  HDC dc = reinterpret_cast<HDC>(wParam);
  RECT client;
  GetClientRect(&client);
  const int count = GetCount();
  RECT area = client;
  // Rows paint their full width themselves, so erasing just the part below the last item avoids
  // flicker. With text-only highlighting they fill no more than the text's rectangle, and the
  // whole client area has to be erased.
  if (!IsTextOnlyHighlight() && count > 0) {
    RECT last;
    if (SendMessage(LB_GETITEMRECT, WPARAM(count - 1), reinterpret_cast<LPARAM>(&last)) != LB_ERR) area.top = last.bottom;
  }
  if (area.top < area.bottom) {
    HBRUSH brush = ::CreateSolidBrush(GetBackgroundColor());
    ::FillRect(dc, &area, brush);
    ::DeleteObject(brush);
  }
  return TRUE;
}

LRESULT CWKListBoxEx::OnShowWindowMsg(WPARAM, LPARAM) {
  LRESULT result = Default();
  if (m_toolTip.m_hWnd && (::GetWindowLongA(m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST))
    ::SetWindowPos(m_toolTip.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  UpdateToolTips();
  return result;
}

LRESULT CWKListBoxEx::OnDestroyMsg(WPARAM, LPARAM) {
  // Comes before ResetContent, which removes the texts that SaveMRU reads.
  if (m_bSaveMRUOnDestroy) SaveMRU("WKLISTBOXEX_MRU");
  ResetContent();
  if (m_toolTip.m_hWnd) m_toolTip.DestroyWindow();
  return Default();
}

LRESULT CWKListBoxEx::OnMouseWheelMsg(WPARAM wParam, LPARAM) {
  const int delta = short(HIWORD(wParam));
  const int top = int(SendMessage(LB_GETTOPINDEX));
  // One row per message, whatever the size of the turn; a positive delta scrolls up and stops at
  // row 0.
  SendMessage(LB_SETTOPINDEX, WPARAM(delta <= 0 ? top + 1 : std::max(0, top - 1)));
  return TRUE;
}

HBRUSH CWKListBoxEx::CtlColor(CDC*, UINT) {
  // NULL leaves the colouring to the usual handling. The brush is supplied for an empty list,
  // which has no rows to paint.
  if (GetCount() > 0) return nullptr;
  // One brush for the program's life, made again on each call in the current colour.
  static HBRUSH brush = nullptr;
  if (brush) ::DeleteObject(brush);
  brush = ::CreateSolidBrush(GetBackgroundColor());
  return brush;
}
