#include "client/core/tests/RecordingFaxWindows.h"

#include "client/core/JobRecord.h"
#include "platform/mfc/docview.h"

// Raised and lowered by the frame's constructor and destructor, so zero after a close shows the
// frame was really freed.
int RecordingFaxWindows::reportFramesAlive = 0;

namespace {

// A null record becomes the word "null", so such a call still shows in the log.
std::string JobOf(LPCVOID record) {
  return record ? std::to_string(RecordGet(record, fsr::kID)) : "null";
}

class RecordingReportFrame : public CFrameWnd, public ReportFrameWindow {
 public:
  explicit RecordingReportFrame(RecordingFaxWindows* log) : log(log) { ++RecordingFaxWindows::reportFramesAlive; }
  ~RecordingReportFrame() override { --RecordingFaxWindows::reportFramesAlive; }

  void SetOwnerWindow(CWnd* window) override { owner = window; }
  BOOL CreateFrame(UINT resourceId, DWORD style, CWnd* parent) override {
    log->calls.push_back("report create " + std::to_string(resourceId));
    // The attempt is already logged by now. No window was made, so PostNcDestroy does not run and
    // the object stays allocated.
    if (log->reportCreateFails) return FALSE;
    return CreateEx(0, AfxRegisterWndClass(0), "Report", style, CRect(0, 0, 300, 200), parent, 0);
  }
  void ShowReport(int kind) override { log->calls.push_back("report show " + std::to_string(kind)); }
  void RestoreAndShow() override { ShowWindow(SW_SHOW); }
  CWnd* Window() override { return this; }
  void EnterTestMode(BOOL received, int testCase) override {
    log->calls.push_back(std::string("report test ") + (received ? "received " : "sent ") + std::to_string(testCase));
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The owner is enabled and told before the base class handles the message, while the frame
    // object is still whole. An owner whose window is already gone is skipped.
    if (message == WM_DESTROY && owner && owner->m_hWnd) {
      owner->EnableWindow(TRUE);
      // With two base classes the ReportFrameWindow part can lie at another address than `this`,
      // so the cast comes before the pointer is turned into a number.
      owner->SendMessage(WM_REPORTFRAME_DESTROYED, 0, reinterpret_cast<LPARAM>(static_cast<ReportFrameWindow*>(this)));
    }
    return CFrameWnd::WindowProc(message, wParam, lParam);
  }
  // The last call for a destroyed window, so frames must come from `new` and nobody else may
  // delete them.
  void PostNcDestroy() override { delete this; }

 private:
  RecordingFaxWindows* log;
  CWnd* owner = nullptr;
};

}  // namespace

RecordingFaxWindows::RecordingFaxWindows() {
  FaxWindowSeams s;
  // Logs first, then runs the test's hook, then reads the answer, so the hook sees its own call in
  // the log and can still change the answer.
  auto wizard = [this](std::string call) {
    calls.push_back(std::move(call));
    if (duringWizard) duringWizard();
    return wizardAnswer;
  };
  s.runNewFaxWizard = [wizard](CWnd*) { return wizard("new fax wizard"); };
  s.runSendWizardToRecipients = [wizard](LPVOID, CWnd*) { return wizard("wizard to recipients"); };
  // For job 12 this logs "wizard as new 12" or "wizard modify 12".
  s.runExistingFaxWizard = [wizard](LPCVOID record, bool asNew, CWnd*) {
    return wizard(std::string(asNew ? "wizard as new " : "wizard modify ") + JobOf(record));
  };
  s.runFaxRecordAction = [this](LPCVOID record, CWnd*) {
    calls.push_back("record action " + JobOf(record));
    return recordActionAnswer;
  };
  s.retryFaxJob = [this](LPCVOID record) {
    calls.push_back("retry " + JobOf(record));
    return retryAnswer;
  };
  s.runSendWizardForPrintJob = [wizard](const PrintJobBlock& job, const CString& file) {
    return wizard("print job wizard " + std::to_string(job.pageCount) + " " + std::string(LPCSTR(file)));
  };
  s.configureCoverPageDialog = [this](int flag, int variant) -> INT_PTR {
    calls.push_back("cover pages " + std::to_string(flag) + " " + std::to_string(variant));
    return IDOK;
  };
  s.faxHistoryDialog = [this](BOOL received) -> INT_PTR {
    calls.push_back(received ? "history received" : "history sent");
    return IDOK;
  };
  s.phoneBookManagerDialog = [this] {
    calls.push_back("phone book");
    return phoneBook;
  };
  s.newReportFrame = [this]() -> ReportFrameWindow* {
    ++reportFramesMade;
    return new RecordingReportFrame(this);
  };
  s.testSendWizard = [this](const TestSendWizardCase& test) -> INT_PTR {
    calls.push_back("test wizard " + std::to_string(test.number) + " page " + std::to_string(test.activePage) +
                    " mode " + std::to_string(test.recipientsMode));
    wizardDocuments = test.documents;
    return IDOK;
  };
  s.testFaxHistoryDialog = [this](BOOL received, int testCase) -> INT_PTR {
    calls.push_back(std::string(received ? "history test received " : "history test sent ") + std::to_string(testCase));
    return IDOK;
  };
  s.editRecipientDialog = [this](UINT caption) -> INT_PTR {
    calls.push_back("edit recipient " + std::to_string(caption));
    return IDOK;
  };
  s.modifyFaxInformationDialog = [this]() -> INT_PTR {
    calls.push_back("modify fax information");
    return IDOK;
  };
  SetFaxWindowSeams(std::move(s));
}

// The lambdas hold `this`, so they are taken out before the members they write to are destroyed.
RecordingFaxWindows::~RecordingFaxWindows() { SetFaxWindowSeams({}); }
