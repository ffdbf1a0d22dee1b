// ProgressDialog: the small window shown while a fax goes out. It shows the page being sent and a
// bar over all pages, and cancels the job when asked. It shows and hides itself from the server's
// progress and log notifications; the main window keeps one for its lifetime.
#pragma once

#include "classlib/controls/WKBackgroundPainter.h"
#include "classlib/controls/WKStatic.h"
#include "client/core/EventListeners.h"
#include "client/core/VendrixDialogTest.h"
#include "client/core/controls/TextProgressCtrl.h"
#include "client/core/controls/VendrixHoverButton.h"
#include "platform/mfc/dialog.h"

inline constexpr UINT kProgressTemplate = 144;
inline constexpr int kProgressTitle = 1278;
inline constexpr int kProgressStatus = 1096;
inline constexpr int kProgressBar = 1095;

class ProgressDialog : public CDialog, public SendReceiveEventsIF, public LoggingEventsIF, public VendrixDialogTest {
 public:
  explicit ProgressDialog(CWnd* owner);
  ~ProgressDialog() override;

  void Subscribe() override;
  void Unsubscribe() override;
  // Shows the window for the known job once; the record (when given) sets the bar's range.
  BOOL ShowProgress(LPVOID record);
  void SetTestParent(CWnd* parent) { TestParent = parent; }
  void SetTestMode(bool on) override;

  LONG GetJobId() const { return JobId; }
  int GetRangeMax() const { return RangeMax; }
  CTextProgressCtrl& GetBar() { return Bar; }

  BOOL OnInitDialog() override;
  void OnCancel() override;

  void OnSendStatus2(LPVOID record) override;
  void OnSendStatus4(LPVOID record) override { Track(record); }
  void OnSendStatus5(LPVOID record) override { Track(record); }
  void OnSendStatus6(LPVOID record) override { Track(record); }
  void OnSendStatus7(LPVOID record) override { Track(record); }
  void OnSendStatus9(LPVOID record) override { Track(record); }
  void OnSendStatus13(LPVOID record) override { Track(record); }
  void OnSendStatus15(LPVOID record) override { Track(record); }
  void OnSendStatus14(LPVOID record) override;
  void OnReceiveStatus19(LPVOID) override {}
  void OnReceiveStatus20(LPVOID) override {}
  void OnReceiveStatus21(LPVOID) override {}
  void OnReceiveStatus22(LPVOID) override {}
  void OnReceiveStatus23(LPVOID) override {}
  void OnReceiveStatus24(LPVOID) override {}
  void OnReceiveStatus25(LPVOID) override {}
  void OnSessionStatus18(LPVOID record) override;
  void OnSessionStatus16(LPVOID) override {}

  void OnPendingAdded(LPVOID record) override;
  void OnSendingAdded(LPVOID) override {}
  void OnCompletedAdded(LPVOID) override {}
  void OnFailedAdded(LPVOID record) override;
  void OnReceivedAdded(LPVOID) override {}
  void OnCompletedRemoved(LPVOID) override {}
  void OnFailedRemoved(LPVOID) override {}
  void OnPendingRemoved(LPVOID) override {}
  void OnReceivedRemoved(LPVOID) override {}
  void OnSendingRemoved(LPVOID) override {}

 private:
  void Track(LPVOID record);
  bool IsShownJob(LPVOID record) const;

  CVendrixHoverButton CancelButton;
  CWKStatic Title;
  CWKStatic Status;
  CTextProgressCtrl Bar;
  CWKBackgroundPainterOrganizer Painter;
  CWnd* TestParent = nullptr;
  int RangeMax = 0;
  LONG JobId = 0;
  bool Shown = false;
};
