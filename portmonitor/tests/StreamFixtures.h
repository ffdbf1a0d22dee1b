// Raster streams and page sinks for the monitor's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "portmonitor/PageImageSink.h"

namespace peltrane::testing {

// A raster stream built token by token.
class Stream {
 public:
  Stream& Token(const std::string& token) {
    bytes_ += token;
    return *this;
  }
  Stream& Block(const std::vector<uint8_t>& row) {
    bytes_ += "BLOCK";
    bytes_ += static_cast<char>(row.size() & 0xFF);
    bytes_ += static_cast<char>(row.size() >> 8);
    bytes_.append(row.begin(), row.end());
    return *this;
  }
  // A block whose length field says `length` whatever follows.
  Stream& BlockHeader(unsigned length) {
    bytes_ += "BLOCK";
    bytes_ += static_cast<char>(length & 0xFF);
    bytes_ += static_cast<char>(length >> 8);
    return *this;
  }
  const std::string& bytes() const { return bytes_; }
  const BYTE* data() const { return reinterpret_cast<const BYTE*>(bytes_.data()); }
  DWORD size() const { return static_cast<DWORD>(bytes_.size()); }

 private:
  std::string bytes_;
};

struct CapturedPage {
  BITMAPINFOHEADER header{};
  std::vector<BYTE> pixels;
  // Byte `x` of row `y` counted from the top (the bitmap keeps the bottom row first).
  BYTE TopByte(int y, size_t x) const;
  const BYTE* TopRow(int y) const;
};

// Keeps every page the parser hands over (or, with `keep_pixels` off, only a hash of the header
// and the pixels); `accept` is what WritePage answers.
class CapturingSink : public PageImageSink {
 public:
  BOOL WritePage(const BITMAPINFOHEADER& header, BYTE* pixels) override;
  std::vector<CapturedPage> pages;
  std::vector<size_t> hashes;
  BOOL accept = TRUE;
  bool keep_pixels = true;
};

// A job of several pages with rows of every kind: mono and colour, short, empty and full rows,
// NOOCD between rows, and a page that follows a colour page without its own colour token.
Stream MixedJob();

}  // namespace peltrane::testing
