// Code-page conversions (the 8-bit code page is UTF-8) and the lstr* functions.
#include <cstring>
#include <string>

#include "platform/kernel/kernel_internal.h"
#include "platform/kernel/text.h"

namespace {

// Converts between UTF-8 and UTF-16 and supplies the null-tolerant lstr functions on top of the C
// library. Both converters check their arguments, convert the whole text into a temporary string,
// then either report its size or copy it out, so a failed call writes no text. The code page that
// GetACP reports can be replaced for a test; this steers the lead-byte and space checks but not
// the conversions, which stay UTF-8.
bool KnownCodePage(UINT cp) {
  return cp == CP_ACP || cp == CP_OEMCP || cp == CP_MACCP || cp == CP_THREAD_ACP || cp == CP_UTF8;
}

// Counts 16-bit units, not characters: a surrogate pair counts as 2.
size_t LenW(const char16_t* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

}  // namespace

int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR in, int in_size, LPWSTR out,
                        int out_size) {
  if (!KnownCodePage(code_page) || !in || in_size < -1 || out_size < 0 || (out_size > 0 && !out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A size of -1 means zero-terminated text, and the zero is converted and counted too: "abc"
  // gives 4. With an explicit size no zero is added, so the caller must end the output itself.
  size_t length = in_size == -1 ? std::strlen(in) + 1 : static_cast<size_t>(in_size);
  if (length == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  bool ok = true;
  std::u16string wide = vx::kernel::Utf8ToUtf16(std::string_view(in, length), &ok);
  // Malformed input is an error only when the caller asks for that; otherwise the converter's
  // result is used as it is.
  if (!ok && (flags & MB_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  // An output size of 0 is a question for the needed size in 16-bit units; callers allocate that
  // much and call again.
  if (out_size == 0) return static_cast<int>(wide.size());
  if (wide.size() > static_cast<size_t>(out_size)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(out, wide.data(), wide.size() * sizeof(char16_t));
  return static_cast<int>(wide.size());
}

// The same contract as MultiByteToWideChar, with sizes counted in bytes: U+00E9 is one unit in and
// two bytes out. *used_default is set before the size checks, so a size query or a too small
// buffer still reports it.
int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR in, int in_size, LPSTR out,
                        int out_size, LPCSTR default_char, LPBOOL used_default) {
  (void)default_char;
  if (!KnownCodePage(code_page) || !in || in_size < -1 || out_size < 0 || (out_size > 0 && !out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t length = in_size == -1 ? LenW(in) + 1 : static_cast<size_t>(in_size);
  if (length == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  bool ok = true;
  std::string narrow = vx::kernel::Utf16ToUtf8(std::u16string_view(in, length), &ok);
  if (!ok && (flags & WC_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  // Every character has a UTF-8 form; only a broken surrogate is replaced.
  if (used_default) *used_default = ok ? FALSE : TRUE;
  if (out_size == 0) return static_cast<int>(narrow.size());
  if (narrow.size() > static_cast<size_t>(out_size)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(out, narrow.data(), narrow.size());
  return static_cast<int>(narrow.size());
}

UINT GetACP() {
  UINT fixed = vx::kernel::CodePageForTesting();
  return fixed ? fixed : CP_UTF8;
}
UINT GetOEMCP() { return CP_UTF8; }
// UTF-8 has no double-byte lead bytes: multi-byte walkers step by whole characters elsewhere.
// Under a Japanese code page set for a test the Shift-JIS lead bytes answer TRUE, so that code
// choosing rules by code page sees what it would see there.
BOOL IsDBCSLeadByte(BYTE test) {
  if (GetACP() != 932) return FALSE;
  // The gap from 0xA0 to 0xDF is left out because Shift-JIS has its single-byte katakana there.
  return (test >= 0x81 && test <= 0x9F) || (test >= 0xE0 && test <= 0xFC);
}

int _ismbcspace(unsigned int c) {
  if (c <= 0xFF) return c == ' ' || (c >= '\t' && c <= '\r');
  // A double-byte character arrives with its lead byte in the high half; 0x8140 is the full-width
  // space of Shift-JIS.
  return GetACP() == 932 && c == 0x8140;
}

int lstrlenA(LPCSTR s) { return s ? static_cast<int>(std::strlen(s)) : 0; }
int lstrlenW(LPCWSTR s) { return s ? static_cast<int>(LenW(s)) : 0; }

LPSTR lstrcpyA(LPSTR to, LPCSTR from) {
  if (!to || !from) return nullptr;
  return std::strcpy(to, from);
}

LPWSTR lstrcpyW(LPWSTR to, LPCWSTR from) {
  if (!to || !from) return nullptr;
  // The extra unit carries the closing zero. The target must have room for it and must not overlap
  // the source.
  std::memcpy(to, from, (LenW(from) + 1) * sizeof(char16_t));
  return to;
}

LPSTR lstrcpynA(LPSTR to, LPCSTR from, int max) {
  if (!to || !from || max <= 0) return nullptr;
  // The source is first read up to its closing zero, so it must be terminated even when max is
  // small.
  vx::kernel::CopyOutA(std::string(from), to, static_cast<DWORD>(max));
  return to;
}

LPWSTR lstrcpynW(LPWSTR to, LPCWSTR from, int max) {
  if (!to || !from || max <= 0) return nullptr;
  vx::kernel::CopyOutW(std::u16string(from), to, static_cast<DWORD>(max));
  return to;
}

LPSTR lstrcatA(LPSTR to, LPCSTR from) {
  if (!to || !from) return nullptr;
  return std::strcat(to, from);
}

LPWSTR lstrcatW(LPWSTR to, LPCWSTR from) {
  if (!to || !from) return nullptr;
  lstrcpyW(to + LenW(to), from);
  return to;
}

// Null compares as an empty string, and the result is cut to -1, 0 or 1.
int lstrcmpA(LPCSTR a, LPCSTR b) { return Sign(std::strcmp(a ? a : "", b ? b : "")); }

int lstrcmpW(LPCWSTR a, LPCWSTR b) {
  std::u16string_view x(a ? a : u""), y(b ? b : u"");
  // Orders by 16-bit unit value, with case and locale playing no part; a prefix comes first, so
  // "ab" is below "abc".
  return Sign(x.compare(y));
}

int lstrcmpiA(LPCSTR a, LPCSTR b) {
  const unsigned char* x = reinterpret_cast<const unsigned char*>(a ? a : "");
  const unsigned char* y = reinterpret_cast<const unsigned char*>(b ? b : "");
  for (;; ++x, ++y) {
    // Only A to Z are folded, so accented letters differ by case. Unsigned bytes make UTF-8
    // sequences sort after ASCII.
    unsigned char cx = static_cast<unsigned char>(FoldAscii(static_cast<char>(*x)));
    unsigned char cy = static_cast<unsigned char>(FoldAscii(static_cast<char>(*y)));
    // A shorter string stops at its zero, which differs from the other's character; two equal
    // strings stop when both reach zero. "COM1" against "com2" gives -1.
    if (cx != cy || cx == 0) return Sign(static_cast<int>(cx) - static_cast<int>(cy));
  }
}

int lstrcmpiW(LPCWSTR a, LPCWSTR b) {
  const char16_t* x = a ? a : u"";
  const char16_t* y = b ? b : u"";
  for (;; ++x, ++y) {
    char16_t cx = FoldAscii(*x), cy = FoldAscii(*y);
    if (cx != cy || cx == 0) return Sign(static_cast<int>(cx) - static_cast<int>(cy));
  }
}
