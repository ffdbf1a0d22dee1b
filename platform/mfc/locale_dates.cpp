// The user's short date and time of day, as the kernel's locale functions give them for the
// user's default locale.
#include <string>

#include "platform/kernel/kernel.h"
#include "platform/mfc/oledatetime.h"

namespace {

CString Formatted(int (*format)(LCID, DWORD, const SYSTEMTIME*, LPCSTR, LPSTR, int), DWORD flags,
                  const SYSTEMTIME& st) {
  char text[128];
  return format(LOCALE_USER_DEFAULT, flags, &st, nullptr, text, sizeof text) > 0 ? CString(text) : CString();
}

}  // namespace

CString vx::mfc::FormatUserDate(const SYSTEMTIME& st) { return Formatted(GetDateFormatA, DATE_SHORTDATE, st); }
CString vx::mfc::FormatUserTime(const SYSTEMTIME& st) { return Formatted(GetTimeFormatA, 0, st); }
