/*
 * Loads the sender's details from the profile into the dialog's members, lets the user edit them,
 * and writes them back only when Save is called. The constructor fills the members, the data
 * exchange moves them to and from the controls, and OnOK closes the dialog only with valid values
 * and a name. Keys pass through PreTranslateMessage first, which filters the number fields and
 * limits the address lines.
 */
#include "client/core/UserInformationDialog.h"

#include <algorithm>

#include "client/core/ClientUtilities.h"
#include "client/core/ServerLink.h"
#include "client/core/VendrixMessageBox.h"
#include "platform/mfc/ddx.h"
#include "platform/mfc/winapp.h"

namespace {
// CVendrixFaxApp::PushServerSettings reads "FaxId" from this section by its literal name, so a
// rename must be made there too.
constexpr const char* kSection = "UserInformation";
}  // namespace

UserInformationDialog::UserInformationDialog(CWnd* parent) : CDialog(kUserInformationTemplate, parent) { Load(); }

void UserInformationDialog::Load() {
  CWinApp* app = AfxGetApp();
  Name = app->GetProfileString(kSection, "Name", "");
  Company = app->GetProfileString(kSection, "Company", "");
  FaxNumber = app->GetProfileString(kSection, "FaxNumber", "");
  PhoneNumber = app->GetProfileString(kSection, "PhoneNumber", "");
  Address = app->GetProfileString(kSection, "Address", "");
  FaxId = app->GetProfileString(kSection, "FaxId", "");
}

void UserInformationDialog::Save() {
  CWinApp* app = AfxGetApp();
  app->WriteProfileString(kSection, "Name", Name);
  app->WriteProfileString(kSection, "Company", Company);
  app->WriteProfileString(kSection, "FaxNumber", FaxNumber);
  app->WriteProfileString(kSection, "FaxId", FaxId);
  app->WriteProfileString(kSection, "Address", Address);
  app->WriteProfileString(kSection, "PhoneNumber", PhoneNumber);
  // Gives the server the new ID now; otherwise it would get it only at the next start's push.
  CallFaxSetConfig(kCfgReceiveID, FaxId);
}

// Each DDV check must directly follow the DDX_Text of its field, since a failed check returns the
// focus to the control exchanged last.
void UserInformationDialog::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kUserPhoneNumber, PhoneEdit);
  DDX_Control(dx, kUserFaxNumber, FaxEdit);
  DDX_Control(dx, kUserStationId, StationEdit);
  DDX_Control(dx, kUserCompany, CompanyEdit);
  DDX_Control(dx, kUserAddress, AddressEdit);
  DDX_Control(dx, kUserName, NameEdit);
  DDX_Text(dx, kUserName, Name);
  DDV_MaxChars(dx, Name, 64);
  DDX_Text(dx, kUserCompany, Company);
  DDV_MaxChars(dx, Company, 64);
  DDX_Text(dx, kUserFaxNumber, FaxNumber);
  DDV_MaxChars(dx, FaxNumber, 32);
  DDX_Text(dx, kUserPhoneNumber, PhoneNumber);
  DDV_MaxChars(dx, PhoneNumber, 32);
  DDX_Text(dx, kUserAddress, Address);
  DDV_MaxChars(dx, Address, 128);
  DDX_Text(dx, kUserStationId, FaxId);
  DDV_MaxChars(dx, FaxId, 20);
}

BOOL UserInformationDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // FirstRun counts only when set between construction and DoModal.
  if (FirstRun) SetDlgItemText(IDCANCEL, LoadResourceString(kFirstRunCancelCaption));
  return TRUE;
}

void UserInformationDialog::OnOK() {
  // A text over its limit keeps the dialog open.
  if (!UpdateData(TRUE)) return;
  if (Name.IsEmpty()) {
    ShowMessageBox(kUserInformationCaption, kNameRequired, MB_ICONEXCLAMATION, 0);
    GetDlgItem(kUserName)->SetFocus();
    return;
  }
  EndDialog(IDOK);
}

BOOL UserInformationDialog::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN) {
    const HWND target = msg->hwnd;
    const int id = target ? ::GetDlgCtrlID(target) : 0;
    // A control ID is unique only within its parent, so the parent is compared as well.
    const bool mine = target && ::GetParent(target) == GetSafeHwnd();
    // Handled before the number filter, which could otherwise swallow these keys.
    if (msg->wParam == VK_TAB || msg->wParam == VK_ESCAPE) return CDialog::PreTranslateMessage(msg);
    if (msg->wParam == VK_RETURN) {
      if (FilterImeNumberEntry(&FaxEdit, msg) || FilterImeNumberEntry(&PhoneEdit, msg)) return TRUE;
      if (mine && id == kUserAddress) {
        CString text;
        AddressEdit.GetWindowText(text);
        const std::string s = text.GetString();
        // Up to four lines: the Enter of a fifth is dropped.
        if (std::count(s.begin(), s.end(), '\n') >= kAddressMaxLineBreaks) return TRUE;
        // FALSE skips the dialog's default button, so the edit receives the Enter: "a\nb" has one
        // break and may grow, "a\nb\nc\nd" has three and may not.
        return FALSE;
      }
    } else if (mine && (id == kUserFaxNumber || id == kUserPhoneNumber)) {
      if (!IsPhoneNumberKey(msg)) return TRUE;
    }
  }
  return CDialog::PreTranslateMessage(msg);
}
