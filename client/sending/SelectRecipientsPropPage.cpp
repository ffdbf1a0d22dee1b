#include "client/sending/SelectRecipientsPropPage.h"

IMPLEMENT_DYNAMIC(SelectRecipientsPropPage, CVendrixWizardPropertyPage)

BEGIN_MESSAGE_MAP(SelectRecipientsPropPage, CVendrixWizardPropertyPage)
END_MESSAGE_MAP()

SelectRecipientsPropPage::SelectRecipientsPropPage()
    : CVendrixWizardPropertyPage(kSelectRecipientsTemplate), VendrixDialogTest(int(kSelectRecipientsTemplate)) {}
SelectRecipientsPropPage::~SelectRecipientsPropPage() { delete m_pOutlookBook; }

int SelectRecipientsPropPage::GetRecipientCount() const { return m_recipients.empty() ? 1 : int(m_recipients.size()); }
void SelectRecipientsPropPage::GetRecipient(Contact& result, int index) const { result = Contact(); (void)index; }
void SelectRecipientsPropPage::SetRecipients(std::vector<Contact> contacts) { (void)contacts; }
void SelectRecipientsPropPage::UseTemplate(UINT templateId) { (void)templateId; }
BOOL SelectRecipientsPropPage::ValidateFields(BOOL) { return FALSE; }
void SelectRecipientsPropPage::AppendTypedRecipient() {}
void SelectRecipientsPropPage::AddRecipient() {}
void SelectRecipientsPropPage::AddAnotherRecipient() {}
void SelectRecipientsPropPage::RemoveSelectedRecipients() {}
void SelectRecipientsPropPage::EditSelectedRecipient() {}
void SelectRecipientsPropPage::AddToPhoneBook() {}
void SelectRecipientsPropPage::LookUpRecipients() {}
void SelectRecipientsPropPage::ShowListLayout(BOOL) {}
void SelectRecipientsPropPage::UpdateLinkStates() {}
BOOL SelectRecipientsPropPage::OnInitDialog() { return CVendrixWizardPropertyPage::OnInitDialog(); }
BOOL SelectRecipientsPropPage::OnSetActive() { return CVendrixWizardPropertyPage::OnSetActive(); }
BOOL SelectRecipientsPropPage::OnKillActive() { return CVendrixWizardPropertyPage::OnKillActive(); }
LRESULT SelectRecipientsPropPage::OnWizardNext() { return 0; }
void SelectRecipientsPropPage::OnCancel() {}
BOOL SelectRecipientsPropPage::PreTranslateMessage(MSG* msg) { return CVendrixWizardPropertyPage::PreTranslateMessage(msg); }
void SelectRecipientsPropPage::DoDataExchange(CDataExchange* dx) { CVendrixWizardPropertyPage::DoDataExchange(dx); }
int SelectRecipientsPropPage::AskUser(UINT, UINT, UINT) { return IDNO; }
void SelectRecipientsPropPage::TellUser(UINT, UINT, UINT) {}
bool SelectRecipientsPropPage::RunEditDialog(Contact&, BOOL, int&) { return false; }
bool SelectRecipientsPropPage::RunPhoneBookPicker(std::vector<Contact>&) { return false; }
