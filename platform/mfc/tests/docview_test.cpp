// A single-document program: the template makes the document, the frame (menu and title from the
// resources) and a form view; commands route view, document, frame, application.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/mfc/docview.h"
#include "platform/mfc/mfc.h"
#include "platform/user/tests/resources/dialog_ids.h"
#include "tools/testmain/vx_test.h"

namespace {

std::vector<std::string> g_routed;
int g_views_alive = 0;

class CLogDoc : public CDocument {
  DECLARE_DYNCREATE(CLogDoc)
 public:
  void OnShowLog() { g_routed.push_back("doc show"); }
  void OnShared() { g_routed.push_back("doc shared"); }
  void OnUpdateClose(CCmdUI* ui) { ui->Enable(closable); }
  bool closable = false;
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CLogDoc, CDocument)
BEGIN_MESSAGE_MAP(CLogDoc, CDocument)
  ON_COMMAND(ID_SHOW_LOG, OnShowLog)
  ON_COMMAND(ID_SHARED, OnShared)
  ON_UPDATE_COMMAND_UI(ID_CLOSE, OnUpdateClose)
END_MESSAGE_MAP()

class CLogView : public CFormView {
  DECLARE_DYNCREATE(CLogView)
 public:
  CLogView() : CFormView(IDD_LOG_FORM) { ++g_views_alive; }
  ~CLogView() override { --g_views_alive; }
  void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, IDC_LOG_TEXT, m_text); }
  void OnShared() { g_routed.push_back("view shared"); }
  CString m_text = "server started";
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CLogView, CFormView)
BEGIN_MESSAGE_MAP(CLogView, CFormView)
  ON_COMMAND(ID_SHARED, OnShared)
END_MESSAGE_MAP()

class CLogApp : public CWinApp {
 public:
  CLogApp() : CWinApp("Log") {}
  void OnStartClient() { g_routed.push_back("app start"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CLogApp, CWinApp)
  ON_COMMAND(ID_START_CLIENT, OnStartClient)
END_MESSAGE_MAP()

TEST(DocView, SingleDocumentFrameViewAndRouting) {
  setenv("VX_MODULE_PATH", vx::test::BuildPath("platform/user/test-bundles").c_str(), 1);
  HMODULE module = LoadLibraryA("vxdlgtest");
  ASSERT_NE(module, nullptr);
  CLogApp app;
  AfxSetResourceHandle(module);
  CSingleDocTemplate tmpl(IDR_MAINFRAME, RUNTIME_CLASS(CLogDoc), RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(CLogView));
  auto* doc = static_cast<CLogDoc*>(tmpl.OpenDocumentFile(nullptr));
  ASSERT_NE(doc, nullptr);
  auto* frame = static_cast<CFrameWnd*>(app.m_pMainWnd);
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->IsWindowVisible());
  CString title;
  frame->GetWindowText(title);
  EXPECT_STREQ(title, "Log - Fax Log");  // a new document is named by the template's document name
  doc->SetTitle("Today");
  frame->GetWindowText(title);
  EXPECT_STREQ(title, "Today - Fax Log");

  // The view: a child form filling the frame, filled from its members.
  auto* view = static_cast<CLogView*>(frame->GetActiveView());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetDocument(), doc);
  EXPECT_EQ(view->GetParent(), frame);
  RECT fc, vr;
  frame->GetClientRect(&fc);
  view->GetClientRect(&vr);
  EXPECT_EQ(vr.right, fc.right);
  CString text;
  view->GetDlgItemText(IDC_LOG_TEXT, text);
  EXPECT_STREQ(text, "server started");

  // Routing: the view first, then the document, then the frame, then the application.
  for (UINT id : {ID_SHOW_LOG, ID_START_CLIENT, ID_SHARED}) frame->SendMessage(WM_COMMAND, id);
  EXPECT_EQ(g_routed, (std::vector<std::string>{"doc show", "app start", "view shared"}));
  HMENU server = GetSubMenu(frame->GetMenu(), 0);
  ASSERT_NE(server, nullptr);
  frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(server), 0);
  EXPECT_EQ(GetMenuState(server, ID_CLOSE, MF_BYCOMMAND) & MF_GRAYED, UINT(MF_GRAYED));
  EXPECT_EQ(GetMenuState(server, ID_START_CLIENT, MF_BYCOMMAND) & MF_GRAYED, 0u);  // the app handles it
  doc->closable = true;
  frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(server), 0);
  EXPECT_EQ(GetMenuState(server, ID_CLOSE, MF_BYCOMMAND) & MF_GRAYED, 0u);

  // Closing the main frame ends the loop; frame and view delete themselves.
  frame->DestroyWindow();
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  EXPECT_EQ(g_views_alive, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  AfxSetResourceHandle(nullptr);
  FreeLibrary(module);
}

class CBigView : public CScrollView {
  DECLARE_DYNCREATE(CBigView)
 public:
  void OnInitialUpdate() override { SetScrollSizes(MM_TEXT, CSize(1000, 800)); }
  void OnDraw(CDC* dc) override { GetViewportOrgEx(dc->m_hDC, &drawn_origin); }
  POINT drawn_origin = {1, 1};
};
IMPLEMENT_DYNCREATE(CBigView, CScrollView)

// A 400x300 frame (it deletes itself with its window) holding one view of class `view_class`,
// or null.
CWnd* FrameWithView(CRuntimeClass* view_class, CFrameWnd** made) {
  auto* frame = new CFrameWnd;
  *made = frame;
  CCreateContext context;
  context.m_pNewViewClass = view_class;
  if (!frame->CreateEx(0, nullptr, "view", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr)) return nullptr;
  return frame->CreateView(&context);
}

TEST(DocView, ScrollViewMovesItsViewportWithTheBars) {
  CFrameWnd* frame = nullptr;
  auto* view = static_cast<CBigView*>(FrameWithView(RUNTIME_CLASS(CBigView), &frame));
  ASSERT_NE(view, nullptr);
  frame->SetActiveView(view);
  view->OnInitialUpdate();
  RECT client;
  view->GetClientRect(&client);
  SCROLLINFO si = {sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(view->m_hWnd, SB_VERT, &si));
  EXPECT_EQ(si.nMax, 799);
  EXPECT_EQ(si.nPage, UINT(client.bottom));
  view->SendMessage(WM_VSCROLL, SB_PAGEDOWN);
  EXPECT_EQ(view->GetScrollPosition().y, 80);  // a tenth of the total
  view->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 10000));
  EXPECT_EQ(view->GetScrollPosition().y, 800 - client.bottom);  // no further than the end
  view->SendMessage(WM_HSCROLL, SB_LINEDOWN);
  EXPECT_EQ(view->GetScrollPosition().x, 10);
  EXPECT_EQ(GetScrollPos(view->m_hWnd, SB_VERT), 800 - client.bottom);
  view->Invalidate();
  view->UpdateWindow();
  EXPECT_EQ(view->drawn_origin.x, -10);
  EXPECT_EQ(view->drawn_origin.y, -(800 - client.bottom));
  frame->DestroyWindow();
}

// A view whose OnPrepareDC moves the origin: painting must see it, as printing does.
class COffsetView : public CView {
  DECLARE_DYNCREATE(COffsetView)
 public:
  void OnPrepareDC(CDC* dc, CPrintInfo* info) override {
    CView::OnPrepareDC(dc, info);
    ::SetViewportOrgEx(dc->m_hDC, 20, 10, nullptr);
  }
  void OnDraw(CDC* dc) override {
    RECT square = {0, 0, 10, 10};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc->m_hDC, &square, red);
    DeleteObject(red);
  }
};
IMPLEMENT_DYNCREATE(COffsetView, CView)

TEST(DocView, PaintingPreparesTheDCBeforeDrawing) {
  CFrameWnd* frame = nullptr;
  CView* view = static_cast<COffsetView*>(FrameWithView(RUNTIME_CLASS(COffsetView), &frame));
  ASSERT_NE(view, nullptr);
  view->Invalidate();
  view->UpdateWindow();
  HDC dc = ::GetDC(view->m_hWnd);
  EXPECT_EQ(GetPixel(dc, 25, 15), RGB(255, 0, 0));    // the square where the prepared origin puts it
  EXPECT_NE(GetPixel(dc, 5, 5), RGB(255, 0, 0));      // not at the client's corner
  ::ReleaseDC(view->m_hWnd, dc);
  frame->DestroyWindow();
}

class CSizedView : public CScrollView {
  DECLARE_DYNCREATE(CSizedView)
 public:
  void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CSizedView, CScrollView)

// Each bar's page is the client area left once the bars show: a vertical bar that takes the room
// a nearly fitting width needed brings the horizontal bar with it.
TEST(DocView, ScrollBarPagesMatchTheClientAreaTheBarsLeave) {
  struct Case {
    int extra_width, extra_height;
    bool horz, vert;
  };
  const Case cases[] = {{-5, 500, true, true}, {500, -5, true, true}, {-40, 500, false, true}, {-40, -40, false, false}};
  for (const Case& c : cases) {
    CFrameWnd* frame = nullptr;
    auto* view = static_cast<CSizedView*>(FrameWithView(RUNTIME_CLASS(CSizedView), &frame));
    ASSERT_NE(view, nullptr);
    RECT bare;
    view->GetClientRect(&bare);
    CSize total(bare.right + c.extra_width, bare.bottom + c.extra_height);
    view->SetScrollSizes(MM_TEXT, total);
    SCOPED_TRACE(testing::Message() << c.extra_width << "," << c.extra_height);
    EXPECT_EQ(bool(view->GetStyle() & WS_HSCROLL), c.horz);
    EXPECT_EQ(bool(view->GetStyle() & WS_VSCROLL), c.vert);
    RECT client;
    view->GetClientRect(&client);
    SCROLLINFO si = {sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    // (A page larger than the whole is the whole.)
    ASSERT_TRUE(GetScrollInfo(view->m_hWnd, SB_HORZ, &si));
    EXPECT_EQ(si.nPage, UINT(std::min(client.right, LONG(total.cx))));
    ASSERT_TRUE(GetScrollInfo(view->m_hWnd, SB_VERT, &si));
    EXPECT_EQ(si.nPage, UINT(std::min(client.bottom, LONG(total.cy))));
    frame->DestroyWindow();
  }
}

}  // namespace
