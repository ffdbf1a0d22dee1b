/*
 * Lets the user choose a cover template or no cover, and turns the choice into files for a job.
 * The constructor loads defaults, SetCoverSettings may lay a job's values over them, and
 * OnInitDialog settles the two before the controls show them. The click handlers keep noCover,
 * cover and sendCover in step; file checking and preparation go by sendCover. The logo comes from
 * the profile, from the job or from a composition made here, and LogoSource picks among them by
 * logoComposed and jobLogo.
 */
#include "client/sending/SelectCoverPagePropPage.h"

#include "client/core/ClientUtilities.h"
#include "client/core/DataFolders.h"
#include "client/core/FaxRecordServices.h"
#include "client/core/LinkMessages.h"
#include "client/sending/ConfigureCoverPageDialog.h"
#include "client/sending/CoverLogoFiles.h"
#include "client/sending/HostFilePath.h"
#include "client/sending/LogoPipeline.h"
#include "client/sending/StockTemplates.h"
#include "client/sending/WizardPageLook.h"
#include "platform/mfc/winapp.h"
#include "shared/CoverFile.h"

namespace {

constexpr int kHeading = 1202, kViewTemplateLink = 1187, kQuestion = 1252;
constexpr int kCoverButton = 1027, kNoCoverButton = 1023, kTemplateLabel = 1028, kTemplateCombo = 1029;
constexpr int kNoteEdit = 1031, kNoteLabel = 1032;

const UINT kViewTemplateMessage = RegisterWindowMessageA("ViewTemplateLink");

}  // namespace

IMPLEMENT_DYNAMIC(SelectCoverPagePropPage, CVendrixWizardPropertyPage)

BEGIN_MESSAGE_MAP(SelectCoverPagePropPage, CVendrixWizardPropertyPage)
  ON_REGISTERED_MESSAGE(kViewTemplateMessage, OnViewTemplate)
  ON_BN_CLICKED(kNoCoverButton, OnNoCover)
  ON_BN_CLICKED(kCoverButton, OnCover)
  ON_CBN_SELCHANGE(kTemplateCombo, OnTemplateChanged)
END_MESSAGE_MAP()

SelectCoverPagePropPage::SelectCoverPagePropPage()
    : CVendrixWizardPropertyPage(kSelectCoverPageTemplate), VendrixDialogTest(int(kSelectCoverPageTemplate)) {
  LoadSettings();
}

void SelectCoverPagePropPage::LoadSettings() {
  templateIndex = 0;
  title.Empty();
  note.Empty();
  noCover = 0;
  cover = 1;
  logoComposed = 0;
  sendCover = 1;
  settings.Reset();
  templateIndex = GetCoverTemplateIndex();
  title = GetStockTemplateTitle(templateIndex);
  // Assigns just the logo part of the settings; the template index and path stay as Reset left
  // them.
  static_cast<SLogoSettings&>(settings) = LoadLogoSettings();
}

// Has to run before OnInitDialog, where the combo box and sendCover take up these values.
void SelectCoverPagePropPage::SetCoverSettings(const SCoverPageSettings& job) {
  settings = job;
  if (job.templateIndex < 0) cover = 0;
  if (job.templatePath.IsEmpty()) noCover = 1;
  // With both flags set, LogoSource returns the job's own path and OnSetActive no longer replaces
  // it with the profile's logo.
  if (!job.Logo.IsEmpty()) {
    logoComposed = 1;
    jobLogo = true;
  }
}

void SelectCoverPagePropPage::DoDataExchange(CDataExchange* dx) {
  CVendrixWizardPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, kHeading, heading);
  DDX_Control(dx, kViewTemplateLink, viewTemplateLink);
  DDX_Control(dx, kQuestion, question);
  DDX_Control(dx, kTemplateLabel, templateLabel);
  DDX_Control(dx, kNoteLabel, noteLabel);
  DDX_Control(dx, kCoverButton, coverButton);
  DDX_Control(dx, kNoCoverButton, noCoverButton);
  DDX_Control(dx, kTemplateCombo, templateCombo);
  // Index and title are exchanged with the same combo box, so code that changes one member must
  // change the other before UpdateData(FALSE).
  DDX_CBIndex(dx, kTemplateCombo, templateIndex);
  DDX_CBString(dx, kTemplateCombo, title);
  DDX_Text(dx, kNoteEdit, note);
  DDV_MaxChars(dx, note, kCoverNoteMaxChars);
}

BOOL SelectCoverPagePropPage::OnInitDialog() {
  CVendrixWizardPropertyPage::OnInitDialog();  // binds the controls
  if (IsRecipientsNextFlag()) ClearRecipientsNextFlag();
  // The combo position serves as the template index throughout the page, so the titles must keep
  // this order; a sorting combo box would break the match.
  for (int index = 0; index < kStockTemplateCount; ++index) templateCombo.AddString(GetStockTemplateTitle(index));
  templateCombo.SetCurSel(templateIndex);

  MakeWizardLink(viewTemplateLink, kViewTemplateMessage, m_hWnd);
  MakeWizardHeading(*this, heading);

  // A job sent as new starts with a cover and the default template. Otherwise a job with a
  // template path and index 2 selects the third title; without a path or with a negative index,
  // the flags stay as SetCoverSettings left them.
  if (m_bSendAsNew) {
    noCover = 0;
    cover = 1;
  } else if (!settings.templatePath.IsEmpty() && settings.templateIndex >= 0) {
    noCover = 0;
    cover = 1;
    templateIndex = settings.templateIndex;
    templateCombo.SetCurSel(templateIndex);
    title = GetStockTemplateTitle(templateIndex);
  }
  sendCover = cover;
  EnableControls(noCover, cover);
  UpdateData(FALSE);
  return TRUE;
}

// The note follows the first flag and the template controls the second, so (0, 1) enables
// everything here and (1, 0) disables it.
void SelectCoverPagePropPage::EnableControls(int noCoverState, int coverState) {
  if (CWnd* edit = GetDlgItem(kNoteEdit)) edit->EnableWindow(noCoverState == 0);
  for (int id : {kTemplateCombo, kViewTemplateLink, kTemplateLabel})
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(coverState != 0);
}

BOOL SelectCoverPagePropPage::OnSetActive() {
  ShowWizardStep(1, PSWIZB_BACK | PSWIZB_NEXT);
  // The two buttons are not part of the data exchange, so their checks are set from the flags at
  // each activation.
  CheckDlgButton(kNoCoverButton, noCover ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kCoverButton, cover ? BST_CHECKED : BST_UNCHECKED);
  if (CWnd* chosen = GetDlgItem(noCover ? kNoCoverButton : kCoverButton)) chosen->SetFocus();
  templatePathCopy = settings.templatePath;
  // Until a logo is composed here or comes with a job, each activation reads the profile again and
  // picks up a changed logo.
  if (!logoComposed && !m_bEditJob && !m_bSendAsNew)
    settings.Logo = AfxGetApp()->GetProfileString("Sending", "Logo", "");
  if (IsTestMode()) {
    EnableControls(0, 1);
    if (GetTestCase() == 1136) templateCombo.ShowDropDown(TRUE);
  } else {
    EnableControls(noCover, cover);
  }
  return CVendrixWizardPropertyPage::OnSetActive();
}

void SelectCoverPagePropPage::OnNoCover() {
  noCover = 1;
  cover = 0;
  CheckDlgButton(kCoverButton, BST_UNCHECKED);
  EnableControls(noCover, cover);
  sendCover = 0;
}

void SelectCoverPagePropPage::OnCover() {
  cover = 1;
  noCover = 0;
  CheckDlgButton(kNoCoverButton, BST_UNCHECKED);
  EnableControls(noCover, cover);
  sendCover = 1;
}

void SelectCoverPagePropPage::OnTemplateChanged() {
  templateIndex = templateCombo.GetCurSel();
  if (templateIndex >= 0) templateCombo.GetLBText(templateIndex, title);
  // Composed for the template now shown; a job's own logo gives way to it.
  if (ComposeCustomLogo(settings, templateIndex)) jobLogo = false;
  logoComposed = 1;
}

LRESULT SelectCoverPagePropPage::OnViewTemplate(WPARAM wParam, LPARAM lParam) {
  if (!IsLinkMessageForWindow(m_hWnd, wParam, lParam)) return 0;
  const int selection = templateCombo.GetCurSel();
  // The dialog is given the composed file, unless the logo is the job's own.
  if (logoComposed && !settings.Logo.IsEmpty() && !jobLogo) settings.Logo = CustomLogoPath();
  SLogoSettings logo = settings;
  if (RunConfigureDialog(logo)) {
    // Reset also drops the old template path and index; SetLogo then restores just the logo fields
    // chosen in the dialog.
    settings.Reset();
    settings.SetLogo(logo.OriginalLogo, logo.LogoPosition, logo.Center, logo.Rotation, logo.Logo);
    logoComposed = 1;
    jobLogo = false;
    // The new logo must be composed for the selected template, so the selection is put back and
    // handled as if the user had just picked it.
    templateCombo.SetCurSel(selection);
    OnTemplateChanged();
  }
  return 1;
}

CString SelectCoverPagePropPage::LogoSource() const {
  // A reopened job keeps its own logo; otherwise the logo composed for the shown template.
  if (logoComposed) return settings.Logo.IsEmpty() ? CString() : jobLogo ? settings.Logo : CustomLogoPath();
  return AfxGetApp()->GetProfileString("Sending", "Logo", "");
}

bool SelectCoverPagePropPage::CheckChosenCoverFiles() const {
  return sendCover != 1 || CheckCoverFiles(templateIndex, LogoSource());
}

LRESULT SelectCoverPagePropPage::OnWizardNext() {
  if (m_hWnd) UpdateData(TRUE);
  // A cover that could not be drawn would go out as a blank page: the step stays until the user
  // chooses another template, another logo or no cover.
  if (!CheckChosenCoverFiles()) return -1;
  return CVendrixWizardPropertyPage::OnWizardNext();
}

// Works on a copy of the settings, which replaces them unless this is a preview. Without a cover
// the copy is returned unchanged and no file is made. The logo is copied first because it may be
// turned into a whole page in place, and the template file written last records its name.
SCoverPageSettings SelectCoverPagePropPage::PrepareCoverPage(bool preview) {
  if (m_hWnd) UpdateData(FALSE);
  SCoverPageSettings result = settings;
  if (sendCover == 1) {
    result.templateIndex = templateIndex;
    const CString folder = GetCoverPagesFolder();
    const CString source = LogoSource();
    result.Logo.Empty();
    if (!source.IsEmpty()) {
      result.Logo = MakeUniqueFileName(folder, "tif");
      ::CopyFileA(HostFilePath(source).c_str(), HostFilePath(result.Logo).c_str(), FALSE);
    }
    result.templatePath = MakeUniqueFileName(folder, "qvc");
    const CString stock = GetStockTemplatePath(templateIndex);
    // A job's own logo is a whole logo page already: composing it again would shrink it into the box.
    if (!result.Logo.IsEmpty() && !IsWholeLogoPage(result.Logo)) SaveLogoPage(stock, result.Logo);
    vx::shared::WriteLogoRecord(HostFilePath(stock), HostFilePath(result.templatePath), HostFilePath(result.Logo));
  }
  if (!preview) settings = result;
  return result;
}

// An empty logo is not passed on, so the dialog keeps its own initial settings. On cancel the
// caller's logo is untouched.
bool SelectCoverPagePropPage::RunConfigureDialog(SLogoSettings& logo) {
  ConfigureCoverPageDialog dialog(this);
  if (!logo.Logo.IsEmpty()) dialog.SetLogoSettings(logo);
  if (dialog.DoModal() != IDOK) return false;
  logo = dialog.GetLogoSettings();
  return true;
}
