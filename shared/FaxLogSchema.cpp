/*
 * Defines the fax log table as data: column descriptions and index tags, each list closed by a
 * null entry. Log rows are bound by these column names, and a record's numbers are checked against
 * these widths before they are stored.
 */
#include "shared/FaxLogSchema.h"

namespace vx::shared::faxlog {

// The entries must stay in FaxLogColumn order, because that enum indexes this array. A numeric
// width counts the sign too: width 5 takes 99999 but only -9999.
const FIELD4INFO kFaxLogColumns[kFaxLogColumnCount + 1] = {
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

// Keys joined from several columns compare as text, so STR pads numbers to a fixed width: in
// Pending, queue 7 becomes "   7" and sorts before "  12". DTOS gives year, month, day, which
// sorts by date. The entries follow FaxLogTag.
const TAG4INFO kFaxLogTags[kFaxLogTagCount + 1] = {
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

}  // namespace vx::shared::faxlog
