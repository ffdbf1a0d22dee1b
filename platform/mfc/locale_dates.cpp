// The user's date and time pictures. The locale calls of the kernel do not give them yet, so
// the user's pictures are the system's defaults; when GetLocaleInfoA is there, UserPictures asks
// it (LOCALE_SSHORTDATE, LOCALE_STIMEFORMAT) and nothing else changes.
#include <cstdio>
#include <string>

#include "platform/mfc/oledatetime.h"

namespace {

struct Pictures {
  const char* short_date;
  const char* time_of_day;
};

Pictures UserPictures() { return {"M/d/yyyy", "h:mm:ss tt"}; }

const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
const char* const kDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// A date or time picture as GetDateFormat and GetTimeFormat read it: d dd ddd dddd, M MM MMM
// MMMM, y yy yyyy, h hh H HH, m mm, s ss, t tt, and 'quoted' text.
CString ApplyPicture(const char* picture, const SYSTEMTIME& st) {
  std::string out;
  auto num = [&](int v, int width) {
    char b[16];
    snprintf(b, sizeof b, "%0*d", width, v);
    out += b;
  };
  for (const char* p = picture; *p;) {
    char c = *p;
    if (c == '\'') {
      for (++p; *p && *p != '\''; ++p) out += *p;
      if (*p) ++p;
      continue;
    }
    int n = 0;
    while (p[n] == c) ++n;
    p += n;
    switch (c) {
      case 'd':
        if (n <= 2) num(st.wDay, n);
        else out += n == 3 ? std::string(kDays[st.wDayOfWeek % 7], 3) : kDays[st.wDayOfWeek % 7];
        break;
      case 'M':
        if (n <= 2) num(st.wMonth, n);
        else out += n == 3 ? std::string(kMonths[(st.wMonth + 11) % 12], 3) : kMonths[(st.wMonth + 11) % 12];
        break;
      case 'y':
        if (n <= 2) num(st.wYear % 100, n);
        else num(st.wYear, 4);
        break;
      case 'h': num(st.wHour % 12 ? st.wHour % 12 : 12, std::min(n, 2)); break;
      case 'H': num(st.wHour, std::min(n, 2)); break;
      case 'm': num(st.wMinute, std::min(n, 2)); break;
      case 's': num(st.wSecond, std::min(n, 2)); break;
      case 't': out += std::string(st.wHour < 12 ? "AM" : "PM", n == 1 ? 1 : 2); break;
      default: out.append(size_t(n), c);
    }
  }
  return out.c_str();
}

}  // namespace

CString vx::mfc::FormatUserDate(const SYSTEMTIME& st) { return ApplyPicture(UserPictures().short_date, st); }
CString vx::mfc::FormatUserTime(const SYSTEMTIME& st) { return ApplyPicture(UserPictures().time_of_day, st); }
