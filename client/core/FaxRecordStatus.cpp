// The status icon and text of a record, its date, duration, station and sender name.
#include "client/core/FaxRecordServices.h"
#include "client/core/JobRecord.h"
#include "client/core/UserDefinedData.h"
#include "client/core/VendrixMessageBox.h"
#include "faxservices/DateTexts.h"

int GetFaxStatusImageIndex(LPCVOID record) {
  // No record shares index 0 with pending jobs and unknown log states.
  if (!record) return 0;
  const int fe = RecordGet(record, fsr::kFe);
  switch (RecordGet(record, fsr::kLog)) {
    case kLogPending: return 0;
    case kLogSending: return 1;
    case kLogCompleted: return 2;
    case kLogFailed: return fe == 14 ? 4 : 3;
    // A received fax with fe 0 or 14 gets 5, one with fe 10 gets 3. Unlike for a failed job, 14
    // has no icon of its own here.
    case kLogReceived: return fe > 0 && fe != 14 ? 3 : 5;
    default: return 0;
  }
}

// Only reads the record: a list fill must never send its copy of a record back to the server.
UINT GetFaxStatusTextId(LPCVOID record) {
  if (!record) return 0;
  UserDefinedDataBase base;
  base.Parse(RecordText(record, FaxText::kOptionText), 6);
  // Tested before the log state, since MarkFaxRecordDeleted turns a pending job into a failed one,
  // which would otherwise show a failure text.
  if (base.IsDeleted()) return 32809;
  const int fs = RecordGet(record, fsr::kFs);
  const int fe = RecordGet(record, fsr::kFe);
  const int retries = RecordGet(record, fsr::kRetryCount);
  switch (RecordGet(record, fsr::kLog)) {
    case kLogPending:
      if (fe == 10 || fe == 13 || fe == 27) return 32854;
      if (fe == 12) return 25;
      if (fe == 18) return 32855;
      if (fe == 11) return 32862;
      // Reached only when no fe above matched: a pending job with fe 12 and two retries shows 25,
      // not 57427.
      if (retries >= 1) return 57427;
      return base.GetFlagB() ? 102 : 32928;
    case kLogSending:
      if (fs >= 2 && fs <= 13) return 32853;
      if (fs == 14 || fs == 15 || fs == 0) return 32856;
      // With fs 26 and no retry yet there is no text, as for the other fs values not listed.
      if (fs == 26 && retries >= 1) return 32857;
      return 0;
    case kLogCompleted:
      return 32789;
    case kLogFailed:
      if (fe == 14) return 32795;
      if (fe == 10 || fe == 13 || fe == 27) return 32854;
      if (fe == 12) return 25;
      if (fe == 11) return 32862;
      // The codes 22, 23 and 28 count only here; a pending job with one of them falls through to
      // its retry count.
      if (fe == 18 || fe == 22 || fe == 23 || fe == 28) return 32855;
      return 32788;
    case kLogReceived:
      if (fe == 14) return 32795;
      if (fe >= 1) return 32788;
      // Text 32784 goes with fs below 2 or equal to 18, the same values that let CanViewFaxes
      // accept a received fax.
      return fs >= 2 && fs != 18 ? 32962 : 32784;
    default:
      return 0;
  }
}

CString GetFaxStatusText(LPCVOID record) {
  const UINT id = GetFaxStatusTextId(record);
  return id ? LoadResourceString(id) : CString();
}

CString FormatStationAndName(LPCVOID record) {
  if (!record) return CString();
  CString station = RecordChars(record, fsr::kRemoteID);
  CString name = RecordText(record, FaxText::kFromLine);
  station.Trim();
  name.Trim();
  // Texts of blanks only are empty after the trim. If just one is empty, the format still runs
  // with both.
  if (station.IsEmpty() && name.IsEmpty()) return CString();
  CString text;
  text.Format(LoadResourceString(32851), station.GetString(), name.GetString());
  return text;
}

CString FormatFaxRecordDateTime(LPCVOID record) {
  if (!record) return CString();
  return vx::server::FormatLocaleDateTime(vx::server::GetFaxRecordDate(record));
}

CString FormatFaxDuration(LPCVOID record) {
  const int log = record ? RecordGet(record, fsr::kLog) : 0;
  // A call of no length (a fax refused or cut before it began) has no duration to show.
  const int seconds = record ? RecordGet(record, fsr::kDuration) : 0;
  // A null record has log 0 and so ends here too.
  if ((log != kLogCompleted && log != kLogReceived) || seconds <= 0) return LoadResourceString(32947);
  return vx::server::FormatSecondsMinSec(seconds);
}
