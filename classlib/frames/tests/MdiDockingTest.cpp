// Document windows that dock as bars in an MDI frame: the dock command, the view's trip into the
// bar and back (the view object, its document, its maximised state, its commands and keys), the
// frame's title, closing with docked windows, a view bar destroyed under its child, activation of
// hidden children; pictures of the frame.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "classlib/frames/docking/WKMDIFloatWnd.h"
#include "classlib/frames/docking/WKMDIFrameWndSizeDock.h"
#include "classlib/frames/docking/WKSizableMiniDockFrameWnd.h"
#include "classlib/frames/docking/WKSizeDockBar.h"
#include "classlib/frames/docking/WKSizeViewBar.h"
#include "classlib/frames/docking/WKTabWorkspace.h"
#include "classlib/frames/skins/WKSkinnedApp.h"
#include "classlib/frames/tests/MdiScene.h"
#include "classlib/frames/tests/SizeDockScene.h"
#include "classlib/frames/tests/SurfacePixels.h"
#include "platform/kernel/clock.h"
#include "platform/ole/afxole.h"
#include "platform/user/icons.h"

namespace {

using namespace vx::frames::test;  // NOLINT: the scene's names read as the test's own

// Sets up a visible MDI frame with one document template; the tests open windows with Open and
// toggle their docking with DockCommand. The frame class is a parameter so that the same document
// windows can also be tried in a plain CMDIFrameWnd. The frame is the application's main window
// and TearDown destroys it through that pointer, so a test that destroys the frame itself must end
// with m_pMainWnd null.
template <class Frame>
class MdiDockingT : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    vx::user::SetScreenSizeForTesting(1024, 768);
    ASSERT_TRUE(app_.SetCurrentSkin("Classic"));
    frame_ = new Frame;
    frame_->m_strTitle = "Faxes";
    HMENU menu = MakeMenu();
    frame_->m_hMenuDefault = menu;
    ASSERT_TRUE(frame_->CreateEx(0, nullptr, "Faxes", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 720, 520, nullptr, menu));
    // MFC adds a document's name to a frame title only with this style, and the title tests depend
    // on it.
    frame_->ModifyStyle(0, FWS_ADDTOTITLE);
    frame_->EnableDocking(CBRS_ALIGN_ANY);
    app_.m_pMainWnd = frame_;
    tmpl_ = new CMultiDocTemplate(0, RUNTIME_CLASS(CPageDoc), RUNTIME_CLASS(CWKMDIChildWndSizeDock), RUNTIME_CLASS(CPageView));
    // Resource id 0 gives the template nothing to load, so its menu and key table are set by hand.
    // F7 becomes ID_PAGE_INFO, the command the view records in the log.
    tmpl_->m_hMenuShared = MakeMenu();
    ACCEL keys[] = {{FVIRTKEY, VK_F7, ID_PAGE_INFO}};
    tmpl_->m_hAccelTable = CreateAcceleratorTableA(keys, 1);
    // From here the application's document manager owns the template and deletes it.
    app_.AddDocTemplate(tmpl_);
  }
  void TearDown() override {
    // Hooks capture locals of the test body by reference. The hook is removed before the frame
    // goes, so a question asked during destruction cannot reach variables that no longer exist.
    vx::user::SetModalTestHook(nullptr);
    if (app_.m_pMainWnd) app_.m_pMainWnd->DestroyWindow();
  }
  // Makes a new untitled document and finds its window through the document's first view. This
  // works because a new document has a single view that still sits in its own window.
  CWKMDIChildWndSizeDock* Open() {
    CDocument* doc = tmpl_->OpenDocumentFile(nullptr);
    EXPECT_NE(doc, nullptr);
    POSITION p = doc->GetFirstViewPosition();
    return DYNAMIC_DOWNCAST(CWKMDIChildWndSizeDock, doc->GetNextView(p)->GetParentFrame());
  }
  // The same command docks and undocks, so callers must know the present state. It is sent, not
  // posted: the change is complete on return.
  static void DockCommand(CWnd* child) { child->SendMessage(WM_SYSCOMMAND, CWKMDIChildWndSizeDock::DockCommand(), 0); }
  std::string FrameTitle() {
    CString t;
    frame_->GetWindowText(t);
    return t.GetString();
  }

  CWKSkinnedApp app_;
  Frame* frame_ = nullptr;
  CMultiDocTemplate* tmpl_ = nullptr;
};

using MdiDocking = MdiDockingT<CWKMDIFrameWndSizeDock>;
using PlainMdiDocking = MdiDockingT<CMDIFrameWnd>;

TEST_F(PlainMdiDocking, DockCommandInAPlainFrameDoesNothing) {
  CWKMDIChildWndSizeDock* child = Open();
  ASSERT_NE(child, nullptr);
  CView* view = child->GetActiveView();
  DockCommand(child);
  EXPECT_FALSE(child->IsDocked());
  EXPECT_FALSE(child->SetDocked(TRUE));
  // The refusal must come before the view is moved: it still has its window as parent, and that
  // window stays visible.
  EXPECT_EQ(::GetParent(view->m_hWnd), child->m_hWnd);
  EXPECT_TRUE(child->IsWindowVisible());
  EXPECT_EQ(child->m_wndViewBar.m_hWnd, nullptr) << "no bar is made where none can dock";
}

TEST_F(MdiDocking, TheRunTimeClassesCreateTheFrames) {
  for (CRuntimeClass* rc : {RUNTIME_CLASS(CWKMDIFrameWndSizeDock), RUNTIME_CLASS(CWKMDIChildWndSizeDock)}) {
    CObject* made = rc->CreateObject();
    ASSERT_NE(made, nullptr) << rc->m_lpszClassName;
    EXPECT_TRUE(made->IsKindOf(rc));
    // These frames never got a window, so a plain delete is right. A frame with a window deletes
    // itself when the window is destroyed.
    delete made;
  }
}

TEST_F(MdiDocking, AWindowMadeVisibleAndMaximisedIsShownActiveWithItsDockCommand) {
  // Another document window is open first, so the new window has to take the activation from it.
  Open();
  auto* child = new CWKMDIChildWndSizeDock;  // deletes itself with its window
  ASSERT_TRUE(child->Create(nullptr, "Notes", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | WS_MAXIMIZE,
                            CFrameWnd::rectDefault, frame_, nullptr));
  EXPECT_TRUE(child->IsWindowVisible());
  BOOL maximized = FALSE;
  EXPECT_EQ(frame_->GetActiveChild(&maximized), child);
  EXPECT_TRUE(maximized);
  HMENU sys = ::GetSystemMenu(child->m_hWnd, FALSE);
  // GetMenuState answers -1 for an item that does not exist, so any other value proves the command
  // is in the menu.
  EXPECT_NE(::GetMenuState(sys, CWKMDIChildWndSizeDock::DockCommand(), MF_BYCOMMAND), UINT(-1));
  EXPECT_FALSE(child->SetDocked(TRUE)) << "without a view there is nothing to dock";
  EXPECT_FALSE(child->IsDocked());
}

// The frame's title names the active window's document unless that window is maximised, docked
// as a bar or not; a maximised window's caption joins the frame's own title.
TEST_F(MdiDocking, TheFrameTitleNamesTheActiveDocumentUnlessItsWindowIsMaximised) {
  CWKMDIChildWndSizeDock* child = Open();
  ASSERT_NE(child, nullptr);
  struct Case {
    const char* what;
    bool docked, maximised;
    std::string title;
  };
  // The rows run in order on one window, each starting from the state the last one left. The third
  // docks a window that is still maximised, and its title returns to the document-first form.
  const Case cases[] = {
      {"undocked", false, false, "Untitled1 - Faxes"},
      {"undocked and maximised", false, true, "Faxes - Untitled1"},
      {"docked", true, false, "Untitled1 - Faxes"},
  };
  for (const Case& c : cases) {
    // The command is a toggle, so it is sent only when the present state differs from the wanted
    // one.
    if (c.docked != bool(child->IsDocked())) DockCommand(child);
    ASSERT_EQ(bool(child->IsDocked()), c.docked) << c.what;
    if (!c.docked) {
      if (c.maximised) frame_->MDIMaximize(child);
      else frame_->MDIRestore(child);
    }
    // MFC refreshes titles in idle time, which does not run here, so the update is asked for
    // directly.
    frame_->OnUpdateFrameTitle(TRUE);
    EXPECT_EQ(FrameTitle(), c.title) << c.what;
  }
  frame_->OnUpdateFrameTitle(FALSE);
  EXPECT_EQ(FrameTitle(), "Faxes") << "without the document's name asked for";
}

TEST_F(MdiDocking, DockAndUndockKeepTheViewItsDocumentAndTheMaximisedState) {
  Open();
  // The second document, "Untitled2", is the one docked. The first stays behind as a normal
  // window, so the client has another child it could activate when this one hides, and the checks
  // below can tell the two apart.
  CWKMDIChildWndSizeDock* child = Open();
  CView* view = child->GetActiveView();
  CDocument* doc = view->GetDocument();
  frame_->MDIMaximize(child);
  BOOL was_maximized = FALSE;
  ASSERT_EQ(frame_->MDIGetActive(&was_maximized), child);
  ASSERT_TRUE(was_maximized);

  HMENU sys = ::GetSystemMenu(child->m_hWnd, FALSE);
  // MF_UNCHECKED is 0, so equality says three things at once: the item exists, has no check and is
  // not greyed.
  EXPECT_EQ(::GetMenuState(sys, CWKMDIChildWndSizeDock::DockCommand(), MF_BYCOMMAND), UINT(MF_UNCHECKED))
      << "the window's system menu offers the dock command";
  DockCommand(child);
  ASSERT_TRUE(child->IsDocked());
  // Masked, because only the check matters here and the state may hold other flags.
  EXPECT_EQ(::GetMenuState(sys, CWKMDIChildWndSizeDock::DockCommand(), MF_BYCOMMAND) & MF_CHECKED, UINT(MF_CHECKED));
  CWKSizeViewBar& bar = child->m_wndViewBar;
  EXPECT_FALSE(child->IsWindowVisible()) << "the document window hides while its view is a bar";
  EXPECT_TRUE(bar.IsWindowVisible());
  EXPECT_TRUE(bar.IsDocked());
  EXPECT_TRUE(::IsChild(bar.m_hWnd, view->m_hWnd)) << "the view lives in the bar";
  // The view is a grandchild of the bar: its direct parent is the wrapper window inside the bar.
  EXPECT_EQ(::GetParent(view->m_hWnd), bar.m_wndWrapper.m_hWnd);
  // The document window is hidden now, yet the frame must go on naming it as active, or commands
  // and title would move to the other document.
  EXPECT_EQ(frame_->GetActiveChild(), child);
  EXPECT_EQ(frame_->GetActiveFrame(), child);
  EXPECT_EQ(FrameTitle(), "Untitled2 - Faxes") << "the docked window's document names the frame, as an undocked one's does";
  CString bar_title;
  bar.GetWindowText(bar_title);
  EXPECT_EQ(std::string(bar_title), "Untitled2");

  // A new window title goes to the bar too; the frame keeps naming the document.
  child->SetWindowText("Invoice 2291");
  bar.GetWindowText(bar_title);
  EXPECT_EQ(std::string(bar_title), "Invoice 2291");
  EXPECT_EQ(FrameTitle(), "Untitled2 - Faxes");

  // Commands from the menu and from the child's keys reach the docked view.
  frame_->SendMessage(WM_COMMAND, ID_PAGE_INFO, 0);
  // A key press as the message loop would see it, aimed at the docked view. The view is no longer
  // inside its document window, so the frame has to find the child's key table itself.
  MSG key = {view->m_hWnd, WM_KEYDOWN, VK_F7, 0};
  EXPECT_TRUE(frame_->PreTranslateMessage(&key));
  // One entry came from the menu command and one from F7. The assertion stops the test before a
  // short log is indexed.
  ASSERT_EQ(g_log.size(), 2u);
  EXPECT_EQ(g_log[0], "info Untitled2");
  EXPECT_EQ(g_log[1], "info Untitled2");

  // The dock command toggles back: same view, same document, maximised again.
  DockCommand(child);
  EXPECT_FALSE(child->IsDocked());
  EXPECT_EQ(child->GetActiveView(), view);
  EXPECT_EQ(view->GetDocument(), doc);
  EXPECT_EQ(::GetParent(view->m_hWnd), child->m_hWnd);
  EXPECT_TRUE(child->IsWindowVisible());
  EXPECT_FALSE(bar.IsWindowVisible());
  // The window was maximised before docking and nothing maximises it again here, so undocking
  // itself must restore that state.
  BOOL maximized = FALSE;
  EXPECT_EQ(frame_->GetActiveChild(&maximized), child);
  EXPECT_TRUE(maximized);
  CRect client, placed;
  child->GetClientRect(&client);
  view->GetWindowRect(&placed);
  EXPECT_EQ(placed.Size(), client.Size()) << "the view fills its window again";
}

TEST_F(MdiDocking, NewWindowOpensAnotherViewOfTheDockedDocument) {
  Open();
  CWKMDIChildWndSizeDock* child = Open();
  CDocument* doc = child->GetActiveView()->GetDocument();
  DockCommand(child);
  // A third document becomes the client's active one. The activation message that follows makes
  // the docked window active for the frame alone, so the two notions of the active window now
  // differ.
  frame_->ActivateChild(Open());
  child->m_wndViewBar.SendMessage(WKM_VIEWBARACTIVATE, TRUE, VIEWBAR_REASON_WRAPPER);
  ASSERT_EQ(frame_->GetActiveChild(), child);
  frame_->SendMessage(WM_COMMAND, ID_WINDOW_NEW, 0);
  int views = 0;
  // GetNextView moves the position on and leaves it null after the last view, which ends the loop.
  for (POSITION p = doc->GetFirstViewPosition(); p; doc->GetNextView(p)) ++views;
  EXPECT_EQ(views, 2) << "the docked window's document, not the client's active one, got the window";
}

TEST_F(MdiDocking, ClosingTheFramePutsEveryViewBackBeforeAnyWindowGoes) {
  CWKMDIChildWndSizeDock* a = Open();
  CWKMDIChildWndSizeDock* b = Open();
  Open();
  DockCommand(a);
  DockCommand(b);
  ASSERT_TRUE(a->IsDocked() && b->IsDocked());
  frame_->SendMessage(WM_CLOSE, 0, 0);
  Pump();
  EXPECT_EQ(app_.m_pMainWnd, nullptr);
  // Three entries for three documents, two docked and one not: each view was inside its document
  // window when it was destroyed.
  EXPECT_EQ(g_log, (std::vector<std::string>{"destroyed in child", "destroyed in child", "destroyed in child"}));
}

TEST_F(MdiDocking, DestroyingTheFrameOutrightAlsoDestroysTheViewsInTheirWindows) {
  DockCommand(Open());
  DockCommand(Open());
  ::DestroyWindow(frame_->m_hWnd);  // no close: the windows go as they are
  // The frame object went with its window, so the pointer is cleared before TearDown can use it.
  app_.m_pMainWnd = nullptr;
  EXPECT_EQ(g_log, (std::vector<std::string>{"destroyed in child", "destroyed in child"}));
}

TEST_F(MdiDocking, ADestroyedViewBarClosesItsChildUnlessItIsClosing) {
  CWKMDIChildWndSizeDock* child = Open();
  // The child object is deleted with its window, so its end is checked through the saved handle.
  HWND hwnd = child->m_hWnd;
  CView* view = child->GetActiveView();
  DockCommand(child);
  // Destroying the bar undocks the view at once and only posts the close of the child. Between
  // here and Pump the child must still be a live window holding its view.
  child->m_wndViewBar.DestroyWindow();
  ASSERT_TRUE(::IsWindow(hwnd)) << "the child closes by a posted message, not inside the bar's destruction";
  EXPECT_EQ(::GetParent(view->m_hWnd), hwnd) << "the view came home first";
  Pump();
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_EQ(g_log, (std::vector<std::string>{"destroyed in child"}));

  // Closing the child itself takes its bar along and nothing is posted twice.
  CWKMDIChildWndSizeDock* other = Open();
  DockCommand(other);
  // The bar is a member of the child and is gone after the close, hence the copied handle.
  HWND bar = other->m_wndViewBar.m_hWnd;
  other->SendMessage(WM_CLOSE, 0, 0);
  Pump();
  EXPECT_FALSE(::IsWindow(bar));
  // Both documents are closed: the first with its destroyed bar, the second by the plain close.
  EXPECT_EQ(app_.m_pDocManager->GetOpenDocumentCount(), 0);
}

TEST_F(MdiDocking, HidingTheActiveChildActivatesTheNextAndShowingItBringsItBack) {
  CWKMDIChildWndSizeDock* a = Open();
  CWKMDIChildWndSizeDock* b = Open();
  ASSERT_EQ(frame_->MDIGetActive(), b);
  b->ActivateFrame(SW_HIDE);
  EXPECT_EQ(frame_->MDIGetActive(), a);
  // The flag remembers that the window was active when it was hidden. Showing it uses the flag up
  // and gives the activation back.
  EXPECT_TRUE(b->m_bReactivate);
  b->ActivateFrame(SW_SHOW);
  EXPECT_EQ(frame_->MDIGetActive(), b);
  EXPECT_FALSE(b->m_bReactivate);
}

TEST_F(MdiDocking, ActivationMessagesReachTheFramesBookkeeping) {
  CWKMDIChildWndSizeDock* a = Open();
  CWKMDIChildWndSizeDock* b = Open();
  // Docking does not activate by itself: with b active, docking a changes only where the view of a
  // lives.
  DockCommand(a);  // docked while not active: b stays the MDI client's active child
  EXPECT_EQ(frame_->GetActiveChild(), b);
  for (int reason : {VIEWBAR_REASON_WRAPPER, VIEWBAR_REASON_MINIFRAME}) {
    SCOPED_TRACE(reason);
    // Each round starts with b active again; otherwise the second reason would find a active
    // already and prove nothing.
    frame_->ActivateChild(b);
    ASSERT_EQ(frame_->GetActiveChild(), b);
    a->m_wndViewBar.SendMessage(WKM_VIEWBARACTIVATE, TRUE, reason);
    EXPECT_EQ(frame_->GetActiveChild(), a);
    EXPECT_EQ(frame_->m_pDockedActiveChild, a);
    EXPECT_TRUE(a->m_wndViewBar.m_bActive);
  }
  // Reason 1 only reports the state: nobody is activated.
  frame_->ActivateChild(b);
  // The bar's own flag turns false while the frame's active child stays b, so this reason updates
  // the bar and goes no further.
  a->m_wndViewBar.SendMessage(WKM_VIEWBARACTIVATE, FALSE, VIEWBAR_REASON_STATE);
  EXPECT_EQ(frame_->GetActiveChild(), b);
  EXPECT_FALSE(a->m_wndViewBar.m_bActive);
}

TEST_F(MdiDocking, APressOnTheViewAreaReachesTheBarAndADoubleClickFloatsIt) {
  CWKMDIChildWndSizeDock* child = Open();
  DockCommand(child);
  CWKSizeViewBar& bar = child->m_wndViewBar;
  ASSERT_TRUE(bar.IsDocked());
  CWnd& wrapper = bar.m_wndWrapper;
  // Presses on the wrapper's empty area are answered by the bar (the view covers the rest).
  EXPECT_EQ(wrapper.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(20, 20)), 0);
  EXPECT_TRUE(bar.IsFloating()) << "the double click toggled docking";
  EXPECT_TRUE(::IsChild(bar.m_hWnd, child->GetActiveView()->m_hWnd));
  EXPECT_TRUE(child->IsDocked()) << "a floating view bar still holds the view";
}

TEST_F(MdiDocking, APressOnTheViewAreaDragsTheBar) {
  CWKMDIChildWndSizeDock* child = Open();
  DockCommand(child);
  CWKSizeViewBar& bar = child->m_wndViewBar;
  CRect r;
  bar.m_wndWrapper.GetWindowRect(&r);
  // The point lies 20 pixels inside the wrapper in screen coordinates, the same offset the button
  // message gives in client coordinates.
  CPoint start(r.left + 20, r.top + 20);
  int drags = 0;
  // The drag loop runs: the mouse moves with Ctrl held (floating forced) and is released.
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest&) -> std::optional<int> {
    // Counts how often the drag loop starts. The button must be released in here: the loop runs
    // inside the SendMessage below, so no input could follow from the test body. The move is only
    // 10 by 5 pixels, which leaves it to Ctrl to make the bar float.
    ++drags;
    vx::user::InjectMouseMove(start.x + 10, start.y + 5);
    vx::user::InjectKey(VK_CONTROL, true);
    vx::user::InjectMouseButton(0, false);
    return IDOK;
  });
  vx::user::InjectMouseMove(start.x, start.y);
  MSG drain;
  // Empties the queue of mouse messages, so that the drag loop sees only what the hook injects.
  while (::PeekMessageA(&drain, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
  }
  bar.m_wndWrapper.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
  vx::user::SetModalTestHook(nullptr);
  // The injected Ctrl would stay down after the drag, so it is released here.
  vx::user::InjectKey(VK_CONTROL, false);
  Pump();
  EXPECT_EQ(drags, 1);
  EXPECT_TRUE(bar.IsFloating());
  EXPECT_TRUE(::IsChild(bar.m_hWnd, child->GetActiveView()->m_hWnd)) << "the view went with the bar";
}

// A docked window's view bar floated by a double click on its view area.
class FloatingViewBar : public MdiDocking {
 protected:
  void SetUp() override {
    MdiDocking::SetUp();
    // Opened first, so that child_ starts out active and this one is there to take the activation
    // away from it.
    other_ = Open();
    child_ = Open();
    DockCommand(child_);
    child_->m_wndViewBar.m_wndWrapper.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(20, 20));
    // A bar that did not float would have the main frame as its parent frame. The cast then gives
    // null and the set-up fails here.
    mini_ = DYNAMIC_DOWNCAST(CWKSizableMiniDockFrameWnd, child_->m_wndViewBar.GetParentFrame());
    ASSERT_NE(mini_, nullptr);
    ASSERT_EQ(mini_->GetViewBar(), &child_->m_wndViewBar);
  }
  CWKMDIChildWndSizeDock* other_ = nullptr;
  CWKMDIChildWndSizeDock* child_ = nullptr;
  CWKSizableMiniDockFrameWnd* mini_ = nullptr;
};

TEST_F(FloatingViewBar, ItsSystemMenuCarriesTheDockCommandThatTakesTheViewHome) {
  HMENU sys = ::GetSystemMenu(mini_->m_hWnd, FALSE);
  ASSERT_NE(sys, nullptr);
  // The high word TRUE marks the window's system menu. The message is sent twice because the item
  // is added as the menu opens, and a second opening must find it there.
  for (int twice = 0; twice < 2; ++twice) mini_->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sys), MAKELPARAM(0, TRUE));
  UINT id = CWKMDIChildWndSizeDock::DockCommand();
  EXPECT_EQ(::GetMenuState(sys, id, MF_BYCOMMAND) & MF_CHECKED, UINT(MF_CHECKED)) << "checked while docked";
  int found = 0;
  // Items are counted by id, since GetMenuState would report the first match and hide a duplicate.
  for (int i = 0; i < ::GetMenuItemCount(sys); ++i) found += ::GetMenuItemID(sys, i) == id;
  EXPECT_EQ(found, 1) << "offered once, however often the menu opens";

  CView* view = child_->GetActiveView();
  mini_->SendMessage(WM_SYSCOMMAND, id, 0);
  EXPECT_FALSE(child_->IsDocked());
  EXPECT_EQ(::GetParent(view->m_hWnd), child_->m_hWnd);
  EXPECT_TRUE(child_->IsWindowVisible());
}

TEST_F(FloatingViewBar, PressesInItActivateItsWindowAndTheClassicCaptionFollows) {
  frame_->ActivateChild(other_);
  ASSERT_EQ(frame_->GetActiveChild(), other_);
  EXPECT_FALSE(mini_->SendMessage(WM_NCACTIVATE, TRUE, 0)) << "no active look for an inactive window's bar";
  CView* view = child_->GetActiveView();
  // Windows tells a parent of a press in one of its children by this message. The mini frame gets
  // no button message of its own when the press lands in the view, so activation has to hang on
  // this one.
  mini_->SendMessage(WM_PARENTNOTIFY, WM_LBUTTONDOWN, MAKELPARAM(10, 10));
  EXPECT_EQ(frame_->GetActiveChild(), child_);
  EXPECT_EQ(frame_->GetActiveView(), view) << "the frame's commands reach the floating view";
  EXPECT_EQ(frame_->m_pActiveSizeBar, &child_->m_wndViewBar);
  // The same message was refused above; the answer changed only because child_ became the active
  // window.
  EXPECT_TRUE(mini_->SendMessage(WM_NCACTIVATE, TRUE, 0));

  // A bar that goes is no longer the frame's active bar.
  child_->m_wndViewBar.DestroyWindow();
  // The frame keeps a bare pointer to the bar, so it must be cleared as the bar goes.
  EXPECT_EQ(frame_->m_pActiveSizeBar, nullptr);
}

TEST_F(FloatingViewBar, ClosingItAsksTheDocumentOnceAndClosesTheWindowWithTheViewAtHome) {
  // Without unsaved changes the document would close with no question, and the count below would
  // stay at 0.
  child_->GetActiveView()->GetDocument()->SetModifiedFlag();
  std::vector<std::string> asked;
  int answer = IDCANCEL;
  // The hook reads answer by reference, so changing the variable between the two closes changes
  // the reply: first Cancel, then No.
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest& r) -> std::optional<int> {
    asked.push_back(r.text);
    return answer;
  });
  HWND child = child_->m_hWnd;
  mini_->SendMessage(WM_CLOSE, 0, 0);
  // The bar, the child and the document each take part in the close, but the question may come up
  // only once. A second close adds one more, 2 in all.
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_TRUE(::IsWindow(child)) << "cancelled: nothing closes";
  EXPECT_TRUE(child_->IsDocked());
  EXPECT_TRUE(child_->m_wndViewBar.IsFloating());

  answer = IDNO;
  mini_->SendMessage(WM_CLOSE, 0, 0);
  Pump();
  EXPECT_EQ(asked.size(), 2u) << "one question for the second close";
  EXPECT_FALSE(::IsWindow(child));
  EXPECT_EQ(g_log, (std::vector<std::string>{"destroyed in child"}));
  // The document of other_ is the one still open.
  EXPECT_EQ(app_.m_pDocManager->GetOpenDocumentCount(), 1);
}

TEST(SplitterCursors, ComeFromTheLibraryForBothDirections) {
  // Opens CursorFor, which the class keeps from outside callers, to the test.
  struct CursorProbe : CWKSizeDockBar {
    using CWKSizeDockBar::CursorFor;
  } dock;
  // Zeroed records with only the direction set: a vertical splitter separates bars side by side, a
  // horizontal one separates rows.
  WKSplitterRecord between_bars{}, between_rows{};
  between_bars.orientation = WKSplitterRecord::kVertical;
  between_rows.orientation = WKSplitterRecord::kHorizontal;
  HCURSOR across = dock.CursorFor(&between_bars), up_down = dock.CursorFor(&between_rows);
  EXPECT_NE(across, ::LoadCursorA(nullptr, IDC_SIZEWE)) << "the library's own, not the system's fallback";
  EXPECT_NE(up_down, ::LoadCursorA(nullptr, IDC_SIZENS));
  EXPECT_NE(across, up_down);
  for (HCURSOR c : {across, up_down}) {
    ICONINFO info{};
    ASSERT_TRUE(::GetIconInfo(c, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 15u);
    EXPECT_EQ(info.yHotspot, 15u);
    // GetIconInfo hands out copies of the bitmaps, which the caller must delete.
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
  }
}

// A list bar of the frame that its menu can show as a document window.
class MdiFloatWindow : public MdiDocking {
 protected:
  void SetUp() override {
    MdiDocking::SetUp();
    // SIZEBAR_AUTODELETE lets the bar delete itself with its window, so the fixture has no delete.
    // The other style puts the document window choice in its menu.
    bar_ = new vx::frames::test::CListBar(SIZEBAR_AUTODELETE | SIZEBAR_MDICHILDMENU);
    ASSERT_TRUE(bar_->Create(frame_, "Outbox", AFX_IDW_CONTROLBAR_FIRST + 40, WS_CHILD | WS_VISIBLE | CBRS_TOP));
    bar_->EnableDocking(CBRS_ALIGN_ANY);
    frame_->FloatControlBar(bar_, CPoint(200, 200));
  }
  std::string MenuOf(CWKSizeControlBar* bar) {
    HMENU menu = ::CreatePopupMenu();
    // The bar adds its items to the empty menu, which is then turned into text of the form "label
    // = id", followed by " [x]" when the item is checked.
    bar->SendMessage(WKM_APPENDBARMENU, reinterpret_cast<WPARAM>(menu), 0);
    std::string listed = vx::user::DescribeMenu(menu);
    ::DestroyMenu(menu);
    return listed;
  }
  CWKSizeControlBar* bar_ = nullptr;
};

TEST_F(MdiFloatWindow, TheBarMenuMovesTheBarIntoADocumentWindowAndBackAtItsNewSize) {
  std::string menu = MenuOf(bar_);
  EXPECT_NE(menu.find("Show as Document Window = 26433"), std::string::npos) << menu;
  EXPECT_EQ(menu.find("26433 [x]"), std::string::npos) << menu;

  // This command toggles as well: here it moves the bar into a document window, and below it takes
  // the bar out again.
  bar_->SendMessage(WM_COMMAND, ID_SIZEBAR_MDICHILD, 0);
  CWKMDIFloatWnd* wnd = CWKMDIFloatWnd::HoldingBar(bar_);
  ASSERT_NE(wnd, nullptr);
  EXPECT_EQ(::GetParent(wnd->m_hWnd), frame_->m_hWndMDIClient);
  EXPECT_TRUE(wnd->IsWindowVisible());
  CString title;
  wnd->GetWindowText(title);
  EXPECT_EQ(std::string(title), "Outbox");
  menu = MenuOf(bar_);
  EXPECT_NE(menu.find("26433 [x]"), std::string::npos) << "checked while shown as a document window: " << menu;
  EXPECT_EQ(menu.find("26431"), std::string::npos) << "no docking choice for a document window: " << menu;

  // A double click does not take it out of its window.
  bar_->m_pDockContext->ToggleDocking();
  EXPECT_EQ(CWKMDIFloatWnd::HoldingBar(bar_), wnd);

  // Resizing the window gives the bar its floating size, which it keeps in a floating frame.
  wnd->SetWindowPos(nullptr, 0, 0, 320, 210, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CRect client;
  wnd->GetClientRect(&client);
  CRect expected = client;
  // The size is worked out from the client area, not from the outer 320 by 210, and then adjusted
  // for the bar's style. The bar must store exactly this result.
  CWKSizableMiniDockFrameWnd::AdjustBarRect(&expected, bar_->m_dwStyle);
  EXPECT_EQ(bar_->m_sizeFloat.cx, expected.Width());
  EXPECT_EQ(bar_->m_sizeFloat.cy, expected.Height());
  CRect bar_rect;
  bar_->GetWindowRect(&bar_rect);
  EXPECT_EQ(bar_rect.Width(), client.Width()) << "the bar fills its window";

  // Saved because the window object does not outlive its window once the bar has left.
  HWND wnd_hwnd = wnd->m_hWnd;
  bar_->SendMessage(WM_COMMAND, ID_SIZEBAR_MDICHILD, 0);
  EXPECT_FALSE(::IsWindow(wnd_hwnd)) << "the emptied document window goes";
  auto* mini = DYNAMIC_DOWNCAST(CWKSizableMiniDockFrameWnd, bar_->GetParentFrame());
  ASSERT_NE(mini, nullptr);
  bar_->GetWindowRect(&bar_rect);
  // The size set by resizing the document window now returns in the floating frame, so it passed
  // through m_sizeFloat.
  EXPECT_EQ(bar_rect.Width(), expected.Width());
  EXPECT_EQ(bar_rect.Height(), expected.Height());
}

// The View menu's check of a bar shown as the active document window hides the bar and activates
// the next window; a bar whose window is not the active one is only hidden.
TEST_F(MdiDocking, TheBarCheckOfTheActiveWindowsBarActivatesTheNextWindow) {
  CWKMDIChildWndSizeDock* doc_window = Open();
  auto* bar = new vx::frames::test::CListBar(SIZEBAR_AUTODELETE | SIZEBAR_MDICHILDMENU);
  // MFC frames take a command with this id as the show or hide switch of the bar of the same id,
  // so the test can send it without a menu.
  ASSERT_TRUE(bar->Create(frame_, "Log", AFX_IDW_STATUS_BAR, WS_CHILD | WS_VISIBLE | CBRS_TOP));
  bar->EnableDocking(CBRS_ALIGN_ANY);
  frame_->FloatControlBar(bar, CPoint(200, 200));
  bar->SendMessage(WM_COMMAND, ID_SIZEBAR_MDICHILD, 0);
  CWKMDIFloatWnd* wnd = CWKMDIFloatWnd::HoldingBar(bar);
  ASSERT_NE(wnd, nullptr);
  wnd->MDIActivate();
  ASSERT_EQ(frame_->GetActiveChild(), wnd);
  // The same command is sent three times: it hides the bar in the active window, shows it, and
  // hides it once more after another window became active. Only the first may change the
  // activation.
  frame_->SendMessage(WM_COMMAND, AFX_IDW_STATUS_BAR, 0);
  EXPECT_FALSE(bar->IsWindowVisible());
  EXPECT_EQ(frame_->GetActiveChild(), doc_window) << "the next window took the hidden bar's place";
  frame_->SendMessage(WM_COMMAND, AFX_IDW_STATUS_BAR, 0);
  EXPECT_TRUE(bar->IsWindowVisible()) << "the same command shows it again";
  doc_window->MDIActivate();
  frame_->SendMessage(WM_COMMAND, AFX_IDW_STATUS_BAR, 0);
  EXPECT_FALSE(bar->IsWindowVisible());
  EXPECT_EQ(frame_->GetActiveChild(), doc_window) << "a bar outside the active window changes no activation";
}

TEST_F(MdiFloatWindow, ClosingTheWindowHidesTheBarAndActivatesAnotherDocument) {
  CWKMDIChildWndSizeDock* doc_window = Open();
  bar_->SendMessage(WM_COMMAND, ID_SIZEBAR_MDICHILD, 0);
  CWKMDIFloatWnd* wnd = CWKMDIFloatWnd::HoldingBar(bar_);
  ASSERT_NE(wnd, nullptr);
  wnd->MDIActivate();
  // The close is turned into hiding: window and bar both survive, and the bar still has a window
  // to live in.
  wnd->SendMessage(WM_CLOSE, 0, 0);
  EXPECT_TRUE(::IsWindow(wnd->m_hWnd)) << "the bar is only hidden";
  EXPECT_FALSE(wnd->IsWindowVisible());
  EXPECT_FALSE(bar_->IsWindowVisible());
  EXPECT_EQ(frame_->MDIGetActive(), doc_window);
}

// The strip of tabs over the MDI client, driven by the test's clock.
class MdiTabs : public MdiDocking {
 protected:
  void SetUp() override {
    // Installed before the frame exists, so timers started during set-up already follow this
    // clock.
    vx::kernel::SetClockForTesting(&clock_);
    MdiDocking::SetUp();
    InitCommonControls();
    ASSERT_TRUE(hook_.Install(frame_));
  }
  void TearDown() override {
    // The frame and its timers go first. The clock is a member of the fixture, so its pointer must
    // be taken back before the fixture is destroyed.
    MdiDocking::TearDown();
    vx::kernel::SetClockForTesting(nullptr);
  }
  // A document opened as in a running program: its window's creation is handled before the next.
  CWKMDIChildWndSizeDock* OpenAndPump() {
    CWKMDIChildWndSizeDock* child = Open();
    Pump();
    return child;
  }
  // Half a second passes: the strip's timer has run.
  void Tick() {
    // Pending work is handled first, then the clock moves one period, which only makes the timer
    // due; the second pump delivers it.
    Pump();
    clock_.Advance(WKTAB_PERIOD);
    Pump();
  }
  // Reads the labels from the tab control itself, so the result is what the control shows and not
  // what the strip keeps in m_arrTabs.
  std::vector<std::string> Tabs() {
    std::vector<std::string> out;
    CWKTabWorkspace& tabs = hook_.m_wndTabs;
    for (int i = 0; i < tabs.GetItemCount(); ++i) {
      char text[128] = {};
      TCITEMA item = {};
      item.mask = TCIF_TEXT;
      item.pszText = text;
      item.cchTextMax = sizeof text;
      tabs.GetItem(i, &item);
      out.push_back(text);
    }
    return out;
  }

  vx::kernel::ManualClock clock_;
  MdiClientTabHook hook_;
};

TEST_F(MdiTabs, OneTabForEachVisibleWindowInTheOrderTheyCame) {
  CWKMDIChildWndSizeDock* a = OpenAndPump();
  OpenAndPump();
  CWKMDIChildWndSizeDock* c = OpenAndPump();
  Tick();
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"Untitled1", "Untitled2", "Untitled3"}));
  EXPECT_EQ(hook_.m_wndTabs.GetCurSel(), 2) << "the active window's tab is selected";

  // A title with an ampersand shows it literally.
  a->SetWindowText("Smith & Sons");
  Tick();
  // A tab control takes a single ampersand as a key prefix, so the label doubles it. The strip's
  // own record keeps the plain title, which it can compare with the window's.
  EXPECT_EQ(Tabs()[0], "Smith && Sons");
  EXPECT_EQ(std::string(hook_.m_wndTabs.m_arrTabs[0].strText), "Smith & Sons");

  // Hidden: the tab goes within one period; shown again: a new tab at the end.
  a->ShowWindow(SW_HIDE);
  Tick();
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"Untitled2", "Untitled3"}));
  // Shows the window without activating it, so the new tab comes from visibility alone.
  a->ShowWindow(SW_SHOWNA);
  Tick();
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"Untitled2", "Untitled3", "Smith && Sons"}));

  // A closed window loses its tab at once.
  c->SendMessage(WM_CLOSE, 0, 0);
  // Checked before any tick: the tab of a destroyed window does not wait for the timer.
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"Untitled2", "Smith && Sons"}));
  Tick();
  EXPECT_EQ(Tabs().size(), 2u);
}

TEST_F(MdiTabs, AHandleNowNamingAWindowOfAnotherClassIsANewWindow) {
  CWKMDIChildWndSizeDock* a = OpenAndPump();
  Tick();
  ASSERT_EQ(hook_.m_wndTabs.FindTab(a->m_hWnd), 0);
  // What a tab of a gone window looks like once its handle is given to a window of another class.
  hook_.m_wndTabs.m_arrTabs[0].strClassName = "FaxViewerWnd";
  // The handle still matches, but the class name does not, and a tab must match in both. Windows
  // reuses handles, so the handle alone could tie an old tab to a new window.
  EXPECT_EQ(hook_.m_wndTabs.FindTab(a->m_hWnd), -1);
  Tick();
  ASSERT_EQ(Tabs(), (std::vector<std::string>{"Untitled1"})) << "the stale tab goes, the window gets its own";
  EXPECT_EQ(hook_.m_wndTabs.FindTab(a->m_hWnd), 0);
}

TEST_F(MdiTabs, DoubleClickRestoresTheMaximisedActiveWindowAndMaximisesAnother) {
  CWKMDIChildWndSizeDock* a = OpenAndPump();
  CWKMDIChildWndSizeDock* b = OpenAndPump();
  Tick();
  CWKTabWorkspace& tabs = hook_.m_wndTabs;
  struct Step {
    int tab;
    CWnd* active;
    BOOL maximized;
  } steps[] = {{1, b, TRUE}, {1, b, FALSE}, {0, a, TRUE}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.tab);
    if (tabs.GetCurSel() != s.tab) {
      tabs.SetCurSel(s.tab);
      // SetCurSel changes the selection without notifying the parent, so the message a real click
      // would cause is sent by hand.
      NMHDR hdr = {tabs.m_hWnd, UINT_PTR(tabs.GetDlgCtrlID()), UINT(TCN_SELCHANGE)};
      frame_->SendMessage(WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));  // a click on the tab
    }
    tabs.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    // Neither TRUE nor FALSE, so a value that was never written fails the comparison.
    BOOL maximized = -1;
    EXPECT_EQ(frame_->MDIGetActive(&maximized), s.active);
    EXPECT_EQ(maximized, s.maximized);
  }
}

// Shared checks of both look tests. It expects the scene of BuildPicture, with a docked view bar
// as the frame's second control bar. The pixel checks do not stop the function, so the picture is
// saved even when one of them fails.
void CheckAndSave(CWKMDIFrameWndSizeDock* frame, MdiClientTabHook& hook, COLORREF strip_face, const char* name) {
  CRect frame_rect, bar, wrapper, strip;
  frame->GetWindowRect(&frame_rect);
  auto* docked = static_cast<CWKSizeViewBar*>(frame->GetControlBar(1));
  ASSERT_NE(docked, nullptr);
  docked->GetWindowRect(&bar);
  docked->m_wndWrapper.GetWindowRect(&wrapper);
  hook.m_wndTabs.GetWindowRect(&strip);
  // Screen coordinates become offsets from the frame's corner, which is how SurfacePixel addresses
  // the top-level window.
  for (CRect* r : {&bar, &wrapper, &strip}) r->OffsetRect(-frame_rect.left, -frame_rect.top);
  ::RedrawWindow(frame->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  // The frame's redraw does not reach the document windows' frames inside the client.
  ::RedrawWindow(frame->MDIGetActive()->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME);
  EXPECT_LT(bar.top, frame_rect.Height() / 2) << "a new bar docks on the first side allowed, the top";
  EXPECT_LE(bar.bottom, strip.top) << "the strip lies below the docked bar, over the document windows";
  HWND top = frame->m_hWnd;
  EXPECT_EQ(vx::frames::test::SurfacePixel(top, wrapper.CenterPoint().x, wrapper.bottom - 4), kPaper)
      << "the docked view paints inside the bar";
  EXPECT_EQ(vx::frames::test::SurfacePixel(top, strip.right - 6, strip.top + 3), strip_face)
      << "the strip's background beyond the tabs";
  EXPECT_EQ(vx::frames::test::SurfacePixel(top, strip.CenterPoint().x, strip.bottom + 40), kPaper)
      << "the maximised document fills the client below the strip";
  EXPECT_EQ(vx::frames::test::SurfacePixel(top, strip.CenterPoint().x, strip.bottom + 8), ::GetSysColor(COLOR_ACTIVECAPTION))
      << "the active document's caption shows just below the strip, not under it";
  vx::frames::test::SaveArtefact(top, name);
}

TEST_F(MdiTabs, ClassicLookPicture) {
  BuildPicture(tmpl_, frame_);
  Tick();
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"Untitled2", "Untitled3"})) << "the docked window has no tab";
  CheckAndSave(frame_, hook_, ::GetSysColor(COLOR_BTNFACE), "mdi_docking_classic.png");
}

TEST_F(MdiTabs, XPLookPicture) {
  // Chosen before the scene is built, replacing the Classic skin of the common set-up.
  ASSERT_TRUE(app_.SetCurrentSkin("Office XP"));
  BuildPicture(tmpl_, frame_);
  Tick();
  auto* skin = dynamic_cast<CWKSkinXP*>(app_.GetCurrentSkin());
  ASSERT_NE(skin, nullptr);
  CheckAndSave(frame_, hook_, skin->GetLightFaceColor(), "mdi_docking_xp.png");
}

}  // namespace

namespace {

// Help on a command: the highlighted menu command's context when the request names none, and the
// application's help when no window takes it.
TEST_F(MdiDocking, CommandHelpNamesTheHighlightedCommandAndReachesTheApplication) {
  Open();
  // The frame remembers the highlighted command from this message, and the help request with
  // context 0 then falls back on it.
  frame_->SendMessage(WM_MENUSELECT, MAKEWPARAM(ID_PAGE_INFO, MF_HILITE), reinterpret_cast<LPARAM>(frame_->m_hMenuDefault));
  frame_->SendMessage(WM_COMMANDHELP, 0, 0);
  // 0x10000 is the offset MFC adds to a command id to form its help context, which keeps commands
  // apart from other contexts.
  EXPECT_EQ(app_.m_dwLastHelpData, DWORD_PTR(ID_PAGE_INFO + 0x10000));
  frame_->SendMessage(WM_COMMANDHELP, 0, 77);
  EXPECT_EQ(app_.m_dwLastHelpData, DWORD_PTR(77)) << "a context given is kept";
  // Flags of 0xFFFF with no menu are how Windows reports a closed menu, so the remembered command
  // must be forgotten.
  frame_->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);  // the menu closed
  app_.m_dwLastHelpData = 0;
  EXPECT_EQ(frame_->SendMessage(WM_COMMANDHELP, 0, 0), 0) << "no context, no help";
  EXPECT_EQ(app_.m_dwLastHelpData, DWORD_PTR(0));
}

// A command nobody handles leaves the frame without an active view; during a print preview the
// frame's routing alone runs.
TEST_F(MdiDocking, AnUnhandledCommandClearsTheFramesActiveView) {
  CWKMDIChildWndSizeDock* child = Open();
  CView* view = child->GetActiveView();
  frame_->SetActiveView(view);
  // MFC sets this pointer while a print preview is open, so any function here makes the frame
  // believe that it is previewing.
  frame_->m_lpfnCloseProc = [](CFrameWnd*) {};
  EXPECT_FALSE(frame_->OnCmdMsg(0x7ABC, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(frame_->GetActiveView(), view) << "kept while previewing";
  frame_->m_lpfnCloseProc = nullptr;
  EXPECT_TRUE(frame_->OnCmdMsg(ID_PAGE_INFO, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(frame_->GetActiveView(), view) << "a handled command changes nothing";
  // The same unknown command as before, now without a preview, is the one that drops the view.
  EXPECT_FALSE(frame_->OnCmdMsg(0x7ABC, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(frame_->GetActiveView(), nullptr);
}

// Closing the main frame while other programs hold objects of ours keeps the program running,
// given up by the user; a print preview takes a close for itself.
TEST_F(MdiDocking, CloseKeepsTheFrameForAPreviewOrWhileObjectsAreOutstanding) {
  Open();
  // Static, because a lambda without captures is needed for the function pointer and could not
  // reach an ordinary local. The reset after it lets the test run more than once.
  static int previews_closed = 0;
  previews_closed = 0;
  frame_->m_lpfnCloseProc = [](CFrameWnd*) { ++previews_closed; };
  frame_->SendMessage(WM_CLOSE);
  EXPECT_EQ(previews_closed, 1);
  ASSERT_TRUE(::IsWindow(frame_->m_hWnd));
  frame_->m_lpfnCloseProc = nullptr;

  // Stands for an object held by another program. The close then shuts the documents and gives up
  // user control, but leaves the frame's window alive.
  AfxOleLockApp();
  frame_->SendMessage(WM_CLOSE);
  EXPECT_TRUE(::IsWindow(frame_->m_hWnd)) << "the program stays for the objects it serves";
  EXPECT_FALSE(AfxOleGetUserCtrl());
  EXPECT_EQ(tmpl_->GetFirstDocPosition(), nullptr) << "the documents were closed";
  AfxOleUnlockApp();
  // User control is state of the whole program. It is given back so that the last close finds the
  // ordinary situation.
  AfxOleSetUserCtrl(TRUE);
  HWND frame = frame_->m_hWnd;
  frame_->SendMessage(WM_CLOSE);
  EXPECT_FALSE(::IsWindow(frame));
  // The last close destroyed the frame, so TearDown must find no main window.
  app_.m_pMainWnd = nullptr;
}

}  // namespace
