// The configuration library stand-in: values by number from "<machine>/<prefix>zanf.ini",
// section [Config]. A size query (no buffer) answers 3 with the size needed; a read answers 0.
#include <cstring>
#include <string>

#include "platform/kernel/kernel.h"
#include "platform/kernel/system_root.h"

namespace {

constexpr int kSizeAnswer = 3;
constexpr int kMissing = 2;          // ERROR_FILE_NOT_FOUND
constexpr int kBufferTooSmall = 122;  // ERROR_INSUFFICIENT_BUFFER

bool readValue(int id, std::string* value) {
  std::string file = vx::kernel::RootPath(vx::kernel::RootArea::Machine, "kestzanf.ini");
  char text[1024] = {};
  const char* kAbsent = "\x01";
  GetPrivateProfileStringA("Config", std::to_string(id).c_str(), kAbsent, text, sizeof text, file.c_str());
  if (std::strcmp(text, kAbsent) == 0) return false;
  *value = text;
  return true;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int GetConfigData(void*, int id, int, char* buffer,
                                                                    DWORD* size) {
  if (!size) return 87;
  std::string value;
  if (!readValue(id, &value)) return kMissing;
  DWORD needed = static_cast<DWORD>(value.size() + 1);
  if (!buffer) {
    *size = needed;
    return kSizeAnswer;
  }
  if (*size < needed) {
    *size = needed;
    return kBufferTooSmall;
  }
  std::memcpy(buffer, value.c_str(), needed);
  *size = needed;
  return 0;
}
