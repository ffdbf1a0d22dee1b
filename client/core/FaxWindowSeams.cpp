/*
 * Passes each request for a window on to a function installed at run time, so callers need not
 * know the code that builds it. All launchers share one set of entries, which SetFaxWindowSeams
 * fills and which is looked up at every call. An empty entry leads to a message box and a result
 * that reads as cancelled: false, IDCANCEL, null or an empty PhoneBookResult. Until a set is
 * installed, every entry is empty, so installing has to come before the first request.
 */
#include "client/core/FaxWindowSeams.h"

#include "client/core/ServerLink.h"
#include "client/core/VendrixMessageBox.h"

namespace {

FaxWindowSeams& Seams() {
  // Built at the first call, so installing works even while other static objects are still being
  // constructed.
  static FaxWindowSeams seams;
  return seams;
}

// The bool launchers need this form: IDCANCEL is nonzero and would convert to true, which reads as
// success.
bool Refused() {
  RefuseUnavailableWindow();
  return false;
}

}  // namespace

// Entries left empty in the given set also clear those installed earlier; nothing is merged.
void SetFaxWindowSeams(FaxWindowSeams given) { Seams() = std::move(given); }

// Each window whose part is not installed tells the user so, and counts as cancelled.
bool RunNewFaxWizard(CWnd* parent) {
  return Seams().runNewFaxWizard ? Seams().runNewFaxWizard(parent) : Refused();
}
bool RunSendWizardToRecipients(LPVOID contacts, CWnd* parent) {
  return Seams().runSendWizardToRecipients ? Seams().runSendWizardToRecipients(contacts, parent)
                                           : Refused();
}
bool RunExistingFaxWizard(LPCVOID record, bool asNew, CWnd* parent) {
  return Seams().runExistingFaxWizard ? Seams().runExistingFaxWizard(record, asNew, parent)
                                      : Refused();
}
bool RunFaxRecordAction(LPCVOID record, CWnd* parent) {
  return Seams().runFaxRecordAction ? Seams().runFaxRecordAction(record, parent) : Refused();
}
bool RetryFaxJob(LPCVOID record) {
  // A null record fails without a message, whether or not the entry is installed.
  if (!record) return false;
  return Seams().retryFaxJob ? Seams().retryFaxJob(record) : Refused();
}
bool RunSendWizardForPrintJob(const PrintJobBlock& job, const CString& fileName) {
  return Seams().runSendWizardForPrintJob ? Seams().runSendWizardForPrintJob(job, fileName)
                                          : Refused();
}
INT_PTR RunConfigureCoverPageDialog(int testFlag, int variant) {
  return Seams().configureCoverPageDialog ? Seams().configureCoverPageDialog(testFlag, variant)
                                          : RefuseUnavailableWindow();
}
INT_PTR RunFaxHistoryDialog(BOOL receivedView) {
  return Seams().faxHistoryDialog ? Seams().faxHistoryDialog(receivedView) : RefuseUnavailableWindow();
}
PhoneBookResult RunPhoneBookManagerDialog() {
  if (Seams().phoneBookManagerDialog) return Seams().phoneBookManagerDialog();
  RefuseUnavailableWindow();
  // With sendRequested false and no contacts, the caller sees a phone book closed without a
  // request to send.
  return PhoneBookResult{};
}
ReportFrameWindow* NewReportFrame() {
  if (Seams().newReportFrame) return Seams().newReportFrame();
  RefuseUnavailableWindow();
  return nullptr;
}

INT_PTR RefuseUnavailableWindow() {
  ShowMessageBox(kServerLinkCaption, kWindowNotAvailable, MB_ICONEXCLAMATION, 0);
  return IDCANCEL;
}
INT_PTR RunTestSendWizard(const TestSendWizardCase& test) {
  return Seams().testSendWizard ? Seams().testSendWizard(test) : RefuseUnavailableWindow();
}
INT_PTR RunTestFaxHistoryDialog(BOOL receivedView, int testCase) {
  return Seams().testFaxHistoryDialog ? Seams().testFaxHistoryDialog(receivedView, testCase)
                                      : RefuseUnavailableWindow();
}
INT_PTR RunEditRecipientDialog(UINT captionId) {
  return Seams().editRecipientDialog ? Seams().editRecipientDialog(captionId) : RefuseUnavailableWindow();
}
INT_PTR RunModifyFaxInformationDialog() {
  return Seams().modifyFaxInformationDialog ? Seams().modifyFaxInformationDialog() : RefuseUnavailableWindow();
}
