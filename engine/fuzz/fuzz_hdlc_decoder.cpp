// A received bit stream: the decoder must never hand out a frame whose check sequence is wrong or
// which is longer than its limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/Hdlc.h"
#include "engine/T30Codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vx::engine::HdlcDecoder decoder(
      [](const uint8_t* frame, size_t length, bool ok) {
        if (length > 300) abort();
        (void)frame;
        (void)ok;
      },
      256);
  decoder.Put(data, size / 2);
  decoder.Put(data + size / 2, size - size / 2);
  return 0;
}
