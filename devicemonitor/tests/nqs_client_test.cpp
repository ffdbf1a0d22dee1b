// The communication library client on the real library module over the fake transport: the
// library's name, the call patterns' reference counts and the handle map.
#include <gtest/gtest.h>

#include "devicemonitor/NqsClient.h"
#include "devicemonitor/tests/fake_devices.h"

using devmon_test::FakeDevices;

namespace {

// The enumeration callback has no context argument, so its results go to a global, which SetUp
// clears for each test. Entries read port=printer, the reverse of the argument order.
std::vector<std::string> g_enumerated;
int collect(int, const char* printer, const char* port) {
  g_enumerated.push_back(std::string(port) + "=" + printer);
  return 0;
}

class NqsClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    devices_.write({{"usb-1", "Vorn K31", "USB1"}, {"net-1", "Vorn N2", "HBN3"}});
    g_enumerated.clear();
  }
  // A failed lookup is recorded as a test failure and gives 0 as the handle.
  int handleOf(NqsClient& client, const char* port) {
    int handle = 0;
    EXPECT_EQ(client.NqsEnumSpecificHid(port, &handle), 0);
    return handle;
  }
  FakeDevices devices_;
};

}  // namespace

// Folder and extension do not count, whichever slash is used, and a short name is not padded: ab
// gives abralq and an empty name gives ralq alone.
TEST(NqsClientLibraryName, FirstFourCharactersOfTheModuleNameThenRalq) {
  struct Case {
    const char* module;
    const char* library;
  } cases[] = {{"/opt/bin/abcdefg", "abcdralq"}, {"ab", "abralq"}, {"/x/kestrune", "kestralq"},
               {"C:\\prog\\abcdefg.exe", "abcdralq"}, {"", "ralq"}};
  for (const auto& c : cases) EXPECT_EQ(NqsClient::libraryPathFor(c.module), c.library) << c.module;
}

TEST_F(NqsClientTest, PlainCallsEnumerateByTransportAndUnloadWhenNotKept) {
  // The last argument says whether the library stays loaded between calls. With 0, each
  // enumeration loads, initialises and unloads it, which gives the two matching journal entries
  // below.
  NqsClient client("kestralq", "", 0);
  ASSERT_EQ(client.NqsEnumWindowsHids("NETWORK_TRANSPORT", collect), 0);
  ASSERT_EQ(client.NqsEnumWindowsHids("LOCAL_TRANSPORT", collect), 0);
  EXPECT_EQ(g_enumerated, (std::vector<std::string>{"net-1=Vorn N2", "usb-1=Vorn K31"}));
  EXPECT_FALSE(client.libraryLoaded());
  EXPECT_EQ(devices_.journalCount("initialize"), 2);
  EXPECT_EQ(devices_.journalCount("uninitialize"), 2);

  NqsClient kept("kestralq", "", 1);
  ASSERT_EQ(kept.NqsEnumWindowsHids("ALL_TRANSPORT", collect), 0);
  ASSERT_EQ(kept.NqsEnumWindowsHids("ALL_TRANSPORT", collect), 0);
  EXPECT_TRUE(kept.libraryLoaded());
  // The journal covers both clients: two initialisations from the first and one from this one,
  // although it made two calls.
  EXPECT_EQ(devices_.journalCount("initialize"), 3);  // loaded once, kept between calls
}

TEST_F(NqsClientTest, CallsOnAHandleNeverOpenedCallNothing) {
  NqsClient client("kestralq", "", 1);
  // Looking a port up yields a valid handle but does not open it, so the calls below fail inside
  // the client and the journal stays without them.
  int handle = handleOf(client, "usb-1");
  EXPECT_NE(client.NqsRegisterForReportsHid(handle, [](int, int, const unsigned char*, int) { return 0; }), 0);
  EXPECT_NE(client.NqsCloseHid(handle), 0);
  EXPECT_FALSE(devices_.journalHas("register-reports usb-1"));
  EXPECT_FALSE(devices_.journalHas("close usb-1"));
}

TEST_F(NqsClientTest, TwoOpensNeedTwoClosesAndCloseAllClosesEachOpen) {
  // With 0 nothing but an open channel keeps the library loaded, so libraryLoaded follows the open
  // count here.
  NqsClient client("kestralq", "", 0);
  int handle = handleOf(client, "usb-1");
  // The handle still works although the lookup that produced it has already let the library go.
  ASSERT_EQ(client.NqsOpenHid(handle), 0);
  ASSERT_EQ(client.NqsOpenHid(handle), 0);
  EXPECT_EQ(client.openCount(handle), 2);
  EXPECT_EQ(client.NqsRegisterForReportsHid(handle, [](int, int, const unsigned char*, int) { return 0; }), 0);
  EXPECT_EQ(client.NqsCloseHid(handle), 0);
  EXPECT_EQ(client.openCount(handle), 1);
  EXPECT_TRUE(client.libraryLoaded());  // the remaining open holds the library
  EXPECT_EQ(client.NqsCloseHid(handle), 0);
  EXPECT_EQ(client.openCount(handle), 0);
  EXPECT_FALSE(client.libraryLoaded());

  ASSERT_EQ(client.NqsOpenHid(handle), 0);
  ASSERT_EQ(client.NqsOpenHid(handle), 0);
  // One call takes back both opens, so the count drops from 2 to 0 and the library goes with the
  // last one.
  EXPECT_EQ(client.closeAllHids(), 0);
  EXPECT_EQ(client.openCount(handle), 0);
  EXPECT_FALSE(client.libraryLoaded());
}

TEST_F(NqsClientTest, AFailedInitialiseLeavesTheLibraryUnloadedAndTheNextCallLoadsItAgain) {
  devices_.write({{"usb-1", "Vorn K31", "USB1"}}, /*failInitialize=*/true);
  // Even a client told to keep the library must drop it when initialising fails; otherwise the
  // next call would use a library that is loaded but not initialised.
  NqsClient client("kestralq", "", 1);
  EXPECT_NE(client.NqsEnumWindowsHids("ALL_TRANSPORT", collect), 0);
  EXPECT_FALSE(client.libraryLoaded());
  EXPECT_TRUE(g_enumerated.empty());
  devices_.write({{"usb-1", "Vorn K31", "USB1"}});
  EXPECT_EQ(client.NqsEnumWindowsHids("ALL_TRANSPORT", collect), 0);
  EXPECT_TRUE(client.libraryLoaded());
  EXPECT_EQ(g_enumerated, (std::vector<std::string>{"usb-1=Vorn K31"}));
}

TEST_F(NqsClientTest, AMissingLibraryOrFunctionIsAnError) {
  NqsClient missing("nosuchralq", "", 0);
  EXPECT_NE(missing.NqsEnumWindowsHids("ALL_TRANSPORT", collect), 0);
  NqsClient client("kestralq", "", 0);
  // The library itself loads here and only the function is absent. The call still reports an error
  // and leaves nothing loaded.
  EXPECT_NE(client.NqsEnumPrinters(), 0);  // the library has no printer functions
  EXPECT_FALSE(client.libraryLoaded());
}

TEST_F(NqsClientTest, TheTransportPropertyTellsLocalFromNetwork) {
  NqsClient client("kestralq", "", 0);
  char buffer[260] = {};
  int length = 0;
  // No open is needed to read a property. The scanner variant below accepts a handle from the same
  // lookup.
  ASSERT_EQ(client.NqsGetStringHid(handleOf(client, "usb-1"), vx::hid::kTransportProperty, buffer, 260, &length), 0);
  EXPECT_STREQ(buffer, "USB1");
  ASSERT_EQ(client.NqsGetStringScanner(handleOf(client, "net-1"), vx::hid::kTransportProperty, buffer, 260, &length), 0);
  EXPECT_STREQ(buffer, "HBN3");
}
