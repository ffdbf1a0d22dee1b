// The modem choice against the recording stand-in of the server's library: device events through
// the event window as the server sends them, modems on pseudo-terminals answering "ati3".
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "client/core/EventHandler.h"
#include "client/core/SelectModemDialog.h"
#include "client/core/ServerLink.h"
#include "client/core/VendrixMessageBox.h"
#include "client/core/tests/ClientFixture.h"
#include "client/core/tests/RecordFixture.h"
#include "client/core/tests/FakeServerLibrary.h"
#include "client/core/tests/PtyModem.h"
#include "platform/gdi/window_surface.h"
#include "shared/DeviceRecord.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {
namespace {

using shared::DeviceRecord;

class ModemChoice : public ClientFixture {
 protected:
  void SetUp() override {
    // No port of the machine takes part: COM1 to COM21 lead nowhere unless a test maps one.
    for (int port = 1; port <= 21; ++port) MapComPort(port, "/nonexistent/com" + std::to_string(port));
    ASSERT_TRUE(events_.Create());
    SetEventHandler(&events_);
    ASSERT_TRUE(LoadFaxServerLibrary("Corvane", events_.GetSafeHwnd()));
    fake_.answers["_FaxEnumDevices@4"] = 1;
    fake_.answers["_FaxAddDevice@8"] = 1;
    fake_.answers["_FaxConfigureDevice@8"] = 1;
  }
  void TearDown() override {
    UnloadFaxServerLibrary();
    SetEventHandler(nullptr);
    events_.DestroyWindow();
  }
  // A device the server reports, as event 6.
  void Device(int port, uint16_t flags) {
    DeviceRecord r;
    r.SetPort(port);
    r.SetQueue(int16_t(port));
    r.SetFlags(flags);
    r.SetResetText("ATZ");
    events_.SendMessage(WM_FAXSERVER_NOTIFY, 6, reinterpret_cast<LPARAM>(r.Data()));
  }
  void EndOfList() { events_.SendMessage(WM_FAXSERVER_NOTIFY, 8, 0); }
  std::vector<const FakeCall*> CallsOf(const std::string& name) {
    std::vector<const FakeCall*> out;
    for (const FakeCall& c : fake_.Calls())
      if (c.name == name) out.push_back(&c);
    return out;
  }
  // The texts of the message boxes shown (the fixture notes every modal dialog).
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const ShownMessage& m : shown_)
      if (!m.text.empty()) out.push_back(m.text);
    return out;
  }
  static DeviceRecord Configured(const FakeCall& call) {
    DeviceRecord r;
    DeviceRecord::FromBytes(reinterpret_cast<const uint8_t*>(call.args[1]), DeviceRecord::Size(), &r);
    return r;
  }

  EventHandler events_;
  FakeServerLibrary fake_;
};

constexpr uint16_t kEnabled = shared::kDeviceSendEnabled | shared::kDeviceReceiveEnabled;

// Device records handed to the library are read while the call runs.
TEST_F(ModemChoice, OneModemWithoutAlwaysShowClosesItselfWithOk) {
  PtyModem modem(2, "Vendrix V.34 Fax");
  std::vector<DeviceRecord> configured;
  fake_.onCall = [&](const FakeCall& c) {
    if (c.name == "_FaxConfigureDevice@8") configured.push_back(Configured(c));
  };
  SelectModemDialog dialog;
  dialog.Subscribe();
  dialog.RequestDetection();
  dialog.SetAlwaysShow(FALSE);
  onModal = [&](HWND) {
    Device(2, kEnabled);
    EndOfList();
    return 0;
  };
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetSelectedModemName(), "Vendrix V.34 Fax");
  EXPECT_EQ(fake_.Count("_FaxRemoveDevice@8"), 0);
  ASSERT_FALSE(configured.empty());
  // Detected: the port made idle for the choice, then the chosen device with the client's string.
  EXPECT_EQ(configured.back().Port(), 2);
  EXPECT_EQ(configured.back().InitText(), "AT&FE0V1&C1&D2S0=0M1");
  EXPECT_EQ(configured.back().Flags() & kEnabled, kEnabled);
  EXPECT_EQ(app_.GetProfileInt("Modem", "Port", 0), 2u);
  EXPECT_EQ(app_.GetProfileString("Modem", "Name", ""), "Vendrix V.34 Fax (COM2)");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ModemChoice, TwoModemsAreListedAndOkRemovesTheOther) {
  PtyModem first(2, "Class 1 Fax Modem");
  PtyModem second(5, "USB Data/Fax Modem");
  std::vector<DeviceRecord> configured;
  fake_.onCall = [&](const FakeCall& c) {
    if (c.name == "_FaxConfigureDevice@8") configured.push_back(Configured(c));
  };
  app_.WriteProfileInt("Modem", "Speaker", 32799);  // always on: M2
  SelectModemDialog dialog;
  dialog.Subscribe();
  dialog.RequestDetection();
  onModal = [&](HWND dlg) {
    Device(2, kEnabled);
    Device(5, kEnabled);
    Device(2, 0);  // the server's echo of the change the choice made, late: COM2 keeps its row
    EndOfList();
    HWND list = GetDlgItem(dlg, kModemList);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
    char row[128] = {};
    SendMessageA(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(row));
    EXPECT_STREQ(row, "USB Data/Fax Modem (COM5)");
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dlg, IDOK)));
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    SendMessageA(GetDlgItem(dlg, IDOK), BM_CLICK, 0, 0);
    return 0;
  };
  EXPECT_EQ(dialog.DoModal(), IDOK);
  const auto removed = CallsOf("_FaxRemoveDevice@8");
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0]->args[1], 2);
  ASSERT_FALSE(configured.empty());
  EXPECT_EQ(configured.back().Port(), 5);
  EXPECT_EQ(configured.back().InitText(), "AT&FE0V1&C1&D2S0=0M2");
  EXPECT_EQ(dialog.GetSelectedModemName(), "USB Data/Fax Modem");
}

// A port that sends, or any port while a call is being received, is in use: then no device is
// changed at all, however the ports came in. A receive session that only waits for calls (the
// server's "busy receiving" flag with no call under way) is idle, and is made idle for the choice.
TEST_F(ModemChoice, ABusyPortLeavesEveryDeviceAsItWas) {
  struct Case {
    const char* name;
    uint16_t port2;
    bool callUnderWay;
    bool inUse;
    int changed;
  } cases[] = {{"sending", uint16_t(kEnabled | shared::kDeviceBusySending), false, true, 0},
               {"receiving a call", uint16_t(kEnabled | shared::kDeviceBusyReceiving), true, true, 0},
               {"waiting for calls", uint16_t(kEnabled | shared::kDeviceBusyReceiving), false, false, 3},
               {"idle", kEnabled, false, false, 3}};
  // No other window listens to the line's progress: the dialog's own subscription makes the event
  // window follow the call.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = fake_.Count("_FaxConfigureDevice@8");
    SelectModemDialog dialog;
    dialog.Subscribe();
    HeldRecord answered(MakeJob({.id = 40, .log = shared::kLogReceived, .fs = 21}));
    if (c.callUnderWay) events_.SendMessage(WM_FAXSERVER_NOTIFY, 0, reinterpret_cast<LPARAM>(answered.get()));
    fake_.onCall = [&](const FakeCall& call) {
      if (call.name == "_FaxConfigureDevice@8") {
        // As the server answers: the change at once (a waiting receive still holds the port),
        // then the port let go, here before the change's answer.
        const DeviceRecord changed = Configured(call);
        Device(changed.Port(), changed.Flags());
        Device(changed.Port(), changed.Flags() & ~shared::kDeviceBusyFlags);
      }
      if (call.name != "_FaxEnumDevices@4") return;
      Device(1, kEnabled);
      Device(2, c.port2);
      Device(3, kEnabled);
    };
    const DWORD start = GetTickCount();
    EXPECT_EQ(dialog.IsModemInUse(), c.inUse);
    EXPECT_LT(GetTickCount() - start, 5000u) << "the check ends with the server's report of the port";
    EXPECT_EQ(fake_.Count("_FaxConfigureDevice@8") - before, c.changed);
    // The call ends: the line is free again.
    HeldRecord ended(MakeJob({.id = 40, .log = shared::kLogReceived, .fs = 19}));
    events_.SendMessage(WM_FAXSERVER_NOTIFY, 0, reinterpret_cast<LPARAM>(ended.get()));
    EXPECT_FALSE(events_.IsBusy());
  }
}

// A choice confirmed while a call is under way changes nothing: no device is removed, none is
// configured and the choice is not stored; the user is told and confirms again once the line is
// free.
TEST_F(ModemChoice, OkDuringACallChangesNothingUntilTheLineIsFree) {
  PtyModem first(2, "Class 1 Fax Modem");
  PtyModem second(5, "USB Data/Fax Modem");
  SelectModemDialog dialog;
  dialog.Subscribe();
  dialog.RequestDetection();
  HeldRecord answered(MakeJob({.id = 41, .log = shared::kLogReceived, .fs = 21}));
  HeldRecord ended(MakeJob({.id = 41, .log = shared::kLogReceived, .fs = 16}));
  int configuredDuringCall = -1, removedDuringCall = -1;
  onModal = [&](HWND dlg) {
    if (GetDlgItem(dlg, 1108)) return IDOK;  // the message box
    Device(2, kEnabled);
    Device(5, kEnabled);
    EndOfList();
    const int configuredBefore = fake_.Count("_FaxConfigureDevice@8");
    events_.SendMessage(WM_FAXSERVER_NOTIFY, 0, reinterpret_cast<LPARAM>(answered.get()));
    SendMessageA(GetDlgItem(dlg, IDOK), BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindow(dlg)) << "the dialog stays for another try";
    configuredDuringCall = fake_.Count("_FaxConfigureDevice@8") - configuredBefore;
    removedDuringCall = fake_.Count("_FaxRemoveDevice@8");
    EXPECT_EQ(app_.GetProfileInt("Modem", "Port", 0), 0u) << "no choice is stored during the call";
    events_.SendMessage(WM_FAXSERVER_NOTIFY, 0, reinterpret_cast<LPARAM>(ended.get()));
    SendMessageA(GetDlgItem(dlg, IDOK), BM_CLICK, 0, 0);
    return 0;
  };
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(configuredDuringCall, 0);
  EXPECT_EQ(removedDuringCall, 0);
  EXPECT_EQ(Messages(), std::vector<std::string>{LoadResourceString(57418).GetString()});
  EXPECT_EQ(fake_.Count("_FaxRemoveDevice@8"), 1) << "once the line is free, OK takes effect";
  EXPECT_EQ(app_.GetProfileInt("Modem", "Port", 0), 2u);
}

// The silent modem is waited for to the port's time limit; the dialog answers meanwhile, showing
// the port it asks, as a person sees it paint and a window of another thread sees it answer.
TEST_F(ModemChoice, ASilentModemStaysConfiguredUnderTheUnknownName) {
  PtyModem silent(4, "");
  SelectModemDialog dialog;
  dialog.Subscribe();
  dialog.RequestDetection();
  dialog.SetAlwaysShow(FALSE);
  std::vector<std::string> seen;
  onModal = [&](HWND dlg) {
    Device(4, kEnabled);
    std::atomic<bool> probed{false};
    std::thread watcher([&, text = GetDlgItem(dlg, kModemPortText)] {
      while (!probed) {
        char shown[128] = {};
        DWORD_PTR length = 0;
        if (SendMessageTimeoutA(text, WM_GETTEXT, sizeof shown, reinterpret_cast<LPARAM>(shown), SMTO_NORMAL, 100, &length))
          seen.push_back(shown);
      }
    });
    EndOfList();
    probed = true;
    watcher.join();
    return 0;
  };
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(fake_.Count("_FaxRemoveDevice@8"), 0);
  ASSERT_EQ(dialog.GetDeviceCount(), 1);
  EXPECT_EQ(dialog.GetSelectedModemName(), LoadResourceString(32942));
  CString asking;
  asking.Format(LoadResourceString(32946), 4);
  EXPECT_NE(std::find(seen.begin(), seen.end(), asking.GetString()), seen.end()) << "the dialog did not answer while it asked";
}

// A device list that ended before the dialog was made: its one modem is taken as when the list
// ends with the dialog open, not shown alone where a first run has no button to go on with.
TEST_F(ModemChoice, AListEndedBeforeTheDialogTakesItsOneModem) {
  PtyModem modem(2, "Vendrix V.34 Fax");
  SelectModemDialog dialog;
  dialog.Subscribe();
  EXPECT_FALSE(dialog.IsModemInUse());
  dialog.RequestDetection();
  dialog.SetAlwaysShow(FALSE);
  Device(2, kEnabled);
  EndOfList();
  onModal = [](HWND) { return 0; };  // nobody presses anything
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetSelectedModemName(), "Vendrix V.34 Fax");
  EXPECT_EQ(app_.GetProfileInt("Modem", "Port", 0), 2u);
}

// The server's detection can report before its answer to the request is read (a busy machine):
// those reports are detection results, whether or not the devices were learnt first.
TEST_F(ModemChoice, DetectionReportsThatComeDuringTheRequestAreKept) {
  PtyModem modem(2, "Vendrix V.34 Fax");
  fake_.onCall = [&](const FakeCall& call) {
    if (call.name != "_FaxAddDevice@8") return;
    Device(2, kEnabled);
    EndOfList();
  };
  SelectModemDialog dialog;
  dialog.Subscribe();
  dialog.RequestDetection();
  fake_.onCall = nullptr;
  dialog.SetAlwaysShow(FALSE);
  onModal = [](HWND) { return 0; };  // nobody presses anything
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetSelectedModemName(), "Vendrix V.34 Fax");
  EXPECT_EQ(app_.GetProfileInt("Modem", "Port", 0), 2u);
}

// The server let this client go and it joined again (notification 9): the end of the detection
// may be lost, so the detection is asked for again and its end is awaited anew.
TEST_F(ModemChoice, AfterTheServerLetTheClientGoTheDetectionIsAskedForAgain) {
  PtyModem modem(2, "Vendrix V.34 Fax");
  SelectModemDialog dialog;
  dialog.Subscribe();
  dialog.RequestDetection();
  dialog.SetAlwaysShow(FALSE);
  onModal = [&](HWND) {
    Device(2, kEnabled);
    events_.SendMessage(WM_FAXSERVER_NOTIFY, 9, 0);  // joined again; the list's end never came
    EXPECT_EQ(CallsOf("_FaxAddDevice@8").size(), 2u) << "the detection was not asked for again";
    EndOfList();
    return 0;
  };
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetSelectedModemName(), "Vendrix V.34 Fax");
}

// A device the first run's check made idle is one to choose from, whether or not the server's
// report of that change reaches the dialog before the device list ends (this library sends none).
TEST_F(ModemChoice, ADeviceMadeIdleByTheCheckIsListedWithoutTheServersEcho) {
  PtyModem modem(4, "Vendrix V.34 Fax");
  fake_.onCall = [&](const FakeCall& call) {
    if (call.name == "_FaxEnumDevices@4") Device(4, kEnabled);
  };
  SelectModemDialog dialog;
  dialog.Subscribe();
  EXPECT_FALSE(dialog.IsModemInUse());
  fake_.onCall = nullptr;
  dialog.RequestDetection();
  dialog.SetAlwaysShow(FALSE);
  onModal = [&](HWND) {
    EndOfList();
    return 0;
  };
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetDeviceCount(), 1);
  EXPECT_EQ(dialog.GetSelectedModemName(), "Vendrix V.34 Fax");
  EXPECT_EQ(app_.GetProfileInt("Modem", "Port", 0), 4u);
}

// On a first run without any device, a port another program holds is reported once; the list
// ends empty and the dialog closes with OK without choosing anything.
TEST_F(ModemChoice, APortHeldByAnotherProgramIsReportedOnce) {
  char path[256] = {};
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, path, nullptr, nullptr), 0);
  MapComPort(3, path);
  HANDLE held = CreateFileA("COM3", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(SelectModemDialog::TestComPort(3), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(SelectModemDialog::TestComPort(6), DWORD(ERROR_FILE_NOT_FOUND));
  SelectModemDialog dialog;
  dialog.Subscribe();
  dialog.RequestDetection();
  onModal = [&](HWND dlg) {
    if (GetDlgItem(dlg, kModemPortText)) EndOfList();
    return IDOK;
  };
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(dialog.HasWarnedUser());
  EXPECT_EQ(Messages(), std::vector<std::string>{LoadResourceString(57364).GetString()});
  EXPECT_EQ(dialog.GetDeviceCount(), 0);
  EXPECT_EQ(fake_.Count("_FaxConfigureDevice@8"), 0) << "an empty list ends without OK's work";
  CloseHandle(held);
  close(master);
  close(slave);
}

// A dialog gone takes its subscription with it: later events reach no freed object.
TEST_F(ModemChoice, EventsAfterTheDialogIsGoneReachNothing) {
  {
    auto dialog = std::make_unique<SelectModemDialog>();
    dialog->Subscribe();
    Device(1, kEnabled);
  }
  events_.SendMessage(WM_FAXSERVER_NOTIFY, 7, 0);
  Device(1, kEnabled);
  EndOfList();
  // A progress event reaches none of its listeners either (the sanitizer would catch a freed
  // one); the event window still follows the line for whoever asks next.
  HeldRecord progress(MakeJob({.id = 42, .log = shared::kLogReceived, .fs = 21}));
  events_.SendMessage(WM_FAXSERVER_NOTIFY, 0, reinterpret_cast<LPARAM>(progress.get()));
  EXPECT_TRUE(events_.IsBusy()) << "the line is followed with no listener left";
  EXPECT_EQ(fake_.Count("_FaxConfigureDevice@8"), 0);
}

// The three looks of the dialog, as the developer dialog shows them.
TEST_F(ModemChoice, PicturesOfTheThreeLooks) {
  struct Look {
    int testCase;
    const char* file;
    bool listVisible;
  } looks[] = {{kModemTestDetecting, "dlg130_detecting_headless.png", false},
               {kModemTestList, "dlg130_list_headless.png", true},
               {kModemTestEmpty, "dlg130_empty_headless.png", true}};
  for (const Look& look : looks) {
    SelectModemDialog dialog;
    dialog.SetTestMode(true);
    dialog.SetTestCase(look.testCase);
    onModal = [&](HWND dlg) {
      vx::user::PumpPendingMessages();
      EXPECT_EQ(IsWindowVisible(GetDlgItem(dlg, kModemList)) != FALSE, look.listVisible) << look.file;
      if (look.testCase == kModemTestList) EXPECT_EQ(SendDlgItemMessageA(dlg, kModemList, LB_GETCOUNT, 0, 0), 2);
      const std::string dir = std::string(getenv("VX_BUILD_DIR")) + "/test-artefacts";
      std::filesystem::create_directories(dir);
      vx::gdi::SaveBitmapPng(vx::gdi::GetWindowSurfaceBitmap(reinterpret_cast<uintptr_t>(dlg)),
                             (dir + "/" + look.file).c_str());
      return IDCANCEL;
    };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
  EXPECT_EQ(fake_.Count("_FaxConfigureDevice@8"), 0) << "test mode leaves the server alone";
}

}  // namespace
}  // namespace vx::client::testing
