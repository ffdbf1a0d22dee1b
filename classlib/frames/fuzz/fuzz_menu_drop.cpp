// Reads arbitrary bytes as a dropped menu item stream into a bitmap menu: the reader stops at
// the end of the bytes, never past them, and whatever it built is a well-formed menu.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "classlib/frames/menus/WKBitmapMenu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<BYTE> stream(data, data + size);  // exact size, so ASan sees any overread
  CWKBitmapMenu reader;
  CMenu target;
  target.CreatePopupMenu();
  const BYTE* cursor = stream.data();
  const BYTE* end = stream.data() + stream.size();
  reader.InsertItemsFromData(cursor, end, target.m_hMenu, 0);
  if (cursor < stream.data() || cursor > end) abort();
  for (int i = 0; i < static_cast<int>(target.GetMenuItemCount()); ++i)
    if (target.GetMenuState(static_cast<UINT>(i), MF_BYPOSITION) == static_cast<UINT>(-1)) abort();
  return 0;
}
