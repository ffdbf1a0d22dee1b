// Texts in the order the user's language sorts them (its collation, from the Unicode collation
// data): "Dörte" before "Emil" and "Ōta" before "Otto" in English or German, "Ö" after "Z" in
// Swedish. The language is the first of LC_ALL, LC_COLLATE and LANG that names one, else
// VX_LANGUAGE ("C" and "POSIX" name none), as the kernel's other locale answers take it; with
// none, the order common to all languages holds.
#pragma once

#include <string>
#include <string_view>

namespace vx::kernel {

enum class CollationStrength {
  Exact,          // "a" < "A" < "á": every difference counts
  IgnoreCase,     // "a" = "A", "a" < "á"
  IgnoreAccents,  // "a" = "á", "a" < "A"
  IgnoreBoth,     // "a" = "A" = "á"
};

// <0, 0 or >0, comparing UTF-8 texts (ill-formed bytes count as U+FFFD). `locale` is a locale
// name ("de_DE.UTF-8", "sv"); empty: the user's (above).
int Collate(std::string_view a, std::string_view b, CollationStrength strength = CollationStrength::IgnoreCase,
            const std::string& locale = std::string());
// The user's collation language as a locale name ("de_DE"); empty for the common order.
std::string UserCollationLocale();

}  // namespace vx::kernel
