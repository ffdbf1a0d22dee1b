// The file-type sniffer on arbitrary leading bytes and names.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/shell/file_type.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vx::shell::FileType sniffed = vx::shell::SniffFileType(data, size);
  vx::shell::FileTypeName(sniffed);
  vx::shell::FileTypeOfExtension(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
