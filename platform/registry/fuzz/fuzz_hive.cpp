// Feeds arbitrary bytes to the hive reader. Whatever it accepts must write back to a text that
// reads again to the same hive.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/registry/hive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto hive = vx::registry::ParseHive(std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (!hive) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  const std::string written = vx::registry::WriteHive(*hive);
  auto again = vx::registry::ParseHive(written, &error);
  if (!again || vx::registry::WriteHive(*again) != written) {
    std::fprintf(stderr, "hive did not survive a write and re-read: %s\n", error.c_str());
    std::abort();
  }
  return 0;
}
