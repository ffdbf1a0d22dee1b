// The windows that the main window opens but other parts of the client build: the send wizard and
// its launchers, the cover page editor, the fax history, the report frame and the phone book. The
// main window reaches each through the free function named after it; faxdesk installs the real
// ones (client/ClientParts.cpp), tests install recording ones. A window whose entry is empty is
// not part of this build: the user is told so and it counts as cancelled.
#pragma once

#include <functional>

#include "platform/mfc/cstring.h"
#include "platform/mfc/wnd.h"

// The 132-byte job block that the port monitor hands over for a printed document.
#pragma pack(push, 1)
struct PrintJobBlock {
  WORD pageCount = 0;
  char fileName[128] = {};
  WORD kind = 0;
};
#pragma pack(pop)
static_assert(sizeof(PrintJobBlock) == 132);

// The report window: created on the heap, it deletes itself when destroyed and first sends its
// owner WM_REPORTFRAME_DESTROYED (lParam: the frame), so the owner never keeps a stale pointer.
inline constexpr UINT WM_REPORTFRAME_DESTROYED = WM_APP + 0x163;
class ReportFrameWindow {
 public:
  virtual ~ReportFrameWindow() = default;
  virtual void SetOwnerWindow(CWnd* owner) = 0;
  virtual BOOL CreateFrame(UINT resourceId, DWORD style, CWnd* parent) = 0;
  virtual void ShowReport(int kind) = 0;  // 0 sent, 1 received
  virtual void RestoreAndShow() = 0;
  virtual CWnd* Window() = 0;
  // The developer dialog's sample contents: the received or the sent faxes, and the variant.
  virtual void EnterTestMode(BOOL receivedFaxes, int testCase) {}
};

class AttachDocList;
// The send wizard as the developer dialog opens it: built as the send path builds it, with
// `documents` handed to its documents page and the sheet in test mode; `activePage` (0 recipients,
// 1 documents, 2 send options, 3 cover page) is made active with its test flag set, the recipients
// page in `recipientsMode` (1 or 2). `number` is the developer's dialog number.
struct TestSendWizardCase {
  int number = 0;
  int activePage = 0;
  int recipientsMode = 0;
  AttachDocList* documents = nullptr;
};

// Told when a window this build does not have is asked for.
inline constexpr UINT kWindowNotAvailable = 22601;

// What the phone book manager reports after it closes.
struct PhoneBookResult {
  bool sendRequested = false;
  LPVOID chosenContacts = nullptr;  // owned by the phone book's part; valid until the next run
};

struct FaxWindowSeams {
  std::function<bool(CWnd* parent)> runNewFaxWizard;
  std::function<bool(LPVOID contacts, CWnd* parent)> runSendWizardToRecipients;
  std::function<bool(LPCVOID record, bool asNew, CWnd* parent)> runExistingFaxWizard;
  std::function<bool(LPCVOID record, CWnd* parent)> runFaxRecordAction;
  std::function<bool(LPCVOID record)> retryFaxJob;
  std::function<bool(const PrintJobBlock& job, const CString& fileName)> runSendWizardForPrintJob;
  std::function<INT_PTR(int testFlag, int variant)> configureCoverPageDialog;
  std::function<INT_PTR(BOOL receivedView)> faxHistoryDialog;
  std::function<PhoneBookResult()> phoneBookManagerDialog;
  std::function<ReportFrameWindow*()> newReportFrame;
  // Windows that only the developer dialog opens in these forms. Without one installed the user
  // is told the window is not available.
  std::function<INT_PTR(const TestSendWizardCase& test)> testSendWizard;
  std::function<INT_PTR(BOOL receivedView, int testCase)> testFaxHistoryDialog;
  std::function<INT_PTR(UINT captionId)> editRecipientDialog;
  std::function<INT_PTR()> modifyFaxInformationDialog;
};

// Installs `seams` whole, replacing what was installed before.
void SetFaxWindowSeams(FaxWindowSeams seams);

bool RunNewFaxWizard(CWnd* parent);
bool RunSendWizardToRecipients(LPVOID contacts, CWnd* parent);
bool RunExistingFaxWizard(LPCVOID record, bool asNew, CWnd* parent);
bool RunFaxRecordAction(LPCVOID record, CWnd* parent);
bool RetryFaxJob(LPCVOID record);
bool RunSendWizardForPrintJob(const PrintJobBlock& job, const CString& fileName);
INT_PTR RunConfigureCoverPageDialog(int testFlag, int variant);
INT_PTR RunFaxHistoryDialog(BOOL receivedView);
PhoneBookResult RunPhoneBookManagerDialog();
// Null when no report frame can be made (the user was told when there is none in this build).
ReportFrameWindow* NewReportFrame();
// IDCANCEL after telling the user when the window is not installed.
INT_PTR RunTestSendWizard(const TestSendWizardCase& test);
INT_PTR RunTestFaxHistoryDialog(BOOL receivedView, int testCase);
INT_PTR RunEditRecipientDialog(UINT captionId);
INT_PTR RunModifyFaxInformationDialog();
// Tells the user that the window asked for is not part of this build; IDCANCEL.
INT_PTR RefuseUnavailableWindow();
