// The modem choice beside the real server while a line is in use: a far machine's call being
// received (spandsp calling through modemsim) or a fax being sent. The choice learns of the call
// from the server's events alone (no other window of the client listens), and the server's
// devices, read back through the client library, show that nothing was changed meanwhile.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "client/core/EventHandler.h"
#include "client/core/FaxRecordServices.h"
#include "client/core/SelectModemDialog.h"
#include "client/core/ServerLink.h"
#include "client/core/VendrixMessageBox.h"
#include "client/core/tests/ClientBesideServer.h"
#include "client/core/tests/PtyModem.h"
#include "client/core/tests/ServerDevices.h"
#include "shared/DeviceRecord.h"
#include "tools/testmain/vx_test.h"

// This program links the server's code for its harness, and the client library it loads carries
// its own copy of the shared record code: two copies by design, not one global defined twice.
extern "C" const char* __asan_default_options() { return "detect_odr_violation=0"; }

namespace vx::client::testing {
namespace {

using shared::DeviceRecord;

// modemsim answers "ati3" with this name.
constexpr char kSimName[] = "www.soft-switch.org";
constexpr UINT kModemBusyText = 57418;

// What the user set up on a device: its flags without the two the server keeps for a port in
// use, its queue and its command strings.
std::string DeviceSetup(const DeviceRecord& d) {
  return "flags " + std::to_string(d.Flags() & ~shared::kDeviceBusyFlags) + ", queue " + std::to_string(d.Queue()) +
         ", init \"" + d.InitText() + "\", reset \"" + d.ResetText() + "\"";
}

class ModemChoiceDuringCalls : public ClientBesideServer {
 protected:
  void SetUp() override {
    ClientBesideServer::SetUp();
    // No port of the machine takes part: COM5 to COM8 lead nowhere (the cases use COM1 to COM4).
    for (int port = 5; port <= 8; ++port) MapComPort(port, "/nonexistent/com" + std::to_string(port));
    vx::user::SetModalTestHook([this](const vx::user::ModalRequest& r) -> std::optional<int> {
      if (r.kind != vx::user::ModalRequest::Kind::Dialog) return IDCANCEL;
      HWND dlg = vx::user::CurrentModalDialog();
      if (GetDlgItem(dlg, 1108)) {  // the message box: its text in 1006
        char text[512] = {};
        GetDlgItemTextA(dlg, 1006, text, sizeof text);
        messages_.push_back(text);
        return IDOK;
      }
      if (GetDlgItem(dlg, kModemList) && onModemDialog) return onModemDialog(dlg);
      ADD_FAILURE() << "unexpected modal window: " << r.text;
      return IDCANCEL;
    });
  }
  void TearDown() override {
    UnloadFaxServerLibrary();
    SetEventHandler(nullptr);
    if (handler_.m_hWnd) handler_.DestroyWindow();
    ClientBesideServer::TearDown();
  }

  // Links this process to the running server as faxdesk does.
  void Link() {
    ASSERT_TRUE(handler_.Create());
    SetEventHandler(&handler_);
    ASSERT_TRUE(LoadFaxServerLibrary("Corvane", handler_.GetSafeHwnd()));
    ASSERT_TRUE(CallFaxSubscribe(kLogAllStates));
  }
  // Serves this thread's messages (the server's events arrive here) until `done` or `seconds`.
  // While linked, the test never blocks without serving them: a client that leaves the server's
  // events unread is dropped.
  bool PumpUntil(const std::function<bool()>& done, int seconds) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (Clock::now() > deadline) return false;
      vx::user::PumpPendingMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
  std::map<int, std::string> ServerSetups() {
    std::map<int, std::string> setups;
    for (const auto& [port, device] : ServerDevices()) setups[port] = DeviceSetup(device);
    return setups;
  }
  std::string Text(UINT id) { return LoadResourceString(id).GetString(); }

  EventHandler handler_;
  std::vector<std::string> messages_;
  std::function<int(HWND)> onModemDialog;
};

// COM1 takes calls only and waits for one; COM2 and COM3 are idle modems that may send. The user
// has the list of COM2 and COM3 before him when the far machine's call is answered on COM1:
// his OK changes nothing (the user is told), the first run's check finds the modem in use, and
// once the call is over the same OK takes effect. The far machine's fax arrives whole.
TEST_F(ModemChoiceDuringCalls, ACallBeingReceivedKeepsEveryDevice) {
  Profile("Port1", "Receive", "1");
  Profile("Port1", "Class1", "1");
  SendPort(2);
  SendPort(3);
  Profile("FaxGeneral", "AutoReceive", "ON");
  Profile("FaxGeneral", "RingCount", "1");
  // The line rings unanswered until the test has the list on the screen and answers.
  Profile("FaxGeneral", "AnswerMode", "MANUAL");
  const std::string source = PageFile("source.tif", 150, 3);
  const std::string called = vx::test::Root() + "/caller.json";
  engine::testing::ModemSim caller(vx::test::ProgramPath("modemsim"), 1,
                                   {"--send", source, "--result", called, "--ident", "FAR MACHINE", "--timeout", "240"});
  ASSERT_TRUE(caller.WaitReady());
  Modem(2, {});
  Modem(3, {});
  ASSERT_TRUE(StartServer()) << Transcript();
  Link();
  ASSERT_TRUE(PumpUntil([&] { return ServerDeviceFlags(1) > 0 && (ServerDeviceFlags(1) & shared::kDeviceBusyReceiving); }, 30))
      << "COM1's receive waits for calls\n" << Transcript();

  SelectModemDialog choice;
  choice.Subscribe();
  EXPECT_FALSE(choice.IsModemInUse()) << "a port that only waits for calls is not in use";
  choice.RequestDetection();
  std::map<int, std::string> listed, afterRefusedOk;
  bool answered = false, inUseDuringCall = false, stayedOpen = false, lineFreed = false;
  onModemDialog = [&](HWND dlg) {
    HWND list = GetDlgItem(dlg, kModemList);
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(list) && SendMessageA(list, LB_GETCOUNT, 0, 0) == 2; }, 120))
        << Transcript();
    listed = ServerSetups();
    CallFaxSetConfig(kCfgAnswerNow, "on");
    answered = PumpUntil([&] { return handler_.IsReceiveBusy() != FALSE; }, 90);
    {
      // The first run's check, made now, finds the modem in use and changes nothing.
      SelectModemDialog check;
      check.Subscribe();
      inUseDuringCall = check.IsModemInUse() != FALSE;
    }
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    SendMessageA(GetDlgItem(dlg, IDOK), BM_CLICK, 0, 0);
    stayedOpen = IsWindow(dlg) && IsWindowVisible(GetDlgItem(dlg, IDOK));
    afterRefusedOk = ServerSetups();
    lineFreed = PumpUntil([&] { return !handler_.IsBusy(); }, 180);
    SendMessageA(GetDlgItem(dlg, IDOK), BM_CLICK, 0, 0);
    return 0;
  };
  EXPECT_EQ(choice.DoModal(), IDOK) << Transcript();
  ASSERT_TRUE(answered) << "the event window saw the call\n" << Transcript();
  EXPECT_TRUE(inUseDuringCall);
  EXPECT_TRUE(stayedOpen) << "the dialog stays for another try";
  EXPECT_EQ(listed.size(), 3u);
  EXPECT_EQ(afterRefusedOk, listed) << "no device changes during the call";
  EXPECT_EQ(messages_, std::vector<std::string>{Text(kModemBusyText)});
  ASSERT_TRUE(lineFreed) << Transcript();

  // After the call the choice took effect: COM3 removed, COM2 sends and receives with the
  // client's string, COM1 as it was.
  const auto after = ServerDevices();
  EXPECT_EQ(after.count(3), 0u);
  ASSERT_EQ(after.count(2), 1u);
  EXPECT_EQ(after.at(2).Flags() & 0x03, 0x03);
  EXPECT_EQ(after.at(2).InitText(), "AT&FE0V1&C1&D2S0=0M1");
  ASSERT_EQ(after.count(1), 1u);
  EXPECT_EQ(DeviceSetup(after.at(1)), listed.at(1));
  EXPECT_EQ(choice.GetSelectedModemName(), kSimName);

  EXPECT_NE(caller.Wait(60), -1);
  const std::string result = engine::testing::ReadTextFile(called);
  EXPECT_NE(result.find("\"status\":0,"), std::string::npos) << "the far machine's fax: " << result;
}

// COM2 and COM3 are idle devices, COM4 sends a fax to a far machine. The first run's check during
// the send finds the modem in use and leaves every device as it is, also the idle ones the server
// lists before the busy one; after the send the line is free again.
TEST_F(ModemChoiceDuringCalls, AFaxBeingSentKeepsEveryDevice) {
  SendPort(2);
  SendPort(3);
  SendPort(4);
  Modem(4, {});
  ASSERT_TRUE(StartServer()) << Transcript();
  // Queued before this process links, so no event waits for it meanwhile.
  ASSERT_GT(Schedule(PageFile("page.tif", 150, 5), {"port=4"}), 0);
  Link();

  SelectModemDialog check;
  check.Subscribe();
  ASSERT_TRUE(PumpUntil([&] { return handler_.IsSendBusy() != FALSE; }, 90)) << "the send starts\n" << Transcript();
  const std::map<int, std::string> before = ServerSetups();
  ASSERT_EQ(before.size(), 3u);
  EXPECT_TRUE(check.IsModemInUse());
  EXPECT_EQ(ServerSetups(), before);

  EXPECT_TRUE(PumpUntil([&] { return !handler_.IsBusy(); }, 180)) << "the send ends\n" << Transcript();
  SelectModemDialog later;
  later.Subscribe();
  EXPECT_FALSE(later.IsModemInUse()) << "the line is free again";
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(PumpUntil(
      [&] { return engine::testing::ReadTextFile(Result(4)).find("\"status\":0,") != std::string::npos; }, 30))
      << "the far machine got the fax: " << engine::testing::ReadTextFile(Result(4));
}

}  // namespace
}  // namespace vx::client::testing
