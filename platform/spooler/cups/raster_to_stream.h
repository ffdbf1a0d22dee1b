// The fax printer's filter: CUPS raster pages in, the monitor's raster stream out, at the fax's
// 200 dpi whatever resolution the raster has (nearest pixel), on the page size the raster names.
//
//   stream := "STDOC" ( ["CCLR"] size "PORT" ( "BLOCK" u16le-length row )* "ENDPG" )+ "ENDJB"
//
// Mono rasters (1 bit, or 8 bits of grey, ordered-dithered) become 1-bit rows, ink = 1, most
// significant bit first, with trailing white bytes left out; RGB rasters become "CCLR" pages of
// 24-bit RGB rows.
// Letter, A4 and Legal pages are served ("LTP", "A4P", "LGP"); anything else is refused, as is a
// raster that is cut short or holds no page. Pages the filter draws itself (a text job's) go into
// the same stream through MonoPageStream. Errors are said in words for the user who printed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vx::spooler {

// Reads up to `size` bytes into `buffer`: the count read, 0 at the end, negative on an error.
using ReadBytes = std::function<long(uint8_t* buffer, size_t size)>;
// Writes all `size` bytes: false on an error.
using WriteBytes = std::function<bool(const uint8_t* data, size_t size)>;

struct FilterOutcome {
  bool ok = false;
  int pages = 0;
  std::string error;       // why not, when !ok, in words for the user who printed
  bool unwritten = false;  // the failure was the stream's reader going away: its own report says why
};

FilterOutcome RasterToStream(const ReadBytes& read, const WriteBytes& write);

// True when `head`, the first bytes of a filter's input, begins CUPS raster (any version, either
// byte order).
bool LooksLikeCupsRaster(const uint8_t* head, size_t size);

// A page size the stream serves: its token, and its size in points and at the fax's 200 dpi.
struct StreamPageSize {
  const char* token;
  double width_pt, height_pt;
  unsigned width, height;
};
// The served size within 6 points of `width_pt` x `height_pt`, or nullptr.
const StreamPageSize* StreamPageSizeOf(double width_pt, double height_pt);

class StreamWriter;

// Black-and-white pages of one size into the stream as they are made (the filter's text jobs).
class MonoPageStream {
 public:
  MonoPageStream(const WriteBytes& write, const StreamPageSize& size);
  ~MonoPageStream();
  MonoPageStream(const MonoPageStream&) = delete;
  MonoPageStream& operator=(const MonoPageStream&) = delete;
  // One page: size.height rows `stride` bytes apart, at least (size.width + 7) / 8 bytes each,
  // ink = 1, most significant bit first. False once the stream cannot be written.
  bool Page(const uint8_t* rows, size_t stride);
  // The end of the job, failed with `error` when that is not empty (the reader then sees a stream
  // that broke off).
  FilterOutcome End(const std::string& error = {});

 private:
  std::unique_ptr<StreamWriter> stream_;
  const StreamPageSize& size_;
  std::vector<uint8_t> row_;
  FilterOutcome out_;
};

}  // namespace vx::spooler
