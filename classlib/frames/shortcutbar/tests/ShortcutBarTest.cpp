// The shortcut bar: group orders, deleting and expanding, layout, refused updates, searches,
// the expand slide, header drag with its drop marker, hover expand and header renaming.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/frames/shortcutbar/WKSHBListCtrl.h"
#include "classlib/frames/shortcutbar/WKShortcutBar.h"
#include "classlib/frames/tests/SurfacePixels.h"
#include "platform/kernel/clock.h"

namespace {

using vx::frames::test::SurfacePixel;

// The bar's owner: records notification codes and refuses those it is told to.
class COwner : public CWnd {
 public:
  // Filled in order of arrival; tests clear it just before the action they check, so earlier
  // notifications don't count.
  std::vector<UINT> codes;
  // A code listed here is answered with 1, which the bar treats as a veto. It is recorded first,
  // so a refused notification still appears in codes.
  std::vector<UINT> refuse;
  CString last_text;
  std::string tip_text;  // a header tip given by pointer; empty: a short one in the record's buffer

 protected:
  // Takes WM_NOTIFY codes from 0x80A0 to 0x80EF as the bar's own and answers them here; other
  // notifications and messages go on to CWnd.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NOTIFY) {
      auto* n = reinterpret_cast<ShortcutBarNotify*>(lParam);
      if (n->hdr.code >= 0x80A0 && n->hdr.code <= 0x80EF) {
        // The two drawing codes depend on how often the bar repaints, so they are left out to keep
        // exact comparisons of the list possible.
        if (n->hdr.code != SHBN_DRAWHEADER && n->hdr.code != SHBN_DRAWITEM) codes.push_back(n->hdr.code);
        if (n->hdr.code == SHBN_ENDHEADEREDIT) last_text = reinterpret_cast<LPCSTR>(n->lParam);
        if (n->hdr.code == SHBN_GETHEADERTIP) {
          auto* tip = reinterpret_cast<ShortcutBarTipRecord*>(n->lParam);
          // The two branches exercise both ways a tip can be returned: copied into the record's
          // buffer, or as a pointer to text the owner keeps alive. The pointer stays usable
          // because tip_text is a member and outlives the notification.
          if (tip_text.empty()) strcpy(tip->szText, "Faxes waiting");
          else tip->pszText = tip_text.data();
        }
        for (UINT r : refuse)
          if (r == n->hdr.code) return 1;
        return 0;
      }
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// A content window of the owner's that counts how often it is moved or resized.
class CCountingChild : public CWnd {
 public:
  // Goes up by one for each WM_WINDOWPOSCHANGED without SWP_NOSIZE. The slide test reads it as the
  // number of animation frames, and sets it to zero just before the slide.
  int moves = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_WINDOWPOSCHANGED) {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
      if (!(pos->flags & SWP_NOSIZE)) ++moves;
    }
    // The message still goes to the base class, because default handling of WM_WINDOWPOSCHANGED is
    // what produces WM_SIZE and WM_MOVE.
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Gives each test an owner window at screen position (100, 100), a bar that is not yet created,
// and a clock that moves only when the test advances it, so timer limits can be checked to the
// millisecond.
struct BarDesk : ::testing::Test {
  vx::kernel::ManualClock clock;
  COwner owner;
  CWKShortcutBar bar;
  HSHBGROUP inbox = 0, outbox = 0, archive = 0;

  // The clock is installed before any window exists, so timers started during creation already run
  // on it.
  void SetUp() override {
    vx::kernel::SetClockForTesting(&clock);
    vx::user::SetScreenSizeForTesting(800, 600);
    InitCommonControls();
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), "owner",
                               WS_POPUP | WS_VISIBLE, 100, 100, 200, 300, nullptr, nullptr));
  }
  // The bar goes before its owner, and the clock is reset last, since it is a member that dies
  // with the fixture and must not stay installed. A test may end without a bar window, hence the
  // check.
  void TearDown() override {
    if (bar.m_hWnd) bar.DestroyWindow();
    owner.DestroyWindow();
    vx::kernel::SetClockForTesting(nullptr);
  }
  // Creates the bar and three groups with orders 0, 1 and 2. A failed ASSERT leaves only this
  // helper; the calling test runs on.
  void MakeBar(DWORD style, int height = 300) {
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, height), &owner, 100, style));
    inbox = Insert("Inbox");
    outbox = Insert("Outbox");
    archive = Insert("Archive");
    ASSERT_TRUE(inbox && outbox && archive);
    Pump();
  }
  // Returns the new group's handle, or 0 when the bar refuses. The child window bit is set only
  // for a non-null child, because that bit together with a null handle has a meaning of its own,
  // as the content window test shows.
  HSHBGROUP Insert(const char* text, int order = SHBORDER_LAST, HWND child = nullptr) {
    _tagSHB_GROUPINFO info;
    info.mask = SHBGIF_TEXT | SHBGIF_ORDER | (child ? SHBGIF_CHILDWND : 0);
    info.pszText = const_cast<LPSTR>(text);
    info.nTextLength = int(strlen(text));
    info.nOrder = order;
    info.hwndChild = child;
    return bar.InsertGroup(&info);
  }
  static void Pump() { vx::user::PumpPendingMessages(); }
  // Moving the clock delivers nothing by itself; the pump afterwards lets timers that have come
  // due run.
  void Advance(int ms) {
    clock.Advance(ms);
    Pump();
  }
  // A point on a group's header in screen coordinates.
  CPoint OnHeader(HSHBGROUP h, int dx = 20, int dy = 5) {
    // The rectangle is read anew on each call, because expanding and reordering move the headers.
    // A point taken before such a change may lie on another group.
    CRect r = bar.GetGroupHeaderRect(h);
    CPoint p(r.left + dx, r.top + dy);
    bar.ClientToScreen(&p);
    return p;
  }
  COLORREF BarPixel(int x, int y) {
    CPoint p(x, y);
    bar.ClientToScreen(&p);
    // The surface is addressed from the owner's corner, so the owner's screen position of (100,
    // 100) is subtracted. If SetUp places the owner elsewhere, these numbers must follow.
    return SurfacePixel(owner.m_hWnd, p.x - 100, p.y - 100);
  }
};

TEST_F(BarDesk, InsertOrdersPlaceTheNewGroup) {
  struct Case {
    int order;
    std::vector<int> expected;  // orders of Inbox, Outbox, Archive and the new "Drafts"
  };
  // With order 2 the new group takes Archive's place and Archive moves to 3, giving 0, 1, 3, 2.
  // The sorted case also reorders the groups already there: Inbox goes from 0 to 2 and Archive
  // from 2 to 0.
  const Case cases[] = {
      {SHBORDER_LAST, {0, 1, 2, 3}},
      {SHBORDER_FIRST, {1, 2, 3, 0}},
      {2, {0, 1, 3, 2}},
      {SHBORDER_SORTED, {2, 3, 0, 1}},  // Archive, Drafts, Inbox, Outbox
  };
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 300), &owner, 100, 0));
  for (const Case& c : cases) {
    // Each case starts from an empty bar; otherwise the groups of the case before would shift the
    // orders.
    bar.DeleteAllGroups();
    inbox = Insert("Inbox"), outbox = Insert("Outbox"), archive = Insert("Archive");
    const HSHBGROUP drafts = Insert("Drafts", c.order);
    ASSERT_NE(drafts, 0u) << c.order;
    EXPECT_EQ((std::vector<int>{bar.GetGroupOrder(inbox), bar.GetGroupOrder(outbox), bar.GetGroupOrder(archive),
                                bar.GetGroupOrder(drafts)}),
              c.expected)
        << "order " << c.order;
  }
  // Four groups are left from the last case, with orders 0 to 3, so 5 leaves a gap even as a
  // position for a new group.
  EXPECT_EQ(Insert("Sent", 5), 0u) << "an order past the groups is refused";
  EXPECT_EQ(bar.GetGroupCount(), 4);
  owner.refuse = {SHBN_INSERTGROUP};
  EXPECT_EQ(Insert("Refused"), 0u);
}

TEST_F(BarDesk, DeletingTheExpandedGroupExpandsTheNextOrTheFirst) {
  MakeBar(0);
  // Archive has order 2, the highest. Once it is deleted no group takes over that order, so
  // expansion falls back to order 0.
  bar.ExpandGroup(archive);
  ASSERT_TRUE(bar.DeleteGroup(archive));
  EXPECT_EQ(bar.GetExpandedGroup(), inbox) << "the last one went: the first is expanded";
  bar.ExpandGroup(inbox);
  // Here a successor exists: Outbox moves from order 1 to 0 and inherits the expansion along with
  // the place.
  ASSERT_TRUE(bar.DeleteGroup(inbox));
  EXPECT_EQ(bar.GetExpandedGroup(), outbox) << "the group that took its order";
  EXPECT_EQ(bar.GetGroupOrder(outbox), 0);
  ASSERT_TRUE(bar.DeleteGroup(outbox));
  EXPECT_EQ(bar.GetExpandedGroup(), 0u);
  EXPECT_TRUE(bar.GetContentRect().IsRectEmpty());
  EXPECT_FALSE(bar.DeleteGroup(outbox)) << "a handle that names no group";
}

TEST_F(BarDesk, HeadersFillingTheHeightLeaveNoContent) {
  // Three headers of 18 pixels use up all 54 pixels. The expanded group still has its list window,
  // but it is hidden rather than given an empty or negative size.
  MakeBar(0, 3 * 18);
  bar.ExpandGroup(outbox);
  Pump();
  EXPECT_TRUE(bar.GetContentRect().IsRectEmpty());
  CWnd* list = bar.GetGroupChildWnd(outbox);
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->IsWindowVisible());

  bar.MoveWindow(0, 0, 200, 200);
  Pump();
  // Inbox and Outbox at the top, Archive pushed to the bottom, the list between inside margins.
  EXPECT_EQ(bar.GetGroupHeaderRect(outbox), CRect(0, 18, 200, 36));
  EXPECT_EQ(bar.GetGroupHeaderRect(archive), CRect(0, 182, 200, 200));
  // The space between the headers runs from 36 to 182; a margin of 5 on each side gives 41 to 177
  // and, across the width of 200, 5 to 195.
  EXPECT_EQ(bar.GetContentRect(), CRect(5, 41, 195, 177));
  EXPECT_TRUE(list->IsWindowVisible());
  UINT code = 0;
  EXPECT_EQ(bar.HitTest(CPoint(50, 100), &code), outbox);
  EXPECT_EQ(code, UINT(SHBHT_CONTENT));
  EXPECT_EQ(bar.HitTest(CPoint(50, 190), &code), archive);
  EXPECT_EQ(code, UINT(SHBHT_HEADER));
  // x = 2 lies in the left margin, between the bar's edge and the content at 5, so it belongs to
  // no group although the height is right.
  EXPECT_EQ(bar.HitTest(CPoint(2, 100), &code), 0u);
  EXPECT_EQ(code, UINT(SHBHT_NOWHERE));
}

TEST_F(BarDesk, SetGroupInfoStopsAtTheFirstBadFieldAndStillAnswersTrue) {
  MakeBar(0);
  _tagSHB_GROUPINFO info;
  // The fields are applied in the sequence text, image, view. The image fails because 7 has no
  // list to refer to, so the text before it stays changed and the view after it is never reached.
  info.mask = SHBGIF_TEXT | SHBGIF_IMAGE | SHBGIF_VIEW;
  info.pszText = const_cast<LPSTR>("Faxes");
  info.nTextLength = 5;
  info.nImage = 7;  // the bar has no image list
  info.nView = SHBVIEW_SMALLICON;
  EXPECT_TRUE(bar.SetGroupInfo(inbox, &info, FALSE));
  EXPECT_EQ(std::string(bar.GetGroupText(inbox)), "Faxes") << "the field before the bad one is set";
  EXPECT_EQ(bar.GetGroupView(inbox), SHBVIEW_LARGEICON) << "the field after it is not";

  info.mask = SHBGIF_VIEW | 0x1;
  EXPECT_TRUE(bar.SetGroupInfo(inbox, &info, FALSE)) << "a mask bit outside the record";
  EXPECT_EQ(bar.GetGroupView(inbox), SHBVIEW_LARGEICON) << "nothing of such a record is set";
  // FALSE tells the caller only that the handle is unknown. To learn whether the fields were
  // accepted, a caller has to read them back.
  EXPECT_FALSE(bar.SetGroupInfo(0xBAD, &info, FALSE)) << "no such group";
  info.mask = SHBGIF_VIEW | SHBGIF_ORDER;
  // The two groups swap orders: Inbox goes from 0 to 2 and Archive from 2 to 0. This differs from
  // inserting at an order, which shifts the later groups along.
  info.nOrder = 2;
  EXPECT_TRUE(bar.SetGroupInfo(inbox, &info, FALSE));
  EXPECT_EQ(bar.GetGroupView(inbox), SHBVIEW_SMALLICON);
  EXPECT_EQ(bar.GetGroupOrder(inbox), 2);
  EXPECT_EQ(bar.GetGroupOrder(archive), 0) << "the group that had the order takes the old one";
}

TEST_F(BarDesk, ASuppliedContentWindowAndTheListThatReplacesIt) {
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 300), &owner, 100, 0));
  CCountingChild notes;
  ASSERT_TRUE(notes.CreateEx(0, nullptr, "notes", WS_CHILD, 0, 0, 10, 10, bar.m_hWnd, nullptr));
  const HSHBGROUP group = Insert("Notes", SHBORDER_LAST, notes.m_hWnd);
  ASSERT_NE(group, 0u);
  EXPECT_EQ(bar.GetGroupChildWnd(group), &notes);
  // A supplied window is the group's child but not a list control, so the list accessor answers
  // null for such a group and callers must check it.
  EXPECT_EQ(bar.GetGroupListCtrl(group), nullptr);
  CWnd stranger;
  // Its parent is the owner, not the bar, and a content window must already be a child of the bar.
  ASSERT_TRUE(stranger.CreateEx(0, nullptr, "stranger", WS_CHILD, 0, 0, 10, 10, owner.m_hWnd, nullptr));
  EXPECT_EQ(Insert("Elsewhere", SHBORDER_LAST, stranger.m_hWnd), 0u) << "a child of another window";

  _tagSHB_GROUPINFO info;
  info.mask = SHBGIF_CHILDWND;
  // A null handle with the mask bit set asks the bar to put a list of its own in place of the
  // supplied window.
  info.hwndChild = nullptr;
  EXPECT_TRUE(bar.SetGroupInfo(group, &info, FALSE));
  CWKSHBListCtrl* list = bar.GetGroupListCtrl(group);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(bar.GetGroupChildWnd(group), list);
  EXPECT_EQ(list->GetBar(), &bar);
  EXPECT_EQ(list->GetGroup(), group);
  bar.ExpandGroup(group);
  Pump();
  EXPECT_TRUE(list->IsWindowVisible());
  EXPECT_FALSE(notes.IsWindowVisible());
}

TEST_F(BarDesk, FindGroupComparesTextOverThePatternWithoutReadingPastTheGroup) {
  MakeBar(0);
  _tagSHB_GROUPINFO pattern;
  pattern.mask = SHBGIF_TEXT;
  // Longer than every group's text: heap copies without a terminator, so an over-read shows.
  std::string longer = "Outbox of the branch office";
  // The pattern has 27 characters and starts with the whole of "Outbox". The comparison therefore
  // agrees for six characters and must then stop at the end of the group's text.
  pattern.pszText = longer.data();
  pattern.nTextLength = int(longer.size());
  EXPECT_EQ(bar.FindGroup(&pattern), 0u);
  // With a length of 3 only "Out" is compared, so the length and not a terminator decides how much
  // of the pattern counts.
  pattern.nTextLength = 3;
  EXPECT_EQ(bar.FindGroup(&pattern), outbox) << "a prefix matches";
  // The text would still match here; the result is 0 because every field named in the mask has to
  // agree.
  pattern.mask = SHBGIF_TEXT | SHBGIF_USERVALUE;
  EXPECT_EQ(bar.FindGroup(&pattern), 0u) << "no group has a user value";
  EXPECT_EQ(bar.FindGroupByOrder(2), archive);
}

TEST_F(BarDesk, ExpandSlidesInFramesAndNotBelowFortyPixels) {
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 264), &owner, 100, SHBS_ANIMATEEXPAND));
  CCountingChild content;
  ASSERT_TRUE(content.CreateEx(0, nullptr, "content", WS_CHILD, 0, 0, 10, 10, bar.m_hWnd, nullptr));
  inbox = Insert("Inbox", SHBORDER_LAST, content.m_hWnd);
  outbox = Insert("Outbox");
  archive = Insert("Archive");
  bar.ExpandGroup(inbox);
  Pump();
  ASSERT_EQ(bar.GetContentRect().Height(), 264 - 3 * 18 - 10);  // 200: ten steps
  content.moves = 0;
  owner.codes.clear();
  // The slide runs to its end inside this call: the checks follow without a pump or a clock
  // advance. The return value is the group that was expanded before.
  EXPECT_EQ(bar.ExpandGroup(archive), inbox);
  // Five frames of 20 pixels, then from half-way two of 40 that count two steps each.
  EXPECT_EQ(content.moves, 7);
  EXPECT_EQ(owner.codes, (std::vector<UINT>{SHBN_EXPANDGROUP, SHBN_GROUPEXPANDED}));
  EXPECT_EQ(bar.GetGroupHeaderRect(archive), CRect(0, 36, 200, 54)) << "settled under the others";

  // A content area of 39 pixels makes one step: no frame.
  bar.ExpandGroup(inbox);
  // Three headers, two margins of 5 and 39 pixels of content make a bar 103 pixels high, one pixel
  // short of the 40 needed for a slide.
  bar.MoveWindow(0, 0, 200, 3 * 18 + 10 + 39);
  Pump();
  ASSERT_EQ(bar.GetContentRect().Height(), 39);
  content.moves = 0;
  bar.ExpandGroup(outbox);
  EXPECT_EQ(content.moves, 0);
  owner.refuse = {SHBN_EXPANDGROUP};
  // A refused call also returns the group expanded before it, so the return value doesn't reveal
  // the refusal; GetExpandedGroup has to be asked.
  EXPECT_EQ(bar.ExpandGroup(inbox), outbox);
  EXPECT_EQ(bar.GetExpandedGroup(), outbox) << "refused";
}

TEST_F(BarDesk, HeaderDragReordersAndMarksItsTarget) {
  MakeBar(0);
  bar.ExpandGroup(inbox);
  Pump();
  // Released over itself: nothing changes.
  vx::user::InjectMouseMove(OnHeader(outbox).x, OnHeader(outbox).y);
  // The drag gesture used throughout this test is a press, 100 milliseconds of clock time and a
  // movement of 5 pixels, after which GetDraggedGroup names the pressed group.
  vx::user::InjectMouseButton(0, true);
  Pump();
  Advance(100);
  vx::user::InjectMouseMove(OnHeader(outbox).x + 5, OnHeader(outbox).y);
  Pump();
  EXPECT_EQ(bar.GetDraggedGroup(), outbox);
  vx::user::InjectMouseButton(0, false);
  Pump();
  EXPECT_EQ(bar.GetDraggedGroup(), 0u);
  EXPECT_EQ((std::vector<int>{bar.GetGroupOrder(inbox), bar.GetGroupOrder(outbox), bar.GetGroupOrder(archive)}),
            (std::vector<int>{0, 1, 2}));

  // Dropped on Inbox: Outbox takes its place; the marker is red on the grey header.
  owner.codes.clear();
  vx::user::InjectMouseButton(0, true);
  Pump();
  Advance(100);
  vx::user::InjectMouseMove(OnHeader(outbox).x + 5, OnHeader(outbox).y);
  vx::user::InjectMouseMove(OnHeader(inbox).x, OnHeader(inbox).y);
  Pump();
  EXPECT_EQ(bar.GetDropTargetGroup(), inbox);
  // The rectangle is taken while the button is still down, because the drop reorders the groups
  // and moves Inbox's header.
  const CRect target = bar.GetGroupHeaderRect(inbox);
  // The header is 18 pixels high, so top + 9 on the left edge samples the marker at mid-height.
  EXPECT_EQ(BarPixel(target.left, target.top + 9), RGB(255, 0, 0));
  EXPECT_EQ(BarPixel(target.left + 4 + 3, target.top + 4 + 3), RGB(255, 0, 0)) << "an up arrow's shaft";
  vx::frames::test::SaveArtefact(owner.m_hWnd, "shortcutbar-header-drag.png");
  vx::user::InjectMouseButton(0, false);
  Pump();
  EXPECT_EQ((std::vector<int>{bar.GetGroupOrder(inbox), bar.GetGroupOrder(outbox), bar.GetGroupOrder(archive)}),
            (std::vector<int>{1, 0, 2}));
  // Two target changes and one drop are expected; the list was cleared after the first drag, so
  // nothing of that one is included.
  EXPECT_EQ(owner.codes, (std::vector<UINT>{SHBN_DRAGGROUPCHANGED, SHBN_DRAGGROUPCHANGED, SHBN_DROPHEADER}));

  // A header close to red gets a blue marker.
  bar.SetGroupDescriptor(archive, [] {
    // The descriptor is static because the lambda returns its address, which must remain valid
    // after the lambda has ended.
    static _tagSHB_DESCRIPTOR d;
    d.mask = SHBDF_HEADERBKCOLOR;
    d.clrHeaderBk = RGB(220, 40, 30);
    return &d;
  }());
  // Outbox now has order 0 after the drop, so the pointer must first be moved to its new header.
  // This drag goes downwards, to Archive.
  vx::user::InjectMouseMove(OnHeader(outbox).x, OnHeader(outbox).y);
  vx::user::InjectMouseButton(0, true);
  Pump();
  Advance(100);
  vx::user::InjectMouseMove(OnHeader(outbox).x + 5, OnHeader(outbox).y);
  vx::user::InjectMouseMove(OnHeader(archive).x, OnHeader(archive).y);
  Pump();
  const CRect red = bar.GetGroupHeaderRect(archive);
  EXPECT_EQ(BarPixel(red.left, red.top + 9), RGB(0, 0, 255));
  // Releasing the button ends the drag before the fixture destroys the bar.
  vx::user::InjectMouseButton(0, false);
  Pump();
}

TEST_F(BarDesk, HoverExpandsAfter800MillisecondsAnd200WhileDragging) {
  MakeBar(SHBS_HOVEREXPAND);
  bar.ExpandGroup(inbox);
  vx::user::InjectMouseMove(OnHeader(archive).x, OnHeader(archive).y);
  Pump();
  // One millisecond before the limit of 800 nothing may have changed; the next single millisecond
  // triggers the expansion.
  Advance(799);
  EXPECT_EQ(bar.GetExpandedGroup(), inbox);
  Advance(1);
  EXPECT_EQ(bar.GetExpandedGroup(), archive);

  // A drag over the bar (the drop forwarder's message) waits a quarter of that.
  bar.SetBarStyle(0);
  vx::user::InjectMouseMove(OnHeader(outbox).x, OnHeader(outbox).y);
  Pump();
  CPoint at = OnHeader(outbox);
  // The action record carries client coordinates of the target window, while OnHeader answers in
  // screen coordinates.
  bar.ScreenToClient(&at);
  SHBDropTargetAction action{};
  action.pWnd = &bar;
  action.x = at.x;
  action.y = at.y;
  // The message result says whether the bar handled the drag; the drop effect travels separately
  // in lResult. Even with no drop allowed, the header under the pointer starts its wait of 200
  // milliseconds.
  EXPECT_TRUE(bar.SendMessage(WM_SHB_DRAGOVER, 0, reinterpret_cast<LPARAM>(&action)));
  EXPECT_EQ(action.lResult, LRESULT(DROPEFFECT_NONE)) << "the bar itself takes no drop";
  Advance(199);
  EXPECT_EQ(bar.GetExpandedGroup(), archive);
  Advance(1);
  EXPECT_EQ(bar.GetExpandedGroup(), outbox);

  bar.SetBarStyle(SHBS_NODROP);
  EXPECT_FALSE(bar.SendMessage(WM_SHB_DRAGOVER, 0, reinterpret_cast<LPARAM>(&action)));
}

TEST_F(BarDesk, HeaderRenameKeepsOrDropsTheText) {
  MakeBar(SHBS_EDITHEADERS);
  ASSERT_EQ(bar.EditGroupHeader(outbox) != nullptr, true);
  Pump();
  // The typed text replaces the old one instead of being added to it, since the result is exactly
  // "Sent faxes".
  vx::user::InjectText("Sent faxes");
  vx::user::InjectKeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(std::string(bar.GetGroupText(outbox)), "Sent faxes");
  EXPECT_EQ(std::string(owner.last_text), "Sent faxes");

  ASSERT_NE(bar.EditGroupHeader(outbox), nullptr);
  Pump();
  vx::user::InjectText("Lost");
  vx::user::InjectKeyPress(VK_ESCAPE);
  Pump();
  EXPECT_EQ(std::string(bar.GetGroupText(outbox)), "Sent faxes");
  EXPECT_EQ(std::string(owner.last_text), "Sent faxes") << "the old text is reported";

  owner.refuse = {SHBN_BEGINHEADEREDIT};
  EXPECT_EQ(bar.EditGroupHeader(outbox), nullptr);
  bar.SetBarStyle(0);
  // The refusal is lifted so that the null result below can come only from the missing edit style.
  owner.refuse.clear();
  EXPECT_EQ(bar.EditGroupHeader(outbox), nullptr) << "renaming needs its style";
}

TEST_F(BarDesk, ContextMenuOffersGroupCommandsAndRunsTheChosenOne) {
  AfxSetResourceHandle(LoadLibraryA("Halvyn"));
  MakeBar(SHBS_EDITHEADERS);
  bar.ExpandGroup(inbox);
  std::string shown;
  // The hook stands in for the user: it receives the menu that would be shown, records its
  // description and returns a command as the choice, so the test doesn't wait for input.
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest& r) -> std::optional<int> {
    shown = vx::user::DescribeMenu(r.menu);
    return ID_SHB_SMALLICONS;
  });
  // The click is on Archive while Inbox is expanded, which separates the two candidates for the
  // view command.
  const CPoint at = OnHeader(archive);
  bar.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(bar.m_hWnd), MAKELPARAM(at.x, at.y));
  // The hook captures a local string by reference, so it is removed before that string goes out of
  // scope.
  vx::user::SetModalTestHook(nullptr);
  EXPECT_EQ(shown, "&Add New Group = 33016\n-\n&Large Icons = 33014 [x]\n&Small Icons = 33015\n-\n&Remove Group = 33017\n"
                   "Re&name Group = 33018\n");
  EXPECT_EQ(bar.GetGroupView(inbox), SHBVIEW_SMALLICON) << "the view is the expanded group's";
  AfxSetResourceHandle(nullptr);
}

TEST_F(BarDesk, SubclassingAWindowGivesTheSubclassStyle) {
  CWnd plain;
  ASSERT_TRUE(plain.CreateEx(0, nullptr, "plain", WS_CHILD | WS_VISIBLE, 0, 0, 200, 300, owner.m_hWnd, nullptr));
  // Detach gives up the handle without destroying the window, leaving it free for the bar to take
  // over. TearDown then destroys it through the bar.
  const HWND hwnd = plain.Detach();
  ASSERT_TRUE(bar.SubclassWindow(hwnd));
  EXPECT_EQ(bar.GetBarStyle(), DWORD(SHBS_SUBCLASSED));
  EXPECT_NE(Insert("Inbox"), 0u) << "initialised: the group gets its list";
}

TEST_F(BarDesk, HeaderTipsComeFromTheOwnerInBothForms) {
  MakeBar(SHBS_INFOTIP);
  // The tooltip's request is sent to the bar directly, with the group handle as the tool's id, so
  // no tooltip has to appear.
  NMTTDISPINFOA narrow{};
  narrow.hdr.code = TTN_NEEDTEXTA;
  narrow.hdr.idFrom = outbox;
  bar.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&narrow));
  EXPECT_EQ(std::string(narrow.lpszText), "Faxes waiting");

  owner.tip_text = std::string(100, 'x');
  // A local record for the wide request, with a text buffer of 80 characters. The owner's 100
  // characters are cut to 79 plus the terminator.
  struct {
    NMHDR hdr;
    LPWSTR lpszText;
    WCHAR szText[80];
    HINSTANCE hinst;
  } wide{};
  wide.hdr.code = TTN_NEEDTEXTW;
  wide.hdr.idFrom = outbox;
  bar.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&wide));
  ASSERT_EQ(wide.lpszText, wide.szText);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide.szText)), std::u16string(79, u'x')) << "cut to the buffer";
}

TEST(ShortcutBarImages, CopyToABufferAndBackKeepsImageAndMask) {
  CImageList source;
  // Two images are added and the second is copied, so the copy must pick out the right image and
  // not simply the start of the list's bitmap.
  ASSERT_TRUE(source.Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 0));
  HDC screen = ::GetDC(nullptr);
  CBitmap image, mask;
  image.CreateCompatibleBitmap(screen, 16, 16);
  mask.CreateBitmap(16, 16, 1, 1, nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  HGDIOBJ old = ::SelectObject(dc, image.m_hObject);
  // Red follows x and green follows y, so each pixel has its own colour and a shifted or flipped
  // copy would differ.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ::SetPixel(dc, x, y, RGB(x * 16, y * 16, (x ^ y) * 16));
  ::SelectObject(dc, mask.m_hObject);
  // White in the mask means transparent. The first two columns alone give 32 such pixels, above
  // the 16 that the check at the end asks for.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ::SetPixel(dc, x, y, (x + y) % 5 == 0 || x < 2 ? RGB(255, 255, 255) : RGB(0, 0, 0));
  ::SelectObject(dc, old);
  // The bitmaps have been selected out of the device context first, as an image list needs them
  // free when they are added.
  ASSERT_EQ(source.Add(&image, &mask), 0);
  ASSERT_EQ(source.Add(&image, &mask), 1);

  UINT size = 0;
  BYTE* buffer = CWKShortcutBar::CopyImageToBuffer(&source, 1, &size);
  ASSERT_NE(buffer, nullptr);
  CImageList copy;
  EXPECT_EQ(CWKShortcutBar::AddImageFromBuffer(&copy, buffer, size), 0) << "made with the image's size";
  // The cut buffer must be rejected without a partial image, so the count below stays at 1.
  EXPECT_EQ(CWKShortcutBar::AddImageFromBuffer(&copy, buffer, size / 2), -1) << "a cut buffer adds nothing";
  EXPECT_EQ(copy.GetImageCount(), 1);
  // The buffer belongs to the caller and is released with delete[].
  delete[] buffer;
  EXPECT_EQ(CWKShortcutBar::CopyImageToBuffer(&source, 2, &size), nullptr);

  // Drawn over two backgrounds, the two must agree everywhere: colours and transparency alike.
  CBitmap canvas;
  canvas.CreateCompatibleBitmap(screen, 32, 16);
  old = ::SelectObject(dc, canvas.m_hObject);
  // Over a single background, an opaque pixel of the same colour would pass for a transparent one;
  // a second colour tells them apart.
  for (COLORREF background : {RGB(255, 0, 255), RGB(0, 128, 0)}) {
    CRect all(0, 0, 32, 16);
    CBrush brush(background);
    ::FillRect(dc, &all, HBRUSH(brush.m_hObject));
    ImageList_Draw(source.m_hImageList, 1, dc, 0, 0, ILD_TRANSPARENT);
    // The copy is drawn 16 pixels to the right of the source, so each pair to compare lies at x
    // and x + 16 in one canvas.
    ImageList_Draw(copy.m_hImageList, 0, dc, 16, 0, ILD_TRANSPARENT);
    int differing = 0, transparent = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        differing += ::GetPixel(dc, x, y) != ::GetPixel(dc, x + 16, y);
        transparent += ::GetPixel(dc, x, y) == background;
      }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(transparent, 16) << "the mask made part of the image transparent";
  }
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  ::ReleaseDC(nullptr, screen);
}

}  // namespace
