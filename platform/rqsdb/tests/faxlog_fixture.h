// The fax log's shape: 37 columns and 8 tags, as the server creates its table.
#pragma once

#include <string>

#include "platform/rqsdb/rqsdb.h"

namespace vx::rqsdb::testing {

// Each entry gives name, type, width and decimals, and the null name ends the table. Order and
// widths matter to the tests: the DBF reader's column list is compared in this order, and expected
// texts depend on widths such as DestName's 64.
inline const FIELD4INFO kFaxLogFields[] = {
    {"F_STR_REV", 'N', 2, 0, 0},   {"F_STR_SIZE", 'N', 5, 0, 0}, {"LocalID", 'C', 21, 0, 0},
    {"Retries", 'N', 5, 0, 0},     {"RetryDelay", 'N', 5, 0, 0}, {"SendDate", 'D', 8, 0, 0},
    {"SendTime", 'C', 8, 0, 0},    {"SendRes", 'C', 1, 0, 0},    {"AppName", 'C', 21, 0, 0},
    {"RemoteID", 'C', 21, 0, 0},   {"Speed", 'N', 5, 0, 0},      {"FaxRes", 'C', 1, 0, 0},
    {"TotalPages", 'N', 4, 0, 0},  {"PagesSent", 'N', 4, 0, 0},  {"ID", 'N', 10, 0, 0},
    {"HangCode", 'N', 4, 0, 0},    {"Port", 'N', 4, 0, 0},       {"ReqPort", 'N', 4, 0, 0},
    {"RetryCount", 'N', 5, 0, 0},  {"SentDate", 'D', 8, 0, 0},   {"SentTime", 'C', 8, 0, 0},
    {"Duration", 'N', 10, 0, 0},   {"FaxClass", 'N', 2, 0, 0},   {"Log", 'N', 5, 0, 0},
    {"fs", 'N', 5, 0, 0},          {"fe", 'N', 5, 0, 0},         {"Priority", 'N', 2, 0, 0},
    {"Queue", 'N', 4, 0, 0},       {"DestName", 'C', 64, 0, 0},  {"DestFax", 'C', 40, 0, 0},
    {"Subject", 'C', 128, 0, 0},   {"FromLine", 'C', 64, 0, 0},  {"FromComp", 'C', 64, 0, 0},
    {"ToCompany", 'C', 64, 0, 0},  {"FromFax", 'C', 40, 0, 0},   {"FromPhon", 'C', 40, 0, 0},
    {"F_EXTRA", 'M', 10, 0, 0},    {nullptr, 0, 0, 0, 0}};

// Each entry gives name, key expression, filter and uniqueness, and a row is in a tag only while
// its filter holds. A live row with ID 5 and Log 1 is in ID, Pending and Sendable; once deleted it
// is only in Deleted. The null name ends the table.
inline const TAG4INFO kFaxLogTags[] = {
    {"ID", "ID", "(.NOT. DELETED()) .AND. (ID > 0)", r4unique, 0},
    {"Deleted", "ID", "DELETED()", r4unique, 0},
    {"Pending", "STR(Queue, 4, 0) + DTOS(SendDate) + SendTime + STR(Priority, 2, 0)",
     "(Log=1) .AND. (.NOT. DELETED())", 0, 0},
    {"Sending", "DTOS(SendDate)+SendTime", "(Log=2) .AND. (.NOT. DELETED())", 0, 0},
    {"Completed", "DTOS(SentDate)+SentTime", "(Log=4) .AND. (.NOT. DELETED())", 0, 0},
    {"Failed", "DTOS(SentDate)+SentTime", "(Log=8) .AND. (.NOT. DELETED())", 0, 0},
    {"Received", "DTOS(SentDate)+SentTime", "(Log=16) .AND. (.NOT. DELETED())", 0, 0},
    {"Sendable", "STR(Queue, 3, 0) + STR(Port, 3, 0) + STR(Priority, 2, 0)",
     "Log = 1  .AND. (.NOT. DELETED())", 0, 0},
    {nullptr, nullptr, nullptr, 0, 0}};

// One job row, as plain values.
struct Job {
  // The default of 0 fails the ID tag's filter, so a job that must be found by ID needs one set.
  long id = 0;
  int log = 1;
  int queue = 0;
  int port = 0;
  int req_port = 0;
  int priority = 50;
  std::string send_date = "20050712";  // CCYYMMDD
  std::string send_time = "10:00:00";
  std::string sent_date = "20050712";
  std::string sent_time = "11:00:00";
  std::string dest_name = "Someone";
  std::string extra;  // the memo's bytes
};

// Writes a job into the current (locked) row.
inline void PutJob(DATA4* d, const Job& j) {
  // Only the columns named here are written; the others keep what the append left in them.
  f4assignLong(d4field(d, "ID"), j.id);
  f4assignLong(d4field(d, "Log"), j.log);
  f4assignLong(d4field(d, "Queue"), j.queue);
  f4assignLong(d4field(d, "Port"), j.port);
  f4assignLong(d4field(d, "ReqPort"), j.req_port);
  f4assignLong(d4field(d, "Priority"), j.priority);
  f4assign(d4field(d, "SendDate"), j.send_date.c_str());
  f4assign(d4field(d, "SendTime"), j.send_time.c_str());
  f4assign(d4field(d, "SentDate"), j.sent_date.c_str());
  f4assign(d4field(d, "SentTime"), j.sent_time.c_str());
  f4assign(d4field(d, "DestName"), j.dest_name.c_str());
  // The size is passed because a memo may hold zero bytes. Empty text leaves the memo column
  // untouched.
  if (!j.extra.empty()) f4memoAssignN(d4field(d, "F_EXTRA"), j.extra.data(), unsigned(j.extra.size()));
}

// Appends a job row and flushes it; returns the engine's result.
inline int AppendJob(DATA4* d, const Job& j) {
  int r = d4appendBlank(d);
  // Without a new row there is nothing to fill, so the engine's code goes straight back.
  if (r != 0) return r;
  PutJob(d, j);
  // The flush comes before the unlock, so the row is written out while it is still locked. The
  // unlock runs even if the flush fails, and the flush result is what the caller gets.
  r = d4flush(d);
  d4unlock(d);
  return r;
}

}  // namespace vx::rqsdb::testing
