#include "shared/CoverFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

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
      // Filling the bound without the NUL: one byte more than the bound allows.
      {"logo path of 100 bytes, unterminated", Header(1, 112) + Bytes(8, 0) + Bytes(100, 'p') + kFont,
       "logo path of 101 bytes"},
      {"text of 10,000 bytes", Header(5, 10018) + Bytes(14, 0) + Bytes(9999, 't') + Bytes{0}, "text of 10000 bytes"},
      {"text of 1400 bytes, unterminated", Header(5, 1418) + Bytes(14, 0) + Bytes(1400, 't'), "text of 1401 bytes"},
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

// No record of any type is longer than a text record with its 1400 bytes: a fixed or unknown
// record claiming more is damage, not something to skip over.
TEST(CoverFile, NoRecordLongerThanTheLongestText) {
  Bytes big_font = kFont;
  big_font[2] = uint8_t(1419 & 0xFF), big_font[3] = uint8_t(1419 >> 8);
  Bytes pad(1419 - 36, 0);
  for (const Bytes& bytes : {big_font + pad, Header(9, 2000) + Bytes(1996, 0)}) {
    CoverPage page;
    std::string error;
    EXPECT_FALSE(ParseCoverPage(bytes, &page, &error));
    EXPECT_NE(error.find("exceeds the 1418 bytes"), std::string::npos) << error;
  }
  CoverPage page;
  EXPECT_TRUE(ParseCoverPage(Header(5, 1418) + Bytes(14, 0) + Bytes(1399, 't') + Bytes{0}, &page));
}

TEST(CoverFile, OffsetsOfTheRecordsAndOfTheirEnd) {
  CoverPage page;
  std::vector<size_t> offsets;
  ASSERT_TRUE(ParseCoverPage(kLogo + kFont + Header(9, 6) + Bytes{1, 2} + kText + Header(0, 0) + kLine, &page,
                             nullptr, &offsets));
  EXPECT_EQ(offsets, (std::vector<size_t>{0, 21, 63, 85}));  // the unknown record has no entry
  EXPECT_FALSE(ParseCoverPage(kLine + Header(3, 26), &page, nullptr, &offsets));
  EXPECT_EQ(offsets, (std::vector<size_t>{0, 20})) << "the bad record is where the records end";
}

class CoverFiles : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) { return vx::test::Root() + "/" + name; }
  std::string Put(const std::string& name, const Bytes& bytes) {
    std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return Path(name);
  }
  Bytes Get(const std::string& name) {
    std::ifstream in(Path(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(CoverFiles, WriteLogoRecordSetsTheOneLogoRecordAndCopiesTheRest) {
  const Bytes body = kFont + kRect + kLine + kText;
  Put("plain.pg", body);
  // A new record in front: an 8-character path gives length 21 and the box 0, 1078, 0, 0.
  ASSERT_EQ(WriteLogoRecord(Path("plain.pg"), Path("a.qvc"), "logo.tif"), kLogoWritten);
  EXPECT_EQ(Get("a.qvc"), kLogo + body);
  // An existing record keeps its box and gets the new path; done again, still one logo record.
  Put("boxed.pg", Header(1, 16) + Bytes{10, 0, 20, 0, 30, 0, 40, 0} + Str("old") + body);
  ASSERT_EQ(WriteLogoRecord(Path("boxed.pg"), Path("b.qvc"), "first.tif"), kLogoWritten);
  ASSERT_EQ(WriteLogoRecord(Path("b.qvc"), Path("c.qvc"), "second.tif"), kLogoWritten);
  EXPECT_EQ(Get("c.qvc"), (Header(1, 23) + Bytes{10, 0, 20, 0, 30, 0, 40, 0} + Str("second.tif") + body));
  // An empty path leaves an empty logo record, or, with none, an unchanged copy.
  ASSERT_EQ(WriteLogoRecord(Path("boxed.pg"), Path("d.qvc"), ""), kLogoWritten);
  EXPECT_EQ(Get("d.qvc"), (Header(1, 13) + Bytes{10, 0, 20, 0, 30, 0, 40, 0} + Bytes{0} + body));
  ASSERT_EQ(WriteLogoRecord(Path("plain.pg"), Path("e.qvc"), ""), kLogoWritten);
  EXPECT_EQ(Get("e.qvc"), body);

  // Sources shorter than a logo record's head (an empty file is a valid cover page): only what was
  // read is copied, never bytes of an earlier buffer.
  for (size_t size : {0u, 3u, 11u, 12u}) {
    const Bytes source(kRect.begin(), kRect.begin() + std::ptrdiff_t(size));
    Put("short.pg", source);
    ASSERT_EQ(WriteLogoRecord(Path("short.pg"), Path("s.qvc"), "logo.tif"), kLogoWritten) << size;
    EXPECT_EQ(Get("s.qvc"), kLogo + source) << size;
    ASSERT_EQ(WriteLogoRecord(Path("short.pg"), Path("t.qvc"), ""), kLogoWritten) << size;
    EXPECT_EQ(Get("t.qvc"), source) << size;
  }
  // A logo record too short for its box ends after the box: its bytes are never copied as records.
  Put("stub.pg", Header(1, 6) + Bytes{1, 0, 2, 0, 3, 0, 4, 0} + kLine);
  ASSERT_EQ(WriteLogoRecord(Path("stub.pg"), Path("u.qvc"), "x"), kLogoWritten);
  EXPECT_EQ(Get("u.qvc"), (Header(1, 14) + Bytes{1, 0, 2, 0, 3, 0, 4, 0} + Str("x") + kLine));
}

TEST_F(CoverFiles, WriteLogoRecordFailures) {
  Put("plain.pg", kFont);
  Put("dest.qvc", Bytes{9, 9, 9});
  EXPECT_EQ(WriteLogoRecord(Path("missing.pg"), Path("dest.qvc"), "logo.tif"), kLogoNoSource);
  EXPECT_TRUE(Get("dest.qvc").empty()) << "the destination was created, and stays empty";
  EXPECT_EQ(WriteLogoRecord(Path("plain.pg"), Path("no/such/folder/x.qvc"), "logo.tif"), kLogoNoDestination);
  Put("dest.qvc", Bytes{9, 9, 9});
  EXPECT_EQ(WriteLogoRecord(Path("plain.pg"), Path("dest.qvc"), std::string(100, 'p')), kLogoPathTooLong);
  EXPECT_EQ(Get("dest.qvc"), (Bytes{9, 9, 9})) << "nothing written";
}

TEST_F(CoverFiles, LogoPathBoxAndSize) {
  struct Case {
    const char* what;
    Bytes bytes;
    int result;
    std::string path;
  } cases[] = {
      {"logo record", kLogo + kFont, kLogoPathSet, "logo.tif"},
      {"font first", kFont + kLogo, kLogoNone, ""},
      {"empty path", Header(1, 13) + Bytes(8, 0) + Bytes{0}, kLogoNone, ""},
      {"record of 12 bytes", Header(1, 12) + Bytes(8, 0), kLogoRecordShort, ""},
      {"path cut by the end of the file", Header(1, 40) + Bytes(8, 0) + Bytes{'a', 'b'}, kLogoPathSet, "ab"},
      {"path of 99 bytes", Header(1, 112) + Bytes(8, 0) + Bytes(99, 'p') + Bytes{0}, kLogoPathSet, std::string(99, 'p')},
      {"path filling its bound unterminated", Header(1, 112) + Bytes(8, 0) + Bytes(100, 'p') + kFont, kLogoNone, ""},
      {"path past its bound unterminated", Header(1, 0x7000) + Bytes(8, 0) + Bytes(118, 0xE3), kLogoNone, ""},
      {"empty file", Bytes{}, kLogoNone, ""},
  };
  for (const Case& c : cases) {
    std::string path = "stale";
    EXPECT_EQ(ReadLogoPath(Put("case.pg", c.bytes), &path), c.result) << c.what;
    EXPECT_EQ(path, c.path) << c.what;
  }
  std::string path = "stale";
  EXPECT_EQ(ReadLogoPath(Path("missing.pg"), &path), kLogoNoFile);
  EXPECT_EQ(path, "");

  // The box, sign-extended; nothing without a logo record.
  Put("box.pg", Header(1, 13) + Bytes{0x30, 0xF8, 0x36, 0x04, 0xE0, 0x10, 0xFF, 0x7F} + Bytes{0});
  EXPECT_EQ(ReadLogoBox(Path("box.pg")), (CoverBox{-2000, 1078, 4320, 32767}));
  EXPECT_EQ(ReadLogoBox(Put("font.pg", kFont)), CoverBox{});
  EXPECT_EQ(ReadLogoBox(Path("missing.pg")), CoverBox{});

  // The size counts the logo image that the file names, and nothing for one that is missing.
  Put("image.tif", Bytes(1000, 1));
  const std::string image = Path("image.tif");
  Bytes with_logo = Header(1, int(13 + image.size())) + Bytes(8, 0) + Str(image) + kLine;
  Put("job.qvc", with_logo);
  EXPECT_EQ(GetCoverPageSize(Path("job.qvc")), with_logo.size() + 1000);
  std::string windows_style = image;  // the client's own names may use the other separator
  for (char& ch : windows_style)
    if (ch == '/') ch = '\\';
  Put("back.qvc", Header(1, int(13 + image.size())) + Bytes(8, 0) + Str(windows_style));
  EXPECT_EQ(GetCoverPageSize(Path("back.qvc")), 13 + image.size() + 1000);
  std::filesystem::remove(image);
  EXPECT_EQ(GetCoverPageSize(Path("job.qvc")), with_logo.size());
  EXPECT_EQ(GetCoverPageSize(Path("missing.pg")), 0u);
}

}  // namespace
}  // namespace vx::shared
