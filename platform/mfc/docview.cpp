#include "platform/mfc/docview.h"

#include <algorithm>
#include <string>

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)
IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CFormView, CView)
IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

// ---- Documents -------------------------------------------------------------------------------

CDocument::~CDocument() {
  // Views still showing the document lose it rather than point at a dead one.
  for (POSITION p = GetFirstViewPosition(); p;) GetNextView(p)->m_pDocument = nullptr;
}

void CDocument::SetTitle(LPCSTR title) {
  m_strTitle = title ? title : "";
  for (POSITION p = GetFirstViewPosition(); p;) {
    CView* v = GetNextView(p);
    if (auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, v->GetParent())) frame->OnUpdateFrameTitle();
  }
}

void CDocument::AddView(CView* view) {
  m_viewList.AddTail(view);
  view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view) {
  if (POSITION p = m_viewList.Find(view)) m_viewList.RemoveAt(p);
  view->m_pDocument = nullptr;
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hint_object) {
  for (POSITION p = GetFirstViewPosition(); p;) {
    CView* v = GetNextView(p);
    if (v != sender) v->OnUpdate(sender, hint, hint_object);
  }
}

BOOL CDocument::OnNewDocument() {
  DeleteContents();
  m_strPathName.Empty();
  SetModifiedFlag(FALSE);
  return TRUE;
}

void CDocument::OnCloseDocument() {
  DeleteContents();
  SetModifiedFlag(FALSE);
}

// ---- Views -----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CView, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CView::~CView() {
  if (m_pDocument) m_pDocument->RemoveView(this);
}

BOOL CView::Create(LPCSTR class_name, LPCSTR window_name, DWORD style, const RECT& rect, CWnd* parent, UINT id, void* context) {
  if (auto* ctx = static_cast<CCreateContext*>(context); ctx && ctx->m_pCurrentDoc) ctx->m_pCurrentDoc->AddView(this);
  return CWnd::Create(class_name, window_name, style, rect, parent, id, context);
}

void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }

void CView::OnPaint() {
  CPaintDC dc(this);
  OnDraw(&dc);
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Views belong to their frame's window tree: they go with their window.
void CView::PostNcDestroy() { delete this; }

BOOL CFormView::Create(LPCSTR, LPCSTR, DWORD, const RECT& rect, CWnd* parent, UINT id, void* context) {
  if (auto* ctx = static_cast<CCreateContext*>(context); ctx && ctx->m_pCurrentDoc) ctx->m_pCurrentDoc->AddView(this);
  vx::mfc::BeginBinding(this);
  HWND h = ::CreateDialogParamA(AfxGetResourceHandle(), m_lpszTemplateName, parent ? parent->m_hWnd : nullptr, nullptr, 0);
  vx::mfc::EndBinding();
  if (!h) return FALSE;
  ::SetWindowLongPtrA(h, GWLP_ID, LONG_PTR(id));
  MoveWindow(rect);
  ShowWindow(SW_SHOW);
  return TRUE;
}

void CFormView::OnInitialUpdate() {
  UpdateData(FALSE);
  CView::OnInitialUpdate();
}

BOOL CFormView::PreTranslateMessage(MSG* msg) { return m_hWnd && ::IsDialogMessageA(m_hWnd, msg); }

BEGIN_MESSAGE_MAP(CScrollView, CView)
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
END_MESSAGE_MAP()

IMPLEMENT_DYNAMIC(CScrollView, CView)

void CScrollView::SetScrollSizes(int, SIZE total, const SIZE& page, const SIZE& line) {
  total_ = total;
  page_ = CSize(page.cx ? page.cx : total.cx / 10, page.cy ? page.cy : total.cy / 10);
  line_ = CSize(line.cx ? line.cx : std::max(1, int(total.cx / 100)), line.cy ? line.cy : std::max(1, int(total.cy / 100)));
  if (m_hWnd) UpdateBars();
}

// The bars show the client area's share of the total; a bar whose view fits is hidden.
void CScrollView::UpdateBars() {
  RECT client;
  GetClientRect(&client);
  int sizes[2] = {int(total_.cx), int(total_.cy)}, window[2] = {client.right, client.bottom};
  LONG* pos[2] = {&pos_.x, &pos_.y};
  for (int bar = SB_HORZ; bar <= SB_VERT; ++bar) {
    int most = std::max(0, sizes[bar] - window[bar]);
    *pos[bar] = std::clamp(int(*pos[bar]), 0, most);
    SCROLLINFO si = {sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, sizes[bar] - 1), UINT(std::max(0, window[bar])),
                     int(*pos[bar]), 0};
    ::SetScrollInfo(m_hWnd, bar, &si, TRUE);
    ::ShowScrollBar(m_hWnd, bar, most > 0);
  }
  Invalidate();
}

void CScrollView::ScrollToPosition(POINT pt) {
  RECT client;
  GetClientRect(&client);
  CPoint to(std::clamp(int(pt.x), 0, std::max(0, int(total_.cx) - int(client.right))),
            std::clamp(int(pt.y), 0, std::max(0, int(total_.cy) - int(client.bottom))));
  if (to == pos_) return;
  ::ScrollWindow(m_hWnd, pos_.x - to.x, pos_.y - to.y, nullptr, nullptr);
  pos_ = to;
  ::SetScrollPos(m_hWnd, SB_HORZ, pos_.x, TRUE);
  ::SetScrollPos(m_hWnd, SB_VERT, pos_.y, TRUE);
}

void CScrollView::Scroll(int bar, UINT code, UINT thumb) {
  RECT client;
  GetClientRect(&client);
  int at = bar == SB_HORZ ? pos_.x : pos_.y;
  int line = bar == SB_HORZ ? line_.cx : line_.cy, page = bar == SB_HORZ ? page_.cx : page_.cy;
  int most = bar == SB_HORZ ? total_.cx - client.right : total_.cy - client.bottom;
  switch (code) {
    case SB_LINEUP: at -= line; break;
    case SB_LINEDOWN: at += line; break;
    case SB_PAGEUP: at -= page; break;
    case SB_PAGEDOWN: at += page; break;
    case SB_TOP: at = 0; break;
    case SB_BOTTOM: at = most; break;
    case SB_THUMBTRACK: case SB_THUMBPOSITION: at = int(thumb); break;
    default: return;
  }
  ScrollToPosition(bar == SB_HORZ ? CPoint(at, pos_.y) : CPoint(pos_.x, at));
}

void CScrollView::OnHScroll(UINT code, UINT pos, CScrollBar*) { Scroll(SB_HORZ, code, pos); }
void CScrollView::OnVScroll(UINT code, UINT pos, CScrollBar*) { Scroll(SB_VERT, code, pos); }
void CScrollView::OnSize(UINT, int, int) { UpdateBars(); }

void CScrollView::OnPrepareDC(CDC* dc) { ::SetViewportOrgEx(dc->m_hDC, -pos_.x, -pos_.y, nullptr); }

void CScrollView::OnPaint() {
  CPaintDC dc(this);
  OnPrepareDC(&dc);
  OnDraw(&dc);
}

// ---- Frames ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {
thread_local CCreateContext* t_frame_context = nullptr;
}

BOOL CFrameWnd::LoadFrame(UINT id, DWORD style, CWnd* parent, CCreateContext* context) {
  HINSTANCE res = AfxGetResourceHandle();
  char text[256] = {};
  LoadStringA(res, id, text, sizeof text);
  std::string title = text;
  m_strTitle = title.substr(0, title.find('\n')).c_str();
  HMENU menu = ::LoadMenuA(res, MAKEINTRESOURCEA(id));
  t_frame_context = context;
  BOOL ok = CreateEx(0, nullptr, m_strTitle, style & ~FWS_ADDTOTITLE, CW_USEDEFAULT, CW_USEDEFAULT, 500, 400,
                     parent ? parent->m_hWnd : nullptr, menu);
  t_frame_context = nullptr;
  if (ok && (style & FWS_ADDTOTITLE)) ::SetWindowLongA(m_hWnd, GWL_STYLE, ::GetWindowLongA(m_hWnd, GWL_STYLE) | FWS_ADDTOTITLE);
  return ok;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  if (t_frame_context && t_frame_context->m_pNewViewClass) {
    t_frame_context->m_pCurrentFrame = this;
    if (!CreateView(t_frame_context)) return -1;
  }
  return 0;
}

CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id) {
  CObject* made = context->m_pNewViewClass->CreateObject();
  auto* view = DYNAMIC_DOWNCAST(CView, made);
  if (!view) {
    delete made;
    return nullptr;
  }
  RECT r;
  GetClientRect(&r);
  if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, r, this, id, context)) return nullptr;  // deleted itself
  if (!m_pViewActive) m_pViewActive = view;
  return view;
}

void CFrameWnd::RecalcLayout() {
  if (!m_pViewActive || !m_pViewActive->m_hWnd) return;
  RECT r;
  GetClientRect(&r);
  m_pViewActive->MoveWindow(r);
}

void CFrameWnd::OnSize(UINT, int, int) { RecalcLayout(); }

void CFrameWnd::OnUpdateFrameTitle() {
  if (!(GetStyle() & FWS_ADDTOTITLE)) return;
  CDocument* doc = GetActiveDocument();
  CString title = doc && !doc->GetTitle().IsEmpty() ? doc->GetTitle() + " - " + m_strTitle : m_strTitle;
  SetWindowText(title);
}

void CFrameWnd::InitialUpdateFrame(CDocument* doc, BOOL visible) {
  for (POSITION p = doc ? doc->GetFirstViewPosition() : nullptr; p;) doc->GetNextView(p)->OnInitialUpdate();
  OnUpdateFrameTitle();
  if (visible) ShowWindow(SW_SHOW);
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  if (m_pViewActive && m_pViewActive->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CFrameWnd::OnDestroy() {
  m_pViewActive = nullptr;  // the view's window goes first and deletes its object
  Default();
}

// The main frame owns itself; when it goes, so does the program's loop.
void CFrameWnd::PostNcDestroy() {
  CWinApp* app = AfxGetApp();
  if (app && app->m_pMainWnd == this) {
    app->m_pMainWnd = nullptr;
    PostQuitMessage(0);
  }
  delete this;
}

// ---- Templates -------------------------------------------------------------------------------

CSingleDocTemplate::~CSingleDocTemplate() { delete m_pOnlyDoc; }

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCSTR, BOOL visible) {
  if (m_pOnlyDoc) {
    if (!m_pOnlyDoc->OnNewDocument()) return nullptr;
    m_pOnlyDoc->UpdateAllViews(nullptr);
    return m_pOnlyDoc;
  }
  auto* doc = DYNAMIC_DOWNCAST(CDocument, m_pDocClass->CreateObject());
  auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, m_pFrameClass->CreateObject());
  if (!doc || !frame) {
    delete doc;
    delete frame;
    return nullptr;
  }
  doc->m_pDocTemplate = this;
  CCreateContext context;
  context.m_pNewViewClass = m_pViewClass;
  context.m_pCurrentDoc = doc;
  context.m_pNewDocTemplate = this;
  if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) {
    delete doc;  // a frame that failed to load has deleted itself
    return nullptr;
  }
  m_pOnlyDoc = doc;
  if (!doc->OnNewDocument()) {
    frame->DestroyWindow();
    m_pOnlyDoc = nullptr;
    delete doc;
    return nullptr;
  }
  CWinApp* app = AfxGetApp();
  if (app && !app->m_pMainWnd) app->m_pMainWnd = frame;
  frame->InitialUpdateFrame(doc, visible);
  return doc;
}
