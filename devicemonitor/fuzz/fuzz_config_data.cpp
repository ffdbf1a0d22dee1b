// The device monitor's configuration file (the configuration library's "[Config]" values by
// number) as any bytes, read through the library's entry as the monitor calls it: the first two
// bytes are the value's number (little-endian: the monitor's numbers are 10000 and up), the rest
// the file. A value comes whole, NUL-terminated, at the size the size query gave; a buffer one
// byte short is refused with the size again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/kernel/system_root.h"

extern "C" int GetConfigData(void*, int id, int, char* buffer, DWORD* size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const std::string file = vx::kernel::RootPath(vx::kernel::RootArea::Machine, "kestzanf.ini");
  if (FILE* f = std::fopen(file.c_str(), "wb")) {
    std::fwrite(data + 2, 1, size - 2, f);
    std::fclose(f);
  }
  const int id = data[0] | data[1] << 8;
  DWORD needed = 0;
  const int asked = GetConfigData(nullptr, id, 0, nullptr, &needed);
  if (asked == 2) return 0;  // no such value
  if (asked != 3 || needed == 0) abort();
  std::vector<char> value(needed + 1, 'x');
  DWORD given = needed - 1;
  if (GetConfigData(nullptr, id, 0, value.data(), &given) != 122 || given != needed) abort();
  given = needed;
  if (GetConfigData(nullptr, id, 0, value.data(), &given) != 0 || given != needed) abort();
  if (value[needed - 1] != '\0' || std::strlen(value.data()) != needed - 1 || value[needed] != 'x') abort();
  return 0;
}
