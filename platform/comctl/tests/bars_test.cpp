// Status bar, progress bar, up-down and tab control.
#include <cstring>

#include "platform/comctl/pixels.h"
#include "platform/comctl/tests/parent_fixture.h"

namespace vx::comctl::test {
namespace {

using BarsTest = ParentFixture;

// The bar is made with an empty rectangle and has to place itself along the parent's bottom edge.
TEST_F(BarsTest, StatusBarPartsBordersMinimumHeightAndGrip) {
  HWND sb = Make(STATUSCLASSNAMEA, SBARS_SIZEGRIP, 0, 0, 0, 0, 60);
  RECT pc, r;
  GetClientRect(parent_, &pc);
  GetWindowRect(sb, &r);
  POINT at = {r.left, r.top};
  ScreenToClient(parent_, &at);
  EXPECT_EQ(at.y + (r.bottom - r.top), pc.bottom) << "along the parent's bottom";
  EXPECT_EQ(r.right - r.left, pc.right) << "as wide as the parent";
  // Right edges of the parts; -1 stretches the last one to the end of the bar.
  int parts[] = {100, 200, -1};
  ASSERT_TRUE(SendMessageA(sb, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts)));
  int borders[3] = {};
  SendMessageA(sb, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
  EXPECT_EQ(std::vector<int>(borders, borders + 3), (std::vector<int>{0, 2, 2}));
  RECT p0, p1, p2, client;
  SendMessageA(sb, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&p0));
  SendMessageA(sb, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&p1));
  SendMessageA(sb, SB_GETRECT, 2, reinterpret_cast<LPARAM>(&p2));
  GetClientRect(sb, &client);
  EXPECT_EQ(p0.left, 0);
  EXPECT_EQ(p0.right, 100);
  // The third border value is the gap between parts, so part 1 starts at 100 + 2 = 102 and part 2
  // at 200 + 2 = 202.
  EXPECT_EQ(p1.left, 100 + borders[2]);
  EXPECT_EQ(p1.right, 200);
  EXPECT_EQ(p2.left, 202);
  EXPECT_LT(p2.right, client.right) << "the grip keeps its corner";
  EXPECT_EQ(p0.top, borders[1]);
  EXPECT_FALSE(SendMessageA(sb, SB_GETRECT, 3, reinterpret_cast<LPARAM>(&p0)));
  // Too many parts are refused as a whole; the checks below go on with the three set before.
  int too_many[300] = {};
  EXPECT_FALSE(SendMessageA(sb, SB_SETPARTS, 300, reinterpret_cast<LPARAM>(too_many)));

  SendMessageA(sb, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>("\tMid"));
  SendMessageA(sb, SB_SETTEXTA, 0 | SBT_NOBORDERS, reinterpret_cast<LPARAM>("Ready"));
  // The low word is the length of "Ready", the high word its drawing flags.
  EXPECT_EQ(SendMessageA(sb, SB_GETTEXTLENGTHA, 0, 0), MAKELONG(5, SBT_NOBORDERS));
  char text[16];
  SendMessageA(sb, SB_GETTEXTA, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "\tMid");
  uint32_t face = Sys(COLOR_BTNFACE);
  // Part 1 runs from 102 to 200, so mid is 151: the strip 139 to 163 must hold text, while 104 to
  // 122, where left-aligned text would start, must stay empty.
  int mid = (p1.left + p1.right) / 2;
  EXPECT_GT(Ink(sb, {mid - 12, p1.top + 2, mid + 12, p1.bottom - 2}, face), 10) << "a tab centres the text";
  EXPECT_EQ(Ink(sb, {p1.left + 2, p1.top + 2, p1.left + 20, p1.bottom - 2}, face), 0);
  EXPECT_EQ(Pixel(sb, p1.left, p1.top + 3), Sys(COLOR_BTNSHADOW)) << "a sunken part";
  EXPECT_EQ(Pixel(sb, 0, p0.top + 3), face) << "no border asked for";
  EXPECT_GT(Ink(sb, {client.right - 12, client.bottom - 12, client.right, client.bottom}, face), 6) << "the grip";
  // WM_NCHITTEST takes screen coordinates, hence the conversion.
  POINT corner = ScreenOf(sb, client.right - 2, client.bottom - 2);
  EXPECT_EQ(SendMessageA(sb, WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)), HTBOTTOMRIGHT);

  SendMessageA(sb, SB_SETMINHEIGHT, 60, 0);
  // The new minimum is taken up when the bar next handles WM_SIZE.
  SendMessageA(sb, WM_SIZE, 0, 0);
  GetWindowRect(sb, &r);
  EXPECT_EQ(r.bottom - r.top, 60);
  SaveArtefact(sb, "statusbar");
}

TEST_F(BarsTest, ProgressFillsItsShareAndAnEmptyRangeFillsNothing) {
  // Of the 202 pixels one on each side is border, which leaves 200 to fill.
  HWND pb = Make(PROGRESS_CLASSA, PBS_SMOOTH, 10, 10, 202, 20);
  struct Case {
    int low, high, pos;
    int filled;  // pixels of the 200 inside
  } const kCases[] = {
      {0, 100, 50, 100}, {0, 100, 150, 200}, {0, 100, -5, 0}, {0, 0, 7, 0},
      {10, 5, 8, 0},     {0, 1000000, 250000, 50}, {-50, 50, 0, 100},
  };
  // The filled share is 200 * (pos - low) / (high - low): 200 * 250000 / 1000000 = 50, and for
  // -50..50 at 0 it is 200 * 50 / 100 = 100. Positions outside the range count as its nearest end,
  // so 150 fills 200. An empty range (0..0) or a reversed one (10..5) must fill nothing.
  for (const auto& c : kCases) {
    SendMessageA(pb, PBM_SETRANGE32, WPARAM(c.low), c.high);
    SendMessageA(pb, PBM_SETPOS, WPARAM(c.pos), 0);
    std::string why = std::to_string(c.low) + ".." + std::to_string(c.high) + " at " + std::to_string(c.pos);
    PBRANGE range = {};
    SendMessageA(pb, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(range.iLow, c.low) << why;
    InvalidateRect(pb, nullptr, TRUE);
    int highlight = 0;
    // Scans one row through the middle, columns 1 to 200, and counts the pixels in the bar's
    // colour.
    for (int x = 1; x < 201; ++x) highlight += Pixel(pb, x, 10) == Sys(COLOR_HIGHLIGHT);
    EXPECT_EQ(highlight, c.filled) << why;
  }
  SendMessageA(pb, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  SendMessageA(pb, PBM_SETPOS, 95, 0);
  SendMessageA(pb, PBM_SETSTEP, 10, 0);
  // PBM_STEPIT and PBM_DELTAPOS return the position before the move. 95 + 10 = 105 is 5 past the
  // end, so the bar goes on from 5.
  EXPECT_EQ(SendMessageA(pb, PBM_STEPIT, 0, 0), 95);
  EXPECT_EQ(SendMessageA(pb, PBM_GETPOS, 0, 0), 5) << "past the end it starts over";
  EXPECT_EQ(SendMessageA(pb, PBM_DELTAPOS, 10, 0), 5);
  EXPECT_EQ(SendMessageA(pb, PBM_GETPOS, 0, 0), 15);
}

TEST_F(BarsTest, UpDownWritesItsBuddyKeepsItsRangeAndHonoursARefusal) {
  // The edit has to be created first: UDS_AUTOBUDDY takes the window before the up-down as its
  // buddy.
  HWND edit = Make("Edit", WS_BORDER, 10, 10, 80, 22, 70);
  HWND ud = Make(UPDOWN_CLASSA, UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_AUTOBUDDY, 0, 0, 16, 22, 71);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(ud, UDM_GETBUDDY, 0, 0)), edit);
  RECT er, ur;
  GetWindowRect(edit, &er);
  GetWindowRect(ud, &ur);
  EXPECT_EQ(ur.left, er.right) << "the arrows sit at the buddy's right";
  // The buddy gives up the 16 pixels of the arrows: 80 - 16 = 64.
  EXPECT_EQ(er.right - er.left, 64);
  EXPECT_EQ(ur.bottom - ur.top, 22);
  int lo = 0, hi = 0;
  SendMessageA(ud, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
  EXPECT_EQ(lo, 100);  // the classic default runs downwards
  EXPECT_EQ(hi, 0);

  // The upper end does not fit in 16 bits, which is why the 32-bit messages are used.
  SendMessageA(ud, UDM_SETRANGE32, 0, 100000);
  SendMessageA(ud, UDM_SETPOS32, 0, 999);
  auto text = [&] {
    char buf[32] = "";
    GetWindowTextA(edit, buf, sizeof buf);
    return std::string(buf);
  };
  EXPECT_EQ(text(), "999");
  RECT c;
  GetClientRect(ud, &c);
  // One step up from 999 also shows the thousands separator.
  Click(ud, c.right / 2, 3);  // the up arrow
  EXPECT_EQ(text(), "1,000");
  EXPECT_EQ(CountOf(UDN_DELTAPOS), 1);
  // A nonzero answer to UDN_DELTAPOS refuses the step.
  on_notify = [](NMHDR* hdr) -> LRESULT { return hdr->code == UDN_DELTAPOS; };
  Click(ud, c.right / 2, c.bottom - 3);
  EXPECT_EQ(text(), "1,000") << "a refused step changes nothing";
  on_notify = nullptr;
  // The keys go to the edit, which has the focus, and must still move the up-down.
  SetFocus(edit);
  Key(VK_DOWN);
  EXPECT_EQ(text(), "999") << "the arrow keys of the buddy";
  SendMessageA(ud, UDM_SETPOS32, 0, 200000);
  EXPECT_EQ(SendMessageA(ud, UDM_GETPOS32, 0, 0), 100000) << "kept inside the range";
  // The position is read back from the buddy's text, separator included; text that is no number
  // sets the error flag instead.
  SetWindowTextA(edit, "12,345");
  BOOL error = TRUE;
  EXPECT_EQ(SendMessageA(ud, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)), 12345);
  EXPECT_FALSE(error);
  SetWindowTextA(edit, "many");
  SendMessageA(ud, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error));
  EXPECT_TRUE(error);
  // The 16-bit message has no error pointer and reports the failure in its high word; the text is
  // still "many" here.
  EXPECT_EQ(HIWORD(SendMessageA(ud, UDM_GETPOS, 0, 0)), 1);
  EXPECT_EQ(SendMessageA(ud, UDM_SETBASE, 7, 0), 0) << "only 10 and 16";
  SendMessageA(ud, UDM_SETBASE, 16, 0);
  // 1000 is 0x3E8, padded to four digits.
  SendMessageA(ud, UDM_SETPOS32, 0, 1000);
  EXPECT_EQ(text(), "0x03E8");
  // Wrapping at the ends.
  SetWindowLongA(ud, GWL_STYLE, GetWindowLongA(ud, GWL_STYLE) | UDS_WRAP);
  SendMessageA(ud, UDM_SETBASE, 10, 0);
  SendMessageA(ud, UDM_SETRANGE32, 0, 5);
  SendMessageA(ud, UDM_SETPOS32, 0, 5);
  // At the upper end 5, one step up goes round to 0.
  Click(ud, c.right / 2, 3);
  EXPECT_EQ(text(), "0");
}

TEST_F(BarsTest, TenTabsInANarrowControlGetTheUpDownAndScroll) {
  HWND tab = Make(WC_TABCONTROLA, TCS_FOCUSNEVER, 10, 10, 200, 120);
  for (int i = 0; i < 3; ++i) {
    std::string t = "Tab " + std::to_string(i);
    TCITEMA it = {TCIF_TEXT | TCIF_PARAM};
    // The string lives for one pass of the loop; that is enough, as the control keeps its own copy
    // of the text.
    it.pszText = t.data();
    it.lParam = i;
    SendMessageA(tab, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&it));
  }
  HWND ud = FindWindowExA(tab, nullptr, UPDOWN_CLASSA, nullptr);
  // The up-down is created at the first overflow, so here it may be missing altogether.
  EXPECT_TRUE(ud == nullptr || !IsWindowVisible(ud)) << "three tabs fit";
  for (int i = 3; i < 10; ++i) {
    std::string t = "Tab " + std::to_string(i);
    TCITEMA it = {TCIF_TEXT};
    it.pszText = t.data();
    SendMessageA(tab, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&it));
  }
  ud = FindWindowExA(tab, nullptr, UPDOWN_CLASSA, nullptr);
  ASSERT_NE(ud, nullptr);
  EXPECT_TRUE(IsWindowVisible(ud));
  RECT ur, tr;
  GetWindowRect(ud, &ur);
  GetWindowRect(tab, &tr);
  EXPECT_EQ(ur.right, tr.right) << "at the end of the row";
  RECT r0, r1;
  SendMessageA(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r0));
  EXPECT_EQ(r0.left, 2);
  RECT uc;
  GetClientRect(ud, &uc);
  // The click moves the scroller from 0 to 1, and tab 1 becomes the first one shown. Tab 0 then
  // ends where tab 1 starts, at 2, which is why its right edge is below 3.
  Click(ud, uc.right - 3, uc.bottom / 2);  // the right arrow
  SendMessageA(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r0));
  SendMessageA(tab, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r1));
  EXPECT_LT(r0.right, 3) << "scrolled out to the left";
  EXPECT_EQ(r1.left, 2);
  Click(ud, 3, uc.bottom / 2);
  SendMessageA(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r0));
  EXPECT_EQ(r0.left, 2);
  SaveArtefact(tab, "tabs_scrolled");

  // A click selects after TCN_SELCHANGING, which may refuse; TCS_FOCUSNEVER leaves the focus.
  HWND other = Make("Edit", 0, 300, 10, 50, 20, 5);
  SetFocus(other);
  SendMessageA(tab, TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r1));
  Click(tab, r1.left + 5, r1.top + 5);
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 2);
  EXPECT_TRUE(HeardCode(TCN_SELCHANGING));
  EXPECT_TRUE(HeardCode(TCN_SELCHANGE));
  EXPECT_EQ(GetFocus(), other);
  // Refuses the change before it happens: tab 2 must stay current after the click on tab 1.
  on_notify = [](NMHDR* hdr) -> LRESULT { return hdr->code == TCN_SELCHANGING; };
  SendMessageA(tab, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r1));
  Click(tab, r1.left + 5, r1.top + 5);
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 2);
  on_notify = nullptr;
  // Shrinks the window rectangle to the display area and grows it again; the round trip must give
  // back the same top and bottom.
  RECT area = {0, 0, 200, 120}, back;
  SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  back = area;
  SendMessageA(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&back));
  EXPECT_GT(area.top, r1.bottom - 3);
  EXPECT_EQ(back.top, 0);
  EXPECT_EQ(back.bottom, 120);
}

// With a 21 pixel row in a 120 pixel window the row starts at 99, the tab ends at 118 and the
// display area at 120 - 19 - 4 = 97.
TEST_F(BarsTest, BottomTabsSitUnderTheDisplayArea) {
  HWND tab = Make(WC_TABCONTROLA, TCS_BOTTOM, 10, 10, 300, 120);
  TCITEMA it = {TCIF_TEXT};
  it.pszText = const_cast<char*>("Only");
  SendMessageA(tab, TCM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it));
  RECT r, area = {0, 0, 300, 120};
  SendMessageA(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  EXPECT_GE(r.top, area.bottom);
  EXPECT_LE(r.bottom, 120);
  EXPECT_GT(r.bottom, 115);
}

// The tab names image 0 before there is a list and is measured without it; setting the list must
// then widen it by the image's 12 pixels and a gap of 3.
TEST_F(BarsTest, TabImagesWidenTheirTabs) {
  HWND tab = Make(WC_TABCONTROLA, 0, 10, 10, 300, 120);
  TCITEMA it = {TCIF_TEXT | TCIF_IMAGE};
  it.pszText = const_cast<char*>("Fax");
  it.iImage = 0;
  SendMessageA(tab, TCM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it));
  RECT plain;
  SendMessageA(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&plain));
  std::vector<uint32_t> px(size_t(12) * 12, 0xC00000);
  HBITMAP bmp = MakeBitmap(px.data(), 12, 12);
  HIMAGELIST images = ImageList_Create(12, 12, ILC_COLOR24, 1, 1);
  ImageList_Add(images, bmp, nullptr);
  // The list holds its own copy of the pixels, so the bitmap can go.
  DeleteObject(bmp);
  SendMessageA(tab, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
  RECT with;
  SendMessageA(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&with));
  EXPECT_EQ(with.right - with.left, plain.right - plain.left + 12 + 3);
  // The selected tab is drawn 2 pixels further left, so with the padding of 6 the image covers
  // offsets 4 to 15, and offset 11 lies inside it.
  EXPECT_EQ(Pixel(tab, with.left + 6 + 5, (with.top + with.bottom) / 2), 0xC00000u);
  // The control keeps using the list without owning it, so the window goes first.
  DestroyWindow(tab);
  ImageList_Destroy(images);
}

}  // namespace
}  // namespace vx::comctl::test
