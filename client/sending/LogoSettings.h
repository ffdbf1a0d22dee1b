// The logo of a cover page: the image the user chose, how it goes onto the template's logo box,
// and the composed logo; kept per user under "Sending" and in a job's user data.
#pragma once

#include "platform/mfc/cstring.h"

struct SLogoSettings {
  CString OriginalLogo;  // the image file the user chose
  int LogoPosition = 1;  // 0 stretch over the logo canvas; else fit, keeping proportions
  int Center = 1;        // nonzero: a fitted logo is centred; 0: top-left corner
  int Rotation = 0;      // degrees clockwise, applied only when greater than 0
  CString Logo;          // the composed logo (a one-bit TIFF)

  virtual ~SLogoSettings() = default;
  virtual void Reset() {
    OriginalLogo.Empty();
    LogoPosition = 1;
    Center = 1;
    Rotation = 0;
    Logo.Empty();
  }
  friend bool operator==(const SLogoSettings& a, const SLogoSettings& b) {
    return a.OriginalLogo == b.OriginalLogo && a.LogoPosition == b.LogoPosition && a.Center == b.Center &&
           a.Rotation == b.Rotation && a.Logo == b.Logo;
  }
};

struct SCoverPageSettings : SLogoSettings {
  CString templatePath;    // the job's cover-page file, or a stock template
  int templateIndex = -1;  // stock template 0..3; -1 = none

  void Reset() override {
    templatePath.Empty();
    templateIndex = -1;
    SLogoSettings::Reset();
  }
  SCoverPageSettings SetLogo(const CString& original, int position, int center, int rotation, const CString& logo) {
    OriginalLogo = original;
    LogoPosition = position;
    Center = center;
    Rotation = rotation;
    Logo = logo;
    return *this;
  }
};

// The per-user logo settings ("Sending": "OriginalLogo", "Logo", "LogoPosition", "Center",
// "Rotation") and the stock template last chosen ("Wizard" "CoverTmpl", 2 when unset).
SLogoSettings LoadLogoSettings();
void SaveLogoSettings(const SLogoSettings& settings);
int GetCoverTemplateIndex();
void SetCoverTemplateIndex(int index);
