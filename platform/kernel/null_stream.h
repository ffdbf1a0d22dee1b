#pragma once

namespace vx::kernel {

// A descriptor for a child's unused standard stream: reads find the end of the file at once and
// writes go nowhere. It is `device` (the system's null device) when that really is the null
// character device. A machine where something has replaced /dev/null with a plain file (or
// removed it) gets an empty, sealed anonymous file instead: a program's output must not land in a
// file other users can read, and starting a program must not fail because of it.
// Close-on-exec; -1 with errno set when neither can be had.
int OpenNullStream(const char* device = "/dev/null");

}  // namespace vx::kernel
