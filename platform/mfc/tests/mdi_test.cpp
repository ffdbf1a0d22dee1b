// Documents in an MDI frame: three children, next, maximise and restore, commands to the active
// child, closing with and without saving, a file already open, a second window on a document;
// frames that delete themselves run PostNcDestroy once, after WM_NCDESTROY.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/window_surface.h"
#include "platform/kernel/kernel.h"
#include "platform/mfc/mfc.h"
#include "tools/testmain/vx_test.h"

namespace {

std::vector<std::string> g_log;
constexpr UINT ID_PAGE_INFO = 40001;

class CPageDoc : public CDocument {
  DECLARE_DYNCREATE(CPageDoc)
 public:
  CString m_text = "new page";
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << m_text;
    } else {
      ar >> m_text;
    }
  }
};
IMPLEMENT_DYNCREATE(CPageDoc, CDocument)

class CPageView : public CView {
  DECLARE_DYNCREATE(CPageView)
 public:
  void OnDraw(CDC* dc) override {
    RECT r;
    GetClientRect(&r);
    dc->FillSolidRect(&r, RGB(255, 255, 255));
    CString text = static_cast<CPageDoc*>(GetDocument())->m_text;
    dc->TextOut(8, 8, text, text.GetLength());
  }
  void OnPageInfo() { g_log.push_back("info " + std::string(GetDocument()->GetTitle())); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CPageView, CView)
BEGIN_MESSAGE_MAP(CPageView, CView)
  ON_COMMAND(ID_PAGE_INFO, OnPageInfo)
END_MESSAGE_MAP()

HMENU MakeMenu(const char* first) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenuA(file, MF_STRING, ID_PAGE_INFO, "Page &info");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), first);
  HMENU window = CreatePopupMenu();
  AppendMenuA(window, MF_STRING, ID_WINDOW_NEW, "&New window");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(window), "&Window");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), "&Help");
  return bar;
}

class MdiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vx::user::SetScreenSizeForTesting(1024, 768);
    frame_ = new CMDIFrameWnd;
    frame_->m_strTitle = "Faxes";
    HMENU menu = MakeMenu("&File");
    frame_->m_hMenuDefault = menu;
    ASSERT_TRUE(frame_->CreateEx(0, nullptr, "Faxes", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr, menu));
    frame_->ModifyStyle(0, FWS_ADDTOTITLE);
    app_.m_pMainWnd = frame_;
    tmpl_ = new CMultiDocTemplate(0, RUNTIME_CLASS(CPageDoc), RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(CPageView));
    tmpl_->m_hMenuShared = MakeMenu("&Page");
    app_.AddDocTemplate(tmpl_);
  }
  void TearDown() override {
    vx::user::SetModalTestHook(nullptr);
    if (app_.m_pMainWnd) app_.m_pMainWnd->DestroyWindow();
  }
  CMDIChildWnd* Active(BOOL* maximized = nullptr) { return frame_->MDIGetActive(maximized); }
  std::string ActiveTitle() {
    CString t;
    Active()->GetWindowText(t);
    return t.GetString();
  }
  std::string FrameTitle() {
    CString t;
    frame_->GetWindowText(t);
    return t.GetString();
  }

  CWinApp app_{"Faxes"};
  CMDIFrameWnd* frame_ = nullptr;
  CMultiDocTemplate* tmpl_ = nullptr;
};

TEST_F(MdiTest, ThreeChildrenNextMaximiseRestore) {
  std::vector<CDocument*> docs;
  EXPECT_EQ(app_.OpenDocumentFile(nullptr), nullptr);  // no file named: nothing to open
  for (int i = 0; i < 3; ++i) docs.push_back(tmpl_->OpenDocumentFile(nullptr));
  for (CDocument* d : docs) ASSERT_NE(d, nullptr);
  EXPECT_EQ(app_.m_pDocManager->GetOpenDocumentCount(), 3);
  EXPECT_EQ(ActiveTitle(), "Untitled3");
  EXPECT_TRUE(Active()->GetExStyle() & WS_EX_MDICHILD);
  EXPECT_EQ(GetMenu(frame_->m_hWnd), tmpl_->m_hMenuShared);  // the child's menu while one is active
  // The window menu lists the children, the active one checked.
  HMENU window_menu = GetSubMenu(tmpl_->m_hMenuShared, 1);
  std::string listed = vx::user::DescribeMenu(window_menu);
  EXPECT_NE(listed.find("&1 Untitled1"), std::string::npos) << listed;
  EXPECT_NE(listed.find("&3 Untitled3 = 65282 [x]"), std::string::npos) << listed;

  // Next walks in the order the children were made, around the end.
  struct Step {
    const char* action;
    std::string active;
    BOOL maximized;
    std::string frame_title;
  };
  const Step steps[] = {
      {"next", "Untitled1", FALSE, "Faxes"},
      {"maximize", "Untitled1", TRUE, "Faxes - Untitled1"},
      {"next", "Untitled2", TRUE, "Faxes - Untitled2"},  // the maximised state passes on
      {"previous", "Untitled1", TRUE, "Faxes - Untitled1"},
      {"restore", "Untitled1", FALSE, "Faxes"},
      {"previous", "Untitled3", FALSE, "Faxes"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.action);
    std::string a = s.action;
    if (a == "next") frame_->MDINext();
    if (a == "previous") frame_->MDIPrev();
    if (a == "maximize") frame_->MDIMaximize(Active());
    if (a == "restore") frame_->MDIRestore(Active());
    BOOL maximized = -1;
    ASSERT_NE(Active(&maximized), nullptr);
    EXPECT_EQ(ActiveTitle(), s.active);
    EXPECT_EQ(maximized, s.maximized);
    frame_->OnUpdateFrameTitle();
    EXPECT_EQ(FrameTitle(), s.frame_title);
  }
  // Only one child is maximised at a time, and it fills the client.
  frame_->MDIMaximize(Active());
  int zoomed = 0;
  for (CDocument* d : docs) {
    POSITION p = d->GetFirstViewPosition();
    zoomed += d->GetNextView(p)->GetParentFrame()->IsZoomed() ? 1 : 0;
  }
  EXPECT_EQ(zoomed, 1);
  RECT client, child;
  GetClientRect(frame_->m_hWndMDIClient, &client);
  Active()->GetWindowRect(&child);
  EXPECT_EQ(child.right - child.left, client.right);

  // Ctrl+F6 goes to the next child through the frame's message filter.
  vx::user::InjectKey(VK_CONTROL, true);
  MSG key = {Active()->m_hWnd, WM_KEYDOWN, VK_F6, 0, 0, {0, 0}};
  EXPECT_TRUE(frame_->PreTranslateMessage(&key));
  vx::user::InjectKey(VK_CONTROL, false);
  EXPECT_EQ(ActiveTitle(), "Untitled1");
  frame_->MDIRestore(Active());

  // Commands reach the active child's view.
  g_log.clear();
  frame_->SendMessage(WM_COMMAND, ID_PAGE_INFO);
  EXPECT_EQ(g_log, std::vector<std::string>{"info Untitled1"});

  // Closing the active child activates the next; the last one gone gives the frame its menu.
  vx::user::SetModalTestHook([](const vx::user::ModalRequest&) -> std::optional<int> { return std::nullopt; });
  Active()->SendMessage(WM_CLOSE);
  EXPECT_EQ(ActiveTitle(), "Untitled2");
  Active()->SendMessage(WM_CLOSE);
  Active()->SendMessage(WM_CLOSE);
  EXPECT_EQ(Active(), nullptr);
  EXPECT_EQ(app_.m_pDocManager->GetOpenDocumentCount(), 0);
  EXPECT_EQ(GetMenu(frame_->m_hWnd), frame_->m_hMenuDefault);
}

TEST_F(MdiTest, ModifiedDocumentsAskAndFilesOpenOnce) {
  std::string path = vx::test::Root() + "/page.vxp";
  {
    CPageDoc seed;
    seed.m_bAutoDelete = FALSE;
    seed.m_text = "stored page";
    ASSERT_TRUE(seed.OnSaveDocument(path.c_str()));
  }
  CDocument* doc = app_.OpenDocumentFile(path.c_str());
  ASSERT_NE(doc, nullptr);
  EXPECT_STREQ(static_cast<CPageDoc*>(doc)->m_text, "stored page");
  EXPECT_EQ(ActiveTitle(), "page.vxp");
  CDocument* fresh = tmpl_->OpenDocumentFile(nullptr);
  // Asking for the file again brings its window forward instead of a second copy.
  EXPECT_EQ(app_.OpenDocumentFile(path.c_str()), doc);
  EXPECT_EQ(app_.m_pDocManager->GetOpenDocumentCount(), 2);
  EXPECT_EQ(ActiveTitle(), "page.vxp");
  CDocument* match = nullptr;
  EXPECT_EQ(tmpl_->MatchDocType(path.c_str(), match), CDocTemplate::yesAlreadyOpen);
  EXPECT_EQ(match, doc);
  // A missing file opens nothing and leaves no window behind.
  EXPECT_EQ(app_.OpenDocumentFile((vx::test::Root() + "/missing.vxp").c_str()), nullptr);
  EXPECT_EQ(app_.m_pDocManager->GetOpenDocumentCount(), 2);

  // A second window on the document: both numbered.
  frame_->SendMessage(WM_COMMAND, ID_WINDOW_NEW);
  EXPECT_EQ(ActiveTitle(), "page.vxp:2");

  // The user cancels closing a modified document, then declines to save it.
  static_cast<CPageDoc*>(doc)->m_text = "changed";
  doc->SetModifiedFlag();
  std::vector<std::string> asked;
  int answer = IDCANCEL;
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest& r) -> std::optional<int> {
    asked.push_back(r.text);
    return answer;
  });
  EXPECT_FALSE(app_.SaveAllModified());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("Save changes to page.vxp?"), std::string::npos);
  Active()->SendMessage(WM_CLOSE);  // another window shows it: no question
  EXPECT_EQ(asked.size(), 1u);
  Active()->SendMessage(WM_CLOSE);  // the last one: refused
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(app_.m_pDocManager->GetOpenDocumentCount(), 2);
  answer = IDYES;  // saved under its path
  Active()->SendMessage(WM_CLOSE);
  EXPECT_EQ(app_.m_pDocManager->GetOpenDocumentCount(), 1);
  CPageDoc check;
  check.m_bAutoDelete = FALSE;
  ASSERT_TRUE(check.OnOpenDocument(path.c_str()));
  EXPECT_STREQ(check.m_text, "changed");
  (void)fresh;

  // The window command without a child explains itself.
  Active()->SendMessage(WM_CLOSE);
  asked.clear();
  answer = IDOK;
  frame_->SendMessage(WM_COMMAND, ID_WINDOW_NEW);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("No document window is open"), std::string::npos);
}

TEST_F(MdiTest, MdiFrameRendersHeadless) {
  for (int i = 0; i < 2; ++i) tmpl_->OpenDocumentFile(nullptr);
  frame_->MDICascade();
  vx::user::PumpPendingMessages();
  EXPECT_EQ(GetWindow(frame_->m_hWndMDIClient, GW_CHILD), Active()->m_hWnd);  // the active child is on top
  std::string dir = vx::test::BuildPath("test-artefacts");
  CreateDirectoryA(dir.c_str(), nullptr);
  ASSERT_TRUE(vx::gdi::SaveWindowSurfacePng(VxHandleToUlong(frame_->m_hWnd), (dir + "/mdi_frame.png").c_str()));
  // The workspace shows between the children; the active child's page is white with text.
  CClientDC dc(CWnd::FromHandle(frame_->m_hWndMDIClient));
  RECT client;
  GetClientRect(frame_->m_hWndMDIClient, &client);
  EXPECT_EQ(dc.GetPixel(client.right - 3, client.bottom - 3), GetSysColor(COLOR_APPWORKSPACE));
  CView* view = Active()->GetActiveView();
  ASSERT_NE(view, nullptr);
  CClientDC vdc(view);
  EXPECT_EQ(vdc.GetPixel(2, 30), RGB(255, 255, 255));
}

TEST_F(MdiTest, ALowerChildRepaintsOnlyWhatShowsOfIt) {
  CDocument* first = tmpl_->OpenDocumentFile(nullptr);
  ASSERT_NE(first, nullptr);
  static_cast<CPageDoc*>(first)->m_text = "the page below";
  tmpl_->OpenDocumentFile(nullptr);
  frame_->MDICascade();
  vx::user::PumpPendingMessages();
  HWND upper = Active()->m_hWnd;
  HWND lower = GetWindow(upper, GW_HWNDNEXT);
  ASSERT_NE(lower, nullptr);
  RECT up, low;
  ::GetWindowRect(upper, &up);
  ::GetWindowRect(lower, &low);
  RECT overlap;
  ASSERT_TRUE(IntersectRect(&overlap, &up, &low));
  // The upper child's pixels, in the frame's surface, before and after the lower one repaints.
  RECT frame_box;
  frame_->GetWindowRect(&frame_box);
  OffsetRect(&up, -frame_box.left, -frame_box.top);
  auto pixels = [&] {
    RECT area = up;
    std::vector<uint32_t> px;
    EXPECT_TRUE(vx::gdi::CopyWindowSurfaceRgb32(VxHandleToUlong(frame_->m_hWnd), &area, &px));
    return px;
  };
  std::vector<uint32_t> before = pixels();
  RedrawWindow(lower, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  std::string dir = vx::test::BuildPath("test-artefacts");
  CreateDirectoryA(dir.c_str(), nullptr);
  vx::gdi::SaveWindowSurfacePng(VxHandleToUlong(frame_->m_hWnd), (dir + "/mdi_lower_child_repainted.png").c_str());
  EXPECT_TRUE(pixels() == before) << "the lower child painted over the one above it";
}

// ---- Frames that delete themselves ------------------------------------------------------------

struct Owner {
  class CSelfFrame* frame = nullptr;
};

class CSelfFrame : public CFrameWnd {
 public:
  Owner* owner = nullptr;
  bool refuse = false;
  int OnCreate(LPCREATESTRUCT cs) { return refuse ? -1 : CFrameWnd::OnCreate(cs); }
  void OnNcDestroy() {
    g_log.push_back(std::string("nc destroy, owner ") + (owner->frame ? "holds it" : "cleared"));
    Default();
  }
  void PostNcDestroy() override {
    g_log.push_back("post nc destroy");
    owner->frame = nullptr;  // the owner never keeps a dead frame
    CFrameWnd::PostNcDestroy();
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSelfFrame, CFrameWnd)
  ON_WM_CREATE()
  VX_ON_WM(WM_NCDESTROY, kSigVoid, void (CCmdTarget::*)(), OnNcDestroy)
END_MESSAGE_MAP()

TEST(SelfDeletingFrame, PostNcDestroyRunsOnceAfterNcDestroy) {
  const char* ways[] = {"close", "destroy", "parent goes", "refused creation"};
  for (const char* way : ways) {
    SCOPED_TRACE(way);
    g_log.clear();
    Owner owner;
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
    owner.frame = new CSelfFrame;
    owner.frame->owner = &owner;
    owner.frame->refuse = std::string(way) == "refused creation";
    BOOL made = owner.frame->CreateEx(0, nullptr, "viewer", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, parent.m_hWnd, nullptr);
    if (std::string(way) == "close") owner.frame->SendMessage(WM_CLOSE);
    if (std::string(way) == "destroy") owner.frame->DestroyWindow();
    if (std::string(way) == "parent goes") parent.DestroyWindow();
    EXPECT_EQ(made != FALSE, std::string(way) != "refused creation");
    EXPECT_EQ(owner.frame, nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"nc destroy, owner holds it", "post nc destroy"}));
  }
}

}  // namespace

namespace {

TEST_F(MdiTest, ClosingTheMainFrameAsksOnceAndClosesEverything) {
  CDocument* changed = tmpl_->OpenDocumentFile(nullptr);
  tmpl_->OpenDocumentFile(nullptr);
  changed->SetModifiedFlag();
  int asked = 0, answer = IDCANCEL;
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest&) -> std::optional<int> {
    ++asked;
    return answer;
  });
  frame_->SendMessage(WM_CLOSE);  // cancelled: everything stays
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(app_.m_pMainWnd, frame_);
  EXPECT_EQ(app_.m_pDocManager->GetOpenDocumentCount(), 2);
  EXPECT_TRUE(frame_->IsWindowVisible());
  answer = IDNO;
  frame_->SendMessage(WM_CLOSE);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(app_.m_pMainWnd, nullptr);  // the frame is gone and the loop told to end
  EXPECT_EQ(app_.m_pDocManager->GetOpenDocumentCount(), 0);
  MSG msg;
  EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

}  // namespace
