// TIFF pages through libtiff: reading any page of a TIFF held in memory, and writing a page to a
// file, or adding it after a multi-page file's pages, so that a failed or interrupted write never
// damages the pages already there (tiff_page_file.h writes many pages in one go).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vx::imaging {

// A 1-bit page: ink = 1, leftmost pixel in the most significant bit, rows top to bottom.
struct BilevelPage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rows;
  size_t stride() const { return (static_cast<size_t>(width) + 7) / 8; }
};

// A colour page: 8-bit R, G, B per pixel, rows top to bottom, no padding.
struct RgbPage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

// Limits every reader applies before it allocates.
constexpr int kMaxPageWidth = 16384;
constexpr int kMaxPageHeight = 65536;
constexpr uint64_t kMaxPagePixels = 64ull << 20;
constexpr size_t kMaxTiffFileBytes = 256u << 20;

struct TiffPageInfo {
  int width = 0;
  int height = 0;
  int bits_per_sample = 0;
  int samples_per_pixel = 0;
  int compression = 0;  // TIFF compression code (1 none, 2, 3 G3, 4 G4, ...)
  int photometric = 0;
  bool two_d = false;   // G3 with 2-D coding
  float xdpi = 0;       // resolution in dots per inch (converted from per-centimetre files)
  float ydpi = 0;
  bool bilevel() const { return bits_per_sample == 1 && samples_per_pixel == 1; }
};

// A TIFF file held in memory.
class TiffReader {
 public:
  ~TiffReader();
  // Null (with `error`) when the bytes are not a readable TIFF.
  static std::unique_ptr<TiffReader> Open(std::vector<uint8_t> bytes, std::string* error);

  int page_count() const { return page_count_; }
  // The file's bytes, as handed to Open.
  const std::vector<uint8_t>& bytes() const;
  bool SelectPage(int index);  // zero-based
  const TiffPageInfo& info() const { return info_; }
  // The selected page as 1 bit per pixel (colour and grey pages are thresholded). Damaged lines
  // of Group 3 data repeat the last good line, as in received data.
  bool ReadBilevel(BilevelPage& page, std::string* error);
  // Red, green, blue per pixel; blue first instead when asked (the order pages are held in).
  bool ReadRgb(RgbPage& page, std::string* error, bool blue_first = false);

  struct Source;  // the bytes libtiff reads from

 private:
  TiffReader() = default;
  bool LoadInfo();
  std::unique_ptr<Source> source_;
  void* tiff_ = nullptr;
  int page_count_ = 0;
  TiffPageInfo info_;
};

enum class TiffCoding { Group3, Group3TwoD, Group4, None };

struct TiffPageSpec {
  TiffCoding coding = TiffCoding::Group3;
  int fill_order = 2;       // 2: least significant bit first, as fax files are
  float xdpi = 204;
  float ydpi = 196;
  int rows_per_strip = 0;   // 0: the whole page in one strip
};

enum class TiffWriteMode {
  Append,   // add the page after the existing pages (a new file when there is none)
  Replace,  // a new file with this one page
};

// The rows of a 1-bit page (as in BilevelPage) where they already lie: the top row at `top`, each
// next row `step` bytes on (negative for rows kept bottom-up), so a page is written without first
// being copied into top-down order.
struct BilevelRows {
  int width = 0;
  int height = 0;
  const uint8_t* top = nullptr;
  ptrdiff_t step = 0;
  size_t stride() const { return (static_cast<size_t>(width) + 7) / 8; }
};

// Writes one page. A new file is built beside the target and renamed over it; a page appended goes
// after the file's end and is linked in last, without the old pages being read or copied. Either
// way the old pages stay intact on any failure. A target that exists but is not a readable TIFF
// is never appended to (false, `error` says why).
bool WriteTiffPage(const std::string& path, const BilevelRows& rows, const TiffPageSpec& spec,
                   TiffWriteMode mode, std::string* error);
bool WriteTiffPage(const std::string& path, const BilevelPage& page, const TiffPageSpec& spec,
                   TiffWriteMode mode, std::string* error);

// Writes a colour page as the only page of a new file: 8-bit RGB, deflate-coded, at the given
// density. Built beside the target and renamed over it, as above.
bool WriteTiffRgbPage(const std::string& path, const RgbPage& page, float xdpi, float ydpi, std::string* error);

// Reads a whole file into memory, refusing files above `limit` bytes.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string* error,
                   size_t limit = kMaxTiffFileBytes);

}  // namespace vx::imaging
