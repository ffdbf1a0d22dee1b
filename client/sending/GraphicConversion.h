// How colour and grey pages become black-and-white fax pages: the dithering, brightness and
// contrast the user chose, kept in the per-user profile under "Graphics".
#pragma once

#include "platform/kernel/types.h"

// Radio buttons of the graphics dialog; the checked one is stored as the option.
inline constexpr int kDitherNone = 1069;
inline constexpr int kDitherFloydSteinberg = 1170;
inline constexpr int kDitherStucki = 1171;
inline constexpr int kDitherBurkes = 1172;

class GraphicConversion {
 public:
  static int GetOptions();     // the stored radio ID, 1170 when unset
  static int GetBrightness();  // 0..100, 50 when unset
  static int GetContrast();    // 0..100, 50 when unset
  // The colour-reduction flags of the stored option; an unknown option dithers not at all.
  static UINT GetDitherFlags();
  static UINT DitherFlagsOf(int option);
};
