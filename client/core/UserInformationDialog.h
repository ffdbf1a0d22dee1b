// The user's sender information: name, company, fax and phone numbers, the station ID and a
// postal address, kept in the profile section "UserInformation". The send wizard copies them into
// every job, and the station ID is also the server's receive ID.
#pragma once

#include "client/core/controls/VendrixEdit.h"
#include "platform/mfc/dialog.h"

inline constexpr UINT kUserInformationTemplate = 131;
inline constexpr int kUserName = 1005;
inline constexpr int kUserCompany = 1006;
inline constexpr int kUserFaxNumber = 1007;
inline constexpr int kUserPhoneNumber = 1008;
inline constexpr int kUserAddress = 1009;
inline constexpr int kUserStationId = 1010;
// The cancel button's caption on the first run, and the empty-name message.
inline constexpr UINT kFirstRunCancelCaption = 32934;
inline constexpr UINT kUserInformationCaption = 57420;
inline constexpr UINT kNameRequired = 57424;
// The address holds at most four lines.
inline constexpr int kAddressMaxLineBreaks = 3;

class UserInformationDialog : public CDialog {
 public:
  explicit UserInformationDialog(CWnd* parent = nullptr);

  // Each value from its profile entry (empty when absent).
  void Load();
  // The six values in the profile, then the station ID to the server as its receive ID. The
  // caller runs it after DoModal answered IDOK.
  void Save();

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  bool FirstRun = false;
  CString Name, Company, FaxNumber, PhoneNumber, Address, FaxId;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 private:
  CNumericEdit PhoneEdit;
  CNumericEdit FaxEdit;
  CVendrixEdit StationEdit;
  CVendrixEdit CompanyEdit;
  CVendrixEdit AddressEdit;
  CVendrixEdit NameEdit;
};
