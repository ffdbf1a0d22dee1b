// One zlib stream made by deflating slices of the data side by side: each slice starts from the
// window the slice before it ends with, so the stream compresses almost as well as one made
// serially at the same level, and a reader sees an ordinary zlib stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vx::imaging {

// `level` 1-9. `two_tone` says the data are rows of one bit a pixel. False only when zlib fails.
bool DeflateInSlices(const uint8_t* data, size_t size, int level, std::vector<uint8_t>& out, bool two_tone = false);

}  // namespace vx::imaging
