// Typed access to one column of the current row of an xBase table: the thin layer the fax log
// reads and writes its columns through. Every call works on its own buffers, so two threads that
// read different tables never share a result.
#pragma once

#include <string>
#include <string_view>

#include "platform/rqsdb/rqsdb.h"

namespace vx::server {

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

  LONG AsLong() const;
  std::string Raw() const;   // the raw contents, blanks included (at most 256 characters)
  std::string Text() const;  // the contents without trailing blanks
  unsigned Width() const;
  int Decimals() const;

  // Memo columns: exactly these bytes (NULs included) / the stored bytes.
  int AssignBytes(std::string_view bytes);
  std::string Bytes() const;

 private:
  int Misuse(LONG location) const;
  int Result() const;

  CODE4* cb_ = nullptr;
  DATA4* table_ = nullptr;
  FIELD4* field_ = nullptr;
};

// Cuts a UTF-8 text to at most `width` bytes without splitting a character.
std::string_view CutAtCharBoundary(std::string_view text, size_t width);

}  // namespace vx::server
