// The Session Controller on the library module over the fake transport: scanner channels stay
// open while any session of the port holds them.
#include <gtest/gtest.h>

#include "devicemonitor/SessionController.h"
#include "devicemonitor/tests/fake_devices.h"

using devmon_test::FakeDevices;

namespace {

// Each test gets its own fixture object, so the device table and the journal counts are set up
// anew before every case.
class SessionControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { devices_.write({{"usb-1", "Vorn K31", "USB1"}, {"usb-2", "Vorn K32", "USB1", true}}); }
  FakeDevices devices_;
};

}  // namespace

// Two adds bring the session count to 2 with one open. The first release leaves 1 and closes
// nothing; the second reaches 0, closes the scanner and drops the entry.
TEST_F(SessionControllerTest, TheScannerStaysOpenUntilTheLastRelease) {
  SessionControllerServer server("kest");
  ASSERT_EQ(server.start(), 0);
  SessionControllerClient client("kest", "usb-1");
  EXPECT_EQ(client.add(), 0);
  EXPECT_EQ(client.add(), 0);
  EXPECT_EQ(devices_.journalCount("open-scanner usb-1"), 1);
  EXPECT_EQ(client.release(), 0);
  EXPECT_EQ(devices_.journalCount("close-scanner usb-1"), 0);
  // Must be an ASSERT: front() on an empty snapshot would be undefined behaviour.
  ASSERT_EQ(server.sessionsSnapshot().size(), 1u);
  EXPECT_EQ(server.sessionsSnapshot().front().count, 1);
  EXPECT_EQ(client.release(), 0);
  EXPECT_EQ(devices_.journalCount("close-scanner usb-1"), 1);
  EXPECT_TRUE(server.sessionsSnapshot().empty());
}

TEST_F(SessionControllerTest, ReleasesOfUnknownHandlesAndFailedOpensLeaveNothing) {
  SessionControllerServer server("kest");
  ASSERT_EQ(server.start(), 0);
  // Order matters: the last release of 4242 follows a failed add of the same handle, so its result
  // of 1 shows that the add left no session behind.
  struct Case {
    unsigned message;
    long handle;
  } cases[] = {{kSessionRelease, 5000}, {kSessionRelease, 4242}, {kSessionAdd, 4242}, {kSessionRelease, 4242}};
  for (const auto& c : cases) EXPECT_EQ(server.windowProc(c.message, c.handle), 1) << c.handle;
  EXPECT_TRUE(server.sessionsSnapshot().empty());
  EXPECT_EQ(devices_.journalCount("close-scanner usb-1"), 0);
}

TEST_F(SessionControllerTest, WithoutAServerTheClientFailsAndSendsNothing) {
  SessionControllerClient client("kest", "usb-1");
  EXPECT_NE(client.add(), 0);
  EXPECT_FALSE(devices_.journalHas("initialize"));  // not even the library was asked
  SessionControllerServer other("abcd");  // another prefix is another controller
  // If this server failed to start, the next add would fail for the wrong reason.
  ASSERT_EQ(other.start(), 0);
  EXPECT_NE(client.add(), 0);
}

TEST_F(SessionControllerTest, ASecondServerOfTheSameNameDoesNotStartItsOwn) {
  SessionControllerServer first("kest");
  ASSERT_EQ(first.start(), 0);
  SessionControllerServer second("kest");
  // A start that finds the name taken still returns 0, so only serving() tells the two servers
  // apart.
  EXPECT_EQ(second.start(), 0);
  EXPECT_FALSE(second.serving());
  // The temporary client is gone after this statement without a release, yet its session still
  // counts in the first server.
  EXPECT_EQ(SessionControllerClient("kest", "usb-1").add(), 0);
  EXPECT_EQ(first.sessionsSnapshot().size(), 1u);
}

TEST_F(SessionControllerTest, AnUnknownPortIsTheLibrarysError) {
  SessionControllerServer server("kest");
  ASSERT_EQ(server.start(), 0);
  // The exact code is checked, not just a non-zero result, because the caller must see which error
  // occurred.
  EXPECT_EQ(SessionControllerClient("kest", "no-such-port").add(), 1168);
  EXPECT_TRUE(server.sessionsSnapshot().empty());
}
