// The old log's record reader over arbitrary bytes: once as a compound file whose streams are
// parsed, once as a single stream.
#include <cstddef>
#include <cstdint>

#include "server/OldLogImport.h"

// libgsf keeps the directory entries it had read when it gives up on a damaged compound file:
// a leak inside the library, out of our reach (the server opens one old log, once). The leak is
// matched by the library's name, not by its function: without a symbolizer on the machine the
// frames carry no names, and a match by name would never fire.
extern "C" const char* __lsan_default_suppressions() { return "leak:libgsf-1.so\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vx::shared::FaxSendRecord record;
  vx::server::ParseOldLogRecord(data, size, &record);
  for (const auto& r : vx::server::ReadOldLogFromMemory(data, size)) {
    if (r.Size() < vx::shared::kFaxRecordEmptyPackedSize) __builtin_trap();
  }
  return 0;
}
