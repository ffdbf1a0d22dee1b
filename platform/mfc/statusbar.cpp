/*
 * Keeps a list of panes, each with id, style, width and text, and mirrors it into the Windows
 * status bar control. Changes go to m_panes first; UpdateParts then sends the parts' right edges
 * and ShowPane sends one pane's text and drawing style. Command update handlers reach the panes
 * through a small CCmdUI adapter, and the window text messages are redirected to the message pane.
 */
#include <algorithm>

#include "platform/mfc/toolbar.h"

IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

namespace {

constexpr int kPaneGap = 2;      // between panes
constexpr int kPanePadding = 8;  // a pane's text from its edges, both together

// A pane to the frame's update handlers: enabling it shows or hides its text.
class CStatusCmdUI : public CCmdUI {
 public:
  explicit CStatusCmdUI(CStatusBar* bar) : bar_(bar) {}
  // Only the style bit changes, so the pane's stored text survives being disabled and comes back
  // when enabled.
  void Enable(BOOL on) override {
    m_bEnableChanged = TRUE;
    UINT style = bar_->GetPaneStyle(int(m_nIndex));
    bar_->SetPaneStyle(int(m_nIndex), on ? style & ~SBPS_DISABLED : style | SBPS_DISABLED);
  }
  // A checked pane is drawn popped out; any nonzero value counts as checked.
  void SetCheck(int check) override {
    UINT style = bar_->GetPaneStyle(int(m_nIndex));
    bar_->SetPaneStyle(int(m_nIndex), check ? style | SBPS_POPOUT : style & ~SBPS_POPOUT);
  }
  void SetRadio(BOOL on) override { SetCheck(on); }
  void SetText(LPCSTR text) override { bar_->SetPaneText(int(m_nIndex), text); }

 private:
  CStatusBar* bar_;
};

}  // namespace

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_MESSAGE(WM_SETTEXT, OnSetText)
  ON_MESSAGE(WM_GETTEXT, OnGetText)
  ON_MESSAGE(WM_GETTEXTLENGTH, OnGetTextLength)
END_MESSAGE_MAP()

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id) {
  m_dwStyle = style & CBRS_ALL;
  m_pDockSite = DYNAMIC_DOWNCAST(CFrameWnd, parent);
  m_cxLeftBorder = 0;
  m_cxRightBorder = 0;
  m_cyTopBorder = 2;
  m_cyBottomBorder = 0;
  InitCommonControls();
  // The CCS_ flags stop the control from placing and sizing itself.
  DWORD window = WS_CHILD | WS_CLIPSIBLINGS | (style & WS_VISIBLE) | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER;
  if (!CWnd::CreateEx(0, STATUSCLASSNAMEA, nullptr, window, CRect(0, 0, 0, 0), parent, id)) return FALSE;
  // Joins the frame's bars only once the window exists; with a parent that is not a CFrameWnd
  // there is no list to join.
  if (m_pDockSite) m_pDockSite->m_listControlBars.AddTail(this);
  return TRUE;
}

// Replaces all panes. False means some string failed to load, yet every pane is still made.
BOOL CStatusBar::SetIndicators(const UINT* ids, int count) {
  m_panes.clear();
  CClientDC dc(this);
  // Texts are measured in the control's own font, since another would give the wrong widths.
  HGDIOBJ old = dc.SelectObject(reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT)));
  bool ok = true;
  for (int i = 0; i < count; ++i) {
    Pane p = {ids[i], SBPS_NORMAL, 0, CString()};
    if (p.id == ID_SEPARATOR) {
      p.style = SBPS_NOBORDERS | SBPS_STRETCH;
    } else if (p.text.LoadString(p.id)) {
      SIZE extent = {};
      ::GetTextExtentPoint32A(dc.m_hDC, p.text, p.text.GetLength(), &extent);
      p.width = extent.cx;
    } else {
      ok = false;  // an indicator without its string: the pane stays, empty and narrow
    }
    m_panes.push_back(p);
  }
  if (old) dc.SelectObject(old);
  // The parts must exist before texts are sent to them.
  UpdateParts();
  for (int i = 0; i < int(m_panes.size()); ++i) ShowPane(i);
  return ok;
}

int CStatusBar::CommandToIndex(UINT id) const {
  // The first match wins when an id occurs twice; -1 means none.
  for (size_t i = 0; i < m_panes.size(); ++i)
    if (m_panes[i].id == id) return int(i);
  return -1;
}

UINT CStatusBar::GetItemID(int index) const {
  return index >= 0 && index < int(m_panes.size()) ? m_panes[size_t(index)].id : 0;
}

void CStatusBar::GetItemRect(int index, LPRECT r) const { SendMessage(SB_GETRECT, WPARAM(index), reinterpret_cast<LPARAM>(r)); }

// Null text counts as empty. With `update` false the text is stored but not sent to the control
// until the pane is next shown.
BOOL CStatusBar::SetPaneText(int index, LPCSTR text, BOOL update) {
  if (index < 0 || index >= int(m_panes.size())) return FALSE;
  m_panes[size_t(index)].text = text ? text : "";
  if (update) ShowPane(index);
  return TRUE;
}

CString CStatusBar::GetPaneText(int index) const {
  return index >= 0 && index < int(m_panes.size()) ? m_panes[size_t(index)].text : CString();
}

void CStatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const {
  const Pane& p = m_panes.at(size_t(index));
  id = p.id;
  style = p.style;
  width = p.width;
}

// The width is used as given, not measured from the text. Like the other calls through at(), a bad
// index throws.
void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width) {
  Pane& p = m_panes.at(size_t(index));
  p.id = id;
  p.style = style;
  p.width = width;
  UpdateParts();
  ShowPane(index);
}

UINT CStatusBar::GetPaneStyle(int index) const { return m_panes.at(size_t(index)).style; }

void CStatusBar::SetPaneStyle(int index, UINT style) {
  // Update handlers set the same style again and again; returning here spares the control needless
  // messages and repainting.
  if (m_panes.at(size_t(index)).style == style) return;
  m_panes[size_t(index)].style = style;
  UpdateParts();
  ShowPane(index);
}

// Turns widths into right edges. In a client 300 wide, a stretching pane followed by widths 40 and
// 30 has 92 fixed, gaps included, so it gets 208 and the edges are 210, 260 and 300.
void CStatusBar::UpdateParts() {
  if (!m_hWnd || m_panes.empty()) return;
  CRect client;
  GetClientRect(&client);
  int fixed = 0, stretching = -1;
  for (size_t i = 0; i < m_panes.size(); ++i) {
    // Only the first stretching pane takes the spare room; a later one is treated as fixed.
    if ((m_panes[i].style & SBPS_STRETCH) && stretching < 0) stretching = int(i);
    else fixed += m_panes[i].width + kPanePadding;
    fixed += kPaneGap;
  }
  int spare = std::max(0, int(client.Width()) - fixed);
  std::vector<int> edges;
  int x = 0;
  for (size_t i = 0; i < m_panes.size(); ++i) {
    x += (int(i) == stretching ? spare : m_panes[i].width + kPanePadding) + kPaneGap;
    edges.push_back(x);
  }
  // The last pane reaches the bar's end when nothing stretches.
  if (stretching < 0) edges.back() = -1;
  SendMessage(SB_SETPARTS, WPARAM(edges.size()), reinterpret_cast<LPARAM>(edges.data()));
}

void CStatusBar::ShowPane(int index) {
  const Pane& p = m_panes.at(size_t(index));
  // A disabled pane shows nothing, though GetPaneText still returns its text.
  LPCSTR text = (p.style & SBPS_DISABLED) ? "" : LPCSTR(p.text);
  // The message takes the part's index and its drawing flags in one value. Stretch and disabled
  // are masked off, being this class's own business.
  SendMessage(SB_SETTEXTA, WPARAM(index) | (p.style & (SBPS_NOBORDERS | SBPS_POPOUT | SBPS_OWNERDRAW)),
              reinterpret_cast<LPARAM>(text));
}

CSize CStatusBar::CalcFixedLayout(BOOL, BOOL) {
  // As high as the control makes itself for its font, across the whole edge.
  HDC dc = ::GetDC(m_hWnd);
  HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT)));
  TEXTMETRICA tm = {};
  ::GetTextMetricsA(dc, &tm);
  ::SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  CRect inside(0, 0, 0, 0);
  CalcInsideRect(inside, TRUE);
  // The inside rectangle began empty, so borders taken from it leave a negative height, and
  // subtracting that adds them. A font 13 high with an inside height of -2 gives 24.
  return CSize(32767, tm.tmHeight + 2 * 2 + 5 - inside.Height());
}

void CStatusBar::OnSize(UINT type, int cx, int cy) {
  // The control handles its new size first; the edges depend on the client width and are then
  // worked out again.
  Default();
  UpdateParts();
}

// The frame's message line (WM_SETMESSAGESTRING sets this bar's text) is the first pane.
LRESULT CStatusBar::OnSetText(WPARAM, LPARAM text) {
  // Uses the separator pane wherever it stands, and pane 0 when there is none.
  int index = CommandToIndex(ID_SEPARATOR);
  return SetPaneText(index < 0 ? 0 : index, reinterpret_cast<LPCSTR>(text));
}

LRESULT CStatusBar::OnGetText(WPARAM size, LPARAM buffer) {
  int index = CommandToIndex(ID_SEPARATOR);
  CString text = GetPaneText(index < 0 ? 0 : index);
  // Also keeps size - 1 below from wrapping round at zero.
  if (!buffer || size == 0) return 0;
  lstrcpynA(reinterpret_cast<LPSTR>(buffer), text, int(size));
  // Counts the characters copied without the terminator: "Ready" into a buffer of 4 gives "Rea"
  // and 3.
  return LRESULT(std::min<size_t>(size_t(text.GetLength()), size - 1));
}

// Picks its pane the same way as OnGetText, so a caller can size a buffer from it, plus one for
// the terminator.
LRESULT CStatusBar::OnGetTextLength(WPARAM, LPARAM) {
  int index = CommandToIndex(ID_SEPARATOR);
  return GetPaneText(index < 0 ? 0 : index).GetLength();
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* target, BOOL) {
  CStatusCmdUI ui(this);
  for (size_t i = 0; i < m_panes.size(); ++i) {
    // The separator holds the message line, which no update handler should overwrite.
    if (m_panes[i].id == ID_SEPARATOR) continue;
    ui.m_nID = m_panes[i].id;
    // The adapter finds its pane by this index, so it must be set before DoUpdate.
    ui.m_nIndex = UINT(i);
    ui.m_pOther = this;
    ui.DoUpdate(target, FALSE);  // a pane without a handler keeps its text
  }
}
