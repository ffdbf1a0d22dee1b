// The error-correction sender and receiver joined in process: pages of every shape over lines
// that lose, repeat and damage frames must come out byte for byte, and the PPS/PPR bookkeeping
// must match T.30's layout.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/ColorPage.h"
#include "engine/EcmReceiver.h"
#include "engine/EcmSender.h"
#include "engine/Hdlc.h"
#include "engine/T30Codec.h"
#include "engine/tests/support/EngineFakes.h"

namespace vx::engine {
namespace {

using t30::Reverse;

std::vector<uint8_t> PageBytes(size_t n) {
  std::vector<uint8_t> v(n);
  uint32_t x = 12345;
  for (auto& b : v) {
    x = x * 1103515245u + 12345u;
    b = uint8_t(x >> 16);
  }
  return v;
}

// What the line does to one FCD frame: frame number within the page, PPR round (0 = first).
enum class Fate { kDeliver, kDrop, kTwice, kDamage };
using Line = std::function<Fate(int frame, int round)>;

struct CallResult {
  std::vector<uint8_t> page;
  int pprs = 0;
  int ctcs = 0;
  int final_state = 0;
};

// Runs one page through sender and receiver. Every FCD really goes through the host HDLC coder,
// so a damaged frame is one whose FCS fails on the way, as on the line.
CallResult SendPage(const std::vector<uint8_t>& data, int frame_size, const Line& line,
                    int end_type = t30::kEOP) {
  testing::CollectingLog log;
  EcmSender tx(&log);
  EcmReceiver rx(&log);
  rx.SetFrameSize(frame_size);
  tx.StartPage(data.data(), data.size(), frame_size, 0);
  HdlcDecoder decoder([&](const uint8_t* f, size_t n, bool ok) { rx.OnFcd(f, n, ok); });
  CallResult r;
  int round = 0;
  for (int guard = 0; guard < 200 && tx.PageInProgress(); ++guard) {
    for (auto fcd = tx.BuildFCD(); !fcd.empty(); fcd = tx.BuildFCD()) {
      Fate fate = line(fcd[3] + tx.BlockNumber() * 256, round);
      if (fate == Fate::kDrop) continue;
      uint16_t fcs = t30::FrameCheck(fcd.data(), fcd.size());
      fcd.push_back(uint8_t(fcs >> 8));
      fcd.push_back(uint8_t(fcs & 0xFF));
      HdlcEncoder enc(4096);
      enc.FillFlags(3);
      enc.EncodeHDLC(fcd.data(), fcd.size());
      enc.FillFlags(3);
      auto bits = enc.Take(true);
      if (fate == Fate::kDamage) bits[bits.size() / 2] ^= 0x10;
      for (int n = fate == Fate::kTwice ? 2 : 1; n > 0; --n) decoder.Put(bits.data(), bits.size());
    }
    EXPECT_EQ(tx.State(), kEcmBlockSent);
    auto rcp = tx.BuildRCP();
    EXPECT_EQ(rcp.size(), 3u);
    for (int i = 0; i < 3; ++i) rx.OnRcp();
    auto pps = tx.BuildPPS(end_type, true);
    int state = rx.OnPps(pps.data(), pps.size());
    if (state == kEcmBadBlock) {
      auto ppr = rx.BuildPPR(false);
      EXPECT_EQ(ppr.size(), 35u);
      tx.OnPpr(ppr.data() + 3, ppr.size() - 3);
      ++r.pprs;
      // The fourth PPR of a block: the script steps down and sends CTC; CTR lets it go on.
      if (tx.PprRounds() == 4) {
        tx.OnCtr();
        ++r.ctcs;
      }
      ++round;
      continue;
    }
    r.final_state = state;
    tx.OnMcf();
    round = 0;
  }
  EXPECT_FALSE(tx.PageInProgress());
  EXPECT_EQ(tx.Progress(), 100);
  r.page = rx.TakePage();
  return r;
}

TEST(EcmLoopTest, PagesArriveWholeOverLossyLines) {
  struct Case {
    std::string name;
    size_t bytes;
    int frame_size;
    Line line;
    int pprs;  // repair rounds the losses must take
    int ctcs = 0;
  };
  auto deliver = [](int, int) { return Fate::kDeliver; };
  const std::vector<Case> cases = {
      {"clean short page", 1000, 256, deliver, 0},
      {"drop one frame", 5000, 256, [](int f, int r) { return f == 7 && r == 0 ? Fate::kDrop : Fate::kDeliver; }, 1},
      // The block's highest frame comes only in the repair round.
      {"drop the last frame", 5000, 256, [](int f, int r) { return f == 19 && r == 0 ? Fate::kDrop : Fate::kDeliver; }, 1},
      {"drop all frames once", 3000, 256, [](int, int r) { return r == 0 ? Fate::kDrop : Fate::kDeliver; }, 1},
      {"drop twice in a row", 3000, 256, [](int f, int r) { return f == 3 && r < 2 ? Fate::kDrop : Fate::kDeliver; }, 2},
      {"duplicates", 3000, 256, [](int f, int) { return f % 3 == 0 ? Fate::kTwice : Fate::kDeliver; }, 0},
      {"damaged frames", 4000, 256, [](int f, int r) { return f % 4 == 1 && r == 0 ? Fate::kDamage : Fate::kDeliver; }, 1},
      {"exactly 256 frames", 65536, 256, deliver, 0},
      {"256 frames, last one lost", 65536, 256, [](int f, int r) { return f == 255 && r == 0 ? Fate::kDrop : Fate::kDeliver; }, 1},
      {"several blocks, losses in each", 3 * 65536 + 1000, 256,
       [](int f, int r) { return (f % 256 == 255 || f % 97 == 5 || f == 770) && r == 0 ? Fate::kDrop : Fate::kDeliver; }, 4},
      // The repair round of a block that more blocks follow does not reach its frame 255.
      {"block repaired without its last frame", 2 * 65536, 256, [](int f, int r) { return f == 10 && r == 0 ? Fate::kDrop : Fate::kDeliver; }, 1},
      {"64-octet frames", 20000, 64, [](int f, int r) { return f % 50 == 49 && r == 0 ? Fate::kDrop : Fate::kDeliver; }, 2},
      {"64-octet frames, two blocks", 256 * 64 + 64, 64, deliver, 0},
      {"full frames only", 256 * 10, 256, deliver, 0},
      {"one byte", 1, 256, deliver, 0},
      {"a frame lost nine times", 2000, 256, [](int f, int r) { return f == 2 && r < 9 ? Fate::kDrop : Fate::kDeliver; }, 9, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto data = PageBytes(c.bytes);
    auto r = SendPage(data, c.frame_size, c.line);
    EXPECT_EQ(r.page, data);
    EXPECT_EQ(r.pprs, c.pprs);
    EXPECT_EQ(r.ctcs, c.ctcs);
    EXPECT_EQ(r.final_state, kEcmPpsEop);
  }
}

TEST(EcmLoopTest, EndTypeGivesTheReceiverState) {
  const std::vector<std::pair<int, int>> cases = {
      {t30::kMPS, kEcmPpsMps}, {t30::kEOP, kEcmPpsEop}, {t30::kEOM, kEcmPpsEom}};
  for (auto [type, state] : cases) {
    auto data = PageBytes(300);
    auto r = SendPage(data, 256, [](int, int) { return Fate::kDeliver; }, type);
    EXPECT_EQ(r.final_state, state) << type;
    EXPECT_EQ(r.page, data);
  }
}

// The PPS the sender builds, for pages of several sizes: T.30 layout, counts not bit-reversed.
TEST(EcmSenderTest, PpsFieldsPerBlock) {
  struct Case {
    size_t bytes;
    int frame_size;
    std::vector<std::vector<uint8_t>> fifs;  // type, page, block, frames-1 per block
  };
  const uint8_t null = 0, eop = Reverse(uint8_t(t30::kEOP));
  const std::vector<Case> cases = {
      {1, 256, {{eop, 2, 0, 0}}},
      {256 * 256, 256, {{eop, 2, 0, 255}}},
      {256 * 256 + 1, 256, {{null, 2, 0, 255}, {eop, 2, 1, 0}}},
      {256 * 64 * 2 + 130, 64, {{null, 2, 0, 255}, {null, 2, 1, 255}, {eop, 2, 2, 2}}},
  };
  for (const auto& c : cases) {
    testing::CollectingLog log;
    EcmSender tx(&log);
    auto data = PageBytes(c.bytes);
    tx.StartPage(data.data(), data.size(), c.frame_size, 2);
    std::vector<std::vector<uint8_t>> fifs;
    while (tx.PageInProgress()) {
      while (!tx.BuildFCD().empty()) {}
      auto pps = tx.BuildPPS(t30::kEOP, true);
      ASSERT_EQ(pps.size(), 7u);
      EXPECT_EQ(pps[2], Reverse(uint8_t(t30::kPPS)));
      fifs.emplace_back(pps.begin() + 3, pps.end());
      tx.OnMcf();
    }
    EXPECT_EQ(fifs, c.fifs) << c.bytes;
  }
}

TEST(EcmSenderTest, PprResendsExactlyTheFramesOfItsMap) {
  testing::CollectingLog log;
  EcmSender tx(&log);
  auto data = PageBytes(40 * 256);
  tx.StartPage(data.data(), data.size(), 256, 0);
  while (!tx.BuildFCD().empty()) {}
  const std::vector<std::pair<std::vector<int>, std::vector<int>>> cases = {
      {{}, {}}, {{0}, {0}}, {{39}, {39}}, {{1, 8, 9, 39}, {1, 8, 9, 39}},
      {{38, 39, 40, 200}, {38, 39}},  // frames past the block's end are not in it
  };
  for (const auto& [ask, sent] : cases) {
    FrameMap map;
    for (int i : ask) map.Set(i);
    tx.OnPpr(map.Bytes().data(), 32);
    EXPECT_EQ(tx.State(), kEcmBlockReady);
    std::vector<int> got;
    for (auto f = tx.BuildFCD(); !f.empty(); f = tx.BuildFCD()) {
      got.push_back(f[3]);
      EXPECT_TRUE(std::equal(f.begin() + 4, f.end(), data.begin() + f[3] * 256));
    }
    EXPECT_EQ(got, sent);
    EXPECT_EQ(tx.State(), kEcmBlockSent);
  }
  EXPECT_EQ(tx.PprRounds(), 5);
  // A short PPR cannot be read: the whole block goes again.
  uint8_t shorty[3] = {};
  tx.OnPpr(shorty, 3);
  int n = 0;
  while (!tx.BuildFCD().empty()) ++n;
  EXPECT_EQ(n, 40);
  EXPECT_TRUE(log.Contains("PPR Frame is not valid\r"));
}

TEST(EcmSenderTest, APprCountsTheFramesTheReceiverHasTowardsProgress) {
  testing::CollectingLog log;
  // One short block of 40 frames: the bits past its end must not count as frames received.
  EcmSender tx(&log);
  auto data = PageBytes(40 * 256);
  tx.StartPage(data.data(), data.size(), 256, 0);
  FrameMap map;
  for (int i = 0; i < 20; ++i) map.Set(i);
  EXPECT_EQ(map.CountClear(40), 20);
  EXPECT_EQ(map.CountClear(300), 236);  // at most the 256 frames of a block
  tx.OnPpr(map.Bytes().data(), 32);
  EXPECT_EQ(tx.Progress(), 20 * 20 / 40);
  map.Fill(false);
  tx.OnPpr(map.Bytes().data(), 32);
  EXPECT_EQ(tx.Progress(), 20);
}

TEST(HdlcFlagTest, FindFlagInAWindow) {
  struct Case {
    uint16_t window;
    int start, end, found;
  } cases[] = {
      {0x007E, 0, 8, 0}, {uint16_t(0x7E << 3), 0, 8, 3}, {uint16_t(0x7E << 8), 0, 8, 8},
      {uint16_t(0x7E << 3), 4, 8, -1},  // before the range
      {uint16_t(0x7E << 8), 0, 7, -1},  // after it
      {0xFFFF, 0, 8, -1}, {0x0000, 0, 8, -1}, {0x00FE, 0, 8, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindFlag(c.window, c.start, c.end), c.found) << std::hex << c.window << " " << c.start << "-" << c.end;
}

TEST(EcmSenderTest, FramesOutsideAPageAreRefused) {
  testing::CollectingLog log;
  EcmSender tx(&log);
  EXPECT_TRUE(tx.BuildFCD().empty());
  EXPECT_TRUE(tx.BuildRCP().empty());
  EXPECT_TRUE(tx.BuildPPS(t30::kEOP, true).empty());
  uint8_t map[32] = {};
  tx.OnPpr(map, 32);
  EXPECT_TRUE(log.Contains("Not Ready to Transmit FCD Frame\r"));
  EXPECT_TRUE(log.Contains("Received a PPR Frame while in an invalid ECM state\r"));
}

std::vector<uint8_t> Fcd(int number, size_t length) {
  std::vector<uint8_t> f = {0xFF, 0x03, Reverse(uint8_t(t30::kFCD)), uint8_t(number)};
  f.resize(4 + length, uint8_t(number));
  return f;
}

std::vector<uint8_t> Pps(int type, int block, int frames_minus_one) {
  return {0xFF, 0x13, Reverse(uint8_t(t30::kPPS)),
          uint8_t(type ? Reverse(uint8_t(type)) : 0), 0, uint8_t(block), uint8_t(frames_minus_one)};
}

// The receiver's verdict on a block from the frames that came and what the PPS declares.
TEST(EcmReceiverTest, PpsVerdicts) {
  struct Case {
    std::string name;
    int frame_size;
    int frames_sent;
    size_t frame_length;
    std::vector<uint8_t> pps;
    int state;
    std::string log;
  };
  const std::vector<Case> cases = {
      {"five declared, six came", 256, 6, 256, Pps(t30::kMPS, 0, 4), kEcmBadBlock,
       "Recv Frame Count of 5 is Incorrect--Expected 6\r"},
      {"wrong block", 256, 3, 256, Pps(t30::kMPS, 1, 2), kEcmBadBlock,
       "Recv Block Count of 1 is Incorrect--Expected 0\r"},
      {"one missing at the end", 256, 3, 256, Pps(t30::kEOP, 0, 3), kEcmBadBlock,
       "There were 1 Invalid Frames (Max Frame was 2)\r"},
      {"null before 256 frames", 256, 10, 256, Pps(0, 0, 9), kEcmBadBlock,
       "Not enough frames (10) for Another Block\r"},
      {"null after 256", 64, 256, 64, Pps(0, 0, 255), kEcmPpsNull, "Processed PPS-NULL\r"},
      {"mps", 256, 2, 256, Pps(t30::kMPS, 0, 1), kEcmPpsMps, "Processed PPS-MPS\r"},
      {"eop", 256, 2, 256, Pps(t30::kEOP, 0, 1), kEcmPpsEop, "Processed PPS-EOP\r"},
      {"eom", 256, 2, 256, Pps(t30::kEOM, 0, 1), kEcmPpsEom, "Processed PPS-EOM\r"},
      {"unknown type", 256, 2, 256, Pps(t30::kDCN, 0, 1), kEcmPpsEom, "Unknown PPS type--EOM Assumed\r"},
      {"too long a frame", 64, 1, 65, Pps(t30::kEOP, 0, 0), kEcmBadBlock,
       "Could not store frame 0\r"},
      {"short pps", 256, 1, 256, {0xFF, 0x13, Reverse(uint8_t(t30::kPPS))}, kEcmBadBlock,
       "PPS Frame is not valid\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::CollectingLog log;
    EcmReceiver rx(&log);
    rx.SetFrameSize(c.frame_size);
    for (int i = 0; i < c.frames_sent; ++i) {
      auto f = Fcd(i, c.frame_length);
      rx.OnFcd(f.data(), f.size(), true);
    }
    EXPECT_EQ(rx.State(), kEcmReceivingFcd);
    for (int i = 0; i < 3; ++i) rx.OnRcp();
    EXPECT_EQ(rx.State(), kEcmThirdRcp);
    EXPECT_EQ(rx.OnPps(c.pps.data(), c.pps.size()), c.state);
    EXPECT_TRUE(log.Contains(c.log));
  }
}

// Our MCF to a PPS went unheard and the sender sends the same PPS again: it gets the same answer,
// a block of the page is not skipped (PPS-NULL) and the page is not handed over twice. A new page
// whose PPS looks the same but for its page number is a page of its own.
TEST(EcmReceiverTest, APpsRepeatedAfterOurAnswerWasLostGetsTheSameAnswerOnly) {
  struct Case {
    std::string name;
    int first_type;  // the PPS repeated (0: NULL, after a block of 256 frames)
    int state;
  };
  for (const Case& c : {Case{"mps", t30::kMPS, kEcmPpsMps}, Case{"eop", t30::kEOP, kEcmPpsEop},
                        Case{"null", 0, kEcmPpsNull}}) {
    SCOPED_TRACE(c.name);
    testing::CollectingLog log;
    EcmReceiver rx(&log);
    const int frames = c.first_type == 0 ? 256 : 3;
    for (int i = 0; i < frames; ++i) {
      auto f = Fcd(i, 256);
      rx.OnFcd(f.data(), f.size(), true);
    }
    auto pps = Pps(c.first_type, 0, frames - 1);
    ASSERT_EQ(rx.OnPps(pps.data(), pps.size()), c.state);
    EXPECT_FALSE(rx.Repeated());
    const size_t page_bytes = c.first_type == 0 ? 0 : rx.TakePage().size();
    EXPECT_EQ(page_bytes, c.first_type == 0 ? 0u : 3u * 256u);

    EXPECT_EQ(rx.OnPps(pps.data(), pps.size()), c.state);
    EXPECT_TRUE(rx.Repeated());
    EXPECT_TRUE(log.Contains("PPS repeated: the sender missed our answer\r"));
    EXPECT_TRUE(rx.TakePage().empty()) << "the page was handed over already";

    // What follows: the next block of the page, or the next page, arrives as usual.
    for (int i = 0; i < 2; ++i) {
      auto f = Fcd(i, 256);
      rx.OnFcd(f.data(), f.size(), true);
    }
    auto next = c.first_type == 0 ? Pps(t30::kEOP, 1, 1) : Pps(t30::kEOP, 0, 1);
    if (c.first_type != 0) next[4] = 1;  // page 2
    EXPECT_EQ(rx.OnPps(next.data(), next.size()), kEcmPpsEop);
    EXPECT_FALSE(rx.Repeated());
    EXPECT_EQ(rx.TakePage().size(), c.first_type == 0 ? 258u * 256u : 2u * 256u);
  }
}

TEST(EcmReceiverTest, PprAsksForTheMissingFramesOfTheBlockOnly) {
  testing::CollectingLog log;
  EcmReceiver rx(&log);
  for (int i : {0, 2, 3, 5}) {
    auto f = Fcd(i, 256);
    rx.OnFcd(f.data(), f.size(), i != 3);  // frame 3 failed its FCS
  }
  EXPECT_TRUE(log.Contains("Invalid Checksum in Block 0 Frame 3\r"));
  auto pps = Pps(t30::kEOP, 0, 6);
  EXPECT_EQ(rx.OnPps(pps.data(), pps.size()), kEcmBadBlock);
  auto ppr = rx.BuildPPR(true);
  ASSERT_EQ(ppr.size(), 35u);
  EXPECT_EQ(ppr[2], Reverse(uint8_t(t30::kPPR | t30::kXBit)));
  // Frames 1, 3, 4, 6 are asked for; nothing past frame 6.
  EXPECT_EQ(ppr[3], 0x5A);
  for (size_t i = 4; i < ppr.size(); ++i) EXPECT_EQ(ppr[i], 0) << i;
  EXPECT_FALSE(rx.PageReady());
  EXPECT_TRUE(rx.TakePage().empty());
}

TEST(ColorPageTest, ReceivedColourPagesCountOnFromTheLastName) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"/in/tx123.tif", ""},                 // a fax TIFF: a new name follows
      {"/in/tx123.000", "/in/tx123.001"},
      {"/in/tx5.00f", "/in/tx5.010"},
      {"/in/x.0AB", "/in/x.0ac"},            // either case read, lower case written
      {"/in/x.1", "/in/x.002"},
      {"/in/tx5.9fd", "/in/tx5.9fe"},        // 2558 is the last number
      {"/in/tx5.9fe", ""},                   // then the naming starts afresh
      {"/in/x.jpg", ""},
      {"/in/a.b/tx5", ""},                   // the dot of a folder is no extension
  };
  for (const auto& [last, next] : cases) EXPECT_EQ(NextColorPageName(last), next) << last;
}

TEST(ColorPageTest, OnlyAnApp0AfterTheStartOfImageBecomesApp1) {
  const std::vector<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> cases = {
      {{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10}, {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x10}},
      {{0xFF, 0xD8, 0xFF, 0xE1, 0x00}, {0xFF, 0xD8, 0xFF, 0xE1, 0x00}},
      {{0xFF, 0xD8, 0xFF, 0xDB}, {0xFF, 0xD8, 0xFF, 0xDB}},
      {{0x00, 0xD8, 0xFF, 0xE0}, {0x00, 0xD8, 0xFF, 0xE0}},
      {{0xFF, 0xD8, 0xFF}, {0xFF, 0xD8, 0xFF}},
  };
  for (auto [in, out] : cases) {
    PatchColorJpeg(in);
    EXPECT_EQ(in, out);
  }
}

}  // namespace
}  // namespace vx::engine
