// The fax printer's filter: CUPS raster pages in, the monitor's raster stream out, at the fax's
// 200 dpi whatever resolution the raster has (nearest pixel), on the page size the raster names.
//
//   stream := "STDOC" ( ["CCLR"] size "PORT" ( "BLOCK" u16le-length row )* "ENDPG" )+ "ENDJB"
//
// Mono rasters (1 bit, or 8 bits of grey, ordered-dithered) become 1-bit rows, ink = 1, most
// significant bit first, with trailing white bytes left out; RGB rasters become "CCLR" pages of
// 24-bit RGB rows.
// Letter, A4 and Legal pages are served ("LTP", "A4P", "LGP"); anything else is refused, as is a
// raster that is cut short or holds no page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace vx::spooler {

// Reads up to `size` bytes into `buffer`: the count read, 0 at the end, negative on an error.
using ReadBytes = std::function<long(uint8_t* buffer, size_t size)>;
// Writes all `size` bytes: false on an error.
using WriteBytes = std::function<bool(const uint8_t* data, size_t size)>;

struct FilterOutcome {
  bool ok = false;
  int pages = 0;
  std::string error;  // why not, when !ok
};

FilterOutcome RasterToStream(const ReadBytes& read, const WriteBytes& write);

}  // namespace vx::spooler
