// How colour and grey pages become black-and-white fax pages: the dithering, brightness and
// contrast the user chose, kept in the per-user profile under "Graphics", and the dialog that
// edits them.
#pragma once

#include "platform/mfc/common_ctrls.h"
#include "platform/mfc/ctrls.h"
#include "platform/mfc/dialog.h"

// Radio buttons of the graphics dialog; the checked one is stored as the option.
inline constexpr int kDitherNone = 1069;
inline constexpr int kDitherFloydSteinberg = 1170;
inline constexpr int kDitherStucki = 1171;
inline constexpr int kDitherBurkes = 1172;

inline constexpr UINT kGraphicConversionTemplate = 157;

class GraphicConversion : public CDialog {
 public:
  explicit GraphicConversion(CWnd* parent = nullptr) : CDialog(kGraphicConversionTemplate, parent) {}

  static int GetOptions();     // the stored radio ID, 1170 when unset
  static int GetBrightness();  // 0..100, 50 when unset
  static int GetContrast();    // 0..100, 50 when unset
  // The colour-reduction flags of the stored option; an unknown option dithers not at all.
  static UINT GetDitherFlags();
  static UINT DitherFlagsOf(int option);

  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

  CSpinButtonCtrl contrastSpin;
  CSpinButtonCtrl brightnessSpin;
  CEdit contrastEdit;
  CEdit brightnessEdit;
  int contrast = 50;
  int brightness = 50;
};
