// The zoom view: centred and bottom-standing content, zoom to a rectangle, the wheel inside and
// outside a splitter, and a printed page at the page's origin without zoom (read back with
// pdftoppm).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "classlib/controls/WKZoomView.h"
#include "classlib/controls/tests/Hosted.h"
#include "tools/testmain/vx_test.h"

namespace {

constexpr COLORREF kContent = RGB(40, 90, 200), kCorner = RGB(220, 30, 30);

// Draws its content (blue with a red 20 by 20 corner); notes what printing set on the DC.
class ContentView : public CWKZoomView {
  DECLARE_DYNCREATE(ContentView)

 public:
  std::string output;  // the "file:" printer's output
  POINT printed_origin = {-1, -1};
  SIZE printed_window = {}, printed_viewport = {};
  int printer_dpi = 0;

  bool on_heap = false;  // views a splitter made delete themselves; a test's member does not
  void PostNcDestroy() override {
    if (on_heap) CWKZoomView::PostNcDestroy();
  }
  void OnDraw(CDC* dc) override {
    CRect all(0, 0, m_totalLog.cx, m_totalLog.cy), corner(0, 0, 20, 20);
    ::SetBkColor(dc->m_hDC, kContent);
    ::ExtTextOutA(dc->m_hDC, 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
    ::SetBkColor(dc->m_hDC, kCorner);
    ::ExtTextOutA(dc->m_hDC, 0, 0, ETO_OPAQUE, &corner, nullptr, 0, nullptr);
  }
  BOOL OnPreparePrinting(CPrintInfo* info) override {
    info->SetMaxPage(1);
    info->m_pPD->SetDeviceName(("file:" + output).c_str());
    return DoPreparePrinting(info);
  }
  void OnPrint(CDC* dc, CPrintInfo* info) override {
    ::GetViewportOrgEx(dc->m_hDC, &printed_origin);
    ::GetWindowExtEx(dc->m_hDC, &printed_window);
    ::GetViewportExtEx(dc->m_hDC, &printed_viewport);
    printer_dpi = ::GetDeviceCaps(dc->m_hDC, LOGPIXELSX);
    CWKZoomView::OnPrint(dc, info);
  }
};
IMPLEMENT_DYNCREATE(ContentView, CWKZoomView)

using Host = vx::classlib::test::Hosted<ContentView>;

TEST(ZoomView, SmallContentStandsCentredOrAtTheBottom) {
  Host h;
  h.view.m_bCenter = TRUE;
  h.view.SetScrollSizes(MM_TEXT, CSize(100, 100), CSize(0, 0), CSize(0, 0));
  EXPECT_EQ(h.view.GetDeviceScrollPosition(), CPoint(-100, -50));
  h.Paint();
  EXPECT_EQ(h.Pixel(100, 50), kCorner);
  EXPECT_EQ(h.Pixel(150, 120), kContent);
  EXPECT_NE(h.Pixel(99, 50), kCorner);
  EXPECT_NE(h.Pixel(150, 151), kContent);
  EXPECT_TRUE(h.SavePng("zoom_view_centred.png"));

  h.view.m_bCenter = FALSE;
  h.view.m_bAlignBottom = TRUE;
  h.view.MoveWindow(0, 0, 300, 300);
  EXPECT_EQ(h.view.GetDeviceScrollPosition(), CPoint(0, 0));
  h.Paint();
  EXPECT_EQ(h.Pixel(0, 200), kCorner);
  EXPECT_NE(h.Pixel(0, 199), kCorner);
}

TEST(ZoomView, ZoomsToARectangleAndKeepsItsCorner) {
  Host h;
  // Without content there is nothing to zoom to.
  h.view.ZoomToRectangle(CRect(0, 0, 100, 100));
  EXPECT_EQ(h.view.GetZoomLevel(), 100);
  h.view.SetScrollSizes(MM_TEXT, CSize(2000, 1600), CSize(0, 0), CSize(0, 0));
  CSize client, bars;
  h.view.GetTrueClientSize(client, bars);
  // Half the (bar-less) client area, from (40, 30).
  h.view.ZoomToRectangle(CRect(40, 30, 40 + client.cx / 2, 30 + client.cy / 2), 1);
  EXPECT_EQ(h.view.GetZoomLevel(), 200);
  EXPECT_EQ(h.view.GetDeviceScrollPosition(), CPoint(80, 60));
  EXPECT_EQ(h.view.GetDeviceSize(), CSize(4000, 3200));
  // Outside the content, or without width: nothing.
  h.view.ZoomToRectangle(CRect(5000, 5000, 5100, 5100));
  h.view.ZoomToRectangle(CRect(50, 50, 50, 150));
  EXPECT_EQ(h.view.GetZoomLevel(), 200);
}

TEST(ZoomView, TheWheelScrollsExceptInsideASplitter) {
  Host h;
  h.view.SetScrollSizes(MM_TEXT, CSize(1000, 2000), CSize(100, 80), CSize(10, 8));
  h.view.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-120)), 0);
  EXPECT_GT(h.view.GetDeviceScrollPosition().y, 0);

  auto* frame = new CFrameWnd;  // deletes itself with its window
  ASSERT_TRUE(frame->CreateEx(0, nullptr, "Split", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr));
  CSplitterWnd splitter;
  ASSERT_TRUE(splitter.CreateStatic(frame, 1, 2));
  CCreateContext ctx;
  ASSERT_TRUE(splitter.CreateView(0, 0, RUNTIME_CLASS(ContentView), CSize(250, 0), &ctx));
  ASSERT_TRUE(splitter.CreateView(0, 1, RUNTIME_CLASS(ContentView), CSize(0, 0), &ctx));
  frame->RecalcLayout();
  auto* pane = static_cast<ContentView*>(splitter.GetPane(0, 0));
  pane->on_heap = static_cast<ContentView*>(splitter.GetPane(0, 1))->on_heap = true;
  pane->SetScrollSizes(MM_TEXT, CSize(1000, 2000), CSize(100, 80), CSize(10, 8));
  EXPECT_EQ(pane->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-120)), 0), 0);
  EXPECT_EQ(pane->GetScrollPos(SB_VERT), 0);
  frame->DestroyWindow();
}

TEST(ZoomView, PrintsAtThePageOriginWithoutZoom) {
  Host h;
  h.view.SetScrollSizes(MM_TEXT, CSize(600, 400), CSize(0, 0), CSize(0, 0));
  h.view.SetZoomLevel(200);
  h.view.ScrollToDevicePosition(CPoint(150, 120));
  h.view.output = vx::test::Root() + "/tmp/zoom_view.pdf";
  vx::user::SetModalTestHook([](const vx::user::ModalRequest&) -> std::optional<int> { return IDOK; });
  h.view.OnFilePrint();
  vx::user::SetModalTestHook(nullptr);
  EXPECT_EQ(h.view.printed_origin.x, 0);
  EXPECT_EQ(h.view.printed_origin.y, 0);
  // Logical units are the printer's pixels: window and viewport extents agree.
  EXPECT_EQ(h.view.printed_window.cx, h.view.printed_viewport.cx);
  EXPECT_EQ(h.view.printed_window.cy, h.view.printed_viewport.cy);
  ASSERT_GT(h.view.printer_dpi, 0);

  // The page, read back: the red corner sits at the page's printable origin, 20 printer pixels
  // wide, and the content follows it at its own size.
  int status = 0;
  const std::string png = vx::test::Root() + "/tmp/zoom_page";
  vx::test::RunCommand("pdftoppm -r 150 -f 1 -l 1 -png -singlefile '" + h.view.output + "' '" + png + "'", status);
  ASSERT_EQ(status, 0);
  std::string box = vx::test::RunCommand(
      "/usr/bin/python3 -c \"from PIL import Image; im=Image.open('" + png +
          ".png').convert('RGB'); w,h=im.size; px=im.load()\n"
          "red=[(x,y) for y in range(h//3) for x in range(w//3) if px[x,y][0]>180 and px[x,y][1]<90]\n"
          "print(min(x for x,y in red), min(y for x,y in red), max(x for x,y in red), max(y for x,y in red))\"",
      status);
  ASSERT_EQ(status, 0) << box;
  int left, top, right, bottom;
  ASSERT_EQ(sscanf(box.c_str(), "%d %d %d %d", &left, &top, &right, &bottom), 4) << box;
  const double expected = 20.0 * 150 / h.view.printer_dpi;
  EXPECT_NEAR(right - left + 1, expected, 2.0) << box;
  EXPECT_NEAR(bottom - top + 1, expected, 2.0) << box;
  EXPECT_LT(left, 150);  // within the first inch: the page's origin, not the scrolled one
  EXPECT_LT(top, 150);
  const std::string dir = std::string(getenv("VX_BUILD_DIR")) + "/test-artefacts";
  vx::test::RunCommand("cp '" + png + ".png' '" + dir + "/zoom_view_printed.png'", status);
}

}  // namespace
