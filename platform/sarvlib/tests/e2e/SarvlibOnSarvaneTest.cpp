// The library against the real server program: sarvane started by the registration itself, its
// ports on modemsim's class 1 modems (spandsp's fax terminal at the far end), and a job sent
// through _FaxSchedule in real time. The server's profile, its fax log and the far end's received
// page are the judges beside the library's own notifications.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>

#include "platform/sarvlib/tests/SarvlibFixture.h"
#include "server/tests/e2e/ServerOnModems.h"
#include "shared/ByteOrder.h"
#include "shared/ChannelMessages.h"
#include "shared/FaxSendRecord.h"
#include "shared/RecordTexts.h"

namespace vx::sarvlib::testing {
namespace {

namespace fsr = shared::fsr;
using Clock = std::chrono::steady_clock;

HWND ServerWindow() { return FindWindowA(shared::channel::kServerCommClass, shared::channel::kServerCommTitle); }

class SarvlibOnSarvane : public server::testing::ServerOnModems {
 protected:
  void SetUp() override {
    ServerOnModems::SetUp();
    ASSERT_NE(LoadSarvlib(&x_), nullptr);
  }
  void TearDown() override {
    if (app_) x_.UnregisterApp(app_);
    ServerOnModems::TearDown();
  }
  // Registers; the server the library started becomes the fixture's, so it is ended after.
  void Register() {
    ASSERT_EQ(ServerWindow(), nullptr) << "no server runs before the registration";
    app_ = x_.RegisterApp("Corvane", events_.hwnd());
    ASSERT_NE(app_, nullptr);
    HWND server = ServerWindow();
    ASSERT_NE(server, nullptr);
    DWORD pid = 0;
    GetWindowThreadProcessId(server, &pid);
    ASSERT_GT(pid, 0u);
    server_ = pid_t(pid);
  }
  std::vector<Notification> Got(WPARAM operation) {
    std::vector<Notification> out;
    for (const auto& n : events_.got())
      if (n.operation == operation) out.push_back(n);
    return out;
  }

  EventWindow events_;
  Exports x_{};
  HANDLE app_ = nullptr;
};

TEST_F(SarvlibOnSarvane, RegistrationStartsTheServerAndDevicesSettingsAndAKillAreHandled) {
  Modem(1, {});
  SendPort(1);
  Modem(2, {});  // found only by detection
  Register();
  ASSERT_EQ(x_.Subscribe(app_, 31), 1);

  // One device, sent before the call returns, and no end of the list.
  ASSERT_EQ(x_.EnumDevices(app_), 1);
  ASSERT_EQ(events_.got().size(), 1u);
  EXPECT_EQ(events_.got()[0].operation, 6u);
  EXPECT_EQ(shared::LoadI32(events_.got()[0].data.data()), 1);
  events_.PumpUntil([] { return false; }, 1000);
  EXPECT_TRUE(Got(8).empty());

  // Detection on every free port: the modem it finds, then its end.
  events_.got().clear();
  ASSERT_EQ(x_.AddDevice(app_, nullptr), 1);
  ASSERT_TRUE(events_.PumpUntil([&] { return !Got(8).empty(); }, 90000)) << Transcript();
  const auto& got = events_.got();
  auto end = std::find_if(got.begin(), got.end(), [](const Notification& n) { return n.operation == 8; });
  bool port2_before_end = std::any_of(got.begin(), end, [](const Notification& n) {
    return n.operation == 6 && shared::LoadI32(n.data.data()) == 2;
  });
  EXPECT_TRUE(port2_before_end);
  EXPECT_TRUE(end->null_data);

  // The key as the client spells it reaches the server's own entry.
  ASSERT_EQ(x_.SetConfig(app_, "AutoShutdown", "off"), 1);
  char value[16] = {};
  GetPrivateProfileStringA("FaxGeneral", "AutoShutDown", "", value, sizeof value, profile_.c_str());
  EXPECT_STREQ(value, "off");
  char buffer[16] = {};
  EXPECT_EQ(x_.GetConfig(app_, "AutoShutDown", buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "off");

  // The server dies: every call ends at once with 0, none waits for its time-out.
  StopServer(SIGKILL);
  struct Call {
    const char* name;
    std::function<LONG()> call;
  };
  LPVOID record = nullptr;
  const Call calls[] = {
      {"Subscribe", [&] { return LONG(x_.Subscribe(app_, 31)); }},
      {"EnumDevices", [&] { return LONG(x_.EnumDevices(app_)); }},
      {"AddDevice", [&] { return LONG(x_.AddDevice(app_, nullptr)); }},
      {"RemoveDevice", [&] { return x_.RemoveDevice(app_, 1); }},
      {"Cancel", [&] { return LONG(x_.Cancel(app_, 1)); }},
      {"LogFind", [&] { return x_.LogFind(app_, &record, 1); }},
      {"LogInit", [&] { return x_.LogInit(app_, 31); }},
      {"LogQuery", [&] { return x_.LogQuery(app_, "Log = 4"); }},
      {"LogGetCount", [&] { return x_.LogGetCount(app_, 31); }},
      {"LogDelete", [&] { return x_.LogDelete(app_, 1, 4); }},
      {"SetConfig", [&] { return x_.SetConfig(app_, "RingCount", "2"); }},
      {"CloseServer", [&] { return LONG(x_.CloseServer(app_)); }},
  };
  for (const Call& c : calls) {
    auto start = Clock::now();
    EXPECT_EQ(c.call(), 0) << c.name;
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3)) << c.name;
  }
  EXPECT_EQ(x_.UnregisterApp(app_), 1);
  app_ = nullptr;
}

TEST_F(SarvlibOnSarvane, AJobScheduledThroughTheLibraryIsSentAndFoundInTheLog) {
  const std::string page = PageFile("page.tif", 200, 3);
  Modem(1, {"--ident", "SPANDSP PEER"});
  SendPort(1);
  Register();
  ASSERT_EQ(x_.Subscribe(app_, 31), 1);

  // A window that writes a record back while it handles its event.
  int64_t update_ms = -1;
  BOOL updated = 0;
  events_.on_event = [&](WPARAM op, LPARAM data) {
    if (op != 3 || update_ms >= 0) return;
    const auto* r = reinterpret_cast<const uint8_t*>(data);
    if (shared::LoadU16(r + fsr::kLog.offset) != 1) return;
    auto start = Clock::now();
    updated = x_.Update(app_, const_cast<uint8_t*>(r));
    update_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  };

  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, shared::kFaxRecordAllocSize);
  auto* record = static_cast<uint8_t*>(GlobalLock(block));
  x_.InitSendStruct(app_, record);
  shared::SetOutOfBlockText(record, shared::FaxText::kDestFax, "555-1234");
  shared::SetOutOfBlockText(record, shared::FaxText::kDestName, "Far Machine");
  shared::SetOutOfBlockText(record, shared::FaxText::kFileList, page);
  const LONG id = x_.Schedule(app_, record);
  shared::FreeOutOfBlockTexts(record);
  GlobalUnlock(block);
  GlobalFree(block);
  ASSERT_GT(id, 0) << Transcript();

  auto of_job = [&](const Notification& n, int log) {
    return !n.data.empty() && shared::LoadI32(n.data.data() + fsr::kID.offset) == id &&
           shared::LoadU16(n.data.data() + fsr::kLog.offset) == log;
  };
  auto completed = [&] {
    for (const auto& n : events_.got())
      if (n.operation == 3 && of_job(n, 4)) return true;
    return false;
  };
  ASSERT_TRUE(events_.PumpUntil(completed, 180000)) << Transcript();
  bool added_pending = false, progress = false;
  for (const auto& n : events_.got()) {
    added_pending |= n.operation == 3 && of_job(n, 1);
    progress |= n.operation == 0 && of_job(n, 2) && shared::LoadI16(n.data.data() + fsr::kFs.offset) > 0;
  }
  EXPECT_TRUE(added_pending);
  EXPECT_TRUE(progress);
  EXPECT_EQ(updated, 1);
  EXPECT_GE(update_ms, 0);
  EXPECT_LT(update_ms, 2000);

  // The log walk sees the job while the server runs and keeps its table open.
  ASSERT_EQ(x_.LogQuery(app_, "Log = 4"), 1);
  std::vector<int32_t> ids = WalkIds(x_, app_);
  EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end());
  EXPECT_EQ(x_.LogGetCount(app_, 4), LONG(ids.size()));
}

}  // namespace
}  // namespace vx::sarvlib::testing
