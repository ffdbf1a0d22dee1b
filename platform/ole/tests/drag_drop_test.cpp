// Drag and drop between two windows by synthetic mouse input: the callbacks in order and the
// effect for each key, Escape and a drop outside; drag scrolling on the test's clock; a
// registered format arriving byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/ole/afxole.h"

namespace {

std::vector<std::string> g_calls;
const std::string kPayload("Fax job 17\0\x01\x02\xff", 14);

std::string Keys(DWORD k) {
  std::string s;
  if (k & MK_CONTROL) s += "+ctrl";
  if (k & MK_SHIFT) s += "+shift";
  return s;
}

class CDropWnd : public CWnd {
 public:
  int scrolled_down = 0;
  void OnVScroll(UINT code, UINT, CScrollBar*) { scrolled_down += code == SB_LINEDOWN; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CDropWnd, CWnd)
  ON_WM_VSCROLL()
END_MESSAGE_MAP()

// Ctrl copies, anything else moves.
class CRecordingTarget : public COleDropTarget {
 public:
  CLIPFORMAT format = 0;
  std::string received;
  DROPEFFECT Effect(COleDataObject* data, DWORD keys) {
    if (!data->IsDataAvailable(format)) return DROPEFFECT_NONE;
    return (keys & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
  }
  DROPEFFECT OnDragEnter(CWnd*, COleDataObject* data, DWORD keys, CPoint) override {
    g_calls.push_back("enter" + Keys(keys));
    return Effect(data, keys);
  }
  DROPEFFECT OnDragOver(CWnd*, COleDataObject* data, DWORD keys, CPoint) override {
    if (g_calls.empty() || g_calls.back() != "over" + Keys(keys)) g_calls.push_back("over" + Keys(keys));
    return Effect(data, keys);
  }
  void OnDragLeave(CWnd*) override { g_calls.push_back("leave"); }
  BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT effect, CPoint point) override {
    g_calls.push_back("drop " + std::to_string(effect) + " at " + std::to_string(point.x) + "," + std::to_string(point.y));
    HGLOBAL h = data->GetGlobalData(format);
    if (!h) return FALSE;
    received.assign(static_cast<const char*>(GlobalLock(h)), GlobalSize(h));
    GlobalUnlock(h);
    GlobalFree(h);
    return TRUE;
  }
};

// Counts its questions; each one moves the test's clock on by 30 ms.
class CTimedSource : public COleDropSource {
 public:
  vx::kernel::ManualClock* clock = nullptr;
  std::vector<DROPEFFECT> feedback;
  SCODE QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (clock) clock->Advance(30);
    return COleDropSource::QueryContinueDrag(escape, keys);
  }
  SCODE GiveFeedback(DROPEFFECT effect) override {
    feedback.push_back(effect);
    return COleDropSource::GiveFeedback(effect);
  }
};

class DragDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vx::user::SetScreenSizeForTesting(1024, 768);
    ASSERT_TRUE(source_wnd_.CreateEx(0, nullptr, "source", WS_POPUP | WS_VISIBLE, 50, 50, 200, 200, nullptr, nullptr));
    ASSERT_TRUE(target_wnd_.CreateEx(0, nullptr, "target", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 400, 50, 300, 300, nullptr, nullptr));
    SCROLLINFO si = {sizeof si, SIF_RANGE | SIF_PAGE, 0, 999, 100, 0, 0};
    target_wnd_.SetScrollInfo(SB_VERT, &si);
    format_ = CLIPFORMAT(RegisterClipboardFormatA("Vendrix Fax Job"));
    target_.format = format_;
    ASSERT_TRUE(target_.Register(&target_wnd_));
    EXPECT_FALSE(CRecordingTarget().Register(&target_wnd_));  // one target a window
    source_wnd_.SetFocus();
  }
  void TearDown() override {
    vx::user::SetModalTestHook(nullptr);
    vx::kernel::SetClockForTesting(nullptr);
  }
  COleDataSource* NewSource() {
    auto* data = new COleDataSource;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, kPayload.size());
    memcpy(GlobalLock(h), kPayload.data(), kPayload.size());
    GlobalUnlock(h);
    data->CacheGlobalData(format_, h);
    return data;
  }
  // Presses the button on the source window; the hook then plays `path` (screen points), with
  // `key` held, and ends with the button up or Escape.
  DROPEFFECT Drag(COleDataSource* data, const std::vector<POINT>& path, UINT key, bool escape, CTimedSource* source) {
    vx::user::InjectMouseMove(100, 100);
    vx::user::InjectMouseButton(0, true);
    vx::user::PumpPendingMessages();
    vx::user::SetModalTestHook([&](const vx::user::ModalRequest&) -> std::optional<int> {
      if (key) vx::user::InjectKey(key, true);
      for (POINT p : path) vx::user::InjectMouseMove(p.x, p.y);
      if (escape) {
        vx::user::InjectKeyPress(VK_ESCAPE);
      } else {
        vx::user::InjectMouseButton(0, false);
      }
      return IDOK;
    });
    DROPEFFECT effect = data->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE, nullptr, source);
    if (key) vx::user::InjectKey(key, false);
    if (escape) vx::user::InjectMouseButton(0, false);
    vx::user::PumpPendingMessages();
    return effect;
  }

  CWnd source_wnd_;
  CDropWnd target_wnd_;
  CRecordingTarget target_;
  CLIPFORMAT format_ = 0;
};

TEST_F(DragDropTest, CallbacksAndEffectsByKey) {
  struct Case {
    const char* name;
    UINT key;
    bool escape;
    std::vector<POINT> path;
    DROPEFFECT effect;
    std::vector<std::string> calls;
  };
  const std::vector<POINT> into = {{500, 150}, {520, 170}};
  const Case cases[] = {
      {"no key", 0, false, into, DROPEFFECT_MOVE, {"enter", "over", "drop 2 at 120,120"}},
      {"ctrl", VK_CONTROL, false, into, DROPEFFECT_COPY, {"enter+ctrl", "over+ctrl", "drop 1 at 120,120"}},
      {"shift", VK_SHIFT, false, into, DROPEFFECT_MOVE, {"enter+shift", "over+shift", "drop 2 at 120,120"}},
      {"escape", 0, true, into, DROPEFFECT_NONE, {"enter", "over", "leave"}},
      {"dropped outside", 0, false, {{500, 150}, {300, 600}}, DROPEFFECT_NONE, {"enter", "leave"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_calls.clear();
    target_.received.clear();
    COleDataSource* data = NewSource();
    EXPECT_EQ(Drag(data, c.path, c.key, c.escape, nullptr), c.effect);
    EXPECT_EQ(g_calls, c.calls);
    // The registered format arrives byte for byte, and only on a drop.
    EXPECT_EQ(target_.received, c.effect ? kPayload : std::string());
    EXPECT_EQ(GetCapture(), nullptr);
    delete data;
  }
  // A target whose window is gone takes nothing.
  {
    CWnd gone;
    ASSERT_TRUE(gone.CreateEx(0, nullptr, "gone", WS_POPUP | WS_VISIBLE, 600, 500, 50, 50, nullptr, nullptr));
    CRecordingTarget late;
    ASSERT_TRUE(late.Register(&gone));
    HWND h = gone.m_hWnd;
    EXPECT_EQ(COleDropTarget::FromHandle(h), &late);
    gone.DestroyWindow();
    EXPECT_EQ(COleDropTarget::FromHandle(h), nullptr);
  }
  // Data without the target's format is refused all the way.
  g_calls.clear();
  COleDataSource empty;
  CTimedSource source;
  EXPECT_EQ(Drag(&empty, into, 0, false, &source), DROPEFFECT_NONE);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"enter", "over", "leave"}));  // refused: the visit ends
  ASSERT_FALSE(source.feedback.empty());
  EXPECT_EQ(source.feedback.back(), DROPEFFECT_NONE);
}

TEST_F(DragDropTest, RestingNearTheEdgeScrollsAfterTheDelay) {
  vx::kernel::ManualClock clock;
  vx::kernel::SetClockForTesting(&clock);
  CTimedSource source;
  source.clock = &clock;
  RECT client;
  target_wnd_.GetClientRect(&client);
  POINT edge = {100, client.bottom - 4};  // inside the bottom scroll zone
  target_wnd_.ClientToScreen(&edge);
  std::vector<POINT> path;
  for (int i = 0; i < 5; ++i) path.push_back({edge.x + i, edge.y});
  POINT middle = {150, 150};
  target_wnd_.ClientToScreen(&middle);
  path.push_back(middle);
  g_calls.clear();
  COleDataSource* data = NewSource();
  // 30 ms pass with each message: in the zone at 0, 30, 60, 90, 120 ms; the delay and the
  // interval are 50 ms, so the window scrolls at 60 and at 120.
  EXPECT_EQ(Drag(data, path, 0, false, &source), DROPEFFECT_MOVE);
  EXPECT_EQ(target_wnd_.scrolled_down, 2);
  int scroll_feedback = 0;
  for (DROPEFFECT e : source.feedback) scroll_feedback += (e & DROPEFFECT_SCROLL) != 0;
  EXPECT_EQ(scroll_feedback, 5);
  EXPECT_EQ(target_.received, kPayload);
  delete data;
}

}  // namespace
