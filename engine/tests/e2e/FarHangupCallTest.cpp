// A far fax machine that hangs up in the middle of a call: every phase must end the call with a
// clear failure (a result and a HangCode that say what happened, no page counted that the far
// end did not confirm), in bounded time, and leave the port ready for the next call.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>
#include <thread>

#include "engine/FaxEngine.h"
#include "engine/tests/e2e/CallSupport.h"
#include "tools/testmain/vx_test.h"

namespace vx::engine {
namespace {

using testing::MakeFaxPage;
using testing::ReadTextFile;
using testing::ReadWithLibtiff;

struct HangupCase {
  const char* phase;  // modemsim's --hangup
  int page_rows;      // tall enough, for mid page, that the far end leaves during the data
};

void PrintTo(const HangupCase& c, std::ostream* os) { *os << c.phase; }

class FarHangupCallTest : public ::testing::TestWithParam<HangupCase> {
 protected:
  void SetUp() override { SetScriptResourceLookup(testing::BuiltScript); }
  void TearDown() override { SetScriptResourceLookup(nullptr); }
};

TEST_P(FarHangupCallTest, EndsInAClearFailureAndThePortServesTheNextCall) {
  const HangupCase& c = GetParam();
  const int port = 11;
  const std::string dir = vx::test::Root();
  const std::string first_file = dir + "/first.tif", second_file = dir + "/second.tif";
  const std::string received = dir + "/received.tif", result = dir + "/result.json";
  std::string error;
  ASSERT_TRUE(testing::WriteFaxTiff(first_file, {MakeFaxPage(c.page_rows, 1)}, false, &error)) << error;
  auto second_page = MakeFaxPage(120, 2);
  ASSERT_TRUE(testing::WriteFaxTiff(second_file, {second_page}, false, &error)) << error;
  testing::ModemSim sim(vx::test::ProgramPath("modemsim"), port,
                        {"--receive", received, "--result", result, "--calls", "2", "--modems", "v27,v29", "--min-scan",
                         "20", "--hangup", c.phase});
  ASSERT_TRUE(sim.WaitReady());

  auto started = std::chrono::steady_clock::now();
  auto first = testing::RunSend(port, first_file, 1, nullptr);
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_NE(first.run, 0) << first.log;
  EXPECT_NE(first.run, 14) << "reported as a cancel\n" << first.log;
  EXPECT_EQ(first.hang_code, first.run) << "the record must say why the call ended\n" << first.log;
  EXPECT_EQ(first.pages_sent, 0) << "the far end confirmed no page\n" << first.log;
  // The script's own time-outs (T1 at most) bound the wait for a far end that is gone.
  EXPECT_LT(took, std::chrono::seconds(90)) << first.log;
  std::cerr << c.phase << ": result " << first.run << " after "
            << std::chrono::duration_cast<std::chrono::seconds>(took).count() << " s\n";

  // Reset pause any modem needs between calls, then a normal call on the same port.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  auto second = testing::RunSend(port, second_file, 1, nullptr);
  EXPECT_EQ(second.run, 0) << second.log;
  EXPECT_EQ(second.pages_sent, 1);
  ASSERT_EQ(sim.Wait(30), 0);
  std::string json = ReadTextFile(result);
  EXPECT_NE(json.find("\"calls\":2,\"status\":0,"), std::string::npos) << json;
  EXPECT_NE(json.find(std::string("\"hangup\":\"") + c.phase + "\""), std::string::npos)
      << "the far end never hung up: " << json;
  auto got = ReadWithLibtiff(received);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].rows == second_page.rows);
}

INSTANTIATE_TEST_SUITE_P(Phases, FarHangupCallTest,
                         ::testing::Values(HangupCase{"before-dis", 120}, HangupCase{"after-dcs", 120},
                                           HangupCase{"mid-page", 1100}, HangupCase{"before-mcf", 120}),
                         [](const ::testing::TestParamInfo<HangupCase>& i) {
                           std::string n = i.param.phase;
                           for (auto& ch : n)
                             if (ch == '-') ch = '_';
                           return n;
                         });

}  // namespace
}  // namespace vx::engine
