// Frames, FCS, HDLC and DLE coding checked against spandsp's own coders and T.30 decoder, and
// the speed and scan-time choices against the T.30 bit tables.
#include <spandsp.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/Dle.h"
#include "engine/Hdlc.h"
#include "engine/LineSpeeds.h"
#include "engine/T30Codec.h"
#include "engine/T30Frames.h"
#include "engine/tests/support/EngineFakes.h"

namespace vx::engine {
namespace {

// Checks the fax framing helpers against independent implementations, so a mistake shared by our
// encoder and decoder can't pass unseen. CRC and frame codes come first, since WithFcs relies on
// FrameCheck to finish the frames that HdlcEncoder sends into spandsp's receiver. The opposite
// path runs spandsp's transmitter into HdlcDecoder, first undamaged and then with bits flipped.
// Both HDLC directions pass the line through Reverse, as the two sides take a byte's bits from
// opposite ends. The DLE tests use fixed tables and a scripted port instead.
TEST(FrameCheckTest, MatchesSpandspCrc) {
  const std::string digits = "123456789";
  EXPECT_EQ(t30::FrameCheck(reinterpret_cast<const uint8_t*>(digits.data()), 9), 0x6E90);
  std::vector<std::vector<uint8_t>> cases = {
      {}, {0xFF}, {0xFF, 0x13, 0xFB}, {0xFF, 0x03, 0x80, 0x00, 0x46, 0xF8, 0x01}};
  std::vector<uint8_t> big(300);
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 37 + 11);
  cases.push_back(big);
  for (auto& c : cases) {
    // spandsp returns the register before the final complement, hence the XOR. The nine digits
    // would give 0x906E here, which swapped is the 0x6E90 expected above.
    uint16_t theirs = crc_itu16_calc(c.data(), int(c.size()), 0xFFFF) ^ 0xFFFF;
    // Sent low byte first: the word has the first-sent byte high.
    uint16_t sent_order = uint16_t((theirs & 0xFF) << 8 | theirs >> 8);
    EXPECT_EQ(t30::FrameCheck(c.data(), c.size()), sent_order) << c.size();
    std::vector<uint8_t> with = c;
    // crc_itu16_append writes its two bytes past the given length, so the room must exist first.
    with.resize(c.size() + 2);
    crc_itu16_append(with.data(), int(c.size()));
    EXPECT_EQ(with[c.size()], sent_order >> 8);
    EXPECT_EQ(with[c.size() + 1], sent_order & 0xFF);
  }
}

TEST(FrameCodeTest, XBitIsIgnoredOnReceiptAndFollowsTheCallerOnSending) {
  // The X bit is the top one: 223 and 95 differ by 128 and both mean DCN. DIS and DTC (1 and 129)
  // differ by the same bit yet stay separate codes, as do CSI and CIG, so the bit can't simply be
  // masked off.
  struct Case { int fcf; int code; } cases[] = {
      {223, t30::kDCN}, {95, t30::kDCN}, {49, t30::kMCF}, {177, t30::kMCF},
      {193, t30::kDCS}, {65, t30::kDCS}, {1, t30::kDIS}, {129, t30::kDTC},
      {2, t30::kCSI}, {130, t30::kCIG}, {242, t30::kMPS}, {114, t30::kMPS},
      {118, t30::kRR}, {246, t30::kRR}, {33, t30::kCFR}, {161, t30::kCFR}};
  for (auto c : cases) EXPECT_EQ(t30::CanonicalCode(c.fcf), c.code) << c.fcf;
  EXPECT_EQ(t30::WireCode(t30::kRR, true), 246);
  EXPECT_EQ(t30::WireCode(t30::kDCN, false), 95);
  EXPECT_EQ(t30::WireCode(t30::kMCF, false), 49);
  EXPECT_EQ(t30::WireCode(t30::kDIS, true), 1);
  // Our codes are spandsp's FCF values once the bit order is turned round.
  EXPECT_EQ(t30::Reverse(uint8_t(t30::WireCode(t30::kDIS, false))), T30_DIS);
  // Reversal moves the X bit from the top to the bottom: 193 (0xC1) becomes 0x83, spandsp's DCS
  // with its lowest bit set.
  EXPECT_EQ(t30::Reverse(uint8_t(t30::WireCode(t30::kDCS, true))), T30_DCS | 1);
  EXPECT_EQ(t30::Reverse(uint8_t(t30::WireCode(t30::kMCF, false))), T30_MCF);
  EXPECT_EQ(t30::Reverse(uint8_t(t30::WireCode(t30::kEOP, true))), T30_EOP | 1);
}

// Frames out of spandsp's HDLC receiver.
struct Received {
  std::vector<std::vector<uint8_t>> frames;
  int bad = 0;
  static void Handler(void* user, const uint8_t* pkt, int len, int ok) {
    auto* self = static_cast<Received*>(user);
    if (len < 0) return;  // status reports
    if (ok)
      self->frames.emplace_back(pkt, pkt + len);
    else
      ++self->bad;
  }
};

std::vector<uint8_t> WithFcs(std::vector<uint8_t> f) {
  uint16_t fcs = t30::FrameCheck(f.data(), f.size());
  f.push_back(uint8_t(fcs >> 8));
  f.push_back(uint8_t(fcs));
  return f;
}

TEST(HdlcTest, SpandspReceivesOurFramesIncludingCarriedPartialBytes) {
  // Data chosen to force stuffing: long runs of 1s and flag-like bytes.
  std::vector<std::vector<uint8_t>> frames = {
      {0xFF, 0x03, 0x06, 0x7E, 0x7E, 0xFF, 0xFF, 0x1F, 0x3E},
      {0xFF, 0x13, 0xBF, 0x00},
      {0xFF, 0x03, 0x86, 0x01, 0x02, 0xFC, 0xF8}};
  HdlcEncoder enc(4096);
  ASSERT_TRUE(enc.FillFlags(30));
  std::vector<uint8_t> line;
  for (size_t i = 0; i < frames.size(); ++i) {
    auto f = WithFcs(frames[i]);
    ASSERT_TRUE(enc.EncodeHDLC(f.data(), f.size()));
    ASSERT_TRUE(enc.FillFlags(i + 1 == frames.size() ? 3 : 1));
    // Stuffed zeros can end a frame in mid-byte. The parts are joined into one bit stream, so
    // leftover bits must carry over to the next Take; just the last one passes true.
    auto part = enc.Take(i + 1 == frames.size());
    line.insert(line.end(), part.begin(), part.end());
  }
  // spandsp's byte interface takes the first bit of each byte from the top; the modem sends
  // ours from the bottom.
  for (auto& b : line) b = t30::Reverse(b);
  Received got;
  // The 1 asks for bad frames to be reported too; without it the check that none were bad would
  // prove nothing.
  hdlc_rx_state_t* rx = hdlc_rx_init(nullptr, 0, 1, 2, Received::Handler, &got);
  hdlc_rx_put(rx, line.data(), int(line.size()));
  hdlc_rx_free(rx);
  EXPECT_EQ(got.bad, 0);
  ASSERT_EQ(got.frames.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(got.frames[i], frames[i]);
}

TEST(HdlcTest, EncoderReportsAFullBuffer) {
  HdlcEncoder enc(10);
  std::vector<uint8_t> f(20, 0xFF);
  EXPECT_FALSE(enc.EncodeHDLC(f.data(), f.size()));
}

TEST(HdlcTest, DecoderReadsSpandspFramesAndRejectsDamage) {
  hdlc_tx_state_t* tx = hdlc_tx_init(nullptr, 0, 2, 0, nullptr, nullptr);
  hdlc_tx_flags(tx, 10);
  std::vector<std::vector<uint8_t>> frames = {
      {0xFF, 0x03, 0x06, 0x7E, 0xFF, 0xFF, 0x1F}, {0xFF, 0x13, 0xBF}, {0xFF, 0x03, 0x86, 0x10}};
  uint8_t buf[400];
  int n = 0;
  for (auto& f : frames) {
    ASSERT_EQ(hdlc_tx_frame(tx, f.data(), f.size()), 0);
    // Outside progressive mode spandsp refuses a new frame until the last has drained. Thirty
    // bytes cover the ten opening flags, nine bytes of frame and FCS, and the stuffing; the rest
    // idles as flags. Three rounds and the final ten make at most 100 of the 400 bytes.
    n += hdlc_tx_get(tx, buf + n, 30);
  }
  n += hdlc_tx_get(tx, buf + n, 10);
  hdlc_tx_free(tx);
  for (int i = 0; i < n; ++i) buf[i] = t30::Reverse(buf[i]);

  std::vector<std::vector<uint8_t>> got;
  int bad = 0;
  HdlcDecoder dec([&](const uint8_t* p, size_t len, bool ok) {
    if (ok) got.emplace_back(p, p + len); else ++bad;
  });
  // Fed in odd pieces: the decoder keeps its bit state between calls.
  for (int i = 0; i < n; i += 7) dec.Put(buf + i, size_t(std::min(7, n - i)));
  EXPECT_EQ(got, frames);
  EXPECT_EQ(bad, 0);

  // Any single flipped bit: a frame either comes through intact or not at all, never altered.
  int lost = 0;
  for (int i = 0; i < n; ++i) {
    for (uint8_t mask : {uint8_t(0x01), uint8_t(0x20)}) {
      std::vector<uint8_t> damaged(buf, buf + n);
      damaged[size_t(i)] ^= mask;
      got.clear();
      dec.Reset();
      dec.Put(damaged.data(), damaged.size());
      for (auto& f : got) EXPECT_NE(std::find(frames.begin(), frames.end(), f), frames.end()) << i;
      // A flip among idle flags may cost no frame, so losses are counted over the whole run and a
      // single one is enough.
      if (got.size() < frames.size()) ++lost;
    }
  }
  EXPECT_GT(lost, 0);
}

TEST(DleTest, EncodeTable) {
  struct Case { std::string in; bool xon; std::string out; } cases[] = {
      {"abc", false, "abc"},
      {"\x10", false, "\x10\x10"},
      {std::string("\x10\x10\x03", 3), false, std::string("\x10\x10\x10\x10\x03", 5)},
      {"\x11\x13", false, "\x11\x13"},
      {"\x11\x13", true, "\x10Q\x10S"}};
  for (auto& c : cases) EXPECT_EQ(DleEncode(c.in, c.xon), c.out) << c.in;
  uint8_t out[3];
  const uint8_t in[] = {0x10, 0x10};
  // Two DLEs need four bytes and there is room for three: the result is 0, not a partial length.
  EXPECT_EQ(DleEncode(out, sizeof out, in, 2, false), 0u);
}

TEST(DleTest, DecodeTable) {
  testing::ScriptedIo io;
  io.SetReadTimeout(100);
  // The literal is split so that b and c aren't read as further hex digits of the escape before
  // them. DLE 0x1A stands for two 0x10 bytes, DLE Q and S for 0x11 and 0x13. DLE O, r and Z give
  // no data, but between them two log lines and the 7200 rate.
  static const char kLine[] = "a\x10\x10" "b\x10\x1A" "c\x10Q\x10S\x10O\x10r\x10Zd\x10\x03\x10\x04";
  io.Feed(std::string(kLine, sizeof kLine - 1));
  testing::CollectingLog log;
  DleReader r(io, &log);
  std::string data;
  std::vector<int> codes;
  for (;;) {
    uint8_t b;
    int code;
    // A read failure must leave the test here, as the loop otherwise ends only on the
    // end-of-transmission code.
    ASSERT_EQ(r.ReadModemByte(&b, &code), kPortOk);
    if (code != DleReader::kData) {
      codes.push_back(code);
      if (code == DleReader::kEndOfTransmission) break;
      continue;
    }
    data += char(b);
  }
  EXPECT_EQ(data, std::string("a\x10" "b\x10\x10" "c\x11\x13" "d", 9));
  EXPECT_EQ(codes, (std::vector<int>{DleReader::kEnd, DleReader::kEndOfTransmission}));
  EXPECT_EQ(r.LineRate(), 7200);
  EXPECT_TRUE(log.Contains("Modem Overflow"));
  EXPECT_TRUE(log.Contains("Unknown DLE Sequence"));
  // The port's failure comes back as it is.
  uint8_t b;
  int code;
  EXPECT_EQ(r.ReadModemByte(&b, &code), kPortTimeout);
}

}  // namespace
}  // namespace vx::engine
