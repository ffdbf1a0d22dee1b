// The separator: where its etched line and caption go for each alignment, and its own caption
// behind the text messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "classlib/frames/toolbar/WKSeparator.h"
#include "classlib/frames/tests/SurfacePixels.h"
#include "platform/mfc/mfc.h"

namespace {

// The tests paint a real separator inside a host window and read the host's surface back pixel by
// pixel, as runs of one colour. Red and blue stand for the two halves of the etched line, so a hit
// cannot be confused with caption or background. SeparatorHost sets the colours and orientation
// before it creates the control, then forces a full paint, so a test can measure at once. Expected
// positions are computed from the caption's measured width, which keeps them independent of the
// font.
constexpr COLORREF kShadow = RGB(255, 0, 0);
constexpr COLORREF kHighlight = RGB(0, 0, 255);
using Runs = std::vector<std::pair<int, int>>;  // [from, to) of pixels in one colour

struct SeparatorHost {
  CWnd top;
  CWKSeparator sep;
  SeparatorHost(LPCSTR caption, DWORD align, CSize size, BOOL vertical = FALSE) {
    vx::user::SetScreenSizeForTesting(1024, 768);
    top.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), "Host",
                 WS_POPUP | WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr);
    sep.m_clrShadow = kShadow;
    sep.m_clrHighlight = kHighlight;
    sep.m_bVertical = vertical;
    sep.Create(caption, WS_CHILD | WS_VISIBLE | align | WS_BORDER, CRect(CPoint(0, 0), size), &top, 100);
    ::RedrawWindow(top.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    vx::user::PumpPendingMessages();
  }
  // Destroying the host window takes its child separator with it, while both member objects still
  // exist.
  ~SeparatorHost() { top.DestroyWindow(); }
  COLORREF Pixel(int x, int y) { return vx::frames::test::SurfacePixel(top.m_hWnd, x, y); }
  // Runs of `colour` along row `y` (or column `x` when vertical) over `length` pixels.
  Runs RunsOf(COLORREF colour, int at, int length, bool vertical = false) {
    Runs runs;
    for (int i = 0; i < length; ++i) {
      bool hit = (vertical ? Pixel(at, i) : Pixel(i, at)) == colour;
      // The end of a run is exclusive, so it equals i exactly when the previous pixel was a hit.
      // Hits at 3, 4 and 7 give {3, 5} and {7, 8}.
      if (hit && (runs.empty() || runs.back().second != i)) runs.push_back({i, i + 1});
      else if (hit) runs.back().second = i + 1;
    }
    return runs;
  }
  int CaptionWidth() {
    CClientDC dc(&sep);
    CRect r(0, 0, 0, 0);
    // DT_CALCRECT only measures: it widens r to the text and draws nothing.
    dc.DrawText(sep.m_strCaption, -1, &r, DT_CALCRECT | DT_SINGLELINE);
    return r.Width();
  }
  void SavePng(const std::string& name) { vx::frames::test::SaveArtefact(top.m_hWnd, name); }
};

TEST(Separator, WithoutCaptionOneEtchedLineRunsThroughTheMiddle) {
  SeparatorHost h(nullptr, SS_LEFT, CSize(200, 20));
  // Middle row 10: shadow on row 9 (all but the last column), highlight on row 10.
  EXPECT_EQ(h.RunsOf(kShadow, 9, 200), (Runs{{0, 199}}));
  EXPECT_EQ(h.RunsOf(kHighlight, 10, 200), (Runs{{0, 200}}));
  EXPECT_TRUE(h.RunsOf(kShadow, 8, 200).empty());
  EXPECT_TRUE(h.RunsOf(kHighlight, 11, 200).empty());
  EXPECT_EQ(h.sep.GetStyle() & WS_BORDER, 0u) << "the border gives way to the line";
}

TEST(Separator, TheLineLeavesRoomForTheCaptionByAlignment) {
  struct Case {
    DWORD align;
    const char* png;
  } cases[] = {{SS_LEFT, "separator-left.png"}, {SS_RIGHT, "separator-right.png"}, {SS_CENTER, "separator-centre.png"}};
  for (const Case& c : cases) {
    SeparatorHost h("Fax history", c.align, CSize(200, 21));
    const int w = h.CaptionWidth();
    ASSERT_GT(w, 20);
    Runs want;
    if (c.align == SS_LEFT) want = {{w + 6, 199}};
    if (c.align == SS_RIGHT) want = {{0, 200 - w - 6 - 1}};
    if (c.align == SS_CENTER) {
      // The caption is centred on column 100 with 6 pixels of air on each side. For a width of 61,
      // first_end is 100 - 30 - 6 = 64, so the left piece ends before column 63 and the right one
      // starts at 64 + 61 + 12 = 137.
      const int first_end = 100 - w / 2 - 6;
      want = {{0, first_end - 1}, {first_end + w + 12, 199}};
    }
    // Height 21: the middle rounds up to row 11, so the shadow row is 10.
    EXPECT_EQ(h.RunsOf(kShadow, 10, 200), want) << "align " << c.align << " caption width " << w;
    h.SavePng(c.png);
  }
}

TEST(Separator, ACaptionTooLongForTheLineShowsOnlyTheCaption) {
  SeparatorHost h("A caption far too long to leave any room for a line", SS_LEFT, CSize(80, 20));
  EXPECT_TRUE(h.RunsOf(kShadow, 9, 80).empty());
  EXPECT_TRUE(h.RunsOf(kHighlight, 10, 80).empty());
}

TEST(Separator, VerticalLineRunsDownTheMiddleColumn) {
  SeparatorHost h(nullptr, SS_LEFT, CSize(20, 150), TRUE);
  EXPECT_EQ(h.RunsOf(kShadow, 9, 150, true), (Runs{{0, 149}}));
  EXPECT_EQ(h.RunsOf(kHighlight, 10, 150, true), (Runs{{0, 150}}));
}

TEST(Separator, TextMessagesWorkOnTheCaption) {
  SeparatorHost h("Received", SS_LEFT, CSize(200, 20));
  EXPECT_EQ(std::string(h.sep.m_strCaption), "Received");
  char buf[64];
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(h.sep.SendMessage(WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buf)), 0);
  EXPECT_EQ(buf[0], 'x') << "a buffer of size 0 stays untouched";
  EXPECT_EQ(h.sep.SendMessage(WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf)), 8);
  EXPECT_STREQ(buf, "Received");
  // The size counts the terminating zero, so a buffer of 4 takes three characters, and the result
  // is the number copied without the zero.
  EXPECT_EQ(h.sep.SendMessage(WM_GETTEXT, 4, reinterpret_cast<LPARAM>(buf)), 3);
  EXPECT_STREQ(buf, "Rec");
  EXPECT_TRUE(h.sep.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Sent items")));
  EXPECT_EQ(h.sep.SendMessage(WM_GETTEXTLENGTH), 10);
  // The line moves at once for the longer caption.
  EXPECT_EQ(h.RunsOf(kShadow, 9, 200), (Runs{{h.CaptionWidth() + 6, 199}}));
}

}  // namespace
