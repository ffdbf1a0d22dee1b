// The imaging filter loader: filters loaded by name through the module loader, files opened by
// extension and header, the file callbacks, and the option block.
#include "server/ImagingFilters.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/imaging/mh_codec.h"
#include "tools/testmain/vx_test.h"

namespace {

// Nothing here creates the tmp folder, so it must exist under the test root before a test writes
// to it.
std::string Temp(const std::string& name) { return vx::test::Root() + "/tmp/" + name; }

class ImagingFilters : public ::testing::Test {
 protected:
  void SetUp() override {
    // The modules sit in the build's module folder; point the module path there if nobody did.
    if (!std::getenv("VX_MODULE_PATH") || !*std::getenv("VX_MODULE_PATH")) {
      char exe[4096];
      // readlink adds no terminating zero, so the string is built from the returned length. A
      // failure returns -1 and gives an empty path instead of reading uninitialised bytes.
      ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
      std::string self(exe, n > 0 ? static_cast<size_t>(n) : 0);
      // An executable at /b/bin/t gives /b/bin/../modules. The last argument must be 1, because
      // the variable may exist but be empty, and setenv would otherwise keep the empty value.
      setenv("VX_MODULE_PATH", (self.substr(0, self.rfind('/')) + "/../modules").c_str(), 1);
    }
  }
};

// A small fax TIFF of `pages` pages written by libtiff.
void WriteFax(const std::string& path, int pages) {
  // A failed ASSERT returns only from this helper. The calling test carries on and then fails on
  // the file it lacks.
  TIFF* t = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(t, nullptr);
  // One row is 1728 pixels at one bit each, so 1728 / 8 = 216 bytes.
  std::vector<uint8_t> row(216);
  for (int p = 0; p < pages; ++p) {
    // The tags are set again for every page because TIFFWriteDirectory starts the next directory
    // with default values.
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 1728);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 20);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 204.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 196.0f);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    for (int y = 0; y < 20; ++y) {
      std::fill(row.begin(), row.end(), 0);
      // Page p marks byte p + y in row y, so row 5 of the third page (p = 2) has its ink in byte
      // 7. ListOpensFilesByHeader relies on this position to tell pages apart. The index p + 19
      // must stay below 216.
      row[p + y] = 0xF0;  // pages differ
      TIFFWriteScanline(t, row.data(), y, 0);
    }
    TIFFWriteDirectory(t);
  }
  TIFFClose(t);
}

void WriteText(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  fputs(text.c_str(), f);
  fclose(f);
}

TEST(FilterExtensions, ParsedFromTheStringResource) {
  EXPECT_EQ(ParseFilterExtensions("Fax files~*.tif;*.fax~"), (std::vector<std::string>{"tif", "fax"}));
  // Descriptions and pattern lists alternate between tildes, and the lists of several pairs are
  // joined in order. The four-letter tiff is left out of the expected result while g3 is kept.
  EXPECT_EQ(ParseFilterExtensions("A~*.txf~B~*.tiff;*.g3~"), (std::vector<std::string>{"txf", "g3"}));
  EXPECT_TRUE(ParseFilterExtensions("no tilde at all").empty());
  EXPECT_TRUE(ParseFilterExtensions(nullptr).empty());
}

TEST_F(ImagingFilters, MissingLibrariesLeaveTheFiltersEmpty) {
  std::string fax = Temp("x.tif");
  WriteFax(fax, 1);
  ImportFilter in;
  ASSERT_TRUE(in.Load("px32fax.dil"));
  // A second load that fails leaves nothing of the first bound.
  EXPECT_FALSE(in.Load("nosuchfilter.dil"));
  EXPECT_EQ(in.Library(), nullptr);
  HFAXIMAGE image = nullptr;
  // The file is a valid fax, so the refusal comes from the missing library and not from the file.
  EXPECT_EQ(in.OpenImage(fax.c_str(), &image), 0);
  EXPECT_EQ(image, nullptr);
  ExportFilter out;
  EXPECT_FALSE(out.Load("nosuchfilter.del"));
  EXPECT_EQ(out.BeginWrite("x.tif", nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  ImportFilterList list;
  EXPECT_EQ(list.Add("nosuchfilter.dil"), 0);
  EXPECT_EQ(list.size(), 0u);
}

TEST_F(ImagingFilters, OrdinalsFiveSixAndEightAreHandedThrough) {
  ImportFilter pass;
  ASSERT_TRUE(pass.Load("pxpass.dil"));
  auto image = reinterpret_cast<HFAXIMAGE>(uintptr_t(0x10));
  // The expected numbers show which entry ran and with what arguments: 5 * 1000000, 100000 for the
  // non-null image, 3 * 100 and 4 make 5100304. A swapped argument or a wrong ordinal would change
  // the sum.
  EXPECT_EQ(pass.Ordinal5(image, 3, 4), 5100304);
  EXPECT_EQ(pass.Ordinal6(nullptr, 7, 9), 6000709);
  EXPECT_EQ(pass.Ordinal8(image, 0, 1), 8100001);
  // The real import filter has none of them: nothing is called.
  ImportFilter fax;
  ASSERT_TRUE(fax.Load("px32fax.dil"));
  EXPECT_EQ(fax.Ordinal5(image, 3, 4), 0);
  EXPECT_EQ(fax.Ordinal8(image, 3, 4), 0);
}

TEST_F(ImagingFilters, ListOpensFilesByHeader) {
  ImportFilterList list;
  ASSERT_EQ(list.Add("px32fax.dil"), 1);
  // The names cover an extra dot before the extension and an extension in capitals. Both must
  // still reach the filter.
  std::string fax = Temp("page.001.tif"), txf = Temp("scan00b.TXF"), text = Temp("notes.tif"), tiny = Temp("tiny.tif");
  WriteFax(fax, 3);
  WriteFax(txf, 1);
  WriteText(text, std::string(200, 'x'));
  WriteText(tiny, "II*");
  // The failing rows differ in how far opening gets: 200 bytes that are no TIFF find no filter,
  // three bytes are too short for a header, and a missing file cannot be opened at all.
  struct Case {
    std::string path;
    int result;
    int pages;
  } cases[] = {{fax, IMPORT_OPENED, 3}, {txf, IMPORT_OPENED, 1}, {text, IMPORT_NO_FILTER, 0},
               {tiny, IMPORT_NO_HEADER, 0}, {Temp("missing.tif"), IMPORT_CANNOT_OPEN, 0}};
  for (const auto& c : cases) {
    ImportFilter* filter = nullptr;
    HFAXIMAGE image = nullptr;
    ASSERT_EQ(list.Open(c.path.c_str(), &filter, &image), c.result) << c.path;
    if (c.result != IMPORT_OPENED) {
      EXPECT_EQ(filter, nullptr);
      continue;
    }
    FAXIMAGEINFO info{};
    ASSERT_EQ(filter->GetImageInfo(image, &info), 1);
    EXPECT_EQ(info.type, FAXIMAGE_TYPE_FAX);
    EXPECT_EQ(info.pages, c.pages);
    EXPECT_EQ(info.compression, 3);
    EXPECT_EQ(info.y_resolution, 196);
    // The last page's coded data decodes to its rows.
    ASSERT_EQ(filter->SelectPage(image, c.pages - 1), 1);
    DWORD size = 0;
    // The data is that of the page selected just before, and pages count from zero, so c.pages - 1
    // is the last one.
    const BYTE* data = filter->ReadPageData(image, &size);
    ASSERT_NE(data, nullptr);
    auto decoded = vx::imaging::DecodeMh(std::span<const uint8_t>(data, size), 1728);
    ASSERT_EQ(decoded.rows, 20);
    EXPECT_TRUE(decoded.damaged.empty());
    // Row 5 starts at byte 5 * 216 = 1080. For the three-page file the mark sits at 1080 + 2 + 5 =
    // 1087, where WriteFax put it on its last page. Another page would have its mark elsewhere.
    EXPECT_EQ(decoded.pixels[5 * 216 + c.pages - 1 + 5], 0xF0);
    EXPECT_EQ(filter->CloseImage(image), 1);
  }
}

TEST_F(ImagingFilters, ExportThenImportThroughTheLoader) {
  ExportFilter out;
  ASSERT_TRUE(out.Load("px32xfax.del"));
  struct {
    // The height is 0, so the 30 rows read back later can only come from the coded data. 3779
    // pixels per metre is about 96 per inch, yet the file reports the fax value 98.
    BITMAPINFOHEADER h{40, 1728, 0, 1, 1, 0, 0, 7873, 3779, 2, 2};
    RGBQUAD c[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  } bi;
  HGLOBAL options = CreateFilterOptions("COMPRESS = ON\rSAVE = TIFF\r");
  std::string path = Temp("tx1234.tif");
  std::vector<uint8_t> row(216, 0);
  // Here a set bit is ink: byte 10 makes pixels 80 to 87 black in each of the 30 rows.
  row[10] = 0xFF;
  std::vector<uint8_t> page;
  for (int i = 0; i < 30; ++i) page.insert(page.end(), row.begin(), row.end());
  std::vector<uint8_t> coded = vx::imaging::EncodeMhPage(page.data(), 1728, 30, 216);
  // Both passes write to the same path. The second adds a page instead of replacing the first,
  // which is why the import below expects two pages.
  for (int n = 0; n < 2; ++n) {
    int h = out.BeginWrite(path.c_str(), nullptr, path.c_str(), reinterpret_cast<BITMAPINFO*>(&bi), options, nullptr);
    ASSERT_NE(h, 0);
    ASSERT_EQ(out.WriteLines(h, coded.data(), static_cast<int>(coded.size()), 0), 1);
    ASSERT_EQ(out.EndWrite(h, nullptr), 1);
  }
  FreeFilterOptions(options);
  out.Unload();
  EXPECT_EQ(out.Library(), nullptr);

  ImportFilter in;
  ASSERT_TRUE(in.Load("px32fax.dil"));
  HFAXIMAGE image = nullptr;
  ASSERT_EQ(in.OpenImage(path.c_str(), &image), 1);
  FAXIMAGEINFO info{};
  ASSERT_EQ(in.GetImageInfo(image, &info), 1);
  EXPECT_EQ(info.pages, 2);
  EXPECT_EQ(info.y_resolution, 98);
  FAXBITMAPINFO bmi{};
  ASSERT_EQ(in.GetBitmapInfo(image, &bmi), 1);
  EXPECT_EQ(bmi.rows, 30);
  std::vector<uint8_t> rows(216 * 30);
  ASSERT_EQ(in.ReadRows(image, rows.data(), 30, 216, 0, nullptr), 1);
  EXPECT_EQ(rows[10], 0x00);  // ink is a clear bit in DIB rows
  // Bytes without ink read back as 0xFF, since the bits are inverted against the rows that were
  // encoded.
  EXPECT_EQ(rows[11], 0xFF);
  EXPECT_EQ(in.CloseImage(image), 1);
}

// The export filter reads as much text as a block says it holds; a block whose stated capacity
// runs past its real size never reaches the filter.
TEST_F(ImagingFilters, ExportRefusesAnOptionBlockThatOverstatesItsSize) {
  ExportFilter out;
  ASSERT_TRUE(out.Load("px32xfax.del"));
  BITMAPINFOHEADER h{40, 1728, 0, 1, 1, 0, 0, 7873, 7559, 2, 2};
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD c[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  } bi{h};
  const auto* info = reinterpret_cast<BITMAPINFO*>(&bi);
  HGLOBAL good = CreateFilterOptions("COMPRESS = ON");
  // The unaltered block is accepted first, so the later refusal can only be due to the changed
  // bytes. AbortWrite ends this page before the next attempt.
  int page = out.BeginWrite(Temp("ok.tif").c_str(), nullptr, nullptr, info, good, nullptr);
  EXPECT_NE(page, 0);
  EXPECT_EQ(out.AbortWrite(page), 1);
  auto* bytes = static_cast<uint8_t*>(GlobalLock(good));
  const int32_t huge = 1 << 20;
  // Both numbers become 1048576, so they agree with each other. Only a comparison with the real
  // size of the global block shows that they are wrong.
  std::memcpy(bytes + 4, &huge, 4);
  std::memcpy(bytes + 8, &huge, 4);
  GlobalUnlock(good);
  EXPECT_EQ(out.BeginWrite(Temp("bad.tif").c_str(), nullptr, nullptr, info, good, nullptr), 0);
  FreeFilterOptions(good);
}

TEST(FileCallbacks, ReadByteShortReadsAndSeeks) {
  std::string path = Temp("bytes.bin");
  FILE* f = fopen(path.c_str(), "wb");
  const unsigned char bytes[] = {0x00, 0xFF, 0x7F, 0x80, 0x41};
  fwrite(bytes, 1, sizeof bytes, f);
  fclose(f);
  const FAXFILEIO& io = FileIoCallbacks;
  void* file = nullptr;
  // OF_EXIST only asks whether the file is there. It hands out no handle, so there is nothing to
  // close.
  EXPECT_EQ(io.open(path.c_str(), OF_EXIST, &file), FAXIO_OK);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(io.open(Temp("none").c_str(), OF_EXIST, &file), FAXIO_CANNOT_OPEN);
  ASSERT_EQ(io.open(path.c_str(), OF_READ, &file), FAXIO_OK);
  EXPECT_EQ(io.read_byte(file), 0x00);
  EXPECT_EQ(io.read_byte(file), 0xFF);  // not mistaken for the end
  // A block read continues where the byte reads stopped.
  unsigned char two[2];
  EXPECT_EQ(io.read(file, two, 2), 2);
  EXPECT_EQ(two[0], 0x7F);
  char text[64];
  EXPECT_EQ(io.error_text(file, text), FAXIO_STATUS_GOOD);
  unsigned char more[10];
  // Four of the five bytes are used up, so a request for ten yields just 0x41. The count tells the
  // caller how much of the buffer is valid.
  EXPECT_EQ(io.read(file, more, 10), 1);  // short
  EXPECT_EQ(io.error_text(file, text), FAXIO_STATUS_SHORT);
  EXPECT_STREQ(text, "Error reading/writing to file.");
  EXPECT_EQ(io.read_byte(file), -1);
  // Seeking returns the new position and works after the end was reached. The byte at offset 3
  // then reads as 128, not as a negative number.
  EXPECT_EQ(io.seek(file, 3, SEEK_SET), 3);
  EXPECT_EQ(io.read_byte(file), 0x80);
  EXPECT_EQ(io.close(file), 1);
}

TEST(FilterOptionBlock, GlobalBlockCalls) {
  HGLOBAL block = CreateFilterOptions("COMPRESS = ON\rTIFF_COMPRESS = GROUP3\rTIFF_FILLORDER = 2");
  ASSERT_NE(block, nullptr);
  char value[32];
  ASSERT_EQ(GetFilterOption(block, "tiff_compress", value), 0);
  EXPECT_STREQ(value, "GROUP3");
  // Keys match in any case and values are stored in capitals. The returned handle replaces the old
  // one, so callers must go on with the result.
  block = SetFilterOption(block, "Compress", "off");
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(GetFilterOption(block, "COMPRESS", value, sizeof value), 0);
  EXPECT_STREQ(value, "OFF");  // the whole key, not the inside of TIFF_COMPRESS
  ASSERT_EQ(GetFilterOption(block, "TIFF_COMPRESS", value, 4), 0);
  // A size of 4 leaves room for three characters and the terminating zero.
  EXPECT_STREQ(value, "GRO");  // cut to the caller's buffer
  // Forty more entries need far more room than the initial text, so this exercises growth. Earlier
  // and later keys must still be found afterwards.
  for (int i = 0; i < 40; ++i) block = SetFilterOption(block, ("EXTRA" + std::to_string(i)).c_str(), "some value");
  ASSERT_NE(block, nullptr);
  RemoveFilterOption(block, "TIFF_COMPRESS");
  EXPECT_EQ(GetFilterOption(block, "TIFF_COMPRESS", value, sizeof value), 1);
  ASSERT_EQ(GetFilterOption(block, "EXTRA39", value, sizeof value), 0);
  EXPECT_STREQ(value, "SOME VALUE");
  FreeFilterOptions(block);

  // Not an option block: refused, left alone.
  HGLOBAL other = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40);
  // Null means refused, and the block still belongs to the caller, who frees it below.
  EXPECT_EQ(SetFilterOption(other, "A", "B"), nullptr);
  EXPECT_EQ(GetFilterOption(other, "A", value, sizeof value), 1);
  EXPECT_EQ(GetFilterOption(nullptr, "A", value, sizeof value), 1);
  GlobalFree(other);
}

}  // namespace
