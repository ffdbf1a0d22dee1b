// FaxHistoryDialog: the modal browser of the fax log, either the sent side (queued, sending, sent
// and failed jobs) or the received faxes. A fax list, the selected fax's details, a small preview
// of its pages with page navigation, and view, resend, edit, forward, delete and print on the
// selection. While it is open it follows the server's notifications, so rows appear, change and
// disappear live. Its placement is kept under "FaxHistory", its columns per side under
// "WorkspaceState\FaxHistoryDialog".
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "classlib/controls/WKBitmapButton.h"
#include "classlib/controls/WKLayoutManager.h"
#include "classlib/controls/WKStatic.h"
#include "classlib/frames/toolbar/WKSeparator.h"
#include "client/core/VendrixDialogTest.h"
#include "client/records/FaxListCtrl.h"
#include "client/records/FaxLogListener.h"
#include "platform/mfc/dialog.h"

class FaxPageLoader;
class LBitmap;
class ViewFaxFrame;

inline constexpr UINT kFaxHistoryTemplate = 148;
inline constexpr UINT kFaxHistoryMenu = 202;
inline constexpr char kFaxHistorySection[] = "WorkspaceState\\FaxHistoryDialog";
inline constexpr char kFaxHistoryPlacement[] = "FaxHistory";

// Controls.
inline constexpr int kHistoryList = 1113;
inline constexpr int kHistorySide = 1130;
inline constexpr int kHistoryView = 1114, kHistoryResend = 1116, kHistoryEdit = 1117, kHistoryDelete = 1118,
                     kHistoryPrint = 1120, kHistoryForward = 1131, kHistoryDetails = 1119;
inline constexpr int kHistoryPreviousPage = 1127, kHistoryNextPage = 1128, kHistoryPageText = 1129;
inline constexpr int kHistoryPreview = 1041;
inline constexpr int kHistoryHelp = 57670;
// The detail values, in the order of the dialog's value strings.
inline constexpr std::array<int, 10> kHistoryValues = {1121, 1123, 1124, 1125, 1133, 1122, 1126, 1134, 1129, 1214};
// Context menu commands.
inline constexpr UINT kHistoryViewCommand = 45191, kHistoryResendCommand = 45190, kHistoryEditCommand = 45193,
                      kHistoryDeleteCommand = 45194, kHistoryPrintCommand = 45192, kHistoryForwardCommand = 45218;
inline constexpr UINT_PTR kHistoryTestTimer = 5;

class FaxHistoryDialog : public CDialog, public FaxLogListener, public VendrixDialogTest {
 public:
  explicit FaxHistoryDialog(CWnd* parent = nullptr);
  ~FaxHistoryDialog() override;

  void SetReceivedView(int received) { receivedView = received ? 1 : 0; }
  int GetReceivedView() const { return receivedView; }

  // What the dialog follows of the server.
  void OnPendingAdded(LPVOID record) override;
  void OnSendingAdded(LPVOID record) override;
  void OnCompletedAdded(LPVOID record) override;
  void OnFailedAdded(LPVOID record) override;
  void OnReceivedAdded(LPVOID record) override;
  void OnReceivedRemoved(LPVOID record) override;
  void OnSendStatus14(LPVOID record) override;
  void OnReceiveStatus21(LPVOID record) override;
  void OnReceiveStatus22(LPVOID record) override;
  void OnReceiveStatus24(LPVOID record) override;

  void ShowTestContent() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The actions, as the buttons, the menu and the keyboard reach them.
  void ViewSelected();
  void ResendSelected();
  void EditSelected();
  void ForwardSelected();
  void DeleteSelected();
  void PrintSelected();
  void ToggleDetails();
  void NextPage();
  void PreviousPage();
  // The side selector chose `index` (0 sent, above 0 received).
  void SideChanged(int index);

  CFaxListCtrl& List() { return FaxList; }
  int GetPreviewPage() const { return previewPage; }
  int GetPreviewPageCount() const { return previewPageCount; }
  bool HasPreview() const { return PreviewBitmap != nullptr; }
  bool AreDetailsHidden() const { return detailsHidden != 0; }
  const CRect& GetPreviewRect() const { return PreviewRect; }
  // How often the current side's records were loaded and its columns saved (for tests).
  int GetLoadCount() const { return loadCount; }
  int GetColumnSaveCount() const { return columnSaveCount; }
  ViewFaxFrame* GetViewerFrame() const { return ViewerFrame; }

 private:
  void LoadRecords();
  void LoadColumns();
  void SaveColumns();
  void SaveState();
  void SetLabels();
  void UpdateDetails();
  void FillSentDetails(LPCVOID record, int* pages);
  void FillReceivedDetails(LONG jobId, int* pages);
  void BuildPreviewPages();
  void RenderPreview();
  void PaintPreview(HDC dc);
  void EnablePageButtons();
  void TurnPage(int step);
  void SetPageText(int page, int count);
  void UpdateButtons();
  void SetDetailsButton();
  void ShowDetailControls();
  void SetUpLayout();
  void AnchorListBottom();
  void ShowContextMenu(POINT at);
  void PushValues();
  // The selected record as the server holds it (freed by the caller); a message and a reload
  // when the server no longer has it.
  LPVOID SelectedRecordOrWarn();
  void ReselectJob(LONG jobId);
  void RefreshRecord(LPVOID record);
  void AddAndSelect(LPVOID record);
  std::vector<DWORD> SelectedJobIds();
  void SelectJobIds(const std::vector<DWORD>& ids);
  bool IsSingleLiveSelection();
  void AddTestRecords();

  CWKBitmapButton NextPageButton;
  CWKBitmapButton PreviousPageButton;
  CWKBitmapButton DetailsButton;
  std::array<CWKStatic, 8> Labels;
  std::array<CWKSeparator, 3> Separators;
  CComboBox SideSelector;
  CFaxListCtrl FaxList;
  std::array<CString, 10> Values;
  CWKLayoutManager Layout;
  int receivedView = 0;
  ViewFaxFrame* ViewerFrame = nullptr;
  int previewPage = 0;
  int previewPageCount = 0;
  int detailsUpdates = 0;  // how often the details were filled: the first row's selection fills them
  std::unique_ptr<FaxPageLoader> PreviewLoader;
  std::unique_ptr<LBitmap> PreviewBitmap;
  int listToDetailsDistance = 0;
  int detailsHidden = 0;
  HICON BigIcon = nullptr;
  HICON SmallIcon = nullptr;
  int detailsImageOffset = -1;
  int startWidth = 0;
  int startHeight = 0;
  CRect PreviewRect;
  // The job whose progress notification this dialog handled last; the main window's lists keep
  // their own, so neither misses a job's first progress because the other saw it.
  DWORD lastProgressJobId = 0;
  int loadCount = 0;
  int columnSaveCount = 0;
};

// Runs the dialog on the side given, as the main window opens it.
INT_PTR RunFaxHistory(BOOL receivedView);
