// _FaxCreate through the loaded module: text and page files into one fax file, read back by the
// server's own import filter (the pages it would send) and by libtiff.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/imaging/png_io.h"
#include "platform/imaging/tiff_pages.h"
#include "platform/sarvlib/tests/SarvlibFixture.h"
#include "server/FilterPageSource.h"
#include "server/ImagingFilters.h"
#include "tools/testmain/vx_test.h"

namespace vx::sarvlib::testing {
namespace {

// What the server's page reader makes of a file: its page count, or -1 when it refuses it.
int ServerPageCount(const std::string& path) {
  ImportFilter filter;
  if (!filter.Load("px32fax.dil")) return -1;
  server::FilterPageSource source(&filter);
  int handle = 0;
  if (source.Open(path, &handle) != 0) return -1;
  server::FilterPageSource::Info info;
  if (source.GetInfo(handle, &info) != 0 || !info.fax_type) return -1;
  for (int page = 0; page < info.pages; ++page) {
    std::vector<uint8_t> coded;
    int lines_per_inch = 0;
    if (!source.PageData(handle, page, &coded, &lines_per_inch) || coded.empty()) return -1;
  }
  source.Close(handle);
  return info.pages;
}

imaging::BilevelPage Page(int width, int height, int stripe) {
  imaging::BilevelPage p;
  p.width = width;
  p.height = height;
  p.rows.assign(p.stride() * size_t(height), 0);
  for (int y = stripe; y < stripe + 20 && y < height; ++y)
    for (size_t b = 0; b < p.stride(); ++b) p.rows[size_t(y) * p.stride() + b] = 0xFF;
  return p;
}

void WritePageFile(const std::string& path, const std::vector<imaging::BilevelPage>& pages) {
  for (const auto& p : pages) {
    std::string error;
    ASSERT_TRUE(imaging::WriteTiffPage(path, p, {}, imaging::TiffWriteMode::Append, &error)) << error;
  }
}

class FaxCreate : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(LoadSarvlib(&x_), nullptr); }
  std::string Path(const std::string& name) { return vx::test::Root() + "/" + name; }
  Exports x_{};
};

TEST_F(FaxCreate, ATextFileBecomesFinePagesOfFaxWidthInAFixedFont) {
  std::string text = "Quarterly figures\n\tRevenue\t1234\n";
  for (int i = 0; i < 120; ++i) text += "Line " + std::to_string(i) + " of a long letter\n";
  text += "\fAfter the form feed\n";
  std::ofstream(Path("letter.txt")) << text;
  ASSERT_EQ(x_.Create(nullptr, Path("letter.txt").c_str(), Path("letter.tif").c_str(), 0), 0);
  // 122 lines at 54 a page, then the page the form feed starts.
  EXPECT_EQ(ServerPageCount(Path("letter.tif")), 4);

  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(imaging::ReadWholeFile(Path("letter.tif"), bytes, &error));
  auto reader = imaging::TiffReader::Open(bytes, &error);
  ASSERT_TRUE(reader) << error;
  ASSERT_TRUE(reader->SelectPage(0));
  EXPECT_EQ(reader->info().width, 1728);
  EXPECT_NEAR(reader->info().ydpi, 196, 1);
  imaging::BilevelPage page;
  ASSERT_TRUE(reader->ReadBilevel(page, &error)) << error;
  // Ink inside the margins only, on the first line's band.
  auto ink_rows = [&](int top, int bottom, int left, int right) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += (page.rows[size_t(y) * page.stride() + size_t(x / 8)] >> (7 - x % 8)) & 1;
    return n;
  };
  EXPECT_GT(ink_rows(150, 184, 150, 600), 200);
  EXPECT_EQ(ink_rows(0, 140, 0, 1728), 0);
  EXPECT_EQ(ink_rows(0, page.height, 0, 140), 0);
  if (const char* build = std::getenv("VX_BUILD_DIR")) {
    std::filesystem::create_directories(std::string(build) + "/test-artefacts");
    imaging::WritePngBilevel(std::string(build) + "/test-artefacts/sarvlib_text_page.png", page, {}, &error);
  }
}

// Each page of a fax file as libtiff reads it: the text line (of 34 rows below a margin of 150)
// where its ink starts, or -1 for a blank page.
std::vector<int> FirstInkLines(const std::string& path) {
  std::vector<int> lines;
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (!t) return {-2};
  do {
    uint32_t width = 0, height = 0;
    float yres = 0;
    uint16_t compression = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(t, TIFFTAG_YRESOLUTION, &yres);
    TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
    EXPECT_EQ(width, 1728u);
    EXPECT_EQ(height, 2156u);
    EXPECT_NEAR(yres, 196, 1);
    EXPECT_EQ(compression, COMPRESSION_CCITTFAX3);
    std::vector<uint8_t> row(size_t(TIFFScanlineSize(t)));
    int first = -1;
    for (uint32_t y = 0; first < 0 && y < height; ++y) {
      EXPECT_EQ(TIFFReadScanline(t, row.data(), y, 0), 1);
      for (uint8_t b : row)
        if (b) first = (int(y) - 150) / 34;  // ink is 1 in these min-is-white pages
    }
    lines.push_back(first);
  } while (TIFFReadDirectory(t));
  TIFFClose(t);
  return lines;
}

// Form feeds end pages, each page in the fax file as it was laid out.
TEST_F(FaxCreate, EveryFormFeedStartsAPage) {
  std::string full_page;
  for (int i = 0; i < 54; ++i) full_page += "Line " + std::to_string(i) + "\n";
  struct Case {
    const char* name;
    std::string text;
    std::vector<int> pages;  // the first inked line of each page; -1: blank
  };
  const Case cases[] = {
      {"one page each", "One\fTwo\n\fThree", {0, 0, 0}},
      {"two form feeds make a blank page", "One\f\fThree", {0, -1, 0}},
      {"lines before the first ink", "\n\nThird line\fOne", {2, 0}},
      {"a last form feed starts no page", "One\fTwo\f", {0, 0}},
      // The page ended on its own; the form feed after it ends no blank page.
      {"form feed after a full page", full_page + "\fNext", {0, 0}},
      {"full page and more", full_page + "Next", {0, 0}},
      {"no text", "", {-1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(Path("text.txt"), std::ios::binary | std::ios::trunc) << c.text;
    ASSERT_EQ(x_.Create(nullptr, Path("text.txt").c_str(), Path("text.tif").c_str(), 0), 0);
    EXPECT_EQ(FirstInkLines(Path("text.tif")), c.pages);
  }
}

TEST_F(FaxCreate, PageFilesJoinIntoOneFaxFileAndAMissingOneIsNamed) {
  WritePageFile(Path("a.txf"), {Page(1728, 1100, 100), Page(1728, 1100, 300)});
  WritePageFile(Path("b.txf"), {Page(2048, 1100, 500)});  // wider pages are scaled to fax width
  ASSERT_EQ(x_.Create(nullptr, (Path("a.txf") + "+" + Path("b.txf")).c_str(), Path("joined.tif").c_str(), 0), 0);
  EXPECT_EQ(ServerPageCount(Path("joined.tif")), 3);

  struct Case {
    std::string source;
    LONG result;
  };
  const Case failures[] = {
      {Path("a.txf") + "+" + Path("missing.txf"), 2},
      {Path("missing.txf") + "+" + Path("a.txf"), 1},
      {Path("a.txf") + "+", 2},
      {Path("a.txf") + "+" + Path("a.txf") + "+" + Path("letter.txt"), 3},
  };
  std::ofstream(Path("letter.txt")) << "not a page file\n";
  for (const Case& c : failures) {
    EXPECT_EQ(x_.Create(nullptr, c.source.c_str(), Path("failed.tif").c_str(), 0), c.result) << c.source;
    EXPECT_FALSE(std::filesystem::exists(Path("failed.tif"))) << c.source;
  }
}

// The data folders' names come with backslashes; the library takes them as the file calls do.
TEST_F(FaxCreate, BackslashPathsAreTheSameFiles) {
  auto backslashed = [](std::string path) {
    for (char& c : path)
      if (c == '/') c = '\\';
    return path;
  };
  WritePageFile(Path("a.txf"), {Page(1728, 1100, 100), Page(1728, 1100, 300)});
  std::ofstream(Path("note.txt")) << "Please call back.\n";
  const std::string pages = backslashed(Path("a.txf")) + "+" + Path("a.txf");
  ASSERT_EQ(x_.Create(nullptr, pages.c_str(), backslashed(Path("joined.tif")).c_str(), 0), 0);
  EXPECT_EQ(ServerPageCount(Path("joined.tif")), 4);
  ASSERT_EQ(x_.Create(nullptr, backslashed(Path("note.txt")).c_str(), backslashed(Path("note.tif")).c_str(), 0), 0);
  EXPECT_EQ(ServerPageCount(Path("note.tif")), 1);
  for (const auto& entry : std::filesystem::directory_iterator(vx::test::Root()))
    EXPECT_EQ(entry.path().filename().string().find('\\'), std::string::npos) << "a file named with a backslash";
  EXPECT_EQ(x_.Create(nullptr, backslashed(Path("missing.txf")).c_str(), backslashed(Path("x.tif")).c_str(), 0), 1);
}

}  // namespace
}  // namespace vx::sarvlib::testing
