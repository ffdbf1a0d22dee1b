/*
 * Writes one bitmap at a time to a PNG or TIFF file through a writer handle. Opening checks the
 * header, settles the format and decides whether the path may be written, but creates no file.
 * PxWriteRows then takes the whole bitmap in one call, turns it into top-down ink or RGB rows and
 * passes them to the PNG or TIFF code with settings read from the options. Closing only frees the
 * writer. The writer keeps its own copies of header and options, so the option list can be freed
 * once the open returns.
 */
#include "platform/imaging/pxlane32.h"

#include <unistd.h>

#include <map>
#include <optional>
#include <string>

#include "platform/imaging/dib_rows.h"
#include "platform/imaging/file_beside.h"
#include "platform/imaging/filter_options.h"
#include "platform/imaging/png_io.h"
#include "platform/imaging/tiff_options.h"
#include "platform/imaging/tiff_pages.h"

// Lookups do not change case, so keys must be asked for in upper case; PxSetOption stores them
// that way.
struct PxOptionList {
  std::map<std::string, std::string> values;  // upper-cased keys
  std::optional<std::string> Find(const char* key) const {
    auto it = values.find(key);
    return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  // Makes an absent option look the same as one set to an empty value; Find keeps the two apart.
  std::string Get(const char* key) const { return Find(key).value_or(""); }
};

struct PxWriter {
  std::string path;
  BITMAPINFOHEADER header{};
  bool png = true;
  PxOptionList options;
};

namespace {

using namespace vx::imaging;

// The status record is optional. Only the result is written, so the caller's own first field stays
// as it was.
void Report(void* status, INT result) {
  if (status) static_cast<PXSTATUS*>(status)->result = result;
}

// Compares upper case only, which works because PxSetOption upper-cases values too. An empty or
// unknown value counts as off.
bool On(const std::string& v) { return v == "ON" || v == "YES" || v == "1" || v == "TRUE"; }

std::string ExtensionOf(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder name: "/a.b/page" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return UpperAscii(path.substr(dot + 1));
}

size_t DibStride(const BITMAPINFOHEADER& h) { return vx::imaging::DibStride(h.biWidth, h.biBitCount); }

int AbsHeight(const BITMAPINFOHEADER& h) { return h.biHeight < 0 ? -h.biHeight : h.biHeight; }

// Row y of the image, counted from the top.
const BYTE* TopRow(const BITMAPINFOHEADER& h, const BYTE* pixels, int y) {
  // A positive height means the bottom row is stored first: with height 100, row 0 from the top is
  // stored row 99. With a negative height the stored order is already top-down.
  int stored = h.biHeight > 0 ? AbsHeight(h) - 1 - y : y;
  return pixels + DibStride(h) * static_cast<size_t>(stored);
}

BilevelPage ToBilevel(const BITMAPINFOHEADER& h, const BYTE* pixels) {
  BilevelPage p;
  p.width = h.biWidth;
  p.height = AbsHeight(h);
  p.rows.assign(p.stride() * p.height, 0);
  for (int y = 0; y < p.height; ++y) {
    DibRowToInk(TopRow(h, pixels, y), p.width, h.biBitCount, true, p.rows.data() + p.stride() * y);
  }
  return p;
}

// For 24 or 32 bits only; at 1 bit the step below would be 0.
RgbPage ToRgb(const BITMAPINFOHEADER& h, const BYTE* pixels) {
  RgbPage p;
  p.width = h.biWidth;
  p.height = AbsHeight(h);
  p.pixels.resize(static_cast<size_t>(p.width) * p.height * 3);
  const int step = h.biBitCount / 8;
  for (int y = 0; y < p.height; ++y) {
    const BYTE* in = TopRow(h, pixels, y);
    uint8_t* out = p.pixels.data() + static_cast<size_t>(y) * p.width * 3;
    for (int x = 0; x < p.width; ++x) {
      // Swaps blue-green-red to RGB. At 32 bits pixel 2 starts at byte 8, so its red comes from
      // byte 10; the fourth byte is dropped.
      out[x * 3] = in[x * step + 2];
      out[x * 3 + 1] = in[x * step + 1];
      out[x * 3 + 2] = in[x * step];
    }
  }
  return p;
}

int PngLevel(const PxOptionList& o) {
  // COMPRESS set to anything but an "on" word wins over PNG_COMPRESS: OFF with BEST still gives
  // level 0. When absent it decides nothing.
  if (!o.Get("COMPRESS").empty() && !On(o.Get("COMPRESS"))) return 0;
  std::string v = o.Get("PNG_COMPRESS");
  if (v == "NONE") return 0;
  if (v == "FAST" || v == "MINIMUM") return 1;
  if (v == "MAXIMUM" || v == "MAX" || v == "BEST") return 9;
  // Only a single digit is a level; "10", NORMAL or no value falls through to 6.
  if (v.size() == 1 && v[0] >= '0' && v[0] <= '9') return v[0] - '0';
  return 6;
}

int PngFilters(const PxOptionList& o) {
  std::string v = o.Get("PNG_FILTER");
  if (v == "NONE") return 0x08;  // PNG_FILTER_NONE
  if (v == "SUB") return 0x10;
  if (v == "UP") return 0x20;
  if (v == "AVERAGE" || v == "AVG") return 0x40;
  if (v == "PAETH") return 0x80;
  // The five single filter bits above, combined.
  if (v == "ALL") return 0xF8;
  return -1;
}

}  // namespace

HPXOPTIONS PxCreateOptionList() { return new PxOptionList; }

BOOL PxSetOption(HPXOPTIONS list, LPCSTR key, LPCSTR value) {
  if (!list || !key || !*key) return FALSE;
  // Setting a key again replaces its value. A null value is stored as empty.
  list->values[UpperAscii(key)] = UpperAscii(value ? value : "");
  return TRUE;
}

void PxFreeOptionList(HPXOPTIONS list) { delete list; }

HPXWRITER PxOpenWriter(LPCSTR path, const BITMAPINFOHEADER* header, HPXOPTIONS options, void* status) {
  // Failure is reported first, so every early return below leaves the right result; only the end
  // changes it to OK.
  Report(status, PXSTATUS_OPEN_FAILED);
  if (!path || !*path || !header) return nullptr;
  const BITMAPINFOHEADER& h = *header;
  if (h.biWidth <= 0 || h.biWidth > kMaxPageWidth || h.biHeight == 0 || AbsHeight(h) > kMaxPageHeight ||
      (h.biBitCount != 1 && h.biBitCount != 24 && h.biBitCount != 32) || h.biCompression != BI_RGB)
    return nullptr;
  auto* w = new PxWriter;
  w->path = path;
  w->header = h;
  if (options) w->options = *options;
  // The EXTENSION option wins over the path's own extension.
  std::string ext = w->options.Get("EXTENSION");
  if (ext.empty()) ext = ExtensionOf(w->path);
  if (ext == "PNG") {
    w->png = true;
  } else if (ext == "TIF" || ext == "TIFF") {
    w->png = false;
  } else {
    delete w;
    return nullptr;
  }
  const bool exists = ::access(path, F_OK) == 0;
  const bool overwrite = On(w->options.Get("OVERWRITE"));
  // APPEND counts for TIFF only, so an existing PNG needs OVERWRITE even when APPEND is on.
  const bool append = !w->png && On(w->options.Get("APPEND"));
  if (exists && !overwrite && !append) {
    delete w;
    return nullptr;
  }
  Report(status, PXSTATUS_OK);
  return w;
}

INT PxWriteRows(HPXWRITER w, INT rows, const BYTE* pixels, void* status) {
  // Bands are not accepted: a bitmap of height -100 or 100 needs exactly 100 rows.
  if (!w || !pixels || rows != AbsHeight(w->header)) {
    Report(status, PXSTATUS_WRITE_FAILED);
    return 0;
  }
  const BITMAPINFOHEADER& h = w->header;
  std::string error;
  bool ok;
  if (w->png) {
    PngWriteOptions o;
    o.compression_level = PngLevel(w->options);
    o.filters = PngFilters(w->options);
    o.xppm = h.biXPelsPerMeter;
    o.yppm = h.biYPelsPerMeter;
    // Written beside the target and renamed, so a failed write leaves no half file.
    ok = BuildFileBeside(w->path, {}, [&](const std::string& temp, std::string* build_error) {
      return h.biBitCount == 1 ? WritePngBilevel(temp, ToBilevel(h, pixels), o, build_error)
                               : WritePngRgb(temp, ToRgb(h, pixels), o, build_error);
    }, &error);
  } else {
    TiffPageSpec spec;
    spec.coding = TiffCoding::Group4;
    spec.fill_order = 1;
    // Pixels per metre to dots per inch: 11811 gives about 300. A header without a resolution gets
    // 200.
    spec.xdpi = h.biXPelsPerMeter > 0 ? h.biXPelsPerMeter * 0.0254f : 200;
    spec.ydpi = h.biYPelsPerMeter > 0 ? h.biYPelsPerMeter * 0.0254f : 200;
    // Runs after the defaults are set, so that options can replace them.
    ApplyTiffOptions([&](const char* key) { return w->options.Find(key); }, spec);
    // With both APPEND and OVERWRITE on, APPEND wins.
    TiffWriteMode mode = On(w->options.Get("APPEND")) ? TiffWriteMode::Append : TiffWriteMode::Replace;
    ok = WriteTiffPage(w->path, ToBilevel(h, pixels), spec, mode, &error);
  }
  Report(status, ok ? PXSTATUS_OK : PXSTATUS_WRITE_FAILED);
  return ok ? 1 : 0;
}

// Leaves the status record untouched, so the result of the last write stays in it.
INT PxCloseWriter(HPXWRITER w, void* status) {
  if (!w) return 0;
  delete w;
  return 1;
}
