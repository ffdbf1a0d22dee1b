// 20 A4 mono pages of text-like rows through the raster stream parser and the page writers (a PNG
// per page and the document's G4 TIFF, through PXLANE32), side by side with libpng and libtiff
// writing the same rows straight to the same kinds of files.
//
// What is measured is the monitor's page writing as it ships, its PNG tuning included: our PNG is
// deflated at level 9 with the match search cut short for two-tone rows, in up to four slices side
// by side, while libpng here deflates at level 9 on one thread (libpng has no way to take that
// tuning). The parser's own figure is given beside it: the same stream parsed into pages that are
// then dropped, so a slower parser shows even where the writers' tuning hides it.
//
// Each round runs every side, the side that goes first alternating; the figure is the median of
// the direct time over ours (target >= 0.8).
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/common/InTurn.h"
#include "portmonitor/PageImageSink.h"
#include "portmonitor/RasterStreamParser.h"

namespace {

constexpr int kWidth = 1654, kHeight = 2338, kRowBytes = (kWidth + 7) / 8, kPages = 20;

// Top-down rows, ink = 1.
std::vector<uint8_t> TextPage(unsigned seed) {
  std::vector<uint8_t> rows(static_cast<size_t>(kRowBytes) * kHeight, 0);
  std::mt19937 rng(seed);
  for (int y = 100; y < kHeight - 100; ++y) {
    if (y % 32 >= 24) continue;
    int x = 80 + static_cast<int>(rng() % 16);
    while (x < kWidth - 80) {
      int ink = 1 + static_cast<int>(rng() % 6), gap = 1 + static_cast<int>(rng() % 12);
      if (rng() % 9 == 0) gap += 20 + static_cast<int>(rng() % 60);
      for (int i = x; i < x + ink; ++i) rows[static_cast<size_t>(y) * kRowBytes + i / 8] |= 0x80 >> (i % 8);
      x += ink + gap;
    }
  }
  return rows;
}

std::string Stream(const std::vector<std::vector<uint8_t>>& pages) {
  std::string s = "STDOC";
  for (const auto& page : pages) {
    s += "A4PPORT";
    for (int y = 0; y < kHeight; ++y) {
      s += "BLOCK";
      s += static_cast<char>(kRowBytes & 0xFF);
      s += static_cast<char>(kRowBytes >> 8);
      s.append(reinterpret_cast<const char*>(page.data()) + static_cast<size_t>(y) * kRowBytes, kRowBytes);
    }
    s += "ENDPG";
  }
  return s + "ENDJB";
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A sink that takes each finished page and writes nothing: the parser alone.
class DroppingSink : public peltrane::PageImageSink {
 public:
  BOOL WritePage(const BITMAPINFOHEADER&, BYTE*) override {
    ++pages;
    return TRUE;
  }
  int pages = 0;
};

double Parse(const std::string& stream, peltrane::PageImageSink& sink, const std::string& target) {
  auto start = std::chrono::steady_clock::now();
  sink.BeginDocument(target.c_str());
  peltrane::RasterStreamParser parser(&sink);
  for (size_t at = 0; at < stream.size(); at += 4096) {
    DWORD n = static_cast<DWORD>(std::min<size_t>(4096, stream.size() - at));
    if (!parser.Feed(reinterpret_cast<const BYTE*>(stream.data()) + at, n, nullptr)) {
      std::fprintf(stderr, "parser failed: %s\n", parser.error().c_str());
      std::exit(1);
    }
  }
  sink.EndDocument();
  return Seconds(std::chrono::steady_clock::now() - start);
}

double Ours(const std::string& stream, const std::string& dir) {
  peltrane::PageImageSink sink;
  return Parse(stream, sink, dir + "/ours.tif");
}

double ParserAlone(const std::string& stream, const std::string& dir) {
  DroppingSink sink;
  const double seconds = Parse(stream, sink, dir + "/dropped.tif");
  if (sink.pages != kPages) {
    std::printf("FAIL rasterstream: the parser finished %d pages of %d\n", sink.pages, kPages);
    std::exit(1);
  }
  return seconds;
}

bool DirectPng(const std::string& path, const std::vector<uint8_t>& page) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, kWidth, kHeight, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png, info, 7874, 7874, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  std::vector<uint8_t> row(kRowBytes);
  for (int y = 0; y < kHeight; ++y) {
    const uint8_t* in = page.data() + static_cast<size_t>(y) * kRowBytes;
    for (int i = 0; i < kRowBytes; ++i) row[i] = static_cast<uint8_t>(~in[i]);  // grey: 1 is white
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

double Direct(const std::vector<std::vector<uint8_t>>& pages, const std::string& dir) {
  auto start = std::chrono::steady_clock::now();
  TIFF* tif = TIFFOpen((dir + "/direct.tif").c_str(), "w");
  for (int p = 0; p < kPages; ++p) {
    char name[64];
    std::snprintf(name, sizeof name, "/direct.%03x", p);
    if (!DirectPng(dir + name, pages[p])) std::exit(1);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 200.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 200.0f);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kHeight);
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tif, TIFFTAG_PAGENUMBER, p, kPages);
    std::vector<uint8_t> rows = pages[p];
    TIFFWriteEncodedStrip(tif, 0, rows.data(), static_cast<tmsize_t>(rows.size()));
    TIFFWriteDirectory(tif);
  }
  TIFFClose(tif);
  return Seconds(std::chrono::steady_clock::now() - start);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  const char* root = std::getenv("VENDRIX_ROOT");
  const std::string dir = std::string(root ? root : "/tmp") + "/tmp";
  std::vector<std::vector<uint8_t>> pages;
  for (int p = 0; p < kPages; ++p) pages.push_back(TextPage(42 + p));
  const std::string stream = Stream(pages);
  std::vector<double> ours, direct, parser, ratios;
  for (int round = 0; round < 5; ++round) {
    vx::bench::InTurn(round, [&] { ours.push_back(Ours(stream, dir)); }, [&] { direct.push_back(Direct(pages, dir)); });
    parser.push_back(ParserAlone(stream, dir));
    ratios.push_back(direct.back() / ours.back());
  }
  const double ratio = Median(ratios);
  const double megabytes = double(stream.size()) / 1e6;
  std::printf("20 A4 pages (%.1f MB of stream), medians:\n", megabytes);
  std::printf("  parser and writers (PNG level 9 tuned for two-tone rows, up to 4 slices) %.3f s\n", Median(ours));
  std::printf("  libpng (level 9, one thread) and libtiff directly                        %.3f s\n", Median(direct));
  std::printf("  parser alone, pages dropped                                              %.3f s (%.0f MB/s, %.0f%% of "
              "ours)\n",
              Median(parser), megabytes / Median(parser), 100 * Median(parser) / Median(ours));
  std::printf("%s rasterstream: %.2f of the direct rate, our PNG tuning included (target >= 0.8)\n",
              ratio >= 0.8 ? "PASS" : "FAIL", ratio);
  return ratio >= 0.8 ? 0 : 1;
}
