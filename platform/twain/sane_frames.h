// Talking to a SANE device: setting its options by name, and reading one frame whole. The
// acquisition scans pages with them; the seed tool records a scanner's frames with them.
#pragma once

#include <sane/sane.h>

#include <cstdint>
#include <vector>

namespace vx::twain {

// Sets an option by name when the device has it; a word option takes `number` (as a fixed-point
// value for SANE_TYPE_FIXED; a vector option takes it in every word), a string option `text`.
// False when the device has no such settable option, when the option's size does not fit its
// type (the backend reads and may write back that many bytes), or when the value does not fit.
bool SetOption(SANE_Handle h, const char* name, double number, const char* text = nullptr);
// Whether the device's string-list option `name` offers `value`.
bool HasStringValue(SANE_Handle h, const char* name, const char* value);

// The most bytes a frame may bring; a colour page of 16-bit samples, US legal at 600 dpi, fits.
inline constexpr uint64_t kMaxFrameBytes = 256u << 20;

struct FrameLimits {
  uint64_t max_bytes = kMaxFrameBytes;
  // Reads in a row that bring no byte (each after a pause of a millisecond) before the frame is
  // given up.
  int max_idle_reads = 10000;
};

enum class FrameRead {
  kRead,          // the frame's parameters and all its bytes
  kNoDocuments,   // the feeder is empty: no frame started
  kFailed,        // the frame did not start, or its bytes did not come to their end
  kUnreadable,    // the frame's bytes are not those its parameters announce: more of them, more
                  // than the limit, or no line length to count them by
};
// Starts the next frame and reads it to its end, no further than its parameters announce. A hand
// scanner's frame, whose line count is not known until it ends (lines -1), may take up to the
// limit; its parameters then give the whole lines it brought.
FrameRead ReadFrame(SANE_Handle h, SANE_Parameters* p, std::vector<uint8_t>* data, const FrameLimits& limits = {});

}  // namespace vx::twain
