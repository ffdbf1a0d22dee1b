/*
 * Converts between C++ values and the columns of an xBase row, with dates held as eight
 * characters. Bind has to find the column first; after that, reads look at the engine's current
 * row, and assignments share one order of steps: bound check, lock check, clearing the engine's
 * error code, the engine call, then reading that code back as the result. FromStored fixes the
 * length that the other date methods rely on.
 */
#include "shared/DbField.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vx::shared {

std::string_view CutAtCharBoundary(std::string_view text, size_t width) {
  if (text.size() <= width) return text;
  // The byte at n is the first one left out; while it is a continuation byte (10xxxxxx), the cut
  // moves back to the start of that character. With bytes 61 C3 A9 and width 2, A9 moves the cut
  // to 1 and only 61 remains.
  size_t n = width;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

DbDate DbDate::FromText(std::string_view text, const char* picture) {
  char stored[9];
  // A view need not end in a NUL, so the engine is given a copy that does.
  date4init(stored, std::string(text).c_str(), picture ? picture : "CCYYMMDD");
  return FromStored(std::string_view(stored, 8));
}

DbDate DbDate::FromDayNumber(LONG day) {
  char stored[9];
  date4assign(stored, day);
  return FromStored(std::string_view(stored, 8));
}

DbDate DbDate::FromParts(int year, int month, int day) {
  // These ranges keep the text at exactly eight digits. A day such as 30 February passes them and
  // is turned blank by the day-number check below.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return DbDate();
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
  DbDate date = FromStored(text);
  return date.DayNumber() != 0 ? date : DbDate();
}

// Longer input loses its tail and shorter input gains blanks, so Digits can index positions 0 to 7
// unchecked.
DbDate DbDate::FromStored(std::string_view stored) {
  DbDate d;
  d.stored_.assign(stored.substr(0, 8));
  d.stored_.resize(8, ' ');
  return d;
}

LONG DbDate::DayNumber() const { return date4long(stored_.c_str()); }

std::string DbDate::Format(const char* picture) const {
  if (!picture) return std::string();
  std::string out(std::strlen(picture) + 1, '\0');
  date4format(stored_.c_str(), out.data(), picture);
  out.resize(std::strlen(out.c_str()));
  return out;
}

// Characters that are not digits are skipped, so a month stored as " 7" gives 7 and a blank one
// gives 0.
int DbDate::Digits(size_t at, size_t n) const {
  int v = 0;
  for (size_t i = at; i < at + n; ++i)
    if (stored_[i] >= '0' && stored_[i] <= '9') v = v * 10 + (stored_[i] - '0');
  return v;
}

TAG4* LookUpTag(DATA4* table, const char* name) {
  if (!table) return nullptr;
  if (name) return d4tag(table, name);
  TAG4* selected = d4tagSelected(table);
  return selected ? selected : d4tagNext(table, nullptr);
}

// When the column is not found, the code base stays stored, so later calls on the unbound field
// can still report misuse there.
int DbField::Bind(CODE4* cb, DATA4* table, const char* name) {
  cb_ = cb;
  table_ = table;
  field_ = table && name ? d4field(table, name) : nullptr;
  return field_ ? 0 : -1;
}

int DbField::Misuse(LONG location) const {
  if (cb_) error4default(cb_, e4parmNull, location);
  return e4parmNull;
}

// The engine reports assignment errors on the code base; a call succeeded when it left none.
int DbField::Result() const { return cb_ && cb_->errorCode < 0 ? cb_->errorCode : 0; }

int DbField::CheckLock() const {
  if (!field_) return Misuse(kLocFieldUnbound);
  if (!cb_->lockEnforce || d4lockTest(table_, d4recNo(table_))) return 0;
  error4default(cb_, e4lock, kLocationAssignUnlocked);
  return e4lock;
}

int DbField::AssignText(std::string_view text) {
  if (!field_) return Misuse(kLocFieldUnbound);
  if (int r = CheckLock()) return r;
  // Result reads the code base's error code; without this reset, one left by an earlier call would
  // pass for a failure of this assignment.
  error4set(cb_, 0);
  std::string_view cut = CutAtCharBoundary(text, f4len(field_));
  f4assignN(field_, cut.data(), unsigned(cut.size()));
  return Result();
}

int DbField::AssignText(const char* text) {
  if (!text) return Misuse(kLocFieldNullText);
  return AssignText(std::string_view(text));
}

int DbField::AssignLong(LONG value) {
  if (!field_) return Misuse(kLocFieldUnbound);
  if (int r = CheckLock()) return r;
  error4set(cb_, 0);
  f4assignLong(field_, value);
  return Result();
}

int DbField::AssignDouble(double value, int decimals) {
  if (!field_) return Misuse(kLocFieldUnbound);
  if (int r = CheckLock()) return r;
  // The number is laid out over the full column width and the whole buffer is assigned, leading
  // blanks included.
  std::string text(f4len(field_), ' ');
  c4dtoa45(value, text.data(), int(text.size()), decimals);
  error4set(cb_, 0);
  f4assignN(field_, text.data(), unsigned(text.size()));
  return Result();
}

int DbField::AssignDate(const DbDate& date) { return AssignText(std::string_view(date.Stored())); }

int DbField::MarkChanged() {
  if (!field_) return Misuse(kLocFieldUnbound);
  if (int r = CheckLock()) return r;
  d4changed(table_, 1);
  if (f4type(field_) == 'M') f4memoChanged(field_);
  return 0;
}

double DbField::AsDouble() const {
  if (!field_) return Misuse(kLocFieldUnbound), 0.0;
  return f4double(field_);
}

// An unbound field yields an empty view, which FromStored pads into a blank date.
DbDate DbField::AsDate() const { return DbDate::FromStored(RawView()); }

LONG DbField::AsLong() const {
  if (!field_) return Misuse(kLocFieldUnbound), 0;
  return f4long(field_);
}

std::string_view DbField::RawView() const {
  if (!field_) return Misuse(kLocFieldUnbound), std::string_view();
  return std::string_view(f4ptr(field_), std::min<size_t>(f4len(field_), 256));
}

std::string DbField::Raw() const { return std::string(RawView()); }

std::string DbField::Text() const { return std::string(TextView()); }

std::string_view DbField::TextView() const {
  std::string_view s = RawView();
  size_t end = s.find_last_not_of(' ');
  return s.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

unsigned DbField::Width() const { return field_ ? unsigned(f4len(field_)) : (Misuse(kLocFieldUnbound), 0u); }

// Unbound, this returns the misuse code itself, whereas Width returns 0.
int DbField::Decimals() const { return field_ ? f4decimals(field_) : Misuse(kLocFieldUnbound); }

int DbField::AssignBytes(std::string_view bytes) {
  if (!field_) return Misuse(kLocFieldUnbound);
  if (f4type(field_) != 'M') return Misuse(kLocFieldNotMemo);
  if (int r = CheckLock()) return r;
  error4set(cb_, 0);
  int r = f4memoAssignN(field_, bytes.data(), unsigned(bytes.size()));
  // A negative return from the memo call takes precedence; otherwise the error code on the code
  // base decides.
  return r < 0 ? r : Result();
}

int DbField::Resize(unsigned length) {
  if (!field_) return Misuse(kLocFieldUnbound);
  if (f4type(field_) != 'M') return -1;
  if (int r = CheckLock()) return r;
  error4set(cb_, 0);
  int r = f4memoSetLen(field_, length);
  return r < 0 ? r : Result();
}

std::string DbField::Bytes() const { return std::string(BytesView()); }

std::string_view DbField::BytesView() const {
  if (!field_) return Misuse(kLocFieldUnbound), std::string_view();
  if (f4type(field_) != 'M') return Misuse(kLocFieldNotMemo), std::string_view();
  const char* p = f4memoPtr(field_);
  unsigned n = f4memoLen(field_);
  return p && n ? std::string_view(p, n) : std::string_view();
}

}  // namespace vx::shared
