/*
 * Carries out the control and image list operations that take more than a one-line message send.
 * The control methods pack their arguments into the structure a message expects, send it to the
 * control's window and unpack the reply, so the state stays in the control and not in the C++
 * object. Image lists work differently: each attached handle is recorded in a per-thread map from
 * handle to owning object. The SetImageList methods depend on that map to turn the handle a
 * control gives back into the object that holds it. Attach and Detach keep the map in step with
 * the handles, so creation, reading and deletion go through them.
 */
#include "platform/mfc/common_ctrls.h"

#include <functional>
#include <map>
#include <vector>

#include "platform/mfc/archive.h"
#include "platform/mfc/winapp.h"

// Supplies the run-time class data that DECLARE_DYNAMIC announces inside the class; the two macros
// have to be added or removed together.
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)

namespace {
// Shared filter behind the owner-draw overrides. FALSE means the message was something else and
// `*result` was left as it was; TRUE means `draw` has run and `*result` is set, whether or not
// `draw` painted anything.
BOOL DrawOnly(UINT message, LPARAM lParam, LRESULT* result, const std::function<void(LPDRAWITEMSTRUCT)>& draw) {
  if (message != WM_DRAWITEM) return FALSE;
  draw(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  *result = TRUE;
  return TRUE;
}

// The largest list an archive may carry: far above any real list, so a corrupt count cannot
// make the reader allocate gigabytes before the bytes run out.
constexpr DWORD kMaxImageListBytes = 64u << 20;

// The lists objects own, so a control's previous list comes back as its object.
std::map<HIMAGELIST, CImageList*>& Owned() {
  // One map per thread: a list has to be attached, looked up and detached on the same thread,
  // because another thread's map has no entry for it.
  thread_local std::map<HIMAGELIST, CImageList*> owned;
  return owned;
}
}  // namespace

// A null handle simply finds nothing, since Attach refuses to record one. Callers can therefore
// pass on a control's "no previous list" reply without testing it.
CImageList* CImageList::FromHandlePermanent(HIMAGELIST list) {
  auto it = Owned().find(list);
  return it == Owned().end() ? nullptr : it->second;
}

// ---- CImageList -----------------------------------------------------------------------------

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
  // A failed creation yields null, which Attach turns down before touching the current list, so
  // the object keeps what it had.
  return Attach(ImageList_Create(cx, cy, flags, initial, grow));
}

// Treats the bitmap as a horizontal strip: its height is the image height, and its width divided
// by `cx` is the number of images to make room for. A 64 by 16 bitmap with `cx` 16 gives four
// images of 16 by 16.
BOOL CImageList::Create(UINT bitmap_id, int cx, int grow, COLORREF mask) {
  CBitmap bitmap;
  if (!bitmap.LoadBitmap(bitmap_id)) return FALSE;
  // Zeroed so that a failed GetObject leaves bmHeight at 0, which the next check rejects.
  BITMAP info = {};
  ::GetObjectA(bitmap, sizeof info, &info);
  // Also keeps the division below from dividing by zero.
  if (cx <= 0 || info.bmHeight <= 0) return FALSE;
  if (!Create(cx, info.bmHeight, ILC_COLOR24 | ILC_MASK, info.bmWidth / cx, grow)) return FALSE;
  // By now the new list has replaced the old one, so a failure here cannot bring the old one back;
  // the object is left empty instead of holding a list without images.
  if (Add(&bitmap, mask) < 0) {
    DeleteImageList();
    return FALSE;
  }
  return TRUE;
}

// Takes ownership of a list that no object holds yet. Null is rejected first, so a failed create
// or read upstream does not cost the object its present list.
BOOL CImageList::Attach(HIMAGELIST list) {
  if (!list) return FALSE;
  DeleteImageList();
  m_hImageList = list;
  Owned()[list] = this;
  return TRUE;
}

// Ends ownership without destroying. The map entry goes too, otherwise a later lookup would still
// name this object as the owner.
HIMAGELIST CImageList::Detach() {
  HIMAGELIST list = m_hImageList;
  if (list) Owned().erase(list);
  m_hImageList = nullptr;
  return list;
}

BOOL CImageList::DeleteImageList() {
  if (!m_hImageList) return FALSE;
  // Detach runs first, so the map has dropped the handle by the time it is destroyed; a new list
  // could be given the same handle value.
  ImageList_Destroy(Detach());
  return TRUE;
}

BOOL CImageList::Write(CArchive* ar) {
  std::vector<uint8_t> bytes;
  // The list is turned into bytes in memory before anything reaches the archive, so a list that
  // cannot be written leaves no stray count behind.
  if (!m_hImageList || !ImageList_WriteBytes(m_hImageList, &bytes)) return FALSE;
  *ar << DWORD(bytes.size());
  ar->Write(bytes.data(), UINT(bytes.size()));
  return TRUE;
}

BOOL CImageList::Read(CArchive* ar) {
  DWORD size = 0;
  // The count is checked before the buffer is allocated. Zero, a short read and anything above 64
  // MiB (67,108,864 bytes) fail here, with the count already consumed from the archive.
  if (ar->Read(&size, sizeof size) != sizeof size || size == 0 || size > kMaxImageListBytes) return FALSE;
  std::vector<uint8_t> bytes(size);
  // Fewer bytes than the count promised means a truncated archive.
  if (ar->Read(bytes.data(), size) != size) return FALSE;
  HIMAGELIST list = ImageList_ReadBytes(bytes.data(), bytes.size());
  return list ? Attach(list) : FALSE;
}

// ---- Header and list -----------------------------------------------------------------------

BOOL CHeaderCtrl::GetOrderArray(LPINT order, int count) const {
  // A negative count, the default, stands for the whole header, so `order` then needs room for
  // GetItemCount() entries.
  if (count < 0) count = GetItemCount();
  return BOOL(SendMessage(HDM_GETORDERARRAY, WPARAM(count), reinterpret_cast<LPARAM>(order)));
}

BOOL CHeaderCtrl::OnOwnerDrawItem(UINT message, LPARAM lParam, LRESULT* result) {
  // The lambda calls the virtual DrawItem, so a derived class's override does the painting.
  return DrawOnly(message, lParam, result, [this](LPDRAWITEMSTRUCT d) { DrawItem(d); });
}

BOOL CListCtrl::OnOwnerDrawItem(UINT message, LPARAM lParam, LRESULT* result) {
  return DrawOnly(message, lParam, result, [this](LPDRAWITEMSTRUCT d) { DrawItem(d); });
}

int CListCtrl::InsertItem(int index, LPCSTR text, int image) {
  LVITEM item = {};
  // A negative image leaves LVIF_IMAGE out, so the control ignores iImage. Sent with the flag, -1
  // would mean I_IMAGECALLBACK.
  item.mask = LVIF_TEXT | (image >= 0 ? LVIF_IMAGE : 0);
  item.iItem = index;
  item.pszText = const_cast<LPSTR>(text);
  item.iImage = image;
  return InsertItem(&item);
}

BOOL CListCtrl::SetItemText(int index, int sub_item, LPCSTR text) {
  LVITEM item = {};
  item.iSubItem = sub_item;
  item.pszText = const_cast<LPSTR>(text);
  // The row travels in WPARAM, which is why iItem stays unset.
  return BOOL(SendMessage(LVM_SETITEMTEXTA, WPARAM(index), reinterpret_cast<LPARAM>(&item)));
}

CString CListCtrl::GetItemText(int index, int sub_item) const {
  // Grows the buffer until the text fits: the control fills at most cchTextMax - 1 characters.
  for (int size = 256;; size *= 2) {
    std::string buffer(size_t(size), '\0');
    LVITEM item = {};
    item.iSubItem = sub_item;
    item.pszText = buffer.data();
    item.cchTextMax = size;
    int n = int(SendMessage(LVM_GETITEMTEXTA, WPARAM(index), reinterpret_cast<LPARAM>(&item)));
    // A result of size - 1 may be a cut text, so it counts as "did not fit". A text of 300
    // characters fills 255 of the first 256, then fits the 512 buffer. Growth ends at 1,048,576,
    // where a longer text is returned cut.
    if (n < size - 1 || size >= (1 << 20)) return CString(buffer.c_str());
  }
}

BOOL CListCtrl::SetItemData(int index, DWORD_PTR data) {
  LVITEM item = {};
  // With LVIF_PARAM alone in the mask, the item's text, image and state are left as they are.
  item.mask = LVIF_PARAM;
  item.iItem = index;
  item.lParam = LPARAM(data);
  return SetItem(&item);
}

DWORD_PTR CListCtrl::GetItemData(int index) const {
  LVITEM item = {};
  item.mask = LVIF_PARAM;
  item.iItem = index;
  // 0 stands both for a failed lookup and for an item whose stored value is 0.
  return GetItem(&item) ? DWORD_PTR(item.lParam) : 0;
}

BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask) {
  LVITEM item = {};
  item.state = state;
  item.stateMask = mask;
  return BOOL(SendMessage(LVM_SETITEMSTATE, WPARAM(index), reinterpret_cast<LPARAM>(&item)));
}

BOOL CListCtrl::GetItemRect(int index, LPRECT r, UINT code) const {
  // The message reads which rectangle is wanted from `left` and then overwrites it, so `r` is
  // input as well as output and must not be null.
  r->left = LONG(code);
  return BOOL(SendMessage(LVM_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(r)));
}

int CListCtrl::HitTest(CPoint pt, UINT* flags) const {
  LVHITTESTINFO info = {};
  info.pt = pt;
  int index = HitTest(&info);
  if (flags) *flags = info.flags;
  return index;
}

int CListCtrl::InsertColumn(int col, LPCSTR heading, int format, int width, int sub_item) {
  LVCOLUMN column = {};
  column.mask = LVCF_TEXT | LVCF_FMT;
  column.fmt = format;
  column.pszText = const_cast<LPSTR>(heading);
  // Zero counts as a given width; a negative one leaves the flag out and the choice to the
  // control.
  if (width >= 0) {
    column.mask |= LVCF_WIDTH;
    column.cx = width;
  }
  if (sub_item >= 0) {
    column.mask |= LVCF_SUBITEM;
    column.iSubItem = sub_item;
  }
  return InsertColumn(col, &column);
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const {
  HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
  if (!header) return nullptr;
  // An object bound to the header but of another class fails the cast and falls through to the
  // temporary.
  if (auto* bound = dynamic_cast<CHeaderCtrl*>(FromHandlePermanent(header))) return bound;
  // Shared by every list control on the thread: asking a second list for its header redirects the
  // pointer the first call returned.
  thread_local CHeaderCtrl temporary;
  temporary.m_hWnd = header;
  return &temporary;
}

CImageList* CListCtrl::SetImageList(CImageList* list, int which) {
  // The reply is the previous handle. Null comes back when there was none, or when no CImageList
  // on this thread owns it.
  return CImageList::FromHandlePermanent(reinterpret_cast<HIMAGELIST>(
      SendMessage(LVM_SETIMAGELIST, WPARAM(which), reinterpret_cast<LPARAM>(list ? list->m_hImageList : nullptr))));
}

// ---- Tool tips ------------------------------------------------------------------------------

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
  // WS_POPUP is added whatever `style` holds, so `parent` becomes the tip's owner and does not
  // clip it as a child's parent would.
  return CWnd::CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSA, "", WS_POPUP | style, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, parent ? parent->m_hWnd : nullptr, nullptr);
}

// Builds the hwnd and uId pair by which the control recognises a tool. Adding, changing and
// deleting go through here so that the same `wnd` and `id` give the same pair. For a button in a
// dialog with `id` 0, hwnd is the dialog and uId the button's handle.
void CToolTipCtrl::FillInToolInfo(TOOLINFO& ti, CWnd* wnd, UINT_PTR id) {
  // Clears the whole structure, so callers fill in text and rectangle after this call.
  ti = {};
  ti.cbSize = sizeof ti;
  if (id == 0) {
    // The window itself is the tool; its parent hears TTN_NEEDTEXT.
    HWND parent = ::GetParent(wnd->m_hWnd);
    ti.hwnd = parent ? parent : wnd->m_hWnd;
    ti.uFlags = TTF_IDISHWND;
    ti.uId = reinterpret_cast<UINT_PTR>(wnd->m_hWnd);
  } else {
    ti.hwnd = wnd->m_hWnd;
    ti.uId = id;
  }
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCSTR text, LPCRECT rect, UINT_PTR id) {
  TOOLINFO ti;
  FillInToolInfo(ti, wnd, id);
  // With an id and no rectangle, the tool covers the client area as it is now; after a resize
  // SetToolRect has to pass the new one.
  if (rect) ti.rect = *rect;
  else if (id != 0) ::GetClientRect(wnd->m_hWnd, &ti.rect);
  // Lets the tip control watch the window's mouse messages itself. Tools with an id go without the
  // flag and need RelayEvent.
  if (id == 0) ti.uFlags |= TTF_SUBCLASS;
  // A pointer value up to 0xFFFF is really a string id and needs a module to load from.
  // LPSTR_TEXTCALLBACK is -1, so it does not pass for an id.
  ti.hinst = IS_INTRESOURCE(text) ? AfxGetResourceHandle() : nullptr;
  ti.lpszText = const_cast<LPSTR>(text);
  return BOOL(SendMessage(TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, UINT text_id, LPCRECT rect, UINT_PTR id) {
  // MAKEINTRESOURCE keeps the low 16 bits, so ids have to fit in them.
  return AddTool(wnd, MAKEINTRESOURCEA(text_id), rect, id);
}

void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR id) {
  TOOLINFO ti;
  FillInToolInfo(ti, wnd, id);
  SendMessage(TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(LPCSTR text, CWnd* wnd, UINT_PTR id) {
  TOOLINFO ti;
  FillInToolInfo(ti, wnd, id);
  ti.hinst = IS_INTRESOURCE(text) ? AfxGetResourceHandle() : nullptr;
  ti.lpszText = const_cast<LPSTR>(text);
  SendMessage(TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::SetToolRect(CWnd* wnd, UINT_PTR id, LPCRECT rect) {
  TOOLINFO ti;
  FillInToolInfo(ti, wnd, id);
  // Unlike AddTool, this has no whole-window default: `rect` must not be null.
  ti.rect = *rect;
  SendMessage(TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&ti));
}

BOOL CToolTipCtrl::GetToolInfo(TOOLINFO* info, CWnd* wnd, UINT_PTR id) const {
  // Wipes `info`, including any text buffer the caller had put in it; GetText is the way to read
  // the text.
  FillInToolInfo(*info, wnd, id);
  return BOOL(SendMessage(TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(info)));
}

void CToolTipCtrl::GetText(CString& out, CWnd* wnd, UINT_PTR id) const {
  char text[1024] = "";
  TOOLINFO ti;
  FillInToolInfo(ti, wnd, id);
  ti.lpszText = text;
  // WPARAM tells the control how many characters fit, the closing NUL included. The buffer starts
  // empty, so `out` becomes empty if the control writes nothing.
  SendMessage(TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&ti));
  out = text;
}

// ---- Tool bar, status bar, tab, date and time, animation --------------------------------------

int CToolBarCtrl::AddBitmap(int count, UINT bitmap_id) {
  TBADDBITMAP add = {AfxGetResourceHandle(), bitmap_id};
  return int(SendMessage(TB_ADDBITMAP, WPARAM(count), reinterpret_cast<LPARAM>(&add)));
}

int CToolBarCtrl::AddBitmap(int count, CBitmap* bitmap) {
  // A null instance tells the control that the second field is a bitmap handle and not a resource
  // id.
  TBADDBITMAP add = {nullptr, reinterpret_cast<UINT_PTR>(HBITMAP(*bitmap))};
  return int(SendMessage(TB_ADDBITMAP, WPARAM(count), reinterpret_cast<LPARAM>(&add)));
}

int CToolBarCtrl::AddString(UINT string_id) {
  // The module in WPARAM marks LPARAM as a string id; AddStrings sends 0 there and a pointer
  // instead.
  return int(SendMessage(TB_ADDSTRINGA, reinterpret_cast<WPARAM>(AfxGetResourceHandle()), LPARAM(string_id)));
}

CImageList* CToolBarCtrl::SetImageList(CImageList* list) {
  return CImageList::FromHandlePermanent(reinterpret_cast<HIMAGELIST>(
      SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list ? list->m_hImageList : nullptr))));
}

CString CStatusBarCtrl::GetText(int pane, int* type) const {
  int n = GetTextLength(pane, type);
  // One more than the length, for the NUL the control writes after the text.
  std::string text(size_t(n) + 1, '\0');
  SendMessage(SB_GETTEXTA, WPARAM(pane), reinterpret_cast<LPARAM>(text.data()));
  return CString(text.c_str());
}

int CStatusBarCtrl::GetTextLength(int pane, int* type) const {
  // The reply packs two values: 0x01000005 is a text of 5 characters with type 0x0100.
  DWORD r = DWORD(SendMessage(SB_GETTEXTLENGTHA, WPARAM(pane)));
  if (type) *type = int(HIWORD(r));
  return int(LOWORD(r));
}

LONG CTabCtrl::InsertItem(int index, LPCSTR text, int image) {
  TCITEM item = {};
  item.mask = TCIF_TEXT | (image >= 0 ? TCIF_IMAGE : 0);
  item.pszText = const_cast<LPSTR>(text);
  item.iImage = image;
  return InsertItem(index, &item);
}

CImageList* CTabCtrl::SetImageList(CImageList* list) {
  return CImageList::FromHandlePermanent(reinterpret_cast<HIMAGELIST>(
      SendMessage(TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list ? list->m_hImageList : nullptr))));
}

BOOL CDateTimeCtrl::SetRange(const SYSTEMTIME* lower, const SYSTEMTIME* upper) {
  SYSTEMTIME range[2] = {};
  // The flags say which of the two entries count. With both bounds null they stay 0, and the
  // zeroed entries are not taken as dates.
  DWORD flags = 0;
  if (lower) {
    range[0] = *lower;
    flags |= GDTR_MIN;
  }
  if (upper) {
    range[1] = *upper;
    flags |= GDTR_MAX;
  }
  return BOOL(SendMessage(DTM_SETRANGE, flags, reinterpret_cast<LPARAM>(range)));
}

DWORD CDateTimeCtrl::GetRange(SYSTEMTIME* lower, SYSTEMTIME* upper) const {
  SYSTEMTIME range[2] = {};
  // A bound whose flag, GDTR_MIN or GDTR_MAX, is missing from the result is not a date, so callers
  // test the flags before using the output.
  DWORD flags = DWORD(SendMessage(DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(range)));
  if (lower) *lower = range[0];
  if (upper) *upper = range[1];
  return flags;
}

BOOL CAnimateCtrl::Open(UINT id) {
  return BOOL(SendMessage(ACM_OPENA, reinterpret_cast<WPARAM>(AfxGetResourceHandle()),
                          reinterpret_cast<LPARAM>(MAKEINTRESOURCEA(id))));
}

BOOL CAnimateCtrl::Open(LPCSTR name) {
  // The module goes along with file names too, because the same message looks for `name` among its
  // resources.
  return BOOL(SendMessage(ACM_OPENA, reinterpret_cast<WPARAM>(AfxGetResourceHandle()), reinterpret_cast<LPARAM>(name)));
}
