// The one Modified Huffman / Modified READ coder of the system.
//
// Rows are packed 1 bit per pixel, the leftmost pixel in the most significant bit. Unless an
// options flag says otherwise a set bit is ink (black), as in a MinIsWhite fax TIFF.
//
// The coded form is what goes to a modem: every line starts with an EOL whose last bit ends on a
// byte boundary (fill zeros are put before the EOL), no RTC is appended. The bit order of the
// bytes is a parameter: transmission order stores the first bit in the least significant bit;
// the header-line paths code the most significant bit first and reverse afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vx::imaging {

enum class BitOrder { LsbFirst, MsbFirst };

// Reverses the bit order of every byte in place (MSB-first data <-> LSB-first data).
void ReverseBits(std::span<uint8_t> bytes);
uint8_t ReverseByte(uint8_t b);

struct MhEncodeOptions {
  BitOrder order = BitOrder::LsbFirst;
  bool set_bits_are_white = false;  // rows from a DIB whose palette index 1 is white
  // Modified READ: every k-th line is coded 1-D, the others 2-D against the line above; each
  // EOL is then followed by its tag bit (1 = 1-D line). k <= 1 means plain Modified Huffman.
  int k = 1;
};

// Codes rows of `width` pixels, appending to an output buffer. Keeps the reference line for
// Modified READ between calls, so a page may be coded row by row or all at once.
class MhEncoder {
 public:
  MhEncoder(int width, MhEncodeOptions options = {});

  // Appends one coded line (fill, EOL, runs). `row` holds at least (width + 7) / 8 bytes.
  void EncodeMHLine(const uint8_t* row, std::vector<uint8_t>& out);
  // Appends `rows` lines taken `stride` bytes apart.
  void EncodeRows(const uint8_t* rows, int count, size_t stride, std::vector<uint8_t>& out);

  int width() const { return width_; }

 private:
  int width_;
  MhEncodeOptions options_;
  int line_in_group_ = 0;
  std::vector<uint8_t> reference_;  // previous row, ink = 1 (for 2-D lines)
  std::vector<uint8_t> scratch_;
};

struct MhDecodeOptions {
  BitOrder order = BitOrder::LsbFirst;
  // EOLs carry a tag bit (Modified READ data, 1-D lines included).
  bool two_dimensional = false;
  // Stop after this many rows (0 = no limit); protects callers from endless pages.
  int max_rows = 0;
};

struct MhDecodeResult {
  int width = 0;
  int rows = 0;                  // rows decoded, repeated ones included
  size_t stride = 0;             // (width + 7) / 8
  std::vector<uint8_t> pixels;   // rows * stride bytes, ink = 1
  std::vector<int> damaged;      // indices of rows that were bad and repeat the last good row
  bool rtc_seen = false;         // the data ended with RTC (six EOLs)
  bool truncated = false;        // the data ended inside a line (that line counts as damaged)
};

// Decodes received coded data tolerantly: data before the first EOL is skipped, fill bits are
// ignored, a line that does not decode to exactly `width` pixels repeats the last good line (white
// when there is none) and decoding resumes at the next EOL, empty lines between EOLs are not
// rows, and six EOLs in a row (RTC) end the page. In Modified READ data the 2-D lines after a
// damaged line are damaged too (their reference is lost) until the next 1-D line. Never reads
// outside `data`; always terminates.
MhDecodeResult DecodeMh(std::span<const uint8_t> data, int width, MhDecodeOptions options = {});

// Codes a whole page: convenience over MhEncoder.
std::vector<uint8_t> EncodeMhPage(const uint8_t* rows, int width, int height, size_t stride,
                                  MhEncodeOptions options = {});

}  // namespace vx::imaging
