/*
 * Lets the user name a fax's sender on a private copy of its record. SetRecord comes before the
 * dialog opens, OnInitDialog fills the fields from the copy, and OnOK writes two of them back and
 * sends the record to the server. Without a record the fields start empty and OK just closes.
 */
#include "client/records/ModifyFaxInformation.h"

#include "client/core/ClientUtilities.h"
#include "client/core/FaxRecordServices.h"
#include "client/core/JobRecord.h"
#include "client/core/ServerLink.h"
#include "client/core/VendrixMessageBox.h"
#include "platform/mfc/ddx.h"

ModifyFaxInformation::ModifyFaxInformation(CWnd* parent) : CDialog(kModifyFaxInformationTemplate, parent) {}

// Passing null frees the copy still held.
ModifyFaxInformation::~ModifyFaxInformation() { SetRecord(nullptr); }

void ModifyFaxInformation::SetRecord(LPCVOID source) {
  if (record) FreeFaxRecordCopy(record);
  record = source ? CopyFaxRecord(source) : nullptr;
}

void ModifyFaxInformation::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kModifyFromCompany, companyEdit);
  DDX_Control(dx, kModifyFromLine, fromLineEdit);
  DDX_Text(dx, kModifyFromCompany, company);
  DDV_MaxChars(dx, company, kModifyTextMaxChars);
  DDX_Text(dx, kModifyStationId, stationId);
  DDX_Text(dx, kModifyFromLine, fromLine);
  // Each check follows the exchange of its own field, as MFC sends the user back to the control
  // exchanged last. The company may be empty, the sender line may not.
  DDV_MinTextLength(dx, fromLine, 1);
  DDV_MaxChars(dx, fromLine, kModifyTextMaxChars);
}

BOOL ModifyFaxInformation::OnInitDialog() {
  CDialog::OnInitDialog();
  if (record) {
    company = RecordText(record, FaxText::kFromComp);
    stationId = RecordChars(record, fsr::kRemoteID);
    stationId.Trim();
    fromLine = RecordText(record, FaxText::kFromLine);
  }
  // The base class has already shown the fields while they were empty, so they are sent to the
  // controls again.
  UpdateData(FALSE);
  return TRUE;
}

void ModifyFaxInformation::OnOK() {
  if (!UpdateData(TRUE)) return;
  if (record) {
    // The station ID is not written back.
    SetRecordText(record, FaxText::kFromComp, company);
    SetRecordText(record, FaxText::kFromLine, fromLine);
    if (!CallFaxUpdate(record)) {
      // The texts stay in the dialog: the user may try again or cancel.
      ShowMessageBox(kModifyFaxInformationCaption, kModifyFaxInformationNotStored, MB_ICONHAND, 0);
      return;
    }
  }
  EndDialog(IDOK);
}
