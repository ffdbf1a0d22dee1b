/*
 * Runs a main frame whose document windows live inside an MDI client window. The frame asks the
 * client, by message, which child is active, then offers commands and keys to that child before
 * handling them itself. Children are created and destroyed through the client too, and on
 * activation, closing or a title change they call back into the frame to refresh its menu and
 * title. The child's title must be set before the frame's, because the frame copies it when the
 * child is maximised.
 */
#include "platform/mfc/mdi.h"

#include <string>

#include "platform/mfc/framework_strings.h"
#include "platform/user/icons.h"

IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

namespace vx::mfc {
void RegisterMdiClientClass();
}

// ---- The frame -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
  ON_COMMAND(ID_WINDOW_NEW, OnWindowNew)
  ON_COMMAND_RANGE(ID_WINDOW_CASCADE, ID_WINDOW_TILE_VERT, OnWindowArrange)
END_MESSAGE_MAP()

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT cs, CCreateContext*) {
  // The window menu is the menu bar's last popup but one (the one before Help), or the last.
  HMENU bar = ::GetMenu(m_hWnd), window_menu = nullptr;
  // With File, Edit, Window, Help, n is 4 and index 2 picks Window; a single popup gives index 0.
  if (int n = bar ? ::GetMenuItemCount(bar) : 0; n > 0) window_menu = ::GetSubMenu(bar, n >= 2 ? n - 2 : n - 1);
  return CreateClient(cs, window_menu);
}

BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCT, HMENU window_menu) {
  // The class must be registered before CreateWindowExA names it below.
  vx::mfc::RegisterMdiClientClass();
  CLIENTCREATESTRUCT ccs = {window_menu, AFX_IDM_FIRST_MDICHILD};
  RECT r;
  GetClientRect(&r);
  m_hWndMDIClient = ::CreateWindowExA(WS_EX_CLIENTEDGE, VX_MDICLIENT_CLASS, nullptr,
                                      WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, r.right, r.bottom,
                                      m_hWnd, reinterpret_cast<HMENU>(uintptr_t(AFX_IDW_PANE_FIRST)), nullptr, &ccs);
  return m_hWndMDIClient != nullptr;
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* maximized) const {
  BOOL zoomed = FALSE;
  HWND h = m_hWndMDIClient
               ? reinterpret_cast<HWND>(::SendMessageA(m_hWndMDIClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&zoomed)))
               : nullptr;
  auto* child = DYNAMIC_DOWNCAST(CMDIChildWnd, FromHandlePermanent(h));
  // `maximized` is written even without a child, so callers never read a stale value.
  if (maximized) *maximized = child ? zoomed : FALSE;
  return child;
}

HMENU CMDIFrameWnd::MDISetMenu(HMENU frame_menu, HMENU window_menu) {
  return reinterpret_cast<HMENU>(::SendMessageA(m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(frame_menu),
                                                reinterpret_cast<LPARAM>(window_menu)));
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
  // Goes through the virtual GetActiveChild, not MDIGetActive, so a derived frame can choose the
  // child.
  CMDIChildWnd* child = GetActiveChild();
  return child ? static_cast<CFrameWnd*>(child) : this;
}

void CMDIFrameWnd::OnUpdateFrameMenu(HMENU alt_menu) {
  CMDIChildWnd* child = GetActiveChild();
  // The active child's menu comes first, then `alt_menu`, then the frame's default.
  HMENU menu = child && child->m_hMenuShared ? child->m_hMenuShared : (alt_menu ? alt_menu : m_hMenuDefault);
  if (!menu) return;
  int n = ::GetMenuItemCount(menu);
  // The same choice of popup as in OnCreateClient: the client needs it to list the children in the
  // new menu.
  HMENU window_menu = n > 0 ? ::GetSubMenu(menu, n >= 2 ? n - 2 : n - 1) : nullptr;
  MDISetMenu(menu, window_menu);
}

// A maximised child has no caption of its own: its document's name joins the frame's.
void CMDIFrameWnd::OnUpdateFrameTitle(BOOL add_to_title) {
  // Without FWS_ADDTOTITLE the title is left as the program set it.
  if (!add_to_title || !(GetStyle() & FWS_ADDTOTITLE)) return;
  BOOL maximized = FALSE;
  CMDIChildWnd* child = MDIGetActive(&maximized);
  CString title = m_strTitle;
  if (child && maximized) {
    CString child_title;
    child->GetWindowText(child_title);
    // A frame titled "App" over a maximised child titled "Report:2" becomes "App - Report:2".
    if (!child_title.IsEmpty()) title += " - " + child_title;
  }
  CString now;
  GetWindowText(now);
  // Setting the text only when it differs avoids redrawing the caption for nothing.
  if (now != title) SetWindowText(title);
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  // The frame's own handler runs only if the child and what it routes to decline, so a child's
  // handler overrides the frame's for the same command.
  if (CMDIChildWnd* child = GetActiveChild(); child && child->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMDIFrameWnd::PreTranslateMessage(MSG* msg) {
  // The child's accelerators come first, then the MDI system keys, then the frame's. A child can
  // thus take over a key such as Ctrl+F4.
  if (CMDIChildWnd* child = MDIGetActive(); child && child->PreTranslateMessage(msg)) return TRUE;
  if (TranslateMDISysAccel(m_hWndMDIClient, msg)) return TRUE;
  return CFrameWnd::PreTranslateMessage(msg);
}

void CMDIFrameWnd::OnWindowNew() {
  CMDIChildWnd* child = GetActiveChild();
  CDocument* doc = child ? child->GetActiveDocument() : nullptr;
  CDocTemplate* tmpl = doc ? doc->GetDocTemplate() : nullptr;
  // Any missing link, be it child, document or template, ends up here, as a second window needs
  // all three.
  if (!tmpl) {
    AfxMessageBox(AFX_IDP_NO_ACTIVE_CHILD, MB_OK | MB_ICONINFORMATION);
    return;
  }
  // The new frame shows the same document; its views get their initial update only once the frame
  // exists.
  if (CFrameWnd* frame = tmpl->CreateNewFrame(doc, child)) tmpl->InitialUpdateFrame(frame, doc);
}

// The message map sends the whole range 0xE132 to 0xE136 here; the ids 0xE134 and 0xE135 between
// the tile commands match nothing and do nothing.
void CMDIFrameWnd::OnWindowArrange(UINT id) {
  if (id == ID_WINDOW_CASCADE) MDICascade();
  if (id == ID_WINDOW_TILE_HORZ) MDITile(MDITILE_HORIZONTAL);
  if (id == ID_WINDOW_TILE_VERT) MDITile(MDITILE_VERTICAL);
}

// ---- The children ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
  ON_MESSAGE(WM_MDIACTIVATE, OnMDIActivate)
END_MESSAGE_MAP()

BOOL CMDIChildWnd::Create(LPCSTR class_name, LPCSTR title, DWORD style, const RECT& rect, CMDIFrameWnd* parent,
                          CCreateContext* context) {
  // The fallback gives null if there is no application or its main window isn't an MDI frame; the
  // next test then refuses.
  if (!parent) parent = DYNAMIC_DOWNCAST(CMDIFrameWnd, AfxGetApp() ? AfxGetApp()->m_pMainWnd : nullptr);
  if (!parent || !parent->m_hWndMDIClient) return FALSE;
  // CW_USEDEFAULT in `left` alone makes the client choose both place and size. Otherwise {10, 20,
  // 310, 220} becomes x 10, y 20, width 300, height 200.
  bool placed = rect.left != CW_USEDEFAULT;
  CREATESTRUCTA cs = {context, nullptr, nullptr, parent->m_hWndMDIClient,
                      placed ? int(rect.bottom - rect.top) : CW_USEDEFAULT, placed ? int(rect.right - rect.left) : CW_USEDEFAULT,
                      placed ? int(rect.top) : CW_USEDEFAULT, placed ? int(rect.left) : CW_USEDEFAULT,
                      LONG(style | WS_CHILD), title, class_name, WS_EX_MDICHILD};
  if (!PreCreateWindow(cs)) {
    // No window was made, so no destruction message will ever trigger this cleanup. It may delete
    // the object: after FALSE, callers must not rely on it.
    PostNcDestroy();
    return FALSE;
  }
  // Filled from `cs` rather than the arguments, so that PreCreateWindow's changes to class, title,
  // position and style take effect.
  MDICREATESTRUCTA mcs = {cs.lpszClass, cs.lpszName, AfxGetInstanceHandle(), cs.x, cs.y, cs.cx, cs.cy, DWORD(cs.style),
                          reinterpret_cast<LPARAM>(context)};
  // The client makes the window, not this object, so the hook must be in place before the message
  // is sent to tie the new window to this object. It is removed right after, whether or not
  // creation worked.
  AfxHookWindowCreate(this);
  HWND h = reinterpret_cast<HWND>(::SendMessageA(parent->m_hWndMDIClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
  bool was_made = AfxUnhookWindowCreate();
  if (!h) {
    // A window that was made and destroyed itself has run PostNcDestroy already.
    if (!was_made) PostNcDestroy();
    return FALSE;
  }
  return TRUE;
}

BOOL CMDIChildWnd::LoadFrame(UINT id, DWORD style, CWnd* parent, CCreateContext* context) {
  char text[256] = {};
  ::LoadStringA(AfxGetResourceHandle(), id, text, sizeof text);
  std::string all = text;
  // The title is the resource string's first line: "Report\nDoc" gives "Report". Without a line
  // break the whole text is used, and a missing string leaves the title empty.
  m_strTitle = all.substr(0, all.find('\n')).c_str();
  m_nIDHelp = id;
  if (context && context->m_pNewDocTemplate) {
    m_hMenuShared = context->m_pNewDocTemplate->m_hMenuShared;
    m_hAccelTable = context->m_pNewDocTemplate->m_hAccelTable;
  }
  // Shown by ActivateFrame once the view has its data.
  if (!Create(nullptr, m_strTitle, (style & ~(WS_VISIBLE | FWS_ADDTOTITLE)) | WS_CHILD,
              CRect(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0), DYNAMIC_DOWNCAST(CMDIFrameWnd, parent), context)) {
    return FALSE;
  }
  // Put back only now that the window exists; until then OnUpdateFrameTitle returns at once and
  // leaves the title alone.
  if (style & FWS_ADDTOTITLE) ModifyStyle(0, FWS_ADDTOTITLE);
  return TRUE;
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const {
  // Two steps up: the child's parent is the client, and the client's parent is the frame.
  HWND client = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
  return DYNAMIC_DOWNCAST(CMDIFrameWnd, FromHandlePermanent(client ? ::GetParent(client) : nullptr));
}

BOOL CMDIChildWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  // Frame and client are fetched first because this object may be gone after the message; from
  // there on only locals may be used.
  CMDIFrameWnd* frame = GetMDIFrame();
  HWND client = ::GetParent(m_hWnd);
  ::SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(m_hWnd), 0);  // may delete this object
  // The frame can lose its own window during the call. If it is still there, its menu and title
  // must stop showing the closed child.
  if (frame && frame->m_hWnd) {
    frame->OnUpdateFrameMenu(nullptr);
    frame->OnUpdateFrameTitle();
  }
  return TRUE;
}

void CMDIChildWnd::MDIActivate() {
  ::SendMessageA(::GetParent(m_hWnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}
void CMDIChildWnd::MDIMaximize() {
  ::SendMessageA(::GetParent(m_hWnd), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}
void CMDIChildWnd::MDIRestore() {
  ::SendMessageA(::GetParent(m_hWnd), WM_MDIRESTORE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CMDIChildWnd::ActivateFrame(int cmd_show) {
  CMDIFrameWnd* frame = GetMDIFrame();
  if (cmd_show == -1) {
    BOOL maximized = FALSE;
    CMDIChildWnd* active = frame ? frame->MDIGetActive(&maximized) : nullptr;
    // A new child opens maximised if the active one is, so the maximised state carries over; a
    // minimised child stays minimised, and anything else is shown normally.
    cmd_show = (active && maximized) || IsZoomed() ? SW_SHOWMAXIMIZED : IsIconic() ? SW_SHOWMINNOACTIVE : SW_SHOWNORMAL;
  }
  ::ShowWindow(m_hWnd, cmd_show);
  // Activation follows showing, and a child being hidden must not become the active one.
  if (cmd_show != SW_HIDE) MDIActivate();
  if (frame) {
    ::SendMessageA(frame->m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
    frame->OnUpdateFrameTitle();
  }
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL add_to_title) {
  if (!add_to_title || !(GetStyle() & FWS_ADDTOTITLE)) return;
  CDocument* doc = GetActiveDocument();
  CString title = doc ? doc->GetTitle() : m_strTitle;
  if (doc) {
    // A document shown in several windows numbers them.
    int count = 0, mine = 0;
    // Views are counted in document order, and the first one inside this frame gives its number:
    // the second of two gets "Name:2", while a sole view gets no suffix.
    for (POSITION p = doc->GetFirstViewPosition(); p;) {
      CFrameWnd* f = doc->GetNextView(p)->GetParentFrame();
      ++count;
      if (f == this && !mine) mine = count;
    }
    if (count > 1) title.AppendFormat(":%d", mine);
  }
  CString now;
  GetWindowText(now);
  if (now != title) SetWindowText(title);
  // Comes last, since the frame reads this window's text for its own title.
  if (CMDIFrameWnd* frame = GetMDIFrame()) frame->OnUpdateFrameTitle();
}

BOOL CMDIChildWnd::PreTranslateMessage(MSG* msg) {
  bool key = msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST;
  CMDIFrameWnd* frame = GetMDIFrame();
  // Commands go to the frame's window, whose OnCmdMsg routes them back to the active child. Only
  // keyboard messages are tried.
  return key && m_hAccelTable && frame && ::TranslateAcceleratorA(frame->m_hWnd, m_hAccelTable, msg);
}

LRESULT CMDIChildWnd::OnMDIActivate(WPARAM, LPARAM activated) {
  // The default handling runs first, before the frame's menu and title are brought up to date.
  Default();
  CMDIFrameWnd* frame = GetMDIFrame();
  if (!frame) return 0;
  // Both children involved in a switch get this message. The one losing activation to another
  // leaves the menu alone, as the other sets it.
  bool active = reinterpret_cast<HWND>(activated) == m_hWnd;
  if (active) {
    frame->SetActiveView(nullptr);  // commands reach the child's view through the child
    frame->OnUpdateFrameMenu(nullptr);
  } else if (!activated) {
    frame->OnUpdateFrameMenu(nullptr);  // the last child went: the frame's own menu
  }
  frame->OnUpdateFrameTitle();
  return 0;
}
