// Pixel format conversion of rows between surfaces.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/surface.h"

namespace vx::gdi {

class RowConverter {
 public:
  // Colours of `src` mapped to the nearest colours of `dst` (for DIB transfers).
  RowConverter(const Surface& src, const Surface& dst);
  // Blit rules between DCs: a 1-bpp source takes the destination DC's text colour for 0 bits and
  // background colour for 1 bits; a colour source into a 1-bpp destination gives 1 where the
  // pixel equals the source DC's background colour and 0 elsewhere.
  static RowConverter ForBlit(const Surface& src, COLORREF src_bk, const Surface& dst,
                              COLORREF dst_text, COLORREF dst_bk);

  // Converts pixels [sx, sx+n) of a source row into [dx, dx+n) of a destination row.
  void Convert(const uint8_t* s, int sx, uint8_t* d, int dx, int n) const;
  // True when pixels pass unchanged (same format): rows can then be combined in place.
  bool IsCopy() const { return mode_ == kCopy; }

 private:
  RowConverter(const Surface& src, const Surface& dst, int) : src_(src), dst_(dst) {}
  enum Mode { kCopy, kLut, kDirect, kMatch } mode_ = kDirect;
  const Surface& src_;
  const Surface& dst_;
  std::vector<uint32_t> lut_;  // indexed sources: destination value per source index
  uint32_t match_ = 0;         // kMatch: the source value that becomes 1
};

}  // namespace vx::gdi
