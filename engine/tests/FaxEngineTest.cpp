// The interpreter over a scripted modem: control flow, handlers, result codes and the guards
// against scripts or ports that would otherwise run for ever.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <future>
#include <thread>

#include "engine/FaxEngine.h"
#include "engine/tests/support/EngineFakes.h"
#include "engine/tests/support/Paths.h"

namespace vx::engine {
namespace {

using testing::AssembleOrDie;
using testing::FakeSession;

class EngineTest : public ::testing::Test {
 protected:
  int Run(const std::string& body, int entry = 0) {
    std::string src = "ENTRY 0\n" + body + "\nENDSCRIPT\n";
    bytes_ = AssembleOrDie(src);
    engine_ = std::make_unique<FaxEngine>(bytes_.data(), bytes_.size(), &s_, &s_.log);
    EXPECT_TRUE(engine_->IsLoaded());
    s_.engine = engine_.get();
    engine_->Start(entry);
    return engine_->Run();
  }
  FakeSession s_;
  std::vector<uint8_t> bytes_;
  std::unique_ptr<FaxEngine> engine_;
};

TEST_F(EngineTest, CommandAcceptsOkDirectlyOrAfterItsEcho) {
  s_.io.AddRule("ATE0", "\r\nOK\r\n");
  s_.io.AddRule("AT+FCLASS=1", "AT+FCLASS=1\r\r\nOK\r\n");
  EXPECT_EQ(Run("TIMEOUTMS 1000\nCOMMAND \"ATE0\\r\"\nCOMMAND \"AT+FCLASS=1\\r\"\nEXIT 7"), 7);
  EXPECT_EQ(s_.io.Sent(), (std::vector<std::string>{"ATE0\r", "AT+FCLASS=1\r"}));
}

TEST_F(EngineTest, CommandPassesOverRingsBeforeItsOk) {
  // A call ringing in while a receiving port is set up: the rings are not the command's failure.
  s_.io.AddRule("ATE0", "\r\nRING\r\n\r\nOK\r\n");
  s_.io.AddRule("AT+FCLASS=1", "AT+FCLASS=1\r\r\nRING\r\nRING\r\nOK\r\n");
  EXPECT_EQ(Run("TIMEOUTMS 1000\nCOMMAND \"ATE0\\r\"\nCOMMAND \"AT+FCLASS=1\\r\"\nEXIT 7"), 7);
  EXPECT_TRUE(s_.log.Contains("RING passed over"));
  // Rings without end are still no OK: the command traps.
  s_.io.AddRule("AT+R", "RING\r\nRING\r\nRING\r\nRING\r\nRING\r\nRING\r\n");
  EXPECT_EQ(Run("TIMEOUTMS 1000\nCOMMAND \"AT+R\\r\"\nEXIT 7"), 18);
}

TEST_F(EngineTest, TrapHandlerRunsOncePerSetTrap) {
  // ERROR traps; the handler counts and returns, the command is sent again, ERROR again, and
  // with no trap armed the run ends with 18.
  s_.io.AddRule("AT+X", "ERROR\r\n");
  int r = Run(R"(
    TIMEOUTMS 1000
    SETTRAP trap
    COMMAND "AT+X\r"
    EXIT 9
trap:
    ADD N2, 1
    RETURN
)");
  EXPECT_EQ(r, 18);
  EXPECT_EQ(engine_->NumberRegister(1), 1);
  EXPECT_EQ(s_.io.Sent().size(), 2u);
  EXPECT_TRUE(s_.log.Contains("RxTrap Error - no Trap Proc!"));
}

TEST_F(EngineTest, TenFramesFitAndTheEleventhPushEndsWith18) {
  int r = Run(R"(
again:
    ADD N1, 1
    GOSUB again
)");
  EXPECT_EQ(r, 18);
  EXPECT_EQ(engine_->NumberRegister(0), 11);  // ten pushes succeeded, the eleventh was refused
  EXPECT_TRUE(s_.log.Contains("Stack depth exceeded"));
}

TEST_F(EngineTest, TimeoutRunsItsHandlerOrEndsWith18) {
  EXPECT_EQ(Run("TIMEOUTMS 100\nSETTIMEOUT late\nCOMMAND \"AT\\r\"\nEXIT 2\nlate:\nEXIT 77"), 77);
  EXPECT_EQ(Run("TIMEOUTMS 100\nCOMMAND \"AT\\r\"\nEXIT 2"), 18);
  EXPECT_TRUE(s_.log.Contains("w/ !bDoTimeout Timeout Handler"));
}

TEST_F(EngineTest, TimeoutHandlerReturnsBehindTheCommand) {
  EXPECT_EQ(Run("TIMEOUTMS 100\nSETTIMEOUT late\nCOMMAND \"AT\\r\"\nEXIT 2\nlate:\nADD N3, 1\nRETURN"), 2);
  EXPECT_EQ(engine_->NumberRegister(2), 1);
}

TEST_F(EngineTest, RxWithoutHandlerGoesOnAfterTimeout) {
  EXPECT_EQ(Run("TIMEOUTMS 100\nRX NONE\nEXIT 4"), 4);
  EXPECT_TRUE(s_.log.Contains("RX Timeout without a handler"));
}

// A cancel from another thread ends a waiting read and runs the cancel handler; whatever the
// handler ends with, the call is reported as cancelled.
class CancelTest : public EngineTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CancelTest, CancelOverridesTheHandlersResult) {
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    s_.CancelFax();
  });
  auto start = std::chrono::steady_clock::now();
  int r = Run(std::string("SETCANCEL cancelled\nRX S1\nEXIT 3\ncancelled:\n") + GetParam());
  canceller.join();
  EXPECT_EQ(r, 14);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(s_.log.Contains("Calling the cancel handler"));
}

INSTANTIATE_TEST_SUITE_P(Handlers, CancelTest,
                         ::testing::Values("EXIT 5", "QUIT 0", "DONE", "EXIT 14"));

TEST_F(EngineTest, CancelWithoutTargetDoesNotRunAHandler) {
  // No SETCANCEL: the request is ignored; the cancelled read takes only the empty (default) case.
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    s_.CancelFax();
  });
  int r = Run(R"(
    RXBLOCK "RING", ""
    RXCASE
      EXIT 1
    RXCASE
      EXIT 2
    ENDRXBLOCK
)");
  canceller.join();
  EXPECT_EQ(r, 2);
}

TEST_F(EngineTest, DeadPortEndsTheScriptInsteadOfRerunning) {
  for (const char* body : {"COMMAND \"AT\\r\"\nEXIT 1", "RX S1\nEXIT 1",
                           "RXBLOCK \"OK\"\nRXCASE\nEXIT 1\nENDRXBLOCK"}) {
    FakeSession s;
    s.io.AddRule("AT", "");
    std::vector<uint8_t> bytes = AssembleOrDie(std::string("ENTRY 0\n") + body + "\nENDSCRIPT\n");
    FaxEngine e(bytes.data(), bytes.size(), &s, &s.log);
    e.Start(0);
    s.io.SetDead(true);
    EXPECT_EQ(e.Run(), 18) << body;
  }
}

TEST_F(EngineTest, FailingDataPathStepsEndTheScript) {
  struct Case {
    const char* body;
    void (*arm)(testing::FakeDataPath&);
  } cases[] = {
      {"TXPAGE", [](testing::FakeDataPath& d) { d.tx_page_result = 2; }},
      {"PREPPAGE", [](testing::FakeDataPath& d) { d.prep_page_result = 7; }},
      {"RXPAGE", [](testing::FakeDataPath& d) { d.rx_page_result = 7; }},
      {"RXPAGE", [](testing::FakeDataPath& d) { d.rx_page_result = 5; }},
      {"CHECKTCF", [](testing::FakeDataPath& d) { d.check_tcf_result = 5; }},
      {"ECMSAVE", [](testing::FakeDataPath& d) { d.ecm_save_result = 0; }},
  };
  for (const auto& c : cases) {
    FakeSession s;
    c.arm(s.data);
    std::vector<uint8_t> bytes = AssembleOrDie(std::string("ENTRY 0\n") + c.body + "\nEXIT 1\nENDSCRIPT\n");
    FaxEngine e(bytes.data(), bytes.size(), &s, &s.log);
    e.Start(0);
    EXPECT_EQ(e.Run(), 18) << c.body;
  }
}

TEST_F(EngineTest, BlockMatchingRules) {
  // OK matches the longer candidate OKAY; an unmatched line traps; ENDRXCASE reads the next line;
  // BREAK leaves the block.
  s_.io.Feed("CONNECT 9600\r\nOK\r\nNO CARRIER\r\n");
  int r = Run(R"(
    TIMEOUTMS 1000
    RXBLOCK "OKAY", "CONNECT"
    RXCASE
      ADD N1, 1
      BREAK
    RXCASE
      ADD N2, 1
      ENDRXCASE
    ENDRXBLOCK
    RXBLOCK "BUSY", ""
    RXCASE
      EXIT 1
    RXCASE
      EXIT 42
    ENDRXBLOCK
)");
  EXPECT_EQ(r, 42);
  EXPECT_EQ(engine_->NumberRegister(0), 1);
  EXPECT_EQ(engine_->NumberRegister(1), 1);
  EXPECT_EQ(engine_->TextRegister(4), "NO CARRIER");
}

TEST_F(EngineTest, NestedBlocksAreSkippedWhenLookingForACase) {
  s_.io.Feed("B\r\n");
  int r = Run(R"(
    TIMEOUTMS 1000
    RXBLOCK "A", "B"
    RXCASE
      RXBLOCK "X"
      RXCASE
        EXIT 1
      ENDRXBLOCK
      EXIT 2
    RXCASE
      EXIT 3
    ENDRXBLOCK
)");
  EXPECT_EQ(r, 3);
}

TEST_F(EngineTest, ReturnWithOnlyABlockOnTheStackKeepsTheBlock) {
  s_.io.Feed("OK\r\n");
  EXPECT_EQ(Run("TIMEOUTMS 1000\nRXBLOCK \"OK\"\nRXCASE\nRETURN\nENDRXBLOCK"), 18);
  EXPECT_TRUE(s_.log.Contains("Error: Not ready to return"));
}

TEST_F(EngineTest, ScanAndFormatStayWithinTheirRegisters) {
  // A token far longer than a register (a text constant can be) is cut to the register's size;
  // a line read into a register is cut the same way.
  std::string id(300, 'x');
  s_.io.Feed("+FCSI: " + id + "\r\n");
  int r = Run(R"(
    TIMEOUTMS 1000
    SCAN "%s %d", ")" + id + R"( 31", S1, N2
    RX S2
    SET N3, 0xFFFF
    ADD N3, 4465
    FORMAT S3, "v=%d\t%s", N3, S4
    EXIT 5
)");
  EXPECT_EQ(r, 5);
  EXPECT_EQ(engine_->TextRegister(0), std::string(49, 'x'));
  EXPECT_EQ(engine_->NumberRegister(1), 31);
  EXPECT_EQ(engine_->TextRegister(1).size(), 49u);
  EXPECT_EQ(engine_->TextRegister(2), "v=4464\t");  // %d prints 70000 as a signed 16-bit number
}

TEST_F(EngineTest, IfSkipsNestedBlocksToItsOwnEndIf) {
  int r = Run(R"(
    SET N1, 3
    IF N1 = 4
      IF N1 = 3
        EXIT 1
      ENDIF
      EXIT 2
    ENDIF
    IF N1 > 2
      IF N1 < 3
        EXIT 3
      ENDIF
      EXIT 9
    ENDIF
    EXIT 4
)");
  EXPECT_EQ(r, 9);
}

TEST_F(EngineTest, HdlcBlockBranchesOnTheFrameCode) {
  s_.data.frames = {{1, 1}, {1, 2}, {2, 0}};  // DIS, CSI, then a time-out
  int r = Run(R"(
    RXHDLCBLOCK NONE
    RXCASE DIS
      ADD N2, 1
      ENDRXCASE
    RXCASE CSI
      ADD N3, 1
      ENDRXCASE
    RXCASE NOFRAME
      EXIT 60
    ENDRXBLOCK
)");
  EXPECT_EQ(r, 60);
  EXPECT_EQ(engine_->NumberRegister(1), 1);
  EXPECT_EQ(engine_->NumberRegister(2), 1);
}

TEST_F(EngineTest, StatusDoneAndStop) {
  EXPECT_EQ(Run("STATUS 5\nDONE"), 0);
  EXPECT_EQ(s_.statuses, (std::vector<int>{5, 18}));

  // A loop that would run for ever ends with 26 once stopped from another thread.
  std::vector<uint8_t> bytes = AssembleOrDie("ENTRY 0\nloop:\nDELAY 10\nGOTO loop\nENDSCRIPT\n");
  engine_ = std::make_unique<FaxEngine>(bytes.data(), bytes.size(), &s_, &s_.log);
  engine_->Start(0);
  FaxEngine* engine = engine_.get();
  std::thread stopper([engine] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    engine->Stop();
  });
  EXPECT_EQ(engine_->Run(), 26);
  stopper.join();
}

TEST_F(EngineTest, MissingEntryAndFallingOffTheCode) {
  EXPECT_EQ(Run("EXIT 1", 1), 3);  // there is no entry 1
  EXPECT_EQ(Run("ENTRY 1"), 18);   // running into another entry
  EXPECT_EQ(Run(".op 250, 1"), 18);  // an opcode the engine does not know
  EXPECT_TRUE(s_.log.Contains("In Default Proc handler"));
}

TEST_F(EngineTest, VariablesOfTheSession) {
  int r = Run(R"(
    COPY S1, DIALSTRING
    SET HANGCODE, 50
    SET FAXRES, 0xFFFF
    COPY REMOTEID, S1
    IF HANGCODE = 50
      EXIT 8
    ENDIF
)");
  EXPECT_EQ(r, 8);
  EXPECT_EQ(engine_->TextRegister(0), "T5551234");
  EXPECT_EQ(s_.numbers[39], -1);  // a 16-bit field keeps 16 bits
  EXPECT_EQ(s_.texts[38], "T5551234");
  // Read-only texts refuse writes and the script ends.
  EXPECT_EQ(Run("SET DIALSTRING, 3\nEXIT 1"), 18);
}

// The class 1 script's error-correction branch: blocks of FCD frames, three RCP, PPS, then the far
// end's answers in turn: a PPR asks for the block again, an RNR is answered with RR (the frame
// repeat, sent as the caller's command with its X bit by the data path), and MCF ends the page.
struct EcmAnswersCase {
  const char* name;
  std::vector<int> answers;  // frame codes read after DIS and CFR
  std::vector<int> sent;     // frames sent after TSI, DCS, TCF and the first block
};

class Class1EcmScriptTest : public ::testing::TestWithParam<EcmAnswersCase> {};

TEST_P(Class1EcmScriptTest, SendsAnEcmPageThroughTheFarEndsAnswers) {
  const EcmAnswersCase c = GetParam();
  std::ifstream in(testing::BuildDir() + "/faxscripts/class1.dat", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());
  FakeSession s;
  s.numbers[89] = 1;  // ECM in use
  s.data.modem = &s.io;
  s.data.ecm_state = &s.numbers[90];
  s.data.fcd_per_block = 3;
  s.data.frames = {{1, 1}, {1, 33}};  // DIS, CFR
  for (int code : c.answers) s.data.frames.push_back({1, code});
  s.io.AddRule("AT+FTM=?", "\r\n24,48,72,96\r\nOK\r\n");
  for (const char* connect : {"ATD", "AT+FTH=3", "AT+FRH=3", "AT+FTM="}) s.io.AddRule(connect, "\r\nCONNECT\r\n");
  s.io.AddRule("AT", "\r\nOK\r\n");
  FaxEngine e(bytes.data(), bytes.size(), &s, &s.log);
  e.Start(0);
  EXPECT_EQ(e.Run(), 0);
  const int FCD = 96, RCP = 97, PPS = 253;
  std::vector<int> want = {194, 193, 196, FCD, FCD, FCD, RCP, RCP, RCP, PPS};
  want.insert(want.end(), c.sent.begin(), c.sent.end());
  EXPECT_EQ(s.data.sent_frames, want);
  EXPECT_EQ(s.data.tx_pages, 0);  // no non-ECM page data
  EXPECT_EQ(s.io.Sent().back(), "ATH0\r");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Class1EcmScriptTest,
    ::testing::Values(
        EcmAnswersCase{"ppr_then_mcf", {61, 49},
                       {96, 96, 96, 97, 97, 97, 253, 223}},  // the block again, then DCN
        EcmAnswersCase{"rnr_then_mcf", {55, 49}, {118, 223}}),  // RR, then DCN
    [](const ::testing::TestParamInfo<EcmAnswersCase>& i) { return std::string(i.param.name); });

// The class 2 and 2.0 scripts over a modem that runs T.30 itself: dial, the remote's id, one
// page, the page report and the normal hang-up report.
struct Class2Case {
  const char* script;
  const char* fclass;
  const char* connect_reports;
  const char* page_reply;
  const char* end_command;  // the command that ends the last page, or null
  const char* end_reply;
};

class Class2ScriptTest : public ::testing::TestWithParam<Class2Case> {};

TEST_P(Class2ScriptTest, SendsOnePage) {
  const Class2Case c = GetParam();
  std::ifstream in(testing::BuildDir() + "/faxscripts/" + c.script + ".dat", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());
  FakeSession s;
  s.data.modem = &s.io;
  s.data.page_reply = c.page_reply;
  s.io.AddRule("ATD", c.connect_reports);
  s.io.AddRule("AT+FDT", "\r\n+FDCS:0,3,0,2,0,0,0,0\r\nCONNECT\r\n");
  if (c.end_command) s.io.AddRule(c.end_command, c.end_reply);
  s.io.AddRule("AT", "\r\nOK\r\n");
  FaxEngine e(bytes.data(), bytes.size(), &s, &s.log);
  e.Start(0);
  EXPECT_EQ(e.Run(), 0);
  EXPECT_EQ(s.texts[38], "  REMOTE 1");
  EXPECT_EQ(s.numbers[54], 0);  // the modem's hang-up code
  EXPECT_EQ(s.data.tx_pages, 1);
  std::vector<std::string> sent = s.io.Sent();
  EXPECT_NE(std::find(sent.begin(), sent.end(), std::string(c.fclass)), sent.end());
  EXPECT_NE(std::find(sent.begin(), sent.end(), std::string("AT+FLID=\"12345\"\r")) == sent.end(),
            std::find(sent.begin(), sent.end(), std::string("AT+FLI=\"12345\"\r")) == sent.end());
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, Class2ScriptTest,
    ::testing::Values(
        Class2Case{"class2", "AT+FCLASS=2\r",
                   "\r\n+FCON\r\n+FCSI: \"  REMOTE 1\"\r\n+FDIS:0,5,0,2,0,0,0,0\r\nOK\r\n",
                   "\r\nOK\r\n", "AT+FET=2", "\r\n+FPTS:1\r\n+FHNG:0\r\nOK\r\n"},
        Class2Case{"class20", "AT+FCLASS=2.0\r",
                   "\r\n+FCO\r\n+FCI: \"  REMOTE 1\"\r\n+FIS:0,5,0,2,0,0,0,0\r\nOK\r\n",
                   "\r\n+FPS:1\r\n+FHS:0\r\nOK\r\n", nullptr, nullptr}),
    [](const ::testing::TestParamInfo<Class2Case>& p) { return std::string(p.param.script); });

}  // namespace
}  // namespace vx::engine
