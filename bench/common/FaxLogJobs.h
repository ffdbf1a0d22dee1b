// The fax jobs the list benchmarks fill their logs with: one of a state, dated some days back,
// with the texts a sent fax has.
#pragma once

#include <string>

#include "client/records/FaxRecordDates.h"
#include "shared/FaxSendRecord.h"

namespace vx::bench {

inline vx::shared::FaxSendRecord MakeLogJob(int32_t id, int daysAgo, uint16_t log = 4) {
  namespace fsr = vx::shared::fsr;
  using vx::shared::FaxText;
  SYSTEMTIME now;
  GetLocalTime(&now);
  const SYSTEMTIME day = DaysBefore(now, daysAgo);
  vx::shared::FaxSendRecord r;
  r.Set(fsr::kID, id);
  r.Set(fsr::kLog, log);
  r.Set(fsr::kTotalPages, int16_t(1 + id % 9));
  const vx::shared::FaxTime t{int16_t(day.wYear), int16_t(day.wMonth), int16_t(day.wDay), int16_t(id % 24),
                              int16_t(id % 60), 0};
  r.SetTime(fsr::kSendTime, t);
  r.SetTime(fsr::kSentTime, t);
  r.SetText(FaxText::kDestName, "Recipient " + std::to_string(id));
  r.SetText(FaxText::kDestFax, "+49 30 555 0100");
  r.SetText(FaxText::kFileList, "page001.txf+page002.txf");
  r.SetText(FaxText::kOptionText, "1,0,0,20480,,0,0,C:\\Docs\\report.doc,,1,1,0,,1899,12,30,0,0,0,1+,,-1,");
  return r;
}

}  // namespace vx::bench
