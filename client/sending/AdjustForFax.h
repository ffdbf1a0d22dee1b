// Prepares a loaded page for a one-bit fax image with the user's graphics settings.
#pragma once

class LBitmapBase;

// Brightness, then contrast (a setting of 50 changes nothing, 0 and 100 are the extremes), then
// the reduction to one bit with the user's dithering. A page already at one bit is only
// thresholded. An absent page is left alone. Always true.
bool AdjustForFax(LBitmapBase* bitmap);
