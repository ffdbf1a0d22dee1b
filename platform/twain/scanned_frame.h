// A SANE frame as a page of the imaging library. The frame's parameters come from the backend,
// which may pass on a remote scanner server's: nothing in them is trusted.
#pragma once

#include <sane/sane.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/imaging/lbitmap.h"

namespace vx::twain {

// Lineart (set bits are black), grey or RGB of 8 or 16 bits, at `dpi`. Null for any other frame,
// for a short read, and for a frame whose lines are shorter than its pixels need.
std::unique_ptr<LBitmap> ToImage(const SANE_Parameters& p, const std::vector<uint8_t>& data, int dpi);

}  // namespace vx::twain
