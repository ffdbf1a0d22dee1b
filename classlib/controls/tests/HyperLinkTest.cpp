// Links: the action table with its error texts, the fields put back after each run, following a
// link by click and keys, its colours and tip, and painting that settles.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "classlib/controls/ClassLibResources.h"
#include "classlib/controls/WKStaticHyperLink.h"
#include "classlib/controls/tests/control_desk.h"
#include "platform/user/dialogs.h"

namespace vx::classlib::test {
namespace {

std::string Root() { return getenv("VENDRIX_ROOT"); }

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A stand-in opener that writes its argument to a log, and a recorder of message boxes.
struct LinkDesk : ControlDesk {
  std::vector<std::string> boxes;
  std::string log = Root() + "/opened.log";
  std::string docs = Root() + "/docs";
  LinkDesk() {
    ::CreateDirectoryA(docs.c_str(), nullptr);
    std::ofstream(docs + "/cover.txt") << "cover\n";
    const std::string opener = Root() + "/opener";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" > \"" << log << ".part\"\nmv \"" << log << ".part\" \""
                          << log << "\"\n";
    chmod(opener.c_str(), 0755);
    setenv("VX_SHELL_OPENER", opener.c_str(), 1);
    vx::user::SetModalTestHook([this](const vx::user::ModalRequest& r) -> std::optional<int> {
      boxes.push_back(r.text);
      return IDOK;
    });
    vx::user::TakeBeepsForTesting();
  }
  ~LinkDesk() { vx::user::SetModalTestHook(nullptr); }
  // What the opener was given (it runs on its own; waits up to a few seconds).
  std::string Opened() {
    for (int i = 0; i < 100 && Slurp(log).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string s = Slurp(log);
    ::DeleteFileA(log.c_str());
    return s;
  }
};

// A window that answers action 1's message with what it is told to and remembers lParam.
struct Receiver : CWnd {
  UINT message = ::RegisterWindowMessageA("WKLinkTestCallback");
  LRESULT answer = 1;
  int calls = 0;
  LPARAM last = 0;
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == message) {
      ++calls;
      last = l;
      return answer;
    }
    return CWnd::WindowProc(m, w, l);
  }
};

TEST(HyperLinkAction, ActionsRunAndFailuresNameTheirTexts) {
  LinkDesk d;
  Receiver receiver;
  receiver.CreateEx(0, AfxRegisterWndClass(0), "receiver", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
  CWKHyperLinkAction a;

  a.Set(WKLINK_NOTHING, "");
  EXPECT_TRUE(a.Execute());
  EXPECT_EQ(a.m_nError, WKLINK_NO_ERROR);

  a.Set(WKLINK_CALLBACK, "", nullptr, nullptr, SW_SHOWNORMAL, receiver.message, receiver);
  EXPECT_TRUE(a.Execute());
  EXPECT_EQ(receiver.last, reinterpret_cast<LPARAM>(&a));
  receiver.answer = 0;
  EXPECT_FALSE(a.Execute());
  EXPECT_EQ(a.m_nError, WKLINK_REFUSED);
  ASSERT_EQ(d.boxes.size(), 1u);
  CString refused;
  refused.Format(LoadLibraryText(26631), LPCSTR(LoadLibraryText(26624)));
  EXPECT_NE(d.boxes[0].find(LPCSTR(refused)), std::string::npos) << d.boxes[0];
  std::vector<UINT> beeps = vx::user::TakeBeepsForTesting();
  ASSERT_FALSE(beeps.empty());
  EXPECT_EQ(beeps[0], 0u);  // ours; the error box beeps its own sound after it
  EXPECT_EQ(receiver.calls, 2);

  // Broadcast: posted, so every top-level window hears it once the queue is pumped.
  a.Set(WKLINK_CALLBACK, "", nullptr, nullptr, SW_SHOWNORMAL, receiver.message, HWND_BROADCAST);
  EXPECT_TRUE(a.Execute());
  EXPECT_EQ(receiver.calls, 2);
  ControlDesk::Pump();
  EXPECT_EQ(receiver.calls, 3);

  // The shell actions: results through the stand-in opener, failures to their texts.
  d.boxes.clear();
  struct Case {
    UINT action;
    std::string file;
    bool ok;
    std::string opened;  // what the opener got
    int error;
    UINT text;
  } cases[] = {
      {WKLINK_OPEN, d.docs + "/cover.txt", true, d.docs + "/cover.txt\n", WKLINK_NO_ERROR, 0},
      {WKLINK_EXPLORE, d.docs, true, d.docs + "\n", WKLINK_NO_ERROR, 0},
      {WKLINK_MAIL, "fax@example.org", true, "mailto:fax@example.org\n", WKLINK_NO_ERROR, 0},
      {WKLINK_OPEN, d.docs + "/missing.txt", false, "", 2, 26634},
      {WKLINK_OPEN, d.docs + "/none/missing.txt", false, "", 3, 26633},
      {WKLINK_PRINT, d.docs + "/missing.txt", false, "", 2, 26634},
      {6, "x", false, "", WKLINK_BAD_ACTION, 26630},
  };
  for (const Case& c : cases) {
    d.boxes.clear();
    a.Set(c.action, c.file.c_str(), nullptr, nullptr);
    EXPECT_EQ(bool(a.Execute()), c.ok) << c.action << " " << c.file;
    EXPECT_EQ(a.m_nError, c.error) << c.action << " " << c.file;
    EXPECT_EQ(a.GetFile(), CString(c.file.c_str()));  // action 5's prefix is gone again
    if (c.ok) {
      EXPECT_EQ(d.Opened(), c.opened);
      EXPECT_NE(a.m_hInstance, nullptr);
      EXPECT_TRUE(d.boxes.empty());
    } else {
      EXPECT_EQ(a.m_hInstance, nullptr);
      ASSERT_EQ(d.boxes.size(), 1u) << c.action;
      EXPECT_NE(d.boxes[0].find(LPCSTR(LoadLibraryText(c.text))), std::string::npos) << d.boxes[0];
    }
  }
  // No opener at all: no program for the target.
  setenv("VX_SHELL_OPENER", (Root() + "/no-such-opener").c_str(), 1);
  a.Set(WKLINK_OPEN, (d.docs + "/cover.txt").c_str());
  EXPECT_FALSE(a.Execute(FALSE));
  EXPECT_EQ(CWKHyperLinkAction::ErrorStringId(a.m_nError), 26642u);
  EXPECT_EQ(CWKHyperLinkAction::ErrorStringId(17), 26629u);
  receiver.DestroyWindow();
}

// A parent that treats Enter like a dialog: the default button (IDOK) is pressed unless the
// focused control keeps the key.
struct DialogLikeParent : CWnd {
  int ok_presses = 0;
  int paints_of_link = 0;
  BOOL PreTranslateMessage(MSG* msg) override { return ::IsDialogMessageA(m_hWnd, msg); }
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_COMMAND && LOWORD(w) == IDOK) ++ok_presses;
    return CWnd::WindowProc(m, w, l);
  }
};

struct CountingLink : CWKStaticHyperLink {
  int paints = 0;
  void OnPaint() override {
    ++paints;
    CWKStaticHyperLink::OnPaint();
  }
};

// The framework's loop: each message is offered to the windows' PreTranslateMessage first.
void PumpLikeTheFramework() {
  CWinThread thread;
  MSG m;
  while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (thread.PreTranslateMessage(&m)) continue;
    ::TranslateMessage(&m);
    ::DispatchMessageA(&m);
  }
}

TEST(HyperLink, FollowingByKeysAndClicksColoursAndTarget) {
  LinkDesk d;
  DialogLikeParent parent;
  parent.CreateEx(0, AfxRegisterWndClass(0, nullptr, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)), "dlg",
                  WS_POPUP | WS_VISIBLE, 100, 100, 320, 160, nullptr, nullptr);
  HWND ok = ::CreateWindowExA(0, "Button", "OK", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 220, 120, 80,
                              25, parent, reinterpret_cast<HMENU>(IDOK), nullptr, nullptr);
  HWND edit = ::CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 120, 100, 25, parent,
                                reinterpret_cast<HMENU>(50), nullptr, nullptr);
  ASSERT_NE(ok, nullptr);
  // An empty file with the text as target: the text is opened, the file stays empty.
  CWKStaticHyperLink link;
  std::string target = d.docs + "/cover.txt";
  ASSERT_TRUE(link.Create(target.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | SS_LEFT, CRect(10, 10, 300, 30), &parent, 60));
  EXPECT_NE(link.GetLinkCursor(), nullptr);
  CString tip;
  link.GetToolTip().GetText(tip, &link, 1);
  EXPECT_EQ(tip, CString(target.c_str()));  // no file: the text is the target

  // Control case: Enter in the edit presses the default button.
  ::SetFocus(edit);
  vx::user::InjectKeyPress(VK_RETURN);
  PumpLikeTheFramework();
  EXPECT_EQ(parent.ok_presses, 1);

  link.SetFocus();
  vx::user::InjectKeyPress(VK_RETURN);
  PumpLikeTheFramework();
  EXPECT_EQ(parent.ok_presses, 1);  // the link kept the key
  EXPECT_EQ(d.Opened(), target + "\n");
  EXPECT_TRUE(link.GetAction().GetFile().IsEmpty());
  EXPECT_TRUE(link.m_bVisited);
  ControlDesk::SaveArtefact(parent, "link-visited-focused");

  // Visited colour, grey when disabled.
  auto has = [&](uint32_t colour) {
    for (int y = 0; y < 18; ++y)
      for (int x = 0; x < 80; ++x)
        if (ControlDesk::Pixel(link, x, y) == colour) return true;
    return false;
  };
  parent.SetFocus();
  EXPECT_TRUE(has(0x800080));
  EXPECT_FALSE(has(0x0000FF));
  link.EnableWindow(FALSE);
  EXPECT_TRUE(has(ControlDesk::Rgb(::GetSysColor(COLOR_GRAYTEXT))));
  EXPECT_FALSE(has(0x800080));
  ControlDesk::SaveArtefact(parent, "link-disabled");
  link.EnableWindow(TRUE);

  // Space follows too; a click as well (STN_CLICKED).
  link.SetAction(WKLINK_OPEN, (d.docs + "/cover.txt").c_str());
  link.GetToolTip().GetText(tip, &link, 1);
  EXPECT_EQ(tip, CString(target.c_str()));
  link.SetFocus();
  vx::user::InjectKeyPress(VK_SPACE);
  PumpLikeTheFramework();
  EXPECT_EQ(d.Opened(), target + "\n");
  POINT p = {5, 5};
  ::ClientToScreen(link, &p);
  vx::user::InjectMouseClick(p.x, p.y);
  PumpLikeTheFramework();
  EXPECT_EQ(d.Opened(), target + "\n");
  parent.DestroyWindow();
}

TEST(HyperLink, UnvisitedAndFailedLinksAndPaintingThatSettles) {
  LinkDesk d;
  CWnd parent;
  parent.CreateEx(0, AfxRegisterWndClass(0, nullptr, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)), "p",
                  WS_POPUP | WS_VISIBLE, 100, 100, 320, 80, nullptr, nullptr);
  CountingLink link;
  ASSERT_TRUE(link.Create("Open the missing cover page", WS_CHILD | WS_VISIBLE | SS_LEFT, CRect(10, 10, 300, 30),
                          &parent, 60));
  link.SetAction(WKLINK_OPEN, (d.docs + "/missing.txt").c_str());
  ControlDesk::Pump();
  ControlDesk::SaveArtefact(parent, "link-unvisited");
  bool blue = false;
  for (int x = 0; x < 60 && !blue; ++x)
    for (int y = 0; y < 18 && !blue; ++y) blue = ControlDesk::Pixel(link, x, y) == 0x0000FF;
  EXPECT_TRUE(blue);
  // A failed follow reports and leaves the link unvisited.
  link.FollowLink();
  EXPECT_FALSE(link.m_bVisited);
  EXPECT_EQ(d.boxes.size(), 1u);
  // A colour request (as a painting parent sends) repaints nothing by itself.
  ControlDesk::Pump();
  link.paints = 0;
  HDC dc = ::GetDC(link);
  parent.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(link.m_hWnd));
  ::ReleaseDC(link, dc);
  for (int i = 0; i < 5; ++i) ControlDesk::Pump();
  EXPECT_EQ(link.paints, 0);
  // A repaint asks the parent for colours; it is painted once and then rests.
  link.Invalidate();
  for (int i = 0; i < 5; ++i) ControlDesk::Pump();
  EXPECT_EQ(link.paints, 1);
  parent.DestroyWindow();
}

}  // namespace
}  // namespace vx::classlib::test
