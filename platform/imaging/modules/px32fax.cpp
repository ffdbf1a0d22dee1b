// The import filter module "px32fax.dil": its entry points, bound by ordinal.
#include <memory>
#include <string>
#include <vector>

#include "platform/imaging/fax_import.h"
#include "platform/imaging/tiff_pages.h"

// Wraps the import functions of the imaging library as C entry points that work on one image
// object. The open call reads the whole file into memory, by path or through the caller's
// callbacks, and hands out the image. The calls that select a page, describe it and fetch its rows
// all take that image pointer. The close call deletes it, so the pointer must not be used
// afterwards.
#define VX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace vx::imaging;

// Reads the whole lent file through the caller's callbacks, from its start.
bool ReadThroughCallbacks(void* file, const FAXFILEIO* io, std::vector<uint8_t>& bytes) {
  if (!io || !io->read || !io->seek) return false;
  if (io->seek(file, 0, 0) != 0) return false;
  constexpr int kPiece = 32768;
  for (;;) {
    // The test is made before growing, so a file is refused as soon as one more full piece could
    // pass the limit.
    if (bytes.size() + kPiece > kMaxTiffFileBytes) return false;
    size_t at = bytes.size();
    bytes.resize(at + kPiece);
    int n = io->read(file, bytes.data() + at, kPiece);
    if (n < 0) n = 0;
    bytes.resize(at + static_cast<size_t>(n));
    // A piece that is not filled ends the file: 70,000 bytes arrive as 32,768, 32,768 and 4,464.
    if (n < kPiece) return true;
  }
}

}  // namespace

VX_EXPORT INT vx_ordinal_22(const BYTE* header, INT size, void*, const FAXFILEIO*) {
  return size > 0 && LooksLikeTiff(header, static_cast<size_t>(size)) ? 1 : 0;
}

VX_EXPORT INT vx_ordinal_3(LPCSTR name, HFAXIMAGE* image, void* file, const FAXFILEIO* io, INT, INT) {
  if (!image) return 0;
  *image = nullptr;
  std::vector<uint8_t> bytes;
  std::string error;
  if (file) {
    if (!ReadThroughCallbacks(file, io, bytes)) return 0;
  } else if (!name || !ReadWholeFile(name, bytes, &error)) {
    return 0;
  }
  auto opened = OpenImportImage(std::move(bytes), &error);
  if (!opened) return 0;
  // The callbacks are recorded only once the image exists, so after a failed open the lent file
  // has not been closed here.
  opened->file = file;
  opened->io = file ? io : nullptr;
  *image = opened.release();
  return 1;
}

VX_EXPORT INT vx_ordinal_4(HFAXIMAGE image) {
  if (!image) return 0;
  if (image->file && image->io && image->io->close) image->io->close(image->file);
  delete image;
  return 1;
}

VX_EXPORT INT vx_ordinal_20(HFAXIMAGE image, INT page) {
  return image && SelectImportPage(*image, page) ? 1 : 0;
}

VX_EXPORT INT vx_ordinal_98(HFAXIMAGE image, FAXIMAGEINFO* info) {
  if (!image || !info) return 0;
  DescribeImportImage(*image, *info);
  return 1;
}

VX_EXPORT INT vx_ordinal_9(HFAXIMAGE image, FAXBITMAPINFO* info) {
  if (!image || !info) return 0;
  // The header is lent, not copied: it lives inside the image and goes with it when the image is
  // closed.
  info->header = &image->header;
  info->rows = image->header.biHeight;
  return 1;
}

VX_EXPORT INT vx_ordinal_7(HFAXIMAGE image, BYTE* buffer, INT rows, INT bytes_per_row, INT, void*) {
  return image && ReadImportRows(*image, buffer, rows, bytes_per_row) ? 1 : 0;
}

VX_EXPORT const BYTE* vx_ordinal_97(HFAXIMAGE image, DWORD* size) {
  if (size) *size = 0;
  if (!image) return nullptr;
  uint32_t n = 0;
  const BYTE* data = ImportPageData(*image, &n);
  if (size) *size = n;
  return data;
}
