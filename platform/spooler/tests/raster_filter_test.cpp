// The fax filter fed by Ghostscript's CUPS raster device, read back by the monitor's own stream
// parser, and compared with Ghostscript's plain 200-dpi bitmap of the same PostScript job; and the
// filter given a PDF, which it rasterises itself, against CUPS's own PDF rasteriser.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sarvlib/TextPages.h"
#include "platform/spooler/cups/pdf_rasteriser.h"
#include "platform/spooler/cups/raster_to_stream.h"
#include "platform/spooler/tests/bitmap_compare.h"
#include "portmonitor/PageImageSink.h"
#include "portmonitor/RasterStreamParser.h"
#include "tools/testmain/vx_test.h"

namespace vx::spooler {
namespace {

// Letter pages: a black bar; then a red box beside a small black square.
constexpr char kJob[] = R"(%!PS
<< /PageSize [612 792] >> setpagedevice
0 setgray 72 72 144 72 rectfill showpage
1 0 0 setrgbcolor 300 500 100 50 rectfill 0 setgray 100 600 20 20 rectfill showpage
)";

std::string Temp(const std::string& name) { return vx::test::Root() + "/tmp/" + name; }

int Shell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Ghostscript renders the job: to CUPS raster with `options`, or to 1-bit PBM pages.
std::string GhostscriptRaster(const std::string& options, const std::string& name) {
  const std::string ps = Temp("job.ps"), out = Temp(name);
  std::ofstream(ps) << kJob;
  EXPECT_EQ(Shell("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=cups " + options + " -sOutputFile=" + out + " " + ps +
                " 2>/dev/null"),
            0);
  return out;
}

// The pages the monitor's parser makes of a stream.
class KeepPages : public peltrane::PageImageSink {
 public:
  BOOL WritePage(const BITMAPINFOHEADER& header, BYTE* pixels) override {
    const size_t stride = ((size_t(header.biWidth) * header.biBitCount + 7) / 8 + 3) & ~size_t(3);
    pages.push_back({header, std::vector<BYTE>(pixels, pixels + stride * size_t(header.biHeight)), stride});
    return TRUE;
  }
  struct Page {
    BITMAPINFOHEADER header;
    std::vector<BYTE> pixels;  // bottom-up
    size_t stride;
    const BYTE* Row(int y) const { return pixels.data() + (size_t(header.biHeight) - 1 - size_t(y)) * stride; }
    bool Ink(int x, int y) const { return (Row(y)[x / 8] >> (7 - x % 8)) & 1; }
  };
  std::vector<Page> pages;
};

FilterOutcome Filter(const std::string& raster, std::string& stream) {
  std::ifstream in(raster, std::ios::binary);
  auto read = [&](uint8_t* buffer, size_t size) -> long {
    in.read(reinterpret_cast<char*>(buffer), std::streamsize(size));
    return long(in.gcount());
  };
  stream.clear();
  auto write = [&](const uint8_t* data, size_t size) {
    stream.append(reinterpret_cast<const char*>(data), size);
    return true;
  };
  return RasterToStream(read, write);
}

std::vector<KeepPages::Page> Parse(const std::string& stream) {
  KeepPages sink;
  peltrane::RasterStreamParser parser(&sink);
  DWORD consumed = 0;
  EXPECT_TRUE(parser.Feed(reinterpret_cast<const BYTE*>(stream.data()), DWORD(stream.size()), &consumed))
      << parser.error();
  EXPECT_TRUE(parser.EndOfInput()) << parser.error();
  return sink.pages;
}

TEST(RasterFilter, MonoRasterAtAnyResolutionBecomesTheSameFaxPages) {
  const std::string ps = Temp("job.ps");
  GhostscriptRaster("-r200", "unused.ras");
  ASSERT_EQ(Shell("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pbmraw -r200 -sOutputFile=" + Temp("page%d.pbm") + " " + ps), 0);
  const testing::Bitmap oracle[2] = {testing::ReadPbm(Temp("page1.pbm")), testing::ReadPbm(Temp("page2.pbm"))};
  ASSERT_EQ(oracle[0].width, 1700);
  ASSERT_EQ(oracle[0].height, 2200);

  struct Case {
    const char* options;
    double tolerance;  // share of the inked blocks that may differ (a resampled edge)
  } cases[] = {
      {"-r200 -dcupsColorSpace=3 -dcupsBitsPerColor=1", 0.0},
      {"-r200 -dcupsColorSpace=0 -dcupsBitsPerColor=1", 0.0},  // ones are white
      {"-r300 -dcupsColorSpace=3 -dcupsBitsPerColor=1", 0.03},
      {"-r100 -dcupsColorSpace=3 -dcupsBitsPerColor=1", 0.06},  // each raster row makes two fax rows
      {"-r200 -dcupsColorSpace=0 -dcupsBitsPerColor=8", 0.03},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    std::string stream;
    FilterOutcome out = Filter(GhostscriptRaster(c.options, "mono.ras"), stream);
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(out.pages, 2);
    EXPECT_EQ(stream.compare(0, 13, "STDOCLTPPORTB"), 0);
    auto pages = Parse(stream);
    ASSERT_EQ(pages.size(), 2u);
    for (int p = 0; p < 2; ++p) {
      EXPECT_EQ(pages[p].header.biBitCount, 1);
      ASSERT_EQ(pages[p].header.biWidth, 1700);
      ASSERT_EQ(pages[p].header.biHeight, 2200);
      auto [differ, inked] =
          testing::CompareBlocks([&](int x, int y) { return pages[p].Ink(x, y); }, oracle[p]);
      EXPECT_GT(inked, 100) << "page " << p;
      EXPECT_LE(differ, long(inked * c.tolerance)) << "page " << p << ": " << differ << " of " << inked;
    }
    // The bar's corner: 72 pt from the left and 72 + 72 pt above the bottom.
    EXPECT_TRUE(pages[0].Ink(201, 2200 - 399));
    EXPECT_FALSE(pages[0].Ink(195, 2200 - 399));
  }
}

TEST(RasterFilter, RgbRasterBecomesColourPages) {
  for (const char* resolution : {"-r200", "-r100"}) {
    SCOPED_TRACE(resolution);
    std::string stream;
    FilterOutcome out = Filter(
        GhostscriptRaster(std::string(resolution) + " -dcupsColorSpace=1 -dcupsBitsPerColor=8", "rgb.ras"), stream);
    ASSERT_TRUE(out.ok) << out.error;
    auto pages = Parse(stream);
    ASSERT_EQ(pages.size(), 2u);
    const auto& page = pages[1];
    ASSERT_EQ(page.header.biBitCount, 24);
    // The red box's middle (350 pt, 525 pt up) is red; the paper is white. The page keeps blue,
    // green, red, as a bitmap does.
    const BYTE* red = page.Row(int((792 - 525) * 200 / 72)) + size_t(350 * 200 / 72) * 3;
    EXPECT_EQ(red[0], 0);
    EXPECT_EQ(red[1], 0);
    EXPECT_EQ(red[2], 255);
    const BYTE* paper = page.Row(10) + 10 * 3;
    EXPECT_EQ(paper[0] & paper[1] & paper[2], 255);
  }
}

TEST(RasterFilter, RastersItCannotServeAreRefused) {
  const std::string good = GhostscriptRaster("-r200 -dcupsColorSpace=3 -dcupsBitsPerColor=1", "good.ras");
  const std::string cut = Temp("cut.ras"), garbage = Temp("garbage.ras"), empty = Temp("empty.ras");
  {
    std::ofstream(empty, std::ios::binary) << "RaS2";  // a raster's sync word and no page
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::ofstream(garbage, std::ios::binary) << "%PDF-1.4 not a raster";
  }
  std::ofstream(Temp("job.ps")) << kJob;
  const std::string a5 = Temp("a5.ras");
  ASSERT_EQ(Shell("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=cups -r200 -dcupsColorSpace=3 -dcupsBitsPerColor=1 "
                "-dDEVICEWIDTHPOINTS=420 -dDEVICEHEIGHTPOINTS=595 -dFIXEDMEDIA -sOutputFile=" + a5 + " " +
                Temp("job.ps") + " 2>/dev/null"),
            0);
  struct Case {
    std::string path;
    std::string error;
    bool opened;  // the raster opened: the stream began, and breaks off without its end
  } cases[] = {
      {cut, "the document broke off inside page 1", true},
      {garbage, "handed the document over in a form the fax printer does not read", false},
      {a5, "page 1 is not of Letter, A4 or Legal size", true},
      {empty, "the document has no pages", true},
  };
  for (const Case& c : cases) {
    std::string stream;
    FilterOutcome out = Filter(c.path, stream);
    EXPECT_FALSE(out.ok) << c.path;
    EXPECT_NE(out.error.find(c.error), std::string::npos) << out.error;
    EXPECT_EQ(stream.rfind("STDOC", 0) == 0, c.opened) << c.path;
    EXPECT_EQ(stream.find("ENDJB"), std::string::npos) << c.path;
  }
  // The program says so in its exit status, for CUPS to stop the job.
  EXPECT_NE(Shell(vx::test::ProgramPath("peltrane-filter") + " 1 u t 1 '' " + garbage + " > /dev/null 2>&1"), 0);
  EXPECT_EQ(Shell(vx::test::ProgramPath("peltrane-filter") + " 1 u t 1 '' < " + good + " > " + Temp("out.stream") +
                  " 2>/dev/null"),
            0);
  EXPECT_GT(std::filesystem::file_size(Temp("out.stream")), 100u);
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The queue's PPD as CUPS hands it to the filters (the filter's own path does not matter here).
std::string QueuePpd() { return "PPD=" + vx::test::SourcePath("tools/faxqueue/VendrixFax.ppd") + " "; }

// Given the PDF that CUPS's PDF filter prepares, the filter rasterises it itself. CUPS's own PDF
// rasteriser followed by the filter is the oracle: the two must make the same stream, for the
// queue's defaults and for its other page sizes and colour model.
TEST(PdfFilter, APdfBecomesTheStreamCupsOwnRasteriserMakesOfIt) {
  std::ofstream(Temp("job.ps")) << kJob;
  const std::string pdf = Temp("job.pdf");
  ASSERT_EQ(Shell("ps2pdf " + Temp("job.ps") + " " + pdf), 0);
  const std::string filter = vx::test::ProgramPath("peltrane-filter");
  // "print-color-mode" is how CUPS asks for the colour model on every job.
  for (const char* options : {"print-color-mode=monochrome", "PageSize=A4", "PageSize=Legal ColorModel=RGB"}) {
    SCOPED_TRACE(options);
    const std::string args = std::string(" 1 user title 1 '") + options + "'";
    ASSERT_EQ(Shell(QueuePpd() + filter + args + " < " + pdf + " > " + Temp("ours.stream") + " 2>" + Temp("ours.log")), 0)
        << Slurp(Temp("ours.log"));
    ASSERT_EQ(Shell(QueuePpd() + "CONTENT_TYPE=application/pdf FINAL_CONTENT_TYPE=application/vnd.cups-raster "
                    "/usr/lib/cups/filter/gstoraster" + args + " " + pdf + " 2>/dev/null | " + QueuePpd() + filter +
                    args + " > " + Temp("theirs.stream") + " 2>/dev/null"),
              0);
    const std::string ours = Slurp(Temp("ours.stream")), theirs = Slurp(Temp("theirs.stream"));
    EXPECT_EQ(Parse(ours).size(), 2u);
    EXPECT_TRUE(ours == theirs) << ours.size() << " bytes, CUPS's rasteriser's " << theirs.size();
    EXPECT_NE(Slurp(Temp("ours.log")).find("DEBUG: 2 fax pages"), std::string::npos);
  }
  // Given the file to read, as the first filter of a job is, it reads it in place.
  ASSERT_EQ(Shell(QueuePpd() + filter + " 1 user title 1 '' " + pdf + " > " + Temp("named.stream") + " 2>/dev/null"), 0);
  EXPECT_EQ(Parse(Slurp(Temp("named.stream"))).size(), 2u);
}

// A document Ghostscript cannot read fails the job with the cause, and sends no page: Ghostscript
// itself ends well on it, having rendered nothing.
TEST(PdfFilter, APdfThatCannotBeRenderedFailsTheJob) {
  std::ofstream(Temp("job.ps")) << kJob;
  ASSERT_EQ(Shell("ps2pdf " + Temp("job.ps") + " " + Temp("whole.pdf")), 0);
  const std::string whole = Slurp(Temp("whole.pdf"));
  // Ghostscript mends a PDF cut anywhere past its first objects: this one keeps its header alone.
  std::ofstream(Temp("cut.pdf"), std::ios::binary) << whole.substr(0, 64);
  std::ofstream(Temp("junk.pdf"), std::ios::binary) << "%PDF-1.4\nnot a document\n";
  for (const char* name : {"cut.pdf", "junk.pdf"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Shell(QueuePpd() + "TMPDIR=" + Temp("") + " " + vx::test::ProgramPath("peltrane-filter") +
                    " 1 u t 1 '' < " + Temp(name) + " > " + Temp("out.stream") + " 2>" + Temp("out.log")),
              1);
    EXPECT_NE(Slurp(Temp("out.log")).find("ERROR: The fax pages could not be made: Ghostscript could not draw the "
                                          "document's pages.\n"),
              std::string::npos)
        << Slurp(Temp("out.log"));
    EXPECT_EQ(Slurp(Temp("out.stream")).find("ENDJB"), std::string::npos);
  }
  // The copy of the document made for Ghostscript is gone.
  for (const auto& entry : std::filesystem::directory_iterator(Temp("")))
    EXPECT_NE(entry.path().filename().string().rfind("peltrane-", 0), 0u) << entry.path();
  // Without the queue's PPD there is nothing to rasterise for.
  EXPECT_EQ(Shell("PPD= " + vx::test::ProgramPath("peltrane-filter") + " 1 u t 1 '' < " + Temp("whole.pdf") +
                  " > /dev/null 2>" + Temp("out.log")),
            1);
  EXPECT_NE(Slurp(Temp("out.log")).find("ERROR: The fax pages could not be made: the fax printer has no settings file"),
            std::string::npos);
}

// A plain text goes to the filter as it is, and is drawn there as the wizard draws an attached text
// file: on pages of the job's paper size, with the system's fonts for every character in it.
TEST(TextFilter, APlainTextIsDrawnAsTheWizardDrawsItOnThePaperOfTheJob) {
  const std::string text = "Grüße aus München\n日本語のファクス送信テスト\n\fZweite Seite\n";
  std::ofstream(Temp("letter.txt")) << text;
  const std::string filter = vx::test::ProgramPath("peltrane-filter");
  struct Case {
    const char* options;
    const char* token;
    int width, height;
  } cases[] = {{"", "LTP", 1700, 2200}, {"PageSize=A4", "A4P", 1654, 2338}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    ASSERT_EQ(Shell(QueuePpd() + "CONTENT_TYPE=text/plain " + filter + " 1 user title 1 '" + c.options + "' < " +
                    Temp("letter.txt") + " > " + Temp("text.stream") + " 2>" + Temp("text.log")),
              0)
        << Slurp(Temp("text.log"));
    const std::string stream = Slurp(Temp("text.stream")), log = Slurp(Temp("text.log"));
    EXPECT_EQ(stream.compare(0, 8, std::string("STDOC") + c.token), 0);
    const auto pages = Parse(stream);
    ASSERT_EQ(pages.size(), 2u);
    std::vector<imaging::BilevelPage> drawn;
    ASSERT_TRUE(sarvlib::DrawTextPages(text, {c.width, c.height, 200, 200}, [&](imaging::BilevelPage&& page) {
      drawn.push_back(std::move(page));
      return true;
    }));
    ASSERT_EQ(drawn.size(), 2u);
    for (size_t p = 0; p < 2; ++p) {
      ASSERT_EQ(pages[p].header.biWidth, c.width);
      ASSERT_EQ(pages[p].header.biHeight, c.height);
      // Row for row what the wizard's drawing holds (the bits past the width are paper).
      const size_t bytes = drawn[p].stride();
      const uint8_t last = uint8_t(0xFF00 >> (c.width % 8 ? c.width % 8 : 8));
      long ink = 0, rows_differing = 0;
      for (int y = 0; y < c.height; ++y) {
        std::vector<uint8_t> ours(pages[p].Row(y), pages[p].Row(y) + bytes);
        const uint8_t* wizard = drawn[p].rows.data() + size_t(y) * bytes;
        ours.back() &= last;
        rows_differing += std::memcmp(ours.data(), wizard, bytes) != 0;
        for (uint8_t b : ours) ink += __builtin_popcount(b);
      }
      EXPECT_GT(ink, 1000) << "page " << p;
      EXPECT_EQ(rows_differing, 0) << "page " << p;
    }
    // What was made goes to the log; the status line is left to the backend.
    EXPECT_NE(log.find("DEBUG: 2 fax pages\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("INFO:"), std::string::npos) << log;
  }
  // A text CUPS made into a PDF first is still rasterised as the PDF it now is.
  std::ofstream(Temp("job.ps")) << kJob;
  ASSERT_EQ(Shell("ps2pdf " + Temp("job.ps") + " " + Temp("job.pdf")), 0);
  ASSERT_EQ(Shell(QueuePpd() + "CONTENT_TYPE=text/plain " + filter + " 1 u t 1 '' < " + Temp("job.pdf") + " > " +
                  Temp("pdf.stream") + " 2>/dev/null"),
            0);
  EXPECT_EQ(Parse(Slurp(Temp("pdf.stream"))).size(), 2u);
}

// A backend that stops reading says why itself: the filter puts no words of its own over that on
// the queue's status line, and still fails the job.
TEST(TextFilter, AReaderThatStopsIsLeftToSayWhy) {
  std::ofstream(Temp("short.txt")) << "hello\n";
  int gone[2];
  ASSERT_EQ(pipe(gone), 0);
  close(gone[0]);
  const pid_t child = fork();
  if (child == 0) {
    dup2(open(Temp("short.txt").c_str(), O_RDONLY), 0);
    dup2(gone[1], 1);
    dup2(open(Temp("stop.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    setenv("PPD", vx::test::SourcePath("tools/faxqueue/VendrixFax.ppd").c_str(), 1);
    setenv("CONTENT_TYPE", "text/plain", 1);
    const std::string filter = vx::test::ProgramPath("peltrane-filter");
    execl(filter.c_str(), "peltrane-filter", "1", "u", "t", "1", "", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(gone[1]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  const std::string log = Slurp(Temp("stop.log"));
  EXPECT_EQ(log.find("ERROR:"), std::string::npos) << log;
  EXPECT_NE(log.find("DEBUG: the fax port stopped taking the pages"), std::string::npos) << log;
}

// Is a process running whose command line holds `text`?
bool ProcessWith(const std::string& text) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string line = Slurp(entry.path().string() + "/cmdline");
    std::replace(line.begin(), line.end(), '\0', ' ');
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

template <typename Condition>
bool WaitFor(Condition condition, int ms) {
  for (int waited = 0; waited < ms; waited += 20) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

// CUPS cancels a job by sending its filters SIGTERM. Ghostscript, started while the document was
// still coming in, goes with the filter, and so does the document's copy.
TEST(PdfFilter, ACancelledJobLeavesNoGhostscriptAndNoCopyBehind) {
  const std::string spool = Temp("cancel");
  std::filesystem::create_directories(spool);
  const std::string filter = vx::test::ProgramPath("peltrane-filter"),
                    ppd = vx::test::SourcePath("tools/faxqueue/VendrixFax.ppd");
  int document[2];
  ASSERT_EQ(pipe(document), 0);
  const pid_t child = fork();
  if (child == 0) {
    dup2(document[0], 0);
    close(document[1]);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    setenv("PPD", ppd.c_str(), 1);
    setenv("TMPDIR", spool.c_str(), 1);
    execl(filter.c_str(), "peltrane-filter", "1", "u", "t", "1", "", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(document[0]);
  // The document begins, and the rest is slow to come.
  ASSERT_EQ(write(document[1], "%PDF-1.4\n", 9), 9);
  const std::string renderer = "--permit-file-read=" + spool + "/peltrane-";
  EXPECT_TRUE(WaitFor([&] { return ProcessWith(renderer); }, 20000)) << "Ghostscript did not start";
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  close(document[1]);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_TRUE(WaitFor([&] { return !ProcessWith(renderer); }, 10000)) << "Ghostscript outlived the job";
  EXPECT_TRUE(std::filesystem::is_empty(spool)) << "the document's copy is left behind";
}

// CUPS's PDF filter hands its PDF over only as it ends: a job CUPS names as anything but text or
// raster has Ghostscript started before its first byte. When the job comes as raster after all,
// Ghostscript and the document's copy go and the raster is made into the stream as ever.
TEST(PdfFilter, GhostscriptStartsBeforeThePdfComesAndGoesWhenRasterCame) {
  const std::string spool = Temp("early");
  std::filesystem::create_directories(spool);
  std::ofstream(Temp("job.ps")) << kJob;
  ASSERT_EQ(Shell("ps2pdf " + Temp("job.ps") + " " + Temp("job.pdf")), 0);
  const std::string raster = GhostscriptRaster("-r200 -dcupsColorSpace=3 -dcupsBitsPerColor=1", "early.ras");
  const std::string filter = vx::test::ProgramPath("peltrane-filter"),
                    ppd = vx::test::SourcePath("tools/faxqueue/VendrixFax.ppd");
  const std::string renderer = "--permit-file-read=" + spool + "/peltrane-";
  for (const std::string& document : {Temp("job.pdf"), raster}) {
    SCOPED_TRACE(document);
    int pipe_in[2];
    ASSERT_EQ(pipe(pipe_in), 0);
    const std::string out = Temp("early.stream");
    const pid_t child = fork();
    if (child == 0) {
      dup2(pipe_in[0], 0);
      close(pipe_in[1]);
      dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
      dup2(open("/dev/null", O_WRONLY), 2);
      setenv("PPD", ppd.c_str(), 1);
      setenv("TMPDIR", spool.c_str(), 1);
      setenv("CONTENT_TYPE", "application/pdf", 1);
      execl(filter.c_str(), "peltrane-filter", "1", "u", "t", "1", "", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(pipe_in[0]);
    // Not a byte of the document yet.
    EXPECT_TRUE(WaitFor([&] { return ProcessWith(renderer); }, 20000)) << "Ghostscript did not start early";
    const std::string bytes = Slurp(document);
    ASSERT_EQ(write(pipe_in[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(pipe_in[1]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(Parse(Slurp(out)).size(), 2u);
    EXPECT_FALSE(ProcessWith(renderer)) << "Ghostscript outlived the job";
    EXPECT_TRUE(std::filesystem::is_empty(spool)) << "the document's copy is left behind";
  }
}

// Ghostscript gets the filter's environment with huge pages asked of glibc; tunables set already
// are kept, and so is a choice of huge pages made there.
TEST(PdfFilter, GhostscriptAsksForHugePagesAndKeepsTheTunablesSet) {
  struct Case {
    std::vector<const char*> environment;
    std::vector<std::string> expected;
  } cases[] = {
      {{"PPD=/x.ppd", nullptr}, {"PPD=/x.ppd", "GLIBC_TUNABLES=glibc.malloc.hugetlb=1"}},
      {{"GLIBC_TUNABLES=glibc.malloc.arena_max=2", "LANG=C", nullptr},
       {"GLIBC_TUNABLES=glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1", "LANG=C"}},
      {{"GLIBC_TUNABLES=", nullptr}, {"GLIBC_TUNABLES=glibc.malloc.hugetlb=1"}},
      {{"GLIBC_TUNABLES=glibc.malloc.hugetlb=0", nullptr}, {"GLIBC_TUNABLES=glibc.malloc.hugetlb=0"}},
      {{"XGLIBC_TUNABLES=a", nullptr}, {"XGLIBC_TUNABLES=a", "GLIBC_TUNABLES=glibc.malloc.hugetlb=1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(GhostscriptEnvironment(c.environment.data()), c.expected);
}

}  // namespace
}  // namespace vx::spooler
