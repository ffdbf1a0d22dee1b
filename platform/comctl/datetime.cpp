// The date-time picker and the month calendar it drops down. The shown text is the date in the
// fields of a picture (the style's locale picture, or one set by DTM_SETFORMAT); keys move between
// fields and change them; the range keeps the date inside its bounds.
#include <algorithm>
#include <tuple>

#include "platform/comctl/control_common.h"
#include "platform/comctl/date_fields.h"
#include "platform/user/open_popups.h"
#include "platform/user/popup_menu.h"

namespace vx::comctl {
namespace {

constexpr int kButtonWidth = 16;
constexpr char kCalendarOwner[] = "vx.monthcal.owner";

// Tuples compare from the year down to the second. Milliseconds and the weekday are left out, so
// two times that differ just there count as equal.
auto Key(const SYSTEMTIME& t) { return std::make_tuple(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond); }

// The month is tested before DaysInMonth uses it. Neither the weekday nor the milliseconds are
// looked at; FixWeekday recomputes the weekday later.
bool ValidDate(const SYSTEMTIME& t) {
  return t.wYear >= 1601 && t.wYear <= 9999 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
         t.wDay <= DaysInMonth(t.wYear, t.wMonth) && t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60;
}

void FixWeekday(SYSTEMTIME* t) { t->wDayOfWeek = WORD(DayOfWeek(t->wYear, t->wMonth, t->wDay)); }

// State of one picker, made at WM_NCCREATE and released at WM_NCDESTROY. `st` keeps a real date
// even while `valid` is false, so fields can still be drawn and stepped. `field` indexes the
// tokens of the current picture and is -1 when none is selected. `typed` holds the digits entered
// so far in that field, and `calendar` is null while no calendar is open.
struct Picker {
  SYSTEMTIME st = {};
  bool valid = true;
  DWORD range_flags = 0;
  SYSTEMTIME range[2] = {};
  bool custom = false;
  std::string format;
  int field = -1;  // index of the selected token
  std::string typed;
  HWND calendar = nullptr;
};

// A picture set by DTM_SETFORMAT wins over the style.
std::string Picture(HWND h, const Picker& p) {
  if (p.custom) return p.format;
  const DatePictures& pics = CurrentDatePictures();
  DWORD kind = DWORD(Style(h)) & DTS_TIMEFORMAT;
  // Equality asks for the whole DTS_TIMEFORMAT mask, so a style that shares just part of its bits
  // is not taken for a time picker.
  if (kind == DTS_TIMEFORMAT) return pics.time;
  if (Style(h) & DTS_LONGDATEFORMAT) return pics.long_date;
  return pics.short_date;
}

// Returns token indices, not ordinals: "M/d/yyyy" gives 0, 2, 4. The result is empty when the
// picture is literal text throughout, which callers must check before taking the first entry.
std::vector<int> EditableFields(const std::vector<DateToken>& tokens) {
  std::vector<int> out;
  for (size_t k = 0; k < tokens.size(); ++k)
    if (tokens[k].field) out.push_back(int(k));
  return out;
}

// Applies just the bounds whose flag is set. A bound replaces the whole value, time of day
// included, and the weekday is recomputed because the date may have changed.
SYSTEMTIME Clamp(const Picker& p, SYSTEMTIME t) {
  if ((p.range_flags & GDTR_MIN) && Key(t) < Key(p.range[0])) t = p.range[0];
  if ((p.range_flags & GDTR_MAX) && Key(t) > Key(p.range[1])) t = p.range[1];
  FixWeekday(&t);
  return t;
}

void Notify(HWND h, const Picker& p) {
  NMDATETIMECHANGE nm = {};
  nm.dwFlags = p.valid ? GDT_VALID : GDT_NONE;
  nm.st = p.st;
  SendNotify(h, DTN_DATETIMECHANGE, &nm.nmhdr);
}

// The path for changes made by the user, through keys, digits, the spin buttons or the calendar.
// It ends in a notification, while DTM_SETSYSTEMTIME and DTM_SETRANGE write `st` themselves and
// send none.
void Change(HWND h, Picker& p, SYSTEMTIME t) {
  // Stepping the month or year can leave a day the new month lacks: 31 January moved to February
  // 2024 becomes the 29th.
  t.wDay = WORD(std::min<int>(t.wDay, DaysInMonth(t.wYear, t.wMonth)));
  if (!ValidDate(t)) return;
  t = Clamp(p, t);
  // An unchanged value, such as a step stopped by the range, causes neither a repaint nor a
  // notification.
  if (Key(t) == Key(p.st)) return;
  p.st = t;
  InvalidateRect(h, nullptr, TRUE);
  Notify(h, p);
}

// C++ remainders keep the sign of the dividend, hence the second addition of n. With bounds 1 and
// 31, 32 gives 1, and 0 gives (-1 + 31) % 31 + 1 = 31.
int Wrap(int v, int lo, int hi) {
  int n = hi - lo + 1;
  return ((v - lo) % n + n) % n + lo;
}

// One step of the selected field; a field wraps inside its own range without touching the others.
void StepField(HWND h, Picker& p, const DateToken& f, int delta) {
  SYSTEMTIME t = p.st;
  switch (f.field) {
    case 'd':
      t.wDay = WORD(Wrap(t.wDay + delta, 1, DaysInMonth(t.wYear, t.wMonth)));
      break;
    case 'M': t.wMonth = WORD(Wrap(t.wMonth + delta, 1, 12)); break;
    // The year stops at the limits ValidDate accepts instead of wrapping.
    case 'y': t.wYear = WORD(std::clamp(t.wYear + delta, 1601, 9999)); break;
    case 'h':
    // Both hour forms step through the full day, so going up from 11 AM reaches 12 PM.
    case 'H': t.wHour = WORD(Wrap(t.wHour + delta, 0, 23)); break;
    case 'm': t.wMinute = WORD(Wrap(t.wMinute + delta, 0, 59)); break;
    case 's': t.wSecond = WORD(Wrap(t.wSecond + delta, 0, 59)); break;
    // With two halves of the day, up and down do the same thing.
    case 't': t.wHour = WORD((t.wHour + 12) % 24); break;
    default: return;
  }
  Change(h, p, t);
}

// Digits typed into a field: up to two (four for a long year) make its value.
void TypeDigit(HWND h, Picker& p, const DateToken& f, char digit) {
  size_t most = (f.field == 'y' && f.width > 2) ? 4 : 2;
  if (f.field == 't' || (f.field == 'd' && f.width > 2)) return;  // no digits for a day's name or AM/PM
  p.typed += digit;
  // A digit beyond the field's length starts a new number: after "12", a 3 leaves "3".
  if (p.typed.size() > most) p.typed = std::string(1, digit);
  int v = std::stoi(p.typed);
  SYSTEMTIME t = p.st;
  switch (f.field) {
    // A value outside the month is not applied, but its last digit is kept as the start of a new
    // number. Thus 0 changes nothing yet, and a 7 after it makes "07" and sets day 7.
    case 'd': if (v < 1 || v > DaysInMonth(t.wYear, t.wMonth)) return (void)(p.typed = std::string(1, digit)); t.wDay = WORD(v); break;
    case 'M': if (v < 1 || v > 12) return (void)(p.typed = std::string(1, digit)); t.wMonth = WORD(v); break;
    case 'y':
      // A year waits for its full count of digits, as a partial one such as 20 would be no usable
      // year.
      if (p.typed.size() < most) return;
      // Two digits mean a year from 2000 to 2099: 24 gives 2024.
      t.wYear = WORD(most == 2 ? 2000 + v : v);
      p.typed.clear();
      break;
    // The typed hour keeps the current half of the day: 3 typed at 14:00 gives 3 % 12 + 12 = 15,
    // and 12 gives 12.
    case 'h': if (v < 1 || v > 12) return; t.wHour = WORD(v % 12 + (t.wHour >= 12 ? 12 : 0)); break;
    case 'H': if (v > 23) return; t.wHour = WORD(v); break;
    case 'm': if (v > 59) return; t.wMinute = WORD(v); break;
    case 's': if (v > 59) return; t.wSecond = WORD(v); break;
    default: return;
  }
  Change(h, p, t);
}

// The x extent of each token in the field area, for clicks and the highlight.
std::vector<std::pair<int, int>> TokenSpans(HWND h, const Picker& p, const std::vector<DateToken>& tokens) {
  // Spans run left to right without gaps and have one entry per token, so the same index serves
  // both lists. Painting and hit testing both use them, which keeps a click on the field that is
  // seen there.
  std::vector<std::pair<int, int>> spans;
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, FontOf(h));
  int x = 3;
  for (const DateToken& t : tokens) {
    int w = Extent(dc, FormatToken(p.st, t)).cx;
    spans.push_back({x, x + w});
    x += w;
  }
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return spans;
}

void CloseCalendar(HWND h, Picker& p) {
  // Does nothing when no calendar is open, so callers need no test and DTN_CLOSEUP goes out once
  // per closing.
  if (!p.calendar) return;
  HWND c = p.calendar;
  // Cleared before the window is destroyed, so a message that reaches the picker meanwhile finds
  // no calendar and cannot close it a second time.
  p.calendar = nullptr;
  vx::user::NotePopupClosed(c);
  DestroyWindow(c);
  SendNotify(h, DTN_CLOSEUP);
}

void DropDown(HWND h, Picker& p) {
  // Acts as a toggle: the same key or click that opened the calendar closes it.
  if (p.calendar) {
    CloseCalendar(h, p);
    return;
  }
  if (Style(h) & DTS_UPDOWN) return;  // spin buttons, no calendar
  // Sent before the calendar reads `st`, so a date the parent sets in its answer is the one the
  // calendar opens on.
  SendNotify(h, DTN_DROPDOWN);
  RECT r;
  GetWindowRect(h, &r);
  // Below the picker, or above it where the screen ends.
  MONITORINFO mon = {};
  mon.cbSize = sizeof mon;
  GetMonitorInfoA(MonitorFromPoint({r.left, r.bottom}, MONITOR_DEFAULTTONEAREST), &mon);
  const POINT at = vx::user::PlacePopup({184, 144}, {r.left, r.bottom}, TPM_LEFTALIGN | TPM_VERTICAL, &r, mon.rcMonitor);
  // It never takes the activation (nor the keyboard) from the dialog: the picker keeps the focus.
  p.calendar = CreateWindowExA(WS_EX_TOPMOST | WS_EX_NOACTIVATE, MONTHCAL_CLASSA, "", WS_POPUP | WS_BORDER, at.x, at.y, 184, 144, h,
                               nullptr, nullptr, nullptr);
  // A pop-up's owner is the top-level window; the calendar tells the picker itself.
  SetPropA(p.calendar, kCalendarOwner, h);
  // Selects the picker's date, which also turns the calendar to its month.
  SendMessageA(p.calendar, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&p.st));
  ShowWindow(p.calendar, SW_SHOWNA);
  vx::user::NotePopupOpen(p.calendar, h, vx::user::PopupKind::Opened);
}

// Draws the fields from the same tokens and spans that mouse clicks are tested against, then the
// button at the right edge.
void PaintPicker(HWND h, Picker& p) {
  vx::user::ctl::Paint(h, [&](HDC dc, RECT c) {
    FillRect(dc, &c, GetSysColorBrush(IsWindowEnabled(h) ? COLOR_WINDOW : COLOR_BTNFACE));
    DrawEdge(dc, &c, EDGE_SUNKEN, BF_RECT);
    auto tokens = ParsePicture(Picture(h, p));
    auto spans = TokenSpans(h, p, tokens);
    SetBkMode(dc, TRANSPARENT);
    bool focused = GetFocus() == h;
    for (size_t k = 0; k < tokens.size(); ++k) {
      RECT r = {spans[k].first, 2, spans[k].second, c.bottom - 2};
      bool sel = focused && int(k) == p.field;
      if (sel) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
      // With no valid date the last one is still drawn, but in grey, as it is for a disabled
      // picker.
      SetTextColor(dc, GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : p.valid && IsWindowEnabled(h) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
      std::string text = FormatToken(p.st, tokens[k]);
      DrawTextA(dc, text.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    }
    // WM_LBUTTONDOWN tests clicks against this same left edge, so the two must change together.
    RECT b = {c.right - 2 - kButtonWidth, 2, c.right - 2, c.bottom - 2};
    if (Style(h) & DTS_UPDOWN) {
      RECT up = {b.left, b.top, b.right, (b.top + b.bottom) / 2}, down = {b.left, up.bottom, b.right, b.bottom};
      DrawFrameControl(dc, &up, DFC_SCROLL, DFCS_SCROLLUP);
      DrawFrameControl(dc, &down, DFC_SCROLL, DFCS_SCROLLDOWN);
    } else {
      DrawFrameControl(dc, &b, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (p.calendar ? DFCS_PUSHED : 0));
    }
  });
}

// ---- The month calendar -------------------------------------------------------------------
constexpr int kCellW = 24, kCellH = 16, kTitle = 22, kHeader = 16;

// The month shown and the selected date are separate: paging changes `year` and `month` but leaves
// `sel` alone.
struct Calendar {
  SYSTEMTIME sel = {};
  int year = 2000, month = 1;
};

// Cells are counted from the Sunday of the first row. March 2024 starts on a Friday, index 5, so
// day 1 has x = 4 + 5 * 24 = 124 and y = 38, while day 3 has index 7 and starts the next row at x
// = 4, y = 54. Painting, clicks and VX_MCM_GETDAYRECT share this layout.
RECT DayRect(const Calendar& c, int day) {
  int index = DayOfWeek(c.year, c.month, 1) + day - 1;
  int x = 4 + (index % 7) * kCellW, y = kTitle + kHeader + (index / 7) * kCellH;
  return {x, y, x + kCellW, y + kCellH};
}

void PaintCalendar(HWND h, Calendar& c) {
  vx::user::ctl::Paint(h, [&](HDC dc, RECT r) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
    RECT title = {0, 0, r.right, kTitle};
    FillRect(dc, &title, GetSysColorBrush(COLOR_ACTIVECAPTION));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
    std::string head = std::string(MonthName(c.month)) + " " + std::to_string(c.year);
    DrawTextA(dc, head.c_str(), -1, &title, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    DrawTextA(dc, "<", -1, &title, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    DrawTextA(dc, ">", -1, &title, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    static const char* kDays[] = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    for (int k = 0; k < 7; ++k) {
      RECT d = {4 + k * kCellW, kTitle, 4 + (k + 1) * kCellW, kTitle + kHeader};
      DrawTextA(dc, kDays[k], -1, &d, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    for (int day = 1; day <= DaysInMonth(c.year, c.month); ++day) {
      RECT d = DayRect(c, day);
      // The selection is marked just while its own month is shown.
      bool sel = c.sel.wYear == c.year && c.sel.wMonth == c.month && c.sel.wDay == day;
      if (sel) FillRect(dc, &d, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      DrawTextA(dc, std::to_string(day).c_str(), -1, &d, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
  });
}

}  // namespace

// Handles the picker's messages. The state is looked up anew for each message, and messages that
// come before it exists or after its release go to the default handling.
LRESULT CALLBACK DateTimeProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result;
  if (HandleFont(h, msg, wp, lp, &result)) return result;
  if (msg == WM_NCCREATE) {
    Picker* p = Make<Picker>(h);
    GetLocalTime(&p->st);
    p->st.wMilliseconds = 0;
  }
  Picker* p = Get<Picker>(h);
  if (!p) return DefWindowProcA(h, msg, wp, lp);
  switch (msg) {
    case DTM_GETSYSTEMTIME:
      if (!lp) return GDT_ERROR;
      *reinterpret_cast<SYSTEMTIME*>(lp) = p->st;
      return p->valid ? GDT_VALID : GDT_NONE;
    case DTM_SETSYSTEMTIME: {
      if (wp == GDT_NONE) {
        // A picker can be set to no date just with DTS_SHOWNONE. The old date stays in `st`.
        if (!(Style(h) & DTS_SHOWNONE)) return FALSE;
        p->valid = false;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
      }
      if (!lp) return FALSE;
      SYSTEMTIME t = *reinterpret_cast<SYSTEMTIME*>(lp);
      t.wMilliseconds = 0;
      if (!ValidDate(t)) return FALSE;
      // A date outside the range is moved to the nearest bound and still accepted, so the caller
      // may read back another date than it set.
      p->st = Clamp(*p, t);
      p->valid = true;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case DTM_GETRANGE:
      if (lp) std::copy_n(p->range, 2, reinterpret_cast<SYSTEMTIME*>(lp));
      // Both entries are copied whatever the flags; the result tells which of them are in force.
      return p->range_flags;
    case DTM_SETRANGE: {
      auto* r = reinterpret_cast<SYSTEMTIME*>(lp);
      if (!r) return FALSE;
      // Both bounds are checked before either is stored, so a refused call leaves the old range
      // whole.
      if (((wp & GDTR_MIN) && !ValidDate(r[0])) || ((wp & GDTR_MAX) && !ValidDate(r[1]))) return FALSE;
      // The flags replace the old ones: a bound not named in this call no longer applies.
      p->range_flags = DWORD(wp) & (GDTR_MIN | GDTR_MAX);
      if (wp & GDTR_MIN) p->range[0] = r[0];
      if (wp & GDTR_MAX) p->range[1] = r[1];
      p->st = Clamp(*p, p->st);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case DTM_SETFORMATA:
      // A null format returns the picker to the picture of its style.
      p->custom = lp != 0;
      p->format = Text(reinterpret_cast<LPCSTR>(lp));
      // The index belonged to the old picture's tokens and may name a literal, or nothing, in the
      // new one.
      p->field = -1;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case DTM_GETMONTHCAL:
      return reinterpret_cast<LRESULT>(p->calendar);
    case DTM_SETMCCOLOR:
    case DTM_GETMCCOLOR:
      return 0;
    case WM_GETTEXTLENGTH:
    case WM_GETTEXT: {
      // A picker without a date has empty text, although the window still draws the old date in
      // grey.
      std::string text = p->valid ? FormatDateTime(p->st, Picture(h, *p)) : std::string();
      if (msg == WM_GETTEXTLENGTH) return LRESULT(text.size());
      return lp && wp ? CopyOut(text, reinterpret_cast<char*>(lp), wp) : 0;
    }
    case WM_KEYDOWN: {
      auto tokens = ParsePicture(Picture(h, *p));
      auto editable = EditableFields(tokens);
      if (editable.empty()) return 0;
      auto at = std::find(editable.begin(), editable.end(), p->field);
      // With no field selected the key starts from the first one. For fields 0, 2, 4, Right from 2
      // goes to 4, and a further Right stays there.
      int pos = at == editable.end() ? 0 : int(at - editable.begin());
      if (at == editable.end()) p->field = editable[0];
      switch (wp) {
        // Leaving a field drops its pending digits, so that they do not run into the next field's
        // number.
        case VK_LEFT: p->field = editable[size_t(std::max(0, pos - 1))]; p->typed.clear(); break;
        case VK_RIGHT: p->field = editable[size_t(std::min<int>(int(editable.size()) - 1, pos + 1))]; p->typed.clear(); break;
        case VK_UP: StepField(h, *p, tokens[size_t(p->field)], 1); p->typed.clear(); break;
        case VK_DOWN:
          if (GetKeyState(VK_MENU) < 0) DropDown(h, *p);
          else StepField(h, *p, tokens[size_t(p->field)], -1);
          p->typed.clear();
          break;
        case VK_F4: DropDown(h, *p); break;
        case VK_ESCAPE:
        case VK_RETURN: CloseCalendar(h, *p); break;
        default: break;
      }
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case WM_CHAR:
      if (wp >= '0' && wp <= '9') {
        auto tokens = ParsePicture(Picture(h, *p));
        auto editable = EditableFields(tokens);
        if (editable.empty()) return 0;
        // The selected index must name a field of the current picture before it is used on
        // `tokens`.
        if (std::find(editable.begin(), editable.end(), p->field) == editable.end()) p->field = editable[0];
        TypeDigit(h, *p, tokens[size_t(p->field)], char(wp));
      }
      return 0;
    case WM_LBUTTONDOWN: {
      // Taking the focus first lets WM_SETFOCUS select a first field; the click may then choose
      // another.
      SetFocus(h);
      POINT pt = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      RECT c;
      GetClientRect(h, &c);
      if (pt.x >= c.right - 2 - kButtonWidth) {
        if (Style(h) & DTS_UPDOWN) {
          auto tokens = ParsePicture(Picture(h, *p));
          auto editable = EditableFields(tokens);
          if (!editable.empty()) {
            if (std::find(editable.begin(), editable.end(), p->field) == editable.end()) p->field = editable[0];
            // The upper half of the button steps up and the lower half down, matching the two
            // arrows drawn.
            StepField(h, *p, tokens[size_t(p->field)], pt.y < c.bottom / 2 ? 1 : -1);
          }
        } else {
          DropDown(h, *p);
        }
        return 0;
      }
      auto tokens = ParsePicture(Picture(h, *p));
      auto spans = TokenSpans(h, *p, tokens);
      for (size_t k = 0; k < tokens.size(); ++k)
        if (tokens[k].field && pt.x >= spans[k].first && pt.x < spans[k].second) p->field = int(k), p->typed.clear();
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lp);
      // Just a selection from the picker's own open calendar counts.
      if (hdr && hdr->hwndFrom == p->calendar && hdr->code == MCN_SELECT) {
        auto* sel = reinterpret_cast<NMSELCHANGE*>(lp);
        // Starts from the current value and takes over the date alone, so the time of day survives
        // a pick.
        SYSTEMTIME t = p->st;
        t.wYear = sel->stSelStart.wYear;
        t.wMonth = sel->stSelStart.wMonth;
        t.wDay = sel->stSelStart.wDay;
        // Set before Change, so that its notification carries GDT_VALID.
        p->valid = true;
        Change(h, *p, t);
        // Comes last, so the parent hears of the new date before DTN_CLOSEUP.
        CloseCalendar(h, *p);
      }
      return 0;
    }
    case WM_GETDLGCODE:
      // While the calendar is open, Enter and Escape close it rather than the dialog.
      return DLGC_WANTARROWS | DLGC_WANTCHARS | (p->calendar ? vx::user::PopupOpenDialogCode(lp) : 0);
    case WM_SYSKEYDOWN:
      // Alt+Down opens and closes the calendar; other Alt keys (Alt+F4) are the window's.
      if (wp == VK_DOWN || wp == VK_UP) {
        DropDown(h, *p);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
      }
      break;
    case WM_CANCELMODE:
      CloseCalendar(h, *p);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The calendar belongs to the picker with the focus: a click on another control closes it.
      if (msg == WM_KILLFOCUS) CloseCalendar(h, *p);
      // Gives the keyboard a field to act on and the highlight something to show; an earlier
      // selection is kept.
      if (msg == WM_SETFOCUS && p->field < 0) {
        auto editable = EditableFields(ParsePicture(Picture(h, *p)));
        if (!editable.empty()) p->field = editable[0];
      }
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_ENABLE:
      // The field's colours follow the enabled state; a calendar left open would still pick a
      // date for a disabled picker.
      if (!wp) CloseCalendar(h, *p);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_PAINT:
      PaintPicker(h, *p);
      return 0;
    case WM_ERASEBKGND:
      // PaintPicker fills the whole client area, so a separate erase would just add flicker.
      return TRUE;
    case WM_DESTROY:
      // The calendar goes while the picker's state still exists, since closing it reads and writes
      // that state.
      CloseCalendar(h, *p);
      return 0;
    case WM_NCDESTROY:
      // `p` is dangling from here on; the default handling below uses the window handle alone.
      Release<Picker>(h);
      break;
    default:
      break;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

// Handles the calendar's messages; its choice travels to the picker as MCN_SELECT.
LRESULT CALLBACK MonthCalProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    Calendar* c = Make<Calendar>(h);
    GetLocalTime(&c->sel);
    c->year = c->sel.wYear;
    c->month = c->sel.wMonth;
  }
  Calendar* c = Get<Calendar>(h);
  if (!c) return DefWindowProcA(h, msg, wp, lp);
  switch (msg) {
    case MCM_GETCURSEL:
      if (!lp) return FALSE;
      *reinterpret_cast<SYSTEMTIME*>(lp) = c->sel;
      return TRUE;
    case MCM_SETCURSEL: {
      auto* t = reinterpret_cast<SYSTEMTIME*>(lp);
      // Refusing bad dates keeps `month` within 1 to 12, which DayRect and DayOfWeek rely on.
      if (!t || !ValidDate(*t)) return FALSE;
      c->sel = *t;
      c->year = t->wYear;
      c->month = t->wMonth;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case VX_MCM_GETDAYRECT:
      if (!lp || int(wp) < 1 || int(wp) > DaysInMonth(c->year, c->month)) return FALSE;
      *reinterpret_cast<RECT*>(lp) = DayRect(*c, int(wp));
      return TRUE;
    case WM_LBUTTONDOWN: {
      POINT pt = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      RECT r;
      GetClientRect(h, &r);
      if (pt.y < kTitle) {
        // The outer 24 pixels on either side of the title, where the arrows are drawn, turn the
        // page; a click between them gives step 0.
        int step = pt.x < 24 ? -1 : pt.x > r.right - 24 ? 1 : 0;
        int m = c->month + step;
        // The year is adjusted from the unwrapped month: January minus one gives m = 0, so the
        // year drops by one and Wrap then makes the month 12.
        c->year += m < 1 ? -1 : m > 12 ? 1 : 0;
        c->month = Wrap(m, 1, 12);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
      }
      for (int day = 1; day <= DaysInMonth(c->year, c->month); ++day) {
        RECT d = DayRect(*c, day);
        if (!PtInRect(&d, pt)) continue;
        c->sel.wYear = WORD(c->year);
        c->sel.wMonth = WORD(c->month);
        c->sel.wDay = WORD(day);
        FixWeekday(&c->sel);
        NMSELCHANGE nm = {};
        nm.stSelStart = nm.stSelEnd = c->sel;
        // The picker stored itself in this property, because GetParent of a pop-up gives the
        // top-level owner and not the picker.
        HWND owner = static_cast<HWND>(GetPropA(h, kCalendarOwner));
        // The picker destroys this calendar while it answers, which releases `c`. Nothing after
        // the call may use `c`, hence the immediate return.
        SendNotify(h, MCN_SELECT, &nm.nmhdr, owner ? owner : GetParent(h));
        return 0;
      }
      return 0;
    }
    case WM_MOUSEACTIVATE:
      // If a click activated the calendar, the picker would lose the focus, and its WM_KILLFOCUS
      // handling would close the calendar.
      return MA_NOACTIVATE;
    case WM_PAINT:
      PaintCalendar(h, *c);
      return 0;
    case WM_ERASEBKGND:
      return TRUE;
    case WM_NCDESTROY:
      Release<Calendar>(h);
      break;
    default:
      break;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

}  // namespace vx::comctl
