// CVendrixFaxDlg: the client's main window. Two fax lists with their command buttons, the links
// to the client's other windows, the answer mode, and the hand-over of documents printed to the
// fax printer into the send wizard. Its end ends the program.
#pragma once

#include <array>
#include <memory>

#include "classlib/controls/WKStatic.h"
#include "classlib/controls/WKStaticHyperLink.h"
#include "client/core/EventListeners.h"
#include "client/core/FaxWindowSeams.h"
#include "client/core/VendrixDialogTest.h"
#include "client/core/mainwindow/MainDialogEventImpl.h"
#include "client/core/mainwindow/ProgressDialog.h"
#include "client/core/controls/ColorControls.h"
#include "client/core/controls/VendrixHoverButton.h"
#include "client/records/FaxListCtrl.h"
#include "client/records/FaxListFillers.h"
#include "client/sending/GeneratingFaxFiles.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/gdi_wrappers.h"

class ViewFaxFrame;

inline constexpr UINT kMainDialogTemplate = 102;
inline constexpr int kReceivedList = 1049;
inline constexpr int kSentList = 1058;
inline constexpr int kStatusLine1 = 1013;
inline constexpr int kStatusLine2 = 1014;
inline constexpr int kAnswerNowButton = 1061;
inline constexpr int kCancelFaxButton = 1063;
inline constexpr int kAnswerAutoRadio = 1059;
inline constexpr int kAnswerManualRadio = 1062;
inline constexpr int kPrintReceivedBox = 1235;
inline constexpr int kNewFaxButton = 1238;
inline constexpr int kPhoneBookButton = 1033;
inline constexpr int kCoverPagesButton = 1034;
inline constexpr int kSentViewButton = 1239, kSentPrintButton = 1240, kSentModifyButton = 1245,
                     kSentDeleteButton = 1246, kSentRetryButton = 1247;
inline constexpr int kReceivedViewButton = 1241, kReceivedPrintButton = 1242, kReceivedEditButton = 1243,
                     kReceivedDeleteButton = 1244;
inline constexpr int kPhoneBookLink = 1192;
inline constexpr UINT kExitCommand = 45197;
// The about box's item of the system menu (string 101) and of the Help menu.
inline constexpr UINT kAboutCommand = 16;
inline constexpr UINT kAboutMenuCommand = 45208;
inline constexpr UINT kSentContextMenu = 200;
inline constexpr UINT kReceivedContextMenu = 201;
inline constexpr UINT kBackgroundBitmap = 165;
inline constexpr UINT kMainIcon = 128;
inline constexpr int kSmallIconSize = 16;
// The posted hand-over of a print job, and the list notification that asks for a context menu.
inline constexpr UINT WM_PRINTJOB_HANDOFF = WM_USER + 1;
inline constexpr UINT kListContextMenuNotification = 0x8089;
// Timers: the test case passed to the lists, and the longest wait for the port monitor's job.
inline constexpr UINT_PTR kTestCaseTimer = 5;
inline constexpr UINT_PTR kMonitorWaitTimer = 6;
inline constexpr UINT kMonitorWaitMs = 60000;

// The ten links: control, registered message name.
struct MainWindowLink {
  int control;
  const char* message;
};
extern const std::array<MainWindowLink, 10> kMainWindowLinks;
// The registered message of a link name (registered once for the program).
UINT MainWindowLinkMessage(const char* name);

class CVendrixFaxDlg : public CDialog,
                       public PrintingEventsIF,
                       public VendrixDialogTest,
                       public FaxListOwner,
                       public MainDialogEventOwner,
                       public GeneratingFaxFilesIF {
 public:
  explicit CVendrixFaxDlg(CWnd* parent = nullptr);
  ~CVendrixFaxDlg() override;

  // PrintingEventsIF
  void Subscribe() override;
  void Unsubscribe() override;
  void OnPrintJobDone(LPVOID jobDone) override;
  void OnPrintFileName(const CString* name) override;

  // FaxListOwner
  void UpdateSentFaxButtons() override;
  CFaxListCtrl* GetSentFaxList() override { return &SentList; }
  CFaxListCtrl* GetReceivedFaxList() override { return &ReceivedList; }
  void UpdateReceivedFaxButtons();

  // While the client prints its own documents to the fax printer, the generator's jobs are its
  // own business. The generator prints one document at a time, so the first file name handed out
  // while generating (and after each of its jobs) is the one it waits for; any other job that
  // arrives meanwhile came from the user and is refused with a message, not lost silently.
  void SetGeneratingFaxFiles(bool generating) override;
  void SetAwaitedGeneratorFile(const CString& file) { AwaitedGeneratorFile = file; }
  // MainDialogEventOwner
  CWnd* OwnerWindow() override { return this; }
  void SetAnswerNowEnabled(BOOL on) override { AnswerNowEnabled = on ? 1 : 0; }
  void SetCancelEnabled(BOOL on) override { CancelEnabled = on ? 1 : 0; }
  MainDialogEventImpl& GetEventImpl() { return EventImpl; }
  ProgressDialog* GetProgress() { return Progress.get(); }
  BOOL IsWizardOpen() const { return WizardOpen; }
  // Other windows that run the send wizard (the fax history) mark it open for its duration.
  void SetWizardOpen(BOOL open) { WizardOpen = open; }
  BOOL IsCloseBlocked() const { return CloseBlocked; }
  // Started by the port monitor: close waits for its job, at most `waitMs` (the monitor's own
  // limit); taken from the application unless set before the window is created.
  void SetStartedByMonitor(BOOL started, UINT waitMs = kMonitorWaitMs) {
    StartedByMonitor = started;
    MonitorWaitMs = waitMs;
  }
  ViewFaxFrame* GetViewerFrame() const { return ViewerFrame; }
  ReportFrameWindow* GetReportFrame() const { return ReportFrameWnd; }
  const PrintJobBlock& GetPrintJob() const { return PrintJob; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void ShowTestContent() override;

  // Commands, also used by the menus and the links.
  void ApplyAnswerMode();
  void NewFax();
  void CancelCurrentFax();
  void ShowAbout();
  void ViewSelected(CFaxListCtrl& list);
  void PrintSelected(CFaxListCtrl& list);
  void DeleteSelected(CFaxListCtrl& list, int buttonId);
  void RetrySelected();
  void ModifySelectedSent();
  void SendSelectedAsNew();
  void ShowReport(int kind);
  void ShowPhoneBook();
  void ShowHistory(BOOL received);
  // The settings sheet with `page` in front (0 modem, 1 sending, 2 receiving).
  void ShowSettings(UINT page);
  void ShowHelp();
  void CloseWindow();
  void HandOffPrintJob();
  BOOL IsCommandEnabled(UINT id);

 private:
  void BindControls();
  void SetUpButtons();
  void SetUpLinks();
  void SetUpFonts();
  void FillLists(bool keepSelection);
  void AddTestRecords();
  void ShowContextMenu(CFaxListCtrl& list, const POINT* point);
  BOOL ButtonToolTip(NMTTDISPINFOA* info);
  void QuitHelp();
  void PaintMinimised();
  BOOL PaintBackground(HDC dc);
  void EnableClose(BOOL enable);
  // The existing-job wizard on a record the caller took from a list (freed here); a message
  // when there is none.
  void RunExistingJobWizard(LPVOID record, bool asNew);
  void DiscardPrintJob(const PrintJobBlock& job, const CString& file);
  BOOL HandleLinkMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

  std::array<CVendrixHoverButton, 14> Buttons;
  std::array<CWKStatic, 8> Statics;
  std::array<CWKStaticHyperLink, 10> Links;
  CFaxListCtrl ReceivedList;
  CFaxListCtrl SentList;
  std::array<CTransparentButton, 3> Choices;
  std::array<CTransparentStatic, 4> Labels;

  MainDialogEventImpl EventImpl;
  std::unique_ptr<ProgressDialog> Progress;
  ListControlEventReceive ReceivedListFiller;
  ListControlEventSent SentListFiller;
  PrintJobBlock PrintJob;
  CString PrintJobFile;
  BOOL WizardOpen = FALSE;
  ViewFaxFrame* ViewerFrame = nullptr;
  ReportFrameWindow* ReportFrameWnd = nullptr;
  DWORD GeneratingFaxFiles = 0;
  CString AwaitedGeneratorFile;
  DWORD AnswerNowEnabled = 0;
  DWORD CancelEnabled = 0;
  CRect LastWindowRect;
  HICON BigIcon = nullptr;
  HICON SmallIcon = nullptr;
  CBitmap Background, SendingPicture, ReceivingPicture;
  // Close is held back until the port monitor's job has been handed over (or its wait ended).
  BOOL CloseBlocked = FALSE;
  BOOL HandingOver = FALSE;
  BOOL Subscribed = FALSE;
  HMENU OpenContextMenu = nullptr;
  BOOL StartedByMonitor = FALSE;
  UINT MonitorWaitMs = kMonitorWaitMs;
};
