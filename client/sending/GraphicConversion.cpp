/*
 * Lets the user choose a dither method, contrast and brightness for graphics. Opening the dialog
 * loads the current settings into the controls; OK reads them back, limits them and stores them in
 * the application profile. Nothing is written before OK.
 */
#include "client/sending/GraphicConversion.h"

#include <algorithm>

#include "platform/mfc/winapp.h"

namespace {

constexpr char kSection[] = "Graphics";
constexpr int kContrastSpin = 1166, kContrastEdit = 1167;
constexpr int kBrightnessSpin = 1164, kBrightnessEdit = 1165;
constexpr int kDitherOptions[] = {kDitherNone, kDitherFloydSteinberg, kDitherStucki, kDitherBurkes};

void SetUpValue(CSpinButtonCtrl& spin, CEdit& edit, int value) {
  spin.SetBuddy(&edit);
  spin.SetBase(10);
  spin.SetPos(value);
  spin.SetRange(0, 100);
  // Three characters are enough for 100 but still admit 999, so OnOK has to limit the value too.
  edit.LimitText(3);
}

}  // namespace

BOOL GraphicConversion::OnInitDialog() {
  CDialog::OnInitDialog();  // binds the controls
  const int option = GetOptions();
  // An option outside the four known ones checks no button here; OnOK then falls back to
  // Floyd-Steinberg unless the user picks one.
  if (std::find(std::begin(kDitherOptions), std::end(kDitherOptions), option) != std::end(kDitherOptions))
    CheckDlgButton(option, BST_CHECKED);
  contrast = GetContrast();
  SetUpValue(contrastSpin, contrastEdit, contrast);
  brightness = GetBrightness();
  SetUpValue(brightnessSpin, brightnessEdit, brightness);
  return TRUE;
}

// The controls are attached before the numbers are exchanged. On the way in, text that is no
// number makes UpdateData fail, which keeps OnOK from saving.
void GraphicConversion::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kContrastSpin, contrastSpin);
  DDX_Control(dx, kBrightnessSpin, brightnessSpin);
  DDX_Control(dx, kContrastEdit, contrastEdit);
  DDX_Control(dx, kBrightnessEdit, brightnessEdit);
  DDX_Text(dx, kContrastEdit, contrast);
  DDX_Text(dx, kBrightnessEdit, brightness);
}

void GraphicConversion::OnOK() {
  if (!UpdateData(TRUE)) return;  // the framework has said what is wrong; the dialog stays
  int option = kDitherFloydSteinberg;
  for (int id : kDitherOptions)
    if (IsDlgButtonChecked(id)) {
      option = id;
      break;
    }
  // The spin range is 0..100; a typed value outside it is brought back in.
  contrast = std::clamp(contrast, 0, 100);
  // A typed 250 is stored as 100.
  brightness = std::clamp(brightness, 0, 100);
  CWinApp* app = AfxGetApp();
  app->WriteProfileInt(kSection, "Options", option);
  app->WriteProfileInt(kSection, "Contrast", contrast);
  app->WriteProfileInt(kSection, "Brightness", brightness);
  EndDialog(IDOK);
}
