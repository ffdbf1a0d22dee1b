// MainDialogEventImpl: what the main window shows about the line. It turns the server's progress
// and log notifications into the two status lines, the answer and cancel buttons and the event
// sounds, keeps an important message on screen for three seconds, and rejects calls from blocked
// senders. Its hidden window carries the title the fax server looks for to tell that the client
// runs.
#pragma once

#include "classlib/controls/WKStatic.h"
#include "client/core/EventListeners.h"
#include "platform/mfc/gdi_wrappers.h"
#include "platform/mfc/wnd.h"

inline constexpr char kMainDialogEventTitle[] = "QVMAINDIALOGEVENTIMPL03";
inline constexpr UINT_PTR kHoldTimer = 1;
inline constexpr UINT kHoldMs = 3000;
inline constexpr UINT kLine1Resting = 32852;
inline constexpr UINT kLine2Resting = 32858;
// What the line is doing during a call, on the status line the call's state leaves free. "No
// dial tone" is an error and is shown only as one: a call in progress has texts of its own.
inline constexpr UINT kLine2Sending = 32980, kLine1Receiving = 32981, kLine1Ringing = 32982;

// What the display needs of the main window besides its two status lines.
class MainDialogEventOwner {
 public:
  virtual CWnd* OwnerWindow() = 0;
  virtual void SetAnswerNowEnabled(BOOL on) = 0;
  virtual void SetCancelEnabled(BOOL on) = 0;

 protected:
  ~MainDialogEventOwner() = default;
};

class MainDialogEventImpl : public CWnd, public SendReceiveEventsIF, public LoggingEventsIF {
 public:
  MainDialogEventImpl();
  ~MainDialogEventImpl() override;

  void Subscribe() override;
  void Unsubscribe() override;
  void SetStatusLine1(CWKStatic* line) { StatusLine1 = line; }
  void SetStatusLine2(CWKStatic* line) { StatusLine2 = line; }
  void SetOwner(MainDialogEventOwner* owner) { Owner = owner; }
  void SetTestMode(bool on) { TestMode = on; }

  void SetLine1Text(const CString& text, bool important);
  void SetLine2Text(const CString& text, bool important);
  void SetLine1(UINT id, bool important);
  void SetLine2(UINT id, bool important);

  bool IsHolding() const { return Holding; }
  bool IsLineBusy() const { return LineBusy; }
  bool IsBlockedCall() const { return BlockedCall; }
  int GetPageCounter() const { return PageCounter; }

  // SendReceiveEventsIF
  void OnSendStatus2(LPVOID record) override;
  void OnSendStatus4(LPVOID record) override;
  void OnSendStatus5(LPVOID record) override;
  void OnSendStatus6(LPVOID record) override;
  void OnSendStatus9(LPVOID record) override;
  void OnSendStatus13(LPVOID record) override;
  void OnSendStatus14(LPVOID record) override;
  void OnSendStatus15(LPVOID record) override;
  void OnSendStatus7(LPVOID record) override;
  void OnReceiveStatus19(LPVOID record) override;
  void OnReceiveStatus20(LPVOID record) override;
  void OnReceiveStatus21(LPVOID record) override;
  void OnReceiveStatus22(LPVOID record) override;
  void OnReceiveStatus23(LPVOID record) override;
  void OnReceiveStatus24(LPVOID record) override;
  void OnReceiveStatus25(LPVOID record) override;
  void OnSessionStatus18(LPVOID record) override;
  void OnSessionStatus16(LPVOID record) override;

  // LoggingEventsIF
  void OnPendingAdded(LPVOID record) override;
  void OnSendingAdded(LPVOID record) override;
  void OnCompletedAdded(LPVOID record) override;
  void OnFailedAdded(LPVOID record) override;
  void OnReceivedAdded(LPVOID record) override;
  void OnCompletedRemoved(LPVOID) override {}
  void OnFailedRemoved(LPVOID) override {}
  void OnPendingRemoved(LPVOID) override {}
  void OnReceivedRemoved(LPVOID record) override;
  void OnSendingRemoved(LPVOID record) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void SetLineText(CWKStatic* line, CString& pending, const CString& text, bool important);
  // Shows an important text on line 1 and holds it; `resting` (0: none) waits for the hold's end.
  void HoldLine1(UINT id, bool important, UINT resting, bool timerEvenInTestMode = false);
  void StartHold(bool evenInTestMode);
  void FollowLineState(BOOL busyByThisNotification);
  void EnableAnswer(BOOL on);
  void EnableCancel(BOOL on);
  void Sound(LPCSTR event);
  void Resting();

  MainDialogEventOwner* Owner = nullptr;
  CWKStatic* StatusLine1 = nullptr;
  CWKStatic* StatusLine2 = nullptr;
  bool LineBusy = false;
  bool Holding = false;
  CString PendingLine1, PendingLine2;
  bool BlockedCall = false;
  LONG BlockedJobId = 0;
  bool TestMode = false;
  int PageCounter = -1;
};
