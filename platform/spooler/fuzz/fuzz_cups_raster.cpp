// CUPS raster from the fuzzer through the fax filter: whatever the headers say (sizes, depths,
// resolutions) and wherever the bytes end, the filter must neither read nor write out of bounds,
// nor loop for ever, and a stream it calls good must end with "ENDJB".
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/spooler/cups/raster_to_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t at = 0;
  auto read = [&](uint8_t* buffer, size_t want) -> long {
    const size_t n = std::min(want, size - at);
    std::memcpy(buffer, data + at, n);
    at += n;
    return long(n);
  };
  std::string tail;
  size_t written = 0;
  auto write = [&](const uint8_t* bytes, size_t n) {
    written += n;
    tail.append(reinterpret_cast<const char*>(bytes), n);
    if (tail.size() > 16) tail.erase(0, tail.size() - 16);
    // A stream this large is refused rather than kept: two colour pages are 22 MB, and every
    // further page only repeats the work.
    return written < (24u << 20);
  };
  const vx::spooler::FilterOutcome out = vx::spooler::RasterToStream(read, write);
  if (out.ok && (tail.size() < 5 || tail.compare(tail.size() - 5, 5, "ENDJB") != 0)) __builtin_trap();
  return 0;
}
