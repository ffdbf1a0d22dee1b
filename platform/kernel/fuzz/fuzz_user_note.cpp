// The reader of the notes a user's programs leave each other, on arbitrary bytes: it never fails
// or reads out of bounds, keeps no value with a control character, and a note written back from
// what it read reads the same again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/kernel/user_notes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const vx::kernel::NoteValues values = vx::kernel::ParseNote(text);
  std::string again;
  for (const auto& [name, value] : values) {
    if (name.empty() || name.find('=') != std::string::npos) std::abort();
    for (unsigned char c : name + value)
      if (c < 0x20 || c == 0x7F) std::abort();
    again += name + "=" + value + "\n";
  }
  if (vx::kernel::ParseNote(again) != values) std::abort();
  return 0;
}
