// The send-fax wizard's sheet and page bases: the sheet paints a band on the left that shows
// which of the four steps the user is on, over a white background; the pages paint nothing of
// their own, so the sheet's painting shows behind their controls.
#pragma once

#include "platform/mfc/gdi_wrappers.h"
#include "platform/mfc/propsheet.h"

// Band and step header bitmaps in the resource library.
inline constexpr UINT kWizardBandBitmap = 190;
inline constexpr UINT kWizardStepBitmap = 191;  // + step, 0..3
inline constexpr int kWizardStepCount = 4;

class CVendrixWizardPropertySheet : public CPropertySheet {
  DECLARE_DYNAMIC(CVendrixWizardPropertySheet)

 public:
  explicit CVendrixWizardPropertySheet(UINT caption_id, CWnd* parent = nullptr, UINT select_page = 0);
  explicit CVendrixWizardPropertySheet(LPCSTR caption, CWnd* parent = nullptr, UINT select_page = 0);
  ~CVendrixWizardPropertySheet() override;

  CBitmap m_bmpBand;
  CBitmap m_bmpStep;
  int m_nStep = 0;  // 0..3, set by the pages when they become active

 protected:
  BOOL OnEraseBkgnd(CDC* dc);
  DECLARE_MESSAGE_MAP()
};

class CVendrixWizardPropertyPage : public CPropertyPage {
  DECLARE_DYNCREATE(CVendrixWizardPropertyPage)

 public:
  CVendrixWizardPropertyPage() : CPropertyPage(0) {}
  explicit CVendrixWizardPropertyPage(UINT template_id, UINT caption_id = 0) : CPropertyPage(template_id, caption_id) {}

 protected:
  // Tells the sheet which buttons this step has and which step to show in the band.
  void ShowWizardStep(int step, DWORD buttons);
  // The page paints no background of its own (the sheet's shows through it), so what a hidden
  // control leaves is the sheet's to paint again, with the page's controls over it.
  void RedrawWithSheet();
  BOOL OnEraseBkgnd(CDC* dc);
  DECLARE_MESSAGE_MAP()
};
