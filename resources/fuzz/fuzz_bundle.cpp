// Feeds arbitrary bytes to the resource bundle reader and reads whatever it accepts.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/kernel/resource_bundle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto bundle = vx::kernel::ResourceBundle::FromBytes(std::vector<uint8_t>(data, data + size), &error);
  if (!bundle) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  volatile unsigned sum = 0;
  for (const auto& e : bundle->Entries()) {
    for (uint8_t b : bundle->Data(e)) sum = sum + b;
    if (!bundle->Find(e.type, e.name, e.language)) std::abort();  // every entry can be found
  }
  return 0;
}
