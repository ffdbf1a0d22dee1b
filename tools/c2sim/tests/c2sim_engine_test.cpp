// Our engine's class 2 script driving the emulated modem: the AT dialogue, the page the modem
// takes, and how the far machine's verdicts and hang-ups end the call. The engine's own page data
// path for class 2 does not exist yet, so the page is the token page of the engine's test data path.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "engine/FaxEngine.h"
#include "engine/FaxModem.h"
#include "engine/tests/support/Class1DataPath.h"
#include "engine/tests/support/EngineFakes.h"
#include "tools/c2sim/Class2Modem.h"
#include "tools/c2sim/tests/FaxImages.h"
#include "tools/testmain/vx_test.h"

namespace c2sim {
namespace {

using namespace vx::engine;
namespace fsr = vx::shared::fsr;

constexpr int kPort = 6;

class TwoPages : public PageImageSource {
 public:
  int Open(const std::string&, int* handle) override {
    *handle = 1;
    return 0;
  }
  int GetInfo(int, Info* info) override {
    info->fax_type = true;
    info->pages = 2;
    return 0;
  }
  void Close(int) override {}
};

class NoEvents : public SessionEvents {
 public:
  void PostChanged(const vx::shared::FaxSendRecord&) override {}
};

std::vector<uint8_t> BuiltScript(int id) {
  const char* name = id == 20 ? "class20" : id == 2 ? "class2" : id == 10 ? "class10" : "class1";
  std::ifstream in(std::string(getenv("VX_BUILD_DIR")) + "/faxscripts/" + name + ".dat", std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool SeesLast(const Class2Modem& modem, const std::string& command) {
  for (int i = 0; i < 200; ++i) {
    std::vector<std::string> commands = modem.Commands();
    if (!commands.empty() && commands.back() == command) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class Class2EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetScriptResourceLookup(BuiltScript);
    seams_.log = &log_;
    seams_.events = &events_;
    seams_.pages = &pages_;
    seams_.location = &location_;
    seams_.export_filter_available = [] { return true; };
    seams_.data_path = [](FaxModem& m) { return std::make_unique<vx::engine::testing::Class1DataPath>(m); };
  }
  void TearDown() override {
    FaxModem::SetRingCount(0);
    FaxModem::SetAnswerMode(0);
    SetScriptResourceLookup(nullptr);
  }

  // Sends two pages through the class 2 (or, with 3, class 2.0) script; the call's result and
  // hang-up code.
  std::pair<int, int> Send(Class2Modem& modem, int fax_class = 2) {
    modem.Start();
    SessionSetup s;
    auto& r = s.record;
    r.SetText(vx::shared::FaxText::kDestFax, "555-1234");
    r.SetText(vx::shared::FaxText::kFileList, "page.tif");
    r.SetChars(fsr::kLocalID, "12345");
    r.Set(fsr::kPort, kPort);
    r.Set(fsr::kFaxClass, int16_t(fax_class));
    r.Set(fsr::kRetries, 1);
    FaxModem session(seams_);
    EXPECT_EQ(session.InitFaxSend(s), 0);
    int result = session.RunFaxScript();
    return {result, session.GetFaxRecord().Get(fsr::kHangCode)};
  }

  // Answers the call the modem offers after the host's set-up; the call's result and record.
  int Receive(Class2Modem& modem, int fax_class, vx::shared::FaxSendRecord* rec) {
    modem.Start();
    FaxModem::SetRingCount(1);
    FaxModem::SetAnswerMode(1);
    SessionSetup s;
    s.record.SetChars(fsr::kLocalID, "12345");
    s.record.Set(fsr::kPort, kPort);
    s.record.Set(fsr::kFaxClass, int16_t(fax_class));
    FaxModem session(seams_);
    EXPECT_EQ(session.InitFaxReceive(s), 0);
    modem.RingAfter("AT+FCR");
    int result = session.RunFaxScript();
    *rec = session.GetFaxRecord();
    return result;
  }

  vx::engine::testing::CollectingLog log_;
  NoEvents events_;
  TwoPages pages_;
  SimpleDialingLocation location_{"1", "212", "1", "011"};
  FaxModemSeams seams_;
};

TEST_F(Class2EngineTest, SendsTwoPagesThatTheFarTerminalReceives) {
  FarMachine far;
  far.relay_dir = vx::test::Root() + "/tmp";
  Class2Modem modem(vx::test::Root(), kPort, far);
  auto [result, hang] = Send(modem);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(hang, 0);
  std::vector<SentPage> pages = modem.SentPages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1].end, PageEnd::kEtx);
  RelayResult relayed = modem.Relayed();
  EXPECT_TRUE(relayed.Ok()) << relayed.completion;
  EXPECT_EQ(relayed.pages, 2);
  // The token page of the test data path: four white rows, as the far terminal decoded them.
  const Image white(4, std::string(kRowBytes, '\0'));
  ExpectSamePages(ReadImages(far.relay_dir + "/far-received.tif"), {white, white});
  EXPECT_EQ(relayed.remote_id, "12345");
  std::vector<std::string> commands = modem.Commands();
  EXPECT_NE(std::find(commands.begin(), commands.end(), "AT+FLID=\"12345\""), commands.end());
  std::vector<std::string> ends;
  std::copy_if(commands.begin(), commands.end(), std::back_inserter(ends),
               [](const std::string& c) { return c.rfind("AT+FET", 0) == 0; });
  EXPECT_EQ(ends, (std::vector<std::string>{"AT+FET=0", "AT+FET=2"}));
  for (const std::string& e : modem.Errors()) ADD_FAILURE() << e;
}

TEST_F(Class2EngineTest, FarMachineVerdictsAndHangUpsEndTheCall) {
  struct Case {
    const char* name;
    FarMachine far;
    int result, hang;
    int fax_class = 2;
  };
  FarMachine rtn, aborted, busy;
  rtn.page_results = {kRtn};
  aborted.hangup_after_page = 1;
  aborted.abort_code = 50;
  busy.dial_result = "BUSY";
  for (const Case& c : {Case{"RTN", rtn, 18, -1}, Case{"+FHNG:50", aborted, 27, 50}, Case{"BUSY", busy, 21, 21},
                        Case{"BUSY 2.0", busy, 21, 21, 3}}) {
    SCOPED_TRACE(c.name);
    Class2Modem modem(vx::test::Root(), kPort, c.far);
    auto [result, hang] = Send(modem, c.fax_class);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(hang, c.hang);
    // The script does not wait for the hang-up's reply, so the modem may still be reading it.
    EXPECT_TRUE(SeesLast(modem, "ATH0"));
  }
}

// A hang-up cause the modem reports at the end of a received call lands in HangCode.
TEST_F(Class2EngineTest, HangUpCodeOfAReceivedCallLandsInHangCode) {
  for (int fax_class : {2, 3}) {
    SCOPED_TRACE(fax_class);
    FarMachine far;
    far.rx_pages = {std::string("\x00\x80\xb2\x59\x01", 5)};
    far.hangup_code = 41;
    far.ring_ms = 300;
    Class2Modem modem(vx::test::Root(), kPort, far);
    vx::shared::FaxSendRecord rec;
    EXPECT_EQ(Receive(modem, fax_class, &rec), 27);
    EXPECT_EQ(rec.Get(fsr::kHangCode), 41);
    EXPECT_TRUE(SeesLast(modem, "ATH0"));
  }
}

// The far terminal's two pages arrive through the modem; the test data path keeps no page image,
// so what is checked is the dialogue and the count, not the contents.
TEST_F(Class2EngineTest, ReceivesTwoPagesFromTheFarTerminal) {
  for (int fax_class : {2, 3}) {  // class 2 and class 2.0
    SCOPED_TRACE(fax_class);
    const std::string dir = vx::test::Root() + "/tmp";
    WriteImages(dir + "/far.tif", {MakePage(5, 60), MakePage(6, 70)});
    FarMachine far;
    far.relay_dir = dir;
    far.far_tx_tiff = dir + "/far.tif";
    far.ring_ms = 300;
    Class2Modem modem(vx::test::Root(), kPort, far);
    vx::shared::FaxSendRecord rec;
    EXPECT_EQ(Receive(modem, fax_class, &rec), 0);
    EXPECT_EQ(rec.Get(fsr::kPagesSent), 2);
    EXPECT_EQ(rec.GetChars(fsr::kRemoteID), "C2SIM CALLER");
    EXPECT_EQ(modem.ReceivedPagesDelivered(), 2);
    EXPECT_TRUE(modem.Relayed().Ok());
    std::vector<std::string> commands = modem.Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), fax_class == 2 ? "AT+FPTS=1" : "AT+FPS=1"), 2);
    for (const std::string& e : modem.Errors()) ADD_FAILURE() << e;
  }
}

}  // namespace
}  // namespace c2sim
