#include "shared/CoverFile.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tools/testmain/vx_test.h"

namespace vx::shared {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Header(int type, int length) { return {uint8_t(type), uint8_t(type >> 8), uint8_t(length), uint8_t(length >> 8)}; }
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()) + Bytes{0}; }

// Records laid out by hand from the format, independently of the writer.
const Bytes kLogo = Header(1, 21) + Bytes{0, 0, 0x36, 0x04, 0, 0, 0, 0} + Str("logo.tif");
const Bytes kFont = Header(2, 36) + Bytes{'A', 'r', 'i', 'a', 'l'} + Bytes(15, 0) +
                    Bytes{0xF0, 0x00, 1, 0, 1, 0, 0, 0} + Bytes(4, 0);
const Bytes kRect = Header(3, 26) + Bytes{10, 0, 20, 0, 0x30, 0x75, 0x40, 0x9C} + Bytes{0, 0, 0, 0} +
                    Bytes{1, 0} + Bytes{0xFF, 0xFF, 0xFF, 0} + Bytes{20, 0, 0, 0};
const Bytes kLine = Header(4, 20) + Bytes{0xFF, 0xFF, 2, 0, 3, 0, 4, 0, 15, 0, 2, 0, 0x11, 0x22, 0x33, 0};
const Bytes kText = Header(5, 22) + Bytes{1, 0, 2, 0, 3, 0, 4, 0, 0, 0, 0, 0, 0x11, 0} + Str("%rx");

CoverPage SamplePage() {
  CoverPage page;
  page.records = {CoverLogo{0, 1078, 0, 0, "logo.tif"}, CoverFont{"Arial", 240, 1, 1, 0},
                  CoverRect{10, 20, 30000, -25536, 0, 1, 0xFFFFFF, 20, 0}, CoverLine{-1, 2, 3, 4, 15, 2, 0x332211},
                  CoverText{1, 2, 3, 4, 0, 0x11, "%rx"}};
  return page;
}

TEST(CoverFile, WriterLaysOutEveryRecordAsTheFormatSays) {
  Bytes written;
  ASSERT_TRUE(SerializeCoverPage(SamplePage(), &written));
  EXPECT_EQ(written, kLogo + kFont + kRect + kLine + kText);

  CoverPage read;
  std::string error;
  ASSERT_TRUE(ParseCoverPage(written, &read, &error)) << error;
  EXPECT_EQ(read, SamplePage());

  std::string path = vx::test::Root() + "/sample.pg";
  ASSERT_TRUE(WriteCoverPageFile(path, SamplePage(), &error)) << error;
  ASSERT_TRUE(ReadCoverPageFile(path, &read, &error)) << error;
  EXPECT_EQ(read, SamplePage());
}

TEST(CoverFile, WhereTheRecordsEnd) {
  CoverPage page;
  EXPECT_TRUE(ParseCoverPage({}, &page));
  EXPECT_TRUE(page.records.empty());

  // Type 0 ends the file even with records after it; a cut header ends it too.
  ASSERT_TRUE(ParseCoverPage(kRect + Header(0, 0) + kLine, &page));
  EXPECT_EQ(page.records.size(), 1u);
  ASSERT_TRUE(ParseCoverPage(kRect + Bytes{4, 0, 20}, &page));
  EXPECT_EQ(page.records.size(), 1u);

  // An unknown record is passed over by its length, its body never read as headers.
  Bytes unknown = Header(9, 12) + Header(3, 26) + Bytes{1, 2, 3, 4};
  ASSERT_TRUE(ParseCoverPage(unknown + kLine, &page));
  ASSERT_EQ(page.records.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<CoverLine>(page.records[0]));

  // Fixed records are read at their fixed sizes, whatever length they claim, as every reader does.
  Bytes long_font = kFont;
  long_font[2] = 40;
  ASSERT_TRUE(ParseCoverPage(long_font + kLine, &page));
  ASSERT_EQ(page.records.size(), 2u);
  EXPECT_EQ(std::get<CoverFont>(page.records[0]).face, "Arial");
}

TEST(CoverFile, HostileRecordsFailClearly) {
  struct Case {
    const char* what;
    Bytes bytes;
    const char* message;
  } cases[] = {
      {"length past the end", kFont + Header(5, 500) + Bytes(40, 'a'), "offset 36: length 500 runs past the end"},
      {"rect length past the end", Header(3, 26) + Bytes(10, 0), "runs past the end"},
      {"logo shorter than its box", Header(1, 12) + Bytes(8, 0), "shorter than its 13 bytes"},
      {"text shorter than its box", Header(5, 18) + Bytes(14, 0), "shorter than its 19 bytes"},
      {"font shorter than its body", Header(2, 20) + Bytes(40, 0), "shorter than its 36 bytes"},
      {"unknown record without a body", Header(7, 2), "shorter than its 4 bytes"},
      {"logo path of 101 bytes", Header(1, 113) + Bytes(8, 0) + Bytes(100, 'p') + Bytes{0}, "logo path of 101 bytes"},
      {"text of 10,000 bytes", Header(5, 10018) + Bytes(14, 0) + Bytes(9999, 't') + Bytes{0}, "text of 10000 bytes"},
      {"larger than a cover page", Bytes(kCoverFileMaxSize + 1, 0), "more than a cover page"},
  };
  for (const Case& c : cases) {
    CoverPage page;
    std::string error;
    EXPECT_FALSE(ParseCoverPage(c.bytes, &page, &error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }

  CoverPage page;
  std::string error;
  EXPECT_FALSE(ReadCoverPageFile(vx::test::Root() + "/missing.pg", &page, &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}

TEST(CoverFile, UnterminatedTextsStopAtTheirRecord) {
  // A text whose NUL is missing ends with its record, never reading the next one.
  Bytes text = Header(5, 21) + Bytes(14, 0) + Bytes{'a', 'b', 'c'};
  CoverPage page;
  ASSERT_TRUE(ParseCoverPage(text + kLine, &page));
  ASSERT_EQ(page.records.size(), 2u);
  EXPECT_EQ(std::get<CoverText>(page.records[0]).text, "abc");
}

TEST(CoverFile, WriterRefusesWhatNoReaderTakes) {
  struct Case {
    CoverRecord record;
  } cases[] = {{CoverText{0, 0, 0, 0, 0, 0, std::string(1400, 'x')}},
               {CoverLogo{0, 0, 0, 0, std::string(100, 'p')}},
               {CoverFont{std::string(20, 'f'), 0, 0, 0, 0}},
               {CoverText{0, 0, 0, 0, 0, 0, std::string("a\0b", 3)}}};
  for (const Case& c : cases) {
    CoverPage page;
    page.records = {c.record};
    Bytes bytes;
    std::string error;
    EXPECT_FALSE(SerializeCoverPage(page, &bytes, &error));
    EXPECT_NE(error.find("record 0"), std::string::npos) << error;
  }
  // The longest allowed ones round-trip.
  CoverPage page;
  page.records = {CoverText{0, 0, 0, 0, 0, 0, std::string(1399, 'x')}, CoverLogo{0, 0, 0, 0, std::string(99, 'p')}};
  Bytes bytes;
  ASSERT_TRUE(SerializeCoverPage(page, &bytes));
  CoverPage read;
  ASSERT_TRUE(ParseCoverPage(bytes, &read));
  EXPECT_EQ(read, page);
}

}  // namespace
}  // namespace vx::shared
