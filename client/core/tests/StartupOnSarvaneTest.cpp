// The start of faxdesk against the real client library and the real server program: sarvane is
// started by the library's registration from the program folder, in the test's own system root,
// with modemsim's modems in the serial-port map. The server's own profile and fax log are the
// judges beside what the user was shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "classlib/controls/WKInstanceManager.h"
#include "client/core/DataFolders.h"
#include "client/core/SelectModemDialog.h"
#include "client/core/SubmissionJournal.h"
#include "client/core/ServerLink.h"
#include "client/core/UserInformationDialog.h"
#include "client/core/VendrixFaxApp.h"
#include "client/core/tests/PtyModem.h"
#include "client/core/tests/RecordingSeams.h"
#include "client/core/tests/RootProgramFolder.h"
#include "client/sending/HostFilePath.h"
#include "platform/kernel/folder_claim.h"
#include "client/core/tests/ScriptedStart.h"
#include "client/core/tests/ServerDevices.h"
#include "server/tests/e2e/ServerOnModems.h"
#include "platform/kernel/text.h"
#include "shared/ChannelMessages.h"

// This program links the server's code for its harness, and the client library it loads carries
// its own copy of the shared record code: two copies by design, not one global defined twice.
extern "C" const char* __asan_default_options() { return "detect_odr_violation=0"; }

namespace vx::client::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// modemsim answers "ati3" with this name.
constexpr char kSimModemName[] = "www.soft-switch.org";

// Written into the server's profile before each case: a value the client never sends.
constexpr char kUntouched[] = "untouched";

HWND ServerWindow() {
  return FindWindowA(shared::channel::kServerCommClass, shared::channel::kServerCommTitle);
}

std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Serves the messages of this thread until `done` holds or `ms` pass; whether it held.
bool PumpUntil(const std::function<bool()>& done, int ms, int stepMs = 10) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
  }
  return true;
}

// A system whose object libraries cannot be started.
class AppWithoutOle : public CVendrixFaxApp {
 protected:
  BOOL InitOle() override { return FALSE; }
};

class StartupOnSarvane : public server::testing::ServerOnModems {
 protected:
  void SetUp() override {
    ServerOnModems::SetUp();
    Profile("FaxGeneral", "AutoReceive", kUntouched);
    // No port of the machine takes part: COM1 to COM8 lead nowhere unless a case maps one.
    for (int port = 1; port <= 8; ++port) MapComPort(port, "/nonexistent/com" + std::to_string(port));
    halvyn_ = LoadLibraryA("Halvyn");
    ASSERT_NE(halvyn_, nullptr);
    app_ = std::make_unique<CVendrixFaxApp>();
    app_->SetRegistryKey(kClientRegistryKey);
    vx::user::SetModalTestHook([this](const vx::user::ModalRequest& r) -> std::optional<int> {
      if (r.kind != vx::user::ModalRequest::Kind::Dialog) return std::nullopt;
      return Answer(vx::user::CurrentModalDialog());
    });
  }
  void TearDown() override {
    vx::user::SetModalTestHook(nullptr);
    app_.reset();
    AfxSetResourceHandle(nullptr);
    FreeLibrary(halvyn_);
    ServerOnModems::TearDown();
  }

  std::string Text(UINT id) {
    char text[512] = {};
    LoadStringA(halvyn_, id, text, sizeof text);
    return text;
  }
  std::string ServerSetting(const char* key) { return ServerProfile("FaxGeneral", key); }
  std::string ServerProfile(const char* section, const char* key) {
    char value[256] = {};
    GetPrivateProfileStringA(section, key, "(absent)", value, sizeof value, profile_.c_str());
    return value;
  }

  int Answer(HWND dlg) {
    if (GetDlgItem(dlg, kUserName)) ++senderAsked_;
    if (auto answer = AnswerStartDialog(dlg, answers_, &messages_)) return *answer;
    if (GetDlgItem(dlg, kModemList)) {
      if (onModemDialog) return onModemDialog(dlg);
      // The server's detection runs in real time; the dialog ends itself when it has its answer.
      // It may have it before this is asked at all (the events came in one burst as it showed),
      // so what is noted is whether the test had to cancel it.
      modemDialogCancelled_ = !PumpUntil([dlg] { return !IsWindow(dlg) || !IsWindowVisible(dlg); }, 120000);
      return modemDialogCancelled_ ? IDCANCEL : 0;
    }
    return IDOK;  // the main window
  }

  struct Outcome {
    BOOL result = FALSE;
    std::vector<std::string> messages;
    bool idle = false, foreground = false;
    int firstTime = -1;
    std::string modemName;  // the client's "Modem"/"Name": the row the user chose
    bool contacted = false;
    bool serverStaysAfterExit = false;
  };
  Outcome Start(const char* args) {
    HANDLE idle = CreateEventA(nullptr, TRUE, FALSE, kIdleEventName);
    HANDLE foreground = CreateEventA(nullptr, TRUE, FALSE, kForegroundEventName);
    app_->CommandLine = args;
    Outcome o;
    o.result = app_->InitInstance();
    if (HWND server = ServerWindow()) {
      o.contacted = true;
      DWORD pid = 0;
      GetWindowThreadProcessId(server, &pid);
      server_ = pid_t(pid);  // ended by the fixture
    }
    app_->ExitInstance();
    o.firstTime = int(app_->GetProfileInt("Settings", "FirstTime", -1));
    o.modemName = app_->GetProfileString("Modem", "Name", "").GetString();
    app_.reset();  // the library goes, and with it the registration
    if (o.contacted) {
      // A server that is to close has at most a few seconds; one that stays is still there then.
      // Looked for ten times a second: each look lists every window of the desktop.
      o.serverStaysAfterExit = !PumpUntil([] { return ServerWindow() == nullptr; }, 8000, 100);
    }
    o.messages = messages_;
    o.idle = WaitForSingleObject(idle, 0) == WAIT_OBJECT_0;
    o.foreground = WaitForSingleObject(foreground, 0) == WAIT_OBJECT_0;
    CloseHandle(idle);
    CloseHandle(foreground);
    return o;
  }
  // modemsim's modem on COM<port>, held open by this test: another program to the server and a
  // second opener to the client's probe.
  HANDLE HoldPort(int port) {
    SimModem(port);
    const std::string name = "COM" + std::to_string(port);
    HANDLE held = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(held, INVALID_HANDLE_VALUE);
    return held;
  }
  // modemsim on COM<port>, in place of the entry that led nowhere (its link must be the one found).
  void SimModem(int port) {
    fs::remove(vx::test::Root() + "/machine/serial/COM" + std::to_string(port));
    Modem(port, {});
  }
  void NotFirstRun() { app_->WriteProfileInt("Settings", "FirstTime", 0); }
  // The client registered with the server it started, as a start after the first does; the
  // server is ended by the fixture. Whether it started.
  bool RegisterAfterFirstRun() {
    AfxSetResourceHandle(halvyn_);
    NotFirstRun();
    app_->RegisterWithFaxServer();
    HWND server = ServerWindow();
    if (!server) return false;
    DWORD pid = 0;
    GetWindowThreadProcessId(server, &pid);
    server_ = pid_t(pid);
    return true;
  }

  HMODULE halvyn_ = nullptr;
  std::unique_ptr<CVendrixFaxApp> app_;
  RecordingSeams seams_;
  Answers answers_;
  std::vector<std::string> messages_;
  bool modemDialogCancelled_ = false;
  int senderAsked_ = 0;  // how often the sender dialog was shown
  // Drives the modem dialog instead of waiting for it to end itself.
  std::function<int(HWND)> onModemDialog;
};

// --- outcomes -------------------------------------------------------------------------------------

struct OutcomeCase {
  const char* name;
  const char* args;
  bool firstRun;
  bool otherInstance;
  bool smallScreen;
  bool modem;      // modemsim's modem on COM2 for the first run's detection
  bool held;       // modemsim's modem on COM3, held open by another program
  bool oleFails;   // the object libraries cannot be started
  int exclusive;   // "Modem"/"Exclusive"
  Answers answers;
  // expected
  BOOL result;
  std::vector<UINT> messages;
  bool idle;
  bool foreground;
  int firstTime;
  const char* autoReceive;  // in the server's profile afterwards
  bool contacted;
  bool serverStays;
};

void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class OutcomesOnSarvane : public StartupOnSarvane, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(OutcomesOnSarvane, ArgumentsAndStateGiveTheOutcome) {
  const OutcomeCase& c = GetParam();
  if (c.oleFails) {
    app_ = std::make_unique<AppWithoutOle>();
    app_->SetRegistryKey(kClientRegistryKey);
  }
  if (!c.firstRun) NotFirstRun();
  app_->WriteProfileInt("Modem", "Exclusive", c.exclusive);
  std::unique_ptr<CWKInstanceManager> other;
  if (c.otherInstance) other = std::make_unique<CWKInstanceManager>("Halvyn");
  vx::user::SetScreenSizeForTesting(c.smallScreen ? 640 : 1024, c.smallScreen ? 480 : 768);
  if (c.modem) SimModem(2);
  HANDLE held = INVALID_HANDLE_VALUE;
  if (c.held) held = HoldPort(3);
  answers_ = c.answers;

  const Outcome o = Start(c.args);
  EXPECT_EQ(o.result, c.result);
  std::vector<std::string> expected;
  for (UINT id : c.messages) expected.push_back(Text(id));
  EXPECT_EQ(o.messages, expected);
  EXPECT_EQ(o.idle, c.idle);
  EXPECT_EQ(o.foreground, c.foreground);
  EXPECT_EQ(o.firstTime, c.firstTime);
  EXPECT_EQ(ServerSetting("AutoReceive"), c.autoReceive);
  EXPECT_EQ(o.contacted, c.contacted);
  EXPECT_EQ(o.serverStaysAfterExit, c.serverStays);
  if (c.modem) {
    // Only the dialog's own OK names the chosen row; the test never presses OK.
    EXPECT_FALSE(modemDialogCancelled_) << "the modem dialog ends itself once detection is done";
    EXPECT_NE(o.modemName, "") << "the modem dialog chose the modem";
  }
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutcomesOnSarvane,
    ::testing::Values(
        OutcomeCase{"OleFailsFromMonitor", "InvokeAppFromPrnMon", false, false, false, false, false, true, 0, {}, FALSE,
                    {32774}, true, false, 0, kUntouched, false, false},
        OutcomeCase{"RegServer", "/RegServer", false, false, false, false, false, false, 0, {}, FALSE, {}, false, false,
                    0, kUntouched, false, false},
        OutcomeCase{"ForegroundWithoutWindow", "InvokeForeGround", false, false, false, false, false, false, 0, {},
                    FALSE, {}, false, true, 0, kUntouched, false, false},
        OutcomeCase{"DialogRun", "dlg 131", false, false, false, false, false, false, 0, {}, FALSE, {}, false, false, 0,
                    "off", true, false},
        OutcomeCase{"SecondInstanceFromMonitor", "InvokeAppFromPrnMon", false, true, false, false, false, false, 0, {},
                    FALSE, {57363}, true, false, 0, kUntouched, false, false},
        OutcomeCase{"DisplayDeclinedFromMonitor", "InvokeAppFromPrnMon", false, false, true, false, false, false, 0,
                    {IDCANCEL, IDOK}, FALSE, {}, true, false, 0, "off", true, false},
        OutcomeCase{"NormalFromMonitor", "InvokeAppFromPrnMon", false, false, false, false, false, false, 0, {}, TRUE,
                    {}, true, false, 0, "on", true, false},
        OutcomeCase{"NormalWithExclusiveModemKeepsTheServer", "", false, false, false, false, false, false, 1, {}, TRUE,
                    {}, false, false, 0, "on", true, true},
        OutcomeCase{"FirstRunSenderDeclined", "", true, false, false, false, false, false, 0, {IDOK, IDCANCEL}, FALSE,
                    {}, false, false, -1, "off", true, false},
        OutcomeCase{"FirstRunNoModemFromMonitor", "InvokeAppFromPrnMon", true, false, false, false, false, false, 0, {},
                    FALSE, {32878}, true, false, -1, "off", true, false},
        OutcomeCase{"FirstRunWithAModem", "", true, false, false, true, false, false, 0, {}, TRUE, {}, false, false, 0,
                    "on", true, false},
        OutcomeCase{"FirstRunWithTheOnlyPortHeld", "", true, false, false, false, true, false, 0, {}, FALSE, {57364},
                    false, false, -1, "off", true, false}),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

// A server that waits for calls on its modems (auto-receive on, a receive session holding each
// port) at the first run: the ports are let go for the choice, so each modem is asked its name
// and none is taken for another program's; the chosen one sends and receives again afterwards.
class FirstRunBesideWaitingServer : public StartupOnSarvane, public ::testing::WithParamInterface<std::vector<int>> {};

TEST_P(FirstRunBesideWaitingServer, ListsTheModemsByNameAndReceivesOnTheChosenOne) {
  const std::vector<int> ports = GetParam();
  Profile("FaxGeneral", "AutoReceive", "ON");
  // The modem is the client's alone: the server stays after the client's exit, for the check below.
  app_->WriteProfileInt("Modem", "Exclusive", 1);
  for (int port : ports) {
    SendPort(port);
    Profile(("Port" + std::to_string(port)).c_str(), "Receive", "1");
    SimModem(port);
  }
  std::vector<std::string> rows;
  onModemDialog = [&](HWND dlg) {
    HWND list = GetDlgItem(dlg, kModemList);
    // One modem: the dialog ends itself; two: the user takes the first row.
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(dlg) || !IsWindowVisible(dlg) ||
                                       (IsWindowVisible(list) && SendMessageA(list, LB_GETCOUNT, 0, 0) == 2); },
                          120000))
        << Transcript();
    if (IsWindow(dlg) && IsWindowVisible(dlg)) {
      for (int i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
        char row[128] = {};
        SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(row));
        rows.push_back(row);
      }
      SendMessageA(list, LB_SETCURSEL, 0, 0);
      SendMessageA(GetDlgItem(dlg, IDOK), BM_CLICK, 0, 0);
    }
    return 0;
  };
  const Outcome o = Start("");
  EXPECT_TRUE(o.result) << Transcript();
  EXPECT_EQ(o.messages, std::vector<std::string>{}) << "no port was taken for another program's\n" << Transcript();
  const std::string row2 = std::string(kSimModemName) + " (COM2)";
  EXPECT_EQ(o.modemName, row2);
  if (ports.size() == 2) EXPECT_EQ(rows, (std::vector<std::string>{row2, std::string(kSimModemName) + " (COM5)"}));
  EXPECT_EQ(ServerProfile("Port2", "Send"), "1");
  EXPECT_EQ(ServerProfile("Port2", "Receive"), "1") << "the chosen modem answers calls again";
  EXPECT_EQ(ServerProfile("Port2", "Init"), "AT&FE0V1&C1&D2S0=0M1");
  EXPECT_EQ(ServerProfile("Port5", "Send"), "(absent)") << "no other device is left";
  EXPECT_EQ(ServerSetting("AutoReceive"), "on");
  // The only device left is the chosen one, and a receive waits for calls on it again.
  EXPECT_TRUE(PumpUntil(
      [] {
        const long flags = server::testing::JsonNumber(server::testing::Tolvexctl({"devices"}), "flags");
        return flags > 0 && (flags & (shared::kDeviceReceiveEnabled | shared::kDeviceBusyReceiving)) ==
                                (shared::kDeviceReceiveEnabled | shared::kDeviceBusyReceiving);
      },
      20000))
      << server::testing::Tolvexctl({"devices"}) << Transcript();
}

INSTANTIATE_TEST_SUITE_P(Modems, FirstRunBesideWaitingServer,
                         ::testing::Values(std::vector<int>{2}, std::vector<int>{2, 5}),
                         [](const ::testing::TestParamInfo<std::vector<int>>& info) {
                           return info.param.size() == 1 ? std::string("OneModem") : std::string("TwoModems");
                         });

// --- the modem choice ----------------------------------------------------------------------------


class ModemChoiceOnSarvane : public StartupOnSarvane {
 protected:
  void SetUp() override {
    StartupOnSarvane::SetUp();
    ASSERT_TRUE(RegisterAfterFirstRun());
  }
  std::string Init(int port) {
    const auto devices = ServerDevices();
    return devices.count(port) ? devices.at(port).InitText() : "(no device)";
  }
};

TEST_F(ModemChoiceOnSarvane, OneModemWithoutAlwaysShowClosesItselfWithOk) {
  SimModem(2);
  SelectModemDialog dialog;
  dialog.Subscribe();
  dialog.RequestDetection();
  dialog.SetAlwaysShow(FALSE);
  EXPECT_EQ(dialog.DoModal(), IDOK) << Transcript();
  EXPECT_FALSE(modemDialogCancelled_) << "the dialog ended itself";
  EXPECT_EQ(dialog.GetSelectedModemName(), kSimModemName);
  EXPECT_EQ(Init(2), "AT&FE0V1&C1&D2S0=0M1");
  EXPECT_NE(ServerDeviceFlags(2) & 0x03, 0) << "the chosen device sends or receives";
  EXPECT_TRUE(messages_.empty());
}

TEST_F(ModemChoiceOnSarvane, TwoModemsAreListedByNameAndOkRemovesTheOther) {
  SimModem(2);
  SimModem(5);
  SelectModemDialog dialog;
  dialog.Subscribe();
  dialog.RequestDetection();
  std::vector<std::string> rows;
  onModemDialog = [&](HWND dlg) {
    HWND list = GetDlgItem(dlg, kModemList);
    // Both ports are probed before the list shows; then it holds both, by name.
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(list) && SendMessageA(list, LB_GETCOUNT, 0, 0) == 2; }, 120000));
    for (int i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
      char row[128] = {};
      SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(row));
      rows.push_back(row);
    }
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    SendMessageA(GetDlgItem(dlg, IDOK), BM_CLICK, 0, 0);
    return 0;
  };
  EXPECT_EQ(dialog.DoModal(), IDOK) << Transcript();
  EXPECT_EQ(rows, (std::vector<std::string>{std::string(kSimModemName) + " (COM2)", std::string(kSimModemName) + " (COM5)"}));
  EXPECT_EQ(Init(2), "AT&FE0V1&C1&D2S0=0M1");
  EXPECT_EQ(ServerDeviceFlags(5), -1) << "the other device is removed on the server";
}

// A client too busy to take the server's reports in time is let go by the server and joins again;
// the end of the detection it missed is asked for again, and the choice still ends with the modem.
TEST_F(ModemChoiceOnSarvane, AChoiceTheServerLetGoDuringTheDetectionAsksAgain) {
  SimModem(2);
  SelectModemDialog dialog;
  dialog.Subscribe();
  dialog.RequestDetection();
  dialog.SetAlwaysShow(FALSE);
  // Nothing is served for longer than the server waits on a client: the detection's reports go
  // unread and the server drops this client.
  std::this_thread::sleep_for(std::chrono::seconds(5));
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_FALSE(modemDialogCancelled_) << "the dialog waited for a list end that never came";
  EXPECT_EQ(dialog.GetSelectedModemName(), kSimModemName);
  EXPECT_EQ(Init(2), "AT&FE0V1&C1&D2S0=0M1");
}

// A modem the server has on its list but that does not answer "ati3" keeps its device on the
// server, under the name that says it is unknown.
TEST_F(StartupOnSarvane, ASilentModemStaysConfiguredOnTheServer) {
  Profile("Port4", "Send", "1");
  Profile("Port4", "Class1", "1");
  PtyModem silent(4, "");
  ASSERT_TRUE(RegisterAfterFirstRun());
  ASSERT_GT(ServerDeviceFlags(4), 0) << Transcript();

  // As a first run asks: the server's devices first, then detection on the other ports.
  SelectModemDialog dialog;
  dialog.Subscribe();
  EXPECT_FALSE(dialog.IsModemInUse());
  dialog.RequestDetection();
  dialog.SetAlwaysShow(FALSE);
  EXPECT_EQ(dialog.DoModal(), IDOK) << Transcript();
  EXPECT_EQ(dialog.GetDeviceCount(), 1);
  EXPECT_EQ(dialog.GetSelectedModemName(), Text(32942));
  EXPECT_GT(ServerDeviceFlags(4), 0) << "the device stays on the server";
  EXPECT_TRUE(messages_.empty());
}

// The chosen modem goes to the server as chosen, even when the settings cannot be written: read
// back from settings that are not there, the port would stay idle, neither sending nor receiving.
TEST_F(StartupOnSarvane, AChoiceWhoseSettingsCannotBeWrittenStillLeavesTheModemSendingAndReceiving) {
  SendPort(4);
  Profile("Port4", "Receive", "1");
  PtyModem silent(4, "");
  ASSERT_TRUE(RegisterAfterFirstRun());
  ASSERT_EQ(ServerDeviceFlags(4) & 0x03, 0x03) << Transcript();
  WriteFileText(vx::test::Root() + "/user/registry.txt", "");  // every write of a setting fails now

  SelectModemDialog dialog;
  dialog.Subscribe();
  EXPECT_FALSE(dialog.IsModemInUse());
  EXPECT_EQ(ServerDeviceFlags(4) & 0x03, 0) << "idle while the user chooses";
  dialog.RequestDetection();
  dialog.SetAlwaysShow(FALSE);
  EXPECT_EQ(dialog.DoModal(), IDOK) << Transcript();
  EXPECT_EQ(ServerDeviceFlags(4) & 0x03, 0x03) << Transcript();
  EXPECT_EQ(ServerProfile("Port4", "Send"), "1");
  EXPECT_EQ(ServerProfile("Port4", "Receive"), "1");
}

// A choice cancelled leaves each port it made idle as the server had it.
TEST_F(StartupOnSarvane, ACancelledChoiceGivesThePortsItMadeIdleTheirFlagsBack) {
  SendPort(4);
  Profile("Port4", "Receive", "1");
  PtyModem silent(4, "");
  ASSERT_TRUE(RegisterAfterFirstRun());
  const int flags = ServerDeviceFlags(4);
  ASSERT_EQ(flags & 0x03, 0x03) << Transcript();

  SelectModemDialog dialog;
  dialog.Subscribe();
  EXPECT_FALSE(dialog.IsModemInUse());
  EXPECT_EQ(ServerDeviceFlags(4) & 0x03, 0) << "idle while the user chooses";
  dialog.RequestDetection();
  onModemDialog = [&](HWND dlg) {
    HWND list = GetDlgItem(dlg, kModemList);
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(list) && SendMessageA(list, LB_GETCOUNT, 0, 0) == 1; }, 120000));
    SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);  // Escape
    return 0;
  };
  EXPECT_EQ(dialog.DoModal(), IDCANCEL) << Transcript();
  EXPECT_EQ(ServerDeviceFlags(4), flags) << Transcript();
  EXPECT_EQ(ServerProfile("Port4", "Send"), "1");
  EXPECT_EQ(ServerProfile("Port4", "Receive"), "1");
}

// --- a damaged settings file ----------------------------------------------------------------------

// A user set up before (a modem on COM2 that sends and waits for calls), whose settings file is
// then damaged. However it is damaged, the start says so, keeps the damaged file, stores what it
// asks, and leaves the server's modem sending and receiving; the next start asks nothing again.
struct DamageCase {
  const char* name;
  std::string (*damage)(const std::string& hive);
  bool setAside;  // the file is no settings file at all: it is put aside and new settings started
  bool asks;      // the first start's questions come again (the settings that said no are gone)
  const char* stays = "";  // the damaged text a readable file keeps
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

std::string Utf16WithMark(const std::string& text) {
  std::string out = "\xff\xfe";
  for (char16_t unit : vx::kernel::Utf8ToUtf16(text)) {
    out += char(unit & 0xff);
    out += char(unit >> 8);
  }
  return out;
}

class DamagedSettingsOnSarvane : public StartupOnSarvane, public ::testing::WithParamInterface<DamageCase> {
 protected:
  // What the server keeps for the modem, in its own profile (it writes a port's flags there with
  // each change, and a server that closed after the start has them there still).
  std::string Enables() { return "send " + ServerProfile("Port2", "Send") + ", receive " + ServerProfile("Port2", "Receive"); }
};

TEST_P(DamagedSettingsOnSarvane, TheUserIsToldTheFileIsKeptAndTheNextStartAsksNothing) {
  const DamageCase& c = GetParam();
  Profile("FaxGeneral", "AutoReceive", "ON");
  SendPort(2);
  Profile("Port2", "Receive", "1");
  SimModem(2);
  NotFirstRun();
  app_->WriteProfileInt("Modem", "Port", 2);
  app_->WriteProfileInt("Modem", "wFlags", shared::kDeviceSendEnabled | shared::kDeviceReceiveEnabled);
  app_->WriteProfileString("UserInformation", "Name", "Ann Example");
  ASSERT_TRUE(RegisterAfterFirstRun());
  ASSERT_EQ(Enables(), "send 1, receive 1");
  app_.reset();  // the application object is one at a time
  app_ = std::make_unique<CVendrixFaxApp>();
  app_->SetRegistryKey(kClientRegistryKey);
  const std::string hive = vx::test::Root() + "/user/registry.txt";
  const std::string damaged = c.damage(ReadFileText(hive));
  WriteFileText(hive, damaged);

  const Outcome first = Start("");
  EXPECT_TRUE(first.result) << Transcript();
  ASSERT_EQ(first.messages.size(), 1u) << Transcript();
  const std::string& told = first.messages[0];
  if (c.setAside) {
    const std::string kept = vx::test::Root() + "/user/registry.damaged.txt";
    EXPECT_EQ(told.rfind(Text(33100).substr(0, Text(33100).find('%')), 0), 0u) << told;
    EXPECT_NE(told.find(kept), std::string::npos) << "the kept copy is named: " << told;
    EXPECT_EQ(ReadFileText(kept), damaged) << "kept byte for byte";
  } else {
    EXPECT_EQ(told.rfind(Text(33102).substr(0, Text(33102).find('%')), 0), 0u) << told;
    EXPECT_NE(ReadFileText(hive).find(c.stays), std::string::npos) << "the damaged line stays in the file";
  }
  EXPECT_EQ(senderAsked_, c.asks ? 1 : 0);
  EXPECT_EQ(first.firstTime, 0) << "the answers are stored";
  EXPECT_EQ(Enables(), "send 1, receive 1") << "the server's modem sends and receives as before\n" << Transcript();

  // The next start reads what the first stored.
  senderAsked_ = 0;
  messages_.clear();
  app_ = std::make_unique<CVendrixFaxApp>();
  app_->SetRegistryKey(kClientRegistryKey);
  const Outcome second = Start("");
  EXPECT_TRUE(second.result) << Transcript();
  EXPECT_EQ(senderAsked_, 0) << "nothing is asked again";
  // A line that cannot be read is named at every start until it is mended; a file put aside is
  // told of once.
  EXPECT_EQ(second.messages.size(), c.setAside ? 0u : 1u);
  EXPECT_EQ(Enables(), "send 1, receive 1") << Transcript();
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedSettingsOnSarvane,
    ::testing::Values(
        DamageCase{"empty", [](const std::string&) { return std::string(); }, true, true},
        DamageCase{"cut_in_its_first_line", [](const std::string& hive) { return hive.substr(0, 3); }, true, true},
        DamageCase{"utf16", [](const std::string& hive) { return Utf16WithMark(hive); }, true, true},
        // Cut inside the line that says the first start is done: it and all after it are gone.
        DamageCase{"cut_in_a_later_line",
                   [](const std::string& hive) { return hive.substr(0, hive.find("\"FirstTime\"") + 15); }, false,
                   true, "\"FirstTime\"=dwo"},
        DamageCase{"a_garbage_line",
                   [](const std::string& hive) {
                     std::string text = hive;
                     text.insert(text.find("\"FirstTime\""), "this line is garbage\n");
                     return text;
                   },
                   false, false, "this line is garbage\n"}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// A modem choice cancelled before any device was stored sends the server nothing, and refuses
// nothing either.
TEST_F(StartupOnSarvane, NoStoredDeviceIsNoDeviceChangeOnTheServer) {
  Profile("Port4", "Send", "1");
  Profile("Port4", "Class1", "1");
  PtyModem silent(4, "");
  ASSERT_TRUE(RegisterAfterFirstRun());
  const int flags = ServerDeviceFlags(4);
  ASSERT_GT(flags, 0) << Transcript();

  SelectModemDialog dialog;
  EXPECT_TRUE(dialog.ConfigureFaxDevice());
  EXPECT_EQ(ServerDeviceFlags(4), flags);
  EXPECT_EQ(ServerDevices().size(), 1u);
  EXPECT_EQ(ServerProfile("Port4", "Send"), "1");
}

// --- a submission left half done --------------------------------------------------------------------

// A client stopped in the middle of a submission (its note of the submission never ended): the
// next start tells the user which fax was not queued for whom, once.
TEST_F(StartupOnSarvane, ASubmissionLeftHalfDoneIsToldAtTheNextStart) {
  NotFirstRun();
  AfxSetResourceHandle(halvyn_);
  // Made and never ended, as by a client that died: its note stays in the settings.
  alignas(SubmissionJournal) unsigned char stopped[sizeof(SubmissionJournal)];
  new (stopped) SubmissionJournal("letter.odt", {{"Ann Example", "555 0101"}, {"Bob Example", "555 0102"}});

  const Outcome first = Start("");
  EXPECT_TRUE(first.result) << Transcript();
  ASSERT_EQ(first.messages.size(), 1u);
  EXPECT_NE(first.messages[0].find("letter.odt"), std::string::npos) << first.messages[0];
  EXPECT_NE(first.messages[0].find("Ann Example (555 0101), Bob Example (555 0102)"), std::string::npos)
      << first.messages[0];

  messages_.clear();
  app_ = std::make_unique<CVendrixFaxApp>();
  app_->SetRegistryKey(kClientRegistryKey);
  EXPECT_EQ(Start("").messages, std::vector<std::string>{}) << "told twice";
}

// --- left-over files --------------------------------------------------------------------------------

// What a client killed mid-submission leaves: files in the working folders, written an hour
// before the next start, besides a job's fax file and what the logo settings and the user's
// templates name, a file written after the start, and a received fax. The start removes the old
// files no job or setting names and keeps the rest.
class LeftOversOnSarvane : public StartupOnSarvane {
 protected:
  std::string job;
  std::vector<std::string> gone, kept;
  std::string fresh;

  void WriteLeftOvers() {
    ASSERT_TRUE(PrepareDataFolders());
    ASSERT_TRUE(DataRootUnderTestRoot());
    CreateDirectoryA(GetDataRootFolder(), nullptr);
    CreateDataFolders();
    const auto host = [](const CString& folder, const char* name) {
      std::string path = (folder + name).GetString();
      std::replace(path.begin(), path.end(), '\\', '/');
      return path;
    };
    job = host(GetSendingFolder(), "1700_1.txf");
    fs::copy_file(PageFile("page.tif", 100, 1), job);
    gone = {host(GetSendingFolder(), "1701_2.txf"),    host(GetPrinterFolder(), "1702_3.tif"),
            host(GetColorFolder(), "1703_4.jpg"),      host(GetImagingWorkFolder(), "1704_5.tif"),
            host(GetScannedFolder(), "1705_6.tif"),    host(GetCoverPagesFolder(), "1706_7.qvc"),
            host(GetCoverPagesFolder(), "1707_8.tif"), host(GetSendingFolder(), "1708_9.part-1")};
    kept = {host(GetCoverPagesFolder(), "saved.tif"), host(GetCoverPagesFolder(), "custom.tif"),
            host(GetCoverPagesFolder(), "Mine.pg"), host(GetReceivedFolder(), "old.tif")};
    for (const std::string& path : gone) std::ofstream(path) << "left over";
    for (const std::string& path : kept)
      if (!fs::exists(path)) std::ofstream(path) << "named";
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& list : {gone, kept, std::vector<std::string>{job}})
      for (const std::string& path : list) fs::last_write_time(path, hourAgo);
    fresh = host(GetSendingFolder(), "1709_10.txf");
    std::ofstream(fresh) << "written since the start";
  }

  void StartAndCheck() {
    NotFirstRun();
    app_->WriteProfileString("Sending", "Logo", GetCoverPagesFolder() + "saved.tif");
    ASSERT_TRUE(Start("").result) << Transcript();
    for (const std::string& path : gone) EXPECT_FALSE(fs::exists(path)) << path;
    for (const std::string& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::exists(fresh));
  }
};

TEST_F(LeftOversOnSarvane, AStartRemovesOldFilesThatNoJobOrSettingNames) {
  ASSERT_NO_FATAL_FAILURE(WriteLeftOvers());
  kept.push_back(job);
  ASSERT_TRUE(StartServer()) << Transcript();
  ASSERT_GT(Schedule(job), 0);
  ASSERT_EQ(CloseServer(), 0);
  StartAndCheck();
}

// A log that holds no job yet (the client was killed in its first submission) names no file: the
// fax file goes with the rest.
TEST_F(LeftOversOnSarvane, AStartWithNoJobInTheLogRemovesEveryOldWorkingFile) {
  ASSERT_NO_FATAL_FAILURE(WriteLeftOvers());
  gone.push_back(job);
  ASSERT_TRUE(StartServer()) << Transcript();
  ASSERT_EQ(CloseServer(), 0);
  ASSERT_TRUE(fs::exists(data_ + "/faxlog32.dbf"));
  StartAndCheck();
}

// A print job writing its pages into the printer folder claims the folder until the client has
// taken them: a start meanwhile (the monitor starts one for the job) leaves the folder alone and
// sweeps the others as ever.
TEST_F(LeftOversOnSarvane, AStartLeavesThePrinterFolderAloneWhileAPrintJobClaimsIt) {
  ASSERT_NO_FATAL_FAILURE(WriteLeftOvers());
  gone.push_back(job);
  const auto printed = std::find_if(gone.begin(), gone.end(), [](const std::string& path) {
    return path.find("/printer/") != std::string::npos;
  });
  ASSERT_NE(printed, gone.end());
  kept.push_back(*printed);
  vx::kernel::FolderClaim claim(fs::path(*printed).parent_path().string());
  ASSERT_TRUE(claim.held());
  gone.erase(printed);
  ASSERT_TRUE(StartServer()) << Transcript();
  ASSERT_EQ(CloseServer(), 0);
  StartAndCheck();
}

// --- the push ---------------------------------------------------------------------------------------

// The seven settings land in the server's own profile; a Japanese system names the banner font in
// its own code page.
TEST_F(StartupOnSarvane, TheServersProfileHoldsThePushedSettings) {
  struct Row {
    LANGID language;
    const char* font;
  } rows[] = {{0x0409, "Courier New"},
              {0x0411, "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.language);
    vx::kernel::SetLanguageForTesting(row.language);
    if (!app_) {
      app_ = std::make_unique<CVendrixFaxApp>();
      app_->SetRegistryKey(kClientRegistryKey);
    }
    NotFirstRun();
    app_->WriteProfileInt("Modem", "Exclusive", 1);
    app_->WriteProfileString("UserInformation", "FaxId", "+49 30 123");
    app_->WriteProfileInt("Receiving", "Rings", 4);
    Profile("FaxGeneral", "AutoShutDown", "on");
    Profile("FaxGeneral", "BannerFont", "Arial");
    ASSERT_TRUE(Start("").result);
    ASSERT_TRUE(PrepareDataFolders());
    ASSERT_TRUE(DataRootUnderTestRoot());
    std::string received = GetReceivedFolder().GetString();
    EXPECT_EQ(ServerSetting("AutoReceive"), "on");
    EXPECT_EQ(ServerSetting("AutoShutDown"), "off");
    EXPECT_EQ(ServerSetting("ReceivePath"), received);
    EXPECT_EQ(ServerSetting("BannerFont"), row.font);
    EXPECT_EQ(ServerSetting("BannerSize"), "33");
    EXPECT_EQ(ServerSetting("ReceiveID"), "+49 30 123");
    EXPECT_EQ(ServerSetting("RingCount"), "4");
    StopServer(SIGKILL);
  }
  vx::kernel::SetLanguageForTesting(0);
}

// --- first run ---------------------------------------------------------------------------------------

// A server that has logged a job and is closed: the first run finds its table in the client's data
// root and leaves it, with its rows, to the server.
TEST_F(StartupOnSarvane, FirstRunKeepsTheLogOfAServerThatLoggedJobs) {
  ASSERT_TRUE(StartServer()) << Transcript();
  const long id = Schedule(PageFile("page.tif", 100, 1));
  ASSERT_GT(id, 0);
  ASSERT_EQ(CloseServer(), 0);
  ASSERT_TRUE(PrepareDataFolders());
  ASSERT_TRUE(DataRootUnderTestRoot());
  const std::string table = data_ + "/" + server::kFaxLogName;
  ASSERT_TRUE(fs::exists(table));
  EXPECT_TRUE(fs::equivalent(table, HostFilePath(GetDataRootFolder()) + "/" + server::kFaxLogName))
      << "the server logs into the client's data root";

  answers_ = {};
  SimModem(2);
  const Outcome o = Start("");
  EXPECT_TRUE(o.result);
  bool ok = false;
  const auto rows = LogRows(&ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("ID"), std::to_string(id));
}

}  // namespace
}  // namespace vx::client::testing
