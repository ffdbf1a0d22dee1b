// faxdemo: the steps of the demonstration (scripts/demo), one sub-command each, so that the script
// can say what a step shows before it runs it. Needs VENDRIX_ROOT (a scratch system root) and the
// module path of a build (VX_MODULE_PATH) for the fax scripts and the import filter.
//
//   faxdemo page OUT.tif                       draw the letter, write it as a G3 fax TIFF
//   faxdemo queue LOG.dbf PAGE.tif NUMBER NAME SUBJECT
//                                              queue a job for it in the fax log
//   faxdemo send LOG.dbf PORT SESSION.log      send the next due job on COM<PORT> (scripted modem)
//   faxdemo png PAGE.tif OUT.png               the fax page as a PNG picture
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/imaging/png_io.h"
#include "platform/imaging/tiff_pages.h"
#include "tools/demo/demo_job.h"
#include "tools/demo/fax_page.h"

namespace {

using namespace vx;

int Usage() {
  fprintf(stderr,
          "usage: faxdemo page OUT.tif\n"
          "       faxdemo queue LOG.dbf PAGE.tif NUMBER NAME SUBJECT\n"
          "       faxdemo send LOG.dbf PORT SESSION.log\n"
          "       faxdemo png PAGE.tif OUT.png\n");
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

int PageToPng(const std::string& in, const std::string& out) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!imaging::ReadWholeFile(in, bytes, &error)) return Fail("reading " + in, error);
  auto reader = imaging::TiffReader::Open(std::move(bytes), &error);
  imaging::BilevelPage page;
  if (!reader || !reader->SelectPage(0) || !reader->ReadBilevel(page, &error)) return Fail("decoding " + in, error);
  // Fax pages are not square-dotted (204 x 196 dpi); the PNG says so in its dots per metre.
  imaging::PngWriteOptions options;
  options.xppm = int(reader->info().xdpi / 0.0254f + 0.5f);
  options.yppm = int(reader->info().ydpi / 0.0254f + 0.5f);
  if (!imaging::WritePngBilevel(out, page, options, &error)) return Fail("writing " + out, error);
  printf("picture %s: %d x %d\n", out.c_str(), page.width, page.height);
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
  if (command == "queue" && argc == 7) return demo::QueueJob(argv[2], {argv[3], argv[4], argv[5], argv[6]});
  if (command == "send" && argc == 5) {
    int port = atoi(argv[3]);
    if (port < 1) return Usage();
    return demo::SendNextJob(argv[2], port, argv[4]);
  }
  return Usage();
}
