// peltrane-text: draws a plain text job as the wizard draws an attached text file, with the fonts
// the system has for its characters, onto pages of the job's paper size, into the monitor's raster
// stream on standard output. peltrane-filter hands a text job on to it, having read nothing of it
// but its first bytes (which it passes on too): the font and drawing libraries this takes are
// loaded for text jobs only.
//
//   peltrane-text job user title copies options [file]
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/sarvlib/TextPages.h"
#include "platform/spooler/cups/filter_io.h"
#include "platform/spooler/cups/libcups_leak_rule.h"
#include "platform/spooler/cups/pdf_rasteriser.h"

using namespace vx::spooler;

int main(int argc, char** argv) {
  const int in = OpenJobInput(argc, argv);
  if (in < 0) return 1;
  signal(SIGPIPE, SIG_IGN);  // a backend that stopped reading is a failed write, said as such
  FilterInput input(in);
  std::string text, error;
  if (!ReadText(input, text, error)) return FailJob(error);
  const char* ppd = std::getenv("PPD");
  double width_pt = 0, height_pt = 0;
  if (!JobPageSize(ppd ? ppd : "", argv[5], width_pt, height_pt, error)) return FailJob(error);
  const StreamPageSize* size = StreamPageSizeOf(width_pt, height_pt);
  if (!size) return FailJob("the paper size asked for is not Letter, A4 or Legal");
  const auto write_out = [](const uint8_t* data, size_t bytes) { return WriteAll(1, data, bytes); };
  MonoPageStream stream(write_out, *size);
  bool taken = true;
  const bool drawn = vx::sarvlib::DrawTextPages(
      text, {int(size->width), int(size->height), 200, 200},
      [&](vx::imaging::BilevelPage&& page) { return taken = stream.Page(page.rows.data(), page.stride()); });
  return FinishJob(stream.End(drawn || !taken ? "" : "the text could not be drawn"));
}
