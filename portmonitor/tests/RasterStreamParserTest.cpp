// The raster stream parser: page geometry per token and system, the rows it rebuilds, streams cut
// anywhere, and malformed streams ending the job with an error and no stray memory access.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/kernel/errors.h"
#include "platform/kernel/kernel.h"
#include "portmonitor/OsVersion.h"
#include "portmonitor/RasterStreamParser.h"
#include "portmonitor/tests/StreamFixtures.h"

namespace peltrane {
namespace {

using testing::CapturingSink;
using testing::Stream;

struct SystemCase {
  DWORD major, minor, platform;
};
constexpr SystemCase kXp{5, 1, VER_PLATFORM_WIN32_NT};
constexpr SystemCase k98{4, 10, VER_PLATFORM_WIN32_WINDOWS};
constexpr SystemCase kMe{4, 90, VER_PLATFORM_WIN32_WINDOWS};

// The version is set for the whole process, so a test that changes it puts kXp back at its end.
// Without that, later tests would get the page shapes and colour order of another system.
void UseSystem(const SystemCase& s) { vx::kernel::SetVersionForTesting(s.major, s.minor, s.platform); }

// The number of bytes taken is handed on for a failed feed too, which lets the tests say exactly
// where the parser stopped.
BOOL FeedAll(RasterStreamParser& parser, const Stream& s, DWORD* consumed = nullptr) {
  DWORD used = 0;
  BOOL ok = parser.Feed(s.data(), s.size(), &used);
  if (consumed) *consumed = used;
  return ok;
}

TEST(OsVersionCode, EachSystemGetsItsBit) {
  const struct {
    SystemCase system;
    DWORD code;
  } cases[] = {
      {{4, 0, VER_PLATFORM_WIN32_WINDOWS}, kOs95}, {k98, kOs98}, {kMe, kOsMe},
      {{4, 0, VER_PLATFORM_WIN32_NT}, kOsNt4},     {{5, 0, VER_PLATFORM_WIN32_NT}, kOs2000},
      {kXp, kOsXpOrLater},                          {{6, 1, VER_PLATFORM_WIN32_NT}, kOsXpOrLater},
      {{6, 0, VER_PLATFORM_WIN32_NT}, 0},           {{3, 51, VER_PLATFORM_WIN32_NT}, 0},
  };
  // The code depends on the platform as well as the numbers: 4.0 gives kOs95 or kOsNt4. Version
  // 6.0 has no code, while 5.1 and 6.1 share one.
  for (const auto& c : cases) {
    UseSystem(c.system);
    EXPECT_EQ(GetOsVersionCode(), c.code) << c.system.major << "." << c.system.minor;
  }
  UseSystem(kXp);
}

struct GeometryCase {
  const char* name;
  SystemCase system;
  std::vector<std::string> tokens;
  LONG width, height;
  WORD bits;
  // Bytes in one padded row: 1654 colour pixels take 4962 and become 4964, and 2338 mono pixels
  // take 293 and become 296.
  DWORD stride;
};

TEST(RasterStreamParser, PageGeometryFollowsTokensAndSystem) {
  const GeometryCase cases[] = {
      {"letter mono", kXp, {"LTP", "PORT"}, 1700, 2200, 1, 216},
      {"A4 colour landscape on XP keeps its shape", kXp, {"CCLR", "A4P", "LAND"}, 1654, 2352, 24, 4964},
      {"legal mono", kXp, {"LGP", "PORT"}, 1700, 2800, 1, 216},
      {"A4 mono landscape on 98 turns", k98, {"A4P", "LAND"}, 2338, 1654, 1, 296},
      {"letter colour landscape on Me turns", kMe, {"CCLR", "LTP", "LAND"}, 2200, 1704, 24, 6600},
      {"letter colour portrait", kXp, {"CCLR", "LTP", "PORT"}, 1700, 2208, 24, 5100},
  };
  // Whether a landscape page swaps width and height depends on the system. On XP, A4 keeps its
  // upright shape; on 98 and Me the longer side becomes the width. Colour heights are also rounded
  // up, as with letter's 2208 rows against 2200 in mono.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UseSystem(c.system);
    CapturingSink sink;
    RasterStreamParser parser(&sink);
    Stream s;
    s.Token("STDOC");
    for (const auto& t : c.tokens) s.Token(t);
    s.Token("ENDPG").Token("ENDJB");
    ASSERT_TRUE(FeedAll(parser, s));
    // This holds only because ENDJB was the last token; a job that merely ends after a page is
    // reported as an error.
    EXPECT_TRUE(parser.EndOfInput());
    ASSERT_EQ(sink.pages.size(), 1u);
    const BITMAPINFOHEADER& h = sink.pages[0].header;
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, c.width);
    EXPECT_EQ(h.biHeight, c.height);
    EXPECT_EQ(h.biBitCount, c.bits);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biCompression, 0u);
    EXPECT_EQ(h.biXPelsPerMeter, 7874);
    EXPECT_EQ(h.biYPelsPerMeter, 7874);
    // The size covers the full page height, not just the rows that had data: letter mono is 216 *
    // 2200 = 475200 bytes even though no block was sent.
    EXPECT_EQ(h.biSizeImage, c.stride * static_cast<DWORD>(c.height));
  }
  UseSystem(kXp);
}

TEST(RasterStreamParser, RowsArriveTopFirstAndPagesKeepTheirOwnDepth) {
  CapturingSink sink;
  RasterStreamParser parser(&sink);
  ASSERT_TRUE(FeedAll(parser, testing::MixedJob()));
  ASSERT_TRUE(parser.EndOfInput());
  ASSERT_EQ(sink.pages.size(), 4u);

  const auto& mono = sink.pages[0];
  EXPECT_EQ(mono.TopByte(0, 0), 0xFF);
  EXPECT_EQ(mono.TopByte(0, 1), 0x81);
  EXPECT_EQ(mono.TopByte(0, 2), 0x00);  // a short row leaves the rest of its row blank
  EXPECT_EQ(mono.TopByte(1, 0), 0x00);  // NOOCD adds no row; an empty block is a blank row
  // Byte 215 is the last one of a 216-byte row, so a full row must arrive without losing its end.
  EXPECT_EQ(mono.TopByte(2, 215), 0xAA);
  EXPECT_EQ(mono.TopByte(3, 0), 0x00);

  const auto& colour = sink.pages[1];
  ASSERT_EQ(colour.header.biBitCount, 24);
  // Red, black, then (0x10,0x20,0x30) in the stream become blue-green-red pixels.
  const BYTE expect[] = {0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x30, 0x20, 0x10, 0xFF, 0xFF, 0xFF};
  for (size_t i = 0; i < sizeof expect; ++i) EXPECT_EQ(colour.TopByte(0, i), expect[i]) << i;
  // Rows no block filled, and the rows that round the height up, are white paper, not black.
  EXPECT_EQ(colour.TopByte(1, 0), 0xFF);
  // Offset 3 * 1653 + 2 = 4961 is the last byte of the last pixel. The two bytes after it are only
  // padding.
  EXPECT_EQ(colour.TopByte(colour.header.biHeight - 1, 3 * 1653 + 2), 0xFF);

  // The page after the colour page has no CCLR: it is a mono page of its own.
  const auto& after = sink.pages[2];
  EXPECT_EQ(after.header.biBitCount, 1);
  EXPECT_EQ(after.header.biHeight, 2800);
  EXPECT_EQ(after.TopByte(0, 0), 0x01);
  EXPECT_EQ(sink.pages[3].header.biHeight, 2200);
}

TEST(RasterStreamParser, ColourStaysRedBlueOn98AndMe) {
  UseSystem(k98);
  CapturingSink sink;
  RasterStreamParser parser(&sink);
  Stream s;
  // ENDPG alone hands the page to the sink, so this test needs no ENDJB.
  s.Token("STDOC").Token("CCLR").Token("LTP").Token("PORT").Block({0x11, 0x22, 0x33}).Token("ENDPG");
  ASSERT_TRUE(FeedAll(parser, s));
  ASSERT_EQ(sink.pages.size(), 1u);
  // On this system the bytes keep the stream's order. On XP the same pixel would begin with 0x33,
  // because red and blue change places there.
  EXPECT_EQ(sink.pages[0].TopByte(0, 0), 0x11);
  EXPECT_EQ(sink.pages[0].TopByte(0, 2), 0x33);
  UseSystem(kXp);
}

// The pages of a stream, as hashes of header and pixels, fed in pieces by `feed`.
std::vector<size_t> PagesWhenFed(const Stream& s, const std::function<bool(RasterStreamParser&)>& feed) {
  CapturingSink sink;
  sink.keep_pixels = false;
  RasterStreamParser parser(&sink);
  EXPECT_TRUE(feed(parser));
  EXPECT_TRUE(parser.EndOfInput());
  return sink.hashes;
}

// Every cut of `s` into two writes, and byte-by-byte writes, give the pages of one whole write.
// `cuts` bounds the cut positions (colour pages are large, and their tokens come first).
void ExpectSamePagesWhereverCut(const Stream& s, size_t expected_pages, DWORD cuts) {
  const auto whole = PagesWhenFed(s, [&](RasterStreamParser& p) { return FeedAll(p, s) == TRUE; });
  ASSERT_EQ(whole.size(), expected_pages);
  // Both ends are included where the limit allows: a cut at 0 makes the first write empty and a
  // cut at the full size makes the second one empty. Neither may disturb the parser.
  for (DWORD cut = 0; cut <= std::min(cuts, s.size()); ++cut) {
    SCOPED_TRACE(cut);
    auto pieces = PagesWhenFed(s, [&](RasterStreamParser& p) {
      DWORD a = 0, b = 0;
      bool ok = p.Feed(s.data(), cut, &a) && p.Feed(s.data() + cut, s.size() - cut, &b);
      // Each write must report all its bytes as taken, even when it ends inside a token. The
      // parser keeps the partial token itself, and the caller never has to send bytes again.
      return ok && a == cut && b == s.size() - cut;
    });
    EXPECT_EQ(pieces, whole);
  }
  auto bytewise = PagesWhenFed(s, [&](RasterStreamParser& p) {
    for (DWORD i = 0; i < s.size(); ++i)
      if (!p.Feed(s.data() + i, 1, nullptr)) return false;
    return true;
  });
  EXPECT_EQ(bytewise, whole);
}

TEST(RasterStreamParser, AStreamCutAnywhereGivesTheSamePages) {
  // The stream mixes what could go astray at a cut: a token without a row, an empty block, a
  // turned page and a second STDOC in the middle of the job.
  Stream mono;
  mono.Token("STDOC").Token("LTP").Token("PORT").Block({0xF0, 0x0F}).Token("NOOCD").Block({0x3C});
  mono.Token("ENDPG").Token("LTP").Token("LAND").Block({}).Block({0x81}).Token("ENDPG");
  mono.Token("STDOC").Token("LGP").Token("PORT").Block({0x80}).Token("ENDPG").Token("ENDJB");
  ExpectSamePagesWhereverCut(mono, 3, mono.size());
  Stream colour;
  colour.Token("STDOC").Token("CCLR").Token("LTP").Token("PORT").Block({1, 2, 3, 4, 5, 6}).Token("ENDPG");
  colour.Token("LTP").Token("PORT").Block({7}).Token("ENDPG").Token("ENDJB");
  // The tokens before the row take 16 bytes, the block header 7 and the row 6, so the row ends at
  // byte 29 and a limit of 30 reaches into ENDPG.
  ExpectSamePagesWhereverCut(colour, 2, 30);  // past the colour page's tokens and its row
}

struct MalformedCase {
  const char* name;
  Stream stream;
  // The count includes the token that caused the stop. An unknown size stops at 9 and not 8,
  // because four bytes are read where CCLR may stand. A row that is too long stops at 12 + 5 + 2 =
  // 19, right after its count and before any row data.
  DWORD consumed;  // bytes taken before the stop
  const char* error;
};

TEST(RasterStreamParser, MalformedStreamsEndTheJobWithAnError) {
  Stream letter;
  letter.Token("STDOC").Token("LTP").Token("PORT");  // 12 bytes, then the body
  std::vector<MalformedCase> cases = {
      {"no STDOC", Stream().Token("HELLO"), 5, "STDOC"},
      {"unknown size", Stream().Token("STDOC").Token("B5P").Token("PORT"), 9, "page size"},
      {"unknown orientation", Stream().Token("STDOC").Token("LTP").Token("DIAG"), 12, "orientation"},
      {"unknown body token", Stream(letter).Token("BLOKK"), 17, "unknown token"},
      {"row longer than the page's row", Stream(letter).BlockHeader(217).Token("xx"), 19, "more than the page's row"},
      {"huge row count", Stream(letter).BlockHeader(0xFFFF), 19, "more than the page's row"},
  };
  // Letter mono has 2200 rows, and empty blocks fill them all without an error. The next block is
  // refused on its 7-byte header, so its single data byte is not taken.
  Stream too_many = letter;
  for (int i = 0; i < 2200; ++i) too_many.Block({});
  too_many.Block({0xFF});
  cases.push_back({"more rows than the page height", too_many, 12 + 7 * 2201, "page height"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CapturingSink sink;
    RasterStreamParser parser(&sink);
    DWORD consumed = 99;
    SetLastError(0);
    EXPECT_FALSE(FeedAll(parser, c.stream, &consumed));
    EXPECT_EQ(consumed, c.consumed);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_NE(parser.error().find(c.error), std::string::npos) << parser.error();
    // The job stays ended: a sound continuation is refused too.
    Stream more;
    more.Token("ENDPG").Token("ENDJB");
    // The consumed count must drop to 0, which shows that a failed parser does not even look at
    // later bytes.
    EXPECT_FALSE(FeedAll(parser, more, &consumed));
    EXPECT_EQ(consumed, 0u);
    EXPECT_FALSE(parser.EndOfInput());
    // No page reaches the sink, not even in the case that had filled 2200 rows, since pages are
    // handed over at ENDPG.
    EXPECT_TRUE(sink.pages.empty());
    parser.Reset();
    EXPECT_TRUE(parser.error().empty());
  }
}

TEST(RasterStreamParser, AJobThatStopsShortIsAnErrorAtItsEnd) {
  struct Case {
    const char* name;
    Stream stream;
    const char* error;
  };
  const Case cases[] = {
      {"inside a token", Stream().Token("STD"), "inside a token"},
      {"inside a row", Stream().Token("STDOC").Token("LTP").Token("PORT").BlockHeader(4), "inside a page"},
      {"without ENDPG", Stream().Token("STDOC").Token("LTP").Token("PORT"), "no ENDPG"},
      {"without ENDJB", Stream().Token("STDOC").Token("LTP").Token("PORT").Token("ENDPG"), "without ENDJB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CapturingSink sink;
    RasterStreamParser parser(&sink);
    // Feeding succeeds because the rest could still come in a later write. Only EndOfInput can
    // tell that nothing more will, so a caller that skips it would miss a job that was cut short.
    EXPECT_TRUE(FeedAll(parser, c.stream));
    EXPECT_FALSE(parser.EndOfInput());
    EXPECT_NE(parser.error().find(c.error), std::string::npos) << parser.error();
  }
  CapturingSink sink;
  RasterStreamParser parser(&sink);
  EXPECT_TRUE(parser.EndOfInput()) << "an empty document is complete";
}

TEST(RasterStreamParser, APageTheSinkRefusesStopsTheFeed) {
  CapturingSink sink;
  sink.accept = FALSE;
  RasterStreamParser parser(&sink);
  Stream s;
  s.Token("STDOC").Token("LTP").Token("PORT").Token("ENDPG").Token("ENDJB");
  DWORD consumed = 0;
  EXPECT_FALSE(FeedAll(parser, s, &consumed));
  // The 12 bytes up to PORT and the 5 of ENDPG are taken. The refusal stops the feed there, so
  // ENDJB is never read.
  EXPECT_EQ(consumed, 17u);
  // This sink keeps the page before it answers, so the count shows that the page was offered
  // exactly once.
  EXPECT_EQ(sink.pages.size(), 1u);
  EXPECT_NE(parser.error().find("could not be written"), std::string::npos);
}

}  // namespace
}  // namespace peltrane
