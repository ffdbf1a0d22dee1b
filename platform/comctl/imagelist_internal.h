// The image list object behind an HIMAGELIST, for the controls that draw from lists.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/comctl/comctl.h"

namespace vx::comctl {

struct ImageListData {
  int cx = 0;
  int cy = 0;
  UINT flags = 0;
  int grow = 4;
  COLORREF bk = CLR_NONE;
  std::vector<std::vector<uint32_t>> images;  // cx * cy pixels, 0x00RRGGBB
  std::vector<std::vector<uint8_t>> masks;    // 1 where transparent (all 0 without ILC_MASK)
};

// The list of a handle, or null. The pointer stays valid until the list is destroyed.
ImageListData* FindImageList(HIMAGELIST list);

}  // namespace vx::comctl
