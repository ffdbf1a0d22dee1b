/*
 * Reduces a page to one bit in place, with tone changes first because brightness and contrast need
 * the grey levels that the reduction discards.
 */
#include "client/sending/AdjustForFax.h"

#include "client/sending/GraphicConversion.h"
#include "platform/imaging/lbitmap.h"

namespace {
// Maps 0, 50 and 100 to -1000, 0 and 1000.
int SettingToChange(int setting) { return setting * 20 - 1000; }
}  // namespace

bool AdjustForFax(LBitmapBase* bitmap) {
  if (!bitmap) return true;
  bitmap->ChangeIntensity(SettingToChange(GraphicConversion::GetBrightness()));
  bitmap->ChangeContrast(SettingToChange(GraphicConversion::GetContrast()));
  if (bitmap->GetBitsPerPixel() > 1)
    bitmap->ColorRes(1, GraphicConversion::GetDitherFlags() | IMG_CRF_FIXEDPALETTE);
  else
    bitmap->ColorRes(1, 0);
  return true;
}
