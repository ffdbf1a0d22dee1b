// The logo dialog: the image the user picks and how it goes into a template's logo box
// (stretched or fitted, centred, turned in steps of 90 degrees), shown alone in a 440 x 220
// preview; OK saves the logo composed for the template as a one-bit TIFF of its own. The cover
// page dialog also uses it unseen to compose the logo for another template.
#pragma once

#include <memory>

#include "client/sending/CoverPreview.h"
#include "client/sending/LogoSettings.h"
#include "platform/imaging/lbitmap.h"
#include "platform/mfc/ctrls.h"
#include "platform/mfc/dialog.h"

inline constexpr UINT kConfigureLogoTemplate = 154;
inline constexpr int kLogoPreviewWidth = 440;
inline constexpr int kLogoPreviewHeight = 220;

class CConfigureLogoDialog : public CDialog {
 public:
  explicit CConfigureLogoDialog(CWnd* parent = nullptr) : CDialog(kConfigureLogoTemplate, parent) {}

  // Takes the settings and loads their image, when there is one.
  void SetLogoSettings(const SLogoSettings& settings);
  SLogoSettings GetLogoSettings() const { return logo; }
  void SetTemplateIndex(int index) { templateIndex = index; }
  // The logo on the canvas of the template's logo box, one bit.
  void ComposeForTemplate();
  // Saves the composed logo under a new name and makes it `Logo`; the logo it replaces is deleted
  // only once the new one is saved (and when no job and not the profile uses it). False, with
  // `Logo` and its file as they were, when the save fails. True with nothing to save.
  bool SaveComposedLogo();

  const LBitmap* Preview() const { return preview.get(); }
  const LBitmap* Composed() const { return composed.get(); }
  const CoverPreview& PagePreview() const { return pagePreview; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void SetChoices();
  void Rebuild();
  void OnStretch();
  void OnFit();
  void OnCentre();
  void OnRotate();
  void OnBrowse();
  void OnPathEdited();
  void OnGraphics();
  void OnPagePreview();
  void OnPaint();
  // Loads a typed or chosen image; tells the user when it cannot be loaded.
  bool LoadImage(const CString& path);
  // The path typed into the edit, when it differs from the loaded image: loaded and taken (the
  // rotation back to 0). False when it cannot be loaded.
  bool TakeTypedPath();
  DECLARE_MESSAGE_MAP()

  CEdit pathEdit;
  std::unique_ptr<LBitmap> preview;
  std::unique_ptr<LBitmap> composed;
  LBitmap source;
  SLogoSettings logo;
  BYTE templateIndex = 2;
  CoverPreview pagePreview;
};
