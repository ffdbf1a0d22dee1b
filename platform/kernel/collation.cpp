/*
 * Compares texts by language through ICU and offers the result in two forms, a signed number from
 * Collate and the CSTR_ codes of CompareStringA and CompareStringW. Both Win32 calls check their
 * arguments, turn pointer and length into views and meet in Compare, which picks a strength from
 * the flags and a locale name from the id before it calls Collate. Collate settles the locale,
 * takes a shared collator from CollatorFor and falls back to byte order when ICU gives none or
 * fails. Wide text becomes UTF-8 first, so there is one comparing path.
 */
#include "platform/kernel/collation.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>

#include "platform/kernel/errors.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_internal.h"
#include "platform/kernel/locale.h"
#include "platform/kernel/text.h"

namespace vx::kernel {
namespace {

// "de_DE.UTF-8@euro" -> "de_DE".
std::string WithoutCodeSet(const char* name) {
  // The name must not be null: std::string cannot be built from a null pointer.
  std::string text(name);
  const size_t cut = text.find_first_of(".@");
  return cut == std::string::npos ? text : text.substr(0, cut);
}

// One collator per language and strength, made on first use and kept for the process: a
// collator is dear to make and safe to share for comparing.
UCollator* CollatorFor(const std::string& locale, CollationStrength strength) {
  static std::mutex lock;
  // The map is never freed, so a comparison made while static objects are destroyed at exit still
  // finds it.
  static auto* made = new std::map<std::pair<std::string, CollationStrength>, UCollator*>();
  // The lock also covers the making, so two threads asking first for the same key get one
  // collator. The pointer is used after the lock is gone, which holds because entries are never
  // removed or closed.
  std::lock_guard<std::mutex> guard(lock);
  auto key = std::make_pair(locale, strength);
  auto it = made->find(key);
  if (it != made->end()) return it->second;
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open(locale.c_str(), &status);
  // Warnings, such as ICU falling back to a parent locale, are not failures and keep the collator.
  // After a real failure the status must be reset, because ICU calls return at once when handed a
  // failed one.
  if (U_FAILURE(status)) {
    status = U_ZERO_ERROR;
    collator = ucol_open("", &status);  // the common order
  }
  if (collator && U_SUCCESS(status)) {
    switch (strength) {
      case CollationStrength::Exact: ucol_setStrength(collator, UCOL_TERTIARY); break;
      case CollationStrength::IgnoreCase: ucol_setStrength(collator, UCOL_SECONDARY); break;
      case CollationStrength::IgnoreAccents:
        // Case without accents: primary differences plus the case level.
        ucol_setStrength(collator, UCOL_PRIMARY);
        ucol_setAttribute(collator, UCOL_CASE_LEVEL, UCOL_ON, &status);
        break;
      case CollationStrength::IgnoreBoth: ucol_setStrength(collator, UCOL_PRIMARY); break;
    }
  } else {
    // The failure is stored too, so later calls with this key get null without trying ICU again.
    collator = nullptr;
  }
  (*made)[key] = collator;
  return collator;
}

}  // namespace

std::string UserCollationLocale() {
  for (const char* name : {"LC_ALL", "LC_COLLATE", "LANG"}) {
    // A value that names no language does not end the search: LC_ALL=C with LANG=de_DE.UTF-8 gives
    // "de_DE".
    const char* value = std::getenv(name);
    if (NamesALanguage(value)) return WithoutCodeSet(value);
  }
  const char* setting = std::getenv("VX_LANGUAGE");
  return setting && NamesALanguage(setting) ? WithoutCodeSet(setting) : std::string();
}

int Collate(std::string_view a, std::string_view b, CollationStrength strength, const std::string& locale) {
  // A given locale loses its code set as well, so "de_DE.UTF-8" and "de_DE" share one collator.
  UCollator* collator = CollatorFor(locale.empty() ? UserCollationLocale() : WithoutCodeSet(locale.c_str()), strength);
  // Byte order still gives a consistent sorting. Only the sign of the result counts, as compare()
  // may return other values than -1 and 1.
  if (!collator) return a.compare(b);
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult result = ucol_strcollUTF8(collator, a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), &status);
  if (U_FAILURE(status)) return a.compare(b);
  return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

}  // namespace vx::kernel

namespace {

// The locale name a CompareString locale id stands for; empty: the user's.
std::string LocaleOfId(LCID locale) {
  if (locale == 0 || locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT) return std::string();
  if (locale == LOCALE_INVARIANT) return "und";  // the common order
  char name[ULOC_FULLNAME_CAPACITY] = {};
  UErrorCode status = U_ZERO_ERROR;
  uloc_getLocaleForLCID(locale, name, sizeof name, &status);
  // An id that ICU has no name for is treated like the user's own locale.
  return U_SUCCESS(status) && name[0] ? std::string(name) : std::string();
}

int Compare(LCID locale, DWORD flags, std::string_view a, std::string_view b) {
  // Any other flag is refused. The 0 returned for failure differs from all three CSTR_ results.
  if (flags & ~DWORD(NORM_IGNORECASE | NORM_IGNORENONSPACE | SORT_STRINGSORT)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  using vx::kernel::CollationStrength;
  const bool no_case = flags & NORM_IGNORECASE, no_accents = flags & NORM_IGNORENONSPACE;
  const CollationStrength strength = no_case && no_accents ? CollationStrength::IgnoreBoth
                                     : no_case             ? CollationStrength::IgnoreCase
                                     : no_accents          ? CollationStrength::IgnoreAccents
                                                           : CollationStrength::Exact;
  const int order = vx::kernel::Collate(a, b, strength, LocaleOfId(locale));
  return order < 0 ? CSTR_LESS_THAN : order > 0 ? CSTR_GREATER_THAN : CSTR_EQUAL;
}

}  // namespace

int CompareStringA(LCID locale, DWORD flags, LPCSTR a, int a_length, LPCSTR b, int b_length) {
  // A length of -1 means the text ends at its NUL; anything lower is an error.
  if (!a || !b || a_length < -1 || b_length < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A length of 0 or more is taken as given, so 0 is an empty text and a NUL inside the length is
  // part of the text.
  return Compare(locale, flags, a_length < 0 ? std::string_view(a) : std::string_view(a, size_t(a_length)),
                 b_length < 0 ? std::string_view(b) : std::string_view(b, size_t(b_length)));
}

int CompareStringW(LCID locale, DWORD flags, LPCWSTR a, int a_length, LPCWSTR b, int b_length) {
  if (!a || !b || a_length < -1 || b_length < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::u16string_view x = a_length < 0 ? std::u16string_view(a) : std::u16string_view(a, size_t(a_length));
  const std::u16string_view y = b_length < 0 ? std::u16string_view(b) : std::u16string_view(b, size_t(b_length));
  // The converted texts are temporaries that live until Compare returns, so its views stay valid.
  return Compare(locale, flags, vx::kernel::Utf16ToUtf8(x), vx::kernel::Utf16ToUtf8(y));
}
