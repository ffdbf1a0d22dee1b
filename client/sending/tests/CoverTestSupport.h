// Cover-page test support: templates written from records, the client's page read pixel by
// pixel, artefacts saved as PNG.
#pragma once

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "client/sending/CoverPageFile.h"
#include "platform/imaging/lbitmap.h"
#include "shared/CoverFile.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {

inline std::string RootPath(const std::string& name) { return vx::test::Root() + "/" + name; }

// A failed write is recorded as a test failure, yet the path still comes back and the test runs
// on.
inline std::string WriteTemplate(const std::string& name, const vx::shared::CoverPage& page) {
  std::string error;
  EXPECT_TRUE(vx::shared::WriteCoverPageFile(RootPath(name), page, &error)) << error;
  return RootPath(name);
}

// The client's page after Render: ink at (x, y), top-left origin.
struct RenderedPage {
  std::vector<uint8_t> bits;  // bottom-up rows of 216 bytes, set bits white
  bool Ink(int x, int y) const {
    // Rows are stored bottom-up, so y 0 is the last one, at byte 2155 * 216. Within a byte the
    // leftmost pixel is the high bit: x 10 is byte 1, mask 0x20. Nothing is range-checked, so x
    // must stay in 0..1727 and y in 0..2155.
    const size_t row = size_t(kCoverPageHeight - 1 - y) * (kCoverPageWidth / 8);
    return !(bits[row + size_t(x) / 8] & (0x80 >> (x % 8)));
  }
  int InkInRow(int y, int from = 0, int to = kCoverPageWidth) const {
    int n = 0;
    const uint8_t* row = &bits[size_t(kCoverPageHeight - 1 - y) * (kCoverPageWidth / 8)];
    for (int x = from; x < to;) {
      // From 203 to 1525, pixels 203-207 and 1520-1524 go one by one and the bytes between them
      // whole.
      if (x % 8 == 0 && x + 8 <= to) {  // a whole byte: its clear bits
        n += 8 - std::popcount(row[x / 8]);
        x += 8;
      } else {
        n += Ink(x++, y);
      }
    }
    return n;
  }
  // Right and bottom are exclusive; an empty or reversed area counts 0.
  int InkInArea(int left, int top, int right, int bottom) const {
    int n = 0;
    for (int y = top; y < bottom; ++y) n += InkInRow(y, left, right);
    return n;
  }
};

inline bool RenderClient(const std::string& path, RenderedPage* out, const vx::shared::FaxSendRecord* record = nullptr,
                         std::string* error = nullptr) {
  TXCoverPageFile file;
  file.SetSendRecord(record);
  // On failure neither out nor error is touched.
  if (!file.Open(path.c_str()) || !file.Render()) return false;
  // Copied because the page must outlive the local file object.
  out->bits.assign(file.PageBits(), file.PageBits() + size_t(kCoverPageWidth / 8) * kCoverPageHeight);
  // Filled on success too: a damaged template still renders the records before the damage.
  if (error) *error = file.LastError();
  return true;
}

inline void SavePageArtefact(const RenderedPage& page, const std::string& name) {
  const char* build = std::getenv("VX_BUILD_DIR");
  const std::string dir = std::string(build ? build : ".") + "/test-artefacts";
  std::filesystem::create_directories(dir);
  LBitmap bitmap;
  bitmap.Create(kCoverPageWidth, kCoverPageHeight, 24);
  bitmap.Fill(0xFFFFFF);
  // Ink already flips the rows, so the picture comes out upright.
  for (int y = 0; y < kCoverPageHeight; ++y)
    for (int x = 0; x < kCoverPageWidth; ++x)
      if (page.Ink(x, y)) bitmap.PutPixelColor(y, x, 0);
  bitmap.Save((dir + "/" + name).c_str(), IMG_FILE_PNG, 24, 2);
}

}  // namespace vx::client::testing
