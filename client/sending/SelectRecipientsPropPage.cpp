/*
 * Collects the recipients of a fax, either one typed into the fields or several gathered in a
 * list. Three stores work together: the list control holds the text shown, m_listEntries holds the
 * full contacts behind the rows, and m_recipients is filled from the rows or the fields when the
 * page is left. Each row's item data is an index into m_listEntries, so the two must change
 * together. Link clicks arrive in WindowProc as registered messages and go through RunLink to the
 * methods that add, edit, remove, look up or save a contact.
 */
#include "client/sending/SelectRecipientsPropPage.h"

#include <algorithm>

#include "client/core/ClientUtilities.h"
#include "client/core/VendrixFaxApp.h"
#include "client/core/VendrixMessageBox.h"
#include "client/records/PhoneBookDialogBase.h"
#include "client/records/SelectFromPhoneBookDialog.h"
#include "client/sending/EditRecipientDialog.h"
#include "client/sending/NumberFieldKeys.h"
#include "client/sending/StoredJobOfSheet.h"
#include "client/sending/WizardPageLook.h"
#include "platform/mfc/ddx.h"
#include "platform/mfc/winapp.h"

namespace {

constexpr int kFaxEdit = 1016, kCompanyEdit = 1015, kNameEdit = 1014;
constexpr int kLabelIds[5] = {1204, 1206, 1205, 1201, 1071};
constexpr int kSingleLayoutLabel = 1201, kListLabel = 1071;
constexpr int kTitle = 1202;
constexpr int kRemoveLink = 1185, kAddPhoneBookLink = 1184, kEditLink = 1181, kAddLink = 1182, kLookUpLink = 1180,
              kAddAnotherLink = 1183;
// Links, messages and controls are matched by position: a link added here needs its message at the
// same place in kLinkMessages, and the loops over six links must grow with it.
constexpr int kLinkIds[6] = {kRemoveLink, kAddPhoneBookLink, kEditLink, kAddLink, kLookUpLink, kAddAnotherLink};
constexpr int kListButton = 1269, kList = 1020;
constexpr int kPreviewButton = 1069;
constexpr UINT kListButtonBitmap = 219;
// The extended style that mirrors a window's layout.
constexpr DWORD kMirroredLayout = 0x00400000;
constexpr int kNameMax = 64, kCompanyMax = 64, kFaxMax = 32;

constexpr UINT kMenu = 229, kEditCommand = 45224, kRemoveCommand = 45225;
constexpr UINT_PTR kTestTimer = 5;
constexpr UINT kTestDelayMs = 2000;
constexpr int kTestMenuCase = 1133;

// Texts of the resource library.
constexpr UINT kColumnName = 57345, kColumnCompany = 57346, kColumnFax = 57347;
constexpr UINT kAddressBookName = 57348, kOutlookName = 57375;
constexpr UINT kLeaveCaption = 57377, kLeaveQuestion = 57378;
constexpr UINT kInvalidCaption = 57383, kBothMissing = 57384, kNameMissing = 57385, kFaxMissing = 57386;
constexpr UINT kEditCaption = 57387;
constexpr UINT kNoPhoneBookCaption = 57398, kNoPhoneBookText = 57399;
constexpr UINT kSampleEntry = 57410;
constexpr UINT kSavedCaption = 57422, kSavedText = 57423;
constexpr UINT kBackText = 57438, kNextText = 57439, kCancelText = 57440;
constexpr UINT kRemoveQuestion = 32930, kRemoveCaption = 32931;

// The link messages, in the order of kLinkIds.
const UINT kLinkMessages[6] = {
    RegisterWindowMessageA("RemoveRecipientLink"), RegisterWindowMessageA("AddPhoneBookLink"),
    RegisterWindowMessageA("EditRecipientLink"),   RegisterWindowMessageA("AddRecipientLink"),
    RegisterWindowMessageA("LookUpRecipientLink"), RegisterWindowMessageA("AddAnotherLink"),
};

// Takes the text by value, so trimming leaves the caller's string as it was typed.
bool IsBlank(CString text) {
  text.Trim();
  return text.IsEmpty();
}

// Without an application object, or with one of another class, the cast gives null and the layout
// counts as left to right.
bool RunsRightToLeft() {
  const auto* app = dynamic_cast<const CVendrixFaxApp*>(AfxGetApp());
  return app && app->RightToLeft;
}

// "&Next >(&N)" -> "Next >": the access key suffix and marks go, and the blanks around.
void StripAccessKeys(CWnd* button) {
  if (!button) return;
  CString text;
  button->GetWindowText(text);
  // The suffix must go before the '&' marks are removed: "(&N)" would otherwise become "(N)" and
  // no longer be found. Each suffix is four characters long, hence the 4 below.
  for (const char* suffix : {"(&N)", "(&B)"}) {
    const int at = text.Find(suffix);
    if (at >= 0) text = text.Left(at) + text.Mid(at + 4);
  }
  text.Remove('&');
  text.Trim();
  button->SetWindowText(text);
}

}  // namespace

IMPLEMENT_DYNAMIC(SelectRecipientsPropPage, CVendrixWizardPropertyPage)

BEGIN_MESSAGE_MAP(SelectRecipientsPropPage, CVendrixWizardPropertyPage)
  ON_COMMAND(kEditCommand, EditSelectedRecipient)
  ON_COMMAND(kRemoveCommand, RemoveSelectedRecipients)
END_MESSAGE_MAP()

SelectRecipientsPropPage::SelectRecipientsPropPage()
    : CVendrixWizardPropertyPage(kSelectRecipientsTemplate), VendrixDialogTest(int(kSelectRecipientsTemplate)) {
  // Determined once, when the page is constructed. AddToPhoneBook asks again which of the two
  // books can be used at the moment of saving.
  m_bPhoneBookAvailable = (IsOutlookPhoneBookOpen() || IsWabPhoneBookAvailable()) ? 1 : 0;
}

// The page owns the Outlook book, which exists only after OutlookBook was called; deleting a null
// pointer does nothing.
SelectRecipientsPropPage::~SelectRecipientsPropPage() { delete m_pOutlookBook; }

OutlookPhoneBook& SelectRecipientsPropPage::OutlookBook() {
  if (!m_pOutlookBook) m_pOutlookBook = new OutlookPhoneBook;
  return *m_pOutlookBook;
}

// The template is named in both the property page structure and the dialog, and the two must
// agree. Call this before the sheet creates the page.
void SelectRecipientsPropPage::UseTemplate(UINT templateId) {
  m_psp.pszTemplate = MAKEINTRESOURCEA(templateId);
  m_lpszTemplateName = MAKEINTRESOURCEA(templateId);
}

// An empty m_recipients counts as one recipient, the typed one, which GetRecipient then returns
// for index 0.
int SelectRecipientsPropPage::GetRecipientCount() const {
  return m_recipients.empty() ? 1 : int(m_recipients.size());
}

// An index out of range gives an empty contact: with two recipients, 0 and 1 return them and 2
// returns a blank one. Without collected recipients, just index 0 has content, taken from the
// fields.
void SelectRecipientsPropPage::GetRecipient(Contact& result, int index) const {
  if (!m_recipients.empty()) {
    result = index >= 0 && size_t(index) < m_recipients.size() ? m_recipients[size_t(index)] : Contact();
    return;
  }
  result = index == 0 ? TypedRecipient() : Contact();
}

// Appends to the entries already present and does not touch the list control. The rows appear when
// FillList runs, so contacts are to be set before OnInitDialog.
void SelectRecipientsPropPage::SetRecipients(std::vector<Contact> contacts) {
  for (Contact& contact : contacts) m_listEntries.push_back(contact);
}

// Reads the member strings, not the edit controls, so the caller must first bring them up to date
// through ValidateFields or UpdateData.
Contact SelectRecipientsPropPage::TypedRecipient() const {
  Contact contact;
  contact.SetFaxNumber(m_strFaxNumber);
  contact.SetName(m_strName);
  contact.SetCompany(m_strCompany);
  return contact;
}

// Carries just the three texts shown. Phone book identifiers are not in the row; code that needs
// them must go to m_listEntries through the item data.
Contact SelectRecipientsPropPage::RowContact(int row) const {
  Contact contact;
  contact.SetFaxNumber(m_list.GetItemText(row, 2));
  contact.SetName(m_list.GetItemText(row, 0));
  contact.SetCompany(m_list.GetItemText(row, 1));
  return contact;
}

void SelectRecipientsPropPage::DoDataExchange(CDataExchange* dx) {
  CVendrixWizardPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, kFaxEdit, m_faxEdit);
  DDX_Control(dx, kCompanyEdit, m_companyEdit);
  DDX_Control(dx, kNameEdit, m_nameEdit);
  for (int i = 0; i < 5; ++i) DDX_Control(dx, kLabelIds[i], m_labels[i]);
  DDX_Control(dx, kTitle, m_title);
  for (int i = 0; i < 6; ++i) DDX_Control(dx, kLinkIds[i], m_links[i]);
  DDX_Control(dx, kListButton, m_listButton);
  DDX_Control(dx, kList, m_list);
  DDX_Text(dx, kNameEdit, m_strName);
  DDV_MaxChars(dx, m_strName, kNameMax);
  DDX_Text(dx, kCompanyEdit, m_strCompany);
  DDV_MaxChars(dx, m_strCompany, kCompanyMax);
  DDX_Text(dx, kFaxEdit, m_strFaxNumber);
  DDV_MaxChars(dx, m_strFaxNumber, kFaxMax);
  // A number is demanded as soon as a name is typed. An entirely empty form passes, which is
  // needed when the recipients are already in the list.
  if (!m_strName.IsEmpty()) DDV_MinTextLength(dx, m_strFaxNumber, 1);
}

BOOL SelectRecipientsPropPage::OnInitDialog() {
  CVendrixWizardPropertyPage::OnInitDialog();  // binds the controls
  m_listButton.NormalBitmap = kListButtonBitmap;
  m_listButton.DisabledBitmap = kListButtonBitmap;
  m_listButton.TransparentColor = RGB(0, 255, 0);
  m_listButton.EnableWindow(FALSE);

  m_list.AddColumn(LoadResourceString(kColumnName), 0, 145);
  m_list.AddColumn(LoadResourceString(kColumnCompany), 1, 145);
  m_list.AddColumn(LoadResourceString(kColumnFax), 2, 85);
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);

  for (int i = 0; i < 6; ++i) MakeWizardLink(m_links[i], kLinkMessages[i], m_hWnd);
  for (CWKStatic& label : m_labels) MakeTransparentLabel(label);
  MakeWizardHeading(*this, m_title);

  // The rows must exist before the layout is chosen, because ShowListLayout also sets the Edit and
  // Remove links from the list's selection.
  FillList();
  if (!m_listEntries.empty()) ShowListLayout(TRUE);
  if (IsTestMode() && GetTestCase() == kTestMenuCase) SetTimer(kTestTimer, kTestDelayMs, nullptr);
  return TRUE;
}

// The caller passes the position the contact has, or is about to take, in m_listEntries; editing
// and removing find the contact by it.
void SelectRecipientsPropPage::AppendRow(const Contact& contact, size_t index) {
  const int row = m_list.GetItemCount();
  m_list.AddItem(row, 0, contact.GetName());
  m_list.AddItem(row, 1, contact.GetCompany());
  m_list.AddItem(row, 2, contact.GetFaxNumber());
  m_list.SetItemData(row, DWORD_PTR(index));
}

// Clears the selection before setting the new one, since the list allows several selected rows. A
// row that is not valid, as after the last entry was removed, leaves nothing selected.
void SelectRecipientsPropPage::SelectOnly(int row) {
  for (int other = m_list.GetNextSelectedItem(-1); other >= 0; other = m_list.GetNextSelectedItem(other))
    m_list.SelectItem(other, FALSE);
  if (m_list.IsValidItem(row)) m_list.SetSelectedItem(row);
}

// Rebuilding the rows also renumbers their item data, so this must follow a removal from
// m_listEntries: the old indices would point at the wrong contacts.
void SelectRecipientsPropPage::FillList() {
  m_list.DeleteAllItems();
  for (size_t i = 0; i < m_listEntries.size(); ++i) AppendRow(m_listEntries[i], i);
}

BOOL SelectRecipientsPropPage::OnSetActive() {
  ShowWizardStep(0, PSWIZB_NEXT);
  // Must come before the preview button is shown or hidden below, which depends on these two
  // flags. When no stored job is read, they keep their values.
  if (StoredJobState job; ReadStoredJobOfSheet(*this, job)) {
    m_bEditJob = job.editJob;
    m_bSendAsNew = job.sendAsNew;
  }
  CWnd* sheet = GetParent();
  if (sheet) {
    StripAccessKeys(sheet->GetDlgItem(ID_WIZNEXT));
    StripAccessKeys(sheet->GetDlgItem(ID_WIZBACK));
    if (RunsRightToLeft()) {
      sheet->SetDlgItemText(ID_WIZNEXT, LoadResourceString(kNextText));
      sheet->SetDlgItemText(ID_WIZBACK, LoadResourceString(kBackText));
      sheet->SetDlgItemText(IDCANCEL, LoadResourceString(kCancelText));
      sheet->ModifyStyleEx(kMirroredLayout, WS_EX_RIGHT);
    }
    if (CWnd* preview = sheet->GetDlgItem(kPreviewButton))
      preview->ShowWindow(m_bEditJob || m_bSendAsNew ? SW_SHOW : SW_HIDE);
  }
  // The layout follows the rows present, so coming back to this page with a filled list shows the
  // list again.
  ShowListLayout(m_list.GetItemCount() > 0);
  if (!m_bPhoneBookAvailable) {
    GetDlgItem(kLookUpLink)->EnableWindow(FALSE);
    GetDlgItem(kAddPhoneBookLink)->EnableWindow(FALSE);
  }
  return CVendrixWizardPropertyPage::OnSetActive();
}

// Copies the edit texts into the members even when it then refuses, and moves the focus to the
// field to fill in. Text of blanks counts as missing. With a blank name and the number "123",
// faxOnly TRUE accepts the entry, while FALSE refuses it for the missing name.
BOOL SelectRecipientsPropPage::ValidateFields(BOOL faxOnly) {
  m_nameEdit.GetWindowText(m_strName);
  m_companyEdit.GetWindowText(m_strCompany);
  m_faxEdit.GetWindowText(m_strFaxNumber);
  const bool noName = IsBlank(m_strName), noFax = IsBlank(m_strFaxNumber);
  auto refuse = [&](UINT text, CWnd& focus) {
    ShowMessageBox(kInvalidCaption, text, MB_ICONEXCLAMATION, 0);
    focus.SetFocus();
    return FALSE;
  };
  if (faxOnly) return noFax ? refuse(kFaxMissing, m_faxEdit) : TRUE;
  if (!noName && !noFax) return TRUE;
  if (noName && noFax) return refuse(kBothMissing, m_nameEdit);
  if (noName) return refuse(kNameMissing, m_nameEdit);
  return refuse(kFaxMissing, m_faxEdit);
}

void SelectRecipientsPropPage::AppendTypedRecipient() {
  const Contact contact = TypedRecipient();
  // The size before the push is the index the contact is about to get: with three entries the new
  // row stores 3.
  AppendRow(contact, m_listEntries.size());
  m_listEntries.push_back(contact);
  SelectOnly(m_list.GetItemCount() - 1);
  UpdateData(FALSE);
}

// Moves the typed recipient into the list and empties the fields for the next one. A name is not
// required here, just a fax number.
void SelectRecipientsPropPage::AddRecipient() {
  if (!ValidateFields(TRUE)) return;
  if (!m_savedContacts.empty()) {
    // The typed recipient was just saved to the phone book: the list keeps its store identifiers.
    AppendRow(TypedRecipient(), m_listEntries.size());
    // AddToPhoneBook inserts at the front, so the first element is the contact saved last.
    m_listEntries.push_back(m_savedContacts.front());
    SelectOnly(m_list.GetItemCount() - 1);
  } else {
    AppendTypedRecipient();
  }
  m_strName.Empty();
  m_strCompany.Empty();
  m_strFaxNumber.Empty();
  UpdateData(FALSE);
  ShowListLayout(TRUE);
  // Forgetting the saved contact keeps the next typed recipient from being listed under this one's
  // identifiers. The phone book link, disabled after the save, opens again for the same reason: a
  // new contact may now be saved.
  m_savedContacts.clear();
  GetDlgItem(kAddPhoneBookLink)->EnableWindow(TRUE);
  m_nameEdit.SetFocus();
}

void SelectRecipientsPropPage::AddAnotherRecipient() {
  OutlookBook();
  AddRecipient();
  if (m_bPhoneBookAvailable) GetDlgItem(kAddPhoneBookLink)->EnableWindow(TRUE);
}

void SelectRecipientsPropPage::RemoveSelectedRecipients() {
  if (ShowMessageBox(kRemoveCaption, kRemoveQuestion, MB_YESNO, 0) != IDYES) {
    SelectOnly(0);
    return;
  }
  // The indices are gathered before anything is erased, since erasing shifts the entries that the
  // item data refers to.
  std::vector<size_t> chosen;
  int firstRow = -1;
  for (int row = m_list.GetNextSelectedItem(-1); row >= 0; row = m_list.GetNextSelectedItem(row)) {
    if (firstRow < 0) firstRow = row;
    chosen.push_back(size_t(m_list.GetItemData(row)));
  }
  // Largest index first, so the indices still to erase stay valid.
  std::sort(chosen.rbegin(), chosen.rend());
  // With entries 1 and 3 chosen, 3 is erased first and 1 still names the same contact; the other
  // way round, 3 would have become 2.
  for (size_t index : chosen)
    if (index < m_listEntries.size()) m_listEntries.erase(m_listEntries.begin() + std::ptrdiff_t(index));
  FillList();
  if (m_listEntries.empty()) m_nameEdit.SetFocus();
  // Selects the row that moved up into the gap, or the last one: after removing row 4 of rows 0 to
  // 4, min(4, 3) gives 3. An emptied list gives -1, which selects nothing.
  if (firstRow >= 0) SelectOnly(std::min(firstRow, m_list.GetItemCount() - 1));
  UpdateLinkStates();
}

void SelectRecipientsPropPage::EditSelectedRecipient() {
  const int row = m_list.GetNextSelectedItem(-1);
  if (row < 0) return;
  const size_t index = size_t(m_list.GetItemData(row));
  if (index >= m_listEntries.size()) return;
  // This reference is held while the modal dialog runs, so nothing may add to or remove from
  // m_listEntries until the method ends.
  Contact& entry = m_listEntries[index];
  const Contact shown = RowContact(row);
  // The entry can be changed in a store only if it has an identifier there: a first Outlook id for
  // an Outlook entry, or a stored entry id of nonzero size. Just then does the dialog get its
  // check box, and without it the method ends after updating the list.
  const bool inPhoneBook =
      (entry.IsOutlookEntry() && !entry.GetFirstOutlookId().IsEmpty()) || entry.GetEntryIdSize() > 0;

  EditRecipientDialog dialog(this);
  dialog.SetName(shown.GetName());
  dialog.SetCompany(shown.GetCompany());
  dialog.SetFaxNumber(shown.GetFaxNumber());
  dialog.SetShowCheck(inPhoneBook ? 1 : 0);
  dialog.SetCaption(LoadResourceString(kEditCaption));
  if (dialog.DoModal() != IDOK) return;

  // The fax goes to what the user typed, whether or not a phone book takes the change.
  entry.SetFaxNumber(dialog.GetFaxNumber());
  entry.SetName(dialog.GetName());
  entry.SetCompany(dialog.GetCompany());
  m_list.SetItemText(row, 0, entry.GetName());
  m_list.SetItemText(row, 1, entry.GetCompany());
  m_list.SetItemText(row, 2, entry.GetFaxNumber());
  if (!inPhoneBook || !dialog.checkValue) return;
  // The store may take its own form of the number back; the list keeps the typed one.
  Contact stored = entry;
  if (stored.IsOutlookEntry())
    OutlookBook().ModifyContact(stored);
  else
    m_wabBook.ModifyContact(stored, kWholeAddressBook, nullptr);
}

// Saves the typed contact to the default phone book, or to the other one when the default cannot
// be used, and stores that switch as the new default. The list is not changed; the saved contact
// waits in m_savedContacts until AddRecipient takes it.
void SelectRecipientsPropPage::AddToPhoneBook() {
  OutlookBook();
  if (!m_bPhoneBookAvailable) {
    ShowMessageBox(kNoPhoneBookCaption, kNoPhoneBookText, MB_ICONEXCLAMATION, 0);
    return;
  }
  if (!ValidateFields(FALSE)) return;
  CWinApp* app = AfxGetApp();
  const bool outlookOpen = IsOutlookPhoneBookOpen(), wabAvailable = IsWabPhoneBookAvailable();
  const CString outlookName = LoadResourceString(kOutlookName), wabName = LoadResourceString(kAddressBookName);
  // Outlook comes first when both books can be used. With neither, the stored default is emptied
  // and nothing is saved.
  CString available;
  if (outlookOpen)
    available = outlookName;
  else if (wabAvailable)
    available = wabName;
  else {
    app->WriteProfileString("PhoneBook", "DefaultPhoneBookName", "");
    return;
  }
  CString saved = app->GetProfileString("PhoneBook", "DefaultPhoneBookName", "");
  if (saved.IsEmpty()) {
    saved = available;
    app->WriteProfileString("PhoneBook", "DefaultPhoneBookName", saved);
  }
  // At least one book is usable from here on, so ruling one out settles on the other. If the
  // address book is the default but unavailable, Outlook is open and takes over; with any other
  // default name and Outlook closed, the address book takes over.
  bool useWab;
  if (saved == wabName) {
    useWab = wabAvailable;
    if (!useWab) app->WriteProfileString("PhoneBook", "DefaultPhoneBookName", outlookName);
  } else {
    useWab = !outlookOpen;
    if (useWab) app->WriteProfileString("PhoneBook", "DefaultPhoneBookName", wabName);
  }
  Contact contact;
  contact.SetName(m_strName);
  contact.SetFaxNumber(m_strFaxNumber);
  contact.SetCompany(m_strCompany);
  const BYTE added = useWab ? m_wabBook.AddContact(contact, 0, nullptr) : OutlookBook().AddContact(contact, "");
  if (!added) return;
  // Kept only after a successful save. Disabling the link then stops the same contact from being
  // saved twice before it is added to the list.
  m_savedContacts.insert(m_savedContacts.begin(), contact);
  GetDlgItem(kAddPhoneBookLink)->EnableWindow(FALSE);
  ShowMessageBox(kSavedCaption, kSavedText, MB_ICONINFORMATION, 0);
}

void SelectRecipientsPropPage::LookUpRecipients() {
  OutlookBook();
  if (!m_bPhoneBookAvailable) {
    ShowMessageBox(kNoPhoneBookCaption, kNoPhoneBookText, MB_ICONEXCLAMATION, 0);
    return;
  }
  SelectFromPhoneBookDialog picker;
  if (picker.DoModal() == IDOK) {
    m_savedContacts = picker.GetChosenContacts();
    // A contact picked again is listed again: the user may mean to send it twice.
    for (const Contact& contact : m_savedContacts) {
      AppendRow(contact, m_listEntries.size());
      m_listEntries.push_back(contact);
      SelectOnly(m_list.GetItemCount() - 1);
      ShowListLayout(TRUE);
    }
  }
  // AddRecipient treats a contact left here as the saved form of the typed one, so the picked
  // contacts must not stay behind.
  m_savedContacts.clear();
}

// Switches between the controls for a single recipient and those for the list. The test layout
// shows the list whatever the argument, and writes sample text into its first row, adding that row
// if the list is empty.
void SelectRecipientsPropPage::ShowListLayout(BOOL list) {
  const bool testLayout = m_nMode == kRecipientsTestLayout;
  const bool showList = list || testLayout;
  for (int id : {kAddLink, kList, kListLabel, kEditLink, kRemoveLink, kListButton})
    if (CWnd* control = GetDlgItem(id)) control->ShowWindow(showList ? SW_SHOW : SW_HIDE);
  for (int id : {kSingleLayoutLabel, kAddAnotherLink})
    if (CWnd* control = GetDlgItem(id)) control->ShowWindow(showList ? SW_HIDE : SW_SHOW);
  RedrawWithSheet();
  if (testLayout) {
    const CString sample = LoadResourceString(kSampleEntry);
    if (m_list.GetItemCount() == 0) m_list.AddItem(0, 0, sample);
    for (int column = 0; column < 3; ++column) m_list.SetItemText(0, column, sample);
  }
  UpdateLinkStates();
}

// Editing works on one contact, so two selected rows disable Edit but leave Remove enabled. Test
// mode enables both whatever the selection.
void SelectRecipientsPropPage::UpdateLinkStates() {
  CWnd* edit = GetDlgItem(kEditLink);
  CWnd* remove = GetDlgItem(kRemoveLink);
  if (!edit || !remove) return;
  const UINT selected = m_list.GetSelectedCount();
  const bool test = IsTestMode();
  edit->EnableWindow(test || selected == 1);
  remove->EnableWindow(test || selected >= 1);
}

void SelectRecipientsPropPage::ShowContextMenu(CPoint point) {
  PhoneBookDialogBase::ShowListMenu(*this, m_list, kMenu, point, kEditCommand, {kRemoveCommand});
}

// The base class runs first because its data exchange brings the typed fields into the members
// tested below. Returning FALSE keeps the user on this page. The recipients are then rebuilt from
// scratch, so leaving the page repeatedly does not collect duplicates.
BOOL SelectRecipientsPropPage::OnKillActive() {
  if (!CVendrixWizardPropertyPage::OnKillActive()) return FALSE;
  m_recipients.clear();
  const int rows = m_list.GetItemCount();
  if (rows > 0) {
    // Text still in the fields beside a filled list would not be sent, so the user has to agree to
    // drop it; any other answer than Yes stays here.
    if (!m_strName.IsEmpty() || !m_strCompany.IsEmpty() || !m_strFaxNumber.IsEmpty()) {
      if (ShowMessageBox(kLeaveCaption, kLeaveQuestion, MB_YESNO, 0) != IDYES) return FALSE;
      m_strName.Empty();
      m_strCompany.Empty();
      m_strFaxNumber.Empty();
      UpdateData(FALSE);
      GetDlgItem(kAddPhoneBookLink)->EnableWindow(TRUE);
    }
    // The recipients are read from the visible rows, so they carry the name, company and number
    // shown, without phone book identifiers.
    for (int row = 0; row < rows; ++row) m_recipients.push_back(RowContact(row));
    return TRUE;
  }
  if (!ValidateFields(TRUE)) return FALSE;
  m_recipients.push_back(TypedRecipient());
  return TRUE;
}

LRESULT SelectRecipientsPropPage::OnWizardNext() {
  // The cover page step tests this flag when it is initialised and clears it there.
  SetRecipientsNextFlag();
  return CVendrixWizardPropertyPage::OnWizardNext();
}

void SelectRecipientsPropPage::OnCancel() {
  // The sheet's Cancel removes this run's files; the guard keeps its own reset of the pages from
  // coming back here.
  if (!cancelling) {
    cancelling = true;
    if (CWnd* sheet = GetParent(); sheet && sheet->m_hWnd) sheet->SendMessage(WM_COMMAND, IDCANCEL, 0);
    cancelling = false;
  }
  CVendrixWizardPropertyPage::OnCancel();
}

// A consumed key ends here. A key meant for the number field returns FALSE, which skips the
// dialog's own key handling and lets the message go on to the field. The rest goes through the
// usual page handling.
BOOL SelectRecipientsPropPage::PreTranslateMessage(MSG* msg) {
  switch (RouteNumberFieldKey(m_faxEdit, msg)) {
    case NumberKeyRoute::Consumed: return TRUE;
    case NumberKeyRoute::Field: return FALSE;
    case NumberKeyRoute::Dialog: break;
  }
  return CVendrixWizardPropertyPage::PreTranslateMessage(msg);
}

void SelectRecipientsPropPage::RunLink(int linkId) {
  switch (linkId) {
    case kRemoveLink: RemoveSelectedRecipients(); break;
    case kAddPhoneBookLink:
      ClearRecipientsNextFlag();
      AddToPhoneBook();
      break;
    case kEditLink: EditSelectedRecipient(); break;
    case kAddLink: AddRecipient(); break;
    case kLookUpLink: LookUpRecipients(); break;
    case kAddAnotherLink: AddAnotherRecipient(); break;
    default: break;
  }
}

// Link messages are handled first and end here with their own result. List notifications merely
// refresh the links and still go on to the base class, while the context menu of the list and the
// test timer stop here.
LRESULT SelectRecipientsPropPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT linkResult = 0;
  if (DispatchLinkMessage(m_hWnd, message, wParam, lParam, kLinkMessages, kLinkIds, [this](int id) { RunLink(id); },
                          linkResult))
    return linkResult;
  switch (message) {
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
      if (hdr && hdr->idFrom == UINT_PTR(kList) &&
          (hdr->code == UINT(NM_CLICK) || hdr->code == UINT(NM_RCLICK) || hdr->code == UINT(LVN_ITEMCHANGED)))
        UpdateLinkStates();
      break;
    }
    case WM_CONTEXTMENU:
      if (HWND(wParam) == m_list.m_hWnd) {
        // The coordinates are signed 16-bit values: the cast through short turns 65535 back into
        // -1, which a menu opened by keyboard sends and which also occurs on monitors left of or
        // above the main one.
        ShowContextMenu(CPoint(short(LOWORD(lParam)), short(HIWORD(lParam))));
        return 0;
      }
      break;
    case WM_TIMER:
      if (wParam == kTestTimer) {
        // A window timer repeats until it is killed, so it is stopped before the menu opens and
        // the menu appears once.
        KillTimer(kTestTimer);
        ShowContextMenu(CPoint(-1, -1));
        return 0;
      }
      break;
    default: break;
  }
  return CVendrixWizardPropertyPage::WindowProc(message, wParam, lParam);
}
