// The blocks the telephony calls fill: a block is reused when it is large enough, else freed and
// allocated again, and always handed over zero-filled with its first word set to its size.
#pragma once

#include "platform/kernel/types.h"

namespace vx::server {

// A zero-filled block of at least `size` bytes (the old one reused or freed) with dwTotalSize set,
// or NULL.
void* CheckAndReAllocBuffer(void* block, DWORD size);

}  // namespace vx::server
