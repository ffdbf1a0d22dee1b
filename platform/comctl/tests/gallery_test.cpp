// The gallery of common controls rendered headless: pixel probes of what each control fixes, and
// the picture kept as test-artefacts/comctl_gallery.png.
#include "platform/comctl/tests/gallery.h"
#include "platform/comctl/tests/parent_fixture.h"

namespace vx::comctl::test {
namespace {

using GalleryTest = ParentFixture;

TEST_F(GalleryTest, RendersHeadlessWithEachControlInPlace) {
  Gallery g = BuildGallery();
  Pump();
  SaveArtefact(g.frame, "comctl_gallery");
  uint32_t face = Sys(COLOR_BTNFACE);
  // The list view: the selected row in the highlight colour across its width (full-row
  // selection), without the focus.
  RECT row = {LVIR_BOUNDS};
  SendMessageA(g.list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
  EXPECT_EQ(Pixel(g.list, 300, row.top + 2), face) << "shown selected without the focus";
  SetFocus(g.list);
  Pump();
  EXPECT_EQ(Pixel(g.list, 300, row.top + 2), Sys(COLOR_HIGHLIGHT));
  RECT other = {LVIR_BOUNDS};
  SendMessageA(g.list, LVM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&other));
  EXPECT_EQ(Pixel(g.list, 300, other.top + 2), Sys(COLOR_WINDOW));
  // The flat bar's drop-down shows its arrow; the combo box sits on the wide separator.
  RECT print;
  SendMessageA(g.flat_bar, TB_GETRECT, kGalleryPrint, reinterpret_cast<LPARAM>(&print));
  EXPECT_GT(Ink(g.flat_bar, {print.right - 14, print.top, print.right, print.bottom}, face), 4);
  RECT combo;
  GetWindowRect(g.combo, &combo);
  EXPECT_EQ(combo.right - combo.left, 180);
  // The list-style bar: texts beside images, so buttons differ in width.
  RECT send, view;
  SendMessageA(g.list_bar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&send));
  SendMessageA(g.list_bar, TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&view));
  EXPECT_NE(send.right - send.left, view.right - view.left);
  // Ten tabs need the up-down.
  HWND scroller = FindWindowExA(g.tabs, nullptr, UPDOWN_CLASSA, nullptr);
  ASSERT_NE(scroller, nullptr);
  EXPECT_TRUE(IsWindowVisible(scroller));
  // The progress bar at 60 %.
  RECT pr;
  GetClientRect(g.progress, &pr);
  EXPECT_EQ(Pixel(g.progress, pr.right * 3 / 10, pr.bottom / 2), Sys(COLOR_HIGHLIGHT));
  EXPECT_EQ(Pixel(g.progress, pr.right * 9 / 10, pr.bottom / 2), face);
  // The up-down wrote its buddy; the picker shows its date.
  char text[32];
  GetWindowTextA(g.spin_buddy, text, sizeof text);
  EXPECT_STREQ(text, "3");
  GetWindowTextA(g.date, text, sizeof text);
  EXPECT_STREQ(text, "12/13/2026");
  RECT dr;
  GetClientRect(g.date, &dr);
  EXPECT_GT(Ink(g.date, {3, 3, 60, dr.bottom - 3}, Sys(COLOR_WINDOW)), 20);
  // The status bar: at the bottom, with its grip.
  RECT sr, fr;
  GetWindowRect(g.status, &sr);
  GetWindowRect(g.frame, &fr);
  EXPECT_EQ(sr.bottom, fr.bottom);
  RECT sc;
  GetClientRect(g.status, &sc);
  EXPECT_GT(Ink(g.status, {sc.right - 12, sc.bottom - 12, sc.right, sc.bottom}, face), 6);
  SaveArtefact(g.frame, "comctl_gallery");
  DestroyWindow(g.frame);
  ImageList_Destroy(g.images);
}

}  // namespace
}  // namespace vx::comctl::test
