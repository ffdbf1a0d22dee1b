// Real calls: our engine on one side of modemsim's class 1 modem, spandsp's fax terminal on the
// other, pages compared pixel for pixel after libtiff decodes what arrived.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/DialString.h"
#include "engine/FaxEngine.h"
#include "engine/FaxModem.h"
#include "engine/ImportPageSource.h"
#include "engine/ModemDataPath.h"
#include "engine/tests/e2e/CallSupport.h"
#include "engine/tests/support/EngineFakes.h"
#include "engine/tests/support/Paths.h"
#include "platform/imaging/tiff_pages.h"
#include "tools/testmain/vx_test.h"

namespace vx::engine {
namespace {

namespace fsr = shared::fsr;
using testing::BuildDir;
using testing::BuiltScript;
using testing::MakeFaxPage;
using testing::ModemSim;
using testing::ReadTextFile;
using testing::ReadWithLibtiff;
using testing::RunSend;
using testing::SendResult;
using testing::WriteFaxTiff;
constexpr int kWidth = testing::kFaxWidth;

struct SendCase {
  const char* name;
  int fax_class;  // 1 runs class1.dat, 4 class10.dat
  bool fine;
  std::vector<std::string> modems;  // modemsim's far-end options
  int pages;
  int expect_bps;
  int banner_rows = 0;  // a synthetic header line above each page
};

void PrintTo(const SendCase& c, std::ostream* os) { *os << c.name; }

class SendCallTest : public ::testing::TestWithParam<SendCase> {
 protected:
  void SetUp() override { SetScriptResourceLookup(BuiltScript); }
  void TearDown() override { SetScriptResourceLookup(nullptr); }
};

TEST_P(SendCallTest, SpandspReceivesOurPagesPixelForPixel) {
  const SendCase& c = GetParam();
  const int port = 7;
  const std::string dir = vx::test::Root();
  const std::string source = dir + "/send.tif", received = dir + "/received.tif", result = dir + "/result.json";
  std::vector<imaging::BilevelPage> pages;
  for (int i = 0; i < c.pages; ++i) pages.push_back(MakeFaxPage(c.fine ? 260 : 130, i));
  WriteFaxTiff(source, pages, c.fine);

  std::vector<std::string> args = {"--receive", received, "--result", result, "--ident", "SPANDSP PEER"};
  args.insert(args.end(), c.modems.begin(), c.modems.end());
  ModemSim sim(vx::test::ProgramPath("modemsim"), port, args);
  ASSERT_TRUE(sim.WaitReady());

  testing::CollectingLog log;
  ImportPageSource source_pages;
  SimpleDialingLocation location{"1", "212", "1", "011"};
  FaxModemSeams seams;
  seams.log = &log;
  seams.pages = &source_pages;
  seams.location = &location;
  seams.export_filter_available = [] { return true; };
  seams.data_path = [](FaxModem& m) { return std::make_unique<ModemDataPath>(m); };
  if (c.banner_rows > 0) {
    int rows = c.banner_rows;
    seams.banner = [rows](const shared::FaxSendRecord&) { return testing::Banner(rows); };
    testing::PutBannerAbove(pages, rows);
  }

  SessionSetup setup;
  auto& r = setup.record;
  r.SetText(shared::FaxText::kDestFax, "555-1234");
  r.SetText(shared::FaxText::kFileList, source);
  r.SetChars(fsr::kLocalID, "12345");
  r.Set(fsr::kPort, int16_t(port));
  r.Set(fsr::kFaxClass, int16_t(c.fax_class));
  r.Set(fsr::kSendRes, int16_t(c.fine ? 1 : 0));
  r.Set(fsr::kRetries, 1);
  int run;
  int pages_sent, speed, fax_res;
  std::string remote;
  {
    FaxModem session(seams);
    ASSERT_EQ(session.InitFaxSend(std::move(setup)), 0);
    run = session.RunFaxScript();
    auto& rec = session.GetFaxRecord();
    pages_sent = rec.Get(fsr::kPagesSent);
    speed = rec.Get(fsr::kSpeed);
    fax_res = rec.Get(fsr::kFaxRes);
    remote = rec.GetChars(fsr::kRemoteID);
  }
  std::string transcript;
  for (auto& l : log.Lines()) transcript += l + "\n";
  EXPECT_EQ(run, 0) << transcript;
  EXPECT_EQ(pages_sent, c.pages);
  EXPECT_EQ(speed, c.expect_bps);
  EXPECT_EQ(fax_res, c.fine ? 1 : 0);
  EXPECT_NE(remote.find("SPANDSP PEER"), std::string::npos) << remote;
  ASSERT_EQ(sim.Wait(30), 0);
  std::string json = ReadTextFile(result);
  EXPECT_NE(json.find("\"status\":0,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"pages\":" + std::to_string(c.pages)), std::string::npos) << json;
  EXPECT_NE(json.find("\"remote_ident\":\"12345\""), std::string::npos) << json;
  if (std::find(c.modems.begin(), c.modems.end(), "--repeat-connect") != c.modems.end()) {
    EXPECT_EQ(json.find("\"repeated_connects\":0"), std::string::npos) << "the quirk never came up: " << json;
  }

  auto got = ReadWithLibtiff(received);
  ASSERT_EQ(got.size(), pages.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(got[i].width, kWidth);
    ASSERT_EQ(got[i].height, pages[i].height) << "page " << i;
    EXPECT_TRUE(got[i].rows == pages[i].rows) << "page " << i << " differs";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, SendCallTest,
    ::testing::Values(SendCase{"v29_standard_header_class1", 1, false, {"--modems", "v27,v29", "--min-scan", "20"}, 1, 9600, 24},
                      SendCase{"v17_fine_class10", 4, true, {}, 1, 14400},
                      SendCase{"v29_fine_class1_repeated_connect", 1, true, {"--modems", "v27,v29", "--repeat-connect"}, 1, 9600},
                      SendCase{"three_pages_class10", 4, false, {}, 3, 14400}),
    [](const ::testing::TestParamInfo<SendCase>& i) { return std::string(i.param.name); });

// Progress as the session posts it.
class ProgressWatch : public SessionEvents {
 public:
  void PostChanged(const shared::FaxSendRecord& r) override {
    if (r.Get(fsr::kFs) != 0) progress = r.Get(fsr::kProgress);
  }
  std::atomic<int> progress{0};
};

TEST(CancelCallTest, CancelInMidPageEndsCancelledAndThePortServesTheNextCall) {
  SetScriptResourceLookup(BuiltScript);
  const int port = 9;
  const std::string dir = vx::test::Root();
  const std::string tall = dir + "/tall.tif", small = dir + "/small.tif";
  const std::string received = dir + "/received.tif", result = dir + "/result.json";
  WriteFaxTiff(tall, {MakeFaxPage(1100, 5)}, false);
  auto page = MakeFaxPage(120, 6);
  WriteFaxTiff(small, {page}, false);
  ModemSim sim(vx::test::ProgramPath("modemsim"), port,
               {"--receive", received, "--result", result, "--calls", "2", "--modems", "v27,v29"});
  ASSERT_TRUE(sim.WaitReady());

  ProgressWatch watch;
  std::chrono::steady_clock::time_point cancelled_at;
  SendResult first = RunSend(port, tall, 1, &watch, [&](FaxModem& session) {
    for (int i = 0; i < 1200 && watch.progress < 20; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cancelled_at = std::chrono::steady_clock::now();
    session.CancelFax();
  });
  EXPECT_EQ(first.run, 14) << first.log;
  EXPECT_EQ(first.pages_sent, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled_at, std::chrono::seconds(5));

  // The modem hung up when the port let go of DTR; after the pause any modem needs between
  // calls, the next call goes through.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  SendResult second = RunSend(port, small, 1, nullptr);
  SetScriptResourceLookup(nullptr);
  EXPECT_EQ(second.run, 0) << second.log;
  EXPECT_EQ(second.pages_sent, 1);
  ASSERT_EQ(sim.Wait(30), 0);
  std::string json = ReadTextFile(result);
  EXPECT_NE(json.find("\"calls\":2,\"status\":0,"), std::string::npos) << json;
  auto got = ReadWithLibtiff(received);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].rows == page.rows);
}

// Noise that only the fast modulations meet: the far end's training check fails at 14400 bps,
// so the call falls back. It completes at a lower speed with every page as sent, or ends in a
// clear failure that claims no more than arrived intact.
TEST(NoisyLineTest, FailedTrainingFallsBackAndThePagesArriveIntact) {
  SetScriptResourceLookup(BuiltScript);
  const int port = 10;
  const std::string dir = vx::test::Root();
  const std::string file = dir + "/two.tif", received = dir + "/received.tif", result = dir + "/result.json";
  std::vector<imaging::BilevelPage> pages = {MakeFaxPage(130, 7), MakeFaxPage(130, 8)};
  WriteFaxTiff(file, pages, false);
  ModemSim sim(vx::test::ProgramPath("modemsim"), port,
               {"--receive", received, "--result", result, "--noise", "-33", "--noise-above", "12000"});
  ASSERT_TRUE(sim.WaitReady());
  SendResult sent = RunSend(port, file, 4, nullptr);
  SetScriptResourceLookup(nullptr);
  ASSERT_EQ(sim.Wait(60), 0);
  auto got = ReadWithLibtiff(received);
  std::string json = ReadTextFile(result);
  std::cerr << "noisy line: run " << sent.run << ", " << sent.speed << " bps, pages " << sent.pages_sent
            << ", far end " << json;
  EXPECT_NE(sent.log.find("Falling back to 12000 bps"), std::string::npos) << sent.log;
  if (sent.run == 0) {
    EXPECT_GT(sent.speed, 0);
    EXPECT_LT(sent.speed, 14400) << sent.log;
    EXPECT_EQ(sent.pages_sent, 2) << sent.log;
    EXPECT_NE(json.find("\"status\":0,"), std::string::npos) << json;
  } else {
    EXPECT_LT(sent.pages_sent, 2) << sent.log;
  }
  ASSERT_GE(got.size(), size_t(sent.pages_sent)) << json;
  for (size_t i = 0; i < size_t(sent.pages_sent); ++i) EXPECT_TRUE(got[i].rows == pages[i].rows) << "page " << i;
  if (getenv("NOISE_LOG")) std::cerr << sent.log;
}

// What spandsp's terminal sends us: pages of one resolution, or a standard page then a fine one,
// which it sends as two documents with EOM between them (back to phase B, a new DIS and DCS).
struct ReceiveCase {
  const char* name;
  int port;
  std::vector<bool> fine;  // per page
  bool ecm;
};

void PrintTo(const ReceiveCase& c, std::ostream* os) { *os << c.name; }

class ReceiveCallTest : public ::testing::TestWithParam<ReceiveCase> {};

TEST_P(ReceiveCallTest, PagesFromSpandspArriveInOneTiffAsSent) {
  const ReceiveCase c = GetParam();
  SetScriptResourceLookup(BuiltScript);
  const std::string dir = vx::test::Root();
  const std::string source = dir + "/source.tif", result = dir + "/result.json", inbox = dir + "/inbox/";
  mkdir(inbox.c_str(), 0755);
  std::vector<imaging::BilevelPage> pages;
  unlink(source.c_str());  // the pages are appended
  for (size_t i = 0; i < c.fine.size(); ++i) {
    pages.push_back(MakeFaxPage(c.fine[i] ? 300 : 150, int(i) + 3));
    WriteFaxTiff(source, {pages.back()}, c.fine[i]);
  }
  std::vector<std::string> options = {"--send", source, "--result", result, "--ident", "SPANDSP SENDER"};
  if (c.ecm) options.push_back("--ecm");
  ModemSim sim(vx::test::ProgramPath("modemsim"), c.port, options);
  ASSERT_TRUE(sim.WaitReady());
  testing::ReceiveResult got_call = testing::RunReceive(c.port, 4, inbox);
  SetScriptResourceLookup(nullptr);
  const std::string files = got_call.files, remote = got_call.remote;
  EXPECT_EQ(got_call.run, 0) << got_call.log;
  EXPECT_EQ(got_call.pages, int(pages.size())) << got_call.log;
  EXPECT_NE(remote.find("SPANDSP SENDER"), std::string::npos) << remote;
  ASSERT_EQ(sim.Wait(30), 0);
  std::string json = ReadTextFile(result);
  EXPECT_NE(json.find("\"status\":0,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"remote_ident\":\"7654321\""), std::string::npos) << json;
  // One file, named in the record's list without an empty first name, holding every page.
  ASSERT_EQ(files.find('+'), std::string::npos) << files;
  ASSERT_EQ(files.rfind(inbox, 0), 0u) << files;
  auto got = ReadWithLibtiff(files);
  ASSERT_EQ(got.size(), pages.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    ASSERT_EQ(got[i].height, pages[i].height) << "page " << i;
    EXPECT_TRUE(got[i].rows == pages[i].rows) << "page " << i << " differs";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ReceiveCallTest,
    ::testing::Values(ReceiveCase{"two_standard_pages", 8, {false, false}, false},
                      ReceiveCase{"standard_then_fine_after_eom", 9, {false, true}, false},
                      ReceiveCase{"standard_then_fine_after_eom_ecm", 10, {false, true}, true}),
    [](const ::testing::TestParamInfo<ReceiveCase>& i) { return std::string(i.param.name); });

// The test peer itself: a modem told to stop while it ends by its own time limit (its link gone,
// its objects going) must still end at once. Its handler once read the modem's state after the
// program had left it, and a sanitizer build hung in its exit, holding the test past its limit.
TEST(ModemSimPeer, AStopDuringItsOwnEndEndsItAtOnce) {
  const int port = 13;
  const std::string link = vx::test::Root() + "/machine/serial/COM" + std::to_string(port);
  testing::ModemSim sim(vx::test::ProgramPath("modemsim"), port,
                        {"--receive", vx::test::Root() + "/never.tif", "--timeout", "1"});
  ASSERT_TRUE(sim.WaitReady());
  struct stat st;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (lstat(link.c_str(), &st) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_NE(lstat(link.c_str(), &st), 0) << "the modem's time limit removes its link";
  // Stops, again and again, through the whole of its exit.
  int code = -1;
  for (int i = 0; i < 5000 && code == -1; ++i) {
    sim.Signal(SIGTERM);
    code = sim.WaitMs(1);
  }
  EXPECT_NE(code, -1) << "the modem hangs in its exit";
}

}  // namespace
}  // namespace vx::engine
