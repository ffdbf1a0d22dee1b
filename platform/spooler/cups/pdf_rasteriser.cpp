#include "platform/spooler/cups/pdf_rasteriser.h"

#include <cstring>
#include <string_view>

#include "platform/spooler/cups/cups_library.h"

namespace vx::spooler {

bool LooksLikePdf(const uint8_t* head, size_t size) {
  return size >= 5 && std::memcmp(head, "%PDF-", 5) == 0;
}

namespace {

// The page device the PPD's choices set up: its PostScript is what the queue's settings are, and
// CUPS's interpreter of it gives the page header.
bool InterpretJob(const std::string& ppd, const std::string& options, cups_page_header2_t& h, std::string& error) {
  const FilterCupsCalls& cups = FilterCups();
  if (!cups.missing.empty()) {
    error = NoCupsLibrary();
    return false;
  }
  ppd_file_t* file = ppd.empty() ? nullptr : cups.ppdOpenFile(ppd.c_str());
  if (!file) {
    error = ppd.empty() ? "the fax printer has no settings file (PPD)"
                        : "the fax printer's settings file " + ppd + " cannot be read";
    return false;
  }
  cups.ppdMarkDefaults(file);
  cups_option_t* list = nullptr;
  const int count = cups.cupsParseOptions(options.c_str(), 0, &list);
  cups.cupsMarkOptions(file, count, list);
  std::memset(&h, 0, sizeof h);
  const bool interpreted = cups.cupsRasterInterpretPPD(&h, file, count, list, nullptr) == 0;
  cups.cupsFreeOptions(count, list);
  cups.ppdClose(file);
  if (!interpreted)
    error = std::string("the fax printer's settings cannot be applied (") + cups.cupsRasterErrorString() + ")";
  return interpreted;
}

// A PostScript string of `text`.
std::string PostScriptString(const std::string& text) {
  std::string out = "(";
  for (const char c : text) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out + ")";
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

std::vector<std::string> GhostscriptRasterCommand(const std::string& pdf) {
  return {"gs", "-dQUIET", "-dSAFER", "-dNOPAUSE", "-dBATCH",
          // Scaled images are not smoothed: the fax is black and white at 200 dpi.
          "-dNOINTERPOLATE",
          // Filled-in form fields print with the form.
          "-dShowAcroForm",
          // PostScript's own output goes to the log, never into the raster.
          "-sstdout=%stderr", "-sOutputFile=%stdout", "-sDEVICE=cups",
          // The document is named on standard input, which -dSAFER lets it read only when allowed.
          "--permit-file-read=" + pdf, "-"};
}

std::vector<std::string> GhostscriptEnvironment(const char* const* environment) {
  constexpr std::string_view kTunables = "GLIBC_TUNABLES=", kHugePages = "glibc.malloc.hugetlb=1";
  std::vector<std::string> out;
  bool tuned = false;
  for (const char* const* variable = environment; *variable; ++variable) {
    out.emplace_back(*variable);
    std::string& entry = out.back();
    if (!entry.starts_with(kTunables)) continue;
    tuned = true;
    if (entry.find("glibc.malloc.hugetlb=") != std::string::npos) continue;
    if (entry.size() > kTunables.size()) entry += ':';
    entry += kHugePages;
  }
  if (!tuned) out.push_back(std::string(kTunables) + std::string(kHugePages));
  return out;
}

bool GhostscriptPageSetup(const std::string& ppd, const std::string& options, std::string& setup,
                          std::string& error) {
  cups_page_header2_t h;
  if (!InterpretJob(ppd, options, h, error)) return false;
  auto n = [](auto value) { return std::to_string(static_cast<long long>(value)); };
  // Margins in points, from the imageable area inside the page.
  const unsigned* box = h.ImagingBoundingBox;
  const bool has_box = box[2] > box[0] && box[3] > box[1];
  const std::string margins = has_box ? n(box[0]) + " " + n(box[1]) + " " + n(long(h.PageSize[0]) - long(box[2])) +
                                            " " + n(long(h.PageSize[1]) - long(box[3]))
                                      : "0 0 0 0";
  setup = "<< /HWResolution [" + n(h.HWResolution[0]) + " " + n(h.HWResolution[1]) + "] /PageSize [" +
          n(h.PageSize[0]) + " " + n(h.PageSize[1]) + "] /cupsBitsPerColor " + n(h.cupsBitsPerColor) +
          " /cupsColorOrder " + n(h.cupsColorOrder) + " /cupsColorSpace " + n(h.cupsColorSpace);
  if (h.cupsPageSizeName[0]) setup += " /cupsPageSizeName " + PostScriptString(h.cupsPageSizeName);
  setup += " /.HWMargins [" + margins + "] /Margins [0 0] >> setpagedevice";
  // The default halftone was made for the resolution Ghostscript started at: made again for this
  // one, grey and colour are dithered as a device started at it would (CUPS's own rasteriser).
  setup += " /.setdefaultscreen where { pop .setdefaultscreen } if\n";
  return true;
}

std::string RunPdf(const std::string& path) { return PostScriptString(path) + " run\n"; }

}  // namespace vx::spooler
