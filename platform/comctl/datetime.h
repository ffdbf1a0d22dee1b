// The date-time picker: a date or time shown in fields of a format picture, edited field by field
// with keys, kept inside a range, with a drop-down month calendar; DTN_DATETIMECHANGE reports
// each change.
#pragma once

#include "platform/kernel/kernel.h"
#include "platform/user/user.h"

#define DTS_UPDOWN 0x0001
#define DTS_SHOWNONE 0x0002
#define DTS_SHORTDATEFORMAT 0x0000
#define DTS_LONGDATEFORMAT 0x0004
#define DTS_TIMEFORMAT 0x0009
#define DTS_APPCANPARSE 0x0010
#define DTS_RIGHTALIGN 0x0020

#define GDT_ERROR (-1)
#define GDT_VALID 0
#define GDT_NONE 1
#define GDTR_MIN 0x0001
#define GDTR_MAX 0x0002

#define DTM_FIRST 0x1000
#define DTM_GETSYSTEMTIME (DTM_FIRST + 1)
#define DTM_SETSYSTEMTIME (DTM_FIRST + 2)
#define DTM_GETRANGE (DTM_FIRST + 3)
#define DTM_SETRANGE (DTM_FIRST + 4)
#define DTM_SETFORMATA (DTM_FIRST + 5)
#define DTM_SETMCCOLOR (DTM_FIRST + 6)
#define DTM_GETMCCOLOR (DTM_FIRST + 7)
#define DTM_GETMONTHCAL (DTM_FIRST + 8)
#define DTM_SETMCFONT (DTM_FIRST + 9)
#define DTM_GETMCFONT (DTM_FIRST + 10)
#define DTM_SETFORMAT DTM_SETFORMATA

#define DTN_DATETIMECHANGE (DTN_FIRST + 1)
#define DTN_DROPDOWN (DTN_FIRST + 6)
#define DTN_CLOSEUP (DTN_FIRST + 7)

struct NMDATETIMECHANGE {
  NMHDR nmhdr;
  DWORD dwFlags;
  SYSTEMTIME st;
};
typedef NMDATETIMECHANGE* LPNMDATETIMECHANGE;

// The month calendar the picker drops down.
#define MCM_FIRST 0x1000
#define MCM_GETCURSEL (MCM_FIRST + 1)
#define MCM_SETCURSEL (MCM_FIRST + 2)
#define MCN_SELECT (MCN_FIRST + 4)
// The rectangle (client coordinates) of day wParam of the month shown, into *(RECT*)lParam.
#define VX_MCM_GETDAYRECT (MCM_FIRST + 50)
struct NMSELCHANGE {
  NMHDR nmhdr;
  SYSTEMTIME stSelStart;
  SYSTEMTIME stSelEnd;
};
typedef NMSELCHANGE NMSELECT;

namespace vx::comctl {
// The pictures the picker builds its formats from, by the locale's short date, long date and
// time pictures ("M/d/yyyy", "dddd, MMMM dd, yyyy", "h:mm:ss tt" until the locale says
// otherwise). A test gives its own.
struct DatePictures {
  const char* short_date = "M/d/yyyy";
  const char* long_date = "dddd, MMMM dd, yyyy";
  const char* time = "h:mm:ss tt";
};
void SetDatePicturesForTesting(const DatePictures* pictures);

// `time` formatted by a picture (d dd ddd dddd M MM MMM MMMM y yy yyyy h hh H HH m mm s ss t tt,
// 'quoted' text kept as it stands).
std::string FormatDateTime(const SYSTEMTIME& time, const std::string& picture);
}  // namespace vx::comctl
