// The bar's list: hit codes, scroll buttons on their timer, item drag and drop within a list and
// between two bars (move, and copy with Ctrl), refused private blocks, renaming, the version
// cache, and the bar's look in both skins.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/frames/shortcutbar/SHBDragBlock.h"
#include "classlib/frames/shortcutbar/WKSHBListCtrl.h"
#include "classlib/frames/shortcutbar/WKShortcutBar.h"
#include "classlib/frames/skins/WKSkinnedApp.h"
#include "classlib/frames/tests/SurfacePixels.h"
#include "platform/kernel/clock.h"

namespace {

using vx::frames::test::SurfacePixel;

// Stands in as the parent of the bars. It records three list notifications and answers zero to
// each WM_NOTIFY, so it vetoes nothing.
class COwner : public CWnd {
 public:
  std::vector<std::string> heard;  // "code item param" of the list notifications that matter here
  std::function<void()> on_drop;   // runs when a drop arrives, before the list takes it

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NOTIFY) {
      auto* n = reinterpret_cast<ShortcutBarNotify*>(lParam);
      if (n->hdr.code == SHBN_DROP && on_drop) on_drop();
      if (n->hdr.code == SHBN_DRAGENDED || n->hdr.code == SHBN_ENDITEMEDIT || n->hdr.code == SHBN_DROPPEDEXTRADATA) {
        // The lParam means a different thing per code: the new text for SHBN_ENDITEMEDIT, a
        // pointer of which only the presence is noted for SHBN_DROPPEDEXTRADATA, and the drop
        // effect, kept as a number, for SHBN_DRAGENDED. A finished rename of item 1 is heard as
        // the code, then "1 To Bern".
        std::string param = n->hdr.code == SHBN_ENDITEMEDIT ? std::string(reinterpret_cast<LPCSTR>(n->lParam))
                                                             : std::to_string(n->lParam != 0);
        if (n->hdr.code == SHBN_DRAGENDED) param = std::to_string(n->lParam);
        heard.push_back(std::to_string(n->hdr.code) + " " + std::to_string(n->iItem) + " " + param);
      }
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Solid square icons, one colour each.
void AddIcons(CImageList* list, int size, std::initializer_list<COLORREF> colours) {
  list->Create(size, size, ILC_COLOR32 | ILC_MASK, 4, 4);
  HDC screen = ::GetDC(nullptr);
  for (COLORREF c : colours) {
    CBitmap image;
    image.CreateCompatibleBitmap(screen, size, size);
    HDC dc = ::CreateCompatibleDC(screen);
    HGDIOBJ old = ::SelectObject(dc, image.m_hObject);
    CRect all(0, 0, size, size);
    CBrush brush(c);
    ::FillRect(dc, &all, HBRUSH(brush.m_hObject));
    ::SetPixel(dc, 0, 0, RGB(255, 0, 255));  // one transparent corner
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    // The bitmap is already out of the DC, as an image list cannot take one that is still
    // selected. Magenta becomes the mask, so the corner pixel turns transparent.
    list->Add(&image, RGB(255, 0, 255));
  }
  ::ReleaseDC(nullptr, screen);
}

// Builds an owner window with a bar whose middle group, Outbox, is expanded and whose list the
// tests drive with injected input. The owner sits at screen (0, 0) without a border, so screen
// coordinates are also its client coordinates. Time comes from a manual clock, so timers fall due
// only when a test advances it.
struct ListDesk : ::testing::Test {
  vx::kernel::ManualClock clock;
  COwner owner;
  CWKShortcutBar bar, other_bar;
  CImageList large, small;
  HSHBGROUP inbox = 0, outbox = 0, archive = 0;
  CWKSHBListCtrl* list = nullptr;

  void SetUp() override {
    vx::kernel::SetClockForTesting(&clock);
    vx::user::SetScreenSizeForTesting(800, 600);
    InitCommonControls();
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), "owner",
                               WS_POPUP | WS_VISIBLE, 0, 0, 420, 300, nullptr, nullptr));
    AddIcons(&large, 32, {RGB(200, 0, 0), RGB(0, 150, 0), RGB(0, 0, 200), RGB(200, 200, 0)});
    AddIcons(&small, 16, {RGB(200, 0, 0), RGB(0, 150, 0), RGB(0, 0, 200), RGB(200, 200, 0)});
  }
  void TearDown() override {
    // The bars go before their parent, and the clock is unhooked last because it is a member that
    // dies with the fixture.
    if (bar.m_hWnd) bar.DestroyWindow();
    if (other_bar.m_hWnd) other_bar.DestroyWindow();
    owner.DestroyWindow();
    vx::kernel::SetClockForTesting(nullptr);
  }
  // Static so that the tests outside the fixture can use it too. The length leaves out the
  // terminating null: 5 for "Inbox".
  static HSHBGROUP Insert(CWKShortcutBar& b, const char* text) {
    _tagSHB_GROUPINFO info;
    info.mask = SHBGIF_TEXT;
    info.pszText = const_cast<LPSTR>(text);
    info.nTextLength = int(strlen(text));
    return b.InsertGroup(&info);
  }
  // Has to run before a test uses list, which is null until then. Item i is called "Fax" and i + 1
  // and shows image i % 4, so "Fax 5" is back at image 0. A failed ASSERT here leaves only this
  // method, not the test.
  void MakeBar(DWORD style, int items, int height = 300) {
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, height), &owner, 100, style));
    inbox = Insert(bar, "Inbox");
    outbox = Insert(bar, "Outbox");
    archive = Insert(bar, "Archive");
    bar.ExpandGroup(outbox);
    list = bar.GetGroupListCtrl(outbox);
    ASSERT_NE(list, nullptr);
    list->SetImageList(&large, LVSIL_NORMAL);
    list->SetImageList(&small, LVSIL_SMALL);
    for (int i = 0; i < items; ++i) list->InsertItem(i, ("Fax " + std::to_string(i + 1)).c_str(), i % 4);
    Pump();
  }
  static void Pump() { vx::user::PumpPendingMessages(); }
  // The clock only makes a timer due; pumping the messages is what delivers it.
  void Advance(int ms) {
    clock.Advance(ms);
    Pump();
  }
  static CPoint Screen(CWnd* wnd, CPoint p) {
    wnd->ClientToScreen(&p);
    return p;
  }
  static CRect Part(CWKSHBListCtrl* l, int item, int code) {
    CRect r;
    // LVM_GETITEMRECT reads the wanted part from left and then overwrites the whole rectangle.
    r.left = code;
    l->SendMessage(LVM_GETITEMRECT, WPARAM(item), reinterpret_cast<LPARAM>(&r));
    return r;
  }
  static std::vector<std::string> Texts(CWKSHBListCtrl* l) {
    std::vector<std::string> out;
    for (int i = 0; i < l->GetItemCount(); ++i) out.push_back(std::string(l->GetItemText(i, 0)));
    return out;
  }
  // Presses on `item`, moves past the drag threshold and lets the modal drag loop run `during`.
  void Drag(CWKSHBListCtrl* from, int item, const std::function<void()>& during) {
    const CPoint start = Screen(from, Part(from, item, LVIR_ICON).CenterPoint());
    vx::user::InjectMouseMove(start.x, start.y);
    vx::user::InjectMouseButton(0, true);
    Pump();
    // The hook must be in place before the move below is pumped, because the drag starts and ends
    // within that Pump.
    vx::user::SetModalTestHook([&](const vx::user::ModalRequest&) -> std::optional<int> {
      during();
      return IDOK;
    });
    vx::user::InjectMouseMove(start.x + 6, start.y + 6);
    Pump();
    vx::user::SetModalTestHook(nullptr);
  }
};

TEST_F(ListDesk, HitTestCodes) {
  MakeBar(0, 12, 260);
  const CRect icon = Part(list, 0, LVIR_ICON), label = Part(list, 0, LVIR_LABEL), item = Part(list, 0, LVIR_BOUNDS);
  ASSERT_EQ(icon.Size(), CSize(38, 38)) << "32 pixels and 3 on every side";
  ASSERT_EQ(item.top, 2);
  // Guarantees that the SHBLHT_ITEMBOX point below, one pixel in from the icon's left but on the
  // label's row, touches neither the icon nor the label.
  ASSERT_LT(icon.left + 1, label.left) << "the label is narrower than the image";
  CRect client;
  list->GetClientRect(&client);
  ASSERT_FALSE(list->GetScrollDownRect().IsRectEmpty()) << "twelve items do not fit";
  const CPoint down = list->GetScrollDownRect().CenterPoint();
  struct Case {
    CPoint point;
    int item;
    int flags;
  };
  // The hits on item 0 go from the inside out: image, text, the box around both, and the rest of
  // its row. Where no item is hit the result is -1 and only the flags tell gap, button and outside
  // apart.
  const Case cases[] = {
      {icon.CenterPoint(), 0, LVHT_ONITEMICON},
      {label.CenterPoint(), 0, LVHT_ONITEMLABEL},
      {CPoint(icon.left + 1, label.top + 1), 0, SHBLHT_ITEMBOX},
      {CPoint(2, item.top + 5), 0, SHBLHT_ITEMAREA},
      {CPoint(50, item.bottom + 2), -1, LVHT_NOWHERE},  // the gap between two items
      {down, -1, SHBLHT_SCROLLDOWN},
      {CPoint(50, client.bottom + 5), -1, LVHT_BELOW},
      {CPoint(-3, 10), -1, LVHT_TOLEFT},
  };
  for (const Case& c : cases) {
    LVHITTESTINFO info{};
    info.pt = c.point;
    EXPECT_EQ(list->SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)), c.item) << c.point.x << "," << c.point.y;
    EXPECT_EQ(int(info.flags), c.flags) << c.point.x << "," << c.point.y;
  }
  int flags = 0;
  // The same point as in the scroll button case; TRUE makes HitTest look past the button to what
  // lies under it.
  list->HitTest(down, &flags, TRUE);
  EXPECT_NE(flags, SHBLHT_SCROLLDOWN) << "scroll buttons ignored when asked";
}

TEST_F(ListDesk, ScrollButtonsRepeatOnTheirTimer) {
  MakeBar(SHBS_HOVERSCROLL, 12, 260);
  // One step is the distance from one item's top to the next, item height and gap together.
  const int step = Part(list, 1, LVIR_BOUNDS).top - Part(list, 0, LVIR_BOUNDS).top;
  const CPoint down = Screen(list, list->GetScrollDownRect().CenterPoint());
  vx::user::InjectMouseMove(down.x, down.y);
  Pump();
  // Hovering: the first step after 400 ms.
  Advance(399);
  EXPECT_EQ(list->GetOrigin().y, 0);
  Advance(1);
  EXPECT_EQ(list->GetOrigin().y, step);
  EXPECT_FALSE(list->GetScrollUpRect().IsRectEmpty()) << "scrolled: the up button appears";
  // Sixty pixels to the left is off the button; the 800 ms are twice the hover delay, so a
  // surviving timer would have fired.
  vx::user::InjectMouseMove(down.x - 60, down.y);
  Pump();
  Advance(800);
  EXPECT_EQ(list->GetOrigin().y, step) << "leaving the button stops hover scrolling";

  // Pressed: one step at once, then one every 200 ms until the button is let go.
  vx::user::InjectMouseMove(down.x, down.y);
  vx::user::InjectMouseButton(0, true);
  Pump();
  EXPECT_EQ(list->GetOrigin().y, 2 * step);
  // 199 and then 1 ms pin the interval from both sides: nothing one millisecond early, a step
  // exactly at 200.
  Advance(199);
  EXPECT_EQ(list->GetOrigin().y, 2 * step);
  Advance(1);
  EXPECT_EQ(list->GetOrigin().y, 3 * step);
  vx::user::InjectMouseButton(0, false);
  Pump();
  Advance(600);
  EXPECT_EQ(list->GetOrigin().y, 3 * step);
  vx::frames::test::SaveArtefact(owner.m_hWnd, "shortcutbar-list-scrolled.png");
}

// The drop inserts a copy before item 1, which pushes the dragged item from index 2 to 3. Deleting
// by the old index 2 would remove "Fax 2" instead.
TEST_F(ListDesk, MoveAboveItselfInTheSameListDeletesTheOldItemBelow) {
  MakeBar(0, 4);
  const CRect b = Part(list, 1, LVIR_BOUNDS);
  Drag(list, 2, [&] {
    const CPoint gap = Screen(list, CPoint(60, b.top - 3));
    vx::user::InjectMouseMove(gap.x, gap.y);
    vx::user::InjectMouseMove(gap.x + 1, gap.y);
    vx::user::InjectMouseButton(0, false);
  });
  Pump();
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"Fax 1", "Fax 3", "Fax 2", "Fax 4"}));
  EXPECT_EQ(list->GetInsertPosition(), -1);
  ASSERT_FALSE(owner.heard.empty());
  EXPECT_EQ(owner.heard.back(), std::to_string(SHBN_DRAGENDED) + " 0 " + std::to_string(DROPEFFECT_MOVE));
}

TEST_F(ListDesk, ADragInProgressShowsItsInsertMark) {
  MakeBar(SHBS_ITEMDRAGIMAGE, 4);
  // Three pixels above item 2 is taken as the middle row of the gap, where the mark's line runs.
  const int gap_middle = Part(list, 2, LVIR_BOUNDS).top - 3;
  CPoint origin(0, 0);
  list->ClientToScreen(&origin);
  std::vector<COLORREF> seen;
  // SHBN_DROP arrives before the list takes the drop, while the mark is still shown, so the pixels
  // are read here. The redraw is forced so that they are current.
  owner.on_drop = [&] {
    ::RedrawWindow(owner.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // The points are the line itself at x 60, the last wedge pixel at x 5 just below the line, the
    // first one beyond it at x 6, and the wedge above the line.
    for (CPoint p : {CPoint(60, gap_middle), CPoint(5, gap_middle + 1), CPoint(6, gap_middle + 1), CPoint(5, gap_middle - 1)})
      seen.push_back(SurfacePixel(owner.m_hWnd, origin.x + p.x, origin.y + p.y));
    vx::frames::test::SaveArtefact(owner.m_hWnd, "shortcutbar-drag-insert-mark.png");
  };
  Drag(list, 0, [&] {
    const CPoint gap = Screen(list, CPoint(60, gap_middle));
    vx::user::InjectMouseMove(gap.x, gap.y);
    vx::user::InjectMouseMove(gap.x + 1, gap.y);
    vx::user::InjectMouseButton(0, false);
  });
  Pump();
  const COLORREF black = RGB(0, 0, 0), background = GetSysColor(COLOR_BTNSHADOW);
  // The line across, and wedges of seven rows above and below it that are 6 pixels long next to it.
  EXPECT_EQ(seen, (std::vector<COLORREF>{black, black, background, black}));
  // "Fax 1" goes in at index 2 and the old item 0 is then removed, so it ends up at index 1.
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"Fax 2", "Fax 1", "Fax 3", "Fax 4"}));
}

TEST_F(ListDesk, DragBetweenTwoBarsMovesAndCopiesWithCtrl) {
  MakeBar(0, 3);
  ASSERT_TRUE(other_bar.Create(WS_CHILD | WS_VISIBLE, CRect(210, 0, 410, 300), &owner, 101, 0));
  const HSHBGROUP target_group = Insert(other_bar, "Drafts");
  other_bar.ExpandGroup(target_group);
  CWKSHBListCtrl* target = other_bar.GetGroupListCtrl(target_group);
  ASSERT_NE(target, nullptr);
  Pump();
  ASSERT_EQ(target->GetItemCount(), 0);

  // Into the empty list: position 0.
  Drag(list, 1, [&] {
    const CPoint into = Screen(target, CPoint(80, 60));
    vx::user::InjectMouseMove(into.x, into.y);
    vx::user::InjectMouseMove(into.x + 1, into.y);
    vx::user::InjectMouseButton(0, false);
  });
  Pump();
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"Fax 1", "Fax 3"}));
  EXPECT_EQ(Texts(target), (std::vector<std::string>{"Fax 2"}));
  // The image came along into a list of the target's own.
  auto* images = target->GetImageList(LVSIL_NORMAL);
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(images), 1);
  LVITEMA lv{};
  lv.mask = LVIF_IMAGE;
  lv.iItem = 0;
  target->GetItem(&lv);
  // "Fax 2" used image 1 at the source; here it is the only image, so its index becomes 0.
  EXPECT_EQ(lv.iImage, 0);

  // Back with Ctrl held, below the item: a copy.
  Drag(target, 0, [&] {
    // The list is down to two items, so item 1 is the last, and 10 pixels below it is past the
    // end.
    const CRect last = Part(list, 1, LVIR_BOUNDS);
    const CPoint below = Screen(list, CPoint(80, last.bottom + 10));
    // Ctrl goes down only once the drag is running and comes up after the drop, so it is held when
    // the effect is decided.
    vx::user::InjectKey(VK_CONTROL, true);
    vx::user::InjectMouseMove(below.x, below.y);
    vx::user::InjectMouseMove(below.x + 1, below.y);
    vx::user::InjectMouseButton(0, false);
  });
  vx::user::InjectKey(VK_CONTROL, false);
  Pump();
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"Fax 1", "Fax 3", "Fax 2"}));
  EXPECT_EQ(Texts(target), (std::vector<std::string>{"Fax 2"})) << "a copy leaves the source alone";
}

TEST_F(ListDesk, MalformedPrivateBlocksAreRefusedWhole) {
  MakeBar(0, 0);
  vx::frames::SHBDragItem item;
  item.text = "Fax";
  item.data = 7;
  item.images.push_back({0, 0, std::vector<BYTE>(20, 1)});
  item.extra = {9, 9};
  HGLOBAL good = vx::frames::WriteDragBlock(item);
  const size_t size = GlobalSize(good);
  // GlobalLock is called twice in this expression, hence the two unlocks before the block is
  // freed.
  std::vector<BYTE> whole(static_cast<BYTE*>(GlobalLock(good)), static_cast<BYTE*>(GlobalLock(good)) + size);
  GlobalUnlock(good);
  GlobalUnlock(good);
  GlobalFree(good);
  // Overwrites four bytes, low byte first, and leaves the length alone, so only the claimed number
  // is wrong.
  auto patch = [&](size_t at, DWORD v) {
    std::vector<BYTE> b = whole;
    for (int i = 0; i < 4; ++i) b[at + i] = BYTE(v >> (8 * i));
    return b;
  };
  // The block holds "Fax" and its null in 4 bytes, the data value in 4, the image count at 8, the
  // image's first two fields in 8 bytes, its length at 20, its 20 bytes from 24, and the extra
  // length at 44 followed by 2 bytes.
  const size_t count_at = 4 + 4, image_length_at = count_at + 4 + 8, extra_at = image_length_at + 4 + 20;
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  };
  // Each block is wrong in one place. The cut at 30 ends 6 bytes into the image data, the cut at 3
  // drops the null of "Fax", and an extra length of 3 claims one byte more than the 2 present.
  const Case cases[] = {
      {"cut inside the image", std::vector<BYTE>(whole.begin(), whole.begin() + 30)},
      {"no end to the text", std::vector<BYTE>(whole.begin(), whole.begin() + 3)},
      {"image count of 0xFFFFFFFF", patch(count_at, 0xFFFFFFFFu)},
      {"image length past the end", patch(image_length_at, 0x7FFFFFF0u)},
      {"extra length past the end", patch(extra_at, 3)},
  };
  // Offers `bytes` as the private block over the list's empty area, then drops it with `effect`;
  // the drop's result.
  auto drop = [&](const std::vector<BYTE>& bytes, DROPEFFECT effect, const char* what) {
    COleDataSource source;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    // The data source takes the handle over, so the block is not freed here.
    source.CacheGlobalData(CWKSHBListCtrl::GetItemFormat(), block);
    COleDataObject data;
    data.Attach(&source);
    SHBDropTargetAction action{};
    action.pWnd = list;
    action.pDataObject = &data;
    action.x = 60;
    action.y = 40;
    // Entering is answered with a move even for a broken block: the contents are judged only at
    // the drop.
    EXPECT_TRUE(list->SendMessage(WM_SHB_DRAGENTER, 0, reinterpret_cast<LPARAM>(&action)));
    EXPECT_EQ(action.lResult, LRESULT(DROPEFFECT_MOVE)) << what;
    EXPECT_EQ(list->GetInsertPosition(), 0) << "an empty list takes the drop at 0";
    // Cleared because a DROPEFFECT_MOVE left over from the enter would pass for a success.
    action.lResult = 0;
    action.dropEffect = effect;
    owner.heard.clear();
    EXPECT_TRUE(list->SendMessage(WM_SHB_DROP, 0, reinterpret_cast<LPARAM>(&action)));
    data.Release();
    return action.lResult;
  };
  for (const Case& c : cases) {
    EXPECT_EQ(drop(c.bytes, DROPEFFECT_MOVE, c.what), FALSE) << c.what;
    EXPECT_EQ(list->GetItemCount(), 0) << c.what;
    // A refused drop is still announced as ended, with effect 0 and no item, and nothing is said
    // about extra data.
    EXPECT_EQ(owner.heard, std::vector<std::string>{std::to_string(SHBN_DRAGENDED) + " -1 0"}) << c.what;
  }
  // The untouched block goes in, its extra bytes announced.
  EXPECT_EQ(drop(whole, DROPEFFECT_COPY, "whole"), TRUE);
  EXPECT_EQ(Texts(list), std::vector<std::string>{"Fax"});
  EXPECT_EQ(list->GetItemData(0), 0u) << "the data value only travels within one list";
  EXPECT_EQ(owner.heard, (std::vector<std::string>{std::to_string(SHBN_DROPPEDEXTRADATA) + " 0 1",
                                                   std::to_string(SHBN_DRAGENDED) + " -1 " + std::to_string(DROPEFFECT_COPY)}));
}

TEST_F(ListDesk, RenamingAnItemSetsItsText) {
  MakeBar(SHBS_EDITITEMS, 3);
  // The edit starts with the whole label selected, so nothing of "Fax 2" is left after typing.
  ASSERT_NE(bar.EditItemLabel(outbox, 1), nullptr);
  Pump();
  vx::user::InjectText("To Bern");
  vx::user::InjectKeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"Fax 1", "To Bern", "Fax 3"}));
  EXPECT_EQ(owner.heard, std::vector<std::string>{std::to_string(SHBN_ENDITEMEDIT) + " 1 To Bern"});
  bar.SetBarStyle(0);
  EXPECT_EQ(bar.EditItemLabel(outbox, 1), nullptr);
}

TEST_F(ListDesk, ItemEntriesJoinTheBarsMenuAndRemoveTheHotItem) {
  // The menu is loaded from this module's resources. The handle is global, so it is reset once the
  // menu has closed.
  AfxSetResourceHandle(LoadLibraryA("Halvyn"));
  MakeBar(SHBS_EDITITEMS, 3);
  const CPoint on_second = Screen(list, Part(list, 1, LVIR_ICON).CenterPoint());
  vx::user::InjectMouseMove(on_second.x, on_second.y);
  Pump();
  // Removal acts on the hot item, so the test makes sure the pointer has made item 1 hot before
  // the menu opens.
  ASSERT_EQ(list->GetHotItem(), 1);
  std::string shown;
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest& r) -> std::optional<int> {
    shown = vx::user::DescribeMenu(r.menu);
    return ID_SHB_DELETEITEM;
  });
  list->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list->m_hWnd), MAKELPARAM(on_second.x, on_second.y));
  vx::user::SetModalTestHook(nullptr);
  AfxSetResourceHandle(nullptr);
  EXPECT_EQ(shown, "&Large Icons = 33014 [x]\n&Small Icons = 33015\n-\nRenam&e Shortcut = 33020\nRemove &Shortcut = 33019\n");
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"Fax 1", "Fax 3"}));
}

TEST(ListAlone, TakesItsStyleAndViewFromItsWindow) {
  vx::user::SetScreenSizeForTesting(800, 600);
  InitCommonControls();
  COwner owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 300, nullptr, nullptr));
  CWKSHBListCtrl list;
  // There is no bar to ask, so the list has to derive its three bar flags and its view from the
  // styles given here.
  ASSERT_TRUE(list.CreateEx(0x800, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_SMALLICON | LVS_EDITLABELS | 0x2000,
                            CRect(0, 0, 200, 300), &owner, 5));
  EXPECT_EQ(list.GetBarStyle(), DWORD(SHBS_EDITITEMS | SHBS_NOSCROLLBUTTONS | SHBS_UNDERLINEHOT));
  EXPECT_EQ(list.GetView(), SHBVIEW_SMALLICON);
  EXPECT_EQ(list.GetBar(), nullptr);
  list.InsertItem(0, "Alone");
  const CRect label = ListDesk::Part(&list, 0, LVIR_LABEL);
  EXPECT_EQ(label.left, 2) << "small icons without an image list: the text 2 pixels from the left";
  owner.DestroyWindow();
}

// Counts on no list having been constructed earlier in the process, because the first one fixes
// the cached value for all later ones.
TEST(ListVersion, TheFirstListFixesTheCachedVersion) {
  setenv("VX_COMCTL_VERSION", "4.70", 1);
  DWORD major = 0, minor = 0;
  EXPECT_EQ(CWKSHBListCtrl::GetComCtlVersion(nullptr, &minor), E_INVALIDARG);
  auto first = std::make_unique<CWKSHBListCtrl>();
  // Major in the high word, minor in the low: 4 and 70, which is 0x46, make 0x40046.
  EXPECT_EQ(CWKSHBListCtrl::GetCachedComCtlVersion(), 0x40046u);
  setenv("VX_COMCTL_VERSION", "5.81", 1);
  EXPECT_EQ(CWKSHBListCtrl::GetComCtlVersion(&major, &minor), S_OK);
  EXPECT_EQ(major, 5u);
  EXPECT_EQ(minor, 81u);
  auto second = std::make_unique<CWKSHBListCtrl>();
  EXPECT_EQ(CWKSHBListCtrl::GetCachedComCtlVersion(), 0x40046u) << "later lists keep the first one's value";

  // Below 4.71 releasing the right button asks for the context menu itself.
  vx::user::SetScreenSizeForTesting(800, 600);
  InitCommonControls();
  COwner owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 300, nullptr, nullptr));
  CWKShortcutBar bar;
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 300), &owner, 100, 0));
  const HSHBGROUP group = ListDesk::Insert(bar, "Inbox");
  bar.ExpandGroup(group);
  vx::user::PumpPendingMessages();
  int menus = 0;
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest&) -> std::optional<int> {
    ++menus;
    return 0;
  });
  CWKSHBListCtrl* list = bar.GetGroupListCtrl(group);
  // The list goes by the cached 4.70 although the environment now says 5.81, so the release alone
  // must open one menu.
  list->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(40, 40));
  vx::user::PumpPendingMessages();
  vx::user::SetModalTestHook(nullptr);
  EXPECT_EQ(menus, 1);
  owner.DestroyWindow();
}

// The bar with three groups, the middle one expanded with its list in large icons, second item
// hot, in both looks.
TEST(ShortcutBarLooks, ThreeGroupsWithTheMiddleListInLargeIcons) {
  vx::user::SetScreenSizeForTesting(800, 600);
  InitCommonControls();
  for (bool xp : {false, true}) {
    // The application is made before the windows because the skin comes from it, and being
    // declared first it is destroyed after them.
    std::unique_ptr<CWinApp> app(xp ? new CWKSkinnedApp : new CWinApp("Looks"));
    COwner owner;
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), "owner",
                               WS_POPUP | WS_VISIBLE, 0, 0, 160, 260, nullptr, nullptr));
    CWKShortcutBar bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 160, 260), &owner, 100, SHBS_BOLDEXPANDED));
    CImageList large;
    AddIcons(&large, 32, {RGB(200, 0, 0), RGB(0, 150, 0), RGB(0, 0, 200)});
    HSHBGROUP groups[3];
    const char* names[] = {"Inbox", "Outbox", "Archive"};
    for (int i = 0; i < 3; ++i) groups[i] = ListDesk::Insert(bar, names[i]);
    bar.ExpandGroup(groups[1]);
    CWKSHBListCtrl* list = bar.GetGroupListCtrl(groups[1]);
    list->SetImageList(&large, LVSIL_NORMAL);
    for (int i = 0; i < 3; ++i) list->InsertItem(i, (std::string("Fax to office ") + char('A' + i)).c_str(), i);
    list->SendMessage(LVM_SETHOTITEM, 1);
    ::RedrawWindow(owner.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    vx::user::PumpPendingMessages();
    vx::frames::test::SaveArtefact(owner.m_hWnd, xp ? "shortcutbar-xp.png" : "shortcutbar-classic.png");

    CPoint origin(0, 0);
    list->ClientToScreen(&origin);
    // Takes list client coordinates and reads them from the owner's surface, whose client origin
    // is also the screen's.
    auto at = [&](int x, int y) { return SurfacePixel(owner.m_hWnd, origin.x + x, origin.y + y); };
    CRect hot;
    hot.left = LVIR_ICON;
    list->SendMessage(LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&hot));
    CRect client;
    list->GetClientRect(&client);
    const COLORREF background = xp ? dynamic_cast<CWKSkinXP*>(static_cast<CWKSkinnedApp*>(app.get())->GetCurrentSkin())->GetBackgroundColor()
                                   : GetSysColor(COLOR_BTNSHADOW);
    EXPECT_EQ(at(2, client.bottom - 3), background) << xp;
    EXPECT_EQ(list->GetListBkColor(), background);
    // The skinned hot item has a one-pixel border with its fill directly inside; the classic one
    // is light on the left edge and dark on the right.
    if (xp) {
      auto* skin = dynamic_cast<CWKSkinXP*>(static_cast<CWKSkinnedApp*>(app.get())->GetCurrentSkin());
      EXPECT_EQ(at(hot.left, hot.top + 5), skin->GetHighlightBorderColor());
      EXPECT_EQ(at(hot.left + 1, hot.top + 1), skin->GetHotItemColor());
    } else {
      EXPECT_EQ(at(hot.left, hot.top + 5), vx::frames::ShiftChannels(background, 64)) << "raised: light top-left";
      EXPECT_EQ(at(hot.right - 1, hot.top + 5), vx::frames::ShiftChannels(background, -128));
    }
    // Twelve pixels in is past the frame and the transparent corner, and image 1 is the green one.
    EXPECT_EQ(at(hot.left + 2 + 10, hot.top + 2 + 10), RGB(0, 150, 0)) << "the item's image";
    // Headers: Inbox on top, Archive at the bottom, both in the button face colour.
    EXPECT_EQ(SurfacePixel(owner.m_hWnd, 5, 5), GetSysColor(COLOR_BTNFACE));
    // Expanding the middle group pushes Archive to the bottom edge, so 9 pixels above that edge
    // lies in its header.
    EXPECT_EQ(SurfacePixel(owner.m_hWnd, 5, 260 - 9), GetSysColor(COLOR_BTNFACE));
  }
}

}  // namespace
