// Option texts and destination numbers come from clients: parse any text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/DialString.h"
#include "engine/FaxOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  vx::engine::FaxOptions options;
  for (int last : {5, 22}) {
    options.Parse(text, last);
    for (size_t i = 0; i <= options.GetPageCount(); ++i) (void)options.GetPageName(i);
  }
  vx::engine::SimpleDialingLocation here("1", "212", "1", "011");
  std::string dial, error;
  if (vx::engine::BuildDialString(text, &here, &dial, &error)) {
    for (char c : dial)
      if (c == '\r' || c == '\n' || c == ';') __builtin_trap();  // never a command in a number
  }
  return 0;
}
