// Host-framed frames received on a high-speed carrier, as the scripts steer the receiver with
// engine flag 103: afresh and one frame at a time, one frame then on to the end of the data, or
// only to the end of the data; after the call bit 1 tells whether the data has ended. The data
// comes from a scripted modem, framed by our encoder (whose bits spandsp's decoder checks).
#include <gtest/gtest.h>

#include <string>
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
  enc.Flags(10);
  for (int code : {t30::kMCF, t30::kDCN}) {
    std::vector<uint8_t> f = {0xFF, 0x13, t30::Reverse(uint8_t(code))};
    uint16_t fcs = t30::FrameCheck(f.data(), f.size());
    f.push_back(uint8_t(fcs >> 8));
    f.push_back(uint8_t(fcs & 0xFF));
    enc.Frame(f.data(), f.size());
    enc.Flags(3);
  }
  std::vector<uint8_t> bits = enc.Take(true);
  bits.insert(bits.end(), 4, 0xFF);
  return std::string(bits.begin(), bits.end());
}

// Receives one frame with flag 103 = `mode`; N2 gathers what the script saw: 100 for MCF, 200 for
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
    const std::vector<uint8_t> script = AssembleOrDie(Script(c.mode));
    SetScriptResourceLookup([&script](int) { return script; });
    CollectingLog log;
    FaxModemSeams seams;
    seams.log = &log;
    seams.export_filter_available = [] { return true; };
    seams.data_path = [](FaxModem& m) { return std::make_unique<ModemDataPath>(m); };
    PtyModem modem(kPort);
    modem.Start({Cmd("AT+FRM=146", "\r\nCONNECT\r\n" + Class1DataPath::Stuff(TwoFramesThenMarks()) +
                                        "\r\nNO CARRIER\r\n")});
    SessionSetup setup;
    setup.record.Set(fsr::kPort, int16_t(kPort));
    setup.record.Set(fsr::kFaxClass, int16_t(1));
    int result = -1, seen = -1;
    {
      FaxModem session(seams);
      ASSERT_EQ(session.InitFaxReceive(std::move(setup)), 0);
      result = session.RunFaxScript();
      seen = session.Engine()->NumberRegister(1);
    }
    EXPECT_EQ(result, 40) << modem.Transcript();
    EXPECT_EQ(seen, c.seen);
    // The marks after the last frame reach the bit decoder only when it reads to the end.
    EXPECT_EQ(log.Contains("Unknown Bit Sequence 0xFF"), c.mode != 1);
    EXPECT_EQ(modem.Error(), "");
  }
  SetScriptResourceLookup(nullptr);
}

}  // namespace
}  // namespace vx::engine
