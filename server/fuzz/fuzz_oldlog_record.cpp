// The old log's record reader over arbitrary bytes: once as a compound file whose streams are
// parsed, once as a single stream.
#include <cstddef>
#include <cstdint>

#include "server/OldLogImport.h"

// libgsf keeps the directory entries it had read when it gives up on a damaged compound file:
// a leak inside its open call, out of our reach (the server opens one old log, once). The slow
// unwinder walks through the libraries' frames, so only leaks from within that call are let go.
extern "C" const char* __lsan_default_suppressions() { return "leak:gsf_infile_msole_new\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vx::shared::FaxSendRecord record;
  vx::server::ParseOldLogRecord(data, size, &record);
  for (const auto& r : vx::server::ReadOldLogFromMemory(data, size)) {
    if (r.Size() < vx::shared::kFaxRecordEmptyPackedSize) __builtin_trap();
  }
  return 0;
}
