/*
 * Looks up the stored dithering option on each call, with nothing cached, and maps it to
 * colour-reduction flags.
 */
#include "client/sending/GraphicConversion.h"

#include "platform/mfc/winapp.h"

namespace {

constexpr char kSection[] = "Graphics";

int ProfileInt(const char* key, int fallback) {
  CWinApp* app = AfxGetApp();
  // With no application object the fallback is returned, so the getters still give usable
  // defaults.
  return app ? static_cast<int>(app->GetProfileInt(kSection, key, fallback)) : fallback;
}

}  // namespace

int GraphicConversion::GetOptions() { return ProfileInt("Options", kDitherFloydSteinberg); }
int GraphicConversion::GetBrightness() { return ProfileInt("Brightness", 50); }
int GraphicConversion::GetContrast() { return ProfileInt("Contrast", 50); }
UINT GraphicConversion::GetDitherFlags() { return DitherFlagsOf(GetOptions()); }

// An unset option reads as 1170 and gives 0x10000; kDitherNone has no case and shares the
// default's 0.
UINT GraphicConversion::DitherFlagsOf(int option) {
  switch (option) {
    case kDitherFloydSteinberg: return 0x10000;
    case kDitherStucki: return 0x20000;
    case kDitherBurkes: return 0x30000;
    default: return 0;
  }
}
