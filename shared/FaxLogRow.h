// One row of the fax log and the send record it holds: the server writes and reads its jobs
// through these, and the client library reads the same rows into the same records.
#pragma once

#include <array>

#include "shared/DbField.h"
#include "shared/FaxLogSchema.h"
#include "shared/FaxSendRecord.h"

namespace vx::shared::faxlog {

using FaxLogFields = std::array<DbField, kFaxLogColumnCount>;

// Binds every column of the table; false when one is missing.
bool BindFaxLogFields(CODE4* cb, DATA4* table, FaxLogFields* fields);

// A date group of a record: unset (0, 0, 0) or a real day, and a time of day.
bool FitsDateColumns(const FaxTime& time);

// Every value of the record fits its column: real dates (or unset), times of day, numbers within
// width and sign, texts valid in the table's encoding. The far end's ID is left out: it is made
// valid as it is written.
bool ValuesFitColumns(const FaxSendRecord& record);

// Writes the record into the current row (locked by the caller). False when a column refused its
// value; the other columns are written all the same.
bool WriteFaxLogRow(FaxLogFields& fields, const FaxSendRecord& record);

// The current row as a packed record, as every reader of the log sees it: LocalID, RemoteID and
// AppName blank-padded as read, the date and time columns back in six numbers, the memo's texts
// in memo order. A memo too damaged to give texts that fit one record gives the fixed part with
// empty texts.
FaxSendRecord ReadFaxLogRow(const FaxLogFields& fields);

}  // namespace vx::shared::faxlog
