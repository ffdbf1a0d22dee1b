// The moving effect text: shortening with an ellipsis, the motion and wrap distances by
// direction, the worker's start, stop, restart and destruction, and a picture of the effects.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "classlib/controls/EffectStaticText.h"
#include "classlib/controls/tests/control_desk.h"

namespace vx::classlib::test {
namespace {

// A parent on real time (the worker waits in real time) holding one 200 x 100 control.
struct EffectDesk {
  CWnd parent;
  EffectStaticText text;
  explicit EffectDesk(const char* words = "Fax", int width = 200, int height = 100) {
    vx::user::SetScreenSizeForTesting(800, 600);
    parent.CreateEx(0, AfxRegisterWndClass(0, nullptr, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)), "p",
                    WS_POPUP | WS_VISIBLE, 0, 0, width + 20, height + 20, nullptr, nullptr);
    text.SetColors(RGB(0, 0, 160), RGB(255, 255, 224));
    EXPECT_TRUE(text.Create(words, WS_CHILD | WS_VISIBLE, CRect(10, 10, 10 + width, 10 + height), &parent, 7));
    ControlDesk::Pump();
  }
  ~EffectDesk() {
    if (text.m_hWnd) text.DestroyWindow();
    parent.DestroyWindow();
  }
  // Pumps this thread's messages for `ms` of real time, so the worker's paints are served.
  static void PumpFor(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      ControlDesk::Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // Pumps until `done` holds or `ms` pass (a bound for a loaded machine, not an expected time).
  template <class Done>
  static bool PumpUntil(Done done, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      PumpFor(10);
    }
    return true;
  }
};

TEST(EffectTextEllipsis, ShortensByModeUntilTheTextFits) {
  EffectDesk d;
  HDC dc = ::CreateCompatibleDC(nullptr);
  const CString full = "Transmission report for every fax sent today";
  RECT client = {0, 0, 120, 20};
  auto width = [&](const CString& s) {
    SIZE z;
    ::GetTextExtentPoint32A(dc, s, s.GetLength(), &z);
    return int(z.cx);
  };
  d.text.SetText(full);
  struct Case {
    int mode;
    CString (*shorten)(const CString& full, int kept);  // the text with `kept` characters of the original
  } cases[] = {
      {EST_ELLIPSIS_START, [](const CString& f, int m) { return "..." + f.Right(m); }},
      {EST_ELLIPSIS_MIDDLE, [](const CString& f, int m) { return f.Left(m / 2) + "..." + f.Right(m - m / 2); }},
      {EST_ELLIPSIS_END, [](const CString& f, int m) { return f.Left(m) + "..."; }},
  };
  for (const Case& c : cases) {
    d.text.SetEllipsisMode(c.mode);
    d.text.FitDisplayText(dc, client);
    CString shown = d.text.GetDisplayText();
    int kept = shown.GetLength() - 3;
    ASSERT_GT(kept, 0) << c.mode;
    EXPECT_EQ(shown, c.shorten(full, kept)) << c.mode;
    EXPECT_LT(width(shown), 120) << c.mode;                       // it fits
    EXPECT_GE(width(c.shorten(full, kept + 1)), 120) << c.mode;   // one more character would not
  }
  // No shortening without a mode, nor for a text that fits.
  d.text.SetEllipsisMode(0);
  d.text.FitDisplayText(dc, client);
  EXPECT_EQ(d.text.GetDisplayText(), full);
  d.text.SetEllipsisMode(EST_ELLIPSIS_END);
  d.text.SetText("Fax");
  d.text.FitDisplayText(dc, client);
  EXPECT_EQ(d.text.GetDisplayText(), CString("Fax"));
  ::DeleteDC(dc);
}

TEST(EffectTextMotion, StepsAndWrapDistancesByDirection) {
  EffectDesk d("");
  ASSERT_LT(d.text.GetBitmapSize().cx, 200);
  ASSERT_LT(d.text.GetBitmapSize().cy, 100);
  // W = 200, H = 100: the corner angle is atan(1/2), 26.6 degrees.
  struct Case {
    int direction;
    double step_x, step_y, wrap_x, wrap_y;
  } cases[] = {
      {0, 10, 0, -200, 0},          {45, 7.0710678, -7.0710678, -100, 100}, {90, 0, -10, 0, 100},
      {135, -7.0710678, -7.0710678, 100, 100}, {180, -10, 0, 200, 0},      {270, 0, 10, 0, -100},
      {-90, 0, 10, 0, -100},        {450, 0, -10, 0, 100},
  };
  for (const Case& c : cases) {
    d.text.SetMotion(10, c.direction, 50);
    d.text.CalcMotion();
    EXPECT_NEAR(d.text.GetStepX(), c.step_x, 1e-4) << c.direction;
    EXPECT_NEAR(d.text.GetStepY(), c.step_y, 1e-4) << c.direction;
    EXPECT_NEAR(d.text.GetWrapX(), c.wrap_x, 1e-3) << c.direction;
    EXPECT_NEAR(d.text.GetWrapY(), c.wrap_y, 1e-3) << c.direction;
  }
}

TEST(EffectTextMotion, LeavingTheRightEdgeJumpsBackByTheWidth) {
  EffectDesk d("Wrap");
  d.text.SetMotion(10, 0, 50);
  d.text.CalcMotion();
  const int half = d.text.GetBitmapSize().cx / 2;
  RECT area = {0, 0, 200, 100};
  d.text.SetCenter(100, 50);
  EXPECT_TRUE(d.text.Step(area));
  EXPECT_DOUBLE_EQ(d.text.GetCenterX(), 110);
  d.text.SetCenter(200 + half - 5, 50);  // the next step takes it wholly past the right edge
  EXPECT_TRUE(d.text.Step(area));
  EXPECT_DOUBLE_EQ(d.text.GetCenterX(), 200 + half + 5 - 200);
  EXPECT_DOUBLE_EQ(d.text.GetCenterY(), 50);
  // A negative direction moves like its positive equal: -90 goes down like 270.
  d.text.SetMotion(10, -90, 50);
  d.text.CalcMotion();
  d.text.SetCenter(100, 50);
  d.text.Step(area);
  EXPECT_DOUBLE_EQ(d.text.GetCenterY(), 60);
  // Speed 0 does not move.
  d.text.SetMotion(0, 0, 50);
  d.text.CalcMotion();
  EXPECT_FALSE(d.text.Step(area));
}

TEST(EffectTextMotion, ThePrepareMessageWithZeroChangesNothing) {
  EffectDesk d("Fax");
  d.text.SetCenter(33, 44);
  EXPECT_EQ(d.text.SendMessage(EffectStaticPrepareMessage(), 0, 0), 1);
  EXPECT_DOUBLE_EQ(d.text.GetCenterX(), 33);
  EXPECT_EQ(d.text.SendMessage(EffectStaticPrepareMessage(), 1, 0), 1);
  EXPECT_DOUBLE_EQ(d.text.GetCenterX(), 100);  // back to the centred start
}

TEST(EffectTextWorker, StartsMovesRestartsOnResizeAndStops) {
  EffectDesk d("Moving");
  // Speed 0: the worker prepares once and never redraws after that.
  d.text.SetMotion(0, 0, 5);
  d.text.RestartWorker(TRUE);
  EXPECT_TRUE(d.text.IsWorkerRunning());
  EffectDesk::PumpFor(100);
  int paints = d.text.GetPaintCount();
  double x = d.text.GetCenterX();
  EffectDesk::PumpFor(200);
  EXPECT_EQ(d.text.GetPaintCount(), paints);
  EXPECT_DOUBLE_EQ(d.text.GetCenterX(), x);

  // Moving: paints follow; a resize restarts the running worker; stopping ends it.
  d.text.SetMotion(3, 30, 5);
  d.text.RestartWorker(TRUE);
  EXPECT_TRUE(EffectDesk::PumpUntil([&] { return d.text.GetPaintCount() > paints + 3; }, 3000))
      << d.text.GetPaintCount() - paints << " paints";
  d.text.MoveWindow(10, 10, 180, 90);
  EXPECT_TRUE(d.text.IsWorkerRunning());
  EffectDesk::PumpFor(100);
  d.text.RestartWorker(FALSE);
  EXPECT_FALSE(d.text.IsWorkerRunning());
  int stopped = d.text.GetPaintCount();
  EffectDesk::PumpFor(50);
  EXPECT_EQ(d.text.GetPaintCount(), stopped);

  // Destroying the window stops a running worker.
  d.text.RestartWorker(TRUE);
  EffectDesk::PumpFor(50);
  d.text.DestroyWindow();
  EXPECT_FALSE(d.text.IsWorkerRunning());
}

TEST(EffectTextPictures, ExtrusionEmbossAndRotation) {
  vx::user::SetScreenSizeForTesting(800, 600);
  CWnd parent;
  parent.CreateEx(0, AfxRegisterWndClass(0, nullptr, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)), "p",
                  WS_POPUP | WS_VISIBLE, 0, 0, 640, 170, nullptr, nullptr);
  EffectStaticText deep, turned, advanced;
  deep.SetDepth(4);
  deep.SetEmboss(TRUE, RGB(255, 255, 255), RGB(0, 0, 0));
  deep.SetColors(RGB(200, 40, 40), RGB(250, 240, 200));
  turned.SetAngles(300, 0);
  turned.SetDepth(2);
  turned.SetColors(RGB(20, 90, 200), RGB(220, 235, 250));
  advanced.SetGraphicsMode(GM_ADVANCED);
  advanced.SetAngles(0, -200);
  advanced.SetColors(RGB(20, 140, 60), RGB(230, 250, 230));
  ASSERT_TRUE(deep.Create("Fax sent", WS_CHILD | WS_VISIBLE, CRect(10, 10, 210, 160), &parent, 1));
  ASSERT_TRUE(turned.Create("Received", WS_CHILD | WS_VISIBLE, CRect(220, 10, 420, 160), &parent, 2));
  ASSERT_TRUE(advanced.Create("Queued", WS_CHILD | WS_VISIBLE, CRect(430, 10, 630, 160), &parent, 3));
  ControlDesk::Pump();
  // Depth widens the bitmap; the face colour and its darker extrusion are both there.
  EXPECT_GT(deep.GetBitmapSize().cx, 0);
  bool face = false, shade = false;
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) {
      uint32_t p = ControlDesk::Pixel(deep, x, y);
      face |= p == 0xC82828;
      shade |= p == 0x641414;
    }
  EXPECT_TRUE(face);
  EXPECT_TRUE(shade);
  // A turned text is taller than a flat one of the same words.
  EXPECT_GT(turned.GetBitmapSize().cy, deep.GetBitmapSize().cy - 4);
  ControlDesk::SaveArtefact(parent, "effect-text");
  parent.DestroyWindow();
}

}  // namespace
}  // namespace vx::classlib::test
