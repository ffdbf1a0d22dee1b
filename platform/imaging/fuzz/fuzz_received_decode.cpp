// Any bytes as received page data, in both bit orders and both codings, at a fax width and at an
// odd one; a decoded page must be exactly rows x stride bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/imaging/mh_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vx::imaging;
  if (size < 1) return 0;
  MhDecodeOptions o;
  o.order = (data[0] & 1) ? BitOrder::MsbFirst : BitOrder::LsbFirst;
  o.two_dimensional = (data[0] & 2) != 0;
  const int width = (data[0] & 4) ? 1728 : 1 + data[0] % 97;
  MhDecodeResult r = DecodeMh(std::span<const uint8_t>(data + 1, size - 1), width, o);
  if (r.pixels.size() != static_cast<size_t>(r.rows) * r.stride) abort();
  for (int d : r.damaged)
    if (d < 0 || d >= r.rows) abort();
  return 0;
}
