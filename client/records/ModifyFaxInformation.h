// The sender of a received fax, as the user names it: the station ID the far machine reported is
// shown, the company and the sender line are typed and written back into the fax's log record.
#pragma once

#include "client/core/controls/VendrixEdit.h"
#include "platform/mfc/dialog.h"

inline constexpr UINT kModifyFaxInformationTemplate = 145;
inline constexpr int kModifyFromCompany = 1006;
inline constexpr int kModifyFromLine = 1005;
inline constexpr int kModifyStationId = 1007;
inline constexpr int kModifyTextMaxChars = 64;
// Shown when the server did not take the changed record.
inline constexpr UINT kModifyFaxInformationCaption = 32997;
inline constexpr UINT kModifyFaxInformationNotStored = 32998;

class ModifyFaxInformation : public CDialog {
 public:
  explicit ModifyFaxInformation(CWnd* parent = nullptr);
  ~ModifyFaxInformation() override;
  ModifyFaxInformation(const ModifyFaxInformation&) = delete;
  ModifyFaxInformation& operator=(const ModifyFaxInformation&) = delete;

  // Keeps a deep copy of `record` (none for null), dropping the one held before.
  void SetRecord(LPCVOID record);

  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 private:
  CVendrixEdit companyEdit;
  CVendrixEdit fromLineEdit;
  CString company;
  CString stationId;
  CString fromLine;
  LPVOID record = nullptr;
};
