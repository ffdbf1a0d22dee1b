// The DNL repair walks untrusted JPEG segments: it must never read past the bytes or write a
// height anywhere but into a frame header.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "client/sending/JpegDnlRepair.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  const std::vector<uint8_t> repaired = RepairedDnlJpeg(bytes);
  if (!repaired.empty() && repaired.size() != bytes.size()) __builtin_trap();
  return 0;
}
