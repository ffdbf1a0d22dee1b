// Typed access to one column of the current row of an xBase table: the thin layer the fax log
// reads and writes its columns through. Every call works on its own buffers, so two threads that
// read different tables never share a result.
#pragma once

#include <string>
#include <string_view>

#include "platform/rqsdb/rqsdb.h"

namespace vx::shared {

// A date as a date column keeps it: "CCYYMMDD", eight blanks when unset. Tables written before
// unset dates were blank hold "   00000" for them; its parts read back as 0, so it reads as unset
// too.
class DbDate {
 public:
  DbDate() = default;
  // The text laid out as `picture` (for example "MM/DD/YYYY" or "CCYYMMDD"); blank when it does
  // not name a day.
  static DbDate FromText(std::string_view text, const char* picture);
  static DbDate FromDayNumber(LONG day);  // 0 gives a blank date
  // A real day as "CCYYMMDD"; anything else (the unset 0, 0, 0 among them) is blank.
  static DbDate FromParts(int year, int month, int day);
  static DbDate FromStored(std::string_view stored);

  const std::string& Stored() const { return stored_; }
  LONG DayNumber() const;  // 0 when blank or not a real day
  std::string Format(const char* picture) const;
  int Year() const { return Digits(0, 4); }
  int Month() const { return Digits(4, 2); }
  int Day() const { return Digits(6, 2); }

 private:
  int Digits(size_t at, size_t n) const;
  std::string stored_ = std::string(8, ' ');
};

// Where misuse is reported (with e4parmNull): a field that was never bound, a null text.
inline constexpr LONG kLocFieldUnbound = 60010;
inline constexpr LONG kLocFieldNullText = 60011;
inline constexpr LONG kLocFieldNotMemo = 60012;

class DbField {
 public:
  // 0, or -1 when the table has no such column (the field then stays unbound).
  int Bind(CODE4* cb, DATA4* table, const char* name);
  bool IsBound() const { return field_ != nullptr; }

  // 0 when the current row may be written: the code base does not enforce locks, or the row is
  // locked. Else e4lock, reported at kLocationAssignUnlocked.
  int CheckLock() const;

  // Text columns: a shorter text is padded with blanks, a longer one cut at the width (at a
  // character boundary, so no half UTF-8 sequence is stored). 0 or a negative engine code.
  int AssignText(std::string_view text);
  int AssignText(const char* text);  // a null text is misuse
  // Numeric columns: right-aligned decimal digits, blank-filled.
  int AssignLong(LONG value);
  // Numeric columns with decimals: `decimals` places, right-aligned in the width.
  int AssignDouble(double value, int decimals);
  int AssignDate(const DbDate& date);
  // Marks the current row changed (a memo column: its memo too), for bytes written straight into
  // the engine's record buffer or memo.
  int MarkChanged();

  LONG AsLong() const;
  double AsDouble() const;
  DbDate AsDate() const;
  std::string Raw() const;   // the raw contents, blanks included (at most 256 characters)
  std::string_view RawView() const;  // the same, valid until the row moves or changes
  std::string Text() const;  // the contents without trailing blanks
  std::string_view TextView() const;  // the same, valid until the row moves or changes
  unsigned Width() const;
  int Decimals() const;

  // Memo columns: exactly these bytes (NULs included) / the stored bytes.
  int AssignBytes(std::string_view bytes);
  std::string Bytes() const;
  std::string_view BytesView() const;  // the same, valid until the row moves or changes
  // A memo keeps its first bytes (and gains NULs) at a new length; other columns have a fixed
  // width and answer -1.
  int Resize(unsigned length);

 private:
  int Misuse(LONG location) const;
  int Result() const;

  CODE4* cb_ = nullptr;
  DATA4* table_ = nullptr;
  FIELD4* field_ = nullptr;
};

// The table's shared lock held from construction to destruction (d4readHold): a question of
// many reads takes it once instead of once per move, query and memo. Writers wait meanwhile.
class DbReadHold {
 public:
  explicit DbReadHold(DATA4* table) : table_(table), code_(d4readHold(table)) {}
  ~DbReadHold() { Release(); }
  DbReadHold(const DbReadHold&) = delete;
  DbReadHold& operator=(const DbReadHold&) = delete;

  int code() const { return code_; }  // 0 when held
  // Lets writers in between two runs of a long pass; the rows read after it are current again.
  int Renew() {
    Release();
    code_ = d4readHold(table_);
    return code_;
  }

 private:
  void Release() {
    if (code_ == 0) d4readRelease(table_);
    code_ = -1;
  }
  DATA4* table_;
  int code_;
};

// The named tag; with no name the selected tag, else the table's first tag. Null when none.
TAG4* LookUpTag(DATA4* table, const char* name);

// Cuts a UTF-8 text to at most `width` bytes without splitting a character.
std::string_view CutAtCharBoundary(std::string_view text, size_t width);

}  // namespace vx::shared
