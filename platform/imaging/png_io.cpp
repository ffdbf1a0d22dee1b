/*
 * Writes bilevel and RGB pages as PNG files and reads PNG data from memory into RGB pages. Both
 * writers pass a function that yields one row at a time to a common routine, which checks the size
 * and picks one of two paths. Unfiltered, compressed output is assembled chunk by chunk in memory
 * and saved in one go; other settings go row by row through libpng. Either path removes the file
 * when writing it fails. Failures are reported as false, with a text if the caller gave a place
 * for it.
 */
#include "platform/imaging/png_io.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/imaging/deflate_slices.h"

namespace vx::imaging {
namespace {

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

struct ErrorSink {
  std::string text;
};
// libpng does not allow an error handler to return, so this jumps back to the setjmp in WritePng.
// The message is stored first because it is needed after the jump.
void OnPngError(png_structp png, png_const_charp message) {
  if (auto* sink = static_cast<ErrorSink*>(png_get_error_ptr(png))) sink->text = message;
  png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

// Shifts out the highest byte first, as PNG requires on any host: 258 becomes 0, 0, 1, 2.
void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// The length field counts the data alone, while the CRC covers the four type bytes and the data.
// An empty chunk such as IEND therefore still has a CRC over its type.
void PutChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size) {
  PutBigEndian(out, static_cast<uint32_t>(size));
  // An offset is kept rather than a pointer, since the inserts below may reallocate the buffer.
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + size);
  PutBigEndian(out, static_cast<uint32_t>(crc32(0L, out.data() + start, static_cast<uInt>(size + 4))));
}

// Unfiltered rows need no look at their neighbours, so their compression can be shared out: the
// rows are deflated in slices side by side and the file's chunks written here. The same file
// libpng would write with these options, but for the compressed bytes.
template <typename RowFn>
bool WriteUnfilteredPng(const std::string& path, int width, int height, int bit_depth, int colour_type,
                        const PngWriteOptions& options, RowFn row, std::string* error) {
  const int channels = colour_type == PNG_COLOR_TYPE_RGB ? 3 : 1;
  // Rounds up to whole bytes: 1,728 bilevel pixels take 216 bytes, 1,729 take 217, and 100 RGB
  // pixels take 300.
  const size_t row_bytes = (static_cast<size_t>(width) * channels * bit_depth + 7) / 8;
  std::vector<uint8_t> raw;
  // Each row is preceded by its filter byte, hence the extra one; reserving the full size avoids
  // regrowing while rows are appended.
  raw.reserve((row_bytes + 1) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // filter type None
    const uint8_t* r = row(y);
    raw.insert(raw.end(), r, r + row_bytes);
  }
  std::vector<uint8_t> compressed;
  if (!DeflateInSlices(raw.data(), raw.size(), options.compression_level, compressed, bit_depth == 1 && channels == 1)) {
    SetError(error, "PNG writing failed: the rows could not be compressed");
    return false;
  }
  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBigEndian(header, static_cast<uint32_t>(width));
  PutBigEndian(header, static_cast<uint32_t>(height));
  // The three zeros are the deflate compression method, the standard filter method and no
  // interlacing.
  header.insert(header.end(), {static_cast<uint8_t>(bit_depth), static_cast<uint8_t>(colour_type), 0, 0, 0});
  PutChunk(file, "IHDR", header.data(), header.size());
  // The density is written only if both axes are known, and it has to come before the first IDAT
  // chunk.
  if (options.xppm > 0 && options.yppm > 0) {
    std::vector<uint8_t> phys;
    PutBigEndian(phys, static_cast<uint32_t>(options.xppm));
    PutBigEndian(phys, static_cast<uint32_t>(options.yppm));
    phys.push_back(1);  // per metre
    PutChunk(file, "pHYs", phys.data(), phys.size());
  }
  // One compressed stream may span several IDAT chunks as long as they follow each other directly.
  // With this limit 2,500,000 bytes are split into 1,048,576, 1,048,576 and 402,848.
  constexpr size_t kDataChunk = 1 << 20;
  for (size_t at = 0; at < compressed.size(); at += kDataChunk)
    PutChunk(file, "IDAT", compressed.data() + at, std::min(kDataChunk, compressed.size() - at));
  PutChunk(file, "IEND", nullptr, 0);
  // The file is created only now, so a compression failure leaves a file already at this path
  // untouched.
  FILE* f = std::fopen(path.c_str(), "wbe");
  if (!f) {
    SetError(error, path + ": cannot be created");
    return false;
  }
  const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  // fclose comes first in the condition so that the file is closed even after a short write. Its
  // own result counts too, because buffered bytes may only reach the disk there.
  if (std::fclose(f) != 0 || !written) {
    SetError(error, "PNG writing failed: " + path + " could not be written");
    std::remove(path.c_str());
    return false;
  }
  return true;
}

// Writes rows through libpng; `row(y)` gives row y in the PNG's own layout.
template <typename RowFn>
bool WritePng(const std::string& path, int width, int height, int bit_depth, int colour_type,
              const PngWriteOptions& options, RowFn row, std::string* error) {
  if (width <= 0 || height <= 0 || width > kMaxPageWidth || height > kMaxPageHeight) {
    SetError(error, "bad image size");
    return false;
  }
  // Level 0 and negative levels, such as zlib's default of -1, do not take this path and are left
  // to libpng.
  if (options.filters == PNG_FILTER_NONE && options.compression_level >= 1)
    return WriteUnfilteredPng(path, width, height, bit_depth, colour_type, options, row, error);
  FILE* f = std::fopen(path.c_str(), "wbe");
  if (!f) {
    SetError(error, path + ": cannot be created");
    return false;
  }
  ErrorSink sink;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  volatile bool ok = false;  // survives a longjmp from libpng
  if (png && info) {
    // Errors raised by the calls below land here again with a nonzero value, skipping the rest of
    // the block. A longjmp runs no destructors, so objects that own memory should not be created
    // inside it.
    if (setjmp(png_jmpbuf(png)) == 0) {
      png_init_io(png, f);
      png_set_compression_level(png, options.compression_level);
      // A negative value leaves libpng's own choice of filters in place.
      if (options.filters >= 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, options.filters);
      png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bit_depth,
                   colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
      if (options.xppm > 0 && options.yppm > 0)
        png_set_pHYs(png, info, static_cast<png_uint_32>(options.xppm), static_cast<png_uint_32>(options.yppm),
                     PNG_RESOLUTION_METER);
      png_write_info(png, info);
      for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(row(y)));
      png_write_end(png, info);
      ok = true;
    }
  }
  // Reached on success and after an error alike, and also when one of the two structures could not
  // be created.
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  const bool closed = std::fclose(f) == 0;
  const bool written = ok && closed;
  // A failed close counts as a failed write, and the incomplete file is not left behind.
  if (!written) {
    SetError(error, "PNG writing failed: " + sink.text);
    std::remove(path.c_str());
  }
  return written;
}

}  // namespace

bool WritePngBilevel(const std::string& path, const BilevelPage& page, const PngWriteOptions& options,
                     std::string* error) {
  // In a grey PNG a set bit is white: the rows go in inverted.
  std::vector<uint8_t> line(page.stride());
  // One line buffer serves all rows, so a returned pointer holds its row only until the next call.
  // Both write paths are done with a row before asking for another.
  return WritePng(path, page.width, page.height, 1, PNG_COLOR_TYPE_GRAY, options,
                  [&](int y) {
                    const uint8_t* in = page.rows.data() + page.stride() * y;
                    for (size_t i = 0; i < line.size(); ++i) line[i] = static_cast<uint8_t>(~in[i]);
                    return line.data();
                  },
                  error);
}

bool WritePngRgb(const std::string& path, const RgbPage& page, const PngWriteOptions& options,
                 std::string* error) {
  // Checked before any row pointer is formed: a page of 100 by 50 pixels needs 15,000 bytes.
  if (page.pixels.size() < static_cast<size_t>(page.width) * page.height * 3) {
    SetError(error, "too few pixels");
    return false;
  }
  return WritePng(path, page.width, page.height, 8, PNG_COLOR_TYPE_RGB, options,
                  [&](int y) { return page.pixels.data() + static_cast<size_t>(y) * page.width * 3; }, error);
}

bool ReadPngRgb(const uint8_t* data, size_t size, RgbPage& page, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  // libpng checks this field, so it must be set before the first call on the structure.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    SetError(error, std::string("not a readable PNG: ") + image.message);
    return false;
  }
  // The size is known from the header alone, so oversized images are turned away before any pixel
  // memory is allocated. The product is taken in 64 bits so that it cannot wrap.
  if (image.width == 0 || image.height == 0 || image.width > kMaxPageWidth || image.height > kMaxPageHeight ||
      static_cast<uint64_t>(image.width) * image.height > kMaxPagePixels) {
    png_image_free(&image);
    SetError(error, "PNG image too large");
    return false;
  }
  // Set between the two read calls, this makes libpng convert grey, palette and 16-bit images to
  // 8-bit RGB.
  image.format = PNG_FORMAT_RGB;
  page.width = static_cast<int>(image.width);
  page.height = static_cast<int>(image.height);
  page.pixels.assign(PNG_IMAGE_SIZE(image), 0);
  png_color white = {255, 255, 255};
  // Transparent pixels are blended onto white, since the output has no alpha. A row stride of 0
  // means tightly packed rows, three bytes per pixel, the layout WritePngRgb expects. The page
  // already has its new size here, so after a failure its contents are not a usable image.
  if (!png_image_finish_read(&image, &white, page.pixels.data(), 0, nullptr)) {
    SetError(error, std::string("PNG data cannot be decoded: ") + image.message);
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace vx::imaging
