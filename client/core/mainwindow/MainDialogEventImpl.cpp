/*
 * Notifications about calls and log entries end here as status texts, button states and sounds.
 * The handlers pick a text by state or record fields and pass it to SetLineText, which remembers
 * it as pending and writes it to the control unless a hold is running. StartHold begins a hold,
 * and the WM_TIMER branch of WindowProc ends it and shows what is pending. Buttons and sounds do
 * not wait for a hold. Texts reach the screen only once the owner and the status line controls are
 * set.
 */
#include "client/core/mainwindow/MainDialogEventImpl.h"

#include "client/core/EventHandler.h"
#include "client/core/EventSounds.h"
#include "client/core/JobRecord.h"
#include "client/core/ServerLink.h"
#include "client/core/VendrixMessageBox.h"
#include "client/records/BlockList.h"
#include "platform/mfc/winapp.h"

namespace {

constexpr UINT kSending = 32853, kNoAnswer = 32854, kLineBusyText = 32855, kRetryWait = 32857, kRinging = 32859,
               kAnswering = 32860, kCallGoing = 32861, kNoDialTone = 32862, kCancelled = 32795,
               kSendingPage = 32929, kReceivingPage = 57428;
constexpr int kAnswerNowButton = 1061, kCancelFaxButton = 1063;

int Fe(LPVOID r) { return RecordGet(r, fsr::kFe); }
int Fs(LPVOID r) { return RecordGet(r, fsr::kFs); }

// Both numbers are passed even for a text that uses one; printf-style formatting ignores the
// surplus argument.
CString Format(UINT id, int a, int b = 0) {
  CString text;
  text.Format(LoadResourceString(id), a, b);
  return text;
}

}  // namespace

MainDialogEventImpl::MainDialogEventImpl() {
  CreateEx(0, AfxRegisterWndClass(0), kMainDialogEventTitle, 0, 1, 1, 1, 1, nullptr, nullptr);
}

// Unsubscribing comes first, so no notification is delivered to an object whose window is already
// gone.
MainDialogEventImpl::~MainDialogEventImpl() {
  Unsubscribe();
  if (GetSafeHwnd()) DestroyWindow();
}

void MainDialogEventImpl::Subscribe() {
  if (EventHandler* events = GetEventHandler()) events->Subscribe(static_cast<SendReceiveEventsIF*>(this));
}

void MainDialogEventImpl::Unsubscribe() {
  if (EventHandler* events = GetEventHandler()) events->Unsubscribe(static_cast<SendReceiveEventsIF*>(this));
}

void MainDialogEventImpl::SetLineText(CWKStatic* line, CString& pending, const CString& text, bool important) {
  // Stored before the early return, so a text that arrives during a hold is not lost. Its
  // importance is not stored: the timer shows pending texts in normal weight and black.
  pending = text;
  if (Holding || !line || !line->m_hWnd || !Owner || !Owner->OwnerWindow()) return;
  CWnd* owner = Owner->OwnerWindow();
  LOGFONTA lf{};
  HFONT dialogFont = HFONT(owner->SendMessage(WM_GETFONT));
  if (dialogFont) GetObjectA(dialogFont, sizeof lf, &lf);
  lf.lfWeight = important ? FW_BOLD : FW_NORMAL;
  line->SetTextColor(important ? RGB(255, 0, 0) : RGB(0, 0, 0), TRUE);
  // The font follows the weight even when the text stays the same: an important text shown
  // again at rest must lose its bold face.
  LOGFONTA shown{};
  // Without a font of its own the line leaves the weight at 0, which matches neither 400 nor 700,
  // so the first text always sets the font.
  if (line->GetTextFont().m_hObject) GetObjectA(HFONT(line->GetTextFont()), sizeof shown, &shown);
  CString current;
  line->GetWindowText(current);
  if (current == text && shown.lfWeight == lf.lfWeight) return;
  line->SetTextLogFont(&lf, FALSE);
  line->SetWindowText(text);
  CRect r;
  line->GetWindowRect(&r);
  ::MapWindowPoints(nullptr, owner->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
  owner->InvalidateRect(&r);
}

void MainDialogEventImpl::SetLine1Text(const CString& text, bool important) {
  SetLineText(StatusLine1, PendingLine1, text, important);
}
void MainDialogEventImpl::SetLine2Text(const CString& text, bool important) {
  SetLineText(StatusLine2, PendingLine2, text, important);
}
void MainDialogEventImpl::SetLine1(UINT id, bool important) { SetLine1Text(LoadResourceString(id), important); }
void MainDialogEventImpl::SetLine2(UINT id, bool important) { SetLine2Text(LoadResourceString(id), important); }

// In test mode the hold starts without a timer unless the caller asks for one; it then lasts until
// a WM_TIMER with kHoldTimer arrives.
void MainDialogEventImpl::StartHold(bool evenInTestMode) {
  Holding = true;
  if ((!TestMode || evenInTestMode) && m_hWnd) SetTimer(kHoldTimer, kHoldMs, nullptr);
}

// The order matters: the text must be set before Holding blocks the control, and the resting text
// after it, so that it only becomes pending. A call during a running hold shows nothing at once;
// its text just goes to the pending line, and the timer, if set, starts its three seconds anew.
void MainDialogEventImpl::HoldLine1(UINT id, bool important, UINT resting, bool timerEvenInTestMode) {
  SetLine1(id, important);
  StartHold(timerEvenInTestMode);
  if (resting) SetLine1(resting, false);
}

void MainDialogEventImpl::EnableAnswer(BOOL on) {
  if (!Owner) return;
  if (CWnd* owner = Owner->OwnerWindow(); owner && owner->m_hWnd)
    if (HWND b = ::GetDlgItem(owner->m_hWnd, kAnswerNowButton)) ::EnableWindow(b, on);
  Owner->SetAnswerNowEnabled(on);
}

// The cancel button follows the line: enabled exactly while a call runs on it, whichever
// notification came last (a send ending while a fax comes in on another line leaves it on; a
// receive session reporting itself idle, or the line shown at rest, leaves it off). Without the
// event window only the notification itself can say.
void MainDialogEventImpl::FollowLineState(BOOL busyByThisNotification) {
  EventHandler* events = GetEventHandler();
  EnableCancel(events ? events->IsBusy() : busyByThisNotification);
}

void MainDialogEventImpl::EnableCancel(BOOL on) {
  if (!Owner) return;
  if (CWnd* owner = Owner->OwnerWindow(); owner && owner->m_hWnd)
    if (HWND b = ::GetDlgItem(owner->m_hWnd, kCancelFaxButton)) ::EnableWindow(b, on);
  Owner->SetCancelEnabled(on);
}


void MainDialogEventImpl::Sound(LPCSTR event) { PlayEventSound(event, m_hWnd); }

// During a hold only the pending texts change, so an important message stays visible while the
// cancel button is updated at once.
void MainDialogEventImpl::Resting() {
  SetLine2(kLine2Resting, false);
  SetLine1(kLine1Resting, false);
  FollowLineState(FALSE);
}

void MainDialogEventImpl::OnSendStatus2(LPVOID) {
  FollowLineState(TRUE);
  SetLine1(kSending, false);
  SetLine2(kLine2Sending, false);
}
void MainDialogEventImpl::OnSendStatus4(LPVOID) {
  SetLine1(kSending, false);
  SetLine2(kLine2Sending, false);
}
void MainDialogEventImpl::OnSendStatus5(LPVOID r) { OnSendStatus4(r); }
void MainDialogEventImpl::OnSendStatus6(LPVOID r) { OnSendStatus4(r); }
void MainDialogEventImpl::OnSendStatus7(LPVOID r) { OnSendStatus4(r); }
void MainDialogEventImpl::OnSendStatus9(LPVOID r) {
  // From page 2 on, the page text set by OnSendStatus14 stays instead of being replaced by the
  // general one.
  if (RecordGet(r, fsr::kCurrentPage) < 2) OnSendStatus4(r);
}
void MainDialogEventImpl::OnSendStatus13(LPVOID r) { OnSendStatus9(r); }
void MainDialogEventImpl::OnSendStatus14(LPVOID r) {
  SetLine1Text(Format(kSendingPage, RecordGet(r, fsr::kCurrentPage), RecordGet(r, fsr::kTotalPages)), false);
  SetLine2(kLine2Sending, false);
}
void MainDialogEventImpl::OnSendStatus15(LPVOID) {}

void MainDialogEventImpl::OnReceiveStatus19(LPVOID) {
  Resting();
  LineBusy = false;
}
void MainDialogEventImpl::OnReceiveStatus20(LPVOID) {
  Resting();
  EnableAnswer(FALSE);
}
void MainDialogEventImpl::OnReceiveStatus21(LPVOID) {
  Sound("Answer\\.Current\\");
  SetLine2(kAnswering, false);
  SetLine1(kLine1Receiving, false);
  LineBusy = true;
  EnableAnswer(FALSE);
  FollowLineState(TRUE);
  PageCounter = 0;
}
void MainDialogEventImpl::OnReceiveStatus22(LPVOID r) {
  // Cleared for each call, so an earlier match cannot carry over when blocking is off or the
  // sender is not listed. The job id is kept for OnSessionStatus16, which removes the entry when
  // that job's session ends.
  BlockedCall = false;
  if (AfxGetApp()->GetProfileInt("Receiving", "Block", 0)) {
    CString station = RecordChars(r, fsr::kRemoteID);
    station.Trim();
    csvBlockList blocked;
    BlockedCall = blocked.IsBlocked(station) != FALSE;
  }
  if (BlockedCall) {
    BlockedJobId = RecordGet(r, fsr::kID);
    CallFaxCancel(BlockedJobId);
  }
}
void MainDialogEventImpl::OnReceiveStatus23(LPVOID) {
  // PageCounter counts finished pages, so the page under way is one more: it is 0 after
  // OnReceiveStatus21 and page 1 is shown; OnReceiveStatus24 makes it 1 and the next text says
  // page 2.
  SetLine2Text(Format(kReceivingPage, PageCounter + 1), false);
  SetLine1(kLine1Receiving, false);
}
void MainDialogEventImpl::OnReceiveStatus24(LPVOID) { ++PageCounter; }
void MainDialogEventImpl::OnReceiveStatus25(LPVOID) {
  Sound("Ring\\.Current\\");
  SetLine2(kRinging, false);
  SetLine1(kLine1Ringing, false);
  EnableAnswer(TRUE);
}
void MainDialogEventImpl::OnSessionStatus18(LPVOID) {
  Resting();
  LineBusy = false;
}
void MainDialogEventImpl::OnSessionStatus16(LPVOID r) {
  // The id is compared too, so the end of another job neither deletes its entry nor uses up the
  // mark.
  if (BlockedCall && BlockedJobId == RecordGet(r, fsr::kID)) {
    // A rejected call leaves no entry: marked as refused, written back, then taken from the log.
    RecordSet(r, fsr::kFe, int16_t(29));
    CallFaxUpdate(r);
    CallFaxLogDelete(BlockedJobId, 16);
    BlockedCall = false;
    BlockedJobId = 0;
  } else if (Fe(r) == 11) {
    Sound("Busy\\.Current\\");
  }
  Resting();
  EnableAnswer(FALSE);
}

void MainDialogEventImpl::OnPendingAdded(LPVOID r) {
  switch (Fe(r)) {
    case 10: HoldLine1(kNoAnswer, true, kLine1Resting); break;
    case 11: HoldLine1(kNoDialTone, true, kLine1Resting); break;
    default: SetLine1(kLine1Resting, false); break;
  }
}
void MainDialogEventImpl::OnSendingAdded(LPVOID r) {
  if (RecordGet(r, fsr::kRetryCount) <= 0) return;
  if (Fs(r) == 26)
    HoldLine1(kRetryWait, false, kSending);
  else
    SetLine1(kSending, false);
}
void MainDialogEventImpl::OnCompletedAdded(LPVOID) {
  Sound("Send\\.Current\\");
  Resting();
}
void MainDialogEventImpl::OnFailedAdded(LPVOID r) {
  switch (Fe(r)) {
    case 11: HoldLine1(kNoDialTone, true, kLine1Resting); break;
    case 10: HoldLine1(kNoAnswer, true, kLine1Resting); break;
    case 14: HoldLine1(kCancelled, true, kLine1Resting); break;
    // The resting text itself is held, so texts arriving in the next three seconds wait as they
    // would behind an error.
    default: HoldLine1(kLine1Resting, false, 0); break;
  }
}
void MainDialogEventImpl::OnReceivedAdded(LPVOID) { Sound("Received\\.Current\\"); }
void MainDialogEventImpl::OnReceivedRemoved(LPVOID) {
  if (LineBusy) {
    SetLine2(kCallGoing, true);
    StartHold(false);
  } else {
    Resting();
  }
}
// Where the resting id is 0, the error text itself remains pending. When the timer finds it equal
// to the text on screen, it shows the resting text, unless a newer notification has replaced the
// pending one.
void MainDialogEventImpl::OnSendingRemoved(LPVOID r) {
  const int fe = Fe(r);
  if (fe <= 0) return;
  switch (fe) {
    case 10:
    case 12:
    case 13:
    case 27: HoldLine1(kNoAnswer, true, 0); break;
    case 11: HoldLine1(kNoDialTone, true, 0); break;
    case 14: HoldLine1(kCancelled, true, 0); break;
    case 18: HoldLine1(kLineBusyText, true, kLine1Resting); break;
    default: HoldLine1(kLineBusyText, true, 0, true); break;
  }
}

LRESULT MainDialogEventImpl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) {
    // A window timer repeats until killed, and a hold must end only once.
    KillTimer(wParam);
    if (wParam == kHoldTimer) {
      // Cleared before the texts are set, or SetLineText would only store them again.
      Holding = false;
      CString current;
      if (StatusLine1 && StatusLine1->m_hWnd) StatusLine1->GetWindowText(current);
      // Copies, because showing a text writes the pending member again.
      const CString line1 = PendingLine1, line2 = PendingLine2;
      if (!line1.IsEmpty() && line1 != current)
        SetLine1Text(line1, false);
      else
        SetLine1(kLine1Resting, false);
      if (!line2.IsEmpty())
        SetLine2Text(line2, false);
      else
        SetLine2(kLine2Resting, false);
      PendingLine1.Empty();
      PendingLine2.Empty();
    }
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
