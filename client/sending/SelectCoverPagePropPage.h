// The send-fax wizard's second step: no cover page, or one of the four stock templates with a
// note; the view-template link opens the cover page dialog to change the logo. At submission the
// page makes the job's own copies: the template with its logo record as a ".qvc" file and the logo
// as a whole logo page.
#pragma once

#include "classlib/controls/WKStatic.h"
#include "classlib/controls/WKStaticHyperLink.h"
#include "client/core/VendrixDialogTest.h"
#include "client/core/controls/ColorControls.h"
#include "client/sending/LogoSettings.h"
#include "client/sending/VendrixWizard.h"
#include "platform/mfc/ctrls.h"

inline constexpr UINT kSelectCoverPageTemplate = 136;
inline constexpr int kCoverNoteMaxChars = 512;

class SelectCoverPagePropPage : public CVendrixWizardPropertyPage, public VendrixDialogTest {
  DECLARE_DYNAMIC(SelectCoverPagePropPage)

 public:
  SelectCoverPagePropPage();

  // A reopened job's settings: an index below 0 means no cover page was chosen, an empty path no
  // cover page file, a logo its own logo.
  void SetCoverSettings(const SCoverPageSettings& settings);
  bool IsCoverPageChosen() const { return cover != 0; }
  CString GetNote() const { return note; }
  void SetNote(const CString& text) { note = text; }
  // The job's cover page file and logo page, made fresh for each recipient; a preview leaves the
  // page's own settings as they were.
  SCoverPageSettings PrepareCoverPage(bool preview);
  const SCoverPageSettings& CoverSettings() const { return settings; }
  // Whether the chosen cover's template and logo can be read; tells the user when not. True
  // without a cover page.
  bool CheckChosenCoverFiles() const;

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;

  // The sheet, when it changes a queued job or sends a stored one again as new.
  BOOL m_bEditJob = FALSE;
  BOOL m_bSendAsNew = FALSE;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void LoadSettings();
  // The logo file a cover made now would be given (empty for none).
  CString LogoSource() const;
  void EnableControls(int noCoverState, int coverState);
  void OnNoCover();
  void OnCover();
  void OnTemplateChanged();
  LRESULT OnViewTemplate(WPARAM wParam, LPARAM lParam);
  // Runs the cover page dialog on the logo; true (and the new logo) on OK.
  virtual bool RunConfigureDialog(SLogoSettings& logo);
  DECLARE_MESSAGE_MAP()

  CWKStatic heading;
  CWKStaticHyperLink viewTemplateLink;
  CTransparentStatic question;
  CTransparentStatic templateLabel;
  CTransparentStatic noteLabel;
  CTransparentButton coverButton;
  CTransparentButton noCoverButton;
  CComboBox templateCombo;
  CString title;
  CString note;
  int templateIndex = 0;
  int noCover = 0;
  int cover = 1;
  int logoComposed = 0;
  // The logo is a reopened job's own (a whole logo page) until a logo is composed on this page.
  bool jobLogo = false;
  int sendCover = 1;
  SCoverPageSettings settings;
  CString templatePathCopy;
};
