// Copies of one program that know each other: real processes, each with its windows, start and
// stop in random order, one is killed, one has no main window; and the shared list's layout.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "classlib/controls/WKInstanceManager.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "classlib/controls/tests/EndedProcess.h"
#include "tools/testmain/vx_test.h"

namespace {

using Manager = CWKInstanceManager;
constexpr const char* kName = "Halvyn";

// What a copy answers when the test sends to its main window.
constexpr UINT kAskCount = WM_APP + 1;       // the instance count
constexpr UINT kAskNoticeCount = WM_APP + 2;  // the number of notices it received
constexpr UINT kAskNotice = WM_APP + 3;       // notice wParam: kind << 32 | process id

// Kinds of notices as a copy records them.
constexpr LRESULT kAdded = 1, kRemoved = 2;
constexpr LRESULT kNotOnMainWindow = 16;  // it reached another window of the copy
constexpr LRESULT kOnThreadQueue = 32;    // it was posted without a window

Manager* g_manager = nullptr;
HWND g_main = nullptr;
std::vector<LRESULT> g_notices;

LRESULT Kind(UINT message) {
  return message == Manager::WM_WK_INSTANCE_ADDED ? kAdded : kRemoved;
}

LRESULT CALLBACK CopyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case Manager::WM_WK_INSTANCE_ADDED:
    case Manager::WM_WK_INSTANCE_REMOVED:
      g_notices.push_back((Kind(message) | (hwnd == g_main ? 0 : kNotOnMainWindow)) << 32 |
                          LRESULT(DWORD(lParam)));
      return 0;
    case kAskCount:
      return g_manager ? g_manager->GetInstanceCount() : -1;
    case kAskNoticeCount:
      return LRESULT(g_notices.size());
    case kAskNotice:
      return wParam < g_notices.size() ? g_notices[wParam] : -1;
    case WM_CLOSE:
      delete g_manager;
      g_manager = nullptr;
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// One copy of the program. Besides its main window it has a visible tool window and a visible
// owned window, which must never get the notices. With "hidden" it has no main window at all.
VX_CHILD(instance_copy) {
  const bool hidden = !args.empty() && args[0] == "hidden";
  WNDCLASSA wc = {};
  wc.lpfnWndProc = CopyProc;
  wc.lpszClassName = "InstanceCopy";
  RegisterClassA(&wc);
  HWND tool = CreateWindowExA(WS_EX_TOOLWINDOW, "InstanceCopy", "tool", WS_POPUP | WS_VISIBLE, 0, 0,
                              10, 10, nullptr, nullptr, nullptr, nullptr);
  g_main = CreateWindowExA(0, "InstanceCopy", "starting", WS_OVERLAPPEDWINDOW | (hidden ? 0 : WS_VISIBLE),
                           0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  HWND owned = CreateWindowExA(0, "InstanceCopy", "owned", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, g_main,
                               nullptr, nullptr, nullptr);
  if (!tool || !g_main || !owned) return 2;
  g_manager = new Manager(kName);
  // The title tells the test this copy is listed and where to reach it.
  SetWindowTextA(g_main, ("Instance copy " + std::to_string(getpid())).c_str());
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (!msg.hwnd && (msg.message == Manager::WM_WK_INSTANCE_ADDED ||
                      msg.message == Manager::WM_WK_INSTANCE_REMOVED))
      g_notices.push_back((Kind(msg.message) | kOnThreadQueue) << 32 | LRESULT(DWORD(msg.lParam)));
    DispatchMessageA(&msg);
  }
  return 0;
}

template <class F>
bool WaitFor(F done, int ms = 15000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

LRESULT Notice(LRESULT kind, pid_t pid) { return kind << 32 | LRESULT(DWORD(pid)); }

// A running copy as the test sees it, with the notices it should have received.
struct Copy {
  pid_t pid = 0;
  HWND window = nullptr;
  std::vector<LRESULT> expected;

  std::vector<LRESULT> Notices() const {
    std::vector<LRESULT> out;
    LRESULT n = SendMessageA(window, kAskNoticeCount, 0, 0);
    for (LRESULT i = 0; i < n; ++i) out.push_back(SendMessageA(window, kAskNotice, WPARAM(i), 0));
    return out;
  }
  int Count() const { return int(SendMessageA(window, kAskCount, 0, 0)); }
  // Waits until every expected notice has arrived, then checks that nothing else came.
  void CheckNotices() const {
    WaitFor([&] { return Notices().size() >= expected.size(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // room for an unwanted extra one
    EXPECT_EQ(Notices(), expected) << "copy " << pid;
  }
};

Copy Start(const char* variant = nullptr) {
  Copy copy;
  copy.pid = vx::test::SpawnChild("instance_copy", variant ? std::vector<std::string>{variant}
                                                           : std::vector<std::string>{});
  const std::string title = "Instance copy " + std::to_string(copy.pid);
  EXPECT_TRUE(WaitFor([&] { return (copy.window = FindWindowA("InstanceCopy", title.c_str())) != nullptr; }))
      << title;
  return copy;
}

void Stop(Copy& copy) {
  PostMessageA(copy.window, WM_CLOSE, 0, 0);
  EXPECT_EQ(vx::test::WaitChild(copy.pid, 15000), 0);
}

// Random interleavings of three copies starting and stopping: every copy sees the count of the
// copies running and exactly one notice per other copy's arrival and departure.
TEST(InstanceManagerCopies, StartAndStopInRandomOrder) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  for (int round = 0; round < 2; ++round) {
    // Each copy k starts (event k) before it stops (event k + 3).
    std::vector<int> events = {0, 1, 2, 3, 4, 5};
    do std::shuffle(events.begin(), events.end(), random);
    while (!std::all_of(events.begin(), events.end(), [&](int e) {
      return e >= 3 || std::find(events.begin(), events.end(), e) < std::find(events.begin(), events.end(), e + 3);
    }));
    std::map<int, Copy> running;
    for (int event : events) {
      const int k = event % 3;
      if (event < 3) {
        Copy copy = Start();
        for (auto& [other, c] : running) c.expected.push_back(Notice(kAdded, copy.pid));
        running[k] = copy;
        EXPECT_EQ(running[k].Count(), int(running.size()));
      } else {
        Copy copy = running[k];
        copy.CheckNotices();
        Stop(copy);
        running.erase(k);
        for (auto& [other, c] : running) c.expected.push_back(Notice(kRemoved, copy.pid));
      }
      for (auto& [other, c] : running) {
        c.CheckNotices();
        EXPECT_EQ(c.Count(), int(running.size()));
      }
    }
  }
}

TEST(InstanceManagerCopies, ACopyKilledOutrightIsPruned) {
  Copy a = Start(), b = Start(), c = Start();
  a.expected = {Notice(kAdded, b.pid), Notice(kAdded, c.pid)};
  b.expected = {Notice(kAdded, c.pid)};
  for (Copy* copy : {&a, &b}) copy->CheckNotices();
  kill(b.pid, SIGKILL);
  EXPECT_EQ(vx::test::WaitChild(b.pid), 128 + SIGKILL);
  // The next look at the list drops the dead copy; the other survivor hears of it.
  EXPECT_EQ(a.Count(), 2);
  c.expected = {Notice(kRemoved, b.pid)};
  c.CheckNotices();
  EXPECT_EQ(c.Count(), 2);
  Copy d = Start();
  EXPECT_EQ(d.Count(), 3);
  a.expected.push_back(Notice(kAdded, d.pid));
  c.expected.push_back(Notice(kAdded, d.pid));
  for (Copy* copy : {&a, &c, &d}) copy->CheckNotices();
  for (Copy* copy : {&a, &c, &d}) Stop(*copy);
}

TEST(InstanceManagerCopies, NoMainWindowMeansNoNoticeAndNobodyTellsItself) {
  Copy hidden = Start("hidden");
  Copy n = Start();
  EXPECT_EQ(n.Count(), 2);
  EXPECT_EQ(hidden.Count(), 2);
  Copy n2 = Start();
  n.expected = {Notice(kAdded, n2.pid)};
  n.CheckNotices();
  Stop(n2);
  n.expected.push_back(Notice(kRemoved, n2.pid));
  hidden.CheckNotices();  // none: it has no window to be told through
  Stop(hidden);
  n.expected.push_back(Notice(kRemoved, hidden.pid));
  n.CheckNotices();
  EXPECT_EQ(n.Count(), 1);
  Stop(n);
}

// The shared block as another program would map it.
const DWORD* MapList(HANDLE* mapping) {
  *mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, (std::string("CWKInstanceManager_FileMap_") + "Layout").c_str());
  return *mapping ? static_cast<const DWORD*>(MapViewOfFile(*mapping, FILE_MAP_READ, 0, 0, Manager::kListBytes))
                  : nullptr;
}

TEST(InstanceManagerList, LayoutFullListAndEndedIds) {
  EXPECT_EQ(Manager::RoundToGranularity(4008) % 4096, 0u);
  EXPECT_GE(Manager::RoundToGranularity(4008), 4008u);
  EXPECT_EQ(Manager::RoundToGranularity(0), 0u);
  Manager manager("Layout");
  HANDLE mapping = nullptr;
  const DWORD* words = MapList(&mapping);
  ASSERT_NE(words, nullptr);
  const DWORD self = GetCurrentProcessId();
  EXPECT_EQ(words[0], 1u);
  EXPECT_EQ(words[1], 1u);
  EXPECT_EQ(words[2], self);

  // An id whose process has ended is dropped at the next use of the list.
  ASSERT_TRUE(manager.AddInstance(EndedProcessId()));
  EXPECT_EQ(manager.GetInstanceCount(), 1);
  EXPECT_EQ(words[3], 0u);

  for (int i = 1; i < Manager::kMaxInstances; ++i) ASSERT_TRUE(manager.AddInstance(self)) << i;
  EXPECT_EQ(manager.GetInstanceCount(), 1000);
  EXPECT_FALSE(manager.AddInstance(self));  // the 1001st copy is not listed
  EXPECT_EQ(words[1], 1000u);
  EXPECT_EQ(words[1 + 1000], self);
  // Removing takes the first entry and moves the rest down.
  EXPECT_TRUE(manager.RemoveInstance(self));
  EXPECT_EQ(words[1], 999u);
  EXPECT_EQ(words[2 + 999], 0u);
  EXPECT_FALSE(manager.RemoveInstance(self + 1));
  UnmapViewOfFile(words);
  CloseHandle(mapping);
}

TEST(InstanceManagerList, TheExtraAreaIsSharedUnderItsOwnLock) {
  Manager first("Extra", 100);
  Manager second("Extra", 100);
  EXPECT_EQ(second.GetInstanceCount(), 2);
  auto* bytes = static_cast<char*>(first.LockExtraArea());
  ASSERT_NE(bytes, nullptr);
  std::strcpy(bytes, "shared");
  first.UnlockExtraArea();
  auto* seen = static_cast<char*>(second.LockExtraArea());
  ASSERT_NE(seen, nullptr);
  EXPECT_STREQ(seen, "shared");
  second.UnlockExtraArea();
  Manager none("NoExtra");
  EXPECT_EQ(none.LockExtraArea(), nullptr);
}

}  // namespace
