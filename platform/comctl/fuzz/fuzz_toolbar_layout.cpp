// Feeds arbitrary bytes to the reader of a tool bar's saved layout. What it accepts must encode
// and decode again to the same buttons.
#include <cstdint>
#include <cstdlib>

#include "platform/comctl/toolbar_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vx::comctl::tb;
  std::vector<Button> buttons = {Button{}};
  if (!DecodeLayout(data, size, &buttons)) {
    if (buttons.size() != 1) std::abort();  // a refusal leaves the caller's buttons alone
    return 0;
  }
  std::vector<uint8_t> again = EncodeLayout(buttons);
  std::vector<Button> second;
  if (!DecodeLayout(again.data(), again.size(), &second) || second.size() != buttons.size()) std::abort();
  for (size_t i = 0; i < buttons.size(); ++i) {
    const Button &a = buttons[i], &b = second[i];
    if (a.image != b.image || a.command != b.command || a.state != b.state || a.style != b.style ||
        a.data != b.data || a.text != b.text)
      std::abort();
  }
  return 0;
}
