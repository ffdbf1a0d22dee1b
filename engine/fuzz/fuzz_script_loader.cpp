// Script bytes from a file: the loader must refuse or accept them without reading out of bounds.
#include <cstddef>
#include <cstdint>

#include "engine/ScriptImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vx::engine::ScriptImage image;
  std::string detail;
  if (vx::engine::ParseScript(data, size, &image, &detail) == vx::engine::ScriptError::kOk) {
    // Walk the accepted code as the interpreter does.
    for (size_t at = 0; at + 3 < image.code_size && image.Word(at); at += image.Word(at)) {
      (void)image.Word(at + 2);
    }
  }
  return 0;
}
