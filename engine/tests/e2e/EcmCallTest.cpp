// Error correction on the line: our engine and spandsp's fax terminal through modemsim in real
// time, pages as FCD frames in our own HDLC at the high-speed rate. What arrives is decoded by
// libtiff and compared pixel for pixel; modemsim's result says whether the call used ECM.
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

struct EcmSendCase {
  const char* name;
  int port;
  int pages;
  std::vector<std::string> far_end;  // more modemsim options
  const char* must_log;              // a line our log must have ("" none)
  int bps = 14400;                   // the speed the call ends at
  int banner_rows = 0;               // a header line above each page
};

void PrintTo(const EcmSendCase& c, std::ostream* os) { *os << c.name; }

class EcmSendTest : public ::testing::TestWithParam<EcmSendCase> {
 protected:
  void SetUp() override { SetScriptResourceLookup(BuiltScript); }
  void TearDown() override { SetScriptResourceLookup(nullptr); }
};

TEST_P(EcmSendTest, SpandspReceivesOurPagesWhole) {
  const EcmSendCase& c = GetParam();
  const std::string dir = vx::test::Root();
  const std::string source = dir + "/send.tif", received = dir + "/received.tif", result = dir + "/result.json";
  std::vector<imaging::BilevelPage> pages;
  for (int i = 0; i < c.pages; ++i) pages.push_back(MakePage(150 + 40 * i, 20 + i));
  WriteFaxTiff(source, pages, false);

  std::vector<std::string> args = {"--receive", received, "--result", result, "--ecm"};
  args.insert(args.end(), c.far_end.begin(), c.far_end.end());
  ModemSim sim(c.port, args);
  ASSERT_TRUE(sim.WaitReady());
  const int rows = c.banner_rows;
  SendResult sent = RunSend(c.port, source, 4, nullptr, nullptr, [rows](FaxModemSeams& seams) {
    if (rows > 0) seams.banner = [rows](const shared::FaxSendRecord&) { return Banner(rows); };
  });
  if (rows > 0) PutBannerAbove(pages, rows);
  EXPECT_EQ(sent.run, 0) << sent.log;
  EXPECT_EQ(sent.pages_sent, c.pages);
  EXPECT_EQ(sent.speed, c.bps);
  EXPECT_NE(sent.log.find("DCS supports ECM"), std::string::npos);
  if (*c.must_log) {
    EXPECT_NE(sent.log.find(c.must_log), std::string::npos) << sent.log;
  }
  ASSERT_EQ(sim.Wait(30), 0);
  std::string json = ReadFile(result);
  EXPECT_NE(json.find("\"status\":0,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"pages\":" + std::to_string(c.pages)), std::string::npos) << json;
  EXPECT_NE(json.find("\"ecm\":1"), std::string::npos) << json;
  auto got = ReadWithLibtiff(received);
  ASSERT_EQ(got.size(), pages.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    ASSERT_EQ(got[i].height, pages[i].height) << "page " << i;
    EXPECT_TRUE(got[i].rows == pages[i].rows) << "page " << i << " differs";
  }
  if (getenv("ECM_LOG")) std::cerr << sent.log;
}

INSTANTIATE_TEST_SUITE_P(
    Calls, EcmSendTest,
    ::testing::Values(
        EcmSendCase{"one_page", 11, 1, {}, ""},
        EcmSendCase{"three_pages_header_line", 12, 3, {}, "", 14400, 24},
        // The far end is not ready twice: each time the session asks again with RR.
        EcmSendCase{"not_ready_ridden_out", 13, 1, {"--rnr", "2"}, "Sending RR Frame"},
        // Bytes of the first burst damaged on the way: the frames the PPR names go again.
        EcmSendCase{"damaged_frames_repaired", 14, 1, {"--damage-ecm", "4"}, "Received a PPR Frame"},
        // Four bursts in a row damaged: after the fourth PPR the session steps down (CTC), the
        // far end agrees (CTR) and the block goes whole at the slower speed.
        EcmSendCase{"fourth_ppr_steps_down", 16, 1, {"--damage-ecm", "2", "--damage-bursts", "4"},
                    "Received a CTR Frame", 12000}),
    [](const ::testing::TestParamInfo<EcmSendCase>& i) { return std::string(i.param.name); });

TEST(EcmReceiveTest, PagesFromSpandspWithEcmArriveAsSent) {
  SetScriptResourceLookup(BuiltScript);
  const int port = 15;
  const std::string dir = vx::test::Root();
  const std::string source = dir + "/source.tif", result = dir + "/result.json", inbox = dir + "/inbox/";
  mkdir(inbox.c_str(), 0755);
  std::vector<imaging::BilevelPage> pages = {MakePage(180, 31), MakePage(160, 32)};
  WriteFaxTiff(source, pages, false);
  ModemSim sim(port, {"--send", source, "--result", result, "--ecm"});
  ASSERT_TRUE(sim.WaitReady());
  ReceiveResult call = RunReceive(port, 4, inbox);
  SetScriptResourceLookup(nullptr);
  EXPECT_EQ(call.run, 0) << call.log;
  EXPECT_EQ(call.pages, 2);
  EXPECT_NE(call.log.find("Remote sending ECM"), std::string::npos);
  ASSERT_EQ(sim.Wait(30), 0);
  std::string json = ReadFile(result);
  EXPECT_NE(json.find("\"status\":0,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"ecm\":1"), std::string::npos) << json;
  auto got = ReadWithLibtiff(call.files);
  ASSERT_EQ(got.size(), pages.size()) << call.files;
  for (size_t i = 0; i < pages.size(); ++i) {
    ASSERT_EQ(got[i].height, pages[i].height) << "page " << i;
    EXPECT_TRUE(got[i].rows == pages[i].rows) << "page " << i << " differs";
  }
  if (getenv("ECM_LOG")) std::cerr << call.log;
}

}  // namespace
}  // namespace vx::engine
