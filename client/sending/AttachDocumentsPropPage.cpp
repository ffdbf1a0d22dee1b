#include "client/sending/AttachDocumentsPropPage.h"

IMPLEMENT_DYNAMIC(AttachDocumentsPropPage, CVendrixWizardPropertyPage)

BEGIN_MESSAGE_MAP(AttachDocumentsPropPage, CVendrixWizardPropertyPage)
END_MESSAGE_MAP()

AttachDocumentsPropPage::AttachDocumentsPropPage()
    : CVendrixWizardPropertyPage(kAttachDocumentsTemplate), VendrixDialogTest(int(kAttachDocumentsTemplate)) {}

void AttachDocumentsPropPage::SetDocuments(AttachDocList documents) { m_documents = documents; }
BOOL AttachDocumentsPropPage::PrepareDocuments(CWnd*) { return TRUE; }
void AttachDocumentsPropPage::AddScannedImage(PxImage&) {}
void AttachDocumentsPropPage::FinishSubmission() {}
void AttachDocumentsPropPage::ResetPage() {}
void AttachDocumentsPropPage::AddDocumentEntry(const CString&, int, BOOL) {}
void AttachDocumentsPropPage::UpdateDocumentLinks() {}
void AttachDocumentsPropPage::UpdateWizardButtons() {}
void AttachDocumentsPropPage::AddFiles() {}
void AttachDocumentsPropPage::ScanPages() {}
void AttachDocumentsPropPage::ViewSelected() {}
void AttachDocumentsPropPage::RemoveSelected() {}
void AttachDocumentsPropPage::MoveSelected(int) {}
BOOL AttachDocumentsPropPage::OnInitDialog() { return CVendrixWizardPropertyPage::OnInitDialog(); }
BOOL AttachDocumentsPropPage::OnSetActive() { return CVendrixWizardPropertyPage::OnSetActive(); }
LRESULT AttachDocumentsPropPage::OnWizardNext() { return 0; }
void AttachDocumentsPropPage::DoDataExchange(CDataExchange* dx) { CVendrixWizardPropertyPage::DoDataExchange(dx); }
void AttachDocumentsPropPage::TellUser(UINT, UINT, UINT) {}
bool AttachDocumentsPropPage::RunFileDialog(std::vector<CString>&) { return false; }
bool AttachDocumentsPropPage::OpenWithShell(const CString&) { return false; }
