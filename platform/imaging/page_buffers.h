// Page-sized byte buffers used again from page to page. A fresh buffer the size of a page costs a
// page fault for every 4 KiB of it when it is first written, and goes back to the system when it
// is freed, so a page built in fresh memory spends more time in faults than in its own work. A few
// released buffers are kept for the next page instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vx::imaging {

// An empty buffer that holds at least `capacity` bytes without growing.
std::vector<uint8_t> TakePageBuffer(size_t capacity);
// Gives a buffer back for a later page (its contents do not matter); very large ones are freed.
void ReturnPageBuffer(std::vector<uint8_t>&& buffer);

}  // namespace vx::imaging
