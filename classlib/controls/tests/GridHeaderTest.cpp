// The grid header's sort arrow, pixel by pixel, and its owner-drawn item.
#include <gtest/gtest.h>

#include <string>

#include "classlib/controls/WKGridHeader.h"
#include "platform/gdi/window_surface.h"
#include "platform/mfc/mfc.h"
#include "tools/testmain/vx_test.h"

namespace {

// A header item drawn into a memory bitmap, as the header control would ask for it.
class HeaderPicture {
 public:
  // The rectangle starts at 0, 0, so item coordinates are also bitmap coordinates, and 32 bits per
  // pixel let At compare exact colours.
  HeaderPicture(int width, int height) : rect_{0, 0, width, height} {
    dc_.CreateCompatibleDC(nullptr);
    bitmap_.CreateBitmap(width, height, 1, 32, nullptr);
    old_ = dc_.SelectObject(bitmap_.GetSafeHandle());
  }
  // The bitmap must leave the DC before the members are destroyed, because a GDI object should not
  // be deleted while it is selected.
  ~HeaderPicture() { dc_.SelectObject(old_); }

  // Calls DrawItem directly, without a message. The font is selected beforehand because the arrow
  // takes its size from the font in the DC, and the old one is put back so that the caller's font
  // is free again.
  void Draw(CWKGridHeader& header, int item, UINT state, CFont& font) {
    HGDIOBJ old_font = dc_.SelectObject(font.GetSafeHandle());
    DRAWITEMSTRUCT d = {};
    d.CtlType = ODT_HEADER;
    d.itemID = UINT(item);
    d.itemState = state;
    d.itemAction = ODA_DRAWENTIRE;
    d.hDC = dc_.m_hDC;
    d.rcItem = rect_;
    header.DrawItem(&d);
    dc_.SelectObject(old_font);
  }
  COLORREF At(int x, int y) { return dc_.GetPixel(x, y); }
  // Measures two spaces in the same DC and font that Draw uses. The arrow tests express their
  // coordinates in this unit, so they hold for whatever font the system supplies.
  int SpaceUnit(CFont& font) {
    HGDIOBJ old_font = dc_.SelectObject(font.GetSafeHandle());
    int s = 2 * dc_.GetTextExtent(" ", 1).cx;
    dc_.SelectObject(old_font);
    return s;
  }
  // The bounding box of the pixels in text colour.
  RECT TextBox() {
    // The box starts inside out, so the first hit sets all four sides. Without a hit right stays
    // -1, less than left, which a caller can test for. Right and bottom are the last pixels hit,
    // not one past them.
    RECT box = {rect_.right, rect_.bottom, -1, -1};
    const COLORREF text = ::GetSysColor(COLOR_BTNTEXT);
    for (int y = 0; y < rect_.bottom; ++y)
      for (int x = 0; x < rect_.right; ++x)
        if (At(x, y) == text) {
          box.left = std::min<int>(box.left, x);
          box.top = std::min<int>(box.top, y);
          box.right = std::max<int>(box.right, x);
          box.bottom = std::max<int>(box.bottom, y);
        }
    return box;
  }

  RECT rect_;

 private:
  CDC dc_;
  CBitmap bitmap_;
  HGDIOBJ old_ = nullptr;
};

class GridHeader : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCommonControls();
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_WINDOW)), "grid",
                                 WS_POPUP | WS_VISIBLE, 10, 10, 420, 200, nullptr, nullptr));
    ASSERT_TRUE(list_.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 400, 180), &parent_, 100));
    list_.InsertColumn(0, "Recipient", LVCFMT_LEFT, 150);
    list_.InsertColumn(1, "Number", LVCFMT_LEFT, 120, 1);
    list_.InsertColumn(2, "Pages", LVCFMT_RIGHT, 80, 2);
    // The list view creates its header itself, so header_ takes over that existing window instead
    // of making one.
    ASSERT_TRUE(header_.SubclassWindow(list_.GetHeaderCtrl()->m_hWnd));
  }
  // Destroying the parent also destroys the list and the header inside it.
  void TearDown() override { parent_.DestroyWindow(); }

  // Reads the format from the control itself, so the tests see what the header holds and not what
  // the class remembers.
  int Format(int column) {
    HDITEMA item = {};
    item.mask = HDI_FORMAT;
    header_.GetItem(column, &item);
    return item.fmt;
  }

  CWnd parent_;
  CListCtrl list_;
  CWKGridHeader header_;
};

CFont MakeFont(int height) {
  CFont font;
  LOGFONTA lf = {};
  // A positive height asks for a cell height. The face is left open, which is why the tests
  // measure the space instead of assuming it.
  lf.lfHeight = height;
  font.CreateFontIndirect(&lf);
  return font;
}

// Direction 1 points up, with the apex at the top; -1 points down, with the tip at the bottom.
struct ArrowCase {
  int font_height;
  int direction;
};

class GridHeaderArrow : public GridHeader, public ::testing::WithParamInterface<ArrowCase> {};

// The arrow's corners sit where the unit (twice a space of the header's font) puts them, each
// stroke in its own shade; LineTo leaves a stroke's last pixel to the next stroke.
TEST_P(GridHeaderArrow, EndPointsFollowTheFontsSpaceWidth) {
  const ArrowCase& c = GetParam();
  CFont font = MakeFont(c.font_height);
  HeaderPicture picture(150, 3 * c.font_height);
  const int s = picture.SpaceUnit(font);
  ASSERT_GT(s, 0);
  header_.SetSortMark(0, c.direction);
  picture.Draw(header_, 0, 0, font);

  // An example with s = 8 and a 150 x 39 picture: the upward arrow has its apex at (134, 7), its
  // right foot at (138, 31) and the end of its base at (129, 31). The downward one has its corners
  // at (138, 7) and (129, 7) and its tip at (133, 31).
  const int R = picture.rect_.right, B = picture.rect_.bottom;
  const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT), dark = ::GetSysColor(COLOR_BTNSHADOW);
  const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  if (c.direction == 1) {
    EXPECT_EQ(picture.At(R - 2 * s, s - 1), dark) << "the shadowed left side ends on the apex";
    EXPECT_EQ(picture.At(R - 3 * s / 2, B - s), light) << "right foot";
    EXPECT_EQ(picture.At(R - 5 * s / 2 - 1, B - s), light) << "base ends one short of its target";
    // The pixel just beyond the base must still be background, which pins the length of the stroke
    // from both sides.
    EXPECT_EQ(picture.At(R - 5 * s / 2 - 2, B - s), face);
    EXPECT_EQ(picture.At(R - 5 * s / 2 - 1, B - s - 1), dark) << "left side starts above the base";
    EXPECT_EQ(picture.At(R - 2 * s, s - 2), face) << "left side stops below the apex";
  } else {
    EXPECT_EQ(picture.At(R - 3 * s / 2, s - 1), light) << "right corner";
    EXPECT_EQ(picture.At(R - 2 * s - 1, B - s), dark) << "tip";
    EXPECT_EQ(picture.At(R - 2 * s - 1, B - s + 1), face) << "the light side stops at the tip";
    EXPECT_EQ(picture.At(R - 5 * s / 2 - 1, s - 1), dark) << "left corner";
    EXPECT_EQ(picture.At(R - 3 * s / 2 - 1, s - 1), dark) << "top edge";
  }
}

INSTANTIATE_TEST_SUITE_P(DirectionsAndFonts, GridHeaderArrow,
                         ::testing::Values(ArrowCase{13, 1}, ArrowCase{13, -1}, ArrowCase{24, 1}, ArrowCase{24, -1}));

TEST_F(GridHeader, PressedItemMovesItsTextButNotItsArrow) {
  CFont font = MakeFont(14);
  header_.SetSortMark(0, 1);
  HeaderPicture up(150, 28), down(150, 28);
  up.Draw(header_, 0, 0, font);
  down.Draw(header_, 0, ODS_SELECTED, font);

  RECT a = up.TextBox(), b = down.TextBox();
  ASSERT_GE(a.right, a.left) << "the text was drawn";
  // Both pictures share size and font, so the shift can only come from ODS_SELECTED: one pixel
  // right and two down.
  EXPECT_EQ(b.left - a.left, 1);
  EXPECT_EQ(b.top - a.top, 2);

  const int s = up.SpaceUnit(font);
  // The arrow reaches at most 5 * s / 2 + 1 pixels in from the right edge, so a strip of 3 * s
  // holds all of it.
  for (int x = 150 - 3 * s; x < 150; ++x)
    for (int y = 0; y < 28; ++y) ASSERT_EQ(up.At(x, y), down.At(x, y)) << "arrow area at " << x << "," << y;
}

TEST_F(GridHeader, OnlyTheSortColumnIsOwnerDrawnAndTheMarkComesOff) {
  header_.SetSortMark(1, -1);
  EXPECT_TRUE(Format(1) & HDF_OWNERDRAW);
  EXPECT_FALSE(Format(0) & HDF_OWNERDRAW);
  // Marking another column has to undo the old one as well, so both items are looked at
  // afterwards.
  header_.SetSortMark(2, 1);
  EXPECT_FALSE(Format(1) & HDF_OWNERDRAW);
  EXPECT_TRUE(Format(1) & HDF_STRING) << "the plain item gets its text back";
  EXPECT_TRUE(Format(2) & HDF_OWNERDRAW);
  EXPECT_TRUE(Format(2) & HDF_RIGHT) << "other format bits stay";
  header_.SetSortMark(0, 0);
  for (int column = 0; column < 3; ++column) EXPECT_FALSE(Format(column) & HDF_OWNERDRAW) << column;
  EXPECT_EQ(header_.GetSortDirection(), 0);
}

// The real header asks the class to draw the sorted item: the arrow appears on screen in the
// item's rectangle, and nowhere else.
TEST_F(GridHeader, TheHeaderControlDrawsTheArrowThroughTheClass) {
  header_.SetSortMark(1, 1);
  // The pixels are read from the window, so the painting must be finished first.
  parent_.UpdateWindow();
  vx::user::PumpPendingMessages();
  CRect item;
  header_.GetItemRect(1, &item);
  CClientDC dc(&header_);
  // A fresh DC does not carry the header's font, so it is selected before the unit is measured;
  // otherwise s would not match the arrow on screen.
  HGDIOBJ old = dc.SelectObject(HGDIOBJ(header_.SendMessage(WM_GETFONT)));
  const int s = 2 * dc.GetTextExtent(" ", 1).cx;
  dc.SelectObject(old);
  // The arrow's lit side, inside the item's edges and left of its right border, whatever the
  // font's space makes of its size.
  int lit = 0;
  for (int x = item.right - 3 * s; x < item.right - s; ++x)
    for (int y = item.top + 2; y < item.bottom - 2; ++y) lit += dc.GetPixel(x, y) == ::GetSysColor(COLOR_BTNHIGHLIGHT);
  EXPECT_GE(lit, s) << "no arrow at the sorted item's right";

  std::string dir = vx::test::BuildPath("test-artefacts");
  // The result is not checked because the directory may already exist; if it could not be made,
  // the save below fails.
  CreateDirectoryA(dir.c_str(), nullptr);
  EXPECT_TRUE(vx::gdi::SaveWindowSurfacePng(VxHandleToUlong(parent_.m_hWnd), (dir + "/grid_header_sorted.png").c_str()));
}

}  // namespace
