// The data path's own work on the modem line, driven by small scripts against a scripted modem:
// host-framed frames received on a high-speed carrier as engine flag 103 steers the receiver, and
// the training check written in pieces the modem's flow control can hold back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/FaxEngine.h"
#include "engine/FaxModem.h"
#include "engine/Hdlc.h"
#include "engine/ModemDataPath.h"
#include "engine/T30Codec.h"
#include "engine/tests/support/Class1DataPath.h"
#include "engine/tests/support/EngineFakes.h"
#include "engine/tests/support/PtyModem.h"
#include "tools/testmain/vx_test.h"

namespace vx::engine {
namespace {

using namespace testing;
namespace fsr = shared::fsr;

constexpr int kPort = 6;

// Two frames back to back (MCF, then DCN), then a line idling in marks, as the modem's data.
std::string TwoFramesThenMarks() {
  HdlcEncoder enc(4096);
  enc.FillFlags(10);
  for (int code : {t30::kMCF, t30::kDCN}) {
    std::vector<uint8_t> f = {0xFF, 0x13, t30::Reverse(uint8_t(code))};
    uint16_t fcs = t30::FrameCheck(f.data(), f.size());
    f.push_back(uint8_t(fcs >> 8));
    f.push_back(uint8_t(fcs & 0xFF));
    enc.EncodeHDLC(f.data(), f.size());
    enc.FillFlags(3);
  }
  std::vector<uint8_t> bits = enc.Take(true);
  bits.insert(bits.end(), 4, 0xFF);
  return std::string(bits.begin(), bits.end());
}

// Runs entry 1 of `source` in a class 1 session against the modem steps; the script's result and
// its register N2.
std::pair<int, int> RunScript(const std::string& source, std::vector<ModemStep> steps, CollectingLog* log,
                              PtyModem* modem) {
  const std::vector<uint8_t> script = AssembleOrDie(source);
  SetScriptResourceLookup([&script](int) { return script; });
  FaxModemSeams seams;
  seams.log = log;
  seams.export_filter_available = [] { return true; };
  seams.data_path = [](FaxModem& m) { return std::make_unique<ModemDataPath>(m); };
  modem->Start(std::move(steps));
  SessionSetup setup;
  setup.record.Set(fsr::kPort, int16_t(kPort));
  setup.record.Set(fsr::kFaxClass, int16_t(1));
  std::pair<int, int> out{-1, -1};
  {
    FaxModem session(seams);
    EXPECT_EQ(session.InitFaxReceive(std::move(setup)), 0);
    out.first = session.RunFaxScript();
    if (session.Engine()) out.second = session.Engine()->NumberRegister(1);
  }
  SetScriptResourceLookup(nullptr);
  return out;
}

// Host-framed frames are read with the data from the scripted modem, framed by our encoder (whose
// bits spandsp's decoder checks). Receives one frame with flag 103 = `mode`; N2 gathers what the script saw: 100 for MCF, 200 for
// no frame, 10 when flag 103 then has its bit 1, 1 when flag 101 (data ended) is set.
std::string Script(int mode) {
  return R"(
ENTRY 1
    TIMEOUTMS 3000
    SEND "AT+FRM=146\r"
    RXBLOCK "CONNECT"
    RXCASE
      BREAK
    ENDRXBLOCK
    SET HOSTHDLC, 1
    SET RXDATAEND, 0
    SET RXHDLCMODE, )" + std::to_string(mode) + R"(
    RXHDLCBLOCK 0
    RXCASE MCF
      ADD N2, 100
      GOTO judged
    RXCASE NOFRAME
      ADD N2, 200
      GOTO judged
    ENDRXBLOCK
judged:
    SET HOSTHDLC, 0
    IF RXHDLCMODE = )" + std::to_string(mode | 1) + R"(
      ADD N2, 10
    ENDIF
    IF RXDATAEND = 1
      ADD N2, 1
    ENDIF
    EXIT 40
ENDSCRIPT
)";
}

TEST(HostFrameReceiveTest, Flag103SteersWhereTheReceiverStartsAndStops) {
  struct Case {
    const char* name;
    int mode;
    int seen;
  } cases[] = {
      {"afresh: the first frame, more data behind it", 1, 100},
      {"afresh, then on to the end of the data", 1 | 2, 111},
      {"afresh, only to the end of the data", 1 | 4, 211},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CollectingLog log;
    PtyModem modem(kPort);
    auto [result, seen] = RunScript(
        Script(c.mode),
        {Cmd("AT+FRM=146", "\r\nCONNECT\r\n" + Class1DataPath::Stuff(TwoFramesThenMarks()) + "\r\nNO CARRIER\r\n")},
        &log, &modem);
    EXPECT_EQ(result, 40) << modem.Transcript();
    EXPECT_EQ(seen, c.seen);
    // The marks after the last frame reach the bit decoder only when it reads to the end.
    EXPECT_EQ(log.Contains("Unknown Bit Sequence 0xFF"), c.mode != 1);
    EXPECT_EQ(modem.Error(), "");
  }
}

// A second and a half of zeros at the session's rate (2400 bit/s before any DIS: 450 bytes), in
// writes of at most 100 bytes, then DLE ETX.
TEST(TrainingCheckTest, GoesOutInPiecesOfAtMostOneHundredBytes) {
  CollectingLog log;
  PtyModem modem(kPort);
  auto [result, n2] = RunScript("ENTRY 1\n    TIMEOUTMS 3000\n    TXFRAME TCF, 1\n    EXIT 40\nENDSCRIPT\n",
                                {DataStep("")}, &log, &modem);
  EXPECT_EQ(result, 40);
  EXPECT_TRUE(modem.WaitDone(2000));
  EXPECT_EQ(modem.Error(), "");
  const auto lines = log.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "CCommPort::TransmitLow\r"), 6);  // 4 x 100, 50, DLE ETX
}

}  // namespace
}  // namespace vx::engine
