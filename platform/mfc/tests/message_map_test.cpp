// Message maps: window messages, commands and command ranges, update handlers over a menu,
// reflected notifications, binding of objects to windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/mfc.h"

namespace {

// Handlers add a line here when they run, so comparing the whole vector shows which handler ran,
// how often and in what order. The windows, buttons and tests of this file share it: a test
// creates a window, sends it messages, and reads the trace the message maps left behind. SetUp
// empties it, and longer tests clear it between steps so that lines from creation or sizing don't
// mix with the ones being checked.
std::vector<std::string> g_calls;

// The number is handed out at run time, so the map names this variable through
// ON_REGISTERED_MESSAGE instead of a constant as ON_MESSAGE does.
const UINT kPing = RegisterWindowMessageA("vx.test.ping");

class CBaseWnd : public CWnd {
 public:
  // A window may be created without a title, and building a std::string from a null pointer is
  // undefined, hence the test on lpszName. The base result is passed on because -1 from OnCreate
  // makes the creation fail.
  int OnCreate(LPCREATESTRUCT cs) {
    g_calls.push_back(std::string("create ") + (cs->lpszName ? cs->lpszName : ""));
    return CWnd::OnCreate(cs);
  }
  void OnSize(UINT, int cx, int cy) { g_calls.push_back("size " + std::to_string(cx) + "x" + std::to_string(cy)); }
  void OnOpen() { g_calls.push_back("base open"); }
  void OnSave() { g_calls.push_back("base save"); }
  // Returning the sum proves in one check that both parameters arrive and that the result gets
  // back to the sender: 40 and 2 give 42.
  LRESULT OnApp(WPARAM w, LPARAM l) { return LRESULT(w + l); }
  // Runs once the window is gone. The windows using this class are locals of the tests, so the
  // override only records the call and must not delete the object.
  void PostNcDestroy() override { g_calls.push_back("post nc destroy"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_COMMAND(100, OnOpen)
  ON_COMMAND(101, OnSave)
  ON_MESSAGE(WM_APP + 1, OnApp)
END_MESSAGE_MAP()

// A derived map replaces one handler and adds others; the rest come from the base.
class CDerivedWnd : public CBaseWnd {
 public:
  // Not a virtual override: it replaces the base handler only because the derived map has its own
  // entry for command 101, which is found before the base's.
  void OnSave() { g_calls.push_back("derived save"); }
  // One handler serves the whole range, so the command id is passed in to tell the commands apart.
  void OnRecent(UINT id) { g_calls.push_back("recent " + std::to_string(id)); }
  // The check mark is set on every call while enabling follows save_enabled, so a test can tell
  // "the handler ran" from "the handler disabled the item".
  void OnUpdateSave(CCmdUI* ui) {
    ui->Enable(save_enabled);
    ui->SetCheck(1);
  }
  LRESULT OnPing(WPARAM, LPARAM) { return 77; }
  void OnTimer(UINT_PTR id) { g_calls.push_back("timer " + std::to_string(id)); }
  bool save_enabled = false;
  DECLARE_MESSAGE_MAP()
};

// The second argument links this map to the base's. Command 101 is found here and the search ends;
// 100 is not, so it goes on to CBaseWnd. Naming CWnd instead would cut off the base's handlers.
BEGIN_MESSAGE_MAP(CDerivedWnd, CBaseWnd)
  ON_COMMAND(101, OnSave)
  ON_COMMAND_RANGE(200, 203, OnRecent)
  ON_UPDATE_COMMAND_UI(101, OnUpdateSave)
  ON_REGISTERED_MESSAGE(kPing, OnPing)
  ON_WM_TIMER()
END_MESSAGE_MAP()

class MessageMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vx::user::RegisterStandardControls();
    g_calls.clear();
  }
};

TEST_F(MessageMapTest, WindowMessagesAndCommandsReachTheirHandlers) {
  CDerivedWnd w;
  ASSERT_TRUE(w.CreateEx(0, nullptr, "main", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
  // Bound from the first message on: WM_CREATE reached the object.
  ASSERT_FALSE(g_calls.empty());
  // Only the first entry is compared, since sizing during creation may add lines after it.
  EXPECT_EQ(g_calls.front(), "create main");
  EXPECT_EQ(CWnd::FromHandlePermanent(w.m_hWnd), &w);
  g_calls.clear();
  w.MoveWindow(0, 0, 320, 240);
  RECT client;
  w.GetClientRect(&client);
  ASSERT_FALSE(g_calls.empty());
  // WM_SIZE carries the client size, not the 320x240 outer size, so the expected text is built
  // from GetClientRect.
  EXPECT_EQ(g_calls.back(), "size " + std::to_string(client.right) + "x" + std::to_string(client.bottom));
  g_calls.clear();
  w.SendMessage(WM_COMMAND, 100);
  w.SendMessage(WM_COMMAND, 101);
  w.SendMessage(WM_COMMAND, 202);
  w.SendMessage(WM_COMMAND, 204);  // outside the range: nobody
  // Four commands leave three lines: 100 falls through to the base, 101 stops at the derived
  // entry, 202 lies within 200 to 203, and 204 adds nothing.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"base open", "derived save", "recent 202"}));
  EXPECT_EQ(w.SendMessage(WM_APP + 1, 40, 2), 42);
  EXPECT_EQ(w.SendMessage(kPing), 77);
  // Messages without an entry keep their default handling.
  w.SetWindowText("renamed");
  CString title;
  w.GetWindowText(title);
  EXPECT_STREQ(title, "renamed");
  g_calls.clear();
  w.SetTimer(5, 1);
  MSG msg;
  // Timer messages come through the queue, so the test has to pump. The wait is bounded at 200
  // rounds of 5 ms, about a second of sleeping, so a timer that never fires cannot hang the run.
  for (int i = 0; i < 200 && g_calls.empty(); ++i) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(5);
  }
  w.KillTimer(5);
  EXPECT_EQ(g_calls.front(), "timer 5");
  g_calls.clear();
  // Copied first, because DestroyWindow clears m_hWnd and the old handle is still needed for the
  // lookup below.
  HWND h = w.m_hWnd;
  w.DestroyWindow();
  EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
  EXPECT_EQ(w.m_hWnd, nullptr);
  EXPECT_EQ(g_calls, std::vector<std::string>{"post nc destroy"});
}

TEST_F(MessageMapTest, UpdateHandlersSetMenuItems) {
  CDerivedWnd w;
  ASSERT_TRUE(w.CreateEx(0, nullptr, "menus", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
  HMENU popup = CreatePopupMenu();
  AppendMenuA(popup, MF_STRING, 100, "&Open");     // a command handler only: enabled
  AppendMenuA(popup, MF_STRING, 101, "&Save");     // an update handler decides
  AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(popup, MF_STRING, 999, "&Nothing");  // no handler at all: grayed
  w.SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
  EXPECT_EQ(GetMenuState(popup, 100, MF_BYCOMMAND) & MF_GRAYED, 0u);
  EXPECT_EQ(GetMenuState(popup, 101, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED), UINT(MF_GRAYED | MF_CHECKED));
  EXPECT_EQ(GetMenuState(popup, 999, MF_BYCOMMAND) & MF_GRAYED, UINT(MF_GRAYED));
  // Changing the flag does not touch the menu; the item changes when the next WM_INITMENUPOPUP
  // runs the update handler again.
  w.save_enabled = true;
  w.SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
  EXPECT_EQ(GetMenuState(popup, 101, MF_BYCOMMAND) & MF_GRAYED, 0u);
  DestroyMenu(popup);
}

// A button that handles its own click; the _EX form lets the parent see it as well.
class CSelfButton : public CButton {
 public:
  // A button's click notification goes to its parent, and reflection offers it back to the button
  // first. A void handler counts as having dealt with it, so the parent's entry is not reached.
  void OnClicked() { g_calls.push_back("button itself"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSelfButton, CButton)
  ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

class CSharingButton : public CButton {
 public:
  BOOL OnClicked() {
    g_calls.push_back("sharing button");
    // FALSE means "not finished with it", so the parent's handler runs as well; TRUE would end the
    // routing here.
    return FALSE;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSharingButton, CButton)
  ON_CONTROL_REFLECT_EX(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

class CTintedLabel : public CStatic {
 public:
  // The returned brush becomes the answer to the parent's WM_CTLCOLORSTATIC, while the text colour
  // is left in the DC that came with the message.
  HBRUSH CtlColor(CDC* dc, UINT) {
    dc->SetTextColor(RGB(200, 0, 0));
    return brush;
  }
  // A stock object, so nobody has to delete it.
  HBRUSH brush = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTintedLabel, CStatic)
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class CParentWnd : public CWnd {
 public:
  // The parent has an entry for both buttons, so a missing "parent 1" can only mean that the first
  // button kept its click.
  void OnClick1() { g_calls.push_back("parent 1"); }
  void OnClick2() { g_calls.push_back("parent 2"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CParentWnd, CWnd)
  ON_BN_CLICKED(1, OnClick1)
  ON_BN_CLICKED(2, OnClick2)
END_MESSAGE_MAP()

TEST_F(MessageMapTest, NotificationsAreReflectedToTheirControl) {
  CParentWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
  CSelfButton self;
  CSharingButton sharing;
  ASSERT_TRUE(self.Create("one", WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 0, 50, 20), &parent, 1));
  // The second button exists before its object: SubclassDlgItem binds it.
  CreateWindowExA(0, "Button", "two", WS_CHILD | WS_VISIBLE, 60, 0, 50, 20, parent.m_hWnd,
                  reinterpret_cast<HMENU>(2), nullptr, nullptr);
  ASSERT_TRUE(sharing.SubclassDlgItem(2, &parent));
  // BM_CLICK notifies the parent before SendMessage returns, so the trace is complete without
  // pumping.
  self.SendMessage(BM_CLICK);
  sharing.SendMessage(BM_CLICK);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"button itself", "sharing button", "parent 2"}));

  CTintedLabel label;
  ASSERT_TRUE(label.Create("tinted", WS_VISIBLE, CRect(0, 30, 80, 50), &parent, 3));
  CClientDC dc(&label);
  // The test sends what a static control sends its parent before painting, so both the brush and
  // the colour can be checked without a paint.
  EXPECT_EQ(parent.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.m_hDC), reinterpret_cast<LPARAM>(label.m_hWnd)),
            reinterpret_cast<LRESULT>(label.brush));
  EXPECT_EQ(GetTextColor(dc.m_hDC), RGB(200, 0, 0));
}

TEST_F(MessageMapTest, AttachDetachAndTemporaryObjects) {
  HWND h = CreateWindowExA(0, "Static", "plain", WS_OVERLAPPEDWINDOW, 0, 0, 100, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  // With no permanent object for the handle, FromHandle makes a temporary one and returns the same
  // one until the temporary map is emptied. After AfxDeleteTempMap this pointer must not be used.
  CWnd* temp = CWnd::FromHandle(h);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(CWnd::FromHandle(h), temp);
  EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
  CString text;
  temp->GetWindowText(text);
  EXPECT_STREQ(text, "plain");
  AfxDeleteTempMap();  // temporary objects go; the window stays
  EXPECT_TRUE(IsWindow(h));

  CWnd owner;
  ASSERT_TRUE(owner.Attach(h));
  CWnd second;
  EXPECT_FALSE(second.Attach(h));  // one object a window
  EXPECT_EQ(CWnd::FromHandle(h), &owner);
  // Detach breaks the binding without destroying the window, which is what allows the same handle
  // to be bound again below.
  EXPECT_EQ(owner.Detach(), h);
  EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
  EXPECT_TRUE(IsWindow(h));

  // Binding a window that still has a temporary object (a control looked up before it is
  // subclassed) drops that object without hanging on the map's lock, and keeps the window.
  CWnd* looked = CWnd::FromHandle(h);
  ASSERT_NE(looked, nullptr);
  CWnd bound;
  ASSERT_TRUE(bound.SubclassWindow(h));
  EXPECT_EQ(CWnd::FromHandle(h), &bound);
  EXPECT_TRUE(IsWindow(h));
  bound.UnsubclassWindow();
  DestroyWindow(h);
}

// PreTranslateMessage: the thread offers a message to its window and that window's parents.
class CKeyEater : public CWnd {
 public:
  BOOL PreTranslateMessage(MSG* msg) override { return msg->message == WM_KEYDOWN && msg->wParam == VK_F2; }
};

TEST_F(MessageMapTest, PreTranslateMessageWalksUpTheParents) {
  CKeyEater frame;
  ASSERT_TRUE(frame.CreateEx(0, nullptr, "frame", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr));
  HWND child = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, frame.m_hWnd, nullptr, nullptr, nullptr);
  CWinThread thread;
  thread.m_pMainWnd = &frame;
  // The child was made through the plain API and has no CWnd of its own, so F2 can only be eaten
  // if the walk climbs from its handle to the frame.
  MSG f2 = {child, WM_KEYDOWN, VK_F2, 0, 0, {0, 0}};
  MSG f3 = {child, WM_KEYDOWN, VK_F3, 0, 0, {0, 0}};
  EXPECT_TRUE(thread.PreTranslateMessage(&f2));
  EXPECT_FALSE(thread.PreTranslateMessage(&f3));
}

}  // namespace
