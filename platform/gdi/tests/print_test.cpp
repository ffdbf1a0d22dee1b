// Printing: pages printed to a "file:" printer and to a CUPS queue, rasterised again by poppler's
// pdftoppm and compared with the same drawing on a memory DC; the document calls' errors; the
// printer list, the default printer and the page geometry from a CUPS server of the test's own.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/print.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/kernel.h"
#include "platform/spooler/tests/private_cupsd.h"
#include "tools/testmain/vx_test.h"

namespace fs = std::filesystem;

namespace {

// An RGB image as pdftoppm writes it (binary PPM).
struct Raster {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  COLORREF At(int x, int y) const {
    const unsigned char* p = &rgb[((size_t)y * width + x) * 3];
    return RGB(p[0], p[1], p[2]);
  }
};

bool ReadPpm(const std::string& path, Raster* out) {
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  f >> magic >> out->width >> out->height >> maxval;
  f.get();
  if (magic != "P6" || maxval != 255 || out->width <= 0 || out->height <= 0) return false;
  out->rgb.resize((size_t)out->width * out->height * 3);
  f.read((char*)out->rgb.data(), (std::streamsize)out->rgb.size());
  return (size_t)f.gcount() == out->rgb.size();
}

std::string RunCommand(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// Page `page` of a PDF at `dpi`, as pdftoppm sees it; a PNG copy is kept for a person to look at.
Raster Rasterise(const std::string& pdf, int page, int dpi, const std::string& artefact = "") {
  std::string base = vx::test::Root() + "/tmp/raster";
  std::string range = " -f " + std::to_string(page) + " -l " + std::to_string(page);
  RunCommand("pdftoppm -r " + std::to_string(dpi) + range + " -singlefile '" + pdf + "' '" + base + "' 2>&1");
  Raster r;
  EXPECT_TRUE(ReadPpm(base + ".ppm", &r)) << "pdftoppm gave no page " << page << " of " << pdf;
  const char* build = getenv("VX_BUILD_DIR");
  if (!artefact.empty() && build) {
    std::string dir = std::string(build) + "/test-artefacts";
    fs::create_directories(dir);
    RunCommand("pdftoppm -png -r 75" + range + " -singlefile '" + pdf + "' '" + dir + "/" + artefact + "'");
  }
  return r;
}

// The sample page, drawn in device pixels of a 300-dpi page: filled shapes in three colours, a
// thick line, text and a stretched 1-bit bitmap.
void DrawSample(HDC dc) {
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  HPEN thick = CreatePen(PS_SOLID, 12, RGB(0, 128, 0));
  HFONT font = CreateFont(-150, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ old_brush = SelectObject(dc, red);
  HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
  Rectangle(dc, 300, 300, 1200, 700);
  SelectObject(dc, blue);
  Ellipse(dc, 1500, 300, 2100, 900);
  SelectObject(dc, thick);
  MoveToEx(dc, 300, 1000, nullptr);
  LineTo(dc, 2100, 1000);
  HGDIOBJ old_font = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  TextOut(dc, 300, 1200, "Fax 42", 6);
  static const BYTE checker[16] = {0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0};
  HBITMAP bm = CreateBitmap(8, 8, 1, 1, checker);
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old_bm = SelectObject(mem, bm);
  StretchBlt(dc, 300, 2000, 400, 400, mem, 0, 0, 8, 8, SRCCOPY);
  SelectObject(mem, old_bm);
  DeleteDC(mem);
  DeleteObject(bm);
  SelectObject(dc, old_font);
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  DeleteObject(font);
  DeleteObject(thick);
  DeleteObject(blue);
  DeleteObject(red);
}

// The sample drawn on a white 32-bit memory page of the given size: the expected print.
struct ExpectedPage {
  HDC dc;
  HBITMAP bm;
  const uint32_t* pixels;  // top-down 0x00RRGGBB
  int width, height;
  ExpectedPage(int w, int h) : width(w), height(h) {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits;
    bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    pixels = static_cast<const uint32_t*>(bits);
    SelectObject(dc, bm);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
    DrawSample(dc);
  }
  ~ExpectedPage() {
    DeleteDC(dc);
    DeleteObject(bm);
  }
};

// Pixels of `r` that differ from the expected page. pdftoppm smooths an image placed 1:1 on the
// page a little (an edge pixel may take up to two thirds of its neighbour's colour), so a pixel
// matches when each channel lies within the range of the expected 3x3 neighbourhood around it:
// a shape moved by two pixels, or drawn in another colour, still fails.
int Differences(const Raster& r, const ExpectedPage& expected) {
  auto at = [&](int x, int y) -> COLORREF {
    if (x < 0 || y < 0 || x >= expected.width || y >= expected.height) return CLR_INVALID;
    uint32_t p = expected.pixels[(size_t)y * expected.width + x];
    return RGB(p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF);
  };
  int bad = 0;
  RECT box{r.width, r.height, -1, -1};
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) {
      COLORREF a = r.At(x, y);
      if (a == at(x, y)) continue;
      int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          COLORREF e = at(x + dx, y + dy);
          if (e == CLR_INVALID) continue;
          int ch[3] = {GetRValue(e), GetGValue(e), GetBValue(e)};
          for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], ch[i]), hi[i] = std::max(hi[i], ch[i]);
        }
      int got[3] = {GetRValue(a), GetGValue(a), GetBValue(a)};
      bool inside = true;
      for (int i = 0; i < 3; ++i) inside = inside && got[i] >= lo[i] - 4 && got[i] <= hi[i] + 4;
      if (!inside) {
        ++bad;
        box = RECT{std::min(box.left, (LONG)x), std::min(box.top, (LONG)y), std::max(box.right, (LONG)x),
                   std::max(box.bottom, (LONG)y)};
      }
    }
  if (bad)
    ADD_FAILURE() << bad << " pixels differ within " << box.left << "," << box.top << " - " << box.right
                  << "," << box.bottom;
  return bad;
}

// Prints the sample on page 1 and a small black square alone on page 2.
void PrintSampleDocument(HDC dc, const char* output = nullptr) {
  DOCINFOA doc{sizeof(DOCINFOA), "Sample fax", output, nullptr, 0};
  ASSERT_GT(StartDoc(dc, &doc), 0);
  ASSERT_GT(StartPage(dc), 0);
  DrawSample(dc);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(StartPage(dc), 0);
  PatBlt(dc, 100, 100, 50, 50, BLACKNESS);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
}

void ExpectSampleDocument(const std::string& pdf, const std::string& artefact) {
  std::string info = RunCommand("pdfinfo '" + pdf + "'");
  EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Sample fax"), std::string::npos) << info;

  Raster page1 = Rasterise(pdf, 1, 300, artefact);
  ASSERT_EQ(page1.width, 2480);  // A4 at 300 dpi
  ASSERT_EQ(page1.height, 3508);
  ExpectedPage expected(page1.width, page1.height);
  EXPECT_EQ(Differences(page1, expected), 0);
  // Where things were drawn, independently of the expected page.
  EXPECT_EQ(page1.At(750, 500), RGB(255, 0, 0));
  EXPECT_EQ(page1.At(1800, 600), RGB(0, 0, 255));
  EXPECT_EQ(page1.At(1200, 1000), RGB(0, 128, 0));
  EXPECT_EQ(page1.At(1200, 500), RGB(255, 255, 255));
  EXPECT_EQ(page1.At(320, 2020), RGB(255, 255, 255));  // the checker's first square
  EXPECT_EQ(page1.At(370, 2020), RGB(0, 0, 0));
  int text_ink = 0;
  for (int y = 1200; y < 1400; ++y)
    for (int x = 300; x < 900; ++x) text_ink += page1.At(x, y) == RGB(0, 0, 0);
  EXPECT_GT(text_ink, 5000);

  // Page 2 starts white: nothing of page 1 carries over.
  Raster page2 = Rasterise(pdf, 2, 300);
  ASSERT_EQ(page2.width, 2480);
  int ink = 0;
  for (int y = 0; y < page2.height; ++y)
    for (int x = 0; x < page2.width; ++x) ink += GetRValue(page2.At(x, y)) < 128;
  EXPECT_EQ(ink, 50 * 50);
  EXPECT_LT(GetRValue(page2.At(100, 100)), 128);
  EXPECT_LT(GetRValue(page2.At(149, 149)), 128);
}

void ExpectCaps(HDC dc, std::initializer_list<std::pair<int, int>> caps) {
  for (auto [index, value] : caps) EXPECT_EQ(GetDeviceCaps(dc, index), value) << "GetDeviceCaps " << index;
}

// Tests that must not reach the machine's own CUPS point libcups at a socket nobody serves.
void NoCupsServer() { setenv("CUPS_SERVER", (vx::test::Root() + "/run/no-cups.sock").c_str(), 1); }

TEST(PrintToFile, PagesRasteriseAsDrawn) {
  NoCupsServer();
  std::string pdf = vx::test::Root() + "/user/out.pdf";
  HDC dc = CreateDC(nullptr, ("file:" + pdf).c_str(), nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  // A4 at 300 dpi without margins.
  ExpectCaps(dc, {{TECHNOLOGY, DT_RASPRINTER}, {LOGPIXELSX, 300}, {LOGPIXELSY, 300}, {PHYSICALWIDTH, 2480},
                  {PHYSICALHEIGHT, 3508}, {HORZRES, 2480}, {VERTRES, 3508}, {PHYSICALOFFSETX, 0},
                  {PHYSICALOFFSETY, 0}, {HORZSIZE, 210}, {VERTSIZE, 297}});
  PrintSampleDocument(dc);
  DeleteDC(dc);
  ExpectSampleDocument(pdf, "print_file_page1");
}

TEST(PrintToFile, DocumentCallsOutOfOrderFail) {
  NoCupsServer();
  std::string pdf = vx::test::Root() + "/user/order.pdf";
  HDC dc = CreateDC(nullptr, ("file://" + pdf).c_str(), nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOA doc{sizeof(DOCINFOA), "Order", nullptr, nullptr, 0};
  EXPECT_EQ(StartPage(dc), SP_ERROR);
  EXPECT_EQ(EndPage(dc), SP_ERROR);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  EXPECT_EQ(AbortDoc(dc), SP_ERROR);
  ASSERT_GT(StartDoc(dc, &doc), 0);
  EXPECT_EQ(StartDoc(dc, &doc), SP_ERROR);
  EXPECT_EQ(EndPage(dc), SP_ERROR);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_EQ(StartPage(dc), SP_ERROR);
  PatBlt(dc, 0, 0, 300, 300, BLACKNESS);
  // Ending the document with a page open prints that page.
  EXPECT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  EXPECT_EQ(Rasterise(pdf, 1, 10).At(5, 5), RGB(0, 0, 0));

  // The document calls on a DC that is no printer.
  HDC mem = CreateCompatibleDC(nullptr);
  EXPECT_EQ(StartDoc(mem, &doc), SP_ERROR);
  EXPECT_EQ(StartPage(mem), SP_ERROR);
  DeleteDC(mem);
}

// An aborted document, or one whose DC goes away, leaves the older file as it was and no
// partial file beside it.
TEST(PrintToFile, AbandonedDocumentsLeaveTheOldFile) {
  NoCupsServer();
  std::string dir = vx::test::Root() + "/user/abandon";
  fs::create_directories(dir);
  std::string pdf = dir + "/doc.pdf";
  std::ofstream(pdf) << "older";
  for (bool abort : {true, false}) {
    HDC dc = CreateDC(nullptr, ("file:" + pdf).c_str(), nullptr, nullptr);
    DOCINFOA doc{sizeof(DOCINFOA), "Abandoned", nullptr, nullptr, 0};
    ASSERT_GT(StartDoc(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    if (abort) {
      EXPECT_GT(AbortDoc(dc), 0);
      EXPECT_EQ(EndDoc(dc), SP_ERROR);
    }
    DeleteDC(dc);
    std::ifstream f(pdf);
    std::string content((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(content, "older") << (abort ? "AbortDoc" : "DeleteDC");
    int files = 0;
    for (auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
  }
}

// Wide names keep their non-ASCII characters: the printer's path and DOCINFO's output file.
TEST(PrintToFile, WideNamesReachTheFiles) {
  NoCupsServer();
  std::string dir = vx::test::Root() + "/user";
  std::u16string printer = u"file:" + std::u16string(dir.begin(), dir.end()) + u"/f\u00e4x.pdf";
  HDC dc = CreateDCW(nullptr, (LPCWSTR)printer.c_str(), nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  std::u16string output = std::u16string(dir.begin(), dir.end()) + u"/\u00fcber.pdf";
  for (LPCWSTR out : {(LPCWSTR) nullptr, (LPCWSTR)output.c_str()}) {
    DOCINFOW doc{sizeof(DOCINFOW), (LPCWSTR)u"Wide", out, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
  }
  DeleteDC(dc);
  EXPECT_TRUE(fs::exists(dir + "/f\xc3\xa4x.pdf"));
  EXPECT_TRUE(fs::exists(dir + "/\xc3\xbc" "ber.pdf"));
}

TEST(PrintToFile, UnknownPrintersAndBadNames) {
  NoCupsServer();
  for (const char* name : {"no such queue", "file:", "file://"}) {
    SetLastError(0);
    EXPECT_EQ(CreateDC(nullptr, name, nullptr, nullptr), nullptr) << name;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PRINTER_NAME) << name;
  }
  // A folder that cannot hold the document: StartDoc fails, nothing is left behind.
  HDC dc = CreateDC(nullptr, "file:/nonexistent-folder/x.pdf", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOA doc{sizeof(DOCINFOA), "Nowhere", nullptr, nullptr, 0};
  EXPECT_EQ(StartDoc(dc, &doc), SP_ERROR);
  DeleteDC(dc);
  // Without a CUPS server there are no queues and no default.
  DWORD needed = 1, returned = 1;
  EXPECT_TRUE(EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned));
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(returned, 0u);
  char name[64];
  DWORD size = sizeof name;
  EXPECT_FALSE(GetDefaultPrinterA(name, &size));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

// A CUPS server of the test's own in a private server root, listening on a local socket only, with
// two queues: "testq", the default, a generic PDF printer (Letter paper with margins, 600 dpi) that
// writes its jobs to a file, and "other", a raw queue.
class CupsServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/sbin/cupsd", X_OK) != 0) GTEST_SKIP() << "cupsd is not installed (cups-daemon)";
    dir_ = vx::test::Root() + "/cups";
    const char* ppd = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";
    if (access(ppd, R_OK) != 0) GTEST_SKIP() << "the generic PDF printer's PPD is missing (cups-filters)";
    for (const char* sub : {"", "/spool", "/tmp", "/cache", "/state", "/out", "/ppd"}) {
      fs::create_directories(dir_ + sub);
      chmod((dir_ + sub).c_str(), 0777);  // the scheduler writes jobs as its own user
    }
    for (fs::path p = dir_; p != p.root_path(); p = p.parent_path()) chmod(p.c_str(), 0755);
    fs::copy_file(ppd, dir_ + "/ppd/testq.ppd", fs::copy_options::overwrite_existing);
    socket_ = dir_ + "/cups.sock";
    std::ofstream(dir_ + "/cupsd.conf")
        << "Listen " << socket_ << "\nBrowsing No\nDefaultAuthType None\nDefaultPaperSize Letter\n"
        << "WebInterface No\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    std::ofstream(dir_ + "/cups-files.conf")
        << "ServerRoot " << dir_ << "\nRequestRoot " << dir_ << "/spool\nTempDir " << dir_
        << "/tmp\nCacheDir " << dir_ << "/cache\nStateDir " << dir_ << "/state\nErrorLog " << dir_
        << "/error_log\nAccessLog " << dir_ << "/access_log\nPageLog " << dir_
        << "/page_log\nFileDevice Yes\n";
    std::ofstream(dir_ + "/printers.conf")
        << "<DefaultPrinter testq>\nInfo Test queue\nLocation Lab\nDeviceURI file://" << dir_
        << "/out/testq.pdf\nState Idle\nAccepting Yes\n</DefaultPrinter>\n"
        << "<Printer other>\nDeviceURI file:///dev/null\nState Idle\nAccepting Yes\n</Printer>\n";
    pid_ = fork();
    if (pid_ == 0) {
      execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (dir_ + "/cupsd.conf").c_str(), "-s",
            (dir_ + "/cups-files.conf").c_str(), (char*)nullptr);
      _exit(127);
    }
    setenv("CUPS_SERVER", socket_.c_str(), 1);
    if (!vx::spooler::testing::WaitUntilAccepting(socket_, 10000))
      GTEST_SKIP() << "cupsd did not start in a private root; see " << dir_;
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  std::string dir_, socket_;
  pid_t pid_ = -1;
};

TEST_F(CupsServer, ListsQueuesAndTheDefault) {
  DWORD needed = 0, returned = 0;
  EXPECT_FALSE(EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  ASSERT_GT(needed, 2 * sizeof(PRINTER_INFO_2A));
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 2, buf.data(), needed, &needed, &returned));
  ASSERT_EQ(returned, 2u);
  auto* info = (PRINTER_INFO_2A*)buf.data();
  std::vector<std::string> names{info[0].pPrinterName, info[1].pPrinterName};
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"other", "testq"}));
  for (DWORD i = 0; i < returned; ++i) {
    bool test = std::string(info[i].pPrinterName) == "testq";
    EXPECT_EQ((info[i].Attributes & PRINTER_ATTRIBUTE_DEFAULT) != 0, test);
    if (test) {
      EXPECT_STREQ(info[i].pLocation, "Lab");
    }
  }

  ASSERT_TRUE(EnumPrinters(PRINTER_ENUM_DEFAULT, nullptr, 4, buf.data(), (DWORD)buf.size(), &needed,
                           &returned));
  ASSERT_EQ(returned, 1u);
  EXPECT_STREQ(((PRINTER_INFO_4A*)buf.data())->pPrinterName, "testq");
  EXPECT_FALSE(EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 3, buf.data(), (DWORD)buf.size(), &needed,
                            &returned));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_LEVEL);

  char name[16];
  DWORD size = 3;
  EXPECT_FALSE(GetDefaultPrinterA(name, &size));
  EXPECT_EQ(size, 6u);
  size = sizeof name;
  ASSERT_TRUE(GetDefaultPrinterA(name, &size));
  EXPECT_STREQ(name, "testq");
}

TEST_F(CupsServer, QueueGeometryAndJobs) {
  HDC dc = CreateDC(nullptr, "testq", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  // The queue's Letter paper, its margins (18 points left and right, 36 top and bottom) and its
  // resolution, as the server tells them.
  ExpectCaps(dc, {{LOGPIXELSX, 600}, {LOGPIXELSY, 600}, {PHYSICALWIDTH, 5100}, {PHYSICALHEIGHT, 6600},
                  {PHYSICALOFFSETX, 150}, {PHYSICALOFFSETY, 300}, {HORZRES, 4800}, {VERTRES, 6000}});

  DOCINFOA doc{sizeof(DOCINFOA), "Queued", nullptr, nullptr, 0};
  int job = StartDoc(dc, &doc);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(dc), 0);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT r{300, 300, 900, 900};
  FillRect(dc, &r, red);
  DeleteObject(red);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);

  // The scheduler runs the job's filters and writes the result in its own time.
  std::string out = dir_ + "/out/testq.pdf";
  for (int i = 0; i < 600 && RunCommand("pdfinfo '" + out + "' 2>/dev/null").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // At 300 dpi: the rectangle (300..900 device pixels at 600 dpi) lies behind the margins.
  Raster page = Rasterise(out, 1, 300, "print_cups_page1");
  ASSERT_EQ(page.width, 2550);
  EXPECT_EQ(page.At(75 + 152, 150 + 152), RGB(255, 0, 0));
  EXPECT_EQ(page.At(75 + 448, 150 + 448), RGB(255, 0, 0));
  EXPECT_EQ(page.At(75 + 146, 150 + 300), RGB(255, 255, 255));
  EXPECT_EQ(page.At(75 + 454, 150 + 300), RGB(255, 255, 255));
  EXPECT_EQ(page.At(75 + 300, 150 + 146), RGB(255, 255, 255));
}

}  // namespace
