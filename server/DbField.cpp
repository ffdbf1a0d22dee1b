/*
 * Wraps one column of a database table for typed reading and writing. Bind comes first; an unbound
 * field reports misuse on the code base, if it has one, and gives an error code or an empty value.
 * Assignments check the record lock, clear the old error, write, and then read the outcome from
 * the code base.
 */
#include "server/DbField.h"

#include <algorithm>

namespace vx::server {

std::string_view CutAtCharBoundary(std::string_view text, size_t width) {
  if (text.size() <= width) return text;
  size_t n = width;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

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
  // When the code base enforces locks, the current record must be locked before it is changed.
  if (!cb_->lockEnforce || d4lockTest(table_, d4recNo(table_))) return 0;
  error4default(cb_, e4lock, kLocationAssignUnlocked);
  return e4lock;
}

int DbField::AssignText(std::string_view text) {
  if (!field_) return Misuse(kLocFieldUnbound);
  if (int r = CheckLock()) return r;
  // Result reads the shared error code, so an older error left there would make this assignment
  // look failed.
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

LONG DbField::AsLong() const {
  if (!field_) return Misuse(kLocFieldUnbound), 0;
  return f4long(field_);
}

std::string DbField::Raw() const {
  if (!field_) return Misuse(kLocFieldUnbound), std::string();
  // Field data has no terminator, so the length must be given; at most 256 bytes are returned.
  return std::string(f4ptr(field_), std::min<size_t>(f4len(field_), 256));
}

std::string DbField::Text() const {
  std::string s = Raw();
  // An all-blank field gives npos, and npos + 1 wraps to 0, so everything is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

unsigned DbField::Width() const { return field_ ? unsigned(f4len(field_)) : (Misuse(kLocFieldUnbound), 0u); }

int DbField::Decimals() const { return field_ ? f4decimals(field_) : Misuse(kLocFieldUnbound); }

int DbField::AssignBytes(std::string_view bytes) {
  if (!field_) return Misuse(kLocFieldUnbound);
  if (f4type(field_) != 'M') return Misuse(kLocFieldNotMemo);
  if (int r = CheckLock()) return r;
  error4set(cb_, 0);
  int r = f4memoAssignN(field_, bytes.data(), unsigned(bytes.size()));
  return r < 0 ? r : Result();
}

std::string DbField::Bytes() const {
  if (!field_) return Misuse(kLocFieldUnbound), std::string();
  if (f4type(field_) != 'M') return Misuse(kLocFieldNotMemo), std::string();
  const char* p = f4memoPtr(field_);
  unsigned n = f4memoLen(field_);
  // The explicit length keeps zero bytes inside the memo.
  return p && n ? std::string(p, n) : std::string();
}

}  // namespace vx::server
