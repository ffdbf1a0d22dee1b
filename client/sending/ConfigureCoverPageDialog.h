// The cover page dialog: the four stock templates browsed one by one, each drawn with the user's
// own sender data and the current logo, and the logo changed or deleted. Every change rewrites the
// shown template's logo record at once; OK gives all four the final logo and stores the settings.
// Cancel leaves the disk as the dialog found it: each template it rewrote gets its bytes back, and
// the only files it deletes are logos it made itself (never the saved logo, a job's or the
// wizard's).
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "classlib/controls/WKStatic.h"
#include "classlib/controls/WKStaticHyperLink.h"
#include "client/core/controls/VendrixHoverButton.h"
#include "client/sending/CoverPreview.h"
#include "client/sending/LogoSettings.h"
#include "platform/imaging/lbitmap.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/gdi_wrappers.h"

inline constexpr UINT kConfigureCoverPageTemplate = 147;

class ConfigureCoverPageDialog : public CDialog {
 public:
  explicit ConfigureCoverPageDialog(CWnd* parent = nullptr) : CDialog(kConfigureCoverPageTemplate, parent) {}

  // The logo the dialog starts from (also what Cancel gives back).
  void SetLogoSettings(const SLogoSettings& settings);
  SLogoSettings GetLogoSettings() const { return logo; }
  // The developer dialog's presets: the template shown first and the test flag.
  void SetTemplateIndex(int index) { templateIndex = index; }
  void SetTestFlag(int flag) { testFlag = flag; }
  int GetTemplateIndex() const { return templateIndex; }
  const LBitmap* PageBitmap() const { return page.get(); }
  const CoverPreview& Preview() const { return preview; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // Writes the logo into the shown template and redraws the preview; false (the template as it
  // was, the user told) when the template could not be rewritten or the preview not drawn.
  bool ApplyLogoToTemplate();
  bool UpdatePreview();

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void Step(int delta);
  void OnPrevious() { Step(-1); }
  void OnNext() { Step(+1); }
  void OnChangeLogo();
  void OnDeleteLogo();
  void OnPreview();
  LRESULT OnPreviewLink(WPARAM wParam, LPARAM lParam);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  LRESULT OnPreviousLink(WPARAM wParam, LPARAM lParam);
  LRESULT OnNextLink(WPARAM wParam, LPARAM lParam);
  LRESULT OnChangeLogoLink(WPARAM wParam, LPARAM lParam);
  LRESULT OnDeleteLogoLink(WPARAM wParam, LPARAM lParam);
  LRESULT RunLinkOperation(WPARAM wParam, LPARAM lParam, void (ConfigureCoverPageDialog::*operation)());
  // With the test flag and an image, the composed logo goes to "custom.tif".
  void MoveToCustomLogo();
  // Gives all four templates the current logo, stopping at the first that fails.
  bool ApplyLogoToAllTemplates();
  // Takes a logo a composer made in place of the current one.
  void TakeComposedLogo(const SLogoSettings& composed);
  // Deletes a logo when this dialog made it; any other file stays.
  void DeleteMadeLogo(const CString& path);
  DECLARE_MESSAGE_MAP()

  CWKStatic heading;
  CWKStatic noLogoLabel;
  CWKStatic logoLabel;
  CWKStaticHyperLink links[5];
  CVendrixHoverButton buttons[5];
  int testFlag = 0;
  int templateIndex = 2;
  std::unique_ptr<LBitmap> logoBitmap;
  std::unique_ptr<LBitmap> page;
  CString headingText;
  SLogoSettings logo;
  CString entryLogo;
  std::vector<CString> madeLogos;
  // Each template's bytes before this dialog first rewrote it.
  std::map<int, std::string> templatesAtEntry;
  int busy = 1;
  int thumbnailHeight = 0;
  CBitmap band;
  CoverPreview preview;
};
