/*
 * Turns an RgbPage into a JPEG file and JPEG bytes into an RgbPage, driving libjpeg one row at a
 * time. libjpeg reports a fatal error through a handler that must not return, so both directions
 * set a jump point first, and OnError jumps back to it with the message kept in ErrorManager.
 * Success and failure then meet at the same cleanup, which destroys the libjpeg object and the
 * memory it holds.
 */
#include "platform/imaging/jpeg_io.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace vx::imaging {
namespace {

struct ErrorManager {
  // Has to stay the first member: libjpeg hands back a pointer to it, which OnError casts to the
  // whole ErrorManager.
  jpeg_error_mgr base;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr info) {
  auto* e = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, e->message);
  // libjpeg's default handler would end the process. The jump runs no destructors, so objects that
  // own memory must be declared before the setjmp.
  longjmp(e->jump, 1);
}
// Warnings are dropped, so damage that libjpeg can work around does not fail the read.
void OnMessage(j_common_ptr, int) {}

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

}  // namespace

bool WriteJpeg(const std::string& path, const RgbPage& page, const JpegWriteOptions& options, std::string* error) {
  // 65500 is libjpeg's own limit for a side. The buffer is measured too, because rows are later
  // found by offset alone.
  if (page.width <= 0 || page.height <= 0 || page.width > 65500 || page.height > 65500 ||
      page.pixels.size() < static_cast<size_t>(page.width) * page.height * 3) {
    SetError(error, "bad image size");
    return false;
  }
  FILE* f = std::fopen(path.c_str(), "wbe");
  if (!f) {
    SetError(error, path + ": cannot be created");
    return false;
  }
  jpeg_compress_struct c;
  ErrorManager e;
  c.err = jpeg_std_error(&e.base);
  e.base.error_exit = OnError;
  e.base.emit_message = OnMessage;
  volatile bool ok = false;  // survives a longjmp from libjpeg
  if (setjmp(e.jump) == 0) {
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = static_cast<JDIMENSION>(page.width);
    c.image_height = static_cast<JDIMENSION>(page.height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, options.quality < 1 ? 1 : options.quality > 100 ? 100 : options.quality, TRUE);
    // Chroma sampling is chosen explicitly: full resolution unless asked otherwise.
    int h = options.subsample_chroma ? 2 : 1;
    c.comp_info[0].h_samp_factor = h;
    c.comp_info[0].v_samp_factor = h;
    c.comp_info[1].h_samp_factor = c.comp_info[1].v_samp_factor = 1;
    c.comp_info[2].h_samp_factor = c.comp_info[2].v_samp_factor = 1;
    if (options.xdpi > 0 && options.ydpi > 0) {
      c.density_unit = 1;
      c.X_density = static_cast<UINT16>(options.xdpi);
      c.Y_density = static_cast<UINT16>(options.ydpi);
    }
    jpeg_start_compress(&c, TRUE);
    // jpeg_write_scanlines advances next_scanline, which serves as both the loop counter and the
    // row index.
    while (c.next_scanline < c.image_height) {
      JSAMPROW row = const_cast<JSAMPROW>(page.pixels.data() + static_cast<size_t>(c.next_scanline) * page.width * 3);
      jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    ok = true;
  } else {
    SetError(error, std::string("JPEG writing failed: ") + e.message);
  }
  jpeg_destroy_compress(&c);
  // fclose stands first so that it runs after a failed coding too. It writes out the last buffered
  // bytes, so a full disk may show up only here.
  bool written = std::fclose(f) == 0 && ok;
  if (!written) std::remove(path.c_str());
  return written;
}

bool ReadJpegRgb(const uint8_t* data, size_t size, RgbPage& page, std::string* error) {
  if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8) {
    SetError(error, "not a JPEG file");
    return false;
  }
  jpeg_decompress_struct d;
  ErrorManager e;
  d.err = jpeg_std_error(&e.base);
  e.base.error_exit = OnError;
  e.base.emit_message = OnMessage;
  volatile bool ok = false;
  std::vector<uint8_t> line;  // outside the jump's reach, so a longjmp cannot leak it
  if (setjmp(e.jump) == 0) {
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d, TRUE);
    // The size is judged from the header alone, before the decoder and the page buffer take memory
    // in proportion to it.
    if (d.image_width == 0 || d.image_height == 0 || d.image_width > kMaxPageWidth ||
        d.image_height > kMaxPageHeight || static_cast<uint64_t>(d.image_width) * d.image_height > kMaxPagePixels) {
      std::strcpy(e.message, "JPEG image too large");
    } else {
      // libjpeg turns YCCK into CMYK but not CMYK into RGB, so four-channel files are fetched as
      // CMYK and converted below.
      d.out_color_space = d.jpeg_color_space == JCS_CMYK || d.jpeg_color_space == JCS_YCCK ? JCS_CMYK : JCS_RGB;
      jpeg_start_decompress(&d);
      page.width = static_cast<int>(d.output_width);
      page.height = static_cast<int>(d.output_height);
      page.pixels.assign(static_cast<size_t>(page.width) * page.height * 3, 0);
      line.resize(static_cast<size_t>(d.output_width) * d.output_components);
      while (d.output_scanline < d.output_height) {
        JSAMPROW row = line.data();
        size_t y = d.output_scanline;
        // After an early stop jpeg_finish_decompress raises an error for the missing rows, so the
        // page counts as failed.
        if (jpeg_read_scanlines(&d, &row, 1) != 1) break;
        uint8_t* out = page.pixels.data() + y * page.width * 3;
        for (int x = 0; x < page.width; ++x) {
          if (d.out_color_space == JCS_CMYK) {  // Adobe's inverted CMYK
            const uint8_t* p = &line[static_cast<size_t>(x) * 4];
            // 255 means no ink here, so black scales the colour down: 200 with a black of 128
            // gives 200 * 128 / 255 = 100.
            for (int k = 0; k < 3; ++k) out[x * 3 + k] = static_cast<uint8_t>(p[k] * p[3] / 255);
          } else {
            std::memcpy(out + x * 3, &line[static_cast<size_t>(x) * 3], 3);
          }
        }
      }
      jpeg_finish_decompress(&d);
      ok = true;
    }
  }
  if (!ok) SetError(error, std::string("JPEG data cannot be decoded: ") + e.message);
  jpeg_destroy_decompress(&d);
  return ok;
}

}  // namespace vx::imaging
