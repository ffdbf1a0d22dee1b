// The two fax filter modules, loaded as the server loads them (by file, entry points by ordinal),
// checked with libtiff and tiffinfo as independent readers.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/imaging/fax_filters.h"
#include "platform/imaging/filter_options.h"
#include "platform/imaging/mh_codec.h"
#include "platform/imaging/tests/tiff_oracle.h"
#include "tools/testmain/vx_test.h"

namespace vx::imaging {
namespace {

using testing::LibtiffCountPages;
using testing::LibtiffReadPages;
using testing::LibtiffTags;
using testing::MakePage;
using testing::Page;
using testing::Pattern;
using testing::TempPath;

// The build's module folder: VX_MODULE_PATH, else <build>/modules beside this program's bin/.
std::string ModuleDir() {
  if (const char* dir = std::getenv("VX_MODULE_PATH"); dir && *dir) return dir;
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string self(exe, n > 0 ? static_cast<size_t>(n) : 0);
  return self.substr(0, self.rfind('/')) + "/../modules";
}

void* Module(const char* name) {
  std::string path = ModuleDir() + "/" + name + ".so";
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(h, nullptr) << dlerror();
  return h;
}

template <typename F>
F Ordinal(void* module, int n) {
  return reinterpret_cast<F>(dlsym(module, ("vx_ordinal_" + std::to_string(n)).c_str()));
}

struct Export {
  void* lib = Module("px32xfax");
  FAXEXPORT_BEGINWRITE begin = Ordinal<FAXEXPORT_BEGINWRITE>(lib, 2);
  FAXEXPORT_WRITEROWS rows = Ordinal<FAXEXPORT_WRITEROWS>(lib, 3);
  FAXEXPORT_ENDWRITE end = Ordinal<FAXEXPORT_ENDWRITE>(lib, 4);
  FAXEXPORT_WRITELINES lines = Ordinal<FAXEXPORT_WRITELINES>(lib, 6);
  FAXEXPORT_ABORTWRITE abort = Ordinal<FAXEXPORT_ABORTWRITE>(lib, 1);
};

struct Import {
  void* lib = Module("px32fax");
  FAXIMPORT_IDENTIFY identify = Ordinal<FAXIMPORT_IDENTIFY>(lib, 22);
  FAXIMPORT_OPENIMAGE open = Ordinal<FAXIMPORT_OPENIMAGE>(lib, 3);
  FAXIMPORT_CLOSEIMAGE close = Ordinal<FAXIMPORT_CLOSEIMAGE>(lib, 4);
  FAXIMPORT_SELECTPAGE select = Ordinal<FAXIMPORT_SELECTPAGE>(lib, 20);
  FAXIMPORT_GETIMAGEINFO info = Ordinal<FAXIMPORT_GETIMAGEINFO>(lib, 98);
  FAXIMPORT_GETBITMAPINFO bitmap = Ordinal<FAXIMPORT_GETBITMAPINFO>(lib, 9);
  FAXIMPORT_READROWS read_rows = Ordinal<FAXIMPORT_READROWS>(lib, 7);
  FAXIMPORT_READPAGEDATA page_data = Ordinal<FAXIMPORT_READPAGEDATA>(lib, 97);
};

// The page description a receive session gives: 1728 pixels, 1 bit, fine or normal.
struct FaxBitmapInfo {
  BITMAPINFOHEADER h{};
  RGBQUAD colours[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  explicit FaxBitmapInfo(bool fine, int height = 0) {
    h.biSize = 40;
    h.biWidth = 1728;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 1;
    h.biXPelsPerMeter = 7873;
    h.biYPelsPerMeter = fine ? 7559 : 3779;
    h.biClrUsed = h.biClrImportant = 2;
  }
  const BITMAPINFO* get() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};

// Receives one page of coded lines in pieces, as the page receiver hands them over.
int ReceivePage(Export& x, const std::string& path, const Page& page, bool fine, const void* options,
                int flags = 0) {
  FaxBitmapInfo bi(fine);
  INT h = x.begin(path.c_str(), nullptr, path.c_str(), bi.get(), options, nullptr);
  if (!h) return 0;
  MhEncodeOptions coding;
  coding.order = (flags & FAXLINES_MSB_FIRST) ? BitOrder::MsbFirst : BitOrder::LsbFirst;
  coding.k = (flags & FAXLINES_TWO_D) ? 4 : 1;
  std::vector<uint8_t> coded = EncodeMhPage(page.rows.data(), page.width, page.height, page.stride(), coding);
  for (size_t at = 0; at < coded.size(); at += 1000) {
    INT n = static_cast<INT>(std::min<size_t>(1000, coded.size() - at));
    if (!x.lines(h, coded.data() + at, n, flags)) return 0;
  }
  FAXEXPORTRECORD rec{};
  rec.line_count = static_cast<DWORD>(page.height);
  return x.end(h, &rec);
}

TEST(ExportFilter, ReceivedPagesAppendAsFaxTiff) {
  Export x;
  std::string path = TempPath("rx.tif");
  auto options = MakeOptionBlock("COMPRESS = ON\rSAVE = TIFF\r");
  Page p1 = MakePage(Pattern::Text, 1728, 200, 1), p2 = MakePage(Pattern::Text, 1728, 100, 2);
  ASSERT_EQ(ReceivePage(x, path, p1, true, options.data()), 1);
  ASSERT_EQ(ReceivePage(x, path, p2, false, options.data()), 1);
  auto pages = LibtiffReadPages(path);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_TRUE(pages[0] == p1);
  EXPECT_TRUE(pages[1] == p2);
  auto fine = LibtiffTags(path, 0), normal = LibtiffTags(path, 1);
  EXPECT_EQ(fine.compression, COMPRESSION_CCITTFAX3);
  EXPECT_EQ(fine.fill_order, FILLORDER_LSB2MSB);
  EXPECT_EQ(fine.photometric, PHOTOMETRIC_MINISWHITE);
  EXPECT_EQ(fine.res_unit, RESUNIT_INCH);
  EXPECT_FLOAT_EQ(fine.xres, 204);
  EXPECT_FLOAT_EQ(fine.yres, 196);
  EXPECT_FLOAT_EQ(normal.yres, 98);
}

// Received data in Modified READ and in either bit order, as the flags of the lines say.
TEST(ExportFilter, ReceivedCodingsFollowTheLineFlags) {
  Export x;
  Page page = MakePage(Pattern::Text, 1728, 150, 11);
  for (int flags : {0, FAXLINES_TWO_D, FAXLINES_MSB_FIRST, FAXLINES_TWO_D | FAXLINES_MSB_FIRST}) {
    std::string path = TempPath("coding.tif");
    ASSERT_EQ(ReceivePage(x, path, page, true, nullptr, flags), 1) << flags;
    auto pages = LibtiffReadPages(path);
    ASSERT_EQ(pages.size(), 1u) << flags;
    EXPECT_TRUE(pages[0] == page) << flags;
  }
}

TEST(ExportFilter, FailedOrAbortedPageLeavesEarlierPagesIntact) {
  Export x;
  std::string dir = TempPath("rxdir");
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  std::string path = dir + "/call.tif";
  Page p1 = MakePage(Pattern::Text, 1728, 150, 4), p2 = MakePage(Pattern::Stripes, 1728, 50);
  ASSERT_EQ(ReceivePage(x, path, p1, true, nullptr), 1);
  ASSERT_EQ(ReceivePage(x, path, p2, true, nullptr), 1);
  std::vector<uint8_t> before;
  {
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    int c;
    while ((c = fgetc(f)) != EOF) before.push_back(static_cast<uint8_t>(c));
    fclose(f);
  }

  // Dropped mid-page.
  FaxBitmapInfo bi(true);
  INT h = x.begin(path.c_str(), nullptr, path.c_str(), bi.get(), nullptr, nullptr);
  ASSERT_NE(h, 0);
  std::vector<uint8_t> half(700, 0x5A);
  ASSERT_EQ(x.lines(h, half.data(), 700, 0), 1);
  EXPECT_EQ(x.abort(h), 1);
  EXPECT_EQ(x.end(h, nullptr), 0);  // the handle is gone

  // The process dies mid-page.
  pid_t child = fork();
  if (child == 0) {
    INT c = x.begin(path.c_str(), nullptr, path.c_str(), bi.get(), nullptr, nullptr);
    x.lines(c, half.data(), 700, 0);
    _exit(0);
  }
  EXPECT_EQ(vx::test::WaitChild(child), 0);

  // The commit itself fails half way: the file size limit stops the new file's writing.
  child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{before.size() + 600, before.size() + 600};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(ReceivePage(x, path, p1, true, nullptr) == 0 ? 0 : 1);
  }
  EXPECT_EQ(vx::test::WaitChild(child), 0);

  // An existing file that is not a TIFF is never appended to.
  std::string junk = dir + "/junk.tif";
  FILE* f = fopen(junk.c_str(), "wb");
  fputs("not a tiff at all", f);
  fclose(f);
  EXPECT_EQ(ReceivePage(x, junk, p1, true, nullptr), 0);

  std::vector<uint8_t> after;
  f = fopen(path.c_str(), "rb");
  int c;
  while ((c = fgetc(f)) != EOF) after.push_back(static_cast<uint8_t>(c));
  fclose(f);
  EXPECT_EQ(after, before);
  auto pages = LibtiffReadPages(path);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_TRUE(pages[0] == p1);
  EXPECT_TRUE(pages[1] == p2);
  std::string cmd = "tiffinfo " + path + " > " + path + ".info 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  // Nothing left behind beside the file.
  EXPECT_EQ(std::system(("test -z \"$(ls " + dir + " | grep part)\"").c_str()), 0);
}

// A commit killed half way leaves its partial file beside the target. A later process, which may
// get the same process id, must still be able to add pages.
TEST(ExportFilter, LeftoversOfAKilledCommitDoNotBlockLaterPages) {
  Export x;
  std::string path = TempPath("again.tif");
  for (int n = 1; n <= 20; ++n) {  // names such a process could have used
    std::string leftover = path + ".part-" + std::to_string(getpid()) + "-" + std::to_string(n);
    FILE* f = fopen(leftover.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("II*", f);
    fclose(f);
  }
  Page p = MakePage(Pattern::Text, 1728, 40, 2);
  ASSERT_EQ(ReceivePage(x, path, p, true, nullptr), 1);
  ASSERT_EQ(ReceivePage(x, path, p, true, nullptr), 1);
  EXPECT_EQ(LibtiffCountPages(path), 2);
}

TEST(ExportFilter, BottomUpDibRowsBecomeATopDownPage) {
  Export x;
  Page page = MakePage(Pattern::Text, 1728, 2156, 9);
  // The cover page canvas: bottom-up, palette index 0 black, so set bits are white.
  std::vector<uint8_t> dib(216 * 2156);
  for (int y = 0; y < 2156; ++y)
    for (int b = 0; b < 216; ++b) dib[static_cast<size_t>(2155 - y) * 216 + b] = static_cast<uint8_t>(~page.row(y)[b]);
  // Rows come in one call or in bands, as a canvas is read back piece by piece.
  struct Case {
    const char* options;
    int compression;
    int fill_order;
    int band;
  } cases[] = {
      {"COMPRESS = ON\rTIFF_COMPRESS = GROUP3\rTIFF_FILLORDER = 2", COMPRESSION_CCITTFAX3, FILLORDER_LSB2MSB, 2156},
      {"COMPRESS = ON\rTIFF_COMPRESS = GROUP4\rTIFF_FILLORDER = 1", COMPRESSION_CCITTFAX4, FILLORDER_MSB2LSB, 1000},
      {"COMPRESS = OFF", COMPRESSION_NONE, FILLORDER_LSB2MSB, 64},
  };
  for (const auto& c : cases) {
    std::string path = TempPath("cover.tif");
    auto options = MakeOptionBlock(c.options);
    FaxBitmapInfo bi(true, 2156);
    FAXEXPORTRECORD rec{0, 0, 465696, 0, 5000, 0, 0, nullptr};
    INT h = x.begin(path.c_str(), nullptr, path.c_str(), bi.get(), options.data(), &rec);
    ASSERT_NE(h, 0);
    for (int line = 0; line < 2156; line += c.band) {
      const int rows = std::min(c.band, 2156 - line);
      ASSERT_EQ(x.rows(h, rows, 216, dib.data() + static_cast<size_t>(line) * 216, &rec), 1);
    }
    ASSERT_EQ(x.end(h, &rec), 1);
    auto pages = LibtiffReadPages(path);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0] == page) << c.options;
    auto tags = LibtiffTags(path, 0);
    EXPECT_EQ(tags.compression, c.compression);
    EXPECT_EQ(tags.fill_order, c.fill_order);
  }
}

// A page that ended before its first line has nothing to store: the file is not touched.
TEST(ExportFilter, PageWithoutLinesAddsNothing) {
  Export x;
  std::string path = TempPath("empty.tif");
  FaxBitmapInfo bi(true);
  INT h = x.begin(path.c_str(), nullptr, path.c_str(), bi.get(), nullptr, nullptr);
  ASSERT_NE(h, 0);
  const uint8_t before_first_eol[] = {0x12, 0x34, 0x00};
  ASSERT_EQ(x.lines(h, before_first_eol, 3, 0), 1);
  EXPECT_EQ(x.end(h, nullptr), 1);
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  Page p = MakePage(Pattern::Text, 1728, 10);
  ASSERT_EQ(ReceivePage(x, path, p, true, nullptr), 1);
  h = x.begin(path.c_str(), nullptr, path.c_str(), bi.get(), nullptr, nullptr);
  EXPECT_EQ(x.end(h, nullptr), 1);
  EXPECT_EQ(LibtiffCountPages(path), 1);
}

TEST(ExportFilter, BadDescriptionsAndHandlesAreRefused) {
  Export x;
  std::string path = TempPath("bad.tif");
  FaxBitmapInfo bi(true);
  bi.h.biBitCount = 4;
  EXPECT_EQ(x.begin(path.c_str(), nullptr, nullptr, bi.get(), nullptr, nullptr), 0);
  bi.h.biBitCount = 1;
  bi.h.biWidth = 0;
  EXPECT_EQ(x.begin(path.c_str(), nullptr, nullptr, bi.get(), nullptr, nullptr), 0);
  EXPECT_EQ(x.begin(path.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(x.rows(12345, 1, 216, nullptr, nullptr), 0);
  EXPECT_EQ(x.lines(12345, nullptr, 0, 0), 0);
  bi.h.biWidth = 1728;
  INT h = x.begin(path.c_str(), nullptr, nullptr, bi.get(), nullptr, nullptr);
  std::vector<uint8_t> row(100);
  EXPECT_EQ(x.rows(h, 1, 100, row.data(), nullptr), 0);  // rows shorter than the width
  EXPECT_EQ(x.lines(h, row.data(), -1, 0), 0);
  EXPECT_EQ(x.abort(h), 1);
}

// ---- import ----------------------------------------------------------------------------------

struct TiffFlavour {
  const char* name;
  int compression;
  uint32_t t4;
  int fill_order;
  int photometric;
};
const TiffFlavour kFlavours[] = {
    {"g3_1d", COMPRESSION_CCITTFAX3, 0, FILLORDER_LSB2MSB, PHOTOMETRIC_MINISWHITE},
    {"g3_2d_aligned", COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS, FILLORDER_MSB2LSB,
     PHOTOMETRIC_MINISWHITE},
    {"g4", COMPRESSION_CCITTFAX4, 0, FILLORDER_MSB2LSB, PHOTOMETRIC_MINISWHITE},
    {"uncompressed_minisblack", COMPRESSION_NONE, 0, FILLORDER_MSB2LSB, PHOTOMETRIC_MINISBLACK},
};

// Writes pages with libtiff in one flavour (ink = 1 in `pages`).
std::string WriteFlavour(const TiffFlavour& f, const std::vector<Page>& pages, float ydpi) {
  std::string path = TempPath(std::string(f.name) + ".txf");
  TIFF* t = TIFFOpen(path.c_str(), "w");
  for (const Page& p : pages) {
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, f.compression);
    if (f.compression == COMPRESSION_CCITTFAX3) TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, f.t4);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, f.photometric);
    TIFFSetField(t, TIFFTAG_FILLORDER, f.fill_order);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 204 / 2.54f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, ydpi / 2.54f);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 64);
    std::vector<uint8_t> row(p.stride());
    for (int y = 0; y < p.height; ++y) {
      for (size_t i = 0; i < row.size(); ++i)
        row[i] = f.photometric == PHOTOMETRIC_MINISBLACK ? static_cast<uint8_t>(~p.row(y)[i]) : p.row(y)[i];
      TIFFWriteScanline(t, row.data(), y, 0);
    }
    TIFFWriteDirectory(t);
  }
  TIFFClose(t);
  return path;
}

// File callbacks over stdio, as a caller lends them.
INT IoOpen(LPCSTR name, UINT, void** file) {
  *file = fopen(name, "rb");
  return *file ? FAXIO_OK : FAXIO_CANNOT_OPEN;
}
INT IoClose(void* file) { return fclose(static_cast<FILE*>(file)) == 0; }
INT IoRead(void* file, void* buffer, INT n) { return static_cast<INT>(fread(buffer, 1, n, static_cast<FILE*>(file))); }
LONG IoSeek(void* file, LONG off, INT origin) {
  fseek(static_cast<FILE*>(file), off, origin);
  return static_cast<LONG>(ftell(static_cast<FILE*>(file)));
}
const FAXFILEIO kStdio = {IoOpen, IoClose, IoRead, nullptr, IoSeek, nullptr, nullptr};

class ImportFlavours : public ::testing::TestWithParam<TiffFlavour> {};

TEST_P(ImportFlavours, PagesComeOutAsTransmissionLinesAndDibRows) {
  Import im;
  std::vector<Page> pages = {MakePage(Pattern::Text, 1728, 120, 1), MakePage(Pattern::LongRuns, 1728, 30),
                             MakePage(Pattern::Text, 1728, 60, 3)};
  std::string path = WriteFlavour(GetParam(), pages, 98);

  uint8_t header[100] = {};
  FILE* f = fopen(path.c_str(), "rb");
  ASSERT_EQ(fread(header, 1, 100, f), 100u);
  EXPECT_EQ(im.identify(header, 100, f, &kStdio), 1);
  HFAXIMAGE image = nullptr;
  ASSERT_EQ(im.open(path.c_str(), &image, f, &kStdio, 0, 0), 1);  // the image now owns the file

  FAXIMAGEINFO info{};
  ASSERT_EQ(im.info(image, &info), 1);
  EXPECT_EQ(info.type, FAXIMAGE_TYPE_FAX);
  EXPECT_EQ(info.pages, 3);
  EXPECT_EQ(info.compression, GetParam().compression);
  EXPECT_EQ(info.y_resolution, 98);
  EXPECT_EQ(info.x_resolution, 204);

  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(im.select(image, i), 1);
    DWORD size = 0;
    const BYTE* data = im.page_data(image, &size);
    ASSERT_NE(data, nullptr);
    // libtiff reads the transmission lines back as the page.
    std::vector<uint8_t> coded(data, data + size);
    std::string wrapped = TempPath("wrapped.tif");
    testing::WriteRawG3(wrapped, 1728, pages[i].height, coded, false, 2);
    auto back = LibtiffReadPages(wrapped);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_TRUE(back[0] == pages[i]) << "page " << i;

    FAXBITMAPINFO bmi{};
    ASSERT_EQ(im.bitmap(image, &bmi), 1);
    EXPECT_EQ(bmi.rows, pages[i].height);
    EXPECT_EQ(bmi.header->biWidth, 1728);
    EXPECT_EQ(bmi.header->biBitCount, 1);
    std::vector<uint8_t> rows(216 * bmi.rows);
    ASSERT_EQ(im.read_rows(image, rows.data(), bmi.rows, 216, 0, nullptr), 1);
    for (int y = 0; y < bmi.rows; ++y)  // bottom row first, set bits white
      for (int b = 0; b < 216; ++b)
        ASSERT_EQ(rows[static_cast<size_t>(bmi.rows - 1 - y) * 216 + b], static_cast<uint8_t>(~pages[i].row(y)[b]));
    EXPECT_EQ(im.read_rows(image, rows.data(), 1, 216, 0, nullptr), 0);  // no rows left
  }
  EXPECT_EQ(im.select(image, 3), 0);
  EXPECT_EQ(im.select(image, -1), 0);
  EXPECT_EQ(im.close(image), 1);
}

INSTANTIATE_TEST_SUITE_P(Flavours, ImportFlavours, ::testing::ValuesIn(kFlavours),
                         [](const auto& info) { return std::string(info.param.name); });

// A Group 3 page file with damaged lines (stored as received by some other fax software) still
// goes out: libtiff refuses such a page whole, so it is read as received data is, each damaged
// line repeating the last good one (and in 2-D data the lines coded against it, up to the next
// 1-D line). The page is written in two strips, each coded on its own.
TEST(ImportFilter, DamagedGroup3LinesAreConfinedWhenSent) {
  Import im;
  const Page page = MakePage(Pattern::Text, 1728, 100, 12);
  struct Case {
    const char* name;
    int k;
    int fill_order;
    std::vector<int> damaged;  // lines 20 and 60 are hit; 2-D damage lasts to the next 1-D line
  } cases[] = {{"1d_lsb", 1, FILLORDER_LSB2MSB, {20, 60}},
               {"1d_msb", 1, FILLORDER_MSB2LSB, {20, 60}},
               {"2d_lsb", 4, FILLORDER_LSB2MSB, {20, 21, 22, 23, 60, 61}}};
  for (const auto& c : cases) {
    std::string path = TempPath(std::string(c.name) + ".tif");
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 1728);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 100);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_FILLORDER, c.fill_order);
    TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_FILLBITS | (c.k > 1 ? GROUP3OPT_2DENCODING : 0));
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 50);
    for (int strip = 0; strip < 2; ++strip) {
      MhEncodeOptions coding;
      coding.k = c.k;
      coding.order = c.fill_order == FILLORDER_LSB2MSB ? BitOrder::LsbFirst : BitOrder::MsbFirst;
      MhEncoder encoder(1728, coding);
      std::vector<uint8_t> coded;
      for (int y = strip * 50; y < strip * 50 + 50; ++y) {
        size_t start = coded.size();
        encoder.EncodeMHLine(page.row(y), coded);
        // The codes after the EOL become ones; the last byte, which ends in the next EOL's fill, stays.
        if (y == 20 || y == 60) std::fill(coded.begin() + start + 2, coded.end() - 1, 0xFF);
      }
      ASSERT_GE(TIFFWriteRawStrip(t, strip, coded.data(), coded.size()), 0);
    }
    TIFFClose(t);

    HFAXIMAGE image = nullptr;
    ASSERT_EQ(im.open(path.c_str(), &image, nullptr, nullptr, 0, 0), 1) << c.name;
    DWORD size = 0;
    const BYTE* data = im.page_data(image, &size);
    ASSERT_NE(data, nullptr) << c.name;
    std::string wrapped = TempPath("sent.tif");
    testing::WriteRawG3(wrapped, 1728, 100, std::vector<uint8_t>(data, data + size), false, 2);
    auto sent = LibtiffReadPages(wrapped);
    ASSERT_EQ(sent.size(), 1u);
    Page want = page;
    for (int y : c.damaged) {
      int good = y - 1;
      while (std::find(c.damaged.begin(), c.damaged.end(), good) != c.damaged.end()) --good;
      std::copy(page.row(good), page.row(good) + page.stride(), want.row(y));
    }
    EXPECT_TRUE(sent[0] == want) << c.name;
    EXPECT_EQ(im.close(image), 1);
  }
}

// Pages that are not at a fax resolution go out at the nearer of 98 and 196 lines per inch, so
// they keep their length on paper; a one-pixel rule survives the shrinking. Fax resolutions and
// the 200 lines of printed pages go out as they are.
TEST(ImportFilter, OtherResolutionsGoOutAtTheNearerFaxResolution) {
  Import im;
  struct Case {
    float ydpi;
    int rows;       // in the file
    int sent_rows;  // in the page data
    int lpi;
  } cases[] = {{300, 330, 216, 196}, {72, 72, 98, 98}, {120, 60, 49, 98}, {200, 90, 90, 200}, {98, 40, 40, 98}};
  for (const auto& c : cases) {
    Page page = MakePage(Pattern::White, 1728, c.rows);
    const int rule = c.rows / 2 + 1;  // an odd row: a plain halving would skip it
    for (size_t b = 0; b < page.stride(); ++b) page.row(rule)[b] = 0xFF;
    std::string path = TempPath("scan.tif");
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 1728);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, c.rows);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 204.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, c.ydpi);
    for (int y = 0; y < c.rows; ++y) TIFFWriteScanline(t, page.row(y), y, 0);
    TIFFClose(t);

    HFAXIMAGE image = nullptr;
    ASSERT_EQ(im.open(path.c_str(), &image, nullptr, nullptr, 0, 0), 1);
    FAXIMAGEINFO info{};
    ASSERT_EQ(im.info(image, &info), 1);
    EXPECT_EQ(info.y_resolution, c.lpi) << c.ydpi;
    DWORD size = 0;
    const BYTE* data = im.page_data(image, &size);
    ASSERT_NE(data, nullptr);
    int lines = 0;  // the transmitter's line scanner: an EOL where 0x80 follows a byte below 16
    for (DWORD i = 1; i < size; ++i) lines += data[i] == 0x80 && data[i - 1] < 16;
    EXPECT_EQ(lines, c.sent_rows) << c.ydpi;
    std::string wrapped = TempPath("sent.tif");
    testing::WriteRawG3(wrapped, 1728, c.sent_rows, std::vector<uint8_t>(data, data + size), false, 2);
    auto sent = LibtiffReadPages(wrapped);
    ASSERT_EQ(sent.size(), 1u);
    int ruled = 0;
    for (int y = 0; y < c.sent_rows; ++y) {
      bool full = std::all_of(sent[0].row(y), sent[0].row(y) + sent[0].stride(), [](uint8_t b) { return b == 0xFF; });
      bool blank = std::all_of(sent[0].row(y), sent[0].row(y) + sent[0].stride(), [](uint8_t b) { return b == 0; });
      EXPECT_TRUE(full || blank) << c.ydpi << " row " << y;
      ruled += full;
    }
    EXPECT_GE(ruled, 1) << c.ydpi;
    EXPECT_LE(ruled, c.sent_rows > c.rows ? 2 : 1) << c.ydpi;
    // The rows handed out as a bitmap stay the file's own.
    FAXBITMAPINFO bmi{};
    ASSERT_EQ(im.bitmap(image, &bmi), 1);
    EXPECT_EQ(bmi.rows, c.rows);
    EXPECT_EQ(im.close(image), 1);
  }
}

TEST(ImportFilter, OtherFilesAreRefusedOrTypedAsNotFax) {
  Import im;
  std::string text = TempPath("page.txt");
  FILE* f = fopen(text.c_str(), "wb");
  fputs("%PDF-1.4 this is not a fax page", f);
  fclose(f);
  uint8_t header[100] = "%PDF-1.4";
  EXPECT_EQ(im.identify(header, 100, nullptr, nullptr), 0);
  HFAXIMAGE image = nullptr;
  EXPECT_EQ(im.open(text.c_str(), &image, nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(image, nullptr);
  EXPECT_EQ(im.open(TempPath("missing.tif").c_str(), &image, nullptr, nullptr, 0, 0), 0);

  // A colour TIFF opens but is not a fax page.
  std::string colour = TempPath("colour.tif");
  TIFF* t = TIFFOpen(colour.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 8);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, 2);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  uint8_t row[24] = {};
  TIFFWriteScanline(t, row, 0, 0);
  TIFFWriteScanline(t, row, 1, 0);
  TIFFClose(t);
  ASSERT_EQ(im.open(colour.c_str(), &image, nullptr, nullptr, 0, 0), 1);
  FAXIMAGEINFO info{};
  ASSERT_EQ(im.info(image, &info), 1);
  EXPECT_EQ(info.type, FAXIMAGE_TYPE_OTHER);
  EXPECT_EQ(im.close(image), 1);
}

}  // namespace
}  // namespace vx::imaging
