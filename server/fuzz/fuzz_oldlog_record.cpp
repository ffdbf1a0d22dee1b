// The old log's record reader over arbitrary bytes: once as a compound file whose streams are
// parsed, once as a single stream.
#include <cstddef>
#include <cstdint>

#include "server/OldLogImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vx::shared::FaxSendRecord record;
  vx::server::ParseOldLogRecord(data, size, &record);
  for (const auto& r : vx::server::ReadOldLogFromMemory(data, size)) {
    if (r.Size() < vx::shared::kFaxRecordEmptyPackedSize) __builtin_trap();
  }
  return 0;
}
