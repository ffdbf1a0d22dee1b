// DIS, DCS and the other control frames: what we send is read back by spandsp's T.30 decoder,
// what we receive is built from T.30 bit numbers.
#include <spandsp.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/LineSpeeds.h"
#include "engine/T30Codec.h"
#include "engine/T30Frames.h"
#include "engine/tests/support/EngineFakes.h"

namespace vx::engine {
namespace {

// spandsp's reading of a DIS/DTC/DCS frame, as text.
class SpandspDecoder {
 public:
  SpandspDecoder() {
    fax_ = fax_init(nullptr, 1);
    logging_state_t* log = t30_get_logging_state(fax_get_t30_state(fax_));
    span_log_set_level(log, SPAN_LOG_DEBUG_3);
    span_log_set_message_handler(log, &SpandspDecoder::Collect);
  }
  ~SpandspDecoder() { fax_free(fax_); }
  std::string Decode(const std::vector<uint8_t>& frame) {
    text_.clear();
    t30_decode_dis_dtc_dcs(fax_get_t30_state(fax_), frame.data(), int(frame.size()));
    return text_;
  }

 private:
  static void Collect(int, const char* text) { text_ += text; }
  static inline std::string text_;
  fax_state_t* fax_;
};

// A frame with the given T.30 FIF bits set (bit 1 is the first bit of the FIF).
std::vector<uint8_t> FrameWithBits(int code, size_t fif_bytes, std::initializer_list<int> bits) {
  std::vector<uint8_t> f = {0xFF, 0x13, t30::Reverse(uint8_t(code))};
  f.resize(3 + fif_bytes);
  for (int b : bits) f[3 + size_t(b - 1) / 8] |= uint8_t(1 << ((b - 1) % 8));
  return f;
}

struct Fixture {
  FrameSession session;
  LineSpeeds speeds;
  testing::CollectingLog log;
  T30Frames frames{session, speeds, &log};
};

TEST(DisTest, OffersTheModemsOfTheModemAndReceivesFine) {
  struct Case { const char* modem_list; const char* rates; } cases[] = {
      {"24,48", "V.27 ter\n"},
      {"24,48,72,96", "V.27 ter and V.29\n"},
      {"24,48,72,96,73,97,121,145", "V.27 ter, V.29, and V.17\n"}};
  SpandspDecoder spandsp;
  for (auto& c : cases) {
    Fixture fx;
    ASSERT_TRUE(fx.speeds.ParseModemSpeeds(c.modem_list));
    std::string text = spandsp.Decode(fx.frames.Build(t30::kDIS, true));
    EXPECT_NE(text.find(std::string("Supported data signalling rates: ") + c.rates), std::string::npos) << text;
    EXPECT_NE(text.find("Can receive fax: Set"), std::string::npos);
    EXPECT_NE(text.find("R8x7.7lines/mm and/or 200x200pels/25.4mm: Set"), std::string::npos);
    EXPECT_NE(text.find("minimum scan line time: 0ms"), std::string::npos) << text;
    EXPECT_EQ(text.find("Frame is short"), std::string::npos);
  }
}

// T.30's scan-time rows for bits 21, 22, 23 of a DIS: the time at normal and at fine resolution.
struct ScanRow { const char* bits; int normal_ms; int fine_ms; };
constexpr ScanRow kScanRows[] = {
    {"000", 20, 20}, {"001", 40, 40}, {"010", 10, 10}, {"100", 5, 5},
    {"011", 10, 5},  {"110", 20, 10}, {"101", 40, 20}, {"111", 0, 0}};

TEST(DcsTest, ScanTimeAndPaddingFollowTheRemotesDisForEveryCodeAndResolution) {
  SpandspDecoder spandsp;
  for (const ScanRow& row : kScanRows) {
    for (bool fine : {false, true}) {
      Fixture fx;
      fx.session.want_fine = fine;
      fx.speeds.ParseModemSpeeds("24,48,72,96");
      std::vector<int> bits = {10, 11, 12, 15, 20};  // V.27 ter + V.29, fine capable
      for (int i = 0; i < 3; ++i)
        if (row.bits[i] == '1') bits.push_back(21 + i);
      auto dis = FrameWithBits(t30::kDIS, 3, {});
      for (int b : bits) dis[3 + size_t(b - 1) / 8] |= uint8_t(1 << ((b - 1) % 8));
      EXPECT_EQ(fx.frames.HandleFrame(dis.data(), dis.size()), t30::kDIS);
      int ms = fine ? row.fine_ms : row.normal_ms;
      SCOPED_TRACE(std::string(row.bits) + (fine ? " fine" : " normal"));
      EXPECT_EQ(fx.speeds.Bps(), 9600);
      EXPECT_EQ(fx.session.fine, fine);
      EXPECT_EQ(fx.speeds.MinBytesPerLine(), ms * 1200 / 1000);
      std::string text = spandsp.Decode(fx.frames.Build(t30::kDCS, true));
      EXPECT_NE(text.find("Minimum scan line time: " + std::to_string(ms) + "ms"), std::string::npos) << text;
      EXPECT_NE(text.find("Selected data signalling rate: V.29, 9600bps"), std::string::npos) << text;
      EXPECT_NE(text.find(std::string("R8x7.7lines/mm and/or 200x200pels/25.4mm: ") + (fine ? "Set" : "Not set")),
                std::string::npos);
      EXPECT_NE(text.find("Recording length: Unlimited"), std::string::npos) << text;
      EXPECT_NE(text.find("Error correction mode (ECM): Non-ECM"), std::string::npos);
    }
  }
}

TEST(SpeedTest, FallBackRecomputesTheScanTimeFillForTheNewRate) {
  Fixture fx;
  fx.speeds.ParseModemSpeeds("24,48,72,96,73,97,121,145");
  auto dis = FrameWithBits(t30::kDIS, 3, {10, 11, 12, 14});  // V.17, scan time field 0: 20 ms
  fx.frames.HandleFrame(dis.data(), dis.size());
  ASSERT_EQ(fx.speeds.Bps(), 14400);
  ASSERT_EQ(fx.speeds.ScanTimeMs(), 20);
  std::vector<int> fill = {fx.speeds.MinBytesPerLine()};
  while (fx.speeds.FallBack()) fill.push_back(fx.speeds.MinBytesPerLine());
  EXPECT_EQ(fill, (std::vector<int>{36, 30, 24, 18, 12, 6}));  // 20 ms at 14400 ... 2400 bit/s
}

TEST(SpeedTest, ChoiceAndFallBackUseOnlyModulationsBothEndsHave) {
  struct Case {
    std::vector<int> rate_bits;  // DIS bits 11-14 that are set
    const char* modem_list;
    std::vector<int> steps;      // bit rate chosen, then after each fall-back
  } cases[] = {
      {{11, 12}, "24,48,72,96,73,97,121,145", {9600, 7200, 4800, 2400}},
      {{11}, "24,48,72,96,73,97,121,145", {9600, 7200}},           // V.29 only
      {{12}, "24,48,72,96,73,97,121,145", {4800, 2400}},           // V.27 ter
      {{}, "24,48,72,96", {2400}},                                 // fall-back mode
      {{11, 12, 14}, "24,48,72,96,73,97,121,145", {14400, 12000, 9600, 7200, 4800, 2400}},
      {{11, 12, 14}, "24,48,72,96", {9600, 7200, 4800, 2400}},
      {{11, 12, 14}, "24,48,96,145", {14400, 9600, 4800, 2400}},
  };
  SpandspDecoder spandsp;
  for (auto& c : cases) {
    Fixture fx;
    fx.speeds.ParseModemSpeeds(c.modem_list);
    auto dis = FrameWithBits(t30::kDIS, 3, {10, 21, 22, 23});
    for (int b : c.rate_bits) dis[3 + size_t(b - 1) / 8] |= uint8_t(1 << ((b - 1) % 8));
    fx.frames.HandleFrame(dis.data(), dis.size());
    std::vector<int> got = {fx.speeds.Bps()};
    while (fx.speeds.FallBack()) {
      got.push_back(fx.speeds.Bps());
      // What the DCS now selects is one of the DIS's modems at that rate.
      std::string text = spandsp.Decode(fx.frames.Build(t30::kDCS, true));
      EXPECT_NE(text.find(std::to_string(fx.speeds.Bps()) + "bps"), std::string::npos) << text;
    }
    EXPECT_EQ(got, c.steps) << c.modem_list;
  }
}

TEST(SpeedTest, ModemListsAndReceivedRateCodes) {
  LineSpeeds s;
  EXPECT_TRUE(s.ParseModemSpeeds("24,48,72,73,74,96,97,98,121,122,145,146\r"));
  EXPECT_FALSE(s.ParseModemSpeeds("24,,96"));
  EXPECT_FALSE(s.ParseModemSpeeds("24,x"));
  EXPECT_FALSE(s.ParseModemSpeeds("-24"));
  // DCS rate codes to bit rate, and an unknown code to 2400 with a log line.
  testing::CollectingLog log;
  struct Case { int code; int bps; } cases[] = {{0, 2400}, {4, 4800}, {12, 7200}, {8, 9600}, {2, 14400},
                                                {1, 14400}, {5, 12000}, {9, 9600}, {13, 7200}, {15, 2400}};
  for (auto c : cases) {
    s.SetSpeedByCode(c.code, &log);
    EXPECT_EQ(s.Bps(), c.bps) << c.code;
  }
  EXPECT_TRUE(log.Contains("Error determining speed"));
}

TEST(FramesTest, IdentitiesBothWays) {
  Fixture fx;
  fx.session.local_id = "12345";
  auto tsi = fx.frames.Build(t30::kTSI, false);
  ASSERT_EQ(tsi.size(), 23u);
  EXPECT_EQ(std::string(tsi.begin() + 3, tsi.end()), "54321" + std::string(15, ' '));
  EXPECT_EQ(tsi[2], T30_TSI | 1);
  fx.session.local_id = "123456789012345678901234";
  EXPECT_EQ(T30Frames::IdentityField(fx.session.local_id).size(), 20u);

  struct Case { std::string fif; std::string id; } cases[] = {
      {"      4321", "1234      "},                          // blanks first: kept after the digits
      {std::string("21\0\x07\r", 5), "   12"},  // controls to blanks
      {std::string(30, '9'), std::string(20, '9')},           // bounded to 20
      {"", ""}};
  for (auto& c : cases) {
    std::vector<uint8_t> f = {0xFF, 0x03, t30::Reverse(t30::kCSI)};
    f.insert(f.end(), c.fif.begin(), c.fif.end());
    EXPECT_EQ(fx.frames.HandleFrame(f.data(), f.size()), t30::kCSI);
    EXPECT_EQ(fx.session.remote_id, c.id);
  }
  // The handler's entry for a frame ends the same way with or without the final-frame bit.
  const auto lines = fx.log.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Final Frame\r"), long(std::size(cases)));
}

TEST(FramesTest, ReceivedDisOptionsNeedTheirBytes) {
  // Frames come without their FCS. A DIS without the ECM bit's byte (three FIF bytes, the
  // 8-byte frame of the modem with its FCS) never enables ECM; one with it does, however short
  // the rest; colour needs the ninth byte as well.
  Fixture fx;
  auto dis = FrameWithBits(t30::kDIS, 9, {10, 11, 12, 21, 22, 23, 24, 27, 32, 40, 48, 56, 64, 68});
  EXPECT_EQ(fx.frames.HandleFrame(dis.data(), 6), t30::kDIS);
  EXPECT_FALSE(fx.session.remote_ecm);
  EXPECT_EQ(fx.frames.HandleFrame(dis.data(), 7), t30::kDIS);
  EXPECT_TRUE(fx.session.remote_ecm);
  EXPECT_FALSE(fx.session.remote_colour);
  EXPECT_EQ(fx.frames.HandleFrame(dis.data(), dis.size()), t30::kDIS);
  EXPECT_TRUE(fx.session.remote_ecm);
  EXPECT_TRUE(fx.session.remote_colour);
  EXPECT_TRUE(fx.session.remote_dis);
  // A DIS cut short after its FCF is taken without options and without reading past its end.
  Fixture bare;
  EXPECT_EQ(bare.frames.HandleFrame(dis.data(), 3), t30::kDIS);
  EXPECT_EQ(bare.speeds.Bps(), 2400);
  EXPECT_EQ(bare.frames.HandleFrame(dis.data(), 2), 0);
}

TEST(FramesTest, CommandsAndResponsesCarryTheCallersXBitAndAreReadEitherWay) {
  struct Case { int code; bool calling; uint8_t spandsp_fcf; } cases[] = {
      {t30::kDCN, true, T30_DCN | 1},   {t30::kDCN, false, T30_DCN},
      {t30::kMCF, false, T30_MCF},      {t30::kRTN, false, T30_RTN},
      {t30::kRTP, false, T30_RTP},      {t30::kPIN, false, T30_PIN},
      {t30::kPIP, false, T30_PIP},      {t30::kCFR, false, T30_CFR},
      {t30::kFTT, false, T30_FTT},      {t30::kCTR, false, T30_CTR},
      {t30::kMPS, true, T30_MPS | 1},   {t30::kEOP, true, T30_EOP | 1},
      {t30::kEOM, true, T30_EOM | 1},   {t30::kRR, true, T30_RR | 1},
      {t30::kDIS, false, T30_DIS},      {t30::kCSI, false, T30_CSI}};
  for (auto c : cases) {
    Fixture fx;
    fx.session.calling = c.calling;
    auto f = fx.frames.Build(c.code, true);
    ASSERT_GE(f.size(), 3u) << c.code;
    EXPECT_EQ(f[0], 0xFF);
    EXPECT_EQ(f[1], 0x13);
    EXPECT_EQ(f[2], c.spandsp_fcf) << c.code;
    // The other side reads it back as the same code, whichever side sent it.
    Fixture other;
    EXPECT_EQ(other.frames.HandleFrame(f.data(), f.size()), c.code);
  }
  Fixture fx;
  EXPECT_TRUE(fx.frames.Build(77, true).empty());
  EXPECT_TRUE(fx.log.Contains("Unable to Transmit Unknown Frame Type: 77"));
  EXPECT_EQ(fx.frames.Build(t30::kMCF, false)[1], 0x03);
}

TEST(FramesTest, ReceivedDcsAndCtcSetSpeedAndResolution) {
  Fixture fx;
  // DCS: V.17 14400 (bits 11-14 = 0001), fine.
  auto dcs = FrameWithBits(t30::kDCS, 4, {10, 14, 15});
  EXPECT_EQ(fx.frames.HandleFrame(dcs.data(), dcs.size()), t30::kDCS);
  EXPECT_EQ(fx.speeds.Bps(), 14400);
  EXPECT_TRUE(fx.session.fine);
  EXPECT_EQ(fx.speeds.GetModulation(1), 145);
  EXPECT_EQ(fx.speeds.GetModulation(2), 146);
  // CTC: V.29 7200 (1100), normal.
  auto ctc = FrameWithBits(t30::kCTC, 2, {11, 12});
  EXPECT_EQ(fx.frames.HandleFrame(ctc.data(), ctc.size()), t30::kCTC);
  EXPECT_EQ(fx.speeds.Bps(), 7200);
  EXPECT_FALSE(fx.session.fine);
  // Our CTC carries the rate where a DCS does.
  fx.speeds.SetSpeedByCode(8, nullptr);
  auto sent = fx.frames.Build(t30::kCTC, true);
  ASSERT_EQ(sent.size(), 5u);
  Fixture back;
  back.frames.HandleFrame(sent.data(), sent.size());
  EXPECT_EQ(back.speeds.Bps(), 9600);
}

// The ECM frame size travels in the DCS (bit 28): what we declare is what we send, and a
// remote's DCS sets what we store by. A DIS has no say in it.
TEST(FramesTest, EcmFrameSizeComesFromTheDcs) {
  struct Case {
    int code;
    std::vector<int> extra_bits;
    int frame_size;
  } cases[] = {
      {t30::kDCS, {27}, 256},
      {t30::kDCS, {27, 28}, 64},
      {t30::kDCS, {28}, 256},      // no ECM: no frames either
      {t30::kDIS, {7, 27}, 256},   // a DIS bit 7 is no frame size
  };
  for (auto& c : cases) {
    Fixture fx;
    auto f = FrameWithBits(c.code, 4, {10, 14, 24});
    for (int b : c.extra_bits) f[3 + size_t(b - 1) / 8] |= uint8_t(1 << ((b - 1) % 8));
    fx.frames.HandleFrame(f.data(), f.size());
    EXPECT_EQ(fx.session.frame_size, c.frame_size) << c.code;
  }
  SpandspDecoder spandsp;
  for (int size : {256, 64}) {
    Fixture fx;
    fx.session.ecm_in_use = true;
    fx.session.frame_size = size;
    auto dcs = fx.frames.Build(t30::kDCS, true);
    std::string text = spandsp.Decode(dcs);
    EXPECT_NE(text.find("Error correction mode (ECM): ECM"), std::string::npos) << text;
    EXPECT_NE(text.find("Frame size: " + std::to_string(size) + " octets"), std::string::npos) << text;
    Fixture back;
    back.frames.HandleFrame(dcs.data(), dcs.size());
    EXPECT_EQ(back.session.frame_size, size) << text;
  }
}

// Our DIS offers error correction (and colour) only when asked, as spandsp reads it.
TEST(DisTest, OffersErrorCorrectionAndColourWhenAsked) {
  SpandspDecoder spandsp;
  struct Case { bool ecm, colour; } cases[] = {{false, false}, {true, false}, {true, true}};
  for (auto& c : cases) {
    Fixture fx;
    fx.session.offer_ecm = c.ecm;
    fx.session.offer_colour = c.colour;
    auto dis = fx.frames.Build(t30::kDIS, true);
    std::string text = spandsp.Decode(dis);
    EXPECT_EQ(text.find("Error correction mode (ECM): ECM") != std::string::npos, c.ecm) << text;
    EXPECT_EQ(text.find("JPEG coding: Set") != std::string::npos, c.colour) << text;
    EXPECT_EQ(text.find("Full colour mode: Set") != std::string::npos, c.colour) << text;
    Fixture back;
    back.frames.HandleFrame(dis.data(), dis.size());
    EXPECT_EQ(back.session.remote_ecm, c.ecm);
    EXPECT_EQ(back.session.remote_colour, c.colour);
  }
  // A DCS for colour pages declares ECM, JPEG and full colour.
  Fixture fx;
  fx.session.ecm_in_use = true;
  fx.session.colour = true;
  auto dcs = fx.frames.Build(t30::kDCS, true);
  std::string text = spandsp.Decode(dcs);
  EXPECT_NE(text.find("Error correction mode (ECM): ECM"), std::string::npos) << text;
  // Bits 68 (JPEG) and 69 (full colour); spandsp's DCS reading names both "Full colour mode".
  EXPECT_NE(text.find(".... 1...= Full colour mode: Set"), std::string::npos) << text;
  EXPECT_NE(text.find("...1 ....= Full colour mode: Set"), std::string::npos) << text;
  Fixture back;
  back.frames.HandleFrame(dcs.data(), dcs.size());
  EXPECT_TRUE(back.session.remote_colour);
}

}  // namespace
}  // namespace vx::engine
