// Commands that go unanswered: modemsim keeps the far end's answer from our modem, or our command
// from the far end, so nothing comes back within T4 and the command must be sent again. One lost
// signal costs a repeat and nothing else; three in a row end the call with DCN, as T.30 has it.
// Either way a page counts only when its confirmation was heard, and never twice, on our side or
// the far end's (spandsp's terminal, whose completion code also tells a DCN from a dropped line).
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "engine/FaxEngine.h"
#include "engine/tests/e2e/CallSupport.h"
#include "tools/testmain/vx_test.h"

namespace vx::engine {
namespace {

using namespace testing;

// spandsp's completion codes for a DCN that came while it waited for the next page, or for a
// command.
constexpr int kFarDcnInsteadOfPage = 36;
constexpr int kFarDcnInsteadOfCommand = 35;

struct UnansweredCase {
  const char* name;
  int pages;
  bool ecm;
  const char* knob;    // modemsim's --drop-answers or --drop-commands
  const char* drop;    // and its value
  int dropped;         // signals it must have kept from the other side
  int run;             // our script's result
  int pages_sent;      // pages we count as sent
  int far_pages;       // pages the far end kept
  int far_status = 0;  // its completion code
};

void PrintTo(const UnansweredCase& c, std::ostream* os) { *os << c.name; }

class UnansweredCommandTest : public ::testing::TestWithParam<UnansweredCase> {
 protected:
  void SetUp() override { SetScriptResourceLookup(BuiltScript); }
  void TearDown() override { SetScriptResourceLookup(nullptr); }
};

TEST_P(UnansweredCommandTest, IsRepeatedAfterT4AndThreeUnansweredEndTheCallWithDcn) {
  const UnansweredCase& c = GetParam();
  const int port = 14;
  const std::string dir = vx::test::Root();
  const std::string source = dir + "/send.tif", received = dir + "/received.tif", result = dir + "/result.json";
  std::vector<imaging::BilevelPage> pages;
  for (int i = 0; i < c.pages; ++i) pages.push_back(MakeFaxPage(60, 30 + i));
  WriteFaxTiff(source, pages, false);

  std::vector<std::string> args = {"--receive", received, "--result", result, c.knob, c.drop};
  if (c.ecm) args.push_back("--ecm");
  ModemSim sim(vx::test::ProgramPath("modemsim"), port, args);
  ASSERT_TRUE(sim.WaitReady());
  const bool ecm = c.ecm;
  SendResult sent = RunSend(port, source, 4, nullptr, nullptr, [ecm](FaxModemSeams& seams, auto&) { seams.ecm = ecm; });
  ASSERT_EQ(sim.Wait(30), 0);
  const std::string json = ReadTextFile(result);

  EXPECT_EQ(sent.run, c.run) << sent.log;
  EXPECT_EQ(sent.pages_sent, c.pages_sent) << sent.log;
  if (c.run != 0) {
    EXPECT_EQ(sent.hang_code, c.run) << "the record must say why the call ended\n" << sent.log;
  }
  const std::string counter = std::string(c.knob) == "--drop-answers" ? "dropped_answers" : "dropped_commands";
  EXPECT_NE(json.find("\"" + counter + "\":" + std::to_string(c.dropped) + ","), std::string::npos) << json;
  EXPECT_NE(json.find("\"ecm\":" + std::string(c.ecm ? "1" : "0")), std::string::npos) << json;
  // The far end took our leave (DCN) whether the call went through or we gave up, holding exactly
  // the pages it confirmed, once each.
  EXPECT_NE(json.find("\"status\":" + std::to_string(c.far_status) + ","), std::string::npos) << json << "\n" << sent.log;
  EXPECT_NE(json.find("\"pages\":" + std::to_string(c.far_pages) + ","), std::string::npos) << json;
  auto got = ReadWithLibtiff(received);
  ASSERT_EQ(got.size(), size_t(c.far_pages)) << json;
  for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i].rows == pages[i].rows) << "page " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Calls, UnansweredCommandTest,
    ::testing::Values(
        UnansweredCase{"mps_answer_lost_once", 2, false, "--drop-answers", "mps:1", 1, 0, 2, 2},
        UnansweredCase{"eop_answer_lost_once", 1, false, "--drop-answers", "eop:1", 1, 0, 1, 1},
        UnansweredCase{"mps_answer_lost_thrice", 2, false, "--drop-answers", "mps:3", 3, 27, 0, 1, kFarDcnInsteadOfPage},
        UnansweredCase{"eop_answer_lost_thrice", 1, false, "--drop-answers", "eop:3", 3, 27, 0, 1},
        UnansweredCase{"pps_mps_answer_lost_once", 2, true, "--drop-answers", "pps-mps:1", 1, 0, 2, 2},
        // spandsp's terminal takes a PPS-EOP repeated after its MCF for a protocol error, so its
        // losses are of the command itself.
        UnansweredCase{"pps_eop_lost_once", 1, true, "--drop-commands", "pps-eop:1", 1, 0, 1, 1},
        UnansweredCase{"pps_eop_lost_thrice", 1, true, "--drop-commands", "pps-eop:3", 3, 27, 0, 0, kFarDcnInsteadOfCommand},
        UnansweredCase{"dcs_lost_once", 1, false, "--drop-commands", "dcs:1", 1, 0, 1, 1}),
    [](const ::testing::TestParamInfo<UnansweredCase>& i) { return std::string(i.param.name); });

// Answering: a DIS that never reaches the caller is sent again after T4 (and again, until T1), so
// the caller, still waiting for it, goes on with the call.
TEST(UnansweredDisTest, GoesAgainAfterT4AndTheCallerSendsItsPage) {
  SetScriptResourceLookup(BuiltScript);
  const int port = 15;
  const std::string dir = vx::test::Root();
  const std::string source = dir + "/source.tif", result = dir + "/result.json", inbox = dir + "/inbox/";
  mkdir(inbox.c_str(), 0755);
  const auto page = MakeFaxPage(60, 40);
  WriteFaxTiff(source, {page}, false);
  ModemSim sim(vx::test::ProgramPath("modemsim"), port,
               {"--send", source, "--result", result, "--drop-commands", "dis:1"});
  ASSERT_TRUE(sim.WaitReady());
  ReceiveResult got = RunReceive(port, 4, inbox);
  SetScriptResourceLookup(nullptr);
  ASSERT_EQ(sim.Wait(30), 0);
  const std::string json = ReadTextFile(result);
  EXPECT_EQ(got.run, 0) << got.log;
  EXPECT_EQ(got.pages, 1) << got.log;
  EXPECT_NE(json.find("\"status\":0,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"dropped_commands\":1,"), std::string::npos) << json;
  auto pages = ReadWithLibtiff(got.files);
  ASSERT_EQ(pages.size(), 1u) << got.files;
  EXPECT_TRUE(pages[0].rows == page.rows);
}

}  // namespace
}  // namespace vx::engine
