// CString: a counted text with the framework's members. Narrow texts are UTF-8 bytes (CString,
// CStringA); CStringW holds UTF-16 units. Positions and lengths count units (bytes or char16_t).
#pragma once

#include <algorithm>
#include <cstdarg>
#include <string>

#include "platform/kernel/types.h"

// Holds one counted text in a standard string and gives it members for reading, editing, searching
// and formatting, for either unit width. A null pointer is taken as an empty text or as nothing to
// do, and positions outside the text are clamped, ignored or answered with -1 or 0. Edits happen
// in place in s_, while Mid, Left, Right, the Span members and Tokenize return new objects. Code
// that writes through GetBuffer must call ReleaseBuffer afterwards, so that the length matches
// what was written.
template <class Ch>
class CStringT {
 public:
  using XCHAR = Ch;
  using PCXSTR = const Ch*;
  using StringType = std::basic_string<Ch>;

  CStringT() = default;
  // A null pointer must be swapped for an empty text, because the standard string may not be built
  // from null.
  CStringT(const Ch* text) : s_(text ? text : empty()) {}  // NOLINT: texts convert
  // Copies exactly `length` units, NULs included, so the source must have that many readable. A
  // negative length gives an empty text.
  CStringT(const Ch* text, int length) : s_(text ? StringType(text, std::max(length, 0)) : StringType()) {}
  CStringT(Ch ch, int repeat = 1) : s_(std::max(repeat, 0), ch) {}
  CStringT(const StringType& text) : s_(text) {}  // NOLINT
  // The other width converts (UTF-8 <-> UTF-16).
  template <class Other, class = std::enable_if_t<!std::is_same_v<Other, Ch>>>
  explicit CStringT(const Other* text) : s_(Convert(text)) {}
  // Convert receives only the pointer, not the counted length.
  template <class Other, class = std::enable_if_t<!std::is_same_v<Other, Ch>>>
  explicit CStringT(const CStringT<Other>& text) : s_(Convert(text.GetString())) {}

  int GetLength() const { return (int)s_.size(); }
  BOOL IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  // Out of range gives 0 rather than a fault, so a loop that runs until NUL may read one position
  // past the last unit.
  Ch GetAt(int i) const { return (i >= 0 && i < GetLength()) ? s_[i] : Ch(0); }
  void SetAt(int i, Ch ch) {
    if (i >= 0 && i < GetLength()) s_[i] = ch;
  }
  Ch operator[](int i) const { return GetAt(i); }
  // The pointer leads into s_: it holds only until the text is next changed or destroyed.
  operator const Ch*() const { return s_.c_str(); }  // NOLINT: used as LPCTSTR everywhere
  const Ch* GetString() const { return s_.c_str(); }
  const StringType& str() const { return s_; }

  CStringT& operator=(const Ch* text) { s_ = text ? text : empty(); return *this; }
  CStringT& operator=(Ch ch) { s_.assign(1, ch); return *this; }
  CStringT& operator+=(const CStringT& t) { s_ += t.s_; return *this; }
  CStringT& operator+=(const Ch* t) { if (t) s_ += t; return *this; }
  CStringT& operator+=(Ch ch) { s_ += ch; return *this; }
  void Append(const Ch* t) { *this += t; }
  // Takes n units without looking for a NUL; `t` must have that many readable.
  void Append(const Ch* t, int n) { if (t && n > 0) s_.append(t, n); }
  void AppendChar(Ch ch) { s_ += ch; }

  friend CStringT operator+(const CStringT& a, const CStringT& b) { return CStringT(a.s_ + b.s_); }
  friend CStringT operator+(const CStringT& a, const Ch* b) { CStringT r(a); r += b; return r; }
  friend CStringT operator+(const Ch* a, const CStringT& b) { CStringT r(a); r += b; return r; }
  friend CStringT operator+(const CStringT& a, Ch b) { CStringT r(a); r += b; return r; }
  friend CStringT operator+(Ch a, const CStringT& b) { CStringT r(a); r += b; return r; }

  // Reduces the library's result, which may be any signed number, to -1, 0 or 1. Units are
  // compared by value, without regard to locale; `t` ends at its first NUL, while this text counts
  // in full.
  int Compare(const Ch* t) const { return s_.compare(t ? t : empty()) < 0 ? -1 : (s_.compare(t ? t : empty()) > 0 ? 1 : 0); }
  // Lowers copies of both texts, so neither operand changes. Only A to Z are folded, as in
  // MakeLower.
  int CompareNoCase(const Ch* t) const {
    CStringT a(*this), b(t);
    a.MakeLower();
    b.MakeLower();
    return a.Compare(b);
  }
  int Collate(const Ch* t) const { return Compare(t); }
  int CollateNoCase(const Ch* t) const { return CompareNoCase(t); }
  friend bool operator==(const CStringT& a, const CStringT& b) { return a.s_ == b.s_; }
  friend bool operator==(const CStringT& a, const Ch* b) { return a.Compare(b) == 0; }
  friend bool operator==(const Ch* a, const CStringT& b) { return b.Compare(a) == 0; }
  friend bool operator!=(const CStringT& a, const CStringT& b) { return a.s_ != b.s_; }
  friend bool operator!=(const CStringT& a, const Ch* b) { return a.Compare(b) != 0; }
  friend bool operator!=(const Ch* a, const CStringT& b) { return b.Compare(a) != 0; }
  friend bool operator<(const CStringT& a, const CStringT& b) { return a.s_ < b.s_; }
  friend bool operator>(const CStringT& a, const CStringT& b) { return a.s_ > b.s_; }
  friend bool operator<=(const CStringT& a, const CStringT& b) { return a.s_ <= b.s_; }
  friend bool operator>=(const CStringT& a, const CStringT& b) { return a.s_ >= b.s_; }

  CStringT Mid(int first) const { return Mid(first, GetLength()); }
  // The start is clamped first because the room left for the count depends on it. For "abcdef",
  // Mid(4, 10) gives first 4 and count 2, so "ef"; Mid(-2, 3) starts at 0 and gives "abc".
  CStringT Mid(int first, int count) const {
    first = std::clamp(first, 0, GetLength());
    count = std::clamp(count, 0, GetLength() - first);
    return CStringT(s_.substr(first, count));
  }
  CStringT Left(int count) const { return Mid(0, count); }
  // The clamp keeps the subtraction from wrapping below zero: Right(9) of "abc" becomes Right(3),
  // the whole text.
  CStringT Right(int count) const {
    count = std::clamp(count, 0, GetLength());
    return CStringT(s_.substr(s_.size() - count));
  }
  // The longest start made only of units in `set`. When every unit is in the set, the search gives
  // npos and substr returns the whole text; a null set gives an empty result.
  CStringT SpanIncluding(const Ch* set) const {
    size_t n = s_.find_first_not_of(set ? set : empty());
    return CStringT(s_.substr(0, n));
  }
  // The mirror of SpanIncluding: it stops at the first unit that is in `set`, so a null set
  // returns the whole text.
  CStringT SpanExcluding(const Ch* set) const {
    size_t n = s_.find_first_of(set ? set : empty());
    return CStringT(s_.substr(0, n));
  }

  // A negative start must be refused here, since it would turn into a huge unsigned position.
  int Find(Ch ch, int start = 0) const { return Pos(start < 0 || start > GetLength() ? StringType::npos : s_.find(ch, start)); }
  // A start equal to the length is allowed: an empty `sub` is found there, any other gives -1.
  int Find(const Ch* sub, int start = 0) const {
    if (!sub || start < 0 || start > GetLength()) return -1;
    return Pos(s_.find(sub, start));
  }
  int ReverseFind(Ch ch) const { return Pos(s_.rfind(ch)); }
  int FindOneOf(const Ch* set) const { return Pos(s_.find_first_of(set ? set : empty())); }

  // Changes only ASCII letters. Bytes of a multi-byte UTF-8 character all lie outside a to z, so
  // such characters pass through whole.
  CStringT& MakeUpper() {
    for (Ch& c : s_)
      if (c >= 'a' && c <= 'z') c = Ch(c - 'a' + 'A');
    return *this;
  }
  CStringT& MakeLower() {
    for (Ch& c : s_)
      if (c >= 'A' && c <= 'Z') c = Ch(c - 'A' + 'a');
    return *this;
  }
  CStringT& MakeReverse() { std::reverse(s_.begin(), s_.end()); return *this; }

  CStringT& TrimLeft() { return TrimLeft(Spaces()); }
  CStringT& TrimRight() { return TrimRight(Spaces()); }
  CStringT& Trim() { TrimRight(); return TrimLeft(); }
  CStringT& TrimLeft(Ch ch) { Ch set[2] = {ch, 0}; return TrimLeft(set); }
  CStringT& TrimRight(Ch ch) { Ch set[2] = {ch, 0}; return TrimRight(set); }
  CStringT& Trim(Ch ch) { TrimRight(ch); return TrimLeft(ch); }
  // When every unit is in the set, the search gives npos and the whole text goes. A null or empty
  // set removes nothing.
  CStringT& TrimLeft(const Ch* set) {
    size_t n = s_.find_first_not_of(set ? set : empty());
    s_.erase(0, n == StringType::npos ? s_.size() : n);
    return *this;
  }
  // Keeps everything up to the last unit outside the set: for "ab  " and a space, n is 1 and the
  // erase starts at 2.
  CStringT& TrimRight(const Ch* set) {
    size_t n = s_.find_last_not_of(set ? set : empty());
    s_.erase(n == StringType::npos ? 0 : n + 1);
    return *this;
  }
  CStringT& Trim(const Ch* set) { TrimRight(set); return TrimLeft(set); }

  int Replace(Ch from, Ch to) {
    int n = 0;
    for (Ch& c : s_)
      if (c == from) { c = to; ++n; }
    return n;
  }
  // An empty `from` would match everywhere, so it is refused. The search resumes after the
  // inserted text, so replacing "a" by "aa" ends: "aba" becomes "aabaa" and the count is 2.
  int Replace(const Ch* from, const Ch* to) {
    if (!from || !*from) return 0;
    StringType f(from), t(to ? to : empty());
    int n = 0;
    for (size_t at = s_.find(f); at != StringType::npos; at = s_.find(f, at + t.size())) {
      s_.replace(at, f.size(), t);
      ++n;
    }
    return n;
  }
  int Remove(Ch ch) {
    size_t before = s_.size();
    s_.erase(std::remove(s_.begin(), s_.end(), ch), s_.end());
    return int(before - s_.size());
  }
  int Insert(int i, Ch ch) { Ch t[2] = {ch, 0}; return Insert(i, t); }
  // The position is clamped, so a large one appends and a negative one prepends. The new length is
  // returned, also when `t` is null.
  int Insert(int i, const Ch* t) {
    i = std::clamp(i, 0, GetLength());
    if (t) s_.insert(i, t);
    return GetLength();
  }
  // A count beyond the end removes just the rest; a bad position or count leaves the text alone.
  int Delete(int i, int count = 1) {
    if (i >= 0 && i < GetLength() && count > 0) s_.erase(i, count);
    return GetLength();
  }
  // Pass 0 at first, then the same `start` until it comes back as -1. For "a,,b" and "," the calls
  // give "a" with start 2, "b" with start 5, then an empty text with -1. Runs of separators count
  // as one, so no empty tokens appear. The last token still leaves `start` positive, so test for
  // -1 after each call before using the result.
  CStringT Tokenize(const Ch* set, int& start) const {
    if (start < 0 || start >= GetLength()) { start = -1; return CStringT(); }
    StringType d(set ? set : empty());
    size_t from = s_.find_first_not_of(d, start);
    if (from == StringType::npos) { start = -1; return CStringT(); }
    size_t to = s_.find_first_of(d, from);
    if (to == StringType::npos) to = s_.size();
    start = int(to + 1);
    return CStringT(s_.substr(from, to - from));
  }

  // A writable buffer of at least `min_length` units plus the terminator; ReleaseBuffer(-1) takes
  // the length up to the first NUL, otherwise the length given.
  Ch* GetBuffer(int min_length = 0) {
    // Growing changes the length at once and fills the new units with NULs, which is what lets
    // ReleaseBuffer(-1) find the end. After GetBuffer(10) and writing "hello", the length is 10
    // until ReleaseBuffer cuts it to 5.
    if (min_length > GetLength()) s_.resize(min_length);
    return s_.data();
  }
  Ch* GetBufferSetLength(int length) { s_.resize(std::max(length, 0)); return s_.data(); }
  void ReleaseBuffer(int new_length = -1) {
    if (new_length < 0) {
      size_t n = 0;
      while (n < s_.size() && s_[n] != 0) ++n;
      s_.resize(n);
    } else {
      // Can only shorten: a length beyond the buffer is cut to its size.
      s_.resize(std::min<size_t>(new_length, s_.size()));
    }
  }
  void Truncate(int length) { if (length >= 0 && length < GetLength()) s_.resize(length); }
  void Preallocate(int length) { s_.reserve(std::max(length, 0)); }
  void FreeExtra() { s_.shrink_to_fit(); }

  // printf-style formatting (narrow texts).
  void Format(const Ch* format, ...);
  void FormatV(const Ch* format, va_list args);
  void AppendFormat(const Ch* format, ...);
  // The string resource `id` of the resource module (AfxGetResourceHandle); FALSE when missing.
  // The A and W names serve callers that see the resource header's LoadString macro.
  BOOL LoadStringA(UINT id) { return LoadFromResources(id); }
  BOOL LoadStringW(UINT id) { return LoadFromResources(id); }
#ifndef LoadString
  // With the macro defined, this name would expand to one of the two above and declare it twice.
  BOOL LoadString(UINT id) { return LoadFromResources(id); }
#endif
  BOOL LoadFromResources(UINT id);

 private:
  // An array works for both widths, where a plain "" literal would be char only.
  static const Ch* empty() { static const Ch e[1] = {0}; return e; }
  static const Ch* Spaces() { static const Ch s[] = {' ', '\t', '\r', '\n', '\v', '\f', 0}; return s; }
  static int Pos(size_t p) { return p == StringType::npos ? -1 : (int)p; }
  template <class Other>
  static StringType Convert(const Other* text);

  // The only state. It may hold NULs inside, which the pointer-taking members do not see in their
  // arguments.
  StringType s_;
};

template <> template <> std::string CStringT<char>::Convert<char16_t>(const char16_t* text);
template <> template <> std::u16string CStringT<char16_t>::Convert<char>(const char* text);
// The specializations must be declared before their first use, or a caller would instantiate the
// general template, which has no body here.
template <> void CStringT<char>::Format(const char* format, ...);
template <> void CStringT<char>::FormatV(const char* format, va_list args);
template <> void CStringT<char>::AppendFormat(const char* format, ...);
template <> BOOL CStringT<char>::LoadFromResources(UINT id);
template <> BOOL CStringT<char16_t>::LoadFromResources(UINT id);

using CString = CStringT<char>;
using CStringA = CStringT<char>;
using CStringW = CStringT<char16_t>;

namespace vx::mfc {
// The module string resources are read from when none is set (AfxSetResourceHandle sets it).
HINSTANCE ResourceModule();
void SetResourceModule(HINSTANCE module);
}  // namespace vx::mfc
