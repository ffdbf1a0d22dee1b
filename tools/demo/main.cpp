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
//   faxdemo provision                          the system root gets what programs find in the
//                                              system's folders (the address book, scanning, sounds)
//
// With the fax client: PID is a running faxdesk started with VX_UIDRIVE=1, OUT the folder of the
// pictures of its windows (DEMO_X11=1 takes them from the X server).
//   faxdemo desk PID OUT                       its main window
//   faxdemo logo PID OUT LOGO                  the logo set in the logo dialog
//   faxdemo wizard PID OUT CONTACT GROUP COVER NOTE DOCUMENT
//                                              a fax sent with the send wizard
//   faxdemo watch PID OUT COUNT SECONDS NAME   the sent list until COUNT faxes are Completed
//   faxdemo printed PID OUT NAME NUMBER        the wizard of a printed document, sent
//   faxdemo records PID OUT NAME               the viewer on the fax sent to NAME, the history
//                                              and the report
//   faxdemo close PID OUT                      faxdesk closed through its main window
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/imaging/png_io.h"
#include "platform/imaging/tiff_pages.h"
#include "platform/provision/provision.h"
#include "tools/demo/client_steps.h"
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
          "       faxdemo cover OUT.pg\n"
          "       faxdemo provision\n"
          "       faxdemo desk|close PID OUT\n"
          "       faxdemo records PID OUT NAME\n"
          "       faxdemo logo PID OUT LOGO\n"
          "       faxdemo wizard PID OUT CONTACT GROUP COVER NOTE DOCUMENT\n"
          "       faxdemo watch PID OUT COUNT SECONDS NAME\n"
          "       faxdemo printed PID OUT NAME NUMBER\n");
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

// The steps with the fax client; `args` start with the process and the pictures' folder.
int ClientStep(const std::string& command, int count, char** args) {
  if (count < 2) return Usage();
  const char* x11 = getenv("DEMO_X11");
  const demo::ClientRun run{unsigned(atoi(args[0])), args[1], x11 && std::string(x11) == "1"};
  if (run.pid == 0) return Usage();
  if (command == "desk" && count == 2) return demo::ShowMainWindow(run);
  if (command == "records" && count == 3) return demo::ShowRecords(run, args[2]);
  if (command == "close" && count == 2) return demo::CloseClient(run);
  if (command == "logo" && count == 3) return demo::SetLogo(run, args[2]);
  if (command == "wizard" && count == 7) return demo::SendWithWizard(run, args[2], args[3], args[4], args[5], args[6]);
  if (command == "watch" && count == 5) return demo::WatchSentFaxes(run, atoi(args[2]), atoi(args[3]), args[4]);
  if (command == "printed" && count == 4) return demo::SendPrintedDocument(run, args[2], args[3]);
  return Usage();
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
  if (command == "provision" && argc == 2) {
    std::string error;
    return vx::provision::ProvisionRoot(&error) ? 0 : Fail("provisioning the system root", error);
  }
  if (command == "queue" && argc == 7) return demo::QueueJob(argv[2], {argv[3], argv[4], argv[5], argv[6]});
  if (command == "send" && argc == 5) {
    int port = atoi(argv[3]);
    if (port < 1) return Usage();
    return demo::SendNextJob(argv[2], port, argv[4]);
  }
  return ClientStep(command, argc - 2, argv + 2);
}
