// The logo of a fax job as its user data text carries it.
#pragma once

#include "platform/mfc/cstring.h"

struct SLogoSettings {
  CString OriginalLogo;
  int LogoPosition = 1;
  int Center = 1;
  int Rotation = 0;
  CString Logo;

  void Reset() { *this = SLogoSettings(); }
  friend bool operator==(const SLogoSettings&, const SLogoSettings&) = default;
};
