// What a scanner hands over: a SANE frame (its parameters as the backend, or a remote scanner
// server behind SANE's network backend, reports them, and its bytes), or the source manager's
// table of product names. The first byte chooses. A frame's page has the frame's size, and a name
// table holds no empty or untrimmed names.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/twain/scanned_frame.h"
#include "platform/twain/twain.h"

namespace {

uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool Trimmed(const std::string& s) {
  return !s.empty() && s.find_first_of(" \t\r") != 0 && s.find_last_of(" \t\r") != s.size() - 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if (data[0] & 0x80) {
    for (const auto& [device, name] : vx::twain::ReadSourceNames(std::string(reinterpret_cast<const char*>(data) + 1, size - 1)))
      if (!Trimmed(device) || !Trimmed(name) || device[0] == '#') std::abort();
    return 0;
  }
  // format, depth, pixels a line, bytes a line, lines; then the frame's bytes.
  if (size < 9) return 0;
  SANE_Parameters p{};
  const int format = data[0] & 0x3F;  // as a network peer sends it: any word
  std::memcpy(&p.format, &format, sizeof format);
  p.last_frame = SANE_TRUE;
  p.depth = data[1];
  p.pixels_per_line = Word(data + 2) - (data[0] & 0x40 ? 0x10000 : 0);  // now and then not positive
  p.bytes_per_line = Word(data + 4);
  p.lines = Word(data + 6);
  std::vector<uint8_t> frame(data + 8, data + size);
  std::unique_ptr<LBitmap> page = vx::twain::ToImage(p, frame, 200);
  if (page && (page->GetWidth() != p.pixels_per_line || page->GetHeight() != p.lines)) std::abort();
  return 0;
}
