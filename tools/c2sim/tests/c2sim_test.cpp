// The emulated class 2 / 2.0 modem, driven over its pseudo-terminal by a test acting as the host.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tools/c2sim/Class2Modem.h"
#include "tools/c2sim/PhaseC.h"
#include "tools/c2sim/tests/Host.h"
#include "tools/testmain/vx_test.h"

namespace c2sim {
namespace {

using Clock = std::chrono::steady_clock;
// Drives the modem through its port as a fax host would and checks the exact replies, the page
// bytes and the list of recorded errors. A FarMachine describes the other end of the call, Call
// joins a modem built from it to a Host on the same port, and each test then follows the order of
// a real session: echo off, class, bit order, dial or answer, pages. Page data crosses the port
// with DLE stuffing in both directions. The class 2 and 2.0 variants share test bodies and differ
// in the commands, status names and bit order expected.
constexpr int kPort = 5;

// Every byte value twice, so DLE, ETX and the 2.0 page-end letters all occur inside the data.
std::string AllBytes() {
  std::string s;
  for (int round = 0; round < 2; ++round)
    for (int b = 0; b < 256; ++b) s += char(b);
  return s;
}

// Only the page is stuffed. The DLE in front of the end mark stays single, which is how the modem
// tells a mark from a DLE in the data.
std::string Stuffed(const std::string& page, const std::string& end) { return DleStuff(page) + kDle + end; }

// Members are built in declared order, so the modem object exists before the host, and Start runs
// in the constructor body once both exist. Destruction runs the other way: the host goes first,
// while the modem is still there.
struct Call {
  explicit Call(FarMachine far = {}) : modem(vx::test::Root(), kPort, std::move(far)) { modem.Start(); }
  Class2Modem modem;
  Host host{kPort};
};

TEST(C2simAtLayer, AnswersFclassQueryAsConfiguredAndRefusesClassesNotListed) {
  struct Case {
    std::string answer, choose;
    bool accepted;
  };
  for (const Case& c : {Case{"0,2,2.0", "2.0", true}, Case{"0,2,2.0", "1", false}, Case{"0,1,2", "2", true},
                        Case{"0,1,2", "2.0", false}}) {
    SCOPED_TRACE(c.answer + " choosing " + c.choose);
    FarMachine far;
    far.class_answer = c.answer;
    Call call(far);
    // The command is still echoed, as "ATE0\r", ahead of the reply; from the next command on, the
    // expected strings hold the reply alone.
    EXPECT_EQ(call.host.At("ATE0"), "ATE0\r\r\nOK\r\n");  // echo until E0 takes effect
    EXPECT_EQ(call.host.At("AT+FCLASS=?"), "\r\n" + c.answer + "\r\n\r\nOK\r\n");
    // At reads up to the given ending, so a refused class has to wait for ERROR rather than the
    // usual OK.
    std::string r = call.host.At("AT+FCLASS=" + c.choose, c.accepted ? "OK\r\n" : "ERROR\r\n");
    EXPECT_NE(r.find(c.accepted ? "OK" : "ERROR"), std::string::npos) << r;
  }
}

TEST(C2simAtLayer, CommandsOfTheOtherClassAreRefusedAndRecorded) {
  struct Case {
    const char* fclass;
    const char* good;
    const char* bad;
  };
  for (const Case& c : {Case{"2", "AT+FLID=\"1\"", "AT+FLI=\"1\""}, Case{"2.0", "AT+FLI=\"1\"", "AT+FLID=\"1\""},
                        Case{"2.0", "AT+FBO=0", "AT+FPTS=1"}}) {
    SCOPED_TRACE(c.fclass);
    Call call;
    call.host.At("ATE0");
    call.host.At(std::string("AT+FCLASS=") + c.fclass);
    EXPECT_NE(call.host.At(c.good).find("OK"), std::string::npos);
    EXPECT_NE(call.host.At(c.bad, "ERROR\r\n").find("ERROR"), std::string::npos);
    // Each case has its own Call, so the list starts empty and the single entry must come from the
    // bad command; the good one left none.
    ASSERT_EQ(call.modem.Errors().size(), 1u);
  }
}

// Sends two pages: class 2 ends each with DLE ETX and names it with +FET, class 2.0 ends them with
// DLE ',' and DLE '.'; the modem must take the data back intact, in line bit order.
struct SendCase {
  const char* name;
  const char* fclass;
  const char* fbo;  // nullptr: not sent
  bool host_reverses;  // the host must send each byte reversed for the page to arrive in line order
};

class C2simSend : public ::testing::TestWithParam<SendCase> {};

TEST_P(C2simSend, TwoPagesArriveIntactWithTheirEnds) {
  const SendCase c = GetParam();
  const bool class20 = std::string(c.fclass) == "2.0";
  Call call;
  Host& h = call.host;
  h.At("ATE0");
  h.At(std::string("AT+FCLASS=") + c.fclass);
  if (c.fbo) h.At(std::string("AT+FBO=") + c.fbo);
  std::string dial = h.At("ATD5551234");
  EXPECT_NE(dial.find(class20 ? "+FCO\r\n+FCI: \"C2SIM REMOTE\"\r\n+FIS:" : "+FCON\r\n+FCSI: \"C2SIM REMOTE\"\r\n+FDIS:"),
            std::string::npos) << dial;
  const std::string page = AllBytes();
  // With +FBO=1 the modem turns each byte round on arrival, so a page byte 0x01 is sent as 0x80
  // and is stored as 0x01 again. The stored page can then be compared with the same bytes in all
  // three variants.
  const std::string wire = c.host_reverses ? ReverseBits(page) : page;
  for (int n = 1; n <= 2; ++n) {
    std::string connect = h.At("AT+FDT", "CONNECT\r\n");
    EXPECT_NE(connect.find(class20 ? "+FCS:" : "+FDCS:"), std::string::npos) << connect;
    if (!class20) {
      // In class 2 the modem sends XON after CONNECT. It has to be read here, or it would stand in
      // front of the "\r\nOK\r\n" compared below.
      EXPECT_EQ(h.ReadUntil(std::string(1, kXon)), std::string(1, kXon));
    }
    if (class20) {
      // In class 2.0 the end letter already says whether a page follows, so the verdict comes
      // straight after the data, and the last page adds the hang-up report +FHS:0.
      std::string status = (n == 1) ? "\r\n+FPS:1\r\nOK\r\n" : "\r\n+FPS:1\r\n+FHS:0\r\nOK\r\n";
      h.Send(Stuffed(wire, n == 1 ? "," : "."));
      EXPECT_EQ(h.ReadUntil("OK\r\n"), status);
    } else {
      h.Send(Stuffed(wire, "\x03"));
      // DLE ETX only closes the data and earns a plain OK. The verdict waits for +FET, where 0
      // announces another page and 2 ends the call with +FHNG:0.
      EXPECT_EQ(h.ReadUntil("OK\r\n"), "\r\nOK\r\n");
      std::string status = (n == 1) ? "\r\n+FPTS:1\r\nOK\r\n" : "\r\n+FPTS:1\r\n+FHNG:0\r\nOK\r\n";
      EXPECT_EQ(h.At(n == 1 ? "AT+FET=0" : "AT+FET=2"), status);
    }
  }
  std::vector<SentPage> pages = call.modem.SentPages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].data, page);
  EXPECT_EQ(pages[1].data, page);
  // Class 2 pages are stored with kEtx both times, since the end mark in the data is the same; the
  // value given later to +FET does not change it.
  EXPECT_EQ(pages[0].end, class20 ? PageEnd::kMps : PageEnd::kEtx);
  EXPECT_EQ(pages[1].end, class20 ? PageEnd::kEop : PageEnd::kEtx);
  EXPECT_TRUE(call.modem.CallEnded());
  for (const std::string& e : call.modem.Errors()) ADD_FAILURE() << e;
}

INSTANTIATE_TEST_SUITE_P(Classes, C2simSend,
                         ::testing::Values(SendCase{"class2", "2", nullptr, false},
                                           SendCase{"class20_direct", "2.0", "0", false},
                                           SendCase{"class20_reversed", "2.0", "1", true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(C2simSend, Class2TakesNoDleCommaAsPageEnd) {
  Call call;
  Host& h = call.host;
  h.At("ATE0");
  h.At("AT+FCLASS=2");
  h.At("ATD1");
  h.At("AT+FDT", "CONNECT\r\n");
  // The pair DLE ',' is dropped whole and recorded as an error (0x2c is the comma), and the data
  // goes on after it, giving "abcd" as one page.
  h.Send(std::string("ab") + kDle + "," + "cd" + kDle + kEtx);
  EXPECT_NE(h.ReadUntil("OK\r\n").find("OK"), std::string::npos);
  ASSERT_EQ(call.modem.SentPages().size(), 1u);
  EXPECT_EQ(call.modem.SentPages()[0].data, "abcd");
  ASSERT_EQ(call.modem.Errors().size(), 1u);
  EXPECT_EQ(call.modem.Errors()[0], "unexpected DLE pair 0x2c");
}

// The far machine's verdicts and hang-ups, as each class reports them.
TEST(C2simSend, PageResultsAndHangUpCodesFollowTheFarMachine) {
  struct Case {
    const char* fclass;
    FarMachine far;
    std::string dial_reply, page1_status;
  };
  // Four far machines: rtn rejects the page, abort hangs up after page one with code 50 in place
  // of a verdict, busy never connects, and cause accepts the page and then hangs up with code 41.
  FarMachine rtn, abort, busy, cause;
  rtn.page_results = {kRtn};
  abort.hangup_after_page = 1;
  abort.abort_code = 50;
  busy.dial_result = "BUSY";
  cause.hangup_code = 41;
  for (const Case& c : {Case{"2", rtn, "OK\r\n", "\r\n+FPTS:2\r\nOK\r\n"},
                        Case{"2.0", rtn, "OK\r\n", "\r\n+FPS:2\r\nOK\r\n"},
                        Case{"2", abort, "OK\r\n", "\r\n+FHNG:50\r\nOK\r\n"},
                        Case{"2.0", abort, "OK\r\n", "\r\n+FHS:50\r\nOK\r\n"},
                        Case{"2", cause, "OK\r\n", "\r\n+FPTS:1\r\n+FHNG:41\r\nOK\r\n"},
                        Case{"2.0", cause, "OK\r\n", "\r\n+FPS:1\r\n+FHS:41\r\nOK\r\n"},
                        Case{"2", busy, "BUSY\r\n", ""}}) {
    SCOPED_TRACE(std::string(c.fclass) + " " + c.page1_status);
    Call call(c.far);
    Host& h = call.host;
    h.At("ATE0");
    h.At(std::string("AT+FCLASS=") + c.fclass);
    if (std::string(c.fclass) == "2.0") h.At("AT+FBO=0");
    std::string dial = h.At("ATD1", c.dial_reply);
    ASSERT_NE(dial.find(c.dial_reply), std::string::npos) << dial;
    // The busy row has no page status because there is no call to send a page in; a call that
    // never connected does not count as ended.
    if (c.page1_status.empty()) {
      EXPECT_FALSE(call.modem.CallEnded());
      continue;
    }
    h.At("AT+FDT", "CONNECT\r\n");
    if (std::string(c.fclass) == "2") {
      h.Send(Stuffed("page", "\x03"));
      // This OK answers the page data. Leaving it unread would put it in front of the +FET reply
      // compared next.
      h.ReadUntil("OK\r\n");
      EXPECT_EQ(h.At("AT+FET=2"), c.page1_status);
    } else {
      h.Send(Stuffed("page", "."));
      EXPECT_EQ(h.ReadUntil("OK\r\n"), c.page1_status);
    }
    // "+FH" matches both +FHNG and +FHS, so the call must have ended exactly when a hang-up is
    // reported. A rejected page leaves the call open even though it was sent as the last one.
    EXPECT_EQ(call.modem.CallEnded(), c.page1_status.find("+FH") != std::string::npos);
  }
}

// Receives two pages: class 2 delivers them most significant bit first, class 2.0 as +FBO says.
struct ReceiveCase {
  const char* name;
  const char* fclass;
  const char* fbo;
  bool reversed;  // the bytes on the wire are the page's bytes reversed
};

class C2simReceive : public ::testing::TestWithParam<ReceiveCase> {};

TEST_P(C2simReceive, TwoPagesAreDeliveredStuffedInTheClassBitOrder) {
  const ReceiveCase c = GetParam();
  const bool class20 = std::string(c.fclass) == "2.0";
  FarMachine far;
  far.rx_pages = {AllBytes(), "second page"};
  far.ring_ms = 200;
  Call call(far);
  Host& h = call.host;
  h.At("ATE0");
  h.At(std::string("AT+FCLASS=") + c.fclass);
  if (c.fbo) h.At(std::string("AT+FBO=") + c.fbo);
  call.modem.Ring();
  EXPECT_EQ(h.ReadUntil("RING\r\n"), "\r\nRING\r\n");
  std::string answer = h.At("ATA");
  EXPECT_NE(answer.find(class20 ? "+FCO\r\n+FTI: \"C2SIM CALLER\"\r\n+FCS:" : "+FCON\r\n+FTSI: \"C2SIM CALLER\"\r\n+FDCS:"),
            std::string::npos) << answer;
  for (size_t n = 0; n < 2; ++n) {
    EXPECT_NE(h.At("AT+FDR", "CONNECT\r\n").find("CONNECT"), std::string::npos);
    // Page data starts only after the host answers CONNECT with DC2.
    h.Send(std::string(1, kDc2));
    std::string raw = h.ReadUntil("OK\r\n");
    // Undo the stuffing up to DLE ETX; what follows is the page status.
    std::string data;
    // Declared outside the loop because its final value is needed: after the break it stands on
    // the ETX, so i + 1 is where the status text begins.
    size_t i = 0;
    for (; i + 1 < raw.size(); ++i) {
      if (raw[i] != kDle) {
        data += raw[i];
        continue;
      }
      // Steps to the byte behind the DLE. ETX ends the page; any other byte is kept, so DLE DLE
      // gives one DLE.
      if (raw[++i] == kEtx) break;
      data += raw[i];
    }
    EXPECT_EQ(c.reversed ? ReverseBits(data) : data, far.rx_pages[n]);
    // The far side's +FET value is 0 after the first page, as another follows, and 2 after the
    // second.
    std::string status = std::string(class20 ? "\r\n+FPS:1" : "\r\n+FPTS:1") + "\r\n+FET:" + (n == 0 ? "0" : "2") + "\r\nOK\r\n";
    EXPECT_EQ(raw.substr(i + 1), status);
    h.At(class20 ? "AT+FPS=1" : "AT+FPTS=1");
  }
  // Both pages are taken, so a third +FDR gets no CONNECT but the hang-up report with code 0.
  EXPECT_EQ(h.At("AT+FDR"), class20 ? "\r\n+FHS:0\r\nOK\r\n" : "\r\n+FHNG:0\r\nOK\r\n");
  EXPECT_EQ(call.modem.ReceivedPagesDelivered(), 2);
  EXPECT_TRUE(call.modem.Errors().empty());
}

INSTANTIATE_TEST_SUITE_P(Classes, C2simReceive,
                         ::testing::Values(ReceiveCase{"class2", "2", nullptr, true},
                                           ReceiveCase{"class20_direct", "2.0", "0", false},
                                           ReceiveCase{"class20_reversed", "2.0", "1", true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(C2simFlowControl, XoffFromTheHostHoldsReceivedPageData) {
  FarMachine far;
  far.rx_pages = {std::string(2000, 'x')};
  Call call(far);
  Host& h = call.host;
  h.At("ATE0");
  h.At("AT+FCLASS=2");
  call.modem.Ring();
  h.At("ATA");
  h.At("AT+FDR", "CONNECT\r\n");
  // DC2 and XOFF go out in one write, so the hold follows the start signal directly and half a
  // second of silence can be demanded.
  h.Send(std::string(1, kDc2) + kXoff);
  char c;
  EXPECT_FALSE(h.ReadByte(&c, 500)) << "data sent while the host held XOFF";
  h.Send(std::string(1, kXon));
  std::string raw = h.ReadUntil("OK\r\n");
  // 'x' is 0x78 and arrives reversed as 0x1E. That is not a DLE, so nothing is doubled and the
  // first 2000 raw bytes can be compared directly.
  EXPECT_EQ(raw.substr(0, 2000), std::string(2000, char(ReverseBits('x'))));
  EXPECT_NE(raw.find("+FET:2"), std::string::npos);
}

// The modem pauses the host in the middle of a page: a host that obeys loses nothing and sends
// nothing while held; one that ignores XOFF is caught.
TEST(C2simFlowControl, XoffDuringSentPageDataIsObeyedOrCaught) {
  for (bool obey : {true, false}) {
    SCOPED_TRACE(obey ? "obeying host" : "ignoring host");
    FarMachine far;
    far.xoff_after_bytes = 300;
    far.xoff_ms = 800;
    // The ignoring host must still be sending well after the XOFF. Some 3000 bytes in pieces of 16
    // with 5 ms pauses take over 900 ms, and the XOFF falls due after 300 bytes, roughly 100 ms
    // in, so hundreds of milliseconds of sending remain beyond the 250 ms grace.
    far.xoff_grace_ms = 250;
    Call call(far);
    Host& h = call.host;
    h.At("ATE0");
    h.At("AT+FCLASS=2.0");
    h.At("AT+FBO=0");
    h.At("ATD1");
    h.At("AT+FDT", "CONNECT\r\n");
    std::string page;
    for (int i = 0; i < 3000; ++i) page += char(i * 7);
    const std::string wire = Stuffed(page, ".");
    bool held = false, saw_xoff = false;
    Clock::time_point held_since;
    long held_ms = 0;
    // The position moves on only when a piece is sent; while held, the loop just comes back to
    // read again.
    for (size_t at = 0; at < wire.size();) {
      char c;
      // Waits up to 50 ms per read while held, but does not wait while sending, so polling for
      // XOFF does not slow the data.
      while (h.ReadByte(&c, held ? 50 : 0)) {
        if (c == kXoff) {
          saw_xoff = true;
          // The ignoring host notes the XOFF but never becomes held, so held_ms stays 0 and is
          // checked only for the obeying one.
          held = obey;
          held_since = Clock::now();
        }
        if (c == kXon && held) {
          held = false;
          held_ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - held_since).count());
        }
      }
      if (held) continue;
      h.Send(wire.substr(at, 16));
      at += 16;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_NE(h.ReadUntil("OK\r\n").find("+FPS:1"), std::string::npos);
    EXPECT_TRUE(saw_xoff);
    ASSERT_EQ(call.modem.SentPages().size(), 1u);
    const SentPage sent = call.modem.SentPages()[0];
    EXPECT_EQ(sent.data, page);
    if (obey) {
      // The pause is 800 ms, but the host's clock starts when it reads the XOFF, which may be a
      // little after it was sent; 700 leaves room for that.
      EXPECT_GE(held_ms, 700);
      EXPECT_EQ(sent.bytes_against_xoff, 0);
    } else {
      EXPECT_GT(sent.bytes_against_xoff, 0);
    }
  }
}

TEST(C2simScripted, ATableOfExchangesChecksTheDialogueAndMayOverrideReplies) {
  FarMachine far;
  // Each step pairs an expected command with a reply. "ATD" accepts "ATDT555", so a step needs to
  // give only the start of a command, and its reply text replaces the modem's own.
  far.script = {{"ATE0", ""}, {"AT+FCLASS=2", ""}, {"ATD", "\r\nNO DIALTONE\r\n"}, {"ATH0", ""}};
  Call call(far);
  Host& h = call.host;
  h.At("ATE0");
  h.At("AT+FCLASS=2");
  EXPECT_EQ(h.At("ATDT555", "TONE\r\n"), "\r\nNO DIALTONE\r\n");
  EXPECT_TRUE(call.modem.Errors().empty());
  // Three steps are used up, so ATH0 is due; the mismatch is recorded with both the command
  // received and the one expected.
  h.At("AT+FCLASS=1", "\r\n");  // a step out of order
  std::vector<std::string> errors = call.modem.Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "'AT+FCLASS=1', expected 'ATH0'");
}

}  // namespace
}  // namespace c2sim
