// Phase C data of one page for a class 1 modem: the page's Modified Huffman lines (each EOL
// ending on a byte boundary, least significant bit first) cut at their EOLs, padded to the
// receiver's minimum scan-line length, DLE-escaped, and handed out in buffers; RTC after the
// last line. Lines get no fill beyond what the receiver's scan time asks for (and the two bytes
// that follow each line): extra fill at the start of a page only costs line time, most of all
// after a fall-back to a slow modem.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vx::engine {

class PageScanner {
 public:
  struct Setup {
    int min_bytes = 0;      // receiver's minimum bytes per coded line
    bool skip = false;      // drop every second line (a fine page sent at normal resolution)
    bool repeat = false;    // send every line twice (a normal page sent at fine resolution)
    bool rtc = true;        // end with RTC (not for a header line)
  };

  void Start(const uint8_t* data, size_t size, const Setup& setup);
  // Appends coded, escaped bytes to `out` while whole lines fit under `capacity`; a line that
  // could never fit an empty buffer goes out in pieces. Returns the bytes appended.
  size_t Fill(std::vector<uint8_t>& out, size_t capacity);
  bool Done() const { return done_; }
  // 0-100 by page bytes passed.
  int Progress() const;
  int LinesSent() const { return lines_; }

 private:
  size_t NextEol(size_t from) const;
  void AppendEscaped(std::vector<uint8_t>& out, const uint8_t* p, size_t n) const;

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  Setup setup_;
  size_t line_start_ = 0;
  size_t piece_ = 0;  // bytes of an over-long line already sent
  int lines_ = 0;
  bool rtc_sent_ = false;
  bool done_ = true;
};

}  // namespace vx::engine
