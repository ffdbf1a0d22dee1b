// The xBase engine's call interface: code base, tables, columns, tags, queries, dates and the
// small text helpers. Tables are FoxPro-layout .dbf files with an .fpt memo file and a .cdx
// compound index, shared between processes with byte-range locks.
//
// Return values: 0 is success; positive codes report where a move or write ended (r4eof, r4after,
// r4unique...); negative codes are errors, also kept in CODE4::errorCode.
//
// Worth knowing:
// - Column assignments change the current record buffer; d4flush, d4unlock and any move write it.
//   A unique tag that already holds the new key refuses the whole write with r4unique (20) and
//   the buffer reads as stored again.
// - d4appendBlank starts a blank row in the record buffer (with lockEnforce set, locked); the
//   next flush, move or unlock appends it with what it then holds, the row before the count
//   that makes it part of the table. Until then d4recCount does not count it, and a refused
//   flush (r4unique) leaves nothing of it. A writer's open cuts bytes past the counted rows.
// - Record-number order (no tag selected) shows deleted rows too; tag filters decide what a tag
//   holds, and a query sees what its order shows.
// - Every call sees what other processes flushed before it. A table whose index no longer
//   matches it (a writer died mid-change) is repaired by the next opener or reader; readOnly
//   still allows that repair when the files are writable, but refuses changes to rows.
// - DATE() and TIME() follow the system's drivable clock, read once per query pass.
#pragma once

#include "platform/kernel/types.h"

namespace vx::rqsdb {
class Table;
}

// Results
constexpr int r4success = 0;
constexpr int r4found = 1;
constexpr int r4after = 2;
constexpr int r4eof = 3;
constexpr int r4bof = 4;
constexpr int r4entry = 5;
constexpr int r4unique = 20;
constexpr int r4locked = 50;
constexpr int r4noTag = 80;

// Errors
constexpr int e4create = -20;
constexpr int e4lock = -50;       // a column was assigned while its row was not locked
constexpr int e4open = -60;
constexpr int e4read = -70;
constexpr int e4write = -80;
constexpr int e4data = -90;       // damaged or foreign file
constexpr int e4index = -100;
constexpr int e4expr = -400;
constexpr int e4parm = -930;
constexpr int e4parmNull = -935;  // a null handle or text

// Where an assignment to an unlocked row is reported.
constexpr LONG kLocationAssignUnlocked = 60021;

struct DATA4St;
struct FIELD4St;
struct TAG4St;
struct RELATE4St;
struct CODE4Impl;
typedef struct DATA4St DATA4;
typedef struct FIELD4St FIELD4;
typedef struct TAG4St TAG4;
typedef struct RELATE4St RELATE4;

// The code base. The caller owns the structure; code4initLow fills it with defaults, after which
// the settings below may be changed.
typedef struct CODE4St {
  int errorCode;      // last error (negative), 0 when none
  LONG errorLocation; // where it was reported
  int errOpen;        // non-zero: a failed d4open is reported as an error (else just null)
  int errOff;         // non-zero: errors are never written to the log stream (no dialogs ever)
  int readOnly;       // open tables read-only
  int accessMode;     // 0: shared with other processes (the only mode)
  int safety;         // non-zero: d4create never replaces an existing table
  int lockEnforce;    // non-zero: column assignments need the row locked (e4lock at 60021)
  int lockWaitMs;     // how long d4lock waits for another user's lock (then r4locked)
  int fsyncOnFlush;   // non-zero: flushes also reach the disk (fsync)
  CODE4Impl* impl;
} CODE4;

typedef struct FIELD4INFOSt {
  const char* name;
  short type;              // 'C' 'N' 'F' 'D' 'L' 'M'
  unsigned short len;
  unsigned short dec;
  unsigned short nulls;    // ignored
} FIELD4INFO;

typedef struct TAG4INFOSt {
  const char* name;
  const char* expression;
  const char* filter;      // null or "" for none
  short unique;            // 0, or r4unique (duplicates refused with r4unique)
  unsigned short descending;
} TAG4INFO;

constexpr LONG kCode4Version = 1;

// Code base
int code4initLow(CODE4* cb, const char* default_directory, LONG version, LONG struct_size);
inline int code4init(CODE4* cb) { return code4initLow(cb, nullptr, kCode4Version, LONG(sizeof(CODE4))); }
int code4dateFormatSet(CODE4* cb, const char* picture);
const char* code4dateFormat(CODE4* cb);
int code4close(CODE4* cb);       // flushes and closes every table
int code4initUndo(CODE4* cb);    // closes and frees everything

// Tables
DATA4* d4open(CODE4* cb, const char* name);
DATA4* d4create(CODE4* cb, const char* name, const FIELD4INFO* fields, const TAG4INFO* tags);
int d4close(DATA4* data);
const char* d4alias(DATA4* data);
int d4numFields(DATA4* data);
FIELD4* d4field(DATA4* data, const char* name);
FIELD4* d4fieldJ(DATA4* data, short j);  // 1-based
TAG4* d4tag(DATA4* data, const char* name);
TAG4* d4tagNext(DATA4* data, TAG4* tag);  // null: the first tag
TAG4* d4tagSelected(DATA4* data);
void d4tagSelect(DATA4* data, TAG4* tag);  // null: record-number order
const char* t4alias(TAG4* tag);
int d4top(DATA4* data);
int d4bottom(DATA4* data);
int d4skip(DATA4* data, LONG n);
int d4go(DATA4* data, LONG recno);
int d4seek(DATA4* data, const char* key);
int d4seekN(DATA4* data, const char* key, short len);
int d4seekDouble(DATA4* data, double key);
LONG d4recNo(DATA4* data);
LONG d4recCount(DATA4* data);
int d4eof(DATA4* data);
int d4bof(DATA4* data);
int d4lock(DATA4* data, LONG recno);
int d4unlock(DATA4* data);
int d4lockTest(DATA4* data, LONG recno);
// Holds the table's shared lock across the calls up to d4readRelease: a pass over many rows
// pays for the lock once, sees no other process's change meanwhile, and makes none (a write
// inside it is refused with e4parm). Writers wait for the release, so hold it for a bounded pass.
int d4readHold(DATA4* data);
int d4readRelease(DATA4* data);
int d4flush(DATA4* data);
int d4appendBlank(DATA4* data);
void d4delete(DATA4* data);
void d4recall(DATA4* data);
int d4deleted(DATA4* data);
int d4changed(DATA4* data, int flag);  // flag < 0 only asks; returns the previous state
int d4reindex(DATA4* data);

// Columns of the current row
const char* f4name(FIELD4* field);
int f4type(FIELD4* field);
unsigned long f4len(FIELD4* field);
int f4decimals(FIELD4* field);
char* f4ptr(FIELD4* field);
char* f4str(FIELD4* field);  // NUL-terminated copy, valid until the next f4str of this column
LONG f4long(FIELD4* field);
double f4double(FIELD4* field);
int f4true(FIELD4* field);
void f4assign(FIELD4* field, const char* text);
void f4assignN(FIELD4* field, const char* text, unsigned len);
void f4assignLong(FIELD4* field, LONG value);
void f4assignDouble(FIELD4* field, double value);
void f4blank(FIELD4* field);
unsigned f4memoLen(FIELD4* field);
char* f4memoPtr(FIELD4* field);
char* f4memoStr(FIELD4* field);
int f4memoSetLen(FIELD4* field, unsigned len);  // keeps the bytes; marks the memo changed
int f4memoAssignN(FIELD4* field, const char* data, unsigned len);
int f4memoAssign(FIELD4* field, const char* text);
void f4memoChanged(FIELD4* field);  // after writing through f4memoPtr

// Queries over the selected tag's order
RELATE4* relate4init(DATA4* data);
int relate4querySet(RELATE4* relate, const char* expression);  // null or "" clears
int relate4top(RELATE4* relate);
int relate4skip(RELATE4* relate, LONG n);  // with a query set, forward only (n < 0: e4parm)
int relate4free(RELATE4* relate, int close_files);

// Dates: "CCYYMMDD" texts, pictures such as "MM/DD/YYYY", day numbers (0 = blank)
void date4init(char* result, const char* value, const char* picture);  // result: 9 bytes
void date4format(const char* date, char* result, const char* picture);  // strlen(picture) + 1
void date4assign(char* date, LONG day_number);                           // 9 bytes
LONG date4long(const char* date);
void date4today(char* date);

// Numbers and texts
LONG c4atol(const char* text, int len);
double c4atod(const char* text, int len);
void c4ltoa45(LONG value, char* out, int width);  // no NUL; width < 0 fills with zeros
void c4dtoa45(double value, char* out, int width, int decimals);
int c4encode(char* to, const char* from, const char* to_picture, const char* from_picture);
void u4ncpy(char* to, const char* from, unsigned n);
void* u4allocFreeDefault(CODE4* cb, LONG size);
void u4freeDefault(void* p);

// Errors
int error4default(CODE4* cb, int code, LONG location);
int error4code(CODE4* cb);
int error4set(CODE4* cb, int code);
const char* error4text(CODE4* cb);  // the last error's description
