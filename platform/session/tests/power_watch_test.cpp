// Sleep notices against a login manager of the test's own.
#include <gtest/gtest.h>

#include "platform/session/session.h"
#include "platform/session/tests/fake_login.h"

using vx::session::testing::FakeLogin;
using vx::session::testing::waitFor;


TEST(PowerWatch, SleepAndWakeReachTheHandlerAndTheDelayLockIsHeldOnlyWhileAwake) {
  if (access("/usr/bin/dbus-daemon", X_OK) != 0) GTEST_SKIP() << "dbus-daemon is not installed";
  FakeLogin login;
  std::string address = login.Start();
  ASSERT_NE(address, "");
  // Has to be set before watch.Start(), as sd-bus reads the address when it opens the system bus.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);

  // The handler runs on the watch's thread, so this mutex guards what it shares with the test.
  std::mutex lock;
  std::vector<bool> seen;
  bool releasedWhenAsked = true;
  // Declared after the locals the handler captures, so it is destroyed before them when an ASSERT
  // leaves the test early.
  vx::session::PowerWatch watch;
  std::string why;
  ASSERT_TRUE(watch.Start("test", [&](bool sleeping) {
    std::lock_guard<std::mutex> hold(lock);
    seen.push_back(sleeping);
    // While the handler runs the system still waits for it.
    if (sleeping && login.NewestReleased()) releasedWhenAsked = false;
  }, &why)) << why;
  // The first delay lock must exist before sleep is announced, or NewestReleased() would have no
  // pipe to look at.
  ASSERT_TRUE(waitFor([&] { return login.inhibits() == 1; }));

  login.Emit(true);
  ASSERT_TRUE(waitFor([&] { return login.NewestReleased(); })) << "the delay lock is let go after the handler";
  login.Emit(false);
  ASSERT_TRUE(waitFor([&] { return login.inhibits() == 2; })) << "awake again, the lock is taken again";
  watch.Stop();
  std::lock_guard<std::mutex> hold(lock);
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  EXPECT_TRUE(releasedWhenAsked);
}

TEST(PowerWatch, WithoutASystemBusItSaysWhy) {
  // No socket exists at this path, so the connection fails without any daemon, and the test needs
  // no skip.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  vx::session::PowerWatch watch;
  std::string why;
  EXPECT_FALSE(watch.Start("test", [](bool) {}, &why));
  EXPECT_NE(why, "");
}
