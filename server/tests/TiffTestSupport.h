// libtiff as the independent judge of the pages and banner lines the server codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/LogSink.h"
#include "shared/FaxSendRecord.h"

struct tiff;

namespace vx::server::test {

// Collects the log lines a renderer writes.
struct CollectedLog : engine::LogSink {
  std::string text;
  void Write(int, const std::string& line) override { text += line; }
};

// A job with every text the banner and the cover fields print set to a value of its own, on its
// second page of five.
shared::FaxSendRecord SampleJobRecord();

// The tags of a one-strip, one-bit Group 3 page (ink = 1) of `rows` rows.
void SetFaxPageTags(tiff* tif, int width, int rows);

struct TiffPage {
  int width = 0, height = 0;
  int compression = 0, fill_order = 0, pages = 0;
  std::vector<uint8_t> rows;  // top first, 1 bit a pixel, ink = 1
};

// Reads the first page of a TIFF and counts its pages; false when libtiff cannot.
bool ReadTiff(const std::string& path, TiffPage* page);

// Wraps Modified Huffman lines (EOL before each, fill bits before the EOL, most significant bit
// first) in a one-strip Group 3 TIFF so libtiff can decode them.
bool WrapMhLines(const std::string& path, const std::vector<uint8_t>& coded, int width, int rows);

}  // namespace vx::server::test
