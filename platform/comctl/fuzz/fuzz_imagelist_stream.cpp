// Feeds arbitrary bytes to the image-list stream reader. A list it accepts must write out and read
// back to the same bytes.
#include <cstdint>
#include <cstdlib>

#include "platform/comctl/comctl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HIMAGELIST list = ImageList_ReadBytes(data, size);
  if (!list) return 0;
  std::vector<uint8_t> first, second;
  if (!ImageList_WriteBytes(list, &first)) std::abort();
  HIMAGELIST again = ImageList_ReadBytes(first.data(), first.size());
  if (!again || !ImageList_WriteBytes(again, &second) || first != second) std::abort();
  ImageList_Destroy(list);
  ImageList_Destroy(again);
  return 0;
}
