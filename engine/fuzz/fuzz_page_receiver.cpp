// Phase C bytes from the modem: the receiver must end at DLE ETX, keep no more than it was given
// (DLE SUB doubles one byte), and count no negative lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/PageReceiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (bool reverse : {false, true}) {
    vx::engine::PageReceiver rx(reverse);
    rx.Start();
    size_t used = 0;
    while (used < size && rx.Put(data[used]) == vx::engine::PageReceiver::Step::kMore) ++used;
    if (rx.Coded().size() > 2 * size + 2) abort();
    if (rx.Lines() < 0) abort();
  }
  return 0;
}
