/*
 * Connects documents, views and frame windows and moves data, commands and layout between them.
 * LoadFrame creates the frame window. While that runs, OnCreate goes through OnCreateClient to
 * CreateView, whose view joins the document's list before its own window exists.
 * InitialUpdateFrame comes after that, because it fills the views, sets the title and only then
 * shows the frame. Document and view point at each other, so whichever dies first clears the
 * other's link. Frames and views delete themselves in PostNcDestroy, so they must be allocated
 * with new.
 */
#include "platform/mfc/docview.h"

#include <algorithm>
#include <string>

#include "platform/mfc/controlbar.h"
#include "platform/mfc/framework_strings.h"
#include "platform/mfc/mdi.h"
#include "platform/mfc/printing.h"
#include "platform/user/icons.h"

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)
IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CFormView, CView)
IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)
const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

// ---- Documents -------------------------------------------------------------------------------

CDocument::~CDocument() {
  // Views still showing the document lose it rather than point at a dead one.
  for (POSITION p = GetFirstViewPosition(); p;) GetNextView(p)->m_pDocument = nullptr;
  // The template holds a plain pointer to the document, so it has to drop it before the memory
  // goes.
  if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCSTR title) {
  // A null title is stored as an empty one, which leaves the frame title standing alone.
  m_strTitle = title ? title : "";
  for (POSITION p = GetFirstViewPosition(); p;) {
    CView* v = GetNextView(p);
    // A view that is not inside a frame yet is passed over.
    if (CFrameWnd* frame = v->GetParentFrame()) frame->OnUpdateFrameTitle();
  }
}

void CDocument::AddView(CView* view) {
  m_viewList.AddTail(view);
  view->m_pDocument = this;
}

// Removing a view that is not in the list does nothing, so a repeated call is harmless.
void CDocument::RemoveView(CView* view) {
  POSITION p = m_viewList.Find(view);
  if (!p) return;
  m_viewList.RemoveAt(p);
  view->m_pDocument = nullptr;
  // This comes last because losing the last view can close and delete the document; no member may
  // be touched after it.
  OnChangedViewList();
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hint_object) {
  // GetNextView advances p before the view is called, so a view may leave the list during its own
  // update. A null sender updates all the views.
  for (POSITION p = GetFirstViewPosition(); p;) {
    CView* v = GetNextView(p);
    if (v != sender) v->OnUpdate(sender, hint, hint_object);
  }
}

// The contents are emptied first and the modified flag cleared last, so changes made while
// emptying do not leave the new document marked as modified.
BOOL CDocument::OnNewDocument() {
  DeleteContents();
  m_strPathName.Empty();
  SetModifiedFlag(FALSE);
  return TRUE;
}


// ---- Views -----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CView, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CView::~CView() {
  if (m_pDocument) m_pDocument->RemoveView(this);
}

// A view that does not say how many pages it has prints one.
void CView::OnPrepareDC(CDC* dc, CPrintInfo* info) {
  // 0xFFFF counts here as "no last page set". Page 1 passes the test and prints; at page 2 the
  // flag is cleared and printing ends.
  if (info && dc->IsPrinting() && info->GetMaxPage() == 0xFFFF && info->m_nCurPage > 1) info->m_bContinuePrinting = FALSE;
}

BOOL CView::Create(LPCSTR class_name, LPCSTR window_name, DWORD style, const RECT& rect, CWnd* parent, UINT id, void* context) {
  // The view is attached before its window is created, so handlers that run during creation can
  // already use GetDocument.
  if (auto* ctx = static_cast<CCreateContext*>(context); ctx && ctx->m_pCurrentDoc) ctx->m_pCurrentDoc->AddView(this);
  return CWnd::Create(class_name, window_name, style, rect, parent, id, context);
}

// The default ignores the hint and repaints the whole view; override it to redraw less.
void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }

void CView::OnPaint() {
  // CPaintDC must be constructed even when nothing is drawn: it validates the update region, and
  // without that WM_PAINT would keep coming.
  CPaintDC dc(this);
  OnPrepareDC(&dc);
  OnDraw(&dc);
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  // The document sees only the commands that neither the view nor its handlers took.
  return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Views belong to their frame's window tree: they go with their window.
void CView::PostNcDestroy() { delete this; }

// The class name, window name and style arguments are ignored, since the dialog template supplies
// all three.
BOOL CFormView::Create(LPCSTR, LPCSTR, DWORD, const RECT& rect, CWnd* parent, UINT id, void* context) {
  if (auto* ctx = static_cast<CCreateContext*>(context); ctx && ctx->m_pCurrentDoc) ctx->m_pCurrentDoc->AddView(this);
  vx::mfc::BeginBinding(this);
  HWND h = ::CreateDialogParamA(AfxGetResourceHandle(), m_lpszTemplateName, parent ? parent->m_hWnd : nullptr, nullptr, 0);
  vx::mfc::EndBinding();
  if (!h) return FALSE;
  ::SetWindowLongPtrA(h, GWLP_ID, LONG_PTR(id));
  // The template brings its own size, so the window is moved to the requested rectangle before it
  // is shown.
  MoveWindow(rect);
  ShowWindow(SW_SHOW);
  return TRUE;
}

void CFormView::OnInitialUpdate() {
  // Members go into the controls first, so an OnUpdate called by the base finds the controls
  // filled.
  UpdateData(FALSE);
  CView::OnInitialUpdate();
}

// Lets Tab, arrows and other dialog keys work in the form; a message it handles must not be
// dispatched again.
BOOL CFormView::PreTranslateMessage(MSG* msg) { return m_hWnd && ::IsDialogMessageA(m_hWnd, msg); }

BEGIN_MESSAGE_MAP(CScrollView, CView)
  ON_WM_SIZE()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
END_MESSAGE_MAP()

IMPLEMENT_DYNAMIC(CScrollView, CView)

void CScrollView::SetScrollSizes(int, SIZE total, const SIZE& page, const SIZE& line) {
  // A total of 500 by 50 with no page or line given yields a page of 50 by 5 and a line of 5 by 1;
  // the minimum of 1 keeps the arrows working on small totals.
  total_ = total;
  page_ = CSize(page.cx ? page.cx : total.cx / 10, page.cy ? page.cy : total.cy / 10);
  line_ = CSize(line.cx ? line.cx : std::max(1, int(total.cx / 100)), line.cy ? line.cy : std::max(1, int(total.cy / 100)));
  // Sizes set before the window exists are only stored; the first WM_SIZE then sets up the bars.
  if (m_hWnd) UpdateBars();
}

// The bars show the client area's share of the total; a bar whose view fits is hidden. Which
// bars show is settled first (one bar takes room from the other direction), and the page and
// position follow from the client area that is left once they show: showing a bar resizes the
// client area and comes back here through WM_SIZE, which the guard skips.
void CScrollView::UpdateBars() {
  if (updating_bars_) return;
  updating_bars_ = true;
  RECT client;
  GetClientRect(&client);
  LONG style = GetStyle();
  // The client area already excludes bars on show, so their thickness is added back to get the
  // room without any bars.
  int room[2] = {int(client.right) + (style & WS_VSCROLL ? ::GetSystemMetrics(SM_CXVSCROLL) : 0),
                 int(client.bottom) + (style & WS_HSCROLL ? ::GetSystemMetrics(SM_CYHSCROLL) : 0)};
  int sizes[2] = {int(total_.cx), int(total_.cy)};
  bool need[2] = {sizes[SB_HORZ] > room[SB_HORZ], sizes[SB_VERT] > room[SB_VERT]};
  // With room 200 by 200, bars 17 thick and a total of 210 by 190, the width needs a bar; that
  // leaves 183 of height, so 190 needs one too. The next line makes the same check the other way
  // round.
  if (need[SB_HORZ]) need[SB_VERT] = sizes[SB_VERT] > room[SB_VERT] - ::GetSystemMetrics(SM_CYHSCROLL);
  if (need[SB_VERT]) need[SB_HORZ] = sizes[SB_HORZ] > room[SB_HORZ] - ::GetSystemMetrics(SM_CXVSCROLL);
  for (int bar = SB_HORZ; bar <= SB_VERT; ++bar) ::ShowScrollBar(m_hWnd, bar, need[bar]);
  GetClientRect(&client);
  int window[2] = {client.right, client.bottom};
  LONG* pos[2] = {&pos_.x, &pos_.y};
  for (int bar = SB_HORZ; bar <= SB_VERT; ++bar) {
    // After the window grows or the total shrinks, the old position may lie past the end, so it is
    // pulled back.
    int most = std::max(0, sizes[bar] - window[bar]);
    *pos[bar] = std::clamp(int(*pos[bar]), 0, most);
    // Windows limits the thumb to the maximum less the page plus one. For a size of 1000 and a
    // window of 200 that is 999 - 200 + 1 = 800, the same as `most`.
    SCROLLINFO si = {sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, sizes[bar] - 1), UINT(std::max(0, window[bar])),
                     int(*pos[bar]), 0};
    ::SetScrollInfo(m_hWnd, bar, &si, TRUE);
  }
  updating_bars_ = false;
  Invalidate();
}

void CScrollView::ScrollToPosition(POINT pt) {
  RECT client;
  GetClientRect(&client);
  // The inner max keeps the upper limit at 0 when the total is smaller than the client area, as
  // std::clamp needs low not above high.
  CPoint to(std::clamp(int(pt.x), 0, std::max(0, int(total_.cx) - int(client.right))),
            std::clamp(int(pt.y), 0, std::max(0, int(total_.cy) - int(client.bottom))));
  if (to == pos_) return;
  ::ScrollWindow(m_hWnd, pos_.x - to.x, pos_.y - to.y, nullptr, nullptr);
  // Updated only after ScrollWindow, which needs the old position for its distance: going from 0
  // to 30 shifts the pixels by -30. The uncovered strip is then painted with the new origin.
  pos_ = to;
  ::SetScrollPos(m_hWnd, SB_HORZ, pos_.x, TRUE);
  ::SetScrollPos(m_hWnd, SB_VERT, pos_.y, TRUE);
}

void CScrollView::Scroll(int bar, UINT code, UINT thumb) {
  RECT client;
  GetClientRect(&client);
  int at = bar == SB_HORZ ? pos_.x : pos_.y;
  int line = bar == SB_HORZ ? line_.cx : line_.cy, page = bar == SB_HORZ ? page_.cx : page_.cy;
  // This is negative when the view fits its window; ScrollToPosition clamps whatever comes out of
  // the switch.
  int most = bar == SB_HORZ ? total_.cx - client.right : total_.cy - client.bottom;
  switch (code) {
    case SB_LINEUP: at -= line; break;
    case SB_LINEDOWN: at += line; break;
    case SB_PAGEUP: at -= page; break;
    case SB_PAGEDOWN: at += page; break;
    case SB_TOP: at = 0; break;
    case SB_BOTTOM: at = most; break;
    case SB_THUMBTRACK: case SB_THUMBPOSITION: at = int(thumb); break;
    // Other codes, such as SB_ENDSCROLL, carry no movement.
    default: return;
  }
  ScrollToPosition(bar == SB_HORZ ? CPoint(at, pos_.y) : CPoint(pos_.x, at));
}

void CScrollView::OnHScroll(UINT code, UINT pos, CScrollBar*) { Scroll(SB_HORZ, code, pos); }
void CScrollView::OnVScroll(UINT code, UINT pos, CScrollBar*) { Scroll(SB_VERT, code, pos); }
void CScrollView::OnSize(UINT, int, int) { UpdateBars(); }

// Shifts the origin back by the scroll position: at position 120, something drawn at y 150 appears
// at 30 in the window.
void CScrollView::OnPrepareDC(CDC* dc, CPrintInfo* info) {
  CView::OnPrepareDC(dc, info);
  if (dc->IsPrinting()) return;  // a printed page starts at the view's top left
  ::SetViewportOrgEx(dc->m_hDC, -pos_.x, -pos_.y, nullptr);
}


// ---- Frames ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_DESTROY()
  ON_WM_CLOSE()
  ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

namespace {
// Carries the context from LoadFrame to OnCreate, which runs inside CreateEx on the same thread.
thread_local CCreateContext* t_frame_context = nullptr;
}

BOOL CFrameWnd::LoadFrame(UINT id, DWORD style, CWnd* parent, CCreateContext* context) {
  HINSTANCE res = AfxGetResourceHandle();
  char text[256] = {};
  LoadStringA(res, id, text, sizeof text);
  std::string title = text;
  // "Editor\nText" gives "Editor"; with no newline, find returns npos and substr keeps the whole
  // text.
  m_strTitle = title.substr(0, title.find('\n')).c_str();
  m_nIDHelp = id;
  // For a child window the menu argument of window creation is its id, so no menu is loaded.
  HMENU menu = (style & WS_CHILD) ? nullptr : ::LoadMenuA(res, MAKEINTRESOURCEA(id));
  m_hMenuDefault = menu;
  // The resource id names the accelerators and the icon too.
  m_hAccelTable = ::LoadAcceleratorsA(res, MAKEINTRESOURCEA(id));
  HICON icon = ::LoadIconA(res, MAKEINTRESOURCEA(id));
  LPCSTR cls = icon ? AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                                          reinterpret_cast<HBRUSH>(intptr_t(COLOR_WINDOW + 1)), icon)
                    : nullptr;
  t_frame_context = context;
  // FWS_ADDTOTITLE is held back until the window exists, so OnUpdateFrameTitle leaves the title
  // alone during creation.
  BOOL ok = CreateEx(0, cls, m_strTitle, style & ~FWS_ADDTOTITLE, CW_USEDEFAULT, CW_USEDEFAULT, 500, 400,
                     parent ? parent->m_hWnd : nullptr, menu ? menu : reinterpret_cast<HMENU>(uintptr_t(0)));
  // Cleared again in case creation failed before OnCreate took it; otherwise the next frame would
  // pick up a stale pointer.
  t_frame_context = nullptr;
  if (ok && (style & FWS_ADDTOTITLE)) ::SetWindowLongA(m_hWnd, GWL_STYLE, ::GetWindowLongA(m_hWnd, GWL_STYLE) | FWS_ADDTOTITLE);
  return ok;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  CCreateContext* context = t_frame_context;
  t_frame_context = nullptr;  // frames made while this one is made have their own
  if (!context && cs->lpCreateParams) {
    // An MDI child's parameter is its creation record, which carries the context.
    context = (cs->dwExStyle & WS_EX_MDICHILD)
                  ? reinterpret_cast<CCreateContext*>(static_cast<MDICREATESTRUCTA*>(cs->lpCreateParams)->lParam)
                  : static_cast<CCreateContext*>(cs->lpCreateParams);
  }
  // Returning -1 from WM_CREATE makes Windows destroy the window and the creation fail.
  if (!OnCreateClient(cs, context)) return -1;
  RecalcLayout();
  return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* context) {
  // A frame without a view class is valid and simply gets no view.
  if (context && context->m_pNewViewClass) {
    context->m_pCurrentFrame = this;
    if (!CreateView(context)) return FALSE;
  }
  return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id) {
  CObject* made = context->m_pNewViewClass->CreateObject();
  auto* view = DYNAMIC_DOWNCAST(CView, made);
  if (!view) {
    // Covers both an object that is not a view and a null one, since deleting null does nothing.
    delete made;
    return nullptr;
  }
  RECT r;
  GetClientRect(&r);
  if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, r, this, id, context)) return nullptr;  // deleted itself
  // Only the first view becomes active here; later ones do not displace it.
  if (!m_pViewActive) m_pViewActive = view;
  return view;
}

void CFrameWnd::GetClientAreaForPanes(RECT* r) const {
  // The query mode only measures and moves no bar, which is why casting away const is acceptable.
  const_cast<CFrameWnd*>(this)->RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposQuery, r);
  r->left += m_rectBorder.left;
  r->top += m_rectBorder.top;
  r->right -= m_rectBorder.right;
  r->bottom -= m_rectBorder.bottom;
}

// The bars take their strips; the pane (the view, the splitter or the MDI client) the rest.
void CFrameWnd::RecalcLayout(BOOL) {
  if (!m_hWnd) return;
  RECT border = m_rectBorder;
  RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposExtra, &border);
  HWND pane = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST);
  // With no child under the first pane id, RepositionBars had nothing to give the rest to, so an
  // active view directly inside this frame is placed by hand.
  if (!pane && m_pViewActive && m_pViewActive->m_hWnd && ::GetParent(m_pViewActive->m_hWnd) == m_hWnd) {
    RECT r;
    GetClientAreaForPanes(&r);
    m_pViewActive->MoveWindow(r);
  }
}

void CFrameWnd::OnSize(UINT type, int, int) {
  // A minimized window has no useful client area, so the layout is kept for the restore.
  if (type != SIZE_MINIMIZED) RecalcLayout();
}

void CFrameWnd::OnUpdateFrameTitle(BOOL add_to_title) {
  if (!add_to_title || !(GetStyle() & FWS_ADDTOTITLE)) return;
  CDocument* doc = GetActiveDocument();
  UpdateFrameTitleForDocument(doc ? doc->GetTitle().GetString() : nullptr);
}

void CFrameWnd::UpdateFrameTitleForDocument(LPCSTR document) {
  // Document "Notes" in frame "Editor" gives "Notes - Editor".
  CString title = document && *document ? CString(document) + " - " + m_strTitle : m_strTitle;
  CString now;
  GetWindowText(now);
  // Setting an unchanged title would redraw the caption for nothing.
  if (now != title) SetWindowText(title);
}

void CFrameWnd::ActivateFrame(int cmd_show) {
  if (cmd_show == -1) {
    cmd_show = SW_SHOW;
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this && app->m_nCmdShow != -1) {
      cmd_show = app->m_nCmdShow;
      app->m_nCmdShow = -1;  // only the first showing follows the start-up command
    } else if (IsIconic()) {
      cmd_show = SW_RESTORE;
    }
  }
  ShowWindow(cmd_show);
  if (cmd_show != SW_HIDE && cmd_show != SW_MINIMIZE && cmd_show != SW_SHOWMINNOACTIVE) {
    ::BringWindowToTop(m_hWnd);
  }
}

void CFrameWnd::InitialUpdateFrame(CDocument* doc, BOOL visible) {
  if (!m_pViewActive) {
    // The first pane becomes the active view when nothing else did.
    if (auto* v = DYNAMIC_DOWNCAST(CView, GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE))) m_pViewActive = v;
  }
  for (POSITION p = doc ? doc->GetFirstViewPosition() : nullptr; p;) {
    CView* v = doc->GetNextView(p);
    // Views of the same document in other frames are skipped, so they are not initialized a second
    // time.
    if (v->GetParentFrame() == this) v->OnInitialUpdate();
  }
  OnUpdateFrameTitle();
  if (visible) ActivateFrame();
}

void CFrameWnd::GetMessageString(UINT id, CString& out) const {
  CString text;
  if (id == 0) id = AFX_IDS_IDLEMESSAGE;
  text.LoadString(id);
  int nl = text.Find('\n');
  // "Open a file\nOpen" gives "Open a file"; an id without a string gives an empty text.
  out = nl >= 0 ? text.Left(nl) : text;
}

LRESULT CFrameWnd::OnSetMessageString(WPARAM id, LPARAM text) {
  CString message;
  // Given text wins over the id. A null text with id 0 ends up as the idle message.
  if (text) {
    message = reinterpret_cast<LPCSTR>(text);
  } else {
    GetMessageString(UINT(id), message);
  }
  if (CWnd* bar = GetDescendantWindow(AFX_IDW_STATUS_BAR, TRUE)) bar->SetWindowText(message);
  return 0;
}

// SendMessage returns only after the text has been handled, so the caller's buffer need only last
// for this call.
void CFrameWnd::SetMessageText(LPCSTR text) { SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(text)); }
void CFrameWnd::SetMessageText(UINT id) { SendMessage(WM_SETMESSAGESTRING, id); }

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  // The view passes on to its document, so both come before the frame, and the application is
  // last.
  if (m_pViewActive && m_pViewActive->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg) {
  bool key = msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST;
  return key && m_hAccelTable && ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, msg);
}

// Closing asks the document; the main frame asks for every document and closes them all.
void CFrameWnd::OnClose() {
  // Saving may show a prompt that keeps dispatching messages, so a second WM_CLOSE can arrive
  // meanwhile; it is dropped.
  if (m_bInClose) return;
  m_bInClose = TRUE;
  CWinApp* app = AfxGetApp();
  CDocument* doc = GetActiveDocument();
  bool main = app && app->m_pMainWnd == this;
  bool may_close = main ? app->SaveAllModified() : (!doc || doc->CanCloseFrame(this));
  if (!may_close) {
    m_bInClose = FALSE;
    return;
  }
  if (!main && doc) {
    bool shown_elsewhere = false;
    for (POSITION p = doc->GetFirstViewPosition(); p;) {
      CFrameWnd* f = doc->GetNextView(p)->GetParentFrame();
      // Any view of the document in a different frame means only this window closes and the
      // document stays open.
      shown_elsewhere |= f && f != this;
    }
    if (!shown_elsewhere) {
      doc->OnCloseDocument();  // destroys this frame with the others
      // The frame may already be deleted here, so no member is touched.
      return;
    }
  }
  if (main && app->m_pDocManager) {
    app->HideApplication();
    app->CloseAllDocuments(FALSE);
    // Tests the application's pointer and not a member, because this object may be gone;
    // PostNcDestroy sets that pointer to null.
    if (!app->m_pMainWnd) return;  // closing the documents took the main frame along
  }
  m_bInClose = FALSE;
  DestroyWindow();
}

void CFrameWnd::OnDestroy() {
  m_pViewActive = nullptr;  // the view's window goes first and deletes its object
  Default();
}

// The main frame owns itself; when it goes, so does the program's loop.
void CFrameWnd::PostNcDestroy() {
  CWinApp* app = AfxGetApp();
  if (app && app->m_pMainWnd == this) {
    // Must be cleared before the delete, since OnClose relies on it to learn that the frame has
    // gone.
    app->m_pMainWnd = nullptr;
    PostQuitMessage(0);
  }
  delete this;
}

