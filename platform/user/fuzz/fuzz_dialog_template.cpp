// Parses arbitrary bytes as a dialog template.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/user/dialog_template.h"

// Looks up the class ordinal of each item in a template the parser accepts, so
// PredefinedDialogClass meets arbitrary values too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vx::user::DialogTemplate t;
  std::string error;
  if (vx::user::ParseDialogTemplate({data, size}, &t, &error)) {
    for (const auto& item : t.items) (void)vx::user::PredefinedDialogClass(item.cls.ordinal);
  }
  return 0;
}
