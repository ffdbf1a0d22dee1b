// The report window: one report at a time, its pages in a zooming view beside the form that picks
// the report and its period, with page, print and zoom commands and the page in the status bar.
// Its owner makes it once and then shows and hides it; while it shows, the owner is disabled.
#pragma once

#include "client/core/FaxWindowSeams.h"
#include "client/core/VendrixDialogTest.h"
#include "client/core/controls/VyxStatusBar.h"
#include "client/records/ReportGenerator.h"
#include "client/records/ReportView.h"
#include "client/sending/ViewFaxFrame.h"

inline constexpr UINT kReportFrameResource = 247;
inline constexpr UINT kReportToolBar = 161;
inline constexpr UINT kReportTitle = 32815;
inline constexpr int kReportFormWidth = 350;

inline constexpr UINT ID_REPORT_PRINT = 45157;
inline constexpr UINT ID_REPORT_PREVIOUS_PAGE = 45158;
inline constexpr UINT ID_REPORT_NEXT_PAGE = 45159;
inline constexpr UINT ID_REPORT_CLOSE = 45160;
inline constexpr UINT ID_REPORT_HELP = 45161;
inline constexpr UINT ID_REPORT_OPEN_ZOOM = 102;

class ReportFrame : public CFrameWnd, public VendrixDialogTest, public ReportFrameWindow, public ReportPageDisplay {
  DECLARE_DYNAMIC(ReportFrame)

 public:
  ReportFrame();
  ~ReportFrame() override;

  void SetOwnerWindow(CWnd* owner) override { m_owner = owner; }
  BOOL CreateFrame(UINT resourceId, DWORD style, CWnd* parent) override;
  void ShowReport(int kind) override;
  void RestoreAndShow() override;
  CWnd* Window() override { return this; }

  void ApplyZoom(int entry);
  void RecalcLayout(BOOL notify = TRUE) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void UpdatePageDisplay() override;
  // Test mode: cases 21001 and 21003 go to the last page, 21004 drops the zoom list down, 21005
  // chooses its first entry and drops it down.
  void SetTestCase(int number) override;
  // The developer dialog's sample report, asked for before the frame is made: test mode on, then,
  // once the frame is made, the received or the sent report and the variant.
  void EnterTestMode(BOOL receivedFaxes, int testCase) override;

  ReportGenerator& Generator() { return m_generator; }
  ReportZoomScrollView* View() const { return m_view; }
  ReportFormView* Form() const { return m_form; }
  CComboToolBar& ToolBar() { return m_toolBar; }
  VyxStatusBar& StatusBar() { return m_statusBar; }
  NoMoveSplitter& Splitter() { return m_splitter; }

 protected:
  BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
  int OnCreate(LPCREATESTRUCT cs);
  void OnSize(UINT type, int cx, int cy);
  void OnClose();
  void OnDestroy();
  // Only a frame that was made deletes itself; the maker deletes one that failed.
  void PostNcDestroy() override;
  LRESULT OnRegenerate(WPARAM, LPARAM);
  void OnZoomChanged();
  void OnPrint();
  void OnPreviousPage();
  void OnNextPage();
  void OnCloseCommand();
  void OnHelp();
  void OnOpenZoom();
  void OnUpdatePreviousPage(CCmdUI* ui);
  void OnUpdateNextPage(CCmdUI* ui);
  DECLARE_MESSAGE_MAP()

 private:
  BOOL CreateToolBar();
  void Regenerate();
  void PageChanged();
  void KeepPanes(int width);
  // Prints every page on the printer's device context (which stays the caller's).
  void PrintOn(HDC printer);

  CWnd* m_owner = nullptr;
  NoMoveSplitter m_splitter;
  CComboToolBar m_toolBar;
  VyxStatusBar m_statusBar;
  BYTE m_panesMade = 0;
  int m_formWidth = kReportFormWidth;
  ReportFormView* m_form = nullptr;
  ReportZoomScrollView* m_view = nullptr;
  ReportGenerator m_generator;
  HICON m_largeIcon = nullptr;  // shared: resource icons are not destroyed
  bool m_keepingPanes = false;
  bool m_created = false;
  // A sample report asked for and not shown yet; which one.
  bool m_testReportPending = false;
  BOOL m_testReceived = FALSE;
};
