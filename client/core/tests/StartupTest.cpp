// The start of faxdesk against the recording stand-in of the server's library: each case a fresh
// system root, the modal windows answered by a script, the seams recorded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>
#include <cstring>

#include "classlib/controls/WKInstanceManager.h"
#include "client/core/DataFolders.h"
#include "client/core/EventSounds.h"
#include "client/core/SelectModemDialog.h"
#include "client/core/ServerLink.h"
#include "client/core/UserInformationDialog.h"
#include "client/core/VendrixFaxApp.h"
#include "client/core/VendrixMessageBox.h"
#include "client/core/tests/FakeServerLibrary.h"
#include "client/core/tests/PtyModem.h"
#include "client/core/ClientSeams.h"
#include "client/core/tests/RecordingSeams.h"
#include "client/core/tests/RootProgramFolder.h"
#include "client/sending/HostFilePath.h"
#include "client/sending/StockTemplates.h"
#include "client/core/tests/ScriptedStart.h"
#include "platform/registry/registry.h"
#include "shared/DeviceRecord.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {
namespace {

namespace fs = std::filesystem;

// What a start did.
struct Outcome {
  BOOL result = FALSE;
  std::vector<std::string> messages;  // texts of the message boxes, in order
  bool idleEventSet = false;
  bool foregroundEventSet = false;
  int firstTime = -1;             // "Settings"/"FirstTime" afterwards; -1 absent
  std::string autoReceive;        // the last "AutoReceive" sent to the server
  bool serverContacted = false;
  std::vector<std::string> seams;
};

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VX_MODULE_PATH", (FakeServerLibrary::Folder() + ":" + modulePath_).c_str(), 1);
    halvyn_ = LoadLibraryA("Halvyn");
    ASSERT_NE(halvyn_, nullptr);
    for (int port = 1; port <= 21; ++port) MapComPort(port, "/nonexistent/com" + std::to_string(port));
    fake_.answers["_FaxEnumDevices@4"] = 1;
    fake_.answers["_FaxAddDevice@8"] = 1;
    fake_.answers["_FaxConfigureDevice@8"] = 1;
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
    FreeLibrary(halvyn_);
  }
  // A text of the resource library (the application frees its own handle at exit).
  std::string Text(UINT id) {
    char text[512] = {};
    LoadStringA(halvyn_, id, text, sizeof text);
    return text;
  }

  int Answer(HWND dlg) {
    if (auto answer = AnswerStartDialog(dlg, answers_, &messages_)) return *answer;
    if (GetDlgItem(dlg, kModemList)) {
      if (answers_.modems) {
        shared::DeviceRecord r;
        r.SetPort(2);
        r.SetFlags(shared::kDeviceSendEnabled | shared::kDeviceReceiveEnabled);
        app_->GetEventHandler().SendMessage(WM_FAXSERVER_NOTIFY, 6, reinterpret_cast<LPARAM>(r.Data()));
      }
      app_->GetEventHandler().SendMessage(WM_FAXSERVER_NOTIFY, 8, 0);
      return IDOK;
    }
    return IDOK;  // the main window
  }

  Outcome Start(const char* args) {
    HANDLE idle = CreateEventA(nullptr, TRUE, FALSE, kIdleEventName);
    HANDLE foreground = CreateEventA(nullptr, TRUE, FALSE, kForegroundEventName);
    app_->CommandLine = args;
    Outcome o;
    o.result = app_->InitInstance();
    app_->ExitInstance();
    o.messages = messages_;
    o.idleEventSet = WaitForSingleObject(idle, 0) == WAIT_OBJECT_0;
    o.foregroundEventSet = WaitForSingleObject(foreground, 0) == WAIT_OBJECT_0;
    CloseHandle(idle);
    CloseHandle(foreground);
    o.firstTime = int(app_->GetProfileInt("Settings", "FirstTime", -1));
    for (const FakeCall& c : fake_.Calls())
      if (c.name == "_FaxSetConfig@12" && c.texts.size() == 2 && c.texts[0] == "AutoReceive") o.autoReceive = c.texts[1];
    o.serverContacted = !fake_.Calls().empty();
    o.seams = seams_.calls;
    return o;
  }
  void NotFirstRun() { app_->WriteProfileInt("Settings", "FirstTime", 0); }
  std::vector<std::pair<std::string, std::string>> PushedSettings() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const FakeCall& c : fake_.Calls())
      if (c.name == "_FaxSetConfig@12" && c.texts.size() == 2) out.emplace_back(c.texts[0], c.texts[1]);
    return out;
  }

  // The program's own modules stay reachable behind the stand-in library.
  const std::string modulePath_ = getenv("VX_MODULE_PATH") ? getenv("VX_MODULE_PATH") : "";
  FakeServerLibrary fake_;
  RecordingSeams seams_;
  std::unique_ptr<CVendrixFaxApp> app_;
  HMODULE halvyn_ = nullptr;
  Answers answers_;
  std::vector<std::string> messages_;
};

// --- outcomes -------------------------------------------------------------------------------------

struct OutcomeCase {
  const char* name;
  const char* args;
  bool firstRun;
  bool otherInstance;
  bool smallScreen;
  Answers answers;
  // expected
  BOOL result;
  std::vector<UINT> messages;
  bool idle;
  bool foreground;
  int firstTime;
  const char* autoReceive;
  bool contacted;
  std::vector<std::string> seams;
};

void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class Outcomes : public Startup, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(Outcomes, ArgumentsAndStateGiveTheOutcome) {
  const OutcomeCase& c = GetParam();
  if (!c.firstRun) NotFirstRun();
  std::unique_ptr<CWKInstanceManager> other;
  if (c.otherInstance) other = std::make_unique<CWKInstanceManager>("Halvyn");
  vx::user::SetScreenSizeForTesting(c.smallScreen ? 640 : 1024, c.smallScreen ? 480 : 768);
  answers_ = c.answers;
  std::unique_ptr<PtyModem> modem;
  if (c.answers.modems) modem = std::make_unique<PtyModem>(2, "Class 1 Fax Modem");

  const Outcome o = Start(c.args);
  EXPECT_EQ(o.result, c.result);
  std::vector<std::string> expected;
  for (UINT id : c.messages) expected.push_back(Text(id));
  EXPECT_EQ(o.messages, expected);
  EXPECT_EQ(o.idleEventSet, c.idle);
  EXPECT_EQ(o.foregroundEventSet, c.foreground);
  EXPECT_EQ(o.firstTime, c.firstTime);
  EXPECT_EQ(o.autoReceive, c.autoReceive);
  EXPECT_EQ(o.serverContacted, c.contacted);
  EXPECT_EQ(o.seams, c.seams);
}

const std::vector<std::string> kNormalSeams = {"printer repair", "main window"};
const std::vector<std::string> kFirstRunSeams = {"cover page standard.pg", "cover page simple.pg",
                                                 "cover page cnfdentl.pg", "cover page urgent.pg", "printer repair",
                                                 "main window"};

INSTANTIATE_TEST_SUITE_P(
    Table, Outcomes,
    ::testing::Values(
        OutcomeCase{"RegServerAnyCase", "/rEgSeRvEr", false, false, false, {}, FALSE, {}, false, false, 0, "", false, {}},
        OutcomeCase{"UnregServer", "/UNREGSERVER dlg 100", false, false, false, {}, FALSE, {}, false, false, 0, "", false, {}},
        OutcomeCase{"ForegroundWithoutWindow", "InvokeForeGround", false, false, false, {}, FALSE, {}, false, true, 0, "",
                    false, {}},
        OutcomeCase{"DialogRun", "dlg 131", false, false, false, {}, FALSE, {}, false, false, 0, "off", true,
                    {"dialog 131"}},
        OutcomeCase{"DialogWordIsCaseSensitive", "DLG 131", false, false, false, {}, TRUE, {}, false, false, 0, "on", true,
                    kNormalSeams},
        OutcomeCase{"DialogWithoutNumberIsIgnored", "dlg", false, false, false, {}, TRUE, {}, false, false, 0, "on", true,
                    kNormalSeams},
        OutcomeCase{"SecondInstance", "", false, true, false, {}, FALSE, {57363}, false, false, 0, "", false, {}},
        OutcomeCase{"SecondInstanceFromMonitor", "InvokeAppFromPrnMon", false, true, false, {}, FALSE, {57363}, true, false,
                    0, "", false, {}},
        OutcomeCase{"DisplayDeclinedFromMonitor", "InvokeAppFromPrnMon", false, false, true, {IDCANCEL, IDOK, 1}, FALSE, {},
                    true, false, 0, "off", true, {}},
        OutcomeCase{"DisplayAccepted", "", false, false, true, {IDOK, IDOK, 1}, TRUE, {}, false, false, 0, "on", true,
                    kNormalSeams},
        OutcomeCase{"NormalFromMonitor", "InvokeAppFromPrnMon", false, false, false, {}, TRUE, {}, true, false, 0, "on",
                    true, kNormalSeams},
        OutcomeCase{"FirstRunSenderDeclined", "", true, false, false, {IDOK, IDCANCEL, 1}, FALSE, {}, false, false, -1,
                    "off", true, {}},
        OutcomeCase{"FirstRunNoModemFromMonitor", "InvokeAppFromPrnMon", true, false, false, {IDOK, IDOK, 0}, FALSE,
                    {32878}, true, false, -1, "off", true, {}},
        OutcomeCase{"FirstRunWithOneModem", "", true, false, false, {IDOK, IDOK, 1}, TRUE, {}, false, false, 0, "on", true,
                    kFirstRunSeams}),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

// A developer run finds the client set up as a normal run would: its settings key, its data
// folders and the server.
TEST_F(Startup, ADeveloperRunSeesTheClientSetUp) {
  NotFirstRun();
  Start("dlg 130");
  EXPECT_EQ(seams_.calls, std::vector<std::string>{"dialog 130"});
  EXPECT_TRUE(seams_.registryKeySetAtDialog);
  EXPECT_TRUE(seams_.dataFoldersReadyAtDialog);
  EXPECT_TRUE(seams_.serverLinkedAtDialog);
}

// --- the push ---------------------------------------------------------------------------------------

TEST_F(Startup, SettingsArePushedInOrder) {
  app_->RegisterWithFaxServer();
  for (LANGID language : {LANGID(0x0409), LANGID(0x0411)}) {
    SCOPED_TRACE(language);
    vx::kernel::SetLanguageForTesting(language);
    app_->PushServerSettings();
  }
  vx::kernel::SetLanguageForTesting(0);
  NotFirstRun();
  app_->WriteProfileString("UserInformation", "FaxId", "+49 30 123");
  app_->WriteProfileInt("Receiving", "Rings", 4);
  ASSERT_TRUE(PrepareDataFolders());
  ASSERT_TRUE(DataRootUnderTestRoot());
  const std::string received = GetReceivedFolder().GetString();
  const auto pushed = PushedSettings();
  ASSERT_EQ(pushed.size(), 14u);
  const std::vector<std::pair<std::string, std::string>> english = {
      {"AutoReceive", "on"}, {"AutoShutdown", "off"}, {"ReceivePath", pushed[2].second}, {"BannerFont", "Courier New"},
      {"BannerSize", "33"},  {"ReceiveID", ""},       {"RingCount", "2"}};
  EXPECT_EQ(std::vector(pushed.begin(), pushed.begin() + 7), english);
  EXPECT_EQ(pushed[7 + 3].second, "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E") << "Japanese font";
  // A whole start pushes the sender's station ID and the rings the user set.
  Start("");
  const auto all = PushedSettings();
  const auto find = [&](const char* key) {
    std::string v;
    for (const auto& [k, value] : all)
      if (k == key) v = value;
    return v;
  };
  EXPECT_EQ(find("ReceiveID"), "+49 30 123");
  EXPECT_EQ(find("RingCount"), "4");
  EXPECT_EQ(find("ReceivePath"), received);
}

// --- first run and the data folders -----------------------------------------------------------------

void WriteFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
// An xBase header announcing `rows` rows.
std::string TableWithRows(uint32_t rows) {
  std::string header(32, '\0');
  header[0] = 3;
  for (int i = 0; i < 4; ++i) header[4 + i] = char((rows >> (8 * i)) & 0xFF);
  return header;
}

// The log table of a server that logged jobs survives a repeated first run; an empty one left
// from an earlier installation goes (whatever the case of its name); a file the user changed is
// never replaced by the all-users copy.
TEST_F(Startup, FirstRunKeepsLoggedJobsAndTheUsersFiles) {
  ASSERT_TRUE(PrepareDataFolders());
  ASSERT_TRUE(DataRootUnderTestRoot());
  const std::string root = HostFilePath(GetDataRootFolder());
  const std::string common = HostFilePath(GetCommonDataRoot());
  WriteFile(common + "/note.txt", "stock");
  WriteFile(common + "/extra.txt", "stock extra");
  WriteFile(root + "/note.txt", "mine");
  WriteFile(root + "/faxlog32.dbf", TableWithRows(2));
  Start("");
  EXPECT_TRUE(fs::exists(root + "/faxlog32.dbf")) << "a table with jobs stays";
  EXPECT_EQ(ReadFile(root + "/note.txt"), "mine");
  EXPECT_EQ(ReadFile(root + "/extra.txt"), "stock extra");
  EXPECT_EQ(CountTableRows((root + "/faxlog32.dbf").c_str()), 2);

  fs::remove(root + "/faxlog32.dbf");
  WriteFile(root + "/FaxLog32.DBF", TableWithRows(0));
  app_->WriteProfileInt("Settings", "FirstTime", 1);
  Start("");
  EXPECT_FALSE(fs::exists(root + "/FaxLog32.DBF")) << "an empty table goes";
}

// The stock cover pages, installed under their own names ("Standard.pg"), are localised on the
// first run whatever the case of their names; a page the user changed since is left as the user
// has it by a repeated first run, and so is a page already localised.
TEST_F(Startup, FirstRunLocalisesTheStockCoverPagesOnceAndKeepsTheUsersChanges) {
  SetCoverPageLocaliserSeam([](const CString& path) { LocalizeCoverPageFile(path); });
  ASSERT_TRUE(PrepareDataFolders());
  ASSERT_TRUE(DataRootUnderTestRoot());
  const std::string covers = HostFilePath(GetCoverPagesFolder());
  fs::create_directories(covers);
  for (const char* page : {"Standard.pg", "Simple.pg"})
    fs::copy_file(vx::test::BuildPath(std::string("coverpgs/") + page), covers + "/" + page);
  const std::string stock = ReadFile(covers + "/Simple.pg");
  Start("");
  const std::string localised = ReadFile(covers + "/Simple.pg");
  EXPECT_NE(localised, stock) << "the stock page was not localised";

  // The user edits the standard page; a repeated first run changes neither page.
  std::string mine = ReadFile(covers + "/Standard.pg");
  mine[mine.size() / 2] = char(mine[mine.size() / 2] ^ 0x01);
  WriteFile(covers + "/Standard.pg", mine);
  app_->WriteProfileInt("Settings", "FirstTime", 1);
  Start("");
  EXPECT_EQ(ReadFile(covers + "/Standard.pg"), mine);
  EXPECT_EQ(ReadFile(covers + "/Simple.pg"), localised);
}

// The machine's contacts program, when it is one the client knows (case ignored), becomes the
// default phone book on the first run.
TEST_F(Startup, FirstRunTakesAKnownContactsProgramAsThePhoneBook) {
  for (const char* program : {"address book", "Some Other Program"}) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Contacts", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(program), DWORD(strlen(program) + 1));
    RegCloseKey(key);
    app_->WriteProfileInt("Settings", "FirstTime", 1);
    app_->WriteProfileString("PhoneBook", "DefaultPhoneBookName", nullptr);
    PtyModem modem(2, "Class 1 Fax Modem");
    Start("");
    const bool known = std::string(program) == "address book";
    EXPECT_EQ(std::string(app_->GetProfileString("PhoneBook", "DefaultPhoneBookName", "(none)").GetString()),
              known ? program : "(none)");
  }
}

// An Arabic or Hebrew system shows the client right to left only when the resource library is in
// that language too: the library's version translation (English here) decides.
TEST_F(Startup, RightToLeftNeedsTheResourceLibrarysLanguage) {
  for (LANGID language : {LANGID(0x0401), LANGID(0x040D), LANGID(0x0409)}) {
    app_.reset();
    vx::kernel::SetLanguageForTesting(language);
    app_ = std::make_unique<CVendrixFaxApp>();
    EXPECT_EQ(app_->RightToLeft, language != 0x0409) << language;
    Start("InvokeForeGround");
    EXPECT_FALSE(app_->RightToLeft) << language;
  }
  vx::kernel::SetLanguageForTesting(0);
}

// --- event sounds -----------------------------------------------------------------------------------

std::string SchemeValue(const char* event) {
  char value[512] = {};
  LONG size = sizeof value;
  const std::string key = std::string(kSoundSchemeKey) + event;
  if (RegQueryValueA(HKEY_CURRENT_USER, key.c_str(), value, &size) != ERROR_SUCCESS) return "(none)";
  return value;
}

TEST_F(Startup, SoundSchemeIsWrittenOnceAndAUsersSchemeStays) {
  app_->InstallDefaultEventSounds();
  const std::string ring = SchemeValue("Ring\\.Current\\");
  ASSERT_NE(ring, "(none)");
  EXPECT_EQ(ring.substr(ring.size() - 8), "Ring.wav");
  for (const auto& sound : kDefaultEventSounds) EXPECT_NE(SchemeValue(sound[0]), "(none)") << sound[0];
  // The user's own choice is not written over.
  RegSetValueA(HKEY_CURRENT_USER, (std::string(kSoundSchemeKey) + "Ring\\.Current\\").c_str(), REG_SZ, "/mine.wav", 10);
  app_->InstallDefaultEventSounds();
  EXPECT_EQ(SchemeValue("Ring\\.Current\\"), "/mine.wav");
}

TEST_F(Startup, ASchemeWithASubkeyIsLeftAlone) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kSoundSchemeKey) + "Custom").c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  app_->InstallDefaultEventSounds();
  EXPECT_EQ(SchemeValue("Ring\\.Current\\"), "(none)");
}

// --- exit -------------------------------------------------------------------------------------------

// The server is closed at exit only when nothing waits, nothing is sent or received, and the user
// does not keep the modem for this client alone.
TEST_F(Startup, TheServerIsClosedAtExitOnlyWhenIdleAndShared) {
  struct Case {
    int exclusive;
    intptr_t pendingQuery;  // what the log query answers: 1 jobs found
    bool closes;
  } cases[] = {{0, 0, true}, {1, 0, false}, {0, 1, false}};
  for (const Case& c : cases) {
    app_.reset();
    app_ = std::make_unique<CVendrixFaxApp>();
    app_->SetRegistryKey(kClientRegistryKey);
    app_->WriteProfileInt("Modem", "Exclusive", c.exclusive);
    fake_.answers["_FaxLogQuery@8"] = c.pendingQuery;
    app_->RegisterWithFaxServer();
    const int before = fake_.Count("_FaxCloseServer@4");
    app_.reset();
    EXPECT_EQ(fake_.Count("_FaxCloseServer@4") - before, c.closes ? 1 : 0) << c.exclusive << " " << c.pendingQuery;
  }
}

}  // namespace
}  // namespace vx::client::testing
