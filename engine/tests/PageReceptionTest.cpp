// A page received without error correction, through the class 1 script and the real data path
// against a scripted modem: the page is kept and counted only when the sender's post-page command
// is confirmed; a new DCS, a DCN or a call that ends first drops it. libtiff reads what was kept.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/FaxModem.h"
#include "engine/ModemDataPath.h"
#include "engine/tests/support/Class1DataPath.h"
#include "engine/tests/support/EngineFakes.h"
#include "engine/tests/support/Paths.h"
#include "engine/tests/support/PtyModem.h"
#include "engine/tests/support/RealCalls.h"
#include "platform/imaging/mh_codec.h"
#include "tools/testmain/vx_test.h"

namespace vx::engine {
namespace {

using namespace testing;
namespace fsr = shared::fsr;

constexpr int kPort = 5;
const std::string OK = "\r\nOK\r\n";
const std::string CONNECT = "\r\nCONNECT\r\n";
const std::string NO_CARRIER = "\r\nNO CARRIER\r\n";
const std::string FCERROR = "\r\n+FCERROR\r\n";

// What the modem hands over of a high-speed carrier: the data, DLE ETX, then NO CARRIER.
std::string Carrier(const std::vector<uint8_t>& raw) {
  return CONNECT + Class1DataPath::Stuff(std::string(raw.begin(), raw.end())) + NO_CARRIER;
}

std::vector<uint8_t> PageData(const imaging::BilevelPage& page) {
  return imaging::EncodeMhPage(page.rows.data(), page.width, page.height, page.stride());
}

std::vector<ModemStep> Join(std::vector<std::vector<ModemStep>> parts) {
  std::vector<ModemStep> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The port set up, a ring, ATA, our CSI and DIS, the sender's DCS (9600 bps, fine) and a
// training check that we confirm after a pause of silence.
std::vector<ModemStep> AnswerAndTrain() {
  return {Cmd("AT", OK), Cmd("AT&F", OK), Cmd("ATE0V1", OK), Cmd("AT+FCLASS=1", OK),
          Cmd("AT+FTM=?", "\r\n24,48,72,73,74,96,97,98,121,122,145,146\r\n" + OK),
          Say("\r\nRING\r\n"),
          Cmd("ATA", CONNECT), FrameStep(2, CONNECT), FrameStep(1, OK)};
}
std::vector<ModemStep> Training() {
  return {Cmd("AT+FRH=3", CONNECT + ModemFrame(193, true, std::string("\x00\x46\xf8\x00", 4))),
          Cmd("AT+FRM=96", Carrier(std::vector<uint8_t>(1800, 0))),
          Cmd("AT+FTS=8", OK), Cmd("AT+FTH=3", CONNECT), FrameStep(33, OK)};  // CFR
}
std::vector<ModemStep> Page(const imaging::BilevelPage& page) { return {Cmd("AT+FRM=96", Carrier(PageData(page)))}; }
// The post-page command `code`, confirmed with MCF.
std::vector<ModemStep> Confirmed(int code) {
  return {Cmd("AT+FRH=3", CONNECT + ModemFrame(code, true)), Cmd("AT+FTS=8", OK), Cmd("AT+FTH=3", CONNECT),
          FrameStep(49, OK)};
}
std::vector<ModemStep> Disconnect() { return {Cmd("AT+FRH=3", CONNECT + ModemFrame(223, true)), Cmd("ATH0", OK)}; }

struct ReceiveCase {
  const char* name;
  std::vector<ModemStep> steps;
  int result;
  std::vector<int> kept;  // which of the pages A (0) and B (1) the file holds, in order
  bool cancelled = false;  // the user cancelled the receive (status 23, result 14) before it ended
};

TEST(PageReceptionTest, APageCountsOnlyOnceItsPostPageCommandIsConfirmed) {
  SetScriptResourceLookup(BuiltScript);
  const std::vector<imaging::BilevelPage> pages = {MakeFaxPage(40, 1), MakeFaxPage(52, 2)};
  const auto& a = pages[0];
  const auto& b = pages[1];
  // A data carrier where a frame was expected: the script reads the frame.
  const ModemStep frame_instead = Cmd("AT+FRM=96", FCERROR);
  const ReceiveCase cases[] = {
      {"EOP confirmed", Join({AnswerAndTrain(), Training(), Page(a), Confirmed(244), Disconnect()}), 0, {0}},
      {"MPS confirmed, then a frame where the next page was expected",
       Join({AnswerAndTrain(), Training(), Page(a), Confirmed(242), {frame_instead}, Disconnect()}), 0, {0}},
      {"EOM confirmed: phase B again",
       Join({AnswerAndTrain(), Training(), Page(a), Confirmed(241),
             {Cmd("AT+FTH=3", CONNECT), FrameStep(2, CONNECT), FrameStep(1, OK)}, Disconnect()}),
       0, {0}},
      {"DCS after the carrier: what came was no page",
       Join({AnswerAndTrain(), Training(), Page(a), Training(), Page(b), Confirmed(244), Disconnect()}), 0, {1}},
      {"DCN after the carrier", Join({AnswerAndTrain(), Training(), Page(a), Disconnect()}), 27, {}},
      {"the line goes quiet after the carrier",
       Join({AnswerAndTrain(), Training(), Page(a), {Cmd("AT+FRH=3", NO_CARRIER), Cmd("ATH0", OK)}}), 24, {}},
      {"cancelled by the user after the carrier: the page as it came is kept at the end",
       Join({AnswerAndTrain(), Training(), Page(a), {Cmd("AT+FRH=3", NO_CARRIER), Cmd("ATH0", OK)}}), 24, {0},
       true},
      {"the sender trains again where a page was expected",
       Join({AnswerAndTrain(), Training(), {frame_instead}, Training(), Page(b), Confirmed(244), Disconnect()}), 0,
       {1}},
  };
  for (const ReceiveCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string inbox = vx::test::Root() + "/inbox" + std::to_string(&c - cases) + "/";
    mkdir(inbox.c_str(), 0755);
    CollectingLog log;
    FaxModemSeams seams;
    seams.log = &log;
    seams.receive_path = inbox;
    seams.export_filter_available = [] { return true; };
    seams.data_path = [](FaxModem& m) { return std::make_unique<ModemDataPath>(m); };
    FaxModem::SetRingCount(1);
    FaxModem::SetAnswerMode(1);
    PtyModem modem(kPort);
    modem.Start(c.steps);
    SessionSetup setup;
    setup.record.SetChars(fsr::kLocalID, "7654321");
    setup.record.Set(fsr::kPort, int16_t(kPort));
    setup.record.Set(fsr::kFaxClass, int16_t(1));
    int result = -1, counted = -1, hang_code = 0;
    std::string files;
    {
      FaxModem session(seams);
      ASSERT_EQ(session.InitFaxReceive(std::move(setup)), 0);
      result = session.RunFaxScript();
      auto& rec = session.GetFaxRecord();
      counted = rec.Get(fsr::kPagesSent);
      hang_code = rec.Get(fsr::kHangCode);
      files = std::string(rec.Text(shared::FaxText::kFileList));
      if (c.cancelled) {
        rec.Set(fsr::kFs, 23);
        rec.Set(fsr::kFe, 14);
      }
    }
    if (c.cancelled)
      for (const auto& e : std::filesystem::directory_iterator(inbox)) files = e.path().string();
    std::string transcript;
    for (auto& l : log.Lines()) transcript += l + "\n";
    EXPECT_EQ(modem.Error(), "") << modem.Transcript();
    EXPECT_EQ(modem.StepsDone(), c.steps.size()) << modem.Transcript();
    EXPECT_EQ(result, c.result) << transcript;
    EXPECT_EQ(counted, c.cancelled ? 0 : int(c.kept.size()));
    if (c.result != 0) EXPECT_EQ(hang_code, c.result);
    if (c.kept.empty()) {
      EXPECT_EQ(files, "");
      EXPECT_TRUE(std::filesystem::is_empty(inbox)) << "a page file was left";
      continue;
    }
    auto got = ReadWithLibtiff(files);
    EXPECT_EQ(got.size(), c.kept.size()) << files;
    for (size_t i = 0; i < std::min(got.size(), c.kept.size()); ++i) {
      const auto& want = pages[size_t(c.kept[i])];
      EXPECT_EQ(got[i].height, want.height) << "page " << i;
      EXPECT_TRUE(got[i].rows == want.rows) << "page " << i << " differs";
    }
  }
  FaxModem::SetRingCount(0);
  FaxModem::SetAnswerMode(0);
  SetScriptResourceLookup(nullptr);
}

}  // namespace
}  // namespace vx::engine
