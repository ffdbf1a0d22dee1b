#include "client/core/FaxWindowSeams.h"

#include "client/core/ServerLink.h"
#include "client/core/VendrixMessageBox.h"

namespace {

// Until their parts are built the windows do not open: every wizard counts as cancelled and no
// report frame can be made.
FaxWindowSeams StandIns() {
  FaxWindowSeams s;
  s.runNewFaxWizard = [](CWnd*) { return false; };
  s.runSendWizardToRecipients = [](LPVOID, CWnd*) { return false; };
  s.runExistingFaxWizard = [](LPCVOID, bool, CWnd*) { return false; };
  s.runFaxRecordAction = [](LPCVOID, CWnd*) { return false; };
  s.retryFaxJob = [](LPCVOID) { return false; };
  s.runSendWizardForPrintJob = [](const PrintJobBlock&, const CString&) { return false; };
  s.configureCoverPageDialog = [](int, int) -> INT_PTR { return IDCANCEL; };
  s.faxHistoryDialog = [](BOOL) -> INT_PTR { return IDCANCEL; };
  s.phoneBookManagerDialog = [] { return PhoneBookResult{}; };
  s.newReportFrame = []() -> ReportFrameWindow* { return nullptr; };
  return s;
}

FaxWindowSeams& Seams() {
  static FaxWindowSeams seams = StandIns();
  return seams;
}

template <typename F>
void Install(F& entry, F given, const F& standIn) {
  entry = given ? std::move(given) : standIn;
}

}  // namespace

void SetFaxWindowSeams(FaxWindowSeams given) {
  const FaxWindowSeams standIns = StandIns();
  FaxWindowSeams& s = Seams();
  Install(s.runNewFaxWizard, std::move(given.runNewFaxWizard), standIns.runNewFaxWizard);
  Install(s.runSendWizardToRecipients, std::move(given.runSendWizardToRecipients), standIns.runSendWizardToRecipients);
  Install(s.runExistingFaxWizard, std::move(given.runExistingFaxWizard), standIns.runExistingFaxWizard);
  Install(s.runFaxRecordAction, std::move(given.runFaxRecordAction), standIns.runFaxRecordAction);
  Install(s.retryFaxJob, std::move(given.retryFaxJob), standIns.retryFaxJob);
  Install(s.runSendWizardForPrintJob, std::move(given.runSendWizardForPrintJob), standIns.runSendWizardForPrintJob);
  Install(s.configureCoverPageDialog, std::move(given.configureCoverPageDialog), standIns.configureCoverPageDialog);
  Install(s.faxHistoryDialog, std::move(given.faxHistoryDialog), standIns.faxHistoryDialog);
  Install(s.phoneBookManagerDialog, std::move(given.phoneBookManagerDialog), standIns.phoneBookManagerDialog);
  Install(s.newReportFrame, std::move(given.newReportFrame), standIns.newReportFrame);
  s.testSendWizard = std::move(given.testSendWizard);
  s.testFaxHistoryDialog = std::move(given.testFaxHistoryDialog);
  s.editRecipientDialog = std::move(given.editRecipientDialog);
  s.modifyFaxInformationDialog = std::move(given.modifyFaxInformationDialog);
}

bool RunNewFaxWizard(CWnd* parent) { return Seams().runNewFaxWizard(parent); }
bool RunSendWizardToRecipients(LPVOID contacts, CWnd* parent) {
  return Seams().runSendWizardToRecipients(contacts, parent);
}
bool RunExistingFaxWizard(LPCVOID record, bool asNew, CWnd* parent) {
  return Seams().runExistingFaxWizard(record, asNew, parent);
}
bool RunFaxRecordAction(LPCVOID record, CWnd* parent) { return Seams().runFaxRecordAction(record, parent); }
bool RetryFaxJob(LPCVOID record) { return record && Seams().retryFaxJob(record); }
bool RunSendWizardForPrintJob(const PrintJobBlock& job, const CString& fileName) {
  return Seams().runSendWizardForPrintJob(job, fileName);
}
INT_PTR RunConfigureCoverPageDialog(int testFlag, int variant) {
  return Seams().configureCoverPageDialog(testFlag, variant);
}
INT_PTR RunFaxHistoryDialog(BOOL receivedView) { return Seams().faxHistoryDialog(receivedView); }
PhoneBookResult RunPhoneBookManagerDialog() { return Seams().phoneBookManagerDialog(); }
ReportFrameWindow* NewReportFrame() { return Seams().newReportFrame(); }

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
