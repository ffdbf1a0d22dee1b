// Feeds arbitrary bytes to the image copy a dropped item brings: an image is added or nothing is.
#include <cstdint>
#include <cstdlib>

#include "classlib/frames/shortcutbar/WKShortcutBar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CImageList list;
  const int index = CWKShortcutBar::AddImageFromBuffer(&list, data, UINT(size));
  if (index >= 0 && (!list.m_hImageList || index >= list.GetImageCount())) std::abort();
  if (index < 0 && list.m_hImageList && list.GetImageCount() != 0) std::abort();
  return 0;
}
