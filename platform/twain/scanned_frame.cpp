// A SANE frame as a page of the imaging library.
#include "platform/twain/scanned_frame.h"

#include <cstring>

namespace vx::twain {

std::unique_ptr<LBitmap> ToImage(const SANE_Parameters& p, const std::vector<uint8_t>& data, int dpi) {
  if (p.pixels_per_line <= 0 || p.lines <= 0 || p.bytes_per_line <= 0) return nullptr;
  // The format is a word from the backend, any number at all: read as one, not as the enumeration.
  static_assert(sizeof p.format == sizeof(int));
  int format;
  std::memcpy(&format, &p.format, sizeof format);
  bool rgb = format == SANE_FRAME_RGB;
  if (!rgb && format != SANE_FRAME_GRAY) return nullptr;
  if (p.depth != 1 && p.depth != 8 && p.depth != 16) return nullptr;
  if (rgb && p.depth == 1) return nullptr;
  const int w = p.pixels_per_line, h = p.lines;
  const int samples = rgb ? 3 : 1;
  // Each line is read from its own start, so a line must hold all of its pixels.
  const size_t line_bytes = (size_t(w) * size_t(samples) * size_t(p.depth) + 7) / 8;
  if (size_t(p.bytes_per_line) < line_bytes) return nullptr;
  if (data.size() / size_t(p.bytes_per_line) < size_t(h)) return nullptr;
  const int out_bits = p.depth == 1 ? 1 : rgb ? 24 : 8;
  const size_t stride = (size_t(w) * out_bits + 31) / 32 * 4;
  const int colours = out_bits == 1 ? 2 : out_bits == 8 ? 256 : 0;
  std::vector<uint8_t> dib(sizeof(BITMAPINFOHEADER) + size_t(colours) * 4 + stride * size_t(h));
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = w;
  header->biHeight = -h;  // top row first
  header->biPlanes = 1;
  header->biBitCount = WORD(out_bits);
  header->biClrUsed = DWORD(colours);
  header->biXPelsPerMeter = header->biYPelsPerMeter = LONG(dpi * 10000 / 254);
  uint8_t* palette = dib.data() + sizeof(BITMAPINFOHEADER);
  for (int i = 0; i < colours; ++i) {
    // Lineart: a set bit is black (entry 1), a clear one white (entry 0).
    uint8_t v = colours == 2 ? uint8_t(i ? 0 : 255) : uint8_t(i);
    palette[i * 4] = palette[i * 4 + 1] = palette[i * 4 + 2] = v;
  }
  uint8_t* rows = palette + colours * 4;
  for (int y = 0; y < h; ++y) {
    const uint8_t* in = data.data() + size_t(y) * size_t(p.bytes_per_line);
    uint8_t* out = rows + size_t(y) * stride;
    if (p.depth == 1) {
      std::memcpy(out, in, line_bytes);
      continue;
    }
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < samples; ++c) {
        size_t at = size_t(x) * samples + size_t(c);
        uint8_t v;
        if (p.depth == 8) {
          v = in[at];
        } else {
          // In the host's order, and at any address: an odd line length puts every other line's
          // samples at odd addresses. The high byte carries the value.
          uint16_t sample;
          std::memcpy(&sample, in + at * 2, sizeof sample);
          v = uint8_t(sample >> 8);
        }
        out[size_t(x) * samples + size_t(samples - 1 - c)] = v;  // RGB in, BGR out
      }
  }
  auto image = std::make_unique<LBitmap>();
  if (image->FromDib(reinterpret_cast<const BITMAPINFO*>(dib.data()), rows) != IMG_SUCCESS) return nullptr;
  image->SetXResolution(dpi);
  image->SetYResolution(dpi);
  return image;
}

}  // namespace vx::twain
