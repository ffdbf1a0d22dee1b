// The link against the real client library, registered with the server's own channel code on a
// thread of the test over a real fax log.
#include <gtest/gtest.h>

#include <memory>

#include "client/core/FaxRecordServices.h"
#include "client/core/JobRecord.h"
#include "client/core/ServerLink.h"
#include "client/core/UserInformationDialog.h"
#include "client/core/tests/ClientFixture.h"
#include "platform/sarvlib/tests/InProcessServer.h"
#include "platform/sarvlib/tests/SarvlibFixture.h"
#include "server/tests/FaxDbTestSupport.h"
#include "shared/FaxSendRecord.h"
#include "shared/RecordTexts.h"

namespace vx::client::testing {
namespace {

using sarvlib::testing::InProcessServer;

class ServerLinkOnServer : public ClientFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(db_.Open(server::testing::TablePath()), server::kDbOk);
    server_ = std::make_unique<InProcessServer>(&list_, &log_);
    ASSERT_TRUE(LoadFaxServerLibrary("Corvane", events_.hwnd()));
    ASSERT_NE(GetFaxServerApp(), nullptr);
  }
  void TearDown() override {
    UnloadFaxServerLibrary();
    server_.reset();
  }

  sarvlib::testing::EventWindow events_;
  server::FaxDatabase db_;
  sarvlib::testing::RecordingFaxLog log_{&db_};
  sarvlib::testing::RecordingFaxList list_;
  std::unique_ptr<InProcessServer> server_;
};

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

TEST_F(ServerLinkOnServer, RecordCopiedByTheLibraryIsFreedWhole) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, shared::kFaxRecordAllocSize);
  auto* block = static_cast<uint8_t*>(GlobalLock(h));
  CallFaxInitSendStruct(block);
  shared::SetOutOfBlockText(block, shared::FaxText::kDestFax, "5551234");
  shared::SetOutOfBlockText(block, shared::FaxText::kOptionText, "1,0,0,0,,0,0");
  LPVOID copy = CallFaxCopy(block);
  ASSERT_NE(copy, nullptr);
  shared::FaxSendRecord packed;
  ASSERT_EQ(shared::FaxSendRecord::FromPacked(static_cast<const uint8_t*>(copy), GlobalSize(GlobalHandle(copy)), &packed),
            shared::RecordError::kOk);
  EXPECT_EQ(packed.Text(shared::FaxText::kDestFax), "5551234");
  // The client's own deep copy of the library's record, with every text its own.
  LPVOID deep = CopyFaxRecord(copy);
  FreeFaxServerRecord(copy);
  EXPECT_EQ(GlobalHandle(copy), nullptr);
  EXPECT_STREQ(RecordText(deep, shared::FaxText::kDestFax), "5551234");
  EXPECT_STREQ(RecordText(deep, shared::FaxText::kOptionText), "1,0,0,0,,0,0");
  FreeFaxRecordCopy(deep);
  shared::FreeOutOfBlockTexts(block);
  GlobalUnlock(h);
  GlobalFree(h);
}

}  // namespace
}  // namespace vx::client::testing
