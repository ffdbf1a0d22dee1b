/*
 * Tests a job's failure flag and turns its error code into a message box, wording the cause first
 * and then setting it into the general text.
 */
#include "client/core/PrintJobFailure.h"

#include "client/core/VendrixMessageBox.h"
#include "platform/kernel/errors.h"
#include "shared/MonitorMessages.h"

namespace {

constexpr UINT kCaptionVendrixFax = 57355;
constexpr UINT kTextPrintedDocumentFailed = 32985;
constexpr UINT kCauseDamaged = 32986;
constexpr UINT kCauseNoAnswer = 32987;
constexpr UINT kCauseError = 32988;

}  // namespace

bool IsFailedPrintJob(WORD flags) { return (flags & vx::shared::monitor::kJobDoneFailed) != 0; }

CString PrintFailureCause(DWORD error) {
  if (error == ERROR_INVALID_DATA) return LoadResourceString(kCauseDamaged);
  // An error of 0 is worded like a timeout, so the user never sees a bare code 0.
  if (error == ERROR_TIMEOUT || error == 0) return LoadResourceString(kCauseNoAnswer);
  CString cause;
  cause.Format(LoadResourceString(kCauseError), unsigned(error));
  return cause;
}

void ShowPrintJobFailure(DWORD error) {
  CString text;
  // Format takes variable arguments, so the cause goes in as a plain pointer.
  text.Format(LoadResourceString(kTextPrintedDocumentFailed), PrintFailureCause(error).GetString());
  ShowMessageBoxText(kCaptionVendrixFax, text, MB_ICONERROR, 0);
}
