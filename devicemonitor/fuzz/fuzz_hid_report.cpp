// The monitor's report callback on reports of any length and content, for a monitor that knows
// no device: nothing is read past the report, and nothing is started.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "devicemonitor/Monitor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CMonitor* monitor = new CMonitor("fuzz", "/nonexistent", nullptr);
  (void)monitor;
  // A copy of exactly `size` bytes, so a read past the end is caught.
  std::vector<uint8_t> report(data, data + size);
  int rc = CMonitor::reportCallback(1, 100, report.empty() ? nullptr : report.data(), static_cast<int>(size));
  if (size < 8 && rc != 13) std::abort();
  return 0;
}
