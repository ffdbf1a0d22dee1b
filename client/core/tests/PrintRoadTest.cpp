// The print road with no client running: the port monitor starts faxdesk as the printing user with
// the command word "InvokeAppFromPrnMon" and waits for its idle event. faxdesk sets the event on
// its way out, whether it declines a start where nobody would see its windows (these tests run
// headless) or another copy already runs, so the monitor's wait ends long before its limit. The monitor resets the event before it starts the client, so
// the event found set afterwards was set by faxdesk (its mere exit would end the wait too).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "classlib/controls/WKInstanceManager.h"
#include "client/core/EventSounds.h"
#include "client/core/VendrixFaxApp.h"
#include "platform/kernel/text.h"
#include "platform/registry/registry.h"
#include "platform/spooler/job_control.h"
#include "platform/spooler/monitor_host.h"
#include "portmonitor/FaxClientLink.h"
#include "portmonitor/tests/MonitorFixture.h"
#include "portmonitor/tests/StreamFixtures.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {
namespace {

using Clock = std::chrono::steady_clock;
constexpr DWORD kStartLimitMs = 60000;

// One mono letter page.
peltrane::testing::Stream OnePage() {
  peltrane::testing::Stream s;
  s.Token("STDOC");
  s.Token("LTP").Token("PORT").Block(std::vector<uint8_t>(216, 0)).Token("ENDPG");
  s.Token("ENDJB");
  return s;
}

class PrintRoad : public peltrane::testing::MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    waits_.start_ms = kStartLimitMs;
    waits_.foreground_ms = 2000;
    waits_.answer_ms = 1500;
    waits_.poll_ms = 10;
    peltrane::SetClientWaitsForTesting(&waits_);
    AddPort(u"FAX1");
    std::vector<BYTE> out(4);
    HANDLE xcv = OpenXcv(u"FAX1", SERVER_ALL_ACCESS);
    ASSERT_EQ(Xcv(xcv, u"SetPortApplication",
                  peltrane::testing::WideBytes(kernel::Utf8ToUtf16(vx::test::ProgramPath("faxdesk"))), 4)
                  .code,
              0u);
    table->pfnXcvClosePort(xcv);
    ASSERT_TRUE(host_.Attach(table, monitor));
    // Held by the test, so the event's state outlives the monitor's own handle.
    idle_ = CreateEventA(nullptr, TRUE, FALSE, kIdleEventName);
    ASSERT_NE(idle_, nullptr);
  }
  void TearDown() override {
    if (idle_) CloseHandle(idle_);
    peltrane::SetClientWaitsForTesting(nullptr);
  }
  bool IdleEventSet() const { return WaitForSingleObject(idle_, 0) == WAIT_OBJECT_0; }

  // Prints one page; how long the monitor took.
  long PrintMs() {
    const auto begin = Clock::now();
    const peltrane::testing::Stream s = OnePage();
    host_.PrintJob(u"FAX1", u"VendrixFax", 11, std::vector<BYTE>(s.data(), s.data() + s.size()), 1000);
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count());
  }
  // faxdesk ran as this user: its start wrote the user's sound scheme.
  static bool ClientRan() {
    HKEY key = nullptr;
    const bool found = RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(kSoundSchemeKey) + "Ring\\.Current").c_str(), 0,
                                     KEY_READ, &key) == ERROR_SUCCESS;
    if (key) RegCloseKey(key);
    return found;
  }

  peltrane::ClientWaits waits_;
  vx::spooler::MonitorHost host_;
  HANDLE idle_ = nullptr;
};

TEST_F(PrintRoad, AStartNobodySeesIsDeclinedAndReleasesTheMonitorsWait) {
  vx::spooler::ClearJobControls();
  const long ms = PrintMs();
  EXPECT_TRUE(ClientRan());
  EXPECT_TRUE(IdleEventSet()) << "faxdesk set the monitor's idle event";
  EXPECT_LT(ms, long(kStartLimitMs) / 2) << "the monitor waited for its limit, not for the client";
  // No client took the document: the spooler is told to drop the job (which our backend holds
  // for the user instead), never that it reached the client.
  std::vector<DWORD> commands;
  for (const auto& control : vx::spooler::JobControls())
    if (control.job_id == 11) commands.push_back(control.command);
  EXPECT_EQ(commands, std::vector<DWORD>{JOB_CONTROL_DELETE});
}

TEST_F(PrintRoad, ARefusedSecondCopyStillReleasesTheMonitorsWait) {
  CWKInstanceManager running("Halvyn");
  const long ms = PrintMs();
  EXPECT_TRUE(ClientRan());
  EXPECT_TRUE(IdleEventSet()) << "faxdesk set the monitor's idle event";
  EXPECT_LT(ms, long(kStartLimitMs) / 2) << "the monitor waited for its limit, not for the client";
}

}  // namespace
}  // namespace vx::client::testing
