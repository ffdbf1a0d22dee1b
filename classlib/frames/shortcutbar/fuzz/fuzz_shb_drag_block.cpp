// Feeds arbitrary bytes to the reader of a dropped shortcut bar item. A block it accepts must
// write out to the bytes it was read from (bytes after the block are allowed and ignored), and its
// images go through the image reader as a drop does.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "classlib/frames/shortcutbar/SHBDragBlock.h"
#include "classlib/frames/shortcutbar/WKShortcutBar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vx::frames::SHBDragItem item;
  if (!vx::frames::ReadDragBlock(data, size, &item)) return 0;
  if (item.images.size() > vx::frames::kMaxDragImages) std::abort();
  HGLOBAL again = vx::frames::WriteDragBlock(item);
  const size_t written = GlobalSize(again);
  const bool same = written <= size && memcmp(GlobalLock(again), data, written) == 0;
  GlobalUnlock(again);
  GlobalFree(again);
  if (!same) std::abort();
  CImageList list;
  for (const auto& image : item.images) CWKShortcutBar::AddImageFromBuffer(&list, image.bytes.data(), UINT(image.bytes.size()));
  return 0;
}
