// Windows of other processes: lookup, enumeration, sends and posts, dead peers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/kernel/kernel.h"
#include "platform/user/crossproc/packet.h"
#include "platform/user/user.h"
#include "tools/testmain/vx_test.h"

namespace vx::user::test {
namespace {

using Clock = std::chrono::steady_clock;

template <class F>
bool WaitFor(F done, int ms = 10000) {
  auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// A checksum the receiver returns so the sender can tell the bytes arrived intact.
uint32_t Fnv(const uint8_t* p, size_t n) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}
std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 31 + seed * 7) ^ (i >> 8));
  return v;
}

// The peer procedure: WM_COPYDATA answers the bytes' checksum (+ dwData); a registered message
// answers 1234; WM_USER+1 ends the process in the middle of the call; WM_USER+2 answers 77 after
// 1.5 s; WM_USER+3 destroys the window; WM_CLOSE ends the loop.
std::atomic<HWND> g_partner{nullptr};
std::atomic<int> g_copies{0};
LRESULT CALLBACK PeerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_COPYDATA) {
    auto* cds = reinterpret_cast<COPYDATASTRUCT*>(l);
    ++g_copies;
    return static_cast<LRESULT>(Fnv(static_cast<const uint8_t*>(cds->lpData), cds->cbData) + cds->dwData);
  }
  if (m == RegisterWindowMessageA("VX_TEST_PING")) return 1234;
  if (m == WM_USER + 1) _exit(9);
  if (m == WM_USER + 3) return DestroyWindow(h);
  if (m == WM_USER + 2) {  // a slow answer
    Sleep(1500);
    return 77;
  }
  if (m == WM_CLOSE) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

void RegisterPeer() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = PeerProc;
  wc.lpszClassName = "PeerClass";
  wc.cbWndExtra = 4;
  RegisterClassA(&wc);
}

int Pump() {
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return static_cast<int>(msg.wParam);
}

// Two top-level windows: a visible main window and a hidden tool window it owns.
VX_CHILD(peer_windows) {
  RegisterPeer();
  HWND main = CreateWindowExA(0, "PeerClass", "Peer Title", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                              200, 100, nullptr, nullptr, nullptr, nullptr);
  HWND tool = CreateWindowExA(WS_EX_TOOLWINDOW, "PeerClass", "Peer Tool", WS_POPUP, 0, 0, 10, 10, main,
                              nullptr, nullptr, nullptr);
  if (!main || !tool) return 2;
  return Pump();
}

struct FindCase {
  const char* name;
  const char* cls;
  const char* title;
  const char* expect_title;  // nullptr: nothing found
};
void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

class FindAcrossProcesses : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindAcrossProcesses, LooksUpAnotherProcesssWindows) {
  pid_t child = vx::test::SpawnChild("peer_windows");
  ASSERT_TRUE(WaitFor([] { return FindWindowA("PeerClass", "Peer Tool") != nullptr; }));
  const FindCase& c = GetParam();
  HWND found = FindWindowA(c.cls, c.title);
  if (c.expect_title) {
    ASSERT_NE(found, nullptr);
    char title[64];
    EXPECT_GT(GetWindowTextA(found, title, sizeof title), 0);
    EXPECT_STREQ(title, c.expect_title);
    DWORD pid = 0;
    GetWindowThreadProcessId(found, &pid);
    EXPECT_EQ(pid, static_cast<DWORD>(child));
  } else {
    EXPECT_EQ(found, nullptr);
  }
  HWND main = FindWindowA(nullptr, "Peer Title");
  ASSERT_TRUE(PostMessageA(main, WM_CLOSE, 0, 0));
  EXPECT_EQ(vx::test::WaitChild(child, 10000), 0);
  // The process has ended: its windows are gone from the desktop.
  EXPECT_EQ(FindWindowA("PeerClass", nullptr), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Lookups, FindAcrossProcesses,
    ::testing::Values(FindCase{"class_and_title", "PeerClass", "Peer Title", "Peer Title"},
                      FindCase{"title_only", nullptr, "peer title", "Peer Title"},
                      FindCase{"class_only_newest_first", "peerclass", nullptr, "Peer Tool"},
                      FindCase{"wrong_title", "PeerClass", "Nobody", nullptr},
                      FindCase{"wrong_class", "OtherClass", "Peer Title", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EnumAcrossProcesses, ListsOwnerStyleAndVisibility) {
  pid_t child = vx::test::SpawnChild("peer_windows");
  ASSERT_TRUE(WaitFor([] { return FindWindowA("PeerClass", "Peer Tool") != nullptr; }));
  struct Seen {
    HWND hwnd;
    std::string title;
    HWND owner;
    DWORD style, ex_style;
    bool visible;
  };
  std::vector<Seen> seen;
  // Collect through a static, as the callback has only one word.
  static std::vector<Seen>* out;
  static DWORD want;
  out = &seen;
  want = static_cast<DWORD>(child);
  EnumWindows([](HWND h, LPARAM) {
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid != want) return TRUE;
    char title[64] = "";
    GetWindowTextA(h, title, sizeof title);
    out->push_back({h, title, GetWindow(h, GW_OWNER), static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)),
                    static_cast<DWORD>(GetWindowLongA(h, GWL_EXSTYLE)), IsWindowVisible(h) != 0});
    return TRUE;
  }, 0);
  ASSERT_EQ(seen.size(), 2u);
  const Seen& tool = seen[0].title == "Peer Tool" ? seen[0] : seen[1];
  const Seen& main = seen[0].title == "Peer Title" ? seen[0] : seen[1];
  EXPECT_EQ(main.title, "Peer Title");
  EXPECT_EQ(tool.owner, main.hwnd);
  EXPECT_EQ(main.owner, nullptr);
  EXPECT_TRUE(main.visible);
  EXPECT_FALSE(tool.visible);
  EXPECT_EQ(main.style & WS_OVERLAPPEDWINDOW, static_cast<DWORD>(WS_OVERLAPPEDWINDOW));
  EXPECT_TRUE(tool.style & WS_POPUP);
  EXPECT_TRUE(tool.ex_style & WS_EX_TOOLWINDOW);
  EXPECT_TRUE(IsWindow(tool.hwnd));
  PostMessageA(main.hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(vx::test::WaitChild(child, 10000), 0);
}

// Both processes send WM_COPYDATA to each other at the same moment, many times, with payloads
// from empty to 64 KiB and more; every answer must be the checksum of what was sent.
constexpr int kRounds = 40;
size_t RoundSize(int i) {
  static const size_t sizes[] = {0, 1, 256, 4096, 65536, 65536 + 3, 300000};
  return sizes[i % 7];
}

int SendRounds(HWND to, const char* who) {
  for (int i = 0; i < kRounds; ++i) {
    std::vector<uint8_t> bytes = Pattern(RoundSize(i), static_cast<uint32_t>(i));
    COPYDATASTRUCT cds = {static_cast<ULONG_PTR>(i), static_cast<DWORD>(bytes.size()),
                          bytes.empty() ? nullptr : bytes.data()};
    LRESULT r = SendMessageA(to, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    LRESULT want = static_cast<LRESULT>(Fnv(bytes.data(), bytes.size()) + static_cast<uint32_t>(i));
    if (r != want) {
      fprintf(stderr, "%s: round %d answered %ld, want %ld\n", who, i, static_cast<long>(r), static_cast<long>(want));
      return 3;
    }
  }
  return 0;
}

VX_CHILD(copy_partner) {
  RegisterPeer();
  HWND mine = CreateWindowExA(0, "PeerClass", "Child End", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, "vx-copy-go");
  HWND parent = nullptr;
  if (!WaitFor([&] { return (parent = FindWindowA("PeerClass", "Parent End")) != nullptr; })) return 4;
  if (WaitForSingleObject(go, 10000) != WAIT_OBJECT_0) return 5;
  int rc = SendRounds(parent, "child");
  if (rc) return rc;
  // Stay until the parent's sends to us are done too.
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  DestroyWindow(mine);
  return g_copies == kRounds ? 0 : 6;
}

TEST(CopyData, BothDirectionsAtOnceWithoutDeadlock) {
  RegisterPeer();
  HWND mine = CreateWindowExA(0, "PeerClass", "Parent End", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(mine, nullptr);
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, "vx-copy-go");
  pid_t child = vx::test::SpawnChild("copy_partner");
  HWND peer = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (peer = FindWindowA("PeerClass", "Child End")) != nullptr; }));
  auto start = Clock::now();
  SetEvent(go);
  EXPECT_EQ(SendRounds(peer, "parent"), 0);
  // Serve the child's remaining sends, then let it finish.
  ASSERT_TRUE(WaitFor([] {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    return g_copies.load() == kRounds;
  }, 20000));
  PostMessageA(peer, WM_CLOSE, 0, 0);
  EXPECT_EQ(vx::test::WaitChild(child, 20000), 0);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
  CloseHandle(go);
}

TEST(CrossProcess, RegisteredMessagesAgreeAndPlainSendsCarryNumbers) {
  pid_t child = vx::test::SpawnChild("peer_windows");
  HWND peer = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (peer = FindWindowA("PeerClass", "Peer Title")) != nullptr; }));
  EXPECT_EQ(SendMessageA(peer, RegisterWindowMessageA("VX_TEST_PING"), 0, 0), 1234);
  EXPECT_EQ(SendMessageA(peer, WM_NULL, 0, 0), 0);
  char title[32];
  EXPECT_EQ(GetWindowTextA(peer, title, sizeof title), 10);
  PostMessageA(peer, WM_CLOSE, 0, 0);
  EXPECT_EQ(vx::test::WaitChild(child, 10000), 0);
}

TEST(CrossProcess, TimedOutSendGivesUpAndItsLateAnswerIsNotTakenForTheNext) {
  pid_t child = vx::test::SpawnChild("peer_windows");
  HWND peer = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (peer = FindWindowA("PeerClass", "Peer Title")) != nullptr; }));
  auto start = Clock::now();
  DWORD_PTR result = 5;
  EXPECT_EQ(SendMessageTimeoutA(peer, WM_USER + 2, 0, 0, SMTO_NORMAL, 300, &result), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  EXPECT_EQ(result, 0u);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1400));
  // The next send waits behind the slow one on the peer's thread, then gets its own answer.
  EXPECT_EQ(SendMessageA(peer, RegisterWindowMessageA("VX_TEST_PING"), 0, 0), 1234);
  EXPECT_EQ(SendMessageTimeoutA(peer, WM_USER + 2, 0, 0, SMTO_NORMAL, 10000, &result), 1);
  EXPECT_EQ(result, 77u);
  PostMessageA(peer, WM_CLOSE, 0, 0);
  EXPECT_EQ(vx::test::WaitChild(child, 10000), 0);
}

TEST(DeadPeer, KilledProcessIsForgottenAndSendsFailFast) {
  pid_t child = vx::test::SpawnChild("peer_windows");
  HWND peer = nullptr, tool = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (tool = FindWindowA("PeerClass", "Peer Tool")) != nullptr; }));
  peer = FindWindowA("PeerClass", "Peer Title");
  // Sends that worked before: the sender knows its way to both windows.
  const UINT ping = RegisterWindowMessageA("VX_TEST_PING");
  EXPECT_EQ(SendMessageA(peer, ping, 0, 0), 1234);
  EXPECT_EQ(SendMessageA(tool, ping, 0, 0), 1234);
  // A window that is gone from a live process answers nothing.
  EXPECT_EQ(SendMessageA(tool, WM_USER + 3, 0, 0), 1);
  SetLastError(0);
  EXPECT_EQ(SendMessageA(tool, ping, 0, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(IsWindow(tool));
  ASSERT_EQ(kill(child, SIGKILL), 0);
  // Not reaped yet on purpose: a zombie must count as gone too.
  ASSERT_TRUE(WaitFor([&] { return FindWindowA("PeerClass", nullptr) == nullptr; }, 2000));
  auto start = Clock::now();
  SetLastError(0);
  EXPECT_EQ(SendMessageA(peer, WM_USER, 0, 0), 0);
  EXPECT_NE(GetLastError(), 0u);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
  EXPECT_FALSE(IsWindow(peer));
  EXPECT_FALSE(PostMessageA(peer, WM_USER, 0, 0));
  EXPECT_EQ(vx::test::WaitChild(child, 10000), 128 + SIGKILL);
}

TEST(DeadPeer, PeerDyingDuringTheCallEndsTheWait) {
  pid_t child = vx::test::SpawnChild("peer_windows");
  HWND peer = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (peer = FindWindowA("PeerClass", "Peer Title")) != nullptr; }));
  auto start = Clock::now();
  EXPECT_EQ(SendMessageA(peer, WM_USER + 1, 0, 0), 0);  // the peer exits inside the call
  // The wait ends when the peer's end of the connection closes; a sanitized process takes a
  // moment to exit, so the bound is loose.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(vx::test::WaitChild(child, 10000), 9);
}

TEST(Transport, MalformedPacketsAreDroppedAndServiceGoesOn) {
  pid_t child = vx::test::SpawnChild("peer_windows");
  HWND peer = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (peer = FindWindowA("PeerClass", "Peer Title")) != nullptr; }));
  std::vector<DirectoryEntry> all = ListDesktopWindows();
  auto it = std::find_if(all.begin(), all.end(), [&](const auto& e) { return e.hwnd == VxHandleToUlong(peer); });
  ASSERT_NE(it, all.end());
  std::string path = vx::test::Root() + "/run/windows/" + std::to_string(it->pid) + "." +
                     std::to_string(it->start_time) + ".sock";
  const std::vector<std::vector<uint8_t>> garbage = {
      {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!', '!'},
      // the right magic with a length below the header
      {0x56, 0x58, 0x57, 0x4D, 1, 0, 1, 0, 4, 0, 0, 0, 0, 0, 0, 0},
      // a send that claims 4 GiB
      {0x56, 0x58, 0x57, 0x4D, 1, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
  };
  for (const auto& bytes : garbage) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << path;
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // The peer hangs up on a broken stream.
    char c;
    EXPECT_EQ(read(fd, &c, 1), 0);
    close(fd);
  }
  // A well-formed message that would make the peer follow an address of ours is answered 0 and
  // not delivered.
  {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    wire::Packet p;
    p.kind = wire::Kind::Send;
    p.seq = 1;
    p.hwnd = VxHandleToUlong(peer);
    p.msg = WM_SETTEXT;
    p.lparam = 0x12345678;
    std::vector<uint8_t> bytes = wire::Encode(p);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    uint8_t reply[wire::kHeaderSize + wire::kReplyBodySize];
    ASSERT_EQ(read(fd, reply, sizeof reply), static_cast<ssize_t>(sizeof reply));
    wire::Packet r;
    std::string why;
    ASSERT_TRUE(wire::Decode(reply, sizeof reply, &r, &why)) << why;
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.error, static_cast<uint32_t>(ERROR_INVALID_PARAMETER));
    close(fd);
  }
  char title[32];
  GetWindowTextA(peer, title, sizeof title);
  EXPECT_STREQ(title, "Peer Title");
  // This side refuses to send such a message in the first place.
  EXPECT_EQ(SendMessageA(peer, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x")), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(SendMessageA(peer, RegisterWindowMessageA("VX_TEST_PING"), 0, 0), 1234);
  PostMessageA(peer, WM_CLOSE, 0, 0);
  EXPECT_EQ(vx::test::WaitChild(child, 10000), 0);
}

}  // namespace
}  // namespace vx::user::test
