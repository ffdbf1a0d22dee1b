// The 8-bit build's entry table: the port list in 8-bit records, the port dialogs answered by the
// modal test hook (OK, Cancel, refused values, the browse dialog), a refused store reported as a
// failure, and the client started without a token.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <thread>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/imaging/tests/tiff_oracle.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/text.h"
#include "platform/registry/registry.h"
#include "platform/spooler/job_control.h"
#include "platform/user/dialogs.h"
#include "platform/comdlg/file_dialogs.h"
#include "platform/user/user.h"
#include "portmonitor/EightBitEntries.h"
#include "portmonitor/FaxClientLink.h"
#include "portmonitor/FaxPort.h"
#include "portmonitor/MonitorEntries.h"
#include "portmonitor/PortDialogs.h"
#include "portmonitor/ClientAnswer.h"
#include "portmonitor/MonitorMessages.h"
#include "portmonitor/PortMonitor.h"
#include "portmonitor/ResourceTexts.h"
#include "portmonitor/tests/StreamFixtures.h"
#include "tools/testmain/vx_test.h"

namespace peltrane {
namespace {

using vx::user::ModalRequest;
using Step = std::function<std::optional<int>(const ModalRequest&)>;

// Expected texts are read from the same resource library the dialogs' texts come from, so the
// tests do not repeat their wording. A missing string gives "", which a comparison alone would not
// notice.
std::string Text8(UINT id) { return vx::kernel::Utf16ToUtf8(LoadMonitorText(id)); }

// Reads a control of the modal dialog that is open now, so it is of use only inside a script step.
// The zeroed buffer gives "" when nothing is written to it.
std::string ItemText(int id) {
  char text[600] = {};
  GetDlgItemTextA(vx::user::CurrentModalDialog(), id, text, sizeof text);
  return text;
}

// One modal window the script expects: a dialog by caption, whose controls it fills before it
// answers.
Step InDialog(const std::string& caption, std::vector<std::pair<int, std::string>> fill, int answer,
              std::function<void()> check = nullptr) {
  // Captures by value, because the step runs later from the modal hook, when the arguments of this
  // call are gone. The check runs before the fill, so it sees what the dialog itself offered; a
  // control that `fill` does not name keeps its text.
  return [=](const ModalRequest& r) -> std::optional<int> {
    EXPECT_EQ(r.kind, ModalRequest::Kind::Dialog);
    EXPECT_NE(r.text.find("dialog \"" + caption + "\""), std::string::npos) << r.text;
    if (check) check();
    for (const auto& [id, text] : fill) SetDlgItemTextA(vx::user::CurrentModalDialog(), id, text.c_str());
    return answer;
  };
}

// A refusal: an error message box with string `text_id` and caption string 3.
Step Refusal(UINT text_id) {
  // The expected text is the caption, the message and the button, each on its own line, so a wrong
  // string id in either place fails here.
  return [=](const ModalRequest& r) -> std::optional<int> {
    EXPECT_EQ(r.kind, ModalRequest::Kind::MessageBox);
    EXPECT_EQ(r.text, Text8(kIdsErrorCaption) + "\n" + Text8(text_id) + "\n[OK]");
    EXPECT_EQ(r.flags & MB_ICONMASK, UINT(MB_ICONERROR));
    return IDOK;
  };
}

// std::string's own fill constructor repeats one char only, while "é" is two bytes in UTF-8.
std::string Repeat(const std::string& s, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += s;
  return out;
}

// InDialog looks for these captions in quotes after the word dialog in the request's text, so they
// have to match the dialogs' captions to the letter.
constexpr const char* kAddCaption = "Add Fax Port";
constexpr const char* kProgramCaption = "Fax Port Program";

// Runs the 8-bit entry table against a script of modal windows. A test queues its steps with
// Expect and then calls an entry; every window that opens takes the next step from the front, so
// the order of the steps is part of what is tested. The outcome is read back through EnumPorts,
// the registry and the port objects.
class EightBitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Succeeds only when no monitor is running yet, because a second start returns FALSE.
    ASSERT_TRUE(InitializeMonitorEx(nullptr, &table_));
    vx::user::SetModalTestHook([this](const ModalRequest& r) -> std::optional<int> {
      // A window nobody scripted is a test failure that shows its text, which is how the tests
      // prove that no dialog appears.
      if (script_.empty()) {
        ADD_FAILURE() << "unexpected modal window:\n" << r.text;
        return std::nullopt;
      }
      Step step = std::move(script_.front());
      script_.pop_front();
      return step(r);
    });
  }
  void TearDown() override {
    // Steps left over mean that an expected window never came, which the hook alone could not
    // notice.
    EXPECT_TRUE(script_.empty()) << script_.size() << " modal windows expected but not shown";
    // The hook captures this fixture, so it has to go before the fixture does.
    vx::user::SetModalTestHook(nullptr);
    SetClientWaitsForTesting(nullptr);
  }

  // Appends to the script, so a test may build one sequence with several calls before it calls the
  // entry.
  void Expect(std::vector<Step> steps) {
    for (auto& s : steps) script_.push_back(std::move(s));
  }

  BOOL AddPort() {
    char monitor_name[] = "Vendrix Fax Monitor";
    return table_.pfnAddPort(nullptr, nullptr, monitor_name);
  }
  // Takes the name by value, because the entry wants a writable string and data() of the copy
  // gives one.
  BOOL ConfigurePort(std::string name) { return table_.pfnConfigurePort(nullptr, nullptr, name.data()); }
  BOOL DeletePort(std::string name) { return table_.pfnDeletePort(nullptr, nullptr, name.data()); }

  void AddPortWith(const std::string& name, const std::string& program) {
    Expect({InDialog(kAddCaption, {{kIdcPortName, name}}, IDOK),
            InDialog(kProgramCaption, {{kIdcApplicationPath, program}}, IDOK)});
    // This ASSERT leaves only the helper: after a failed add the calling test goes on, with the
    // failure recorded. The name must be new, since one in use brings the name dialog back and the
    // script has no step for that.
    ASSERT_TRUE(AddPort()) << "error " << GetLastError();
  }

  // The port names, from EnumPorts at level 1.
  std::vector<std::string> PortNames() {
    DWORD needed = 0, returned = 0;
    // The first call has no buffer and only fetches the size. With no ports the second call must
    // still succeed, giving an empty list.
    table_.pfnEnumPorts(nullptr, 1, nullptr, 0, &needed, &returned);
    std::vector<BYTE> buffer(needed);
    EXPECT_TRUE(table_.pfnEnumPorts(nullptr, 1, buffer.data(), needed, &needed, &returned));
    std::vector<std::string> names;
    for (DWORD i = 0; i < returned; ++i) {
      PORT_INFO_1A info;
      std::memcpy(&info, buffer.data() + i * sizeof info, sizeof info);
      // pName points into the local buffer, so the text is copied into a string before the buffer
      // goes.
      names.push_back(info.pName);
    }
    return names;
  }

  // Reads the registry directly instead of asking the port, so a test can tell what was really
  // stored from what the port holds in memory. The two markers keep a deleted key apart from a key
  // without a value.
  static std::string StoredApplication(const std::string& port) {
    HKEY key = nullptr;
    const std::string path = "SOFTWARE\\TolvexPorts\\" + port + "\\Application";
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
    char value[600] = {};
    // One byte less than the buffer, so its last zero ends the text even when the stored value has
    // no terminator.
    DWORD size = sizeof value - 1;
    LONG r = RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS ? std::string(value) : "<no value>";
  }

  // The shared pointer keeps the port usable after WithMonitor returns. It stays null when the
  // monitor has no port of exactly this name.
  static std::shared_ptr<FaxPort> Port(const std::string& name) {
    std::shared_ptr<FaxPort> port;
    WithMonitor([&](PortMonitor& m) {
      port = m.Find(vx::kernel::Utf8ToUtf16(name));
      return TRUE;
    });
    return port;
  }

  MONITOR table_{};
  std::deque<Step> script_;
};

TEST_F(EightBitTest, TheTableServesItsSlotsAndASecondStartKeepsTheFirstMonitor) {
  EXPECT_TRUE(table_.pfnEnumPorts && table_.pfnOpenPort && table_.pfnStartDocPort && table_.pfnWritePort &&
              table_.pfnReadPort && table_.pfnEndDocPort && table_.pfnClosePort && table_.pfnAddPort &&
              table_.pfnConfigurePort && table_.pfnDeletePort);
  // These three slots must be null, so a caller has to test them before use.
  EXPECT_FALSE(table_.pfnOpenPortEx || table_.pfnGetPrinterDataFromPort || table_.pfnSetPortTimeOuts);
  AddPortWith("Fax 1", "/usr/bin/faxdesk");
  const HANDLE first = CurrentMonitorHandle();

  MONITOR again{};
  // The second start must neither replace the running monitor nor lose its ports, which the handle
  // and the port list show.
  EXPECT_FALSE(InitializeMonitorEx(nullptr, &again));
  EXPECT_EQ(CurrentMonitorHandle(), first);
  EXPECT_EQ(PortNames(), std::vector<std::string>{"Fax 1"});
}

// Sizes are bytes, not characters: with terminators "Fax 1" takes 6 and "Fäx" takes 5. At level 2
// each record carries its own copy of the monitor name and the description, hence both inside the
// factor of 2.
TEST_F(EightBitTest, EnumPortsWritesEightBitRecordsSizedInBytes) {
  AddPortWith("Fax 1", "/usr/bin/faxdesk");
  AddPortWith("Fäx", "/usr/bin/faxdesk");  // 4 bytes in UTF-8
  const std::string monitor_name = Text8(kIdsMonitorName), description = Text8(kIdsPortDescription);
  // Empty texts would still agree with the computed sizes, so a missing resource library has to be
  // caught here.
  ASSERT_FALSE(monitor_name.empty() || description.empty());

  struct Case {
    DWORD level;
    size_t needed;
  } const cases[] = {
      {1, 2 * sizeof(PORT_INFO_1A) + 6 + 5},
      {2, 2 * (sizeof(PORT_INFO_2A) + monitor_name.size() + 1 + description.size() + 1) + 6 + 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    // Both start at 99, so the checks below prove that the call wrote them, the zero count
    // included.
    DWORD needed = 99, returned = 99;
    std::vector<BYTE> buffer(c.needed + 16, 0xEE);
    SetLastError(0);
    // One byte short of the need: the call must fail, give the full size, count no records and
    // leave the 0xEE filling alone.
    EXPECT_FALSE(table_.pfnEnumPorts(nullptr, c.level, buffer.data(), DWORD(c.needed - 1), &needed, &returned));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(needed, c.needed);
    EXPECT_EQ(returned, 0u);
    EXPECT_EQ(buffer[0], 0xEE) << "nothing written into a short buffer";

    ASSERT_TRUE(table_.pfnEnumPorts(nullptr, c.level, buffer.data(), needed, &needed, &returned));
    ASSERT_EQ(returned, 2u);
    const char* begin = reinterpret_cast<const char*>(buffer.data());
    // s + strlen(s) is the place of the terminator, so it too must lie within the `needed` bytes,
    // not just the visible text.
    auto inside = [&](const char* s) { return s >= begin && s + std::strlen(s) < begin + needed; };
    if (c.level == 1) {
      PORT_INFO_1A info[2];
      std::memcpy(info, buffer.data(), sizeof info);
      EXPECT_STREQ(info[0].pName, "Fax 1");
      EXPECT_STREQ(info[1].pName, "Fäx");
      EXPECT_TRUE(inside(info[0].pName) && inside(info[1].pName));
    } else {
      PORT_INFO_2A info[2];
      std::memcpy(info, buffer.data(), sizeof info);
      EXPECT_STREQ(info[1].pPortName, "Fäx");
      EXPECT_EQ(info[1].pMonitorName, monitor_name);
      EXPECT_EQ(info[1].pDescription, description);
      EXPECT_EQ(info[1].fPortType, DWORD(PORT_TYPE_WRITE));
      EXPECT_TRUE(inside(info[1].pPortName) && inside(info[1].pMonitorName) && inside(info[1].pDescription));
    }
  }
}

TEST_F(EightBitTest, AddPortAsksTheNameThenTheProgramAndStoresBoth) {
  Expect({InDialog(kAddCaption, {{kIdcPortName, "Fax 3"}}, IDOK),
          InDialog(kProgramCaption, {{kIdcApplicationPath, "/opt/fax/bin/faxdesk"}}, IDOK,
                   [] { EXPECT_EQ(ItemText(kIdcShownPortName), "Fax 3") << "the new port is shown"; })});
  EXPECT_TRUE(AddPort());
  // Nothing is left in the script by now, so the port list and the registry show the result of
  // exactly these two answers.
  EXPECT_EQ(PortNames(), std::vector<std::string>{"Fax 3"});
  EXPECT_EQ(StoredApplication("Fax 3"), "/opt/fax/bin/faxdesk");
}

TEST_F(EightBitTest, CancelInEitherDialogLeavesNoPort) {
  for (int cancelled_in : {kAddPortDialog, kPortApplicationDialog}) {
    SCOPED_TRACE(cancelled_in);
    // When the name dialog is the one cancelled, no second step is queued, so a program dialog
    // opening after it fails as unexpected.
    Expect({InDialog(kAddCaption, {{kIdcPortName, "Fax 4"}}, cancelled_in == kAddPortDialog ? IDCANCEL : IDOK)});
    if (cancelled_in == kPortApplicationDialog)
      Expect({InDialog(kProgramCaption, {{kIdcApplicationPath, "/usr/bin/faxdesk"}}, IDCANCEL)});
    // Cleared so that ERROR_CANCELLED can only come from this call and not from the previous
    // round.
    SetLastError(0);
    EXPECT_FALSE(AddPort());
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CANCELLED));
    // Must hold for the second round as well, where the name had already been accepted: a port may
    // not remain without its program.
    EXPECT_TRUE(PortNames().empty());
    EXPECT_EQ(StoredApplication("Fax 4"), "<no key>");
  }
}

// The backslash separates registry keys and a name may have 255 characters, so "Fax\5" and 256
// times F are both refused with string 2. The long path has 201 characters but 401 bytes, and
// string 7 refuses it. After each message the same dialog must come again, and only the last value
// of each may be stored.
TEST_F(EightBitTest, RefusedNamesAndPathsKeepTheDialogOpen) {
  // Each refused OK brings a message box; the dialog stays until a valid value comes.
  Expect({InDialog(kAddCaption, {{kIdcPortName, ""}}, IDOK), Refusal(kIdsPortNameEmpty),
          InDialog(kAddCaption, {{kIdcPortName, "Fax\\5"}}, IDOK), Refusal(2),
          InDialog(kAddCaption, {{kIdcPortName, std::string(256, 'F')}}, IDOK), Refusal(2),
          InDialog(kAddCaption, {{kIdcPortName, "Fax 5"}}, IDOK),
          InDialog(kProgramCaption, {{kIdcApplicationPath, ""}}, IDOK), Refusal(kIdsApplicationEmpty),
          // 200 two-byte characters fit the edit's 260 but not the 260 bytes of the record
          InDialog(kProgramCaption, {{kIdcApplicationPath, "/" + Repeat("é", 200)}}, IDOK),
          Refusal(7), InDialog(kProgramCaption, {{kIdcApplicationPath, "/usr/bin/faxdesk"}}, IDOK)});
  EXPECT_TRUE(AddPort());
  EXPECT_EQ(PortNames(), std::vector<std::string>{"Fax 5"});
  EXPECT_EQ(StoredApplication("Fax 5"), "/usr/bin/faxdesk");
}

// A new name is compared without regard to case, whereas configuring and deleting want an exact
// match. No message box is scripted between the dialogs, so the return of the name dialog is the
// only sign of the refusal.
TEST_F(EightBitTest, ANameInUseBringsTheNameDialogBack) {
  AddPortWith("Fax 1", "/usr/bin/faxdesk");
  // The same name, also in another case, is no new port: the name dialog comes again.
  Expect({InDialog(kAddCaption, {{kIdcPortName, "Fax 1"}}, IDOK),
          InDialog(kAddCaption, {{kIdcPortName, "FAX 1"}}, IDOK,
                   [] { EXPECT_EQ(ItemText(kIdcPortName), "Fax 1") << "offered again as typed"; }),
          InDialog(kAddCaption, {{kIdcPortName, "Fax 2"}}, IDOK),
          InDialog(kProgramCaption, {{kIdcApplicationPath, "/usr/bin/faxdesk"}}, IDOK)});
  EXPECT_TRUE(AddPort());
  EXPECT_EQ(PortNames(), (std::vector<std::string>{"Fax 1", "Fax 2"}));
}

// Browse does not end the configuration: the program dialog answers kIdcBrowse, the file dialog
// opens, and the program dialog returns with the chosen path. The last step fills in nothing, so
// the path stored on OK must be the one the file dialog gave.
TEST_F(EightBitTest, BrowseOffersExistingProgramsAndTakesTheChoice) {
  AddPortWith("Fax 1", "/usr/bin/faxdesk");
  const std::string chosen = "/bin/sh";
  Expect({InDialog(kProgramCaption, {{kIdcApplicationPath, "/bin/typed"}}, kIdcBrowse,
                   [] { EXPECT_EQ(ItemText(kIdcApplicationPath), "/usr/bin/faxdesk"); }),
          [&](const ModalRequest& r) -> std::optional<int> {
            EXPECT_EQ(r.kind, ModalRequest::Kind::FileDialog);
            OPENFILENAMEA* ofn = vx::user::CurrentFileDialog();
            EXPECT_EQ(std::string(ofn->lpstrTitle), Text8(kIdsBrowseTitle));
            EXPECT_EQ(std::string(ofn->lpstrFile), "/bin/typed") << "starts from the text typed so far";
            EXPECT_EQ(std::string(ofn->lpstrFilter), Text8(kIdsBrowseFilterName));
            // The filter is a pair of strings back to back, the name and then the pattern, so the
            // pattern starts one past the name's terminator.
            EXPECT_EQ(std::string(ofn->lpstrFilter + std::strlen(ofn->lpstrFilter) + 1), Text8(kIdsBrowseFilterPattern));
            EXPECT_EQ(ofn->nFilterIndex, 1u);
            EXPECT_EQ(ofn->Flags, DWORD(OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST));
            // Stands for the user's choice: the file dialog hands its result back in the same
            // buffer that held the starting path.
            std::strcpy(ofn->lpstrFile, chosen.c_str());
            return IDOK;
          },
          InDialog(kProgramCaption, {}, IDOK, [&] { EXPECT_EQ(ItemText(kIdcApplicationPath), chosen); })});
  EXPECT_TRUE(ConfigurePort("Fax 1"));
  EXPECT_EQ(StoredApplication("Fax 1"), chosen);
}

TEST_F(EightBitTest, ConfigurePortShowsTheProgramAndStoresOnOkOnly) {
  AddPortWith("Fax 1", "/usr/bin/faxdesk");
  Expect({InDialog(kProgramCaption, {{kIdcApplicationPath, "/opt/other"}}, IDCANCEL, [] {
    EXPECT_EQ(ItemText(kIdcShownPortName), "Fax 1");
    EXPECT_EQ(ItemText(kIdcApplicationPath), "/usr/bin/faxdesk");
  })});
  SetLastError(0);
  EXPECT_FALSE(ConfigurePort("Fax 1"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CANCELLED));
  // After Cancel the registry must still hold the old program, although the edit already contained
  // the new one.
  EXPECT_EQ(StoredApplication("Fax 1"), "/usr/bin/faxdesk");

  Expect({InDialog(kProgramCaption, {{kIdcApplicationPath, "/opt/other"}}, IDOK)});
  EXPECT_TRUE(ConfigurePort("Fax 1"));
  EXPECT_EQ(StoredApplication("Fax 1"), "/opt/other");
  // The store has to reach both places: the registry, and the port object that is already in
  // memory.
  EXPECT_EQ(vx::kernel::Utf16ToUtf8(Port("Fax 1")->application()), "/opt/other");

  // No such port (names match exactly): no dialog at all.
  EXPECT_FALSE(ConfigurePort("fax 1"));
  EXPECT_FALSE(table_.pfnConfigurePort(nullptr, nullptr, nullptr));
}

// A store the port or the registry refuses is a failure, never reported as a success.
TEST_F(EightBitTest, ARefusedStoreIsReportedAsAFailure) {
  struct Case {
    const char* what;
    std::function<void(FaxPort&)> refuse;
    DWORD error;
  } const cases[] = {
      {"the port is printing", [](FaxPort& p) { p.state = FaxPort::kInDocument; }, ERROR_BUSY},
      {"the registry key is gone",
       [](FaxPort& p) {
         // Deletes only the Application subkey and leaves the port's own key, so the port is still
         // found and the dialog opens; just the write has nowhere to go.
         const std::u16string key = u"SOFTWARE\\TolvexPorts\\" + p.name() + u"\\Application";
         ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str()), ERROR_SUCCESS);
       },
       ERROR_CANTWRITE},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case gets a port of its own, "Fax 1" and then "Fax 2", so what one case did to its
    // port cannot affect the next.
    const std::string name = "Fax " + std::to_string(++n);
    AddPortWith(name, "/usr/bin/faxdesk");
    auto port = Port(name);
    ASSERT_NE(port, nullptr);
    c.refuse(*port);
    Expect({InDialog(kProgramCaption, {{kIdcApplicationPath, "/opt/other"}}, IDOK)});
    SetLastError(0);
    EXPECT_FALSE(ConfigurePort(name));
    EXPECT_EQ(GetLastError(), c.error);
    // The value in memory may not run ahead of the registry: a refused store leaves the old
    // program in place.
    EXPECT_EQ(vx::kernel::Utf16ToUtf8(port->application()), "/usr/bin/faxdesk") << "the port keeps its program";
    // Undoes the faked printing state, so the port is not left looking busy.
    port->state = FaxPort::kClosed;
  }
}

TEST_F(EightBitTest, DeletePortRemovesThePortAndItsKeys) {
  AddPortWith("Fax 1", "/usr/bin/faxdesk");
  AddPortWith("Fax 2", "/usr/bin/faxdesk");
  EXPECT_FALSE(DeletePort("fax 1")) << "names match exactly";
  EXPECT_FALSE(table_.pfnDeletePort(nullptr, nullptr, nullptr));
  EXPECT_TRUE(DeletePort("Fax 1"));
  EXPECT_EQ(PortNames(), std::vector<std::string>{"Fax 2"});
  EXPECT_EQ(StoredApplication("Fax 1"), "<no key>");
  // A second delete finds nothing and must say so rather than succeed again.
  EXPECT_FALSE(DeletePort("Fax 1"));
}

// This build starts the client as the spooler's own user: no impersonation is needed, where the
// wide build would fail for want of a token. A program that ends before it is ready ends the job.
TEST_F(EightBitTest, TheClientStartsWithoutATokenAndAJobWithoutClientIsDeleted) {
  // /bin/true starts well and ends at once, so what fails is the wait for a ready client, not the
  // start of the program.
  AddPortWith("Fax 1", "/bin/true");
  ClientWaits waits;
  waits.start_ms = 5000;
  SetClientWaitsForTesting(&waits);
  // Clears what was recorded before, so the count of one below belongs to this job.
  vx::spooler::ClearJobControls();
  char port_name[] = "Fax 1", printer[] = "VendrixFax";
  HANDLE port = nullptr;
  // Opening succeeds even with a useless program, because the client is started only by
  // StartDocPort.
  ASSERT_TRUE(table_.pfnOpenPort(port_name, &port));
  SetLastError(0);
  EXPECT_FALSE(table_.pfnStartDocPort(port, printer, 12, 1, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_READY)) << "started, ended before it was ready";
  auto controls = vx::spooler::JobControls();
  ASSERT_EQ(controls.size(), 1u);
  EXPECT_EQ(controls[0].printer, u"VendrixFax");
  EXPECT_EQ(controls[0].job_id, 12u);
  EXPECT_EQ(controls[0].command, DWORD(JOB_CONTROL_DELETE));
  EXPECT_TRUE(controls[0].eight_bit) << "this build controls jobs through the 8-bit call";
  DWORD written = 7;
  BYTE data[] = "STDOC";
  EXPECT_FALSE(table_.pfnWritePort(port, data, 5, &written)) << "no document, no data";
  EXPECT_TRUE(table_.pfnClosePort(port));
  char nobody[] = "Fax 9";
  // `port` still holds the old handle value here, so the null check proves that a failed open
  // overwrites it.
  EXPECT_FALSE(table_.pfnOpenPort(nobody, &port));
  EXPECT_EQ(port, nullptr);
}

// A whole job through this table: the client (the stand-in) is started without a token, answers
// with its target, and gets the notice of a one-page TIFF.
TEST_F(EightBitTest, AJobReachesAClientThisBuildStarted) {
  namespace fs = std::filesystem;
  AddPortWith("Fax 1", vx::test::ProgramPath("faxpeer"));
  const std::string log = vx::imaging::testing::TempPath("faxpeer.log");
  // Set before StartDocPort, because a child process receives its environment when it starts.
  setenv("VX_FAXPEER_OPTIONS", ("--log " + log + " --lifetime 15000 --quit-after 1").c_str(), 1);
  fs::create_directories(ClientDataFolder() + "/printer");
  vx::spooler::ClearJobControls();
  std::vector<uint8_t> row(216, 0);
  // Only the top bit of the first byte is set, so the page is not uniform.
  row[0] = 0x80;
  testing::Stream job;
  // The smallest complete job the parser's grammar allows with one row of data. Without "ENDJB"
  // the document would end as an error.
  job.Token("STDOC").Token("LTP").Token("PORT").Block(row).Token("ENDPG").Token("ENDJB");

  char port_name[] = "Fax 1", printer[] = "VendrixFax";
  HANDLE port = nullptr;
  ASSERT_TRUE(table_.pfnOpenPort(port_name, &port));
  ASSERT_TRUE(table_.pfnStartDocPort(port, printer, 31, 1, nullptr)) << "error " << GetLastError();
  DWORD written = 0;
  std::vector<BYTE> bytes(job.data(), job.data() + job.size());
  EXPECT_TRUE(table_.pfnWritePort(port, bytes.data(), job.size(), &written));
  EXPECT_EQ(written, job.size());
  ASSERT_TRUE(table_.pfnEndDocPort(port)) << "error " << GetLastError();
  EXPECT_TRUE(table_.pfnClosePort(port));
  // One control in all, and it reports the job as sent; a failed job would have asked for
  // JOB_CONTROL_DELETE.
  ASSERT_EQ(vx::spooler::JobControls().size(), 1u);
  EXPECT_EQ(vx::spooler::JobControls()[0].command, DWORD(JOB_CONTROL_SENT_TO_PRINTER));
  EXPECT_TRUE(vx::spooler::JobControls()[0].eight_bit);

  // The stand-in logs its start, then the notice it took (on its next poll).
  std::vector<std::string> lines, notices;
  // Waits up to about 10 seconds, 1000 rounds of 10 ms, and ends with the first round that finds a
  // notice. The log is read again from its start each time, so `lines` is cleared, while `notices`
  // is still empty whenever a round begins.
  for (int i = 0; i < 1000 && notices.empty(); ++i, std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
    lines.clear();
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
      lines.push_back(line);
      if (line.rfind("notice ", 0) == 0) notices.push_back(line);
    }
  }
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "started InvokeAppFromPrnMon");
  ASSERT_EQ(notices.size(), 1u);
  char path[512] = {};
  int pages = -1, flags = -1;
  // %511 leaves room for the terminator in the 512 bytes, and the set up to the line's end keeps a
  // path with spaces whole. All three fields must convert.
  ASSERT_EQ(std::sscanf(notices[0].c_str(), "notice pages=%d flags=%d path=%511[^\n]", &pages, &flags, path), 3)
      << notices[0];
  EXPECT_EQ(pages, 1);
  EXPECT_EQ(flags, 0);
  // Opens the file named in the notice, so the path is proved to lead to a readable TIFF and its
  // page count to match the notice.
  EXPECT_EQ(vx::imaging::testing::LibtiffCountPages(path), 1);

  // The stand-in quits after its job; nothing of it outlives the test.
  for (int i = 0; i < 500 && FindWindowA(kClientWindowClass, kClientWindowTitle); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace
}  // namespace peltrane
