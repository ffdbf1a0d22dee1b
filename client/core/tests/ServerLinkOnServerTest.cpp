// The link against the real client library, registered with the server's own channel code on a
// thread of the test over a real fax log.
#include <gtest/gtest.h>

#include <memory>

#include "client/core/DataFolders.h"
#include "client/core/EventHandler.h"
#include "client/core/FaxRecordServices.h"
#include "client/core/JobRecord.h"
#include "client/core/ServerLink.h"
#include "client/core/UserInformationDialog.h"
#include "client/core/tests/ClientFixture.h"
#include "client/core/tests/RootProgramFolder.h"
#include "platform/kernel/clock.h"
#include "platform/sarvlib/tests/FakeMonitor.h"
#include "platform/sarvlib/tests/InProcessServer.h"
#include "platform/sarvlib/tests/SarvlibFixture.h"
#include "server/tests/FaxDbTestSupport.h"
#include "shared/FaxSendRecord.h"
#include "shared/RecordTexts.h"

namespace vx::client::testing {
namespace {

using sarvlib::testing::InProcessServer;

// Runs with the real library, whose calls cross the channel to InProcessServer. What arrives there
// ends up in list_, so a test can compare the value a wrapper was given with the value the server
// holds.
class ServerLinkOnServer : public ClientFixture {
 protected:
  // The server has to stand before the library is loaded, because loading registers the
  // application at once. The handle checked last is the result of that registration.
  void SetUp() override {
    ASSERT_EQ(db_.Open(server::testing::TablePath()), server::kDbOk);
    server_ = std::make_unique<InProcessServer>(&list_, &log_);
    ASSERT_TRUE(LoadFaxServerLibrary("Corvane", events_.hwnd()));
    ASSERT_NE(GetFaxServerApp(), nullptr);
  }
  // Unloading makes the library unregister, so it comes while the server still exists to hear it.
  void TearDown() override {
    UnloadFaxServerLibrary();
    server_.reset();
  }

  // Members are destroyed in reverse order of declaration: server_ goes before the list and log it
  // points to, and log_ before db_. Keep that order when adding a member.
  sarvlib::testing::EventWindow events_;
  server::FaxDatabase db_;
  sarvlib::testing::RecordingFaxLog log_{&db_};
  sarvlib::testing::RecordingFaxList list_;
  std::unique_ptr<InProcessServer> server_;
};

// The settings map is read straight after the call, without a wait, so the server must have stored
// the value by the time the wrapper returns.
TEST_F(ServerLinkOnServer, RingCountReachesTheServer) {
  EXPECT_EQ(CallFaxSetConfig(kCfgRingCount, "3"), 1);
  EXPECT_EQ(list_.settings["RingCount"], "3");
  EXPECT_TRUE(shown_.empty());
}

// The sender's station ID, saved from the sender dialog, is the server's receive ID.
TEST_F(ServerLinkOnServer, SavedStationIdIsTheServersReceiveId) {
  UserInformationDialog sender;
  sender.Name = "Ada Brindle";
  sender.FaxId = "+49 30 123";
  sender.Save();
  EXPECT_EQ(list_.settings["ReceiveID"], "+49 30 123");
  EXPECT_EQ(app_.GetProfileString("UserInformation", "FaxId", ""), "+49 30 123");
}

// Three records with separate lifetimes: the block built here, the library's copy of it, and the
// client's deep copy of that. Each is released by its own means, and the last is read after the
// second is gone.
TEST_F(ServerLinkOnServer, RecordCopiedByTheLibraryIsFreedWhole) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, shared::kFaxRecordAllocSize);
  auto* block = static_cast<uint8_t*>(GlobalLock(h));
  CallFaxInitSendStruct(block);
  shared::SetOutOfBlockText(block, shared::FaxText::kDestFax, "5551234");
  shared::SetOutOfBlockText(block, shared::FaxText::kOptionText, "1,0,0,0,,0,0");
  LPVOID copy = CallFaxCopy(block);
  ASSERT_NE(copy, nullptr);
  shared::FaxSendRecord packed;
  // The size of the copy's global block is the limit given to the parser, which works only if
  // record and texts lie in that one allocation.
  ASSERT_EQ(shared::FaxSendRecord::FromPacked(static_cast<const uint8_t*>(copy), GlobalSize(GlobalHandle(copy)), &packed),
            shared::RecordError::kOk);
  EXPECT_EQ(packed.Text(shared::FaxText::kDestFax), "5551234");
  // The client's own deep copy of the library's record, with every text its own.
  LPVOID deep = CopyFaxRecord(copy);
  // Freed before the deep copy is read, so a text still pointing into the library's block would
  // show up below.
  FreeFaxServerRecord(copy);
  EXPECT_EQ(GlobalHandle(copy), nullptr);
  EXPECT_STREQ(RecordText(deep, shared::FaxText::kDestFax), "5551234");
  EXPECT_STREQ(RecordText(deep, shared::FaxText::kOptionText), "1,0,0,0,,0,0");
  FreeFaxRecordCopy(deep);
  // These texts live outside the block and are reached through it, so they are released while it
  // is still locked; freeing the block alone would leave them allocated.
  shared::FreeOutOfBlockTexts(block);
  GlobalUnlock(h);
  GlobalFree(h);
}

// The port monitor's request for a file name, from the monitor's side of the channel through the
// client library's peer window to the client's event window, and the name back.
class PrintNamesOnServer : public ClientFixture {
 protected:
  // The handler's window is created before the load because its handle is what gets registered,
  // and the handler is set first so that it is in place for the earliest event.
  void SetUp() override {
    ASSERT_EQ(db_.Open(server::testing::TablePath()), server::kDbOk);
    server_ = std::make_unique<InProcessServer>(&list_, &log_);
    ASSERT_TRUE(handler_.Create());
    SetEventHandler(&handler_);
    ASSERT_TRUE(LoadFaxServerLibrary("Corvane", handler_.GetSafeHwnd()));
  }
  // Registration ends first, then the global handler pointer is cleared, and only then is the
  // window destroyed, so no event is directed to a window that is gone.
  void TearDown() override {
    UnloadFaxServerLibrary();
    SetEventHandler(nullptr);
    handler_.DestroyWindow();
    server_.reset();
  }
  // What the monitor reads back for one file-name request.
  std::string AskForName() {
    const auto body = shared::monitor::FileNameRequestBody();
    sarvlib::testing::FakeMonitor monitor({sarvlib::testing::MonitorHeader(shared::monitor::kFileNameRequest, body.size()), body},
                                          true);
    const uint64_t deadline = kernel::NowMonotonicMs() + 10000;
    while (!monitor.done() && kernel::NowMonotonicMs() < deadline) {
      // The request reaches the client as messages for windows of this thread. Merely waiting for
      // the monitor would keep the name from being made, and the loop would run to its ten-second
      // deadline.
      vx::user::PumpPendingMessages();
      Sleep(5);
    }
    monitor.Join();
    EXPECT_TRUE(monitor.connected());
    return monitor.answer();
  }

  server::FaxDatabase db_;
  sarvlib::testing::RecordingFaxLog log_{&db_};
  sarvlib::testing::RecordingFaxList list_;
  std::unique_ptr<InProcessServer> server_;
  EventHandler handler_;
};

TEST_F(PrintNamesOnServer, TheMonitorGetsAUniqueTifNameInThePrinterFolder) {
  ASSERT_TRUE(PrepareRootDataFolders());
  const std::string first = AskForName(), second = AskForName();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.back(), '\0') << "the answer carries its NUL";
  // Building from c_str() cuts the answer at its first NUL, so the length below excludes it: at
  // most 127 characters, or 128 bytes with the terminator.
  const std::string name = first.c_str();
  EXPECT_LT(name.size(), 128u);
  EXPECT_EQ(name.rfind(GetPrinterFolder().GetString(), 0), 0u) << name;
  EXPECT_EQ(name.substr(name.size() - 4), ".tif");
  // The file already exists when the name is handed out, not just the name.
  EXPECT_NE(GetFileAttributesA(name.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(std::string(second.c_str()), name) << "every request gets a name of its own";
}

}  // namespace
}  // namespace vx::client::testing
