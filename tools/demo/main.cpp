// faxdemo: the steps of the demonstration (scripts/demo), one sub-command each, so that the script
// can say what a step shows before it runs it. Needs VENDRIX_ROOT (a scratch system root) and the
// module path of a build (VX_MODULE_PATH) for the fax scripts and the import filter.
//
//   faxdemo page OUT.tif                       draw the letter, write it as a G3 fax TIFF
//   faxdemo queue LOG.dbf PAGE.tif NUMBER NAME SUBJECT
//                                              queue a job for it in the fax log
//   faxdemo send LOG.dbf PORT SESSION.log      send the next due job on COM<PORT> (scripted modem)
//   faxdemo png PAGE.tif OUT.png               the fax page as a PNG picture
//   faxdemo pages FAX.tif PREFIX               every page as PREFIX-pageN.png
//   faxdemo cover OUT.pg                       the stock cover page template
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/imaging/png_io.h"
#include "platform/imaging/tiff_pages.h"
#include "tools/demo/demo_job.h"
#include "tools/demo/fax_page.h"
#include "tools/demo/stock_cover.h"

namespace {

using namespace vx;

int Usage() {
  fprintf(stderr,
          "usage: faxdemo page OUT.tif\n"
          "       faxdemo queue LOG.dbf PAGE.tif NUMBER NAME SUBJECT\n"
          "       faxdemo send LOG.dbf PORT SESSION.log\n"
          "       faxdemo png PAGE.tif OUT.png\n"
          "       faxdemo pages FAX.tif PREFIX\n"
          "       faxdemo cover OUT.pg\n");
  return 2;
}

int Fail(const std::string& what, const std::string& error) {
  fprintf(stderr, "faxdemo: %s: %s\n", what.c_str(), error.c_str());
  return 1;
}

int MakePage(const std::string& out) {
  char stamp[32];
  time_t now = time(nullptr);
  strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M", localtime(&now));
  imaging::BilevelPage page;
  std::string error;
  if (!demo::DrawLetter(stamp, &page, &error)) return Fail("drawing the page", error);
  imaging::TiffPageSpec spec;  // Group 3, least significant bit first, 204 x 196 dpi
  if (!imaging::WriteTiffPage(out, page, spec, imaging::TiffWriteMode::Replace, &error))
    return Fail("writing " + out, error);
  size_t ink = 0;
  for (uint8_t b : page.rows) ink += __builtin_popcount(b);
  printf("page %s: %d x %d dots, %.1f%% ink\n", out.c_str(), page.width, page.height,
         100.0 * double(ink) / (double(page.width) * page.height));
  return 0;
}

// Pages `first` to `last` (all when last < 0) of a fax TIFF as PNG pictures named by `name`.
int PagesToPng(const std::string& in, int first, int last, const std::function<std::string(int)>& name) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!imaging::ReadWholeFile(in, bytes, &error)) return Fail("reading " + in, error);
  auto reader = imaging::TiffReader::Open(std::move(bytes), &error);
  if (!reader) return Fail("decoding " + in, error);
  int written = 0;
  for (int i = first; last < 0 || i <= last; ++i) {
    if (!reader->SelectPage(i)) break;
    imaging::BilevelPage page;
    if (!reader->ReadBilevel(page, &error)) return Fail("decoding " + in, error);
    // Fax pages are not square-dotted (204 x 196 dpi); the PNG says so in its dots per metre.
    imaging::PngWriteOptions options;
    options.xppm = int(reader->info().xdpi / 0.0254f + 0.5f);
    options.yppm = int(reader->info().ydpi / 0.0254f + 0.5f);
    const std::string out = name(i);
    if (!imaging::WritePngBilevel(out, page, options, &error)) return Fail("writing " + out, error);
    printf("picture %s: %d x %d\n", out.c_str(), page.width, page.height);
    ++written;
  }
  return written > 0 ? 0 : Fail("decoding " + in, "no page");
}

int PageToPng(const std::string& in, const std::string& out) {
  return PagesToPng(in, 0, 0, [&](int) { return out; });
}

int MakeCover(const std::string& out) {
  std::string error;
  if (!demo::WriteStockCover(out, &error)) return Fail("writing " + out, error);
  printf("cover page template %s\n", out.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (!getenv("VENDRIX_ROOT")) {
    fprintf(stderr, "faxdemo: set VENDRIX_ROOT to a scratch system root\n");
    return 2;
  }
  if (command == "page" && argc == 3) return MakePage(argv[2]);
  if (command == "png" && argc == 4) return PageToPng(argv[2], argv[3]);
  if (command == "pages" && argc == 4) {
    const std::string prefix = argv[3];
    return PagesToPng(argv[2], 0, -1, [&](int i) { return prefix + "-page" + std::to_string(i + 1) + ".png"; });
  }
  if (command == "cover" && argc == 3) return MakeCover(argv[2]);
  if (command == "queue" && argc == 7) return demo::QueueJob(argv[2], {argv[3], argv[4], argv[5], argv[6]});
  if (command == "send" && argc == 5) {
    int port = atoi(argv[3]);
    if (port < 1) return Usage();
    return demo::SendNextJob(argv[2], port, argv[4]);
  }
  return Usage();
}
