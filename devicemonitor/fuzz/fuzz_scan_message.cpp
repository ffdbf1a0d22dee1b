// The scan handler's reader of the 312-byte scan message, on any bytes: it accepts exactly the
// records it can scan from and writes each accepted one back unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "devicemonitor/ScanMessage.h"
#include "devicemonitor/siblings/ScanJob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto message = ScanMessage::fromBytes(data, size);
  if (!message) return 0;
  auto bytes = message->toBytes();
  auto again = ScanMessage::fromBytes(bytes.data(), bytes.size());
  if (!again || again->FriendlyName != message->FriendlyName || again->toBytes() != bytes) std::abort();
  std::string why;
  if (auto job = scanJobFor(*message, &why)) {
    if (job->widthMm <= 0 || job->heightMm <= 0 || job->widthMm > 9 * 25.4 + 1e-6 || job->heightMm > 12 * 25.4 + 1e-6)
      std::abort();
    scanCommand(*job, "test", "out.tif");
  }
  return 0;
}
