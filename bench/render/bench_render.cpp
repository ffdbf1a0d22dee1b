// A full cover page (a 1728 x 1100 graphic, rectangles, lines and fifteen text fields) rendered
// and written as a Group 3 TIFF by the server, side by side with cairo drawing the same shapes
// and texts on a one-bit surface and libtiff writing it. Rounds alternate between the two; the
// figure is the median of cairo's time over ours (target >= 0.8). The banner line is timed too.
#include <cairo.h>
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "server/BannerLine.h"
#include "server/CoverPageRenderer.h"
#include "shared/CoverFile.h"

namespace {

using Clock = std::chrono::steady_clock;
// An odd count leaves one middle time for the median, at index 10.
constexpr int kRounds = 21;
// Both arrays share an index: the peer draws kValues[i] at the height where the cover page has a
// text box holding kFields[i].
const char* const kValues[15] = {"Alice Example", "+1 555 0100", "Example Inc.", "Bob Sender", "+1 555 0199",
                                 "+1 555 0198", "Sender Ltd", "Your quote", "7/12/2005", "2:05 PM", "3",
                                 "+1 555 0199", "Please call back.", "none", "1"};
const char* const kFields[15] = {"%r", "%f", "%y", "%s", "%x", "%h", "%m", "%u", "%d", "%t", "%p", "%i", "%o", "%e", "%c"};

std::string Folder() {
  const char* root = std::getenv("VENDRIX_ROOT");
  return std::string(root ? root : "/tmp") + "/tmp/";
}

void WriteGraphic(const std::string& path) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 1728);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1100);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  // With this photometric a set bit is black.
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1100);
  // 1728 pixels at one bit each fill 216 bytes.
  std::vector<uint8_t> row(216);
  for (int y = 0; y < 1100; ++y) {
    // Blocks 40 rows high and 6 bytes (48 pixels) wide form a diagonal pattern, one block in three
    // inked. In row 0, bytes 0 to 5 are inked and 6 to 17 blank; from row 40 the ink starts at
    // byte 12. Within an inked byte, four black pixels precede four white.
    for (int i = 0; i < 216; ++i) row[size_t(i)] = (y / 40 + i / 6) % 3 == 0 ? 0xF0 : 0x00;
    TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
  }
  TIFFClose(tif);
}

vx::shared::CoverPage Page(const std::string& graphic) {
  using namespace vx::shared;
  CoverPage page;
  // Rectangles are given by opposite corners in a page space of 12240 x 15840, while the peer
  // passes width and height: 720 to 11520 here is 10800 there. A shape changed on one side must
  // change on the other.
  page.records = {CoverLogo{0, 1078, 0, 0, graphic}, CoverRect{720, 720, 11520, 15120, 0, 0, 0xFFFFFF, 30, 0},
                  CoverRect{1440, 2700, 10800, 2760, 0, 1, 0, 0, 0}, CoverRect{7200, 10000, 10800, 11000, 0, 0, 0, 20, 0},
                  CoverLine{1440, 2520, 10800, 2520, 20, 0, 0}, CoverLine{1440, 9900, 10800, 9900, 10, 0, 0},
                  CoverFont{"Arial", 240, 0, 0, 0}};
  for (int i = 0; i < 15; ++i) {
    // The last box starts at 2880 + 14 * 460 = 9320 and ends at 9720, above the line at 9900 and
    // well within int16_t.
    int16_t y = int16_t(2880 + i * 460);
    page.records.push_back(CoverText{3720, y, 10800, int16_t(y + 400), 0, 0, kFields[i]});
  }
  return page;
}

// The peer: the same page with cairo and libtiff.
void PeerRender(const std::string& graphic, const std::string& out) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A1, 1728, 2156);
  cairo_t* cr = cairo_create(s);
  // SOURCE replaces the pixels, so painting with alpha 0 clears the surface; under OVER it would
  // change nothing.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_paint(cr);
  // Cairo must finish pending drawing before the pixels are touched directly.
  cairo_surface_flush(s);
  // The graphic's rows into the bottom of the page.
  TIFF* g = TIFFOpen(graphic.c_str(), "r");
  uint32_t rows = 0;
  TIFFGetField(g, TIFFTAG_IMAGELENGTH, &rows);
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  std::vector<uint8_t> row(216);
  for (uint32_t y = 0; y < rows; ++y) {
    TIFFReadScanline(g, row.data(), y, 0);
    // The graphic sits against the bottom edge: 1100 rows on a 2156-row page start at row 1056. A
    // graphic taller than the page would start before the buffer.
    unsigned char* dst = data + size_t(2156 - rows + y) * size_t(stride);
    for (int i = 0; i < 216; ++i) {  // A1 is least significant bit first on little-endian machines
      uint8_t b = row[size_t(i)], r = 0;
      // Bit k moves to bit 7 - k, so 0xF0 from the TIFF becomes 0x0F and the leftmost pixel stays
      // leftmost.
      for (int k = 0; k < 8; ++k) r |= uint8_t(((b >> k) & 1) << (7 - k));
      dst[i] = r;
    }
  }
  TIFFClose(g);
  // Tells cairo that the pixels changed behind its back, before it draws on them again.
  cairo_surface_mark_dirty(s);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // From here on coordinates are in the cover page's own units: x = 12240 falls on pixel 1728 and
  // y = 15840 on row 2156.
  cairo_scale(cr, 1728.0 / 12240, 2156.0 / 15840);
  cairo_set_line_width(cr, 30);
  cairo_rectangle(cr, 720, 720, 10800, 14400);
  cairo_stroke(cr);
  cairo_rectangle(cr, 1440, 2700, 9360, 60);
  cairo_fill(cr);
  cairo_rectangle(cr, 7200, 10000, 3600, 1000);
  cairo_stroke(cr);
  cairo_move_to(cr, 1440, 2520);
  cairo_line_to(cr, 10800, 2520);
  // This move starts a new subpath, so the two lines are stroked together without being joined.
  cairo_move_to(cr, 1440, 9900);
  cairo_line_to(cr, 10800, 9900);
  cairo_stroke(cr);
  cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 240);
  for (int i = 0; i < 15; ++i) {
    // Cairo places text by its baseline, hence the 200 units added to the top of the matching box.
    cairo_move_to(cr, 3720, 2880 + i * 460 + 200);
    cairo_show_text(cr, kValues[i]);
  }
  // The text must have reached the pixel buffer before the loop below reads it.
  cairo_surface_flush(s);

  TIFF* t = TIFFOpen(out.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 1728);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, 2156);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
  // This sets the bit order of the encoded data in the file; libtiff still takes the pixel rows
  // most significant bit first, so the loop below turns each byte round.
  TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 2156);
  for (int y = 0; y < 2156; ++y) {
    const unsigned char* src = data + size_t(y) * size_t(stride);
    for (int i = 0; i < 216; ++i) {
      uint8_t b = src[i], r = 0;
      for (int k = 0; k < 8; ++k) r |= uint8_t(((b >> k) & 1) << (7 - k));
      row[size_t(i)] = r;
    }
    TIFFWriteScanline(t, row.data(), uint32_t(y), 0);
  }
  TIFFClose(t);
  // The data pointer belongs to the surface, so the surface goes only after the last row is read.
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

// Sorts its own copy; the vector must hold at least one time.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The callable's result is discarded, so the timed lambdas hand results back through captured
// variables.
template <class F>
double TimeMs(F&& f) {
  auto start = Clock::now();
  f();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main() {
  const std::string dir = Folder();
  const std::string graphic = dir + "bench_logo.tif", cover = dir + "bench.pg";
  // Both files are written once, before any timing; the peer opens this graphic anew in each
  // round.
  WriteGraphic(graphic);
  if (!vx::shared::WriteCoverPageFile(cover, Page(graphic))) {
    std::printf("FAIL render: cannot write the cover file\n");
    return 1;
  }
  // Loaded once and shared by all rounds, so loading is not part of our time.
  ImportFilter import;
  if (!import.Load("px32fax.dil")) {
    std::printf("FAIL render: no import filter\n");
    return 1;
  }
  vx::shared::FaxSendRecord record;
  record.SetText(vx::shared::FaxText::kDestName, kValues[0]);
  record.SetText(vx::shared::FaxText::kBannerText, "%d %t|%r|Page %c of %p");

  std::vector<double> ours, peer, banner;
  bool ok = true;
  for (int i = 0; i < kRounds; ++i) {
    // Each send renders into a fresh temporary file, so the previous round's page goes first.
    std::remove((dir + "ours.tif").c_str());
    // The draw stands left of &&, so it runs even after an earlier failure, and one failure keeps
    // ok false for good.
    ours.push_back(TimeMs([&] { ok = vx::server::DrawCoverPageFile(cover, dir + "ours.tif", record, &import, nullptr) && ok; }));
    peer.push_back(TimeMs([&] { PeerRender(graphic, dir + "peer.tif"); }));
    // Allocated outside the lambda, so the banner's time leaves it out.
    std::vector<uint8_t> out(vx::server::kBannerBufferSize);
    banner.push_back(TimeMs([&] {
      vx::server::CreateBanner(record, true, vx::server::BannerSettings{}, vx::imaging::BitOrder::LsbFirst, out, nullptr);
    }));
  }
  // Checked before any figure is printed: a draw that failed early would otherwise count as a fast
  // one.
  if (!ok) {
    std::printf("FAIL render: the cover page was not drawn\n");
    return 1;
  }
  const double our_ms = Median(ours), peer_ms = Median(peer), banner_ms = Median(banner);
  // Cairo at 12 ms against ours at 10 ms gives 1.2. Only this ratio decides the result; the
  // banner's time is just printed.
  const double figure = peer_ms / our_ms;
  std::printf("cover page: ours %.2f ms, cairo+libtiff %.2f ms (compass goal < 20 ms)\n", our_ms, peer_ms);
  std::printf("banner line (fine): %.3f ms (compass goal < 2 ms)\n", banner_ms);
  std::printf("%s render: %.2f (>= 0.8)\n", figure >= 0.8 ? "PASS" : "FAIL", figure);
  return figure >= 0.8 ? 0 : 1;
}
