// The old log's record reader over arbitrary bytes: once as a compound file whose streams are
// parsed, once as a single stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "server/OldLogImport.h"

// libgsf drops some of the directory entries it had read when it gives up on a damaged compound
// file: a leak inside its open call, out of our reach (the server opens one old log, once). The
// frames that allocate them are the library's private ones and carry no names, so the leak is
// matched by the open call, gsf_infile_msole_new. Not by the library's name: every stream and
// child the library hands us is allocated inside it too, and a g_object_unref we missed on one of
// them would hide under that name. The names come from the symbolizer scripts/fuzz sets up
// (without it nothing matches, and the library's leak is reported rather than ours hidden).
extern "C" const char* __lsan_default_suppressions() { return "leak:^gsf_infile_msole_new$\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

// GLib's slice allocator keeps objects in blocks of its own, where a leaked GObject stays
// reachable and unseen: each object is a malloc of its own here, so a missed unref is reported.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("G_SLICE", "always-malloc", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vx::shared::FaxSendRecord record;
  vx::server::ParseOldLogRecord(data, size, &record);
  for (const auto& r : vx::server::ReadOldLogFromMemory(data, size)) {
    if (r.Size() < vx::shared::kFaxRecordEmptyPackedSize) __builtin_trap();
  }
  return 0;
}
