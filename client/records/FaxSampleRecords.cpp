/*
 * Builds a fax record from four given values, with one fixed date in 1999 in both its time fields.
 */
#include "client/records/FaxSampleRecords.h"

#include "client/core/JobRecord.h"

LPVOID MakeSampleFaxRecord(int32_t id, int log, int fs, int fe) {
  LPVOID r = AllocFaxRecord();
  RecordSet(r, fsr::kID, id);
  RecordSet(r, fsr::kLog, uint16_t(log));
  RecordSet(r, fsr::kFs, int16_t(fs));
  RecordSet(r, fsr::kFe, int16_t(fe));
  const uint16_t when[6] = {1999, 1, 1, 1, 1, 1};
  // Each time field is six consecutive 16-bit parts, so part i lies 2 * i bytes in.
  for (int i = 0; i < 6; ++i) {
    RecordSet(r, vx::shared::RecordField<uint16_t>{uint16_t(fsr::kSendTime.offset + 2 * i)}, when[i]);
    RecordSet(r, vx::shared::RecordField<uint16_t>{uint16_t(fsr::kSentTime.offset + 2 * i)}, when[i]);
  }
  return r;
}
