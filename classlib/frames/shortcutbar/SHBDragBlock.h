// The private drag format of shortcut bar list items ("Shortcut bar child window item"): one
// memory block with the item's text, data value, up to two one-image lists and the owner's
// extra bytes. The reader checks every length and count against the block's size.
#pragma once

#include <string>
#include <vector>

#include "platform/mfc/mfc.h"

#define SHB_ITEM_FORMAT_NAME "Shortcut bar child window item"

namespace vx::frames {

struct SHBDragImage {
  DWORD reserved = 0;  // entries whose first word is not 0 are carried but not used
  DWORD kind = 0;      // 0 the normal image list, 1 the small one
  std::vector<BYTE> bytes;
};

struct SHBDragItem {
  std::string text;
  DWORD data = 0;
  std::vector<SHBDragImage> images;
  std::vector<BYTE> extra;
};

constexpr DWORD kMaxDragImages = 2;

// The block for a drag (the caller owns it), or null when memory runs out.
HGLOBAL WriteDragBlock(const SHBDragItem& item);
// False, with `out` untouched, when the bytes are not a whole block: a text without its end, a
// count above two, or a length that runs past the end.
bool ReadDragBlock(const BYTE* bytes, size_t size, SHBDragItem* out);
// The same for a global block, bounded by its GlobalSize.
bool ReadDragBlock(HGLOBAL block, SHBDragItem* out);

}  // namespace vx::frames
