// A filter module's extension list (its string resource 1000) is text from a module file: any text
// gives only extensions of one to three characters, none holding a separator.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "server/ImagingFilters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\0'));
  for (const std::string& ext : ParseFilterExtensions(text.c_str())) {
    if (ext.empty() || ext.size() > 3) abort();
    if (ext.find_first_of("~;") != std::string::npos) abort();
  }
  return 0;
}
