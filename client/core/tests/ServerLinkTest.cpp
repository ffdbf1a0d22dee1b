/*
 * Checks the link's wrappers against a fake library that records each call's export name,
 * arguments and texts, so no server is needed. A test sets up the fake first, since loading has to
 * find it, then loads the link, calls wrappers and compares the fake's record with what it
 * expects. The loaded library and its registration handle are global state that outlives a test
 * body, which is why the fixture unloads them. Message boxes are collected in shown_, which tells
 * a silent load from one that warned.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "client/core/ServerLink.h"
#include "client/core/VendrixMessageBox.h"
#include "client/core/tests/ClientFixture.h"
#include "client/core/tests/FakeServerLibrary.h"

namespace vx::client::testing {
namespace {

class ServerLinkTest : public ClientFixture {
 protected:
  // Runs after the test body, when its local fake is already destroyed, and also when an ASSERT
  // ended the test early. Some tests have unloaded by then, so a second unload must be harmless.
  ~ServerLinkTest() override { UnloadFaxServerLibrary(); }
};

TEST_F(ServerLinkTest, BindsEveryExportAndRegistersTheApplication) {
  FakeServerLibrary fake;
  // Not a real window: the value is only compared with the second argument of the registration.
  HWND window = reinterpret_cast<HWND>(0x1234);
  ASSERT_TRUE(LoadFaxServerLibrary("Corvane", window));
  EXPECT_TRUE(shown_.empty());
  ASSERT_EQ(fake.Count("_FaxRegisterApp@8"), 1);
  EXPECT_EQ(fake.Calls()[0].texts[0], "Corvane");
  EXPECT_EQ(fake.Calls()[0].args[1], intptr_t(window));
  EXPECT_EQ(GetFaxServerApp(), reinterpret_cast<HANDLE>(0x4711));

  // Every wrapper reaches its own export, with the registration handle first.
  CallFaxCloseServer();
  CallFaxSchedule(nullptr);
  CallFaxCancel(9);
  CallFaxEnumDevices();
  CallFaxAddDevice(nullptr);
  CallFaxRemoveDevice(3);
  CallFaxConfigureDevice(nullptr);
  LPVOID none = nullptr;
  CallFaxLogFind(&none, 77);
  CallFaxLogInit(31);
  CallFaxLogNext(&none);
  CallFaxLogGetCount(31);
  CallFaxLogQuery("Log = 4");
  CallFaxLogDelete(5, 8);
  CallFaxSubscribe(31);
  CallFaxCreate("a.txt", "b.tif");
  // The whole sequence is compared, so a swapped, missing or extra call fails. The number after @
  // is the stdcall count of argument bytes, four for each: _FaxLogFind@12 takes the handle, the
  // out pointer and the ID.
  const std::vector<std::string> want = {
      "_FaxRegisterApp@8", "_FaxCloseServer@4", "_FaxSchedule@8",  "_FaxCancel@8",    "_FaxEnumDevices@4",
      "_FaxAddDevice@8",   "_FaxRemoveDevice@8", "_FaxConfigureDevice@8", "_FaxLogFind@12", "_FaxLogInit@8",
      "_FaxLogNext@8",     "_FaxLogGetCount@8", "_FaxLogQuery@8",  "_FaxLogDelete@12", "_FaxSubscribe@8",
      "_FaxCreate@16"};
  EXPECT_EQ(fake.Names(), want);
  // Starts at 1 because call 0 is the registration itself, whose first argument is the application
  // name and not the handle.
  for (size_t i = 1; i < fake.Calls().size(); ++i)
    EXPECT_EQ(fake.Calls()[i].args[0], 0x4711) << fake.Calls()[i].name;
  // _FaxCreate takes four arguments but the wrapper only two names after the handle; the last is
  // passed as zero.
  EXPECT_EQ(fake.Calls().back().args[3], 0);

  UnloadFaxServerLibrary();
  EXPECT_EQ(fake.Names().back(), "_FaxUnregisterApp@4");
  EXPECT_EQ(GetFaxServerApp(), nullptr);
}

TEST_F(ServerLinkTest, SettingKeysGoByTheirIndex) {
  FakeServerLibrary fake;
  ASSERT_TRUE(LoadFaxServerLibrary("Corvane", nullptr));
  // The order is that of the kCfg indices. The loop below runs to kCfgKeyCount, so a new key needs
  // its entry here too, or the loop reads past the array.
  const char* keys[] = {"AnswerMode", "AnswerNow", "AutoReceive", "ReceiveID", "AutoShutdown",
                        "ReceivePath", "RingCount", "BannerFont", "BannerSize", "Hidden"};
  // The low half of 0x30001 is 1, the high half 3. A wrapper passing on the full value would
  // return 196609.
  fake.answers["_FaxSetConfig@12"] = 0x30001;
  for (int i = 0; i < kCfgKeyCount; ++i) {
    EXPECT_EQ(CallFaxSetConfig(i, "v"), 1) << "only the low 16 bits";
    EXPECT_EQ(fake.Calls().back().texts, (std::vector<std::string>{keys[i], "v"}));
  }
  const size_t calls = fake.Calls().size();
  // The count itself is the first index out of range: it answers 0 and, as the unchanged number of
  // calls shows, never reaches the library.
  EXPECT_EQ(CallFaxSetConfig(kCfgKeyCount, "v"), 0);
  EXPECT_EQ(fake.Calls().size(), calls);
}

TEST_F(ServerLinkTest, UpdateReportsWhatTheLibraryAnswered) {
  FakeServerLibrary fake;
  ASSERT_TRUE(LoadFaxServerLibrary("Corvane", nullptr));
  // A null record is turned away in the wrapper, so the library sees no call.
  EXPECT_FALSE(CallFaxUpdate(nullptr));
  EXPECT_EQ(fake.Count("_FaxUpdate@8"), 0);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 214);
  LPVOID record = GlobalLock(h);
  CallFaxInitSendStruct(record);
  EXPECT_TRUE(CallFaxUpdate(record));
  // The same record is now refused, so the result must come from the library's answer and not from
  // the call having been made.
  fake.refuseUpdates = true;
  EXPECT_FALSE(CallFaxUpdate(record));
  GlobalUnlock(h);
  GlobalFree(h);
}

TEST_F(ServerLinkTest, MissingLibraryWarnsOnceAndEveryWrapperAnswersZero) {
  FakeServerLibrary fake(FakeServerLibrary::FolderWithoutLibrary());
  EXPECT_FALSE(LoadFaxServerLibrary("Corvane", nullptr));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].caption, LoadResourceString(kServerLinkCaption).GetString());
  EXPECT_EQ(shown_[0].text, LoadResourceString(kServerLinkMissing).GetString());
  EXPECT_FALSE(shown_[0].text.empty());

  LPVOID record = reinterpret_cast<LPVOID>(0x1);  // never touched
  LPVOID out = nullptr;
  EXPECT_EQ(CallFaxSchedule(record), 0);
  EXPECT_FALSE(CallFaxUpdate(record));
  EXPECT_FALSE(CallFaxCancel(1));
  EXPECT_FALSE(CallFaxEnumDevices());
  EXPECT_FALSE(CallFaxAddDevice(nullptr));
  EXPECT_EQ(CallFaxRemoveDevice(1), 0);
  EXPECT_EQ(CallFaxConfigureDevice(record), 0);
  EXPECT_EQ(CallFaxLogFind(&out, 1), 0);
  EXPECT_EQ(CallFaxLogInit(31), 0);
  EXPECT_EQ(CallFaxLogNext(&out), 0);
  EXPECT_EQ(CallFaxLogGetCount(31), 0);
  EXPECT_EQ(CallFaxLogQuery("Log = 4"), 0);
  EXPECT_EQ(CallFaxLogDelete(1, 4), 0);
  EXPECT_EQ(CallFaxSetConfig(kCfgRingCount, "3"), 0);
  EXPECT_FALSE(CallFaxSubscribe(31));
  EXPECT_EQ(CallFaxCreate("a", "b"), 0);
  EXPECT_EQ(CallFaxCopy(record), nullptr);
  // These two return nothing, so getting past them is the check; initialising must not write
  // through the bogus record pointer.
  CallFaxCloseServer();
  CallFaxInitSendStruct(record);
  // The log wrappers leave the caller's pointer as it was when they answer zero.
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(fake.Calls().empty());
  // Unloading what was never loaded must add no second warning.
  UnloadFaxServerLibrary();
  EXPECT_EQ(shown_.size(), 1u);
}

// An absent export does not fail the load: its wrapper answers null without a call, while a
// neighbour such as CallFaxCancel still gets through.
TEST_F(ServerLinkTest, AMissingExportDisablesOnlyItsWrapper) {
  FakeServerLibrary fake(FakeServerLibrary::FolderWithoutCopy());
  ASSERT_TRUE(LoadFaxServerLibrary("Corvane", nullptr));
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 214);
  LPVOID record = GlobalLock(h);
  EXPECT_EQ(CallFaxCopy(record), nullptr);
  EXPECT_EQ(fake.Count("_FaxCopy@4"), 0);
  EXPECT_TRUE(CallFaxCancel(4));
  GlobalUnlock(h);
  GlobalFree(h);
}

}  // namespace
}  // namespace vx::client::testing
