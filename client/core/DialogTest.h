// The developer dialog: opens one dialog, property sheet, frame or message of the client by its
// number, with fixed sample contents, so that each can be looked at (screenshots, translations)
// without the situation that normally leads to it. A number that names nothing shows this dialog
// itself, empty.
#pragma once

#include <memory>

#include "platform/mfc/dialog.h"

class AttachDocList;
class CPropertyPage;
class ProgressDialog;
class ReportFrameWindow;
class ViewFaxFrame;

inline constexpr UINT kDialogTestTemplate = 226;
// Shown when the window a number names is not part of this build.
inline constexpr UINT kDialogTestNotAvailable = 22601;

class DialogTest : public CDialog {
 public:
  explicit DialogTest(CWnd* parent = nullptr);
  ~DialogTest() override;

  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;

  // The dialog number, stored before DoModal.
  int Number = 0;

  // What it created, for the developer and for tests.
  CWnd* GetModalWindow() const { return ModalWindow.get(); }
  ProgressDialog* GetProgressDialog() const { return Progress.get(); }
  ViewFaxFrame* GetViewerFrame() const { return ViewerFrame; }
  ReportFrameWindow* GetReportFrame() const { return ReportFrame; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // Each answers whether N is one of its cases; when it is, `result` is what DoModal returns.
  bool RunSettingsPage(INT_PTR* result);
  bool RunModalCase(INT_PTR* result);
  bool RunSendWizardCase(INT_PTR* result);
  bool ShowMessageCase();
  void CreateModelessCase();
  void OnPaint();

  template <typename Window>
  Window* Keep(std::unique_ptr<Window> window);

  // Deleted before the page the sheet shows: members go in reverse order.
  std::unique_ptr<CPropertyPage> SheetPage;
  std::unique_ptr<AttachDocList> SampleDocuments;
  std::unique_ptr<CWnd> ModalWindow;
  std::unique_ptr<ProgressDialog> Progress;
  // The frames delete themselves when closed and tell this dialog first.
  ViewFaxFrame* ViewerFrame = nullptr;
  ReportFrameWindow* ReportFrame = nullptr;
};
