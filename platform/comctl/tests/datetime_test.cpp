// The date-time picker (formats, range, field edits by keys, the drop-down calendar) and the
// animation control.
#include <cstring>

#include "platform/comctl/pixels.h"
#include "platform/comctl/tests/parent_fixture.h"
#include "platform/comctl/tests/resources/comctl_ids.h"
#include "tools/testmain/vx_test.h"

namespace vx::comctl::test {
namespace {

// Leaves wDayOfWeek at 0 and checks nothing, so it can also build a date that does not exist, such
// as 30 February.
SYSTEMTIME Date(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
  SYSTEMTIME t = {};
  t.wYear = WORD(y);
  t.wMonth = WORD(m);
  t.wDay = WORD(d);
  t.wHour = WORD(h);
  t.wMinute = WORD(mi);
  t.wSecond = WORD(s);
  return t;
}

// The number of letters picks the form: d gives 7, dd 07, ddd Sat, dddd Saturday. Quoted text is
// copied as it stands. The weekday has to come from the date itself, as Date leaves that field at
// 0.
TEST(DatePicture, FormatsByPicture) {
  SYSTEMTIME t = Date(2026, 3, 7, 14, 5, 9);
  struct Case {
    const char* picture;
    const char* want;
  } const kCases[] = {
      {"M/d/yyyy", "3/7/2026"},
      {"dd.MM.yy", "07.03.26"},
      {"dddd, MMMM dd, yyyy", "Saturday, March 07, 2026"},
      {"ddd d MMM", "Sat 7 Mar"},
      {"h:mm:ss tt", "2:05:09 PM"},
      {"HH'h'mm", "14h05"},
      {"'Sent' yyyy", "Sent 2026"},
      {"hh t", "02 P"},
  };
  for (const auto& c : kCases) EXPECT_EQ(FormatDateTime(t, c.picture), c.want) << c.picture;
  // Hour 0 reads as 12 on the 12-hour clock.
  EXPECT_EQ(FormatDateTime(Date(2024, 12, 31, 0, 0, 0), "h:mm tt"), "12:00 AM");
}

// Fixture for the pickers and the animation control, with short forms for reading and setting a
// picker's date.
class PickerTest : public ParentFixture {
 protected:
  // The pictures outlive a single control, so they are reset here or a later test would format
  // with them.
  void TearDown() override {
    SetDatePicturesForTesting(nullptr);
    ParentFixture::TearDown();
  }
  static std::string Shown(HWND dt) {
    char buf[64] = "";
    GetWindowTextA(dt, buf, sizeof buf);
    return buf;
  }
  static SYSTEMTIME Get(HWND dt) {
    SYSTEMTIME t = {};
    SendMessageA(dt, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&t));
    return t;
  }
  // Ignores the result; a test that expects a refusal sends the message itself.
  static void Set(HWND dt, SYSTEMTIME t) { SendMessageA(dt, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&t)); }
};

TEST_F(PickerTest, StylesTakeTheLocalePicturesAndTheRangeBoundsTheDate) {
  // German order and separators, while the month and weekday names stay English.
  DatePictures german = {"dd.MM.yyyy", "dddd, d. MMMM yyyy", "HH:mm:ss"};
  SetDatePicturesForTesting(&german);
  struct Case {
    DWORD style;
    const char* want;
  } const kCases[] = {{DTS_SHORTDATEFORMAT, "07.03.2026"}, {DTS_LONGDATEFORMAT, "Saturday, 7. March 2026"},
                      {DTS_TIMEFORMAT, "14:05:09"}};
  for (const auto& c : kCases) {
    HWND dt = Make(DATETIMEPICK_CLASSA, c.style, 10, 10, 200, 22);
    Set(dt, Date(2026, 3, 7, 14, 5, 9));
    EXPECT_EQ(Shown(dt), c.want);
    DestroyWindow(dt);
  }
  HWND dt = Make(DATETIMEPICK_CLASSA, 0, 10, 10, 200, 22);
  SendMessageA(dt, DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>("yyyy-MM-dd"));
  // GDTR_MIN says that just the first entry counts, so the second can stay empty.
  SYSTEMTIME range[2] = {Date(2026, 1, 1), {}};
  ASSERT_TRUE(SendMessageA(dt, DTM_SETRANGE, GDTR_MIN, reinterpret_cast<LPARAM>(range)));
  struct RangeCase {
    SYSTEMTIME set;
    const char* want;
  } const kRange[] = {{Date(2025, 12, 31), "2026-01-01"}, {Date(2026, 6, 30), "2026-06-30"}, {Date(1990, 1, 1), "2026-01-01"}};
  // A date below the bound is moved up to it, not refused: 31 December 2025 becomes 1 January
  // 2026.
  for (const auto& c : kRange) {
    Set(dt, c.set);
    EXPECT_EQ(Shown(dt), c.want);
  }
  SYSTEMTIME got[2] = {};
  // The result tells which bounds are set, here the lower one alone.
  EXPECT_EQ(SendMessageA(dt, DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(got)), GDTR_MIN);
  EXPECT_EQ(got[0].wYear, 2026);
  // A date that does not exist is refused, and the picker keeps 1 January 2026 from the last case
  // above.
  SYSTEMTIME bad = Date(2026, 2, 30);
  EXPECT_FALSE(SendMessageA(dt, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&bad)));
  EXPECT_EQ(Shown(dt), "2026-01-01");
  // Weekdays count from Sunday = 0, so Thursday is 4.
  EXPECT_EQ(Get(dt).wDayOfWeek, 4) << "1 January 2026 is a Thursday";
  EXPECT_FALSE(SendMessageA(dt, DTM_SETSYSTEMTIME, GDT_NONE, 0)) << "no 'none' without DTS_SHOWNONE";
}

TEST_F(PickerTest, FieldsAreEditedByKeys) {
  HWND dt = Make(DATETIMEPICK_CLASSA, 0, 10, 10, 200, 22);  // M/d/yyyy
  // Set before the bound and cleared from heard below, so that the counts cover the key presses
  // alone.
  Set(dt, Date(2026, 1, 31));
  SYSTEMTIME range[2] = {Date(2026, 1, 15), {}};
  SendMessageA(dt, DTM_SETRANGE, GDTR_MIN, reinterpret_cast<LPARAM>(range));
  SetFocus(dt);
  heard.clear();
  // The month field is the current one when the focus arrives. 31 January plus a month is cut to
  // 28 February.
  Key(VK_UP);  // the month: February has no 31st, so the day follows
  EXPECT_EQ(Shown(dt), "2/28/2026");
  EXPECT_EQ(CountOf(DTN_DATETIMECHANGE), 1);
  Key(VK_RIGHT);  // the day
  // Digits typed into the day field replace it; Pump lets the control handle them before the text
  // is read.
  vx::user::InjectText("14");
  Pump();
  EXPECT_EQ(Shown(dt), "2/14/2026");
  Key(VK_LEFT);
  Key(VK_DOWN);  // back to January 14th: below the lower bound, so the bound
  EXPECT_EQ(Shown(dt), "1/15/2026");
  // Two steps from the month, over the day, to the year.
  Key(VK_RIGHT);
  Key(VK_RIGHT);  // the year
  vx::user::InjectText("2031");
  Pump();
  EXPECT_EQ(Shown(dt), "1/15/2031");
  Key(VK_LEFT);
  // 14 January is allowed now, since in 2031 it lies far above the bound.
  Key(VK_DOWN);
  EXPECT_EQ(Shown(dt), "1/14/2031");
  heard.clear();
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  Key(VK_RIGHT);  // stays on the last field
  Key(VK_UP);
  EXPECT_EQ(Shown(dt), "1/14/2032");
  // Moving between fields reports nothing; the one notification comes from the changed year.
  EXPECT_EQ(CountOf(DTN_DATETIMECHANGE), 1);
}

TEST_F(PickerTest, DropDownCalendarPicksADay) {
  HWND dt = Make(DATETIMEPICK_CLASSA, 0, 10, 10, 200, 22);
  Set(dt, Date(2026, 3, 7));
  RECT c;
  GetClientRect(dt, &c);
  // The drop-down button is at the right end of the field.
  Click(dt, c.right - 6, c.bottom / 2);
  EXPECT_TRUE(HeardCode(DTN_DROPDOWN));
  HWND cal = reinterpret_cast<HWND>(SendMessageA(dt, DTM_GETMONTHCAL, 0, 0));
  ASSERT_NE(cal, nullptr);
  EXPECT_TRUE(IsWindowVisible(cal));
  SaveArtefact(cal, "month_calendar");
  RECT day;
  // The wParam is the day of the month, not a cell index.
  ASSERT_TRUE(SendMessageA(cal, VX_MCM_GETDAYRECT, 14, reinterpret_cast<LPARAM>(&day)));
  // The 14th is not the current day, so it still has the plain background.
  EXPECT_EQ(Pixel(cal, (day.left + day.right) / 2, day.top + 1), Sys(COLOR_WINDOW));
  RECT seventh;
  SendMessageA(cal, VX_MCM_GETDAYRECT, 7, reinterpret_cast<LPARAM>(&seventh));
  EXPECT_EQ(Pixel(cal, seventh.left + 1, seventh.top + 1), Sys(COLOR_HIGHLIGHT)) << "the current day is marked";
  EXPECT_EQ(seventh.left, day.left) << "a week later, the same column";
  // Picking a day sets the date and closes the calendar, whose window is destroyed, not hidden.
  Click(cal, (day.left + day.right) / 2, (day.top + day.bottom) / 2);
  EXPECT_EQ(Shown(dt), "3/14/2026");
  EXPECT_FALSE(IsWindow(cal));
  EXPECT_TRUE(HeardCode(DTN_CLOSEUP));
  EXPECT_TRUE(HeardCode(DTN_DATETIMECHANGE));
}

// A dialog that enables its date fields after they were painted (a report's range) must show
// them enabled at once, and disabling one closes its calendar.
TEST_F(PickerTest, EnablingRepaintsTheFieldAndDisablingClosesTheCalendar) {
  HWND dt = Make(DATETIMEPICK_CLASSA, 0, 10, 10, 200, 22);
  Set(dt, Date(2026, 3, 7));
  RECT c;
  GetClientRect(dt, &c);
  const int x = c.right - 40, y = 3;  // inside the field, right of the text, left of the button
  EXPECT_EQ(Pixel(dt, x, y), Sys(COLOR_WINDOW));
  // The test asks for no repaint after EnableWindow, so the control has to see to its new
  // background itself.
  EnableWindow(dt, FALSE);
  EXPECT_EQ(Pixel(dt, x, y), Sys(COLOR_BTNFACE));
  SaveArtefact(dt, "date_picker_disabled");
  EnableWindow(dt, TRUE);
  EXPECT_EQ(Pixel(dt, x, y), Sys(COLOR_WINDOW));

  Click(dt, c.right - 6, c.bottom / 2);
  HWND cal = reinterpret_cast<HWND>(SendMessageA(dt, DTM_GETMONTHCAL, 0, 0));
  ASSERT_NE(cal, nullptr);
  // Disabling the picker while its calendar is open must destroy the calendar and report the
  // close.
  EnableWindow(dt, FALSE);
  EXPECT_FALSE(IsWindow(cal));
  EXPECT_EQ(SendMessageA(dt, DTM_GETMONTHCAL, 0, 0), 0);
  EXPECT_TRUE(HeardCode(DTN_CLOSEUP));
}

TEST_F(PickerTest, AnimationPlaysItsFramesOnTheClockAndClosesWithoutAClip) {
  vx::kernel::ManualClock clock;
  // Replaces the clock before the control exists, so frames advance just when the test moves the
  // time.
  vx::kernel::SetClockForTesting(&clock);
  const uint32_t kColours[] = {0xFF0000, 0x00FF00, 0x0000FF};
  // Three frames of 8 by 8 side by side in one strip; x / 8 picks the colour, so column 15 is
  // green.
  std::vector<uint32_t> strip(size_t(24) * 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 24; ++x) strip[size_t(y) * 24 + x] = kColours[x / 8];
  HBITMAP bmp = MakeBitmap(strip.data(), 24, 8);
  char dir[260];
  GetTempPathA(sizeof dir, dir);
  std::string path = std::string(dir) + "/clip.bmp";
  ASSERT_TRUE(vx::gdi::SaveBmpFile(bmp, path.c_str()));
  // The clip is opened from the saved file, so the bitmap is no longer needed.
  DeleteObject(bmp);
  HWND an = Make(ANIMATE_CLASSA, 0, 10, 10, 50, 50, 80);
  ASSERT_TRUE(SendMessageA(an, ACM_OPENA, 0, reinterpret_cast<LPARAM>(path.c_str())));
  RECT r;
  GetClientRect(an, &r);
  EXPECT_EQ(r.right, 8) << "sized to a frame";
  EXPECT_EQ(SendMessageA(an, VX_ACM_GETFRAME, 0, 0), 0);
  // Plays once, from frame 0 to the last one, which 0xFFFF stands for.
  ASSERT_TRUE(SendMessageA(an, ACM_PLAY, 1, MAKELPARAM(0, 0xFFFF)));
  EXPECT_EQ(commands, (std::vector<std::string>{"cmd 80 1"}));  // ACN_START
  EXPECT_EQ(Pixel(an, 4, 4), 0xFF0000u);
  // A frame lasts 100 ms: frame 1 shows after 100, frame 2 after 200, and at 300 the single play
  // is over with frame 2 still showing.
  clock.Advance(100);
  Pump();
  EXPECT_EQ(SendMessageA(an, VX_ACM_GETFRAME, 0, 0), 1);
  EXPECT_EQ(Pixel(an, 4, 4), 0x00FF00u);
  clock.Advance(100);
  Pump();
  clock.Advance(100);
  Pump();
  EXPECT_FALSE(SendMessageA(an, ACM_ISPLAYING, 0, 0));
  EXPECT_EQ(commands.back(), "cmd 80 2");  // ACN_STOP after one play
  EXPECT_EQ(SendMessageA(an, VX_ACM_GETFRAME, 0, 0), 2);
  // A count of -1 repeats without end, so after 1000 ms, far more than frames 1 and 2 take, it
  // must still be playing.
  ASSERT_TRUE(SendMessageA(an, ACM_PLAY, UINT(-1), MAKELPARAM(1, 2)));
  clock.Advance(1000);
  Pump();
  EXPECT_TRUE(SendMessageA(an, ACM_ISPLAYING, 0, 0));
  SendMessageA(an, ACM_STOP, 0, 0);
  EXPECT_FALSE(SendMessageA(an, ACM_ISPLAYING, 0, 0));
  // Opening a null name closes the clip and counts as success; afterwards there is no frame (-1)
  // and nothing to play.
  EXPECT_TRUE(SendMessageA(an, ACM_OPENA, 0, 0));  // no clip: closed
  EXPECT_EQ(SendMessageA(an, VX_ACM_GETFRAME, 0, 0), -1);
  EXPECT_FALSE(SendMessageA(an, ACM_PLAY, 1, MAKELPARAM(0, 0xFFFF)));
  EXPECT_FALSE(SendMessageA(an, ACM_OPENA, 0, reinterpret_cast<LPARAM>("/no/such/clip.bmp")));
  // The clock is a local object, so it has to be taken out before the test returns.
  vx::kernel::SetClockForTesting(nullptr);
}

TEST_F(PickerTest, AnimationOpensAClipFromAModuleCentred) {
  // Has to be set before LoadLibraryA, which finds the test module through it.
  setenv("VX_MODULE_PATH", vx::test::BuildPath("platform/comctl/test-bundles").c_str(), 1);
  HMODULE module = LoadLibraryA("vxcctest");
  ASSERT_NE(module, nullptr);
  HWND an = Make(ANIMATE_CLASSA, ACS_CENTER, 10, 10, 40, 40, 81);
  // With a module in wParam the lParam is a resource id instead of a path.
  ASSERT_TRUE(SendMessageA(an, ACM_OPENA, reinterpret_cast<WPARAM>(module), reinterpret_cast<LPARAM>(MAKEINTRESOURCEA(IDB_STRIP))));
  RECT r;
  GetClientRect(an, &r);
  EXPECT_EQ(r.right, 40) << "a centred clip keeps the control's size";
  // The control is 40 pixels wide and high, so its middle is at 20, 20.
  EXPECT_EQ(Pixel(an, 20, 20), 0xFF0000u) << "frame 0 in the middle";
  EXPECT_EQ(Pixel(an, 13, 13), 0xC0C0C0u) << "the frame's own background";
  // Start and end are both frame 2, which must show at once, with no time passing.
  SendMessageA(an, ACM_PLAY, 1, MAKELPARAM(2, 2));
  EXPECT_EQ(Pixel(an, 20, 20), 0x0000FFu);
  FreeLibrary(module);
}

}  // namespace
}  // namespace vx::comctl::test
