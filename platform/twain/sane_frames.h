// Talking to a SANE device: setting its options by name, and reading one frame whole. The
// acquisition scans pages with them; the seed tool records a scanner's frames with them.
#pragma once

#include <sane/sane.h>

#include <cstdint>
#include <vector>

namespace vx::twain {

// Sets an option by name when the device has it; a word option takes `number` (as a fixed-point
// value for SANE_TYPE_FIXED), a string option `text`.
bool SetOption(SANE_Handle h, const char* name, double number, const char* text = nullptr);
// Whether the device's string-list option `name` offers `value`.
bool HasStringValue(SANE_Handle h, const char* name, const char* value);

enum class FrameRead {
  kRead,          // the frame's parameters and all its bytes
  kNoDocuments,   // the feeder is empty: no frame started
  kFailed,        // the frame did not start, or its bytes did not come to their end
};
// Starts the next frame and reads it to its end.
FrameRead ReadFrame(SANE_Handle h, SANE_Parameters* p, std::vector<uint8_t>* data);

}  // namespace vx::twain
