#include "platform/spooler/cups/pdf_rasteriser.h"

#include <cups/ppd.h>
#include <cups/raster.h>

#include <cstring>

// The PPD calls are the way CUPS itself reads a queue's PPD; they are marked as deprecated for
// queues without one, which this queue is not.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace vx::spooler {

bool LooksLikePdf(const uint8_t* head, size_t size) {
  return size >= 5 && std::memcmp(head, "%PDF-", 5) == 0;
}

namespace {

// The page device the PPD's choices set up: its PostScript is what the queue's settings are, and
// CUPS's interpreter of it gives the page header.
bool InterpretJob(const std::string& ppd, const std::string& options, cups_page_header2_t& h, std::string& error) {
  ppd_file_t* file = ppd.empty() ? nullptr : ppdOpenFile(ppd.c_str());
  if (!file) {
    error = ppd.empty() ? "the fax printer has no settings file (PPD)"
                        : "the fax printer's settings file " + ppd + " cannot be read";
    return false;
  }
  ppdMarkDefaults(file);
  cups_option_t* list = nullptr;
  const int count = cupsParseOptions(options.c_str(), 0, &list);
  cupsMarkOptions(file, count, list);
  std::memset(&h, 0, sizeof h);
  const bool interpreted = cupsRasterInterpretPPD(&h, file, count, list, nullptr) == 0;
  cupsFreeOptions(count, list);
  ppdClose(file);
  if (!interpreted)
    error = std::string("the fax printer's settings cannot be applied (") + cupsRasterErrorString() + ")";
  return interpreted;
}

}  // namespace

bool JobPageSize(const std::string& ppd, const std::string& options, double& width_pt, double& height_pt,
                 std::string& error) {
  cups_page_header2_t h;
  if (!InterpretJob(ppd, options, h, error)) return false;
  width_pt = h.PageSize[0];
  height_pt = h.PageSize[1];
  return true;
}

std::vector<std::string> GhostscriptRasterCommand(const std::string& ppd, const std::string& options,
                                                  const std::string& pdf, bool named_later, std::string& error) {
  cups_page_header2_t h;
  if (!InterpretJob(ppd, options, h, error)) return {};
  auto n = [](auto value) { return std::to_string(static_cast<long long>(value)); };
  // Margins in points, from the imageable area inside the page.
  const unsigned* box = h.ImagingBoundingBox;
  const bool has_box = box[2] > box[0] && box[3] > box[1];
  const std::string margins = has_box ? n(box[0]) + " " + n(box[1]) + " " + n(long(h.PageSize[0]) - long(box[2])) +
                                            " " + n(long(h.PageSize[1]) - long(box[3]))
                                      : "0 0 0 0";
  std::vector<std::string> command = {
      "gs", "-dQUIET", "-dSAFER", "-dNOPAUSE", "-dBATCH",
      // Scaled images are not smoothed: the fax is black and white at 200 dpi.
      "-dNOINTERPOLATE",
      // Filled-in form fields print with the form.
      "-dShowAcroForm",
      // PostScript's own output goes to the log, never into the raster.
      "-sstdout=%stderr", "-sOutputFile=%stdout", "-sDEVICE=cups",
      "-r" + n(h.HWResolution[0]) + "x" + n(h.HWResolution[1]),
      "-dDEVICEWIDTHPOINTS=" + n(h.PageSize[0]), "-dDEVICEHEIGHTPOINTS=" + n(h.PageSize[1]),
      "-dcupsBitsPerColor=" + n(h.cupsBitsPerColor), "-dcupsColorOrder=" + n(h.cupsColorOrder),
      "-dcupsColorSpace=" + n(h.cupsColorSpace)};
  if (h.cupsPageSizeName[0]) command.push_back(std::string("-scupsPageSizeName=") + h.cupsPageSizeName);
  // A file named on the command line may be read under -dSAFER; one named later must be allowed.
  if (named_later) command.push_back("--permit-file-read=" + pdf);
  command.insert(command.end(),
                 {"-c", "<</.HWMargins[" + margins + "] /Margins[0 0]>>setpagedevice", "-f", named_later ? "-" : pdf});
  return command;
}

std::string RunPdf(const std::string& path) {
  std::string line = "(";
  for (const char c : path) {
    if (c == '(' || c == ')' || c == '\\') line += '\\';
    line += c;
  }
  return line + ") run\n";
}

}  // namespace vx::spooler
