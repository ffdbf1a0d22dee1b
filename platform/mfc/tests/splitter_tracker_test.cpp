// A static 1x2 splitter in a frame: column sizes to pane rectangles, bar dragging by mouse, a
// subclass that refuses; rectangle trackers driven through the modal hook.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/window_surface.h"
#include "platform/mfc/mfc.h"
#include "tools/testmain/vx_test.h"

namespace {

// Checks splitter layout and rectangle tracking on real windows, with injected mouse and key input
// in place of a user. SplitFrame builds a frame around a one-row, two-column splitter, PaneRect
// reads a pane's place back and DragBar plays a whole drag. Column widths reach the panes through
// RecalcLayout, so it follows SetColumnInfo. In the tracker tests Play installs a modal hook that
// feeds a gesture into the loop of Track or TrackRubberBand, so it has to run before them.
class CColourView : public CView {
  DECLARE_DYNCREATE(CColourView)
 public:
  void OnDraw(CDC* dc) override {
    RECT r;
    GetClientRect(&r);
    dc->FillSolidRect(&r, GetDlgCtrlID() == AFX_IDW_PANE_FIRST ? RGB(255, 255, 255) : RGB(230, 240, 255));
  }
};
IMPLEMENT_DYNCREATE(CColourView, CView)

// A splitter whose bar stays where it is put.
class CNoMoveSplitter : public CSplitterWnd {
 public:
  // Does not call the base class, so no capture is taken and no drag begins. The message map entry
  // is what routes the press here.
  void OnLButtonDown(UINT, CPoint) {}
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CNoMoveSplitter, CSplitterWnd)
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

RECT PaneRect(CSplitterWnd& s, int col) {
  RECT r;
  // GetWindowRect answers in screen coordinates. The RECT is then mapped as two points into the
  // splitter's client area, where it can be compared with column widths.
  s.GetPane(0, col)->GetWindowRect(&r);
  ::MapWindowPoints(nullptr, s.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Both x values are in the splitter's client coordinates, and from_x has to fall on the bar: with
// the left pane 150 wide and a bar of 6, 153 does. The new width is the old one plus to_x -
// from_x, so 153 to 253 gives 150 + 100 = 250.
void DragBar(CSplitterWnd& s, int from_x, int to_x) {
  POINT a = {from_x, 50}, b = {to_x, 50};
  s.ClientToScreen(&a);
  s.ClientToScreen(&b);
  vx::user::InjectMouseMove(a.x, a.y);
  vx::user::InjectMouseButton(0, true);
  // Delivers the press before the moves are injected, so the splitter is already tracking when
  // they arrive.
  vx::user::PumpPendingMessages();
  vx::user::InjectMouseMove((a.x + b.x) / 2, b.y);
  vx::user::InjectMouseMove(b.x, b.y);
  vx::user::InjectMouseButton(0, false);
  vx::user::PumpPendingMessages();
}

template <typename Splitter>
struct SplitFrame {
  // On the heap because a frame deletes its own object once its window is destroyed.
  CFrameWnd* frame = new CFrameWnd;
  Splitter splitter;
  SplitFrame() {
    frame->CreateEx(0, nullptr, "Split", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr);
    splitter.CreateStatic(frame, 1, 2);
    CCreateContext ctx;
    splitter.CreateView(0, 0, RUNTIME_CLASS(CColourView), CSize(200, 0), &ctx);
    splitter.CreateView(0, 1, RUNTIME_CLASS(CColourView), CSize(0, 0), &ctx);
    frame->RecalcLayout();
  }
  // Runs before the splitter member is destroyed, so the splitter's window goes with the frame's
  // while its object is still alive.
  ~SplitFrame() {
    if (frame->m_hWnd) frame->DestroyWindow();
  }
};

TEST(Splitter, ColumnInfoLaysOutThePanesAndTheBarMoves) {
  vx::user::SetScreenSizeForTesting(1024, 768);
  SplitFrame<CSplitterWnd> f;
  CSplitterWnd& s = f.splitter;
  ASSERT_EQ(s.GetColumnCount(), 2);
  ASSERT_EQ(s.GetRowCount(), 1);
  EXPECT_EQ(s.GetPane(0, 0)->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
  EXPECT_EQ(s.GetPane(0, 1)->GetDlgCtrlID(), AFX_IDW_PANE_FIRST + 1);
  auto* view = static_cast<CView*>(s.GetPane(0, 1));
  EXPECT_EQ(view->GetParentSplitter(), &s);
  EXPECT_EQ(f.frame->GetActiveView(), s.GetPane(0, 0));
  RECT client;
  s.GetClientRect(&client);
  RECT frame_client;
  f.frame->GetClientRect(&frame_client);
  EXPECT_EQ(client.right, frame_client.right);  // the splitter fills the frame

  struct Case {
    int ideal, min;
    int left_width;
  };
  // An ideal width below the minimum closes the pane, hence 0 for 0 with a minimum of 20. One
  // wider than the splitter is cut so that the bar still fits: 5000 becomes the client width less
  // the gap, which leaves the right pane no width.
  const Case cases[] = {{150, 20, 150}, {0, 20, 0}, {5000, 20, int(client.right) - s.m_cxSplitterGap}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ideal);
    s.SetColumnInfo(0, c.ideal, c.min);
    s.RecalcLayout();
    int cur = -1, min = -1;
    s.GetColumnInfo(0, cur, min);
    EXPECT_EQ(cur, c.left_width);
    EXPECT_EQ(min, c.min);
    RECT left = PaneRect(s, 0), right = PaneRect(s, 1);
    EXPECT_EQ(left.left, 0);
    EXPECT_EQ(left.right, c.left_width);
    EXPECT_EQ(right.left, c.left_width + s.m_cxSplitterGap);
    EXPECT_EQ(right.right, client.right);
    EXPECT_EQ(right.bottom, client.bottom);
  }

  // The bar follows a drag; dropped under the left pane's minimum, the pane closes.
  s.SetColumnInfo(0, 150, 40);
  s.RecalcLayout();
  DragBar(s, 153, 253);
  int cur, min;
  s.GetColumnInfo(0, cur, min);
  EXPECT_EQ(cur, 250);
  EXPECT_EQ(PaneRect(s, 1).left, 256);
  // Moves the bar by 30 - 253 = -223, which would leave 250 - 223 = 27. That is under the minimum
  // of 40, so the width becomes 0 rather than 40.
  DragBar(s, 253, 30);
  s.GetColumnInfo(0, cur, min);
  EXPECT_EQ(cur, 0);
  EXPECT_FALSE(s.m_bTracking);
}

TEST(Splitter, ASubclassMayRefuseTheDrag) {
  SplitFrame<CNoMoveSplitter> f;
  f.splitter.SetColumnInfo(0, 150, 20);
  f.splitter.RecalcLayout();
  DragBar(f.splitter, 153, 300);
  int cur, min;
  f.splitter.GetColumnInfo(0, cur, min);
  EXPECT_EQ(cur, 150);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST(Splitter, FrameWithSplitterRendersHeadless) {
  SplitFrame<CSplitterWnd> f;
  f.splitter.SetColumnInfo(0, 220, 20);
  f.splitter.RecalcLayout();
  vx::user::PumpPendingMessages();
  std::string dir = vx::test::BuildPath("test-artefacts");
  CreateDirectoryA(dir.c_str(), nullptr);
  ASSERT_TRUE(vx::gdi::SaveWindowSurfacePng(VxHandleToUlong(f.frame->m_hWnd), (dir + "/splitter_frame.png").c_str()));
  CClientDC dc(&f.splitter);
  EXPECT_EQ(dc.GetPixel(223, 100), GetSysColor(COLOR_BTNFACE));  // the bar's face
  // The panes' pixels through their own DCs: the splitter's leaves its child windows alone.
  auto pane_pixel = [&](int col, POINT at) {
    // Maps a point from splitter to pane coordinates. With the left pane 220 wide and the bar 6, x
    // = 400 becomes 400 - 226 = 174 in the right pane.
    CWnd* pane = f.splitter.GetPane(0, col);
    ::MapWindowPoints(f.splitter.m_hWnd, pane->m_hWnd, &at, 1);
    CClientDC pane_dc(pane);
    return pane_dc.GetPixel(at.x, at.y);
  };
  EXPECT_EQ(pane_pixel(0, POINT{100, 100}), RGB(255, 255, 255));
  EXPECT_EQ(pane_pixel(1, POINT{400, 100}), RGB(230, 240, 255));
}

// ---- Trackers ------------------------------------------------------------------------------

struct Gesture {
  std::vector<POINT> moves;  // client points of the window, the last with the button going up
  bool escape = false;       // Escape after the moves instead of the button going up
};

class TrackerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(wnd_.CreateEx(0, nullptr, "canvas", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400, 300, nullptr, nullptr));
    wnd_.SetFocus();
  }
  void TearDown() override { vx::user::SetModalTestHook(nullptr); }
  // The hook plays the gesture into the tracker's loop.
  void Play(const Gesture& g) {
    asked_ = 0;
    // Holds g by value since the hook runs later, inside the tracker's loop. No press is injected:
    // tracking begins as if the button were already down. With neither moves nor Escape nothing is
    // sent, which is the "no input" case.
    vx::user::SetModalTestHook([this, g](const vx::user::ModalRequest& r) -> std::optional<int> {
      ++asked_;
      EXPECT_EQ(r.owner, wnd_.m_hWnd);
      for (size_t i = 0; i < g.moves.size(); ++i) {
        POINT p = g.moves[i];
        wnd_.ClientToScreen(&p);
        vx::user::InjectMouseMove(p.x, p.y);
      }
      if (g.escape) {
        vx::user::InjectKeyPress(VK_ESCAPE);
      } else if (!g.moves.empty()) {
        vx::user::InjectMouseButton(0, false);
      }
      return IDOK;
    });
  }
  CWnd wnd_;
  int asked_ = 0;
};

TEST_F(TrackerTest, DragCancelMinimumAndInversion) {
  struct Case {
    const char* name;
    CRect start;
    CPoint from;
    Gesture gesture;
    bool rubber_band;
    BOOL allow_invert;
    BOOL result;
    CRect end;
  };
  // Offsets count from the starting point. "move" ends at (130,100) after starting at (100,80), so
  // the rectangle shifts by (30,20). "minimum" pulls the bottom-right corner by (-106,-76), and
  // the 30 by 20 minimum stops it at (80,70). The rubber band keeps its anchor as left and top, so
  // dragging up-left gives an inverted rectangle.
  const Case cases[] = {
      {"move", CRect(50, 50, 150, 120), CPoint(100, 80), {{{110, 90}, {130, 100}}}, false, FALSE, TRUE, CRect(80, 70, 180, 140)},
      {"escape", CRect(50, 50, 150, 120), CPoint(100, 80), {{{160, 160}}, true}, false, FALSE, FALSE, CRect(50, 50, 150, 120)},
      {"minimum", CRect(50, 50, 150, 120), CPoint(146, 116), {{{40, 40}}}, false, FALSE, TRUE, CRect(50, 50, 80, 70)},
      {"resize", CRect(50, 50, 150, 120), CPoint(146, 116), {{{196, 136}}}, false, FALSE, TRUE, CRect(50, 50, 200, 140)},
      {"rubber band up-left", CRect(), CPoint(200, 150), {{{150, 120}, {120, 90}}}, true, TRUE, TRUE, CRect(200, 150, 120, 90)},
      {"click only", CRect(), CPoint(200, 150), {{{200, 150}}}, true, TRUE, FALSE, CRect(200, 150, 200, 150)},
      {"no input", CRect(50, 50, 150, 120), CPoint(100, 80), {}, false, FALSE, FALSE, CRect(50, 50, 150, 120)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRectTracker tracker(&c.start, CRectTracker::solidLine | CRectTracker::resizeInside);
    tracker.m_sizeMin = CSize(30, 20);
    Play(c.gesture);
    BOOL r = c.rubber_band ? tracker.TrackRubberBand(&wnd_, c.from, c.allow_invert)
                           : tracker.Track(&wnd_, c.from, c.allow_invert);
    EXPECT_EQ(asked_, 1);
    EXPECT_EQ(r, c.result);
    EXPECT_TRUE(tracker.m_rect == c.end) << tracker.m_rect.left << "," << tracker.m_rect.top << "," << tracker.m_rect.right
                                         << "," << tracker.m_rect.bottom;
    EXPECT_EQ(GetCapture(), nullptr);
    // Drains input left from this case so that it can't reach the next tracker's loop.
    vx::user::PumpPendingMessages();
  }
  // An inverted rubber band is made upright by the caller.
  CRect band(200, 150, 120, 90);
  band.NormalizeRect();
  EXPECT_TRUE(band == CRect(120, 90, 200, 150));
  // Hit testing of the handles, and of an inverted rectangle's.
  CRect r(50, 50, 150, 120);
  CRectTracker t(&r, CRectTracker::resizeInside);
  EXPECT_EQ(t.HitTest(CPoint(52, 52)), CRectTracker::hitTopLeft);
  EXPECT_EQ(t.HitTest(CPoint(148, 118)), CRectTracker::hitBottomRight);
  EXPECT_EQ(t.HitTest(CPoint(100, 52)), CRectTracker::hitTop);
  EXPECT_EQ(t.HitTest(CPoint(100, 80)), CRectTracker::hitMiddle);
  EXPECT_EQ(t.HitTest(CPoint(10, 10)), CRectTracker::hitNothing);
  // With the sides swapped, (52,52) now lies at the rectangle's right and bottom edges.
  t.m_rect = CRect(150, 120, 50, 50);
  EXPECT_EQ(t.HitTest(CPoint(52, 52)), CRectTracker::hitBottomRight);
}

TEST_F(TrackerTest, WithoutAHookOrDisplayTheGestureIsCancelled) {
  CRect r(50, 50, 150, 120);
  CRectTracker tracker(&r, CRectTracker::resizeInside);
  EXPECT_FALSE(tracker.Track(&wnd_, CPoint(100, 80)));
  EXPECT_TRUE(tracker.m_rect == r);
}

}  // namespace
