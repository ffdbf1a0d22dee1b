/*
 * Writes finished page bitmaps to PNG or TIFF files, and holds the colour test and the naming rule
 * that go with them. Both writers hand path, rows and options to one routine, which turns 1-bit
 * rows over, writes them and turns them back. The TIFF writer first reduces a 24-bit page to 1 bit
 * in a buffer of its own. A path must be set before a page is written, since an empty one makes
 * the write fail.
 */
#include "portmonitor/PageWriters.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/imaging/pxlane32.h"
#include "platform/kernel/kernel.h"
#include "portmonitor/PageGeometry.h"
#include "shared/PageFileName.h"

namespace peltrane {
namespace {

size_t ImageBytes(const BITMAPINFOHEADER& h) {
  return RowStride(h.biWidth, h.biBitCount) * static_cast<size_t>(h.biHeight);
}

// PXLANE32 takes 1-bit pages with set bits white, the opposite of our buffers.
void Invert(BYTE* pixels, size_t size) {
  for (size_t i = 0; i < size; ++i) pixels[i] = static_cast<BYTE>(~pixels[i]);
}

struct Option {
  const char* key;
  std::string value;
};

// One write through PXLANE32: the option list, the writer, the rows. TRUE when the rows went out.
BOOL WriteThroughPxlane(const std::string& path, const BITMAPINFOHEADER& header, BYTE* pixels,
                        const std::vector<Option>& options, INT status_code) {
  if (path.empty()) return FALSE;
  const bool mono = header.biBitCount == 1;
  // Padding bits are flipped along with the pixels, so the second Invert below restores the buffer
  // byte for byte, even when the writer could not be opened.
  if (mono) Invert(pixels, ImageBytes(header));
  HPXOPTIONS list = PxCreateOptionList();
  for (const Option& o : options) PxSetOption(list, o.key, o.value.c_str());
  PXSTATUS status{};
  status.code = status_code;
  // Stays 0 when the writer does not open, which makes the result FALSE.
  INT written = 0;
  if (HPXWRITER writer = PxOpenWriter(path.c_str(), &header, list, &status)) {
    written = PxWriteRows(writer, header.biHeight, pixels, &status);
    PxCloseWriter(writer, &status);
  }
  PxFreeOptionList(list);
  if (mono) Invert(pixels, ImageBytes(header));
  return written == 1 ? TRUE : FALSE;
}

// White pixels become 0 bits, any other pixel a 1 bit, most significant bit first.
std::vector<BYTE> ToMono(const BITMAPINFOHEADER& colour, const BYTE* pixels, BITMAPINFOHEADER& mono) {
  mono = colour;
  mono.biBitCount = 1;
  const size_t in_stride = RowStride(colour.biWidth, 24);
  const size_t out_stride = RowStride(colour.biWidth, 1);
  mono.biSizeImage = static_cast<DWORD>(out_stride * colour.biHeight);
  std::vector<BYTE> out(mono.biSizeImage, 0);
  for (LONG y = 0; y < colour.biHeight; ++y) {
    const BYTE* in = pixels + in_stride * y;
    BYTE* row = out.data() + out_stride * y;
    for (LONG x = 0; x < colour.biWidth; ++x) {
      const BYTE* p = in + 3 * x;
      // Pixel x = 10 goes to byte 10 >> 3 = 1 under the mask 0x80 >> 2 = 0x20.
      if (p[0] != 0xFF || p[1] != 0xFF || p[2] != 0xFF) row[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
    }
  }
  return out;
}

}  // namespace

bool IsSingleColour(const BITMAPINFOHEADER& header, const BYTE* pixels) {
  if (header.biBitCount != 24) return true;
  const size_t stride = RowStride(header.biWidth, 24);
  // A flag marks the first ink, because black is the same three zero bytes that ink starts with.
  bool have_ink = false;
  BYTE ink[3] = {0, 0, 0};
  for (LONG y = 0; y < header.biHeight; ++y) {
    const BYTE* row = pixels + stride * y;
    for (LONG x = 0; x < header.biWidth; ++x) {
      const BYTE* p = row + 3 * x;
      if (p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF) continue;
      if (!have_ink) {
        std::memcpy(ink, p, 3);
        have_ink = true;
      } else if (std::memcmp(ink, p, 3) != 0) {
        return false;
      }
    }
  }
  return true;
}

std::string MakePageFileName(const std::string& path, DWORD page) {
  const size_t separator = path.find_last_of("/\\");
  const size_t name_start = separator == std::string::npos ? 0 : separator + 1;
  const size_t dot = path.rfind('.');
  // For page 10, "C:\out\fax.tif" gives "C:\out\fax.00a"; in "C:\jobs.v2\fax" the dot lies before
  // name_start, so the whole path is the base.
  std::string base = dot != std::string::npos && dot >= name_start ? path.substr(0, dot) : path;
  return vx::shared::PageFileName(base + ".", static_cast<unsigned>(page));
}

BOOL PngPageWriter::WritePage(const BITMAPINFOHEADER& header, BYTE* pixels) {
  return WriteThroughPxlane(path_, header, pixels,
                            {{"OVERWRITE", "ON"}, {"COMPRESS", "ON"}, {"EXTENSION", "PNG"},
                             {"PNG_FILTER", "NONE"}, {"PNG_COMPRESS", "MAXIMUM"}},
                            250);
}

void TiffPageWriter::SetPath(const char* path) {
  PageWriter::SetPath(path);
  // Pages are appended, so this must run once per document and not between its pages. A null path
  // deletes nothing, so clearing the path at the end keeps the finished file.
  if (!path_.empty()) DeleteFileA(path_.c_str());
}

BOOL TiffPageWriter::WritePage(const BITMAPINFOHEADER& header, BYTE* pixels) {
  BITMAPINFOHEADER mono = header;
  // Must outlive the write below, since bits points into it for a colour page.
  std::vector<BYTE> converted;
  BYTE* bits = pixels;
  if (header.biBitCount != 1) {
    converted = ToMono(header, pixels, mono);
    bits = converted.data();
  }
  return WriteThroughPxlane(path_, mono, bits,
                            {{"EXTENSION", "TIF"}, {"OVERWRITE", "OFF"}, {"APPEND", "ON"},
                             {"COMPRESS", "ON"}, {"TIFF_XRES", "200"}, {"TIFF_YRES", "200"},
                             {"TIFF_ROWSPERSTRIP", std::to_string(mono.biHeight)}},
                            0);
}

}  // namespace peltrane
