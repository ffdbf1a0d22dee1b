#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "client/core/tests/FrameSurface.h"
#include "client/sending/FaxViewerWnd.h"
#include "client/sending/HostFilePath.h"
#include "client/sending/ThumbnailViewer.h"
#include "client/sending/ViewFaxFrame.h"
#include "client/sending/tests/CoverTestSupport.h"
#include "client/sending/tests/FaxPagesSupport.h"
#include "client/sending/tests/ShownViewer.h"
#include "platform/gdi/window_surface.h"

namespace vx::client::testing {
namespace {

// An owner window and a viewer frame over it, shown, headless.
class Viewer : public RecordFixture {
 protected:
  void SetUp() override {
    RecordFixture::SetUp();
    viewer_ = std::make_unique<ShownViewer>();
    ASSERT_TRUE(viewer_->Show()) << "the frame was not created";
    frame_ = viewer_->frame;
  }
  void TearDown() override {
    viewer_.reset();
    RecordFixture::TearDown();
  }
  void Show(const JobSpec& spec) {
    HeldRecord held(MakeJob(spec));
    frame_->LoadFax(held.get());
    Settle();
  }
  void Settle() { SettleFrame(frame_); }
  void Command(UINT id) {
    frame_->SendMessage(WM_COMMAND, id);
    Settle();
  }
  // A pixel of a child window's client area, read from the frame's surface.
  COLORREF Pixel(HWND child, int x, int y) { return ChildPixel(frame_->m_hWnd, child, x, y); }
  void SavePng(const std::string& name) { SaveFrameArtefact(frame_->m_hWnd, name); }
  std::string StatusText() { return std::string(frame_->StatusBar().GetPaneText(0).GetString()); }
  bool Enabled(UINT id) { return frame_->ToolBar().GetToolBarCtrl().IsButtonEnabled(int(id)); }
  // A received fax of `pages` marked pages.
  JobSpec Received(int pages) { return {.id = 7, .log = 16, .fileList = WriteFaxTiff("rx.tif", pages, 0)}; }

  std::unique_ptr<ShownViewer> viewer_;
  ViewFaxFrame* frame_ = nullptr;
};

TEST_F(Viewer, PanesThumbnailsAndPageTextOfASixPageFax) {
  const std::string cover = WriteTemplate("cover.pg", {});
  Show({.id = 3, .log = 4, .fileList = WriteFaxTiff("fax.tif", 5, 1), .cover = cover});
  EXPECT_FALSE(viewer_->owner.IsWindowEnabled());
  ASSERT_EQ(frame_->GetPageCount(), 6);
  EXPECT_EQ(StatusText(), "Page 1 of 6");
  SavePng("viewer-six-pages.png");

  // The auto-arranged thumbnails lie in the list's slots, none beside the pane or on another, each
  // a white page on the grey list; those below the pane are reached with the scroll bar.
  CListCtrl& list = frame_->Thumbnails()->List();
  ASSERT_EQ(list.GetItemCount(), 6);
  CRect client;
  list.GetClientRect(&client);
  std::vector<CRect> places;
  for (int i = 0; i < 6; ++i) {
    CRect bounds;
    list.GetItemRect(i, &bounds, LVIR_BOUNDS);
    EXPECT_GE(bounds.left, client.left) << "item " << i;
    EXPECT_LE(bounds.right, client.right) << "item " << i;
    for (const CRect& other : places) {
      CRect overlap;
      EXPECT_FALSE(::IntersectRect(&overlap, &bounds, &other)) << "item " << i;
    }
    places.push_back(bounds);
  }
  EXPECT_TRUE(list.GetStyle() & WS_VSCROLL);
  SCROLLINFO bar = {sizeof bar, SIF_ALL};
  ASSERT_TRUE(list.GetScrollInfo(SB_VERT, &bar));
  EXPECT_GE(bar.nMax - bar.nMin + 1, places.back().bottom - places.front().top) << "every thumbnail in reach";
  for (int i = 0; i < 2; ++i) {
    CRect icon;
    list.GetItemRect(i, &icon, LVIR_ICON);
    const int x = icon.CenterPoint().x, y = icon.CenterPoint().y;
    EXPECT_EQ(Pixel(list.m_hWnd, x, y + 40), RGB(255, 255, 255)) << "item " << i;
  }
  EXPECT_EQ(Pixel(list.m_hWnd, client.right - 3, 3), RGB(128, 128, 128)) << "the grey list beside the thumbnails";
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 0);

  // The page pane starts after the 240-pixel thumbnail pane and the splitter bar.
  RECT pane;
  ::GetWindowRect(frame_->PagePane()->m_hWnd, &pane);
  POINT left = {pane.left, pane.top};
  ::ScreenToClient(frame_->m_hWnd, &left);
  EXPECT_EQ(left.x, kThumbnailPaneWidth + frame_->Splitter().m_cxSplitter);
  EXPECT_EQ(Pixel(frame_->PagePane()->m_hWnd, 2, 2), RGB(255, 255, 255));

  Command(ID_VIEWER_NEXT_PAGE);
  EXPECT_EQ(StatusText(), "Page 2 of 6");
  EXPECT_EQ(ReadMark(frame_->CurrentPicture()), 1);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
  // Clicking a thumbnail goes to its page.
  list.SetItemState(4, LVIS_SELECTED, LVIS_SELECTED);
  Settle();
  EXPECT_EQ(frame_->GetCurrentPage(), 4);
  EXPECT_EQ(StatusText(), "Page 5 of 6");
  SavePng("viewer-page-five.png");
}

TEST_F(Viewer, RotatingFourTimesGivesTheFirstPictureAndAPageChangeResetsIt) {
  Show(Received(2));
  const std::vector<BYTE> upright = frame_->CurrentPicture().pixels();
  Command(ID_VIEWER_ROTATE);
  EXPECT_EQ(frame_->CurrentPicture().GetWidth(), kFullPageHeight);
  SavePng("viewer-rotated.png");
  for (int i = 0; i < 3; ++i) Command(ID_VIEWER_ROTATE);
  EXPECT_EQ(frame_->GetRotation(), 0);
  EXPECT_EQ(frame_->CurrentPicture().pixels(), upright);
  Command(ID_VIEWER_ROTATE);
  Command(ID_VIEWER_NEXT_PAGE);
  EXPECT_EQ(frame_->GetRotation(), 0);
  EXPECT_EQ(frame_->CurrentPicture().GetWidth(), kFullPageWidth);
}

TEST_F(Viewer, ColourPagesAreSmoothedOnlyBelowFullSize) {
  Show({.id = 4, .log = 4, .userData = UserDataWith({{WriteColourJpeg("page000", 2)}}, true)});
  ASSERT_EQ(frame_->GetColourMode(), 2);
  const LBitmapWindow& shown = frame_->PagePane()->m_bitmapWindow;
  frame_->ApplyZoom(kZoomEntry100);
  EXPECT_EQ(shown.pixels(), frame_->CurrentPicture().pixels());
  frame_->ApplyZoom(4);  // 50 %
  EXPECT_EQ(shown.GetZoomPercent(), 50);
  EXPECT_NE(shown.pixels(), frame_->CurrentPicture().pixels()) << "not smoothed";
  // The bar's lower edge is blended with the white below it.
  const COLORREF edge = shown.GetPixelColor(kMarkTop + 30, 100);
  EXPECT_NE(edge, frame_->CurrentPicture().GetPixelColor(kMarkTop + 30, 100));
  frame_->ApplyZoom(1);  // 150 %
  EXPECT_EQ(shown.pixels(), frame_->CurrentPicture().pixels());
}

// Black and white shows a colour page as a fax would carry it: the user's brightness and
// contrast count before the dithering.
TEST_F(Viewer, BlackAndWhiteFollowsTheBrightnessSetting) {
  const JobSpec job{.id = 6, .log = 0, .userData = UserDataWith({{WriteColourJpeg("page000", 1)}}, false)};
  const auto blackInTheBar = [&] {
    int black = 0;
    for (int y = kMarkTop - 5; y < kMarkTop + 25; ++y)
      for (int x = 0; x < 310; ++x) black += frame_->CurrentPicture().GetPixelColor(y, x) == RGB(0, 0, 0);
    return black;
  };
  Show(job);
  ASSERT_EQ(frame_->GetColourMode(), 0);
  ASSERT_EQ(frame_->CurrentPicture().GetBitsPerPixel(), 1);
  const int plain = blackInTheBar();
  EXPECT_GT(plain, 300 * 20 / 2) << "the dark red bar is mostly black";
  AfxGetApp()->WriteProfileInt("Graphics", "Brightness", 90);
  Show(job);
  const int brighter = blackInTheBar();
  AfxGetApp()->WriteProfileInt("Graphics", "Brightness", 50);
  EXPECT_LT(brighter, plain / 2) << plain;
}

TEST_F(Viewer, CoverPageIsShownAsRenderedWhateverTheColourMode) {
  Show({.id = 5, .log = 4, .fileList = WriteFaxTiff("fax.tif", 1), .cover = WriteTemplate("c.pg", {})});
  Command(ID_VIEWER_COLOUR);
  EXPECT_TRUE(frame_->IsShowingCoverPage());
  EXPECT_EQ(frame_->CurrentPicture().pixels(), frame_->Loader()->LoadPage(0)->pixels());
}

TEST_F(Viewer, OnePageFaxDisablesPageCommandsAndUnreadablePageSaysSo) {
  Show(Received(1));
  frame_->ToolBar().OnUpdateCmdUI(frame_, TRUE);
  EXPECT_FALSE(Enabled(ID_VIEWER_NEXT_PAGE));
  EXPECT_FALSE(Enabled(ID_VIEWER_PREVIOUS_PAGE));
  EXPECT_TRUE(Enabled(ID_VIEWER_PRINT));

  // A page whose file went away shows an empty page with a text, not the page before.
  Show(Received(2));
  Command(ID_VIEWER_NEXT_PAGE);
  std::filesystem::remove(vx::test::Root() + "/rx.tif");
  frame_->Loader()->ReleasePage(0);
  Command(ID_VIEWER_PREVIOUS_PAGE);
  EXPECT_EQ(StatusText(), "Page 1 of 2");
  const LBitmap& shown = frame_->CurrentPicture();
  EXPECT_EQ(ReadMark(shown), -1) << "the page before is shown";
  int ink = 0;
  for (int y = 200; y < 280; ++y)
    for (int x = 100; x < 900; x += 2) ink += shown.GetPixelColor(y, x) == 0;
  EXPECT_GT(ink, 100) << "no text saying the page cannot be loaded";
  SavePng("viewer-cannot-load.png");
}

// A received fax whose file was cut short after its first page: the server counted three pages,
// the viewer can read one, and says so rather than show "Page 1 of 1" as if nothing were amiss.
TEST_F(Viewer, AReceivedFileCutShortSaysHowManyPagesCouldBeRead) {
  const auto firstPage = std::filesystem::file_size(WriteFaxTiff("one.tif", 1));
  shared::FaxSendRecord record = MakeJob(Received(3));
  // As long as a one-page file: the first page's strips and directory, then nothing.
  std::filesystem::resize_file(RootPath("rx.tif"), firstPage);
  record.Set(fsr::kTotalPages, int16_t(3));
  HeldRecord held(record);
  frame_->LoadFax(held.get());
  Settle();
  EXPECT_EQ(frame_->GetPageCount(), 1);
  EXPECT_EQ(frame_->GetCountedPagesWhenDamaged(), 3);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].text, "The file of this fax is damaged: 1 of its 3 pages could be read.");
  EXPECT_EQ(StatusText(), "Page 1 of 1 - The file of this fax is damaged: 1 of its 3 pages could be read.");
  SavePng("viewer-damaged-file.png");

  // A whole file says nothing.
  shown_.clear();
  record.SetText(shared::FaxText::kFileList, WriteFaxTiff("rx3.tif", 3));
  HeldRecord whole3(record);
  frame_->LoadFax(whole3.get());
  Settle();
  EXPECT_EQ(frame_->GetPageCount(), 3);
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(StatusText(), "Page 1 of 3");
}

TEST_F(Viewer, EscapeClosesTheOpenZoomListFirstThenHidesTheFrame) {
  Show(Received(1));
  Command(ID_VIEWER_OPEN_ZOOM);
  ASSERT_TRUE(frame_->ToolBar().m_zoomCombo.GetDroppedState());
  MSG escape = {frame_->ToolBar().m_zoomCombo.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0};
  EXPECT_TRUE(frame_->PreTranslateMessage(&escape));
  EXPECT_FALSE(frame_->ToolBar().m_zoomCombo.GetDroppedState());
  EXPECT_TRUE(frame_->IsWindowVisible());
  EXPECT_TRUE(frame_->PreTranslateMessage(&escape));
  Settle();
  EXPECT_FALSE(frame_->IsWindowVisible());
  EXPECT_TRUE(viewer_->owner.IsWindowEnabled());
  EXPECT_TRUE(::IsWindow(frame_->m_hWnd)) << "closing hides, it does not destroy";
}

TEST_F(Viewer, ClosingAPreviewDeletesItsTemporaryFilesOnlyInsideTheDataFolders) {
  const std::string cover = std::string(GetCoverPagesFolder().GetString()) + "preview.pg";
  WriteTemplate("outside.pg", {});
  std::filesystem::copy_file(RootPath("outside.pg"), HostFilePath(cover.c_str()));
  Show({.id = 6, .log = 1, .fileList = WriteFaxTiff("fax.tif", 1), .cover = cover});
  frame_->SetDeleteTempFilesOnClose(TRUE);
  frame_->SendMessage(WM_CLOSE);
  EXPECT_FALSE(std::filesystem::exists(HostFilePath(cover.c_str())));
  Show({.id = 6, .log = 1, .fileList = WriteFaxTiff("fax.tif", 1), .cover = RootPath("outside.pg")});
  frame_->SetDeleteTempFilesOnClose(TRUE);
  frame_->SendMessage(WM_CLOSE);
  EXPECT_TRUE(std::filesystem::exists(RootPath("outside.pg")));
}

TEST_F(Viewer, PlacementIsKeptFromOneFrameToTheNext) {
  frame_->MoveWindow(40, 30, 760, 540);
  frame_->SendMessage(WM_CLOSE);
  frame_->DestroyWindow();
  frame_ = viewer_->frame = new ViewFaxFrame;
  ASSERT_TRUE(frame_->CreateFrame(kViewerResource, 0xCF0000, &viewer_->owner, nullptr));
  frame_->RestoreAndShow();
  CRect placed;
  frame_->GetWindowRect(&placed);
  EXPECT_EQ(placed, CRect(40, 30, 800, 570));
  EXPECT_FALSE(frame_->GetStyle() & WS_MINIMIZEBOX);
}

TEST_F(Viewer, DestroyedFrameTellsItsOwner) {
  class Owner : public CWnd {
   public:
    LPARAM told = 0;
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override {
      if (message == WM_VIEWFAXFRAME_DESTROYED) told = l;
      return CWnd::WindowProc(message, w, l);
    }
  } owner;
  owner.CreateEx(0, AfxRegisterWndClass(0), "Owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
  frame_->SetOwnerWindow(&owner);
  const LPARAM expected = reinterpret_cast<LPARAM>(frame_);
  frame_->DestroyWindow();
  frame_ = viewer_->frame = nullptr;
  EXPECT_EQ(owner.told, expected);
  owner.DestroyWindow();
}

}  // namespace
}  // namespace vx::client::testing

namespace vx::client::testing {
namespace {

class ViewerTestCase : public Viewer, public ::testing::WithParamInterface<int> {};

TEST_P(ViewerTestCase, ShowsTheSampleThumbnailAndItsZoomList) {
  const int number = GetParam();
  frame_->SetTestCase(number);
  Settle();
  EXPECT_EQ(frame_->Thumbnails()->List().GetItemCount(), 1);
  EXPECT_EQ(StatusText(), "Page 1 of 1");
  CComboBox& zoom = frame_->ToolBar().m_zoomCombo;
  EXPECT_EQ(bool(zoom.GetDroppedState()), number == 20003 || number == 20004);
  if (number == 20004) EXPECT_EQ(zoom.GetCurSel(), 0);
  // The sample page is drawn in its cell: ink on white inside the thumbnail.
  CListCtrl& list = frame_->Thumbnails()->List();
  CRect icon;
  list.GetItemRect(0, &icon, LVIR_ICON);
  int ink = 0;
  for (int y = icon.top; y < icon.bottom; ++y)
    for (int x = icon.left; x < icon.right; ++x) ink += GetRValue(Pixel(list.m_hWnd, x, y)) < 128;
  EXPECT_GT(ink, 20);
  // The page pane shows a sample page, its letterhead the thumbnail's picture, at the selected
  // zoom (100 %, or the first entry for 20004): a pane of the background grey, or the picture alone
  // on it, is a viewer showing no page.
  CRect pane;
  frame_->PagePane()->GetClientRect(&pane);
  int page_ink = 0, page_white = 0;
  for (int y = 0; y < pane.Height(); y += 2)
    for (int x = 0; x < pane.Width(); x += 2) {
      const COLORREF c = Pixel(frame_->PagePane()->m_hWnd, x, y);
      page_ink += GetRValue(c) < 128 && GetBValue(c) > GetRValue(c);  // the sample's dark blue
      page_white += c == RGB(255, 255, 255);
    }
  EXPECT_GT(page_ink, 50);
  EXPECT_GT(page_white, 10000);
  SavePng(std::to_string(number) + ".png");
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewerTestCase, ::testing::Values(20000, 20001, 20002, 20003, 20004));

}  // namespace
}  // namespace vx::client::testing
