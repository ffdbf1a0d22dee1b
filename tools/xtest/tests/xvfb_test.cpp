// Test X servers started side by side keep to their own display: one starting or stopping never
// takes another's socket away, which under a loaded parallel run left a test without its server.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tools/xtest/xvfb.h"

#include <X11/Xlib.h>

namespace vx::xtest {
namespace {

// Whether the server's socket file (not the abstract one) takes a connection.
bool SocketFileAnswers(const std::string& display) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = "/tmp/.X11-unix/X" + display.substr(1);
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

TEST(TestXServer, ServersStartedTogetherEachKeepTheirOwnDisplay) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
  Xvfb first;
  std::string why;
  ASSERT_TRUE(first.Start(&why)) << why;
  const std::string display = first.display();
  ASSERT_TRUE(SocketFileAnswers(display));

  // Others start at the same moment and stop again while the first one is in use.
  constexpr int kOthers = 6;
  std::vector<std::unique_ptr<Xvfb>> others(kOthers);
  std::vector<std::string> reasons(kOthers);
  std::vector<std::thread> starting;
  for (int i = 0; i < kOthers; ++i) {
    others[i] = std::make_unique<Xvfb>();
    starting.emplace_back([&, i] { others[i]->Start(&reasons[i]); });
  }
  for (auto& t : starting) t.join();
  std::set<std::string> displays{display};
  for (int i = 0; i < kOthers; ++i) {
    ASSERT_FALSE(others[i]->display().empty()) << reasons[i];
    EXPECT_TRUE(displays.insert(others[i]->display()).second) << "two servers on " << others[i]->display();
  }
  others.clear();

  EXPECT_TRUE(SocketFileAnswers(display)) << "the first server's socket went with the others";
  Display* dpy = XOpenDisplay(display.c_str());
  ASSERT_NE(dpy, nullptr) << "the first server went away";
  XCloseDisplay(dpy);
}

TEST(TestXServer, StoppingFreesTheDisplayAndEndsTheServer) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
  std::string display;
  pid_t pid = -1;
  {
    Xvfb server;
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    display = server.display();
    pid = server.pid();
    ASSERT_GT(pid, 0);
  }
  EXPECT_NE(kill(pid, 0), 0) << "the server outlived its object";
  EXPECT_EQ(XOpenDisplay(display.c_str()), nullptr);
}

}  // namespace
}  // namespace vx::xtest
