// Drop forwarders: every callback reaches the window as its message with a zeroed record, a
// window that ignores them accepts nothing, and a real drag between two windows arrives in order.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "classlib/frames/toolbar/WKSHBDropForwarders.h"

namespace {

// Names of the target messages in arrival order, shared by the tests of this file. Source messages
// and scrolls stay out of it, and a message equal to the last entry is skipped, so a run of
// drag-overs leaves a single "over". Entries outlive a test, so the one that compares the log
// clears it first.
std::vector<std::string> g_log;

// Answers every forwarder message: copies with Ctrl, else moves; records what each message held.
class CHandlingWnd : public CWnd {
 public:
  // False turns down every message with 0, but only after its record has been checked, so the zero
  // checks hold for a window without handlers too.
  bool handle = true;
  bool record_zero_ok = true;  // fields a message does not fill arrive as 0

 protected:
  LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override {
    if (message < WM_SHB_DRAGENTER || message > WM_SHB_QUERYCONTINUEDRAG) return CWnd::WindowProc(message, w, l);
    // Indexed by the distance from WM_SHB_DRAGENTER, so the nine message ids must stay consecutive
    // and in this order.
    static const char* names[] = {"enter", "leave", "over", "scroll", "drop", "dropex", "feedback", "begin", "query"};
    std::string name = names[message - WM_SHB_DRAGENTER];
    // The message decides which record lParam points to, so these three must be sorted out before
    // the cast to the target record below.
    if (message == WM_SHB_GIVEFEEDBACK || message == WM_SHB_BEGINDRAG || message == WM_SHB_QUERYCONTINUEDRAG) {
      auto* a = reinterpret_cast<SHBDropSourceAction*>(l);
      // The flag is only ever and-ed: one field that is not zero keeps it false for the rest of
      // the window's life, and the tests need to read it just once at the end.
      record_zero_ok &= a->lResult == 0;
      if (message == WM_SHB_QUERYCONTINUEDRAG) record_zero_ok &= a->pWnd == nullptr && a->dropEffect == 0;
      if (!handle || message == WM_SHB_QUERYCONTINUEDRAG) return 0;  // the base decides when to drop
      a->lResult = message == WM_SHB_BEGINDRAG ? TRUE : DRAGDROP_S_USEDEFAULTCURSORS;
      return 1;
    }
    auto* a = reinterpret_cast<SHBDropTargetAction*>(l);
    record_zero_ok &= a->lResult == 0 && a->pWnd == this;
    if (message == WM_SHB_DRAGENTER || message == WM_SHB_DRAGOVER) record_zero_ok &= a->dropEffect == 0 && a->dropList == 0;
    // The effect is left out of this check because a drop does carry one; it goes into the log
    // instead, where DROPEFFECT_COPY shows as "drop 1".
    if (message == WM_SHB_DROP) record_zero_ok &= a->dropList == 0 && a->dwKeyState == 0;
    if (message != WM_SHB_DRAGSCROLL && (g_log.empty() || g_log.back() != name))
      g_log.push_back(name + (message == WM_SHB_DROP ? " " + std::to_string(a->dropEffect) : std::string()));
    if (!handle) return 0;
    switch (message) {
      case WM_SHB_DRAGENTER:
      case WM_SHB_DRAGOVER:
        a->lResult = (a->dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
        break;
      case WM_SHB_DROP:
        a->lResult = TRUE;
        break;
      case WM_SHB_DROPEX:
        a->lResult = DROPEFFECT(-1);  // leave it to the drop message
        break;
    }
    return 1;
  }
};

TEST(DropForwarders, AWindowWithoutHandlersAcceptsNothing) {
  vx::user::SetScreenSizeForTesting(1024, 768);
  CHandlingWnd wnd;
  wnd.handle = false;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, "plain", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
  // The callbacks are called directly, so this target needs no registration and no drag has to
  // run.
  CWKSHBDropTarget target;
  COleDataObject data;
  EXPECT_EQ(target.OnDragEnter(&wnd, &data, MK_LBUTTON, CPoint(5, 5)), DROPEFFECT_NONE);
  EXPECT_EQ(target.OnDragOver(&wnd, &data, MK_LBUTTON, CPoint(5, 5)), DROPEFFECT_NONE);
  EXPECT_EQ(target.OnDragScroll(&wnd, MK_LBUTTON, CPoint(5, 5)), DROPEFFECT_NONE);
  EXPECT_FALSE(target.OnDrop(&wnd, &data, DROPEFFECT_MOVE, CPoint(5, 5)));
  EXPECT_EQ(target.OnDropEx(&wnd, &data, DROPEFFECT_MOVE, DROPEFFECT_MOVE, CPoint(5, 5)), DROPEFFECT(-1))
      << "the base leaves the drop to OnDrop";

  CWKSHBDropSource source;
  source.m_pOwner = &wnd;
  // A source of the base class gives the expected answers: when the owner returns 0, the forwarder
  // must end up with the same result as this one.
  COleDropSource plain;
  EXPECT_EQ(source.QueryContinueDrag(TRUE, 0), plain.QueryContinueDrag(TRUE, 0));
  EXPECT_EQ(source.QueryContinueDrag(FALSE, 0), plain.QueryContinueDrag(FALSE, 0));
  EXPECT_EQ(source.GiveFeedback(DROPEFFECT_COPY), plain.GiveFeedback(DROPEFFECT_COPY));
  EXPECT_EQ(source.OnBeginDrag(&wnd), plain.OnBeginDrag(&wnd));
  EXPECT_TRUE(wnd.record_zero_ok);
  wnd.DestroyWindow();
}

TEST(DropForwarders, ADragBetweenTwoWindowsReachesTheHandlersInOrder) {
  vx::user::SetScreenSizeForTesting(1024, 768);
  g_log.clear();
  CHandlingWnd source_wnd, target_wnd;
  ASSERT_TRUE(source_wnd.CreateEx(0, nullptr, "source", WS_POPUP | WS_VISIBLE, 50, 50, 200, 200, nullptr, nullptr));
  ASSERT_TRUE(target_wnd.CreateEx(0, nullptr, "target", WS_POPUP | WS_VISIBLE, 400, 50, 300, 300, nullptr, nullptr));
  CWKSHBDropTarget target;
  ASSERT_TRUE(target.Register(&target_wnd));
  CWKSHBDropSource source;
  source.m_pOwner = &source_wnd;
  source_wnd.SetFocus();

  auto* data = new COleDataSource;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
  // Four bytes hold the three letters and the closing zero. Once cached, the memory belongs to the
  // data source and is not freed here.
  std::memcpy(GlobalLock(h), "fax", 4);
  GlobalUnlock(h);
  data->CacheGlobalData(CLIPFORMAT(RegisterClipboardFormatA("Vendrix Drop Test")), h);

  vx::user::InjectMouseMove(100, 100);
  vx::user::InjectMouseButton(0, true);
  vx::user::PumpPendingMessages();
  // DoDragDrop returns only when the drag is over, so the rest of the input comes from inside it.
  // Ctrl goes down before the first move, so the target answers copy from the start. Both points,
  // (500,150) and (520,170), lie in the target, which spans 400 to 700 across and 50 to 350 down.
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest&) -> std::optional<int> {
    vx::user::InjectKey(VK_CONTROL, true);
    vx::user::InjectMouseMove(500, 150);
    vx::user::InjectMouseMove(520, 170);
    vx::user::InjectMouseButton(0, false);
    return IDOK;
  });
  DROPEFFECT effect = data->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE, nullptr, &source);
  vx::user::SetModalTestHook(nullptr);
  vx::user::InjectKey(VK_CONTROL, false);
  vx::user::PumpPendingMessages();

  EXPECT_EQ(effect, DROPEFFECT_COPY);
  // The moves give one "enter" and one "over"; "dropex" answers -1, which passes the drop on to
  // the plain drop message with effect 1, copy.
  EXPECT_EQ(g_log, (std::vector<std::string>{"enter", "over", "dropex", "drop 1"}));
  EXPECT_TRUE(target_wnd.record_zero_ok);
  EXPECT_TRUE(source_wnd.record_zero_ok);
  delete data;
  target.Revoke();
  source_wnd.DestroyWindow();
  target_wnd.DestroyWindow();
}

}  // namespace
