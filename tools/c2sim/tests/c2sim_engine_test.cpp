// Our engine driving the emulated class 2 / class 2.0 modem with its own scripts and its own page
// data path: the pages that cross, checked by libtiff after a spandsp fax terminal has passed
// them on, how the page ends are marked, flow control, and how the far machine's verdicts and
// hang-ups end the call.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/FaxEngine.h"
#include "engine/FaxModem.h"
#include "engine/ImportPageSource.h"
#include "engine/tests/support/EngineFakes.h"
#include "tools/c2sim/Class2Modem.h"
#include "tools/c2sim/FaxTiff.h"
#include "tools/c2sim/tests/FaxImages.h"
#include "tools/testmain/vx_test.h"

namespace c2sim {
namespace {

using namespace vx::engine;
namespace fsr = vx::shared::fsr;

constexpr int kPort = 6;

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

// A folder of its own for each case, so no file of an earlier case is mistaken for a result.
std::string CaseDir(const std::string& name) {
  std::string dir = vx::test::Root() + "/tmp/" + name;
  std::filesystem::create_directories(dir);
  return dir;
}

// Vertical resolution of the first page in dots per inch.
float YDpi(const std::string& path) {
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (!t) return 0;
  float y = 0;
  uint16_t unit = RESUNIT_INCH;
  TIFFGetField(t, TIFFTAG_YRESOLUTION, &y);
  TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
  TIFFClose(t);
  return unit == RESUNIT_CENTIMETER ? y * 2.54f : y;
}

// A page of short runs, some 300 KB coded: far more than the pseudo-terminal holds.
Image DensePage() {
  Image dense;
  for (int y = 0; y < 2000; ++y) dense.push_back(std::string(kRowBytes, char(y % 2 ? 0xF0 : 0x3C)));
  return dense;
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
    // No data path in the seam: a class 2 session brings its own.
  }
  void TearDown() override {
    FaxModem::SetRingCount(0);
    FaxModem::SetAnswerMode(0);
    SetScriptResourceLookup(nullptr);
  }

  // Sends the pages of `source` through the class 2 (or, with 3, class 2.0) script; the call's
  // result and hang-up code.
  std::pair<int, int> Send(Class2Modem& modem, int fax_class, const std::string& source) {
    modem.Start();
    SessionSetup s;
    auto& r = s.record;
    r.SetText(vx::shared::FaxText::kDestFax, "555-1234");
    r.SetText(vx::shared::FaxText::kFileList, source);
    r.SetChars(fsr::kLocalID, "12345");
    r.Set(fsr::kPort, kPort);
    r.Set(fsr::kFaxClass, int16_t(fax_class));
    r.Set(fsr::kSendRes, 1);
    r.Set(fsr::kRetries, 1);
    FaxModem session(seams_);
    EXPECT_EQ(session.InitFaxSend(s), 0);
    int result = session.RunFaxScript();
    sent_speed_ = session.GetFaxRecord().Get(fsr::kSpeed);
    return {result, session.GetFaxRecord().Get(fsr::kHangCode)};
  }

  // The pages to send, as a fax TIFF in the case's folder; its path.
  static std::string Source(const std::string& dir, const std::vector<Image>& pages) {
    const std::string path = dir + "/source.tif";
    WriteImages(path, pages);
    return path;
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

  int sent_speed_ = 0;  // the record's speed after the last Send
  vx::engine::testing::CollectingLog log_;
  NoEvents events_;
  ImportPageSource pages_;
  SimpleDialingLocation location_{"1", "212", "1", "011"};
  FaxModemSeams seams_;
};

TEST_F(Class2EngineTest, SentPagesArriveAsTheirSourcesAndEndAsTheClassSays) {
  for (int fax_class : {2, 3}) {
    SCOPED_TRACE(fax_class == 2 ? "class 2" : "class 2.0");
    const std::string dir = CaseDir("send" + std::to_string(fax_class));
    const std::vector<Image> sources = {MakePage(1, 300), MakePage(2, 200)};
    const std::string source = Source(dir, sources);
    FarMachine far;
    far.relay_dir = dir;
    Class2Modem modem(vx::test::Root(), kPort, far);
    auto [result, hang] = Send(modem, fax_class, source);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(hang, 0);
    EXPECT_EQ(sent_speed_, 14400) << "the modem reported br 5";

    std::vector<SentPage> sent = modem.SentPages();
    ASSERT_EQ(sent.size(), 2u);
    const std::vector<PageEnd> ends = fax_class == 2 ? std::vector<PageEnd>{PageEnd::kEtx, PageEnd::kEtx}
                                                     : std::vector<PageEnd>{PageEnd::kMps, PageEnd::kEop};
    EXPECT_EQ(sent[0].end, ends[0]);
    EXPECT_EQ(sent[1].end, ends[1]);

    RelayResult relayed = modem.Relayed();
    EXPECT_TRUE(relayed.Ok()) << relayed.completion;
    EXPECT_EQ(relayed.pages, 2);
    EXPECT_EQ(relayed.remote_id, "12345");
    ExpectSamePages(ReadImages(dir + "/far-received.tif"), sources);

    std::vector<std::string> commands = modem.Commands();
    const std::string lid = fax_class == 2 ? "AT+FLID=\"12345\"" : "AT+FLI=\"12345\"";
    EXPECT_NE(std::find(commands.begin(), commands.end(), lid), commands.end());
    std::vector<std::string> fet;
    std::copy_if(commands.begin(), commands.end(), std::back_inserter(fet),
                 [](const std::string& c) { return c.rfind("AT+FET", 0) == 0; });
    // Class 2.0 names the page end in the data; only class 2 needs +FET.
    const std::vector<std::string> want_fet =
        fax_class == 2 ? std::vector<std::string>{"AT+FET=0", "AT+FET=2"} : std::vector<std::string>{};
    EXPECT_EQ(fet, want_fet);
    for (const std::string& e : modem.Errors()) ADD_FAILURE() << e;
  }
}

// The modem reports the session's resolution before each page; a fine page sent to a machine that
// took normal resolution loses every second row, or the far end would get it twice as tall.
TEST_F(Class2EngineTest, AFinePageToANormalResolutionSessionSendsEverySecondRow) {
  for (int fax_class : {2, 3}) {
    SCOPED_TRACE(fax_class == 2 ? "class 2" : "class 2.0");
    const std::string dir = CaseDir("normal" + std::to_string(fax_class));
    const Image fine = MakePage(3, 200);
    const std::string source = Source(dir, {fine});
    FarMachine far;
    far.relay_dir = dir;
    far.dcs = "0,5,0,2,0,0,0,0";
    Class2Modem modem(vx::test::Root(), kPort, far);
    EXPECT_EQ(Send(modem, fax_class, source).first, 0);
    Image normal;
    for (size_t y = 0; y < fine.size(); y += 2) normal.push_back(fine[y]);
    ExpectSamePages(ReadImages(dir + "/far-received.tif"), {normal});
  }
}

// The modem says XOFF early in a page that is far longer than the pseudo-terminal buffers and
// than the modem can read in its grace time, so a host that went on sending would be caught. The
// page the modem took is decoded by libtiff and must be the source, row for row.
TEST_F(Class2EngineTest, XoffPausesThePageWithoutLosingBytes) {
  const Image dense = DensePage();
  for (int fax_class : {2, 3}) {
    SCOPED_TRACE(fax_class == 2 ? "class 2" : "class 2.0");
    const std::string dir = CaseDir("xoff" + std::to_string(fax_class));
    const std::string source = Source(dir, {dense});
    FarMachine far;
    far.xoff_after_bytes = 4000;
    // A grace long enough for what the pseudo-terminal held at the XOFF even on a busy machine.
    far.xoff_ms = 1200;
    far.xoff_grace_ms = 500;
    Class2Modem modem(vx::test::Root(), kPort, far);
    auto [result, hang] = Send(modem, fax_class, source);
    EXPECT_EQ(result, 0);
    std::vector<SentPage> sent = modem.SentPages();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_GT(sent[0].data.size(), 300000u);
    EXPECT_EQ(sent[0].bytes_against_xoff, 0);
    ASSERT_TRUE(WriteFaxTiff(dir + "/taken.tif", {sent[0].data}, true));
    ExpectSamePages(ReadImages(dir + "/taken.tif"), {dense});
    for (const std::string& e : modem.Errors()) ADD_FAILURE() << e;
  }
}

TEST_F(Class2EngineTest, FarMachineVerdictsAndHangUpsEndTheCall) {
  struct Case {
    const char* name;
    FarMachine far;
    int result, hang;
    size_t pages;
  };
  FarMachine rtn, aborted, busy;
  rtn.page_results = {kMcf, kRtn};  // the script gives up; the scheduler's retries decide
  aborted.hangup_after_page = 1;
  aborted.abort_code = 50;
  busy.dial_result = "BUSY";
  for (int fax_class : {2, 3}) {
    for (const Case& c : {Case{"RTN on page 2", rtn, 18, -1, 2}, Case{"hang-up 50 after page 1", aborted, 27, 50, 1},
                          Case{"BUSY", busy, 21, 21, 0}}) {
      SCOPED_TRACE(std::string(c.name) + (fax_class == 2 ? ", class 2" : ", class 2.0"));
      const std::string dir = CaseDir("verdict");
      Class2Modem modem(vx::test::Root(), kPort, c.far);
      auto [result, hang] = Send(modem, fax_class, Source(dir, {MakePage(1, 40), MakePage(2, 50)}));
      EXPECT_EQ(result, c.result);
      EXPECT_EQ(hang, c.hang);
      EXPECT_EQ(modem.SentPages().size(), c.pages);
      // The script does not wait for the hang-up's reply, so the modem may still be reading it.
      EXPECT_TRUE(SeesLast(modem, "ATH0"));
    }
  }
}

// The call drops in the middle of a long page: the host stops sending at once rather than pour
// the rest of the page into the modem's command parser, and the cause lands in HangCode.
TEST_F(Class2EngineTest, CallDroppedInThePageStopsTheDataAndKeepsTheCause) {
  for (int fax_class : {2, 3}) {
    SCOPED_TRACE(fax_class == 2 ? "class 2" : "class 2.0");
    const std::string dir = CaseDir("drop" + std::to_string(fax_class));
    const std::string source = Source(dir, {DensePage()});
    FarMachine far;
    far.drop_in_page = 1;
    far.abort_code = 50;
    Class2Modem modem(vx::test::Root(), kPort, far);
    auto [result, hang] = Send(modem, fax_class, source);
    EXPECT_EQ(result, 27);
    EXPECT_EQ(hang, 50);
    EXPECT_TRUE(log_.Contains("Recvd Data during Data TX\r"));
    // The modem has counted the page's late bytes once it reads the host's hang-up.
    EXPECT_TRUE(SeesLast(modem, "ATH0"));
    std::vector<SentPage> sent = modem.SentPages();
    ASSERT_EQ(sent.size(), 1u);
    // What the pseudo-terminal and one buffer hold may still come; not the rest of the page.
    EXPECT_LT(sent[0].bytes_after_drop, 40000);
  }
}

// A hang-up cause the modem reports in a received call lands in HangCode: at the end of the call,
// or straight after a page's data, where the data path must leave the report to the script.
TEST_F(Class2EngineTest, HangUpCodeOfAReceivedCallLandsInHangCode) {
  struct Case {
    const char* name;
    int hangup_after_page, hang;
  };
  for (int fax_class : {2, 3}) {
    for (const Case& c : {Case{"at the end", 0, 41}, Case{"after the page", 1, 50}}) {
      SCOPED_TRACE(std::string(c.name) + (fax_class == 2 ? ", class 2" : ", class 2.0"));
      seams_.receive_path = CaseDir("hangup" + std::to_string(fax_class));
      FarMachine far;
      far.rx_pages = {std::string("\x00\x80\xb2\x59\x01", 5)};
      far.hangup_code = 41;
      far.hangup_after_page = c.hangup_after_page;
      far.abort_code = 50;
      far.ring_ms = 300;
      Class2Modem modem(vx::test::Root(), kPort, far);
      vx::shared::FaxSendRecord rec;
      EXPECT_EQ(Receive(modem, fax_class, &rec), 27);
      EXPECT_EQ(rec.Get(fsr::kHangCode), c.hang);
      EXPECT_TRUE(SeesLast(modem, "ATH0"));
    }
  }
}

// The far terminal's two pages arrive through the modem (bit-reversed in class 2, as sent in
// class 2.0 with +FBO=0) and land in one TIFF that libtiff decodes to the far terminal's sources.
// A port of no known class receives with the class 2 script.
TEST_F(Class2EngineTest, ReceivedPagesDecodeAsTheFarTerminalsSources) {
  for (int fax_class : {2, 3, 0}) {
    SCOPED_TRACE(fax_class == 2 ? "class 2" : fax_class == 3 ? "class 2.0" : "no class");
    const std::string dir = CaseDir("receive" + std::to_string(fax_class));
    seams_.receive_path = dir + "/inbox";
    std::filesystem::create_directories(seams_.receive_path);
    // Bytes that are XON, XOFF and DLE in the page data must survive the port's flow control.
    const std::vector<Image> sources = {MakePage(5, 300), MakePage(6, 200)};
    WriteImages(dir + "/far.tif", sources);
    FarMachine far;
    far.relay_dir = dir;
    far.far_tx_tiff = dir + "/far.tif";
    far.ring_ms = 300;
    Class2Modem modem(vx::test::Root(), kPort, far);
    vx::shared::FaxSendRecord rec;
    EXPECT_EQ(Receive(modem, fax_class, &rec), 0);
    EXPECT_EQ(rec.Get(fsr::kPagesSent), 2);
    EXPECT_EQ(rec.GetChars(fsr::kRemoteID), "C2SIM CALLER");
    EXPECT_EQ(rec.Get(fsr::kSpeed), 14400) << "the modem reported br 5";
    EXPECT_EQ(modem.ReceivedPagesDelivered(), 2);
    EXPECT_TRUE(modem.Relayed().Ok());

    const std::string file(rec.Text(vx::shared::FaxText::kFileList));
    ASSERT_EQ(file.find('+'), std::string::npos) << file;
    ExpectSamePages(ReadImages(file), sources);
    EXPECT_GT(YDpi(file), 150) << "the modem reported fine resolution";
    std::vector<std::string> commands = modem.Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), fax_class == 3 ? "AT+FPS=1" : "AT+FPTS=1"), 2);
    if (fax_class == 0) EXPECT_NE(std::find(commands.begin(), commands.end(), "AT+FCLASS=2"), commands.end());
    for (const std::string& e : modem.Errors()) ADD_FAILURE() << e;
  }
}

}  // namespace
}  // namespace c2sim
