// The shape of the fax log table "faxlog32.dbf": its 37 columns in order and its eight tags.
#pragma once

#include "platform/rqsdb/rqsdb.h"

namespace vx::shared::faxlog {

// Column numbers, in table order (the order of kFaxLogColumns).
enum FaxLogColumn : int {
  kColStrRev,
  kColStrSize,
  kColLocalID,
  kColRetries,
  kColRetryDelay,
  kColSendDate,
  kColSendTime,
  kColSendRes,
  kColAppName,
  kColRemoteID,
  kColSpeed,
  kColFaxRes,
  kColTotalPages,
  kColPagesSent,
  kColID,
  kColHangCode,
  kColPort,
  kColReqPort,
  kColRetryCount,
  kColSentDate,
  kColSentTime,
  kColDuration,
  kColFaxClass,
  kColLog,
  kColFs,
  kColFe,
  kColPriority,
  kColQueue,
  kColDestName,
  kColDestFax,
  kColSubject,
  kColFromLine,
  kColFromComp,
  kColToCompany,
  kColFromFax,
  kColFromPhon,
  kColExtra,
  kFaxLogColumnCount
};

// Null-terminated lists for d4create.
extern const FIELD4INFO kFaxLogColumns[kFaxLogColumnCount + 1];

enum FaxLogTag : int { kTagID, kTagDeleted, kTagPending, kTagSending, kTagCompleted, kTagFailed, kTagReceived, kTagSendable, kFaxLogTagCount };
extern const TAG4INFO kFaxLogTags[kFaxLogTagCount + 1];

// F_STR_SIZE of the counter row.
inline constexpr LONG kCounterRowStrSize = 246;

}  // namespace vx::shared::faxlog
