/*
 * Runs a common-controls tool bar window as a frame's dockable control bar. The control owns the
 * buttons, images and texts, while this class keeps the button size, borders and orientation and
 * reaches the rest by messages. A layout copies the buttons out, marks on the copy where rows end,
 * measures it, and writes the marks back only under LM_COMMIT. Borders and gripper lie in the
 * non-client area, whose orientation must be the same when it is sized and when it is painted.
 * Presses that miss a button go to the docking code, and idle updates pass each command button to
 * the frame's handlers.
 */
#include "platform/mfc/toolbar.h"

#include <algorithm>

#include "platform/kernel/resources.h"
#include "platform/mfc/winapp.h"

IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

namespace {

constexpr int kSeparatorWidth = 8;  // the control's own gap for a separator without a width
// Stands for no limit: as a wrap width it gives a single row, and as a size it stretches the bar.
constexpr int kUnlimited = 32767;
constexpr WORD kToolBarResource = 241;

// The tool bar resource: version 1, the bitmap's image size, then the commands (0: a gap).
struct ToolBarData {
  WORD version;
  WORD width;
  WORD height;
  // Number of WORD command ids that follow directly after this header.
  WORD count;
};

bool IsSeparator(const TBBUTTON& b) { return (b.fsStyle & TBSTYLE_SEP) != 0; }

// A button of the bar to the frame's update handlers: enabling and checking it.
class CToolCmdUI : public CCmdUI {
 public:
  explicit CToolCmdUI(CToolBar* bar) : bar_(bar) {}
  void Enable(BOOL on) override {
    m_bEnableChanged = TRUE;
    bar_->GetToolBarCtrl().EnableButton(m_nID, on);
  }
  // Sets both states on each call, so a button going from 2 (indeterminate) to 1 (checked) loses
  // the old look: checked becomes true and indeterminate false.
  void SetCheck(int check) override {
    CToolBarCtrl& c = bar_->GetToolBarCtrl();
    c.CheckButton(m_nID, check == 1);
    c.Indeterminate(m_nID, check == 2);
  }
  void SetRadio(BOOL on) override { SetCheck(on ? 1 : 0); }
  void SetText(LPCSTR) override {}

 private:
  CToolBar* bar_;
};

}  // namespace

BEGIN_MESSAGE_MAP(CToolBar, CControlBar)
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_MESSAGE(WM_NCCALCSIZE, OnNcCalcSize)
  ON_MESSAGE(WM_NCPAINT, OnNcPaint)
  ON_MESSAGE(WM_NCHITTEST, OnNcHitTest)
END_MESSAGE_MAP()

CToolBar::CToolBar() : m_sizeButton(23, 22), m_sizeImage(16, 15) {
  m_cxLeftBorder = 4;
  m_cxRightBorder = 4;
  m_cyTopBorder = 2;
  m_cyBottomBorder = 2;
}

BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT id) { return CreateEx(parent, 0, style, CRect(0, 0, 0, 0), id); }

BOOL CToolBar::CreateEx(CWnd* parent, DWORD ctrl_style, DWORD style, CRect borders, UINT id) {
  // An all-zero rectangle, as Create passes, keeps the borders the constructor set.
  if (borders.left || borders.top || borders.right || borders.bottom) {
    m_cxLeftBorder = borders.left;
    m_cyTopBorder = borders.top;
    m_cxRightBorder = borders.right;
    m_cyBottomBorder = borders.bottom;
  }
  // Stored before the window exists, because creating a window sends WM_NCCALCSIZE and
  // OnNcCalcSize reads these bits.
  m_dwStyle = style & CBRS_ALL;
  // Null when the parent is not a frame; the bar then joins no frame's list of control bars below.
  m_pDockSite = DYNAMIC_DOWNCAST(CFrameWnd, parent);
  m_bNcHorz = (m_dwStyle & CBRS_ORIENT_HORZ) || !(m_dwStyle & CBRS_ORIENT_VERT);
  InitCommonControls();
  if (style & CBRS_TOOLTIPS) ctrl_style |= TBSTYLE_TOOLTIPS;
  // The bar places and sizes the control itself; the control only draws and clicks its buttons.
  DWORD window = WS_CHILD | WS_CLIPSIBLINGS | (style & WS_VISIBLE) | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER |
                 (ctrl_style & 0xFFFF);
  if (!CWnd::CreateEx(0, TOOLBARCLASSNAMEA, nullptr, window, CRect(0, 0, 0, 0), parent, id)) return FALSE;
  // The control has to know the size of TBBUTTON before any button is added.
  SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
  // Clicks and tip texts go to the frame, wherever the bar is docked or floats.
  SendMessage(TB_SETPARENT, reinterpret_cast<WPARAM>(parent->m_hWnd));
  SetSizes(m_sizeButton, m_sizeImage);
  if (m_pDockSite) m_pDockSite->m_listControlBars.AddTail(this);
  return TRUE;
}

void CToolBar::SetSizes(SIZE button, SIZE image) {
  m_sizeButton = button;
  m_sizeImage = image;
  // Before creation the sizes are only remembered; CreateEx calls this again once there is a
  // window to send them to.
  if (!m_hWnd) return;
  SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(image.cx, image.cy));
  SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(button.cx, button.cy));
  Invalidate();
}

void CToolBar::SetHeight(int cy) {
  // `cy` is the height of the whole bar: with the default borders of 2 and 2, a height of 28
  // leaves buttons of 24.
  m_sizeButton.cy = cy - m_cyTopBorder - m_cyBottomBorder;
  SetSizes(m_sizeButton, m_sizeImage);
}

BOOL CToolBar::LoadBitmap(UINT id) {
  HBITMAP bitmap = ::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id));
  if (!bitmap) return FALSE;
  BITMAP info = {};
  ::GetObjectA(bitmap, sizeof info, &info);
  // The control keeps its own copy of the images, on their grey background.
  TBADDBITMAP add = {nullptr, reinterpret_cast<UINT_PTR>(bitmap)};
  // A strip 64 pixels wide with images 16 wide holds 4 images. The image size must therefore be
  // set before this call, and a zero width counts as no images instead of dividing by zero.
  int images = m_sizeImage.cx > 0 ? int(info.bmWidth / m_sizeImage.cx) : 0;
  LRESULT first = SendMessage(TB_ADDBITMAP, WPARAM(images), reinterpret_cast<LPARAM>(&add));
  ::DeleteObject(bitmap);
  return first >= 0;
}

BOOL CToolBar::LoadToolBar(UINT id) {
  HINSTANCE module = AfxGetResourceHandle();
  HRSRC res = ::FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(kToolBarResource));
  HGLOBAL g = res ? ::LoadResource(module, res) : nullptr;
  const auto* data = g ? static_cast<const ToolBarData*>(::LockResource(g)) : nullptr;
  // Three commands need 8 bytes of header and 6 bytes of ids, so a resource of less than 14 bytes
  // is refused.
  DWORD size = res ? ::SizeofResource(module, res) : 0;
  // The count must fit the resource: a damaged one loads nothing rather than reading past it.
  if (!data || size < sizeof(ToolBarData) || data->version != 1 ||
      size < sizeof(ToolBarData) + size_t(data->count) * sizeof(WORD))
    return FALSE;
  const auto* items = reinterpret_cast<const WORD*>(data + 1);
  std::vector<UINT> ids(items, items + data->count);
  // Images of 16 x 15 give buttons of 23 x 22. This comes before LoadBitmap, which counts the
  // images by the image width set here.
  SetSizes(CSize(data->width + 7, data->height + 7), CSize(data->width, data->height));
  // The bitmap has the same id as the tool bar resource. If it fails to load, the result is FALSE
  // but the new buttons stay.
  return SetButtons(ids.data(), int(ids.size())) && LoadBitmap(id);
}

// Replaces all buttons. With null `ids` it makes `count` buttons of command 0, and with a count of
// 0 it leaves the bar empty and succeeds without a message.
BOOL CToolBar::SetButtons(const UINT* ids, int count) {
  while (SendMessage(TB_BUTTONCOUNT) > 0) SendMessage(TB_DELETEBUTTON, 0);
  std::vector<TBBUTTON> buttons;
  int image = 0;
  for (int i = 0; i < count; ++i) {
    TBBUTTON b = {};
    b.iString = -1;
    if (ids && ids[i] == ID_SEPARATOR) {
      b.fsStyle = TBSTYLE_SEP;
      b.fsState = TBSTATE_ENABLED;  // so its style reads as a plain separator
    } else {
      b.idCommand = ids ? int(ids[i]) : 0;
      // Only real buttons use up an image: for a button, a gap and a button, the images are 0 and
      // 1.
      b.iBitmap = image++;
      b.fsState = TBSTATE_ENABLED;
      b.fsStyle = TBSTYLE_BUTTON;
    }
    buttons.push_back(b);
  }
  return buttons.empty() || SendMessage(TB_ADDBUTTONSA, WPARAM(buttons.size()), reinterpret_cast<LPARAM>(buttons.data()));
}

int CToolBar::GetCount() const { return int(SendMessage(TB_BUTTONCOUNT)); }
int CToolBar::CommandToIndex(UINT id) const { return int(SendMessage(TB_COMMANDTOINDEX, id)); }

std::vector<TBBUTTON> CToolBar::GetButtons() const {
  // The result is a snapshot: changing it does not change the control, which lets CalcLayout try
  // out rows freely.
  std::vector<TBBUTTON> buttons(size_t(std::max(0, GetCount())));
  for (size_t i = 0; i < buttons.size(); ++i) SendMessage(TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&buttons[i]));
  return buttons;
}

UINT CToolBar::GetItemID(int index) const {
  TBBUTTON b = {};
  return SendMessage(TB_GETBUTTON, WPARAM(index), reinterpret_cast<LPARAM>(&b)) ? UINT(b.idCommand) : 0;
}

void CToolBar::GetItemRect(int index, LPRECT r) const { SendMessage(TB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(r)); }

UINT CToolBar::GetButtonStyle(int index) const {
  TBBUTTON b = {};
  if (!SendMessage(TB_GETBUTTON, WPARAM(index), reinterpret_cast<LPARAM>(&b))) return 0;
  // Style in the low word, state in the high word with the enabled bit inverted, so a plain
  // enabled button has a high word of 0 and a disabled one has TBSTATE_ENABLED set there.
  return MAKELONG(b.fsStyle, b.fsState ^ TBSTATE_ENABLED);
}

void CToolBar::SetButtonStyle(int index, UINT style) {
  TBBUTTONINFOA info = {sizeof info, TBIF_BYINDEX | TBIF_STYLE | TBIF_STATE};
  info.fsStyle = BYTE(LOWORD(style));
  // The same XOR undoes the inversion in GetButtonStyle, so a value read there can be written back
  // unchanged.
  info.fsState = BYTE(HIWORD(style) ^ TBSTATE_ENABLED);
  SendMessage(TB_SETBUTTONINFOA, WPARAM(index), reinterpret_cast<LPARAM>(&info));
}

void CToolBar::GetButtonInfo(int index, UINT& id, UINT& style, int& image) const {
  TBBUTTON b = {};
  SendMessage(TB_GETBUTTON, WPARAM(index), reinterpret_cast<LPARAM>(&b));
  id = UINT(b.idCommand);
  style = MAKELONG(b.fsStyle, b.fsState ^ TBSTATE_ENABLED);
  // For a separator this is its width in pixels, where 0 stands for the default gap, as
  // ButtonWidth reads it.
  image = b.iBitmap;
}

void CToolBar::SetButtonInfo(int index, UINT id, UINT style, int image) {
  TBBUTTONINFOA info = {sizeof info, TBIF_BYINDEX | TBIF_COMMAND | TBIF_STYLE | TBIF_STATE | TBIF_IMAGE};
  info.idCommand = int(id);
  info.fsStyle = BYTE(LOWORD(style));
  info.fsState = BYTE(HIWORD(style) ^ TBSTATE_ENABLED);
  info.iImage = image;
  SendMessage(TB_SETBUTTONINFOA, WPARAM(index), reinterpret_cast<LPARAM>(&info));
  Invalidate();
}

BOOL CToolBar::SetButtonText(int index, LPCSTR text) {
  TBBUTTONINFOA info = {sizeof info, TBIF_BYINDEX | TBIF_TEXT};
  info.pszText = const_cast<LPSTR>(text);
  if (!SendMessage(TB_SETBUTTONINFOA, WPARAM(index), reinterpret_cast<LPARAM>(&info))) return FALSE;
  // A text makes every button larger: the layout goes by the size the control now gives them.
  DWORD size = DWORD(SendMessage(TB_GETBUTTONSIZE));
  // Only the member is updated, since the control already uses this size; ButtonWidth and CalcSize
  // would otherwise measure with the old one.
  m_sizeButton = CSize(LOWORD(size), HIWORD(size));
  return TRUE;
}

CString CToolBar::GetButtonText(int index) const {
  char text[256] = "";
  TBBUTTONINFOA info = {sizeof info, TBIF_BYINDEX | TBIF_TEXT};
  info.pszText = text;
  info.cchText = sizeof text;
  SendMessage(TB_GETBUTTONINFOA, WPARAM(index), reinterpret_cast<LPARAM>(&info));
  return CString(text);
}

// ---- Layout --------------------------------------------------------------------------------

int CToolBar::ButtonWidth(const TBBUTTON& b) const {
  if (IsSeparator(b)) return b.iBitmap > 0 ? b.iBitmap : kSeparatorWidth;
  return m_sizeButton.cx;
}

// Measures the rows as the wrap flags stand. With buttons of 23 x 22, two buttons, a wrapping
// separator and a third button give 46 x 52: two rows of 22 and a gap of 8.
CSize CToolBar::CalcSize(TBBUTTON* buttons, int count) {
  int x = 0, y = 0, right = 0, bottom = 0;
  for (int i = 0; i < count; ++i) {
    const TBBUTTON& b = buttons[i];
    if (b.fsState & TBSTATE_HIDDEN) continue;
    // A separator that ends a row is a gap between rows, not part of the row.
    bool row_gap = IsSeparator(b) && (b.fsState & TBSTATE_WRAP);
    int w = row_gap ? 0 : ButtonWidth(b);
    right = std::max(right, x + w);
    // Height grows only when a visible item is placed, so a wrap flag on the last one adds no
    // empty row.
    bottom = std::max(bottom, y + int(m_sizeButton.cy));
    x += w;
    if (b.fsState & TBSTATE_WRAP) {
      x = 0;
      y += m_sizeButton.cy + (IsSeparator(b) ? kSeparatorWidth : 0);
    }
  }
  return CSize(right, bottom);
}

// Fills rows greedily and marks the item that ends each. With width 50, buttons of 23 and a
// separator of 8, two buttons reach 46, the separator would reach 54 and so takes the mark, and
// the next button opens row 2.
int CToolBar::WrapToolBar(TBBUTTON* buttons, int count, int width) {
  int rows = count > 0 ? 1 : 0, x = 0, last = -1;
  for (int i = 0; i < count; ++i) {
    TBBUTTON& b = buttons[i];
    // The copy arrives with the flags of the last committed layout, so they are cleared before new
    // ones are set.
    b.fsState &= BYTE(~TBSTATE_WRAP);
    if (b.fsState & TBSTATE_HIDDEN) continue;
    int w = ButtonWidth(b);
    // The test for `x > 0` keeps at least one item in a row however narrow the width, and it also
    // ensures that `last` is a valid index here.
    if (x > 0 && x + w > width) {
      // A separator that does not fit ends the row itself; a button starts the next one.
      TBBUTTON& ends = IsSeparator(b) ? b : buttons[last];
      ends.fsState |= TBSTATE_WRAP;
      x = 0;
      ++rows;
      if (IsSeparator(b)) continue;
    }
    x += w;
    // Hidden buttons never get here, so the mark lands on a visible button; CalcSize would skip it
    // on a hidden one.
    last = i;
  }
  return rows;
}

void CToolBar::SizeToolBar(TBBUTTON* buttons, int count, int length, BOOL vert) {
  if (vert) {
    // A width of 1 puts each button on its own row and turns separators between them into gaps;
    // `length` plays no part.
    WrapToolBar(buttons, count, 1);
    return;
  }
  // The narrowest width whose rows keep the height within `length`.
  WrapToolBar(buttons, count, kUnlimited);
  // Starts from the one-row width, at least 1 for an empty bar. Four buttons of 23 x 22 with a
  // length of 44 start at 92 and end at 46, two rows of two. If even one row is too high, `lo`
  // climbs back to the one-row width.
  int lo = 1, hi = std::max(1, int(CalcSize(buttons, count).cx));
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    WrapToolBar(buttons, count, mid);
    if (CalcSize(buttons, count).cy <= length) hi = mid;
    else lo = mid + 1;
  }
  // The last width tried need not be the one chosen, so the flags are set once more for `lo`.
  WrapToolBar(buttons, count, lo);
}

// The first matching mode decides the rows, so the order of the tests matters: docked modes win
// over the remembered width, and a plain `length` counts as a width only if it is not negative.
CSize CToolBar::CalcLayout(DWORD mode, int length) {
  std::vector<TBBUTTON> buttons = GetButtons();
  int count = int(buttons.size());
  TBBUTTON* data = buttons.data();
  bool horz = (mode & LM_HORZ) != 0;
  if (mode & LM_HORZDOCK) {
    WrapToolBar(data, count, kUnlimited);
  } else if (mode & LM_VERTDOCK) {
    SizeToolBar(data, count, length, TRUE);
  } else if (mode & LM_MRUWIDTH) {
    WrapToolBar(data, count, m_nMRUWidth);
  } else if (mode & LM_LENGTHY) {
    SizeToolBar(data, count, length, FALSE);
  } else if (length >= 0) {
    WrapToolBar(data, count, length);
  } else {
    WrapToolBar(data, count, horz ? kUnlimited : 1);
  }
  CSize size = CalcSize(data, count);
  // Remembers the width of an undocked layout, taken before the borders are added because
  // WrapToolBar compares it with bare button widths.
  if ((mode & LM_COMMIT) && !(mode & (LM_HORZDOCK | LM_VERTDOCK))) m_nMRUWidth = size.cx;
  if (mode & LM_COMMIT) {
    std::vector<TBBUTTON> now = GetButtons();
    // Sends a state only for buttons whose wrap flag changed.
    for (int i = 0; i < count && i < int(now.size()); ++i)
      if ((now[size_t(i)].fsState ^ data[i].fsState) & TBSTATE_WRAP)
        SendMessage(TB_SETSTATE, WPARAM(now[size_t(i)].idCommand), MAKELPARAM(data[i].fsState, 0));
  }
  CRect inside(0, 0, 0, 0);
  CalcInsideRect(inside, horz);
  // Insetting an empty rectangle gives negative sizes, so subtracting them adds the borders: 4 on
  // each side make a width of -8, and the bar grows by 8.
  size.cx -= inside.Width();
  size.cy -= inside.Height();
  if (mode & LM_STRETCH) (horz ? size.cx : size.cy) = kUnlimited;
  if (mode & LM_COMMIT) SyncNonClient();
  return size;
}

CSize CToolBar::CalcFixedLayout(BOOL stretch, BOOL horz) {
  return CalcLayout((stretch ? LM_STRETCH : 0) | (horz ? LM_HORZ | LM_HORZDOCK : LM_VERTDOCK));
}

CSize CToolBar::CalcDynamicLayout(int length, DWORD mode) { return CalcLayout(mode, length); }

// ---- Borders, gripper, dragging ----------------------------------------------------------------

void CToolBar::SyncNonClient() {
  // A floating bar counts as horizontal. If the orientation differs from the one last used,
  // SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE again without moving or resizing the
  // window.
  BOOL horz = (m_dwStyle & CBRS_ORIENT_HORZ) || (m_dwStyle & CBRS_FLOATING);
  if (horz == m_bNcHorz || !m_hWnd) return;
  m_bNcHorz = horz;
  SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

LRESULT CToolBar::OnNcCalcSize(WPARAM, LPARAM lParam) {
  auto* r = reinterpret_cast<RECT*>(lParam);
  CRect inside(*r);
  // Kept for OnNcPaint, so that it paints around the same client area that is computed here.
  m_bNcHorz = (m_dwStyle & CBRS_ORIENT_HORZ) || (m_dwStyle & CBRS_FLOATING);
  CalcInsideRect(inside, m_bNcHorz);
  // A window smaller than its borders, such as the empty one CreateEx makes, gets an empty client
  // area and not an inverted one.
  if (inside.right < inside.left) inside.right = inside.left;
  if (inside.bottom < inside.top) inside.bottom = inside.top;
  *r = inside;
  return 0;
}

LRESULT CToolBar::OnNcPaint(WPARAM, LPARAM) {
  CWindowDC dc(this);
  CRect window;
  GetWindowRect(&window);
  // A window DC has its origin at the window's corner, so the screen rectangle is moved to 0, 0.
  window.OffsetRect(-window.left, -window.top);
  CRect inside = window;
  CalcInsideRect(inside, m_bNcHorz);
  COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  // Four strips fill only the area around the client, which the control paints itself. Borders and
  // gripper come after them, or the fill would cover them.
  dc.FillSolidRect(CRect(window.left, window.top, window.right, inside.top), face);
  dc.FillSolidRect(CRect(window.left, inside.bottom, window.right, window.bottom), face);
  dc.FillSolidRect(CRect(window.left, inside.top, inside.left, inside.bottom), face);
  dc.FillSolidRect(CRect(inside.right, inside.top, window.right, inside.bottom), face);
  CRect r = window;
  DrawBorders(&dc, r);
  DrawGripper(&dc, r);
  return 0;
}

// The borders and gripper take the mouse as the client does, so a press there starts a drag.
LRESULT CToolBar::OnNcHitTest(WPARAM, LPARAM) { return HTCLIENT; }

void CToolBar::OnLButtonDown(UINT flags, CPoint point) {
  CRect client;
  GetClientRect(&client);
  POINT at = point;
  // Presses on the border arrive here too, with points outside the client, so the hit test is only
  // asked about points inside it. Its result is negative on separators and empty space.
  bool on_button = client.PtInRect(point) && SendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(&at)) >= 0;
  if (on_button || !m_pDockContext) {
    Default();
    return;
  }
  // The drag is given screen coordinates, not the client ones the message brought.
  ClientToScreen(&point);
  m_pDockContext->StartDrag(point);
}

void CToolBar::OnLButtonDblClk(UINT flags, CPoint point) {
  CRect client;
  GetClientRect(&client);
  POINT at = point;
  if (client.PtInRect(point) && SendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(&at)) >= 0) {
    Default();
    return;
  }
  // A double click off the buttons is left to the base class, while one on a button goes to the
  // control like a single press.
  CControlBar::OnLButtonDblClk(flags, point);
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disable_if_no_handler) {
  CToolCmdUI ui(this);
  std::vector<TBBUTTON> buttons = GetButtons();
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (IsSeparator(buttons[i])) continue;
    ui.m_nID = UINT(buttons[i].idCommand);
    // The index counts separators as well, so it is the button's position in the control.
    ui.m_nIndex = UINT(i);
    ui.m_pOther = this;
    ui.DoUpdate(target, disable_if_no_handler);
  }
}
