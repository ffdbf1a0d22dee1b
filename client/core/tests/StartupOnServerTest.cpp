// The start of faxdesk against the real client library and the server's own channel code on a
// thread of the test: the settings arrive at the server in the client's order, and the first run's
// device check sees the server's devices as the server reports them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/core/ClientSeams.h"
#include "client/core/ServerLink.h"
#include "client/core/VendrixFaxApp.h"
#include "client/core/tests/RecordingSeams.h"
#include "platform/sarvlib/tests/InProcessServer.h"
#include "server/tests/FaxDbTestSupport.h"
#include "shared/DeviceRecord.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {
namespace {

using sarvlib::testing::InProcessServer;

// The server's fax list, noting each setting in the order it arrives.
class OrderedFaxList : public sarvlib::testing::RecordingFaxList {
 public:
  bool SetSetting(const std::string& key, const std::string& value) override {
    arrived.emplace_back(key, value);
    return RecordingFaxList::SetSetting(key, value);
  }
  std::vector<std::pair<std::string, std::string>> arrived;
};

class StartupOnServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(db_.Open(server::testing::TablePath()), server::kDbOk);
    app_ = std::make_unique<CVendrixFaxApp>();
    app_->SetRegistryKey(kClientRegistryKey);
    server_ = std::make_unique<InProcessServer>(&list_, &log_);
    // Every window is confirmed; the main window closes at once.
    vx::user::SetModalTestHook([](const vx::user::ModalRequest& r) -> std::optional<int> {
      if (r.kind != vx::user::ModalRequest::Kind::Dialog) return std::nullopt;
      // The sender's name is the one thing a first run insists on.
      if (HWND name = GetDlgItem(vx::user::CurrentModalDialog(), 1005)) SetWindowTextA(name, "Ada Brindle");
      return IDOK;
    });
  }
  void TearDown() override {
    vx::user::SetModalTestHook(nullptr);
    app_.reset();
    server_.reset();
  }

  server::FaxDatabase db_;
  sarvlib::testing::RecordingFaxLog log_{&db_};
  OrderedFaxList list_;
  std::unique_ptr<InProcessServer> server_;
  RecordingSeams seams_;
  std::unique_ptr<CVendrixFaxApp> app_;
};

TEST_F(StartupOnServer, SettingsReachTheServerInOrder) {
  app_->WriteProfileInt("Settings", "FirstTime", 0);
  app_->WriteProfileString("UserInformation", "FaxId", "+49 30 123");
  app_->CommandLine = "";
  ASSERT_TRUE(app_->InitInstance());
  app_->ExitInstance();
  ASSERT_GE(list_.arrived.size(), 7u);
  std::vector<std::string> keys;
  for (size_t i = 0; i < 7; ++i) keys.push_back(list_.arrived[i].first);
  EXPECT_EQ(keys, (std::vector<std::string>{"AutoReceive", "AutoShutdown", "ReceivePath", "BannerFont", "BannerSize",
                                            "ReceiveID", "RingCount"}));
  EXPECT_EQ(list_.settings["AutoReceive"], "on");
  EXPECT_EQ(list_.settings["ReceiveID"], "+49 30 123");
  EXPECT_EQ(list_.settings["RingCount"], "2");
  EXPECT_EQ(list_.settings["BannerFont"], "Courier New");
  EXPECT_EQ(seams_.calls, (std::vector<std::string>{"printer repair", "main window"}));
}

// A first run whose server has a modem busy sending: the modem is in use, so no device is
// changed and the choice is skipped.
TEST_F(StartupOnServer, AModemBusySendingIsInUseAndNoDeviceChanges) {
  for (auto [port, flags] : {std::pair{1, uint16_t(shared::kDeviceSendEnabled | shared::kDeviceReceiveEnabled)},
                             std::pair{2, uint16_t(shared::kDeviceSendEnabled | shared::kDeviceReceiveEnabled |
                                                   shared::kDeviceBusySending)}}) {
    shared::DeviceRecord d;
    d.SetPort(port);
    d.SetFlags(flags);
    list_.devices.push_back(d);
  }
  app_->CommandLine = "";
  ASSERT_TRUE(app_->InitInstance());
  app_->ExitInstance();
  EXPECT_TRUE(list_.configured.empty());
  EXPECT_TRUE(list_.detected.empty()) << "no detection is asked for";
  EXPECT_EQ(app_->GetProfileInt("Settings", "FirstTime", -1), 0u);
}

}  // namespace
}  // namespace vx::client::testing
