// The image viewer: loads, turns, the empty viewer's background, the halftone copy and palette
// messages on an 8-bit display, its context menu; screenshots at 50 %, 200 % and turned.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "classlib/controls/WKImageViewer.h"
#include "classlib/controls/tests/Hosted.h"
#include "classlib/controls/tests/Picture.h"
#include "tools/testmain/vx_test.h"

namespace {

using vx::classlib::test::kMark;
using vx::classlib::test::Picture;

// Records how the palette was realised.
class RecordingViewer : public CWKImageViewer {
 public:
  // Entries stand in call order, and the second value is the count the base class returned.
  std::vector<std::pair<BOOL, UINT>> realised;  // foreground, entries
  UINT RealizeImagePalette(BOOL redraw, BOOL foreground) override {
    // The base does the real work first, so the record holds its actual result, and the caller
    // gets the same count it would get without this override.
    UINT n = CWKImageViewer::RealizeImagePalette(redraw, foreground);
    realised.emplace_back(foreground, n);
    return n;
  }
};
using Host = vx::classlib::test::Hosted<RecordingViewer>;

// A failed open or write is only recorded as a test failure. The path comes back either way, so
// callers must check the load that follows.
std::string SavePicture(CWKDIB& dib, const std::string& name) {
  std::string path = vx::test::Root() + "/tmp/" + name;
  CFile file;
  EXPECT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
  CArchive ar(&file, CArchive::store);
  EXPECT_TRUE(dib.Write(ar));
  // The archive buffers its output, so it has to be closed while the file is still open or the
  // tail of the bitmap would be lost.
  ar.Close();
  file.Close();
  return path;
}

// Loads a picture as a bitmap file held in memory.
BOOL LoadThroughFile(CWKImageViewer& viewer, CWKDIB picture) {
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  picture.Write(ar);
  ar.Close();
  // Nothing seeks back after writing, so the viewer receives the file positioned at its end and
  // must find the start of the bitmap itself.
  return viewer.LoadImageFromFile(&file);
}

// Takes a copy of everything GlobalSize reports, so comparing two blocks covers header and padding
// as well as pixels. The copy stays valid when the viewer later changes or replaces its image.
std::vector<BYTE> Block(const CWKDIB& dib) {
  HGLOBAL h = dib.GetHandle();
  auto* p = static_cast<BYTE*>(GlobalLock(h));
  std::vector<BYTE> b(p, p + GlobalSize(h));
  GlobalUnlock(h);
  return b;
}

TEST(ImageViewer, LoadsAndTurnsWithNewScrollSizes) {
  Host h;
  CWKDIB picture = Picture(300, 200);
  const std::string path = SavePicture(picture, "picture.bmp");
  // Nothing has been loaded yet, so the failed load must leave the viewer empty.
  EXPECT_FALSE(h.view.LoadImageFromPath((path + ".missing").c_str()));
  EXPECT_TRUE(h.view.IsEmpty());
  ASSERT_TRUE(h.view.LoadImageFromPath(path.c_str()));
  EXPECT_EQ(h.view.GetImageSize(), CSize(300, 200));
  EXPECT_EQ(h.view.GetDeviceSize(), CSize(300, 200));
  const std::vector<BYTE> first = Block(h.view.GetImage());

  // SendMessage returns only after the command is handled, so the sizes can be checked at once. A
  // quarter turn swaps width and height, and the device size follows because the zoom is 100 %.
  h.view.SendMessage(WM_COMMAND, ID_WKIMAGE_ROTATE_90, 0);
  EXPECT_EQ(h.view.GetImageSize(), CSize(200, 300));
  EXPECT_EQ(h.view.GetDeviceSize(), CSize(200, 300));
  // Together with the turn above these make four quarter turns, 360 degrees, so each byte must be
  // back where it was.
  for (int i = 0; i < 3; ++i) h.view.SendMessage(WM_COMMAND, ID_WKIMAGE_ROTATE_90, 0);
  EXPECT_EQ(Block(h.view.GetImage()), first);
  // A half turn equals a mirror in both directions, so the two mirrors undo it: pixel (0, 0) goes
  // to (299, 199), then one mirror restores x and the other y.
  h.view.SendMessage(WM_COMMAND, ID_WKIMAGE_ROTATE_180, 0);
  h.view.SendMessage(WM_COMMAND, ID_WKIMAGE_MIRROR_COLUMNS, 0);
  h.view.SendMessage(WM_COMMAND, ID_WKIMAGE_MIRROR_ROWS, 0);
  EXPECT_EQ(Block(h.view.GetImage()), first);

  // A path that opens but is no bitmap leaves the viewer empty; a missing one leaves it as it was.
  EXPECT_FALSE(h.view.LoadImageFromPath((path + ".missing").c_str()));
  EXPECT_FALSE(h.view.IsEmpty());
  std::string junk = vx::test::Root() + "/tmp/junk.bmp";
  FILE* f = fopen(junk.c_str(), "wb");
  // The text begins with the bitmap signature "BM", but its 12 bytes are fewer than the 14 of a
  // bitmap file header.
  fputs("BMnot really", f);
  fclose(f);
  EXPECT_FALSE(h.view.LoadImageFromPath(junk.c_str()));
  EXPECT_TRUE(h.view.IsEmpty());
  // Turning an empty viewer changes nothing and fits nothing.
  h.view.SendMessage(WM_COMMAND, ID_WKSCROLL_FIT_TO_WINDOW, 0);
  h.view.SendMessage(WM_COMMAND, ID_WKIMAGE_ROTATE_90, 0);
  EXPECT_EQ(h.view.GetZoomLevel(), 100);
}

TEST(ImageViewer, EmptyViewerErasesToItsBackground) {
  Host h;
  h.view.m_crBackground = RGB(10, 120, 80);
  h.Paint();
  // The corners and the middle of the 300 by 200 area show that the whole of it is erased, not
  // just a part.
  for (CPoint p : {CPoint(0, 0), CPoint(299, 0), CPoint(0, 199), CPoint(299, 199), CPoint(150, 100)})
    EXPECT_EQ(h.Pixel(p.x, p.y), RGB(10, 120, 80)) << p.x << "," << p.y;
}

TEST(ImageViewer, ShowsZoomedPlacedAndTurnedPictures) {
  Host h;
  ASSERT_TRUE(LoadThroughFile(h.view, Picture(300, 200)));
  h.view.m_crBackground = RGB(250, 250, 250);

  // 50 % in the middle: 150 by 100 at (75, 50).
  h.view.SetContentAlignment(4);
  h.view.SetZoomLevel(50);
  h.Paint();
  // Each probe sits one pixel from an edge: (76, 51) is just inside the origin, x = 74 just left
  // of it, and (226, 151) just past the last pixel at (224, 149).
  EXPECT_EQ(h.Pixel(76, 51), kMark);
  EXPECT_EQ(h.Pixel(74, 51), RGB(250, 250, 250));
  EXPECT_EQ(h.Pixel(226, 151), RGB(250, 250, 250));
  EXPECT_TRUE(h.SavePng("image_viewer_50_centred.png"));

  // 200 %, scrolled to the middle: the mark is out of sight, the gradient fills the window.
  h.view.SetZoomLevel(200);
  // At 200 % the picture is 600 by 400 in a 300 by 200 window, so scrolling ranges up to (300,
  // 200) and (150, 100) is half of that.
  h.view.ScrollToDevicePosition(CPoint(150, 100));
  h.Paint();
  EXPECT_EQ(h.Position(), CPoint(150, 100));
  EXPECT_NE(h.Pixel(5, 5), kMark);
  EXPECT_NE(h.Pixel(5, 5), RGB(250, 250, 250));
  EXPECT_TRUE(h.SavePng("image_viewer_200_scrolled.png"));

  // Turned clockwise at 50 %: the mark moves to the top-right corner.
  h.view.SetZoomLevel(50);
  h.view.SendMessage(WM_COMMAND, ID_WKIMAGE_ROTATE_90, 0);
  h.Paint();
  // The turned picture is 200 by 300, or 100 by 150 at 50 %. Centred, it starts at ((300 - 100) /
  // 2, (200 - 150) / 2) = (100, 25).
  CPoint origin = h.view.GetViewportOrigin(nullptr);
  EXPECT_EQ(origin, CPoint(100, 25));
  EXPECT_EQ(h.Pixel(origin.x + 100 - 2, origin.y + 1), kMark);
  EXPECT_NE(h.Pixel(origin.x + 1, origin.y + 1), kMark);
  EXPECT_TRUE(h.SavePng("image_viewer_rotated.png"));
}

TEST(ImageViewer, EightBitDisplayShowsTheHalftoneCopyAndRealisesItsPalette) {
  // The depth applies beyond a single host, so it is set before the host is created and put back
  // to 32 after that host is gone.
  vx::gdi::SetDisplayBitsPerPixel(8);
  {
    Host h;
    h.view.SendMessage(WM_SETTINGCHANGE, 0, 0);  // the display changed: read its depth again
    ASSERT_TRUE(LoadThroughFile(h.view, Picture(60, 40)));
    ASSERT_TRUE(h.view.NeedsDisplayCopy());
    EXPECT_EQ(h.view.m_displayCopy.GetBitCount(), 8);
    ASSERT_NE(h.view.GetImagePalette(), nullptr);
    h.Paint();
    // The red mark is drawn through the halftone palette's nearest colour, a strong red.
    const COLORREF mark = h.Pixel(1, 1);
    EXPECT_GT(GetRValue(mark), 200);
    EXPECT_LT(GetGValue(mark), 60);
    EXPECT_TRUE(h.SavePng("image_viewer_8bit.png"));

    // Drops what loading and painting recorded, so that only the four messages below count.
    h.view.realised.clear();
    h.view.SendMessage(WM_SETFOCUS, 0, 0);
    h.view.SendMessage(WM_QUERYNEWPALETTE, 0, 0);
    h.view.SendMessage(WM_PALETTECHANGED, reinterpret_cast<WPARAM>(h.top.m_hWnd), 0);
    h.view.SendMessage(WM_PALETTECHANGED, reinterpret_cast<WPARAM>(h.view.m_hWnd), 0);  // its own
    // Four messages leave three records. Answering a WM_PALETTECHANGED that the window itself
    // caused would realise the palette again and could go on without end.
    ASSERT_EQ(h.view.realised.size(), 3u);
    EXPECT_EQ(h.view.realised[0], std::make_pair(BOOL(TRUE), 256u));
    EXPECT_EQ(h.view.realised[1], std::make_pair(BOOL(FALSE), 256u));
    EXPECT_EQ(h.view.realised[2], std::make_pair(BOOL(FALSE), 256u));
  }
  vx::gdi::SetDisplayBitsPerPixel(32);
  {
    Host h;
    h.view.SendMessage(WM_SETTINGCHANGE, 0, 0);
    // The picture is assigned directly instead of being loaded, so InitializeImage must follow
    // before the viewer is used.
    h.view.m_image = Picture(60, 40);
    h.view.InitializeImage(CSize(100, 100), CSize(10, 10));
    EXPECT_FALSE(h.view.NeedsDisplayCopy());
    EXPECT_TRUE(h.view.m_displayCopy.IsEmpty());
    EXPECT_EQ(h.view.SendMessage(WM_QUERYNEWPALETTE, 0, 0), 0);
    h.view.SendMessage(WM_PALETTECHANGED, reinterpret_cast<WPARAM>(h.top.m_hWnd), 0);
    // Passes when nothing was recorded too; what matters is that no call reports realised entries.
    for (auto& r : h.view.realised) EXPECT_EQ(r.second, 0u);
    h.Paint();
    EXPECT_EQ(h.Pixel(1, 1), kMark);
  }
}

TEST(ImageViewer, ContextMenuAddsPlacementTurnsAndMirrors) {
  Host h;
  h.view.m_image = Picture(30, 20);
  h.view.InitializeImage(CSize(100, 100), CSize(10, 10));
  h.view.SetContentAlignment(4);
  std::string shown;
  // The hook stands in for the user: it notes the menu's text and returns the chosen command, so
  // the modal menu does not wait for input.
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest& r) -> std::optional<int> {
    shown = vx::user::DescribeMenu(r.menu);
    return ID_WKIMAGE_ALIGN_BOTTOM_RIGHT;
  });
  h.view.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h.view.m_hWnd), MAKELPARAM(10, 10));
  vx::user::PumpPendingMessages();
  // The hook holds a reference to the local string, so it must be removed before the test returns.
  vx::user::SetModalTestHook(nullptr);
  // Compares just the text ahead of the zoom submenu. If "&Zoom" were absent, find would return
  // npos, substr would give the whole text and the comparison would fail.
  EXPECT_EQ(shown.substr(0, shown.find("&Zoom")),
            "&Alignment\n  &Top left = 26775\n  &Centre = 26776 [x]\n  &Bottom right = 26777\n-\n");
  EXPECT_NE(shown.find("&Smooth scrolling = 26806 [x]\n-\n&Rotate\n  90 degrees &clockwise = 26700\n"
                       "  &180 degrees = 26771\n  90 degrees &anticlockwise = 26772\n&Mirror\n"
                       "  &Left to right = 26773\n  &Top to bottom = 26774\n"),
            std::string::npos)
      << shown;
  // The chosen command moved the alignment from 4, the centre ticked above, to 8, the bottom
  // right.
  EXPECT_EQ(h.view.GetContentAlignment(), 8);
}

}  // namespace
