// The common controls' classes: image lists from a bitmap resource and through an archive,
// owner-drawn list and header items reaching the class's DrawItem, tool tips a window enables
// for its children, and the value round trips whose message parameters are easy to get wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/window_surface.h"
#include "platform/kernel/clock.h"
#include "platform/mfc/common_ctrls.h"
#include "platform/mfc/mfc.h"
#include "platform/mfc/tests/resources/framework_ids.h"
#include "platform/mfc/tests/test_bundle.h"
#include "tools/testmain/vx_test.h"

namespace {

// Checks the common control wrappers against live windows. Each test starts with a resource module
// loaded and a visible popup parent, and builds its controls as children of that parent. The
// controls are locals of the test body, so their destructors run before TearDown destroys the
// parent. Painting and tool tips arrive through messages, so a test that looks at them first
// updates the window or pumps the queue.
class CommonCtrls : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = vx::mfc::test::UseTestBundle(vx::test::BuildPath("platform/mfc/test-bundles"));
    ASSERT_NE(module_, nullptr);
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), "controls",
                                 WS_POPUP | WS_VISIBLE, 10, 10, 400, 300, nullptr, nullptr));
  }
  // Runs even when SetUp stops at a failed assertion, so it must cope with a parent that has no
  // window. The resource handle outlives the fixture object, hence the reset for the next test.
  void TearDown() override {
    parent_.DestroyWindow();
    AfxSetResourceHandle(nullptr);
  }
  static void Pump() { vx::user::PumpPendingMessages(); }

  HMODULE module_ = nullptr;
  CWnd parent_;
};

// The colour at (x, y) of a memory DC's bitmap.
COLORREF At(CDC& dc, int x, int y) { return dc.GetPixel(x, y); }

TEST_F(CommonCtrls, ImageListFromABitmapResourceWithItsMaskColour) {
  CImageList list;
  // The 4 is the number of images to grow by, not the number loaded. The count checked next comes
  // from the strip's width: 64 / 16 = 4.
  ASSERT_TRUE(list.Create(IDB_BUTTONS, 16, 4, RGB(192, 192, 192)));
  EXPECT_EQ(list.GetImageCount(), 4) << "a 64-pixel strip of 16-pixel images";
  EXPECT_FALSE(CImageList().Create(9999, 16, 4, RGB(192, 192, 192))) << "no such bitmap";

  // Drawn transparently over white: the grey background is gone, the image's own colour stays.
  CDC dc;
  // A new memory DC holds only a one-pixel monochrome bitmap, so a 32-bit surface has to be
  // selected before any colour can be drawn and read back.
  dc.CreateCompatibleDC(nullptr);
  CBitmap surface;
  surface.CreateBitmap(20, 20, 1, 32, nullptr);
  // The old bitmap is put back at the end of the drawing checks. The surface is declared after the
  // DC and so is destroyed first, and a bitmap still selected into a DC cannot be deleted.
  HGDIOBJ old = ::SelectObject(dc.m_hDC, surface);
  dc.FillSolidRect(CRect(0, 0, 20, 20), RGB(255, 255, 255));
  list.Draw(&dc, 2, CPoint(0, 0), ILD_TRANSPARENT);
  EXPECT_EQ(At(dc, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(At(dc, 8, 7), RGB(0, 0, 220));

  // Through an archive and back; the copy draws the same.
  CMemFile file;
  {
    // The archive buffers what it writes. Leaving this block closes it and flushes the rest into
    // the file; without that, the rewind and the load below could meet an incomplete list.
    CArchive ar(&file, CArchive::store);
    EXPECT_TRUE(list.Write(&ar));
  }
  file.SeekToBegin();
  CImageList copy;
  {
    CArchive ar(&file, CArchive::load);
    ASSERT_TRUE(copy.Read(&ar));
  }
  EXPECT_EQ(copy.GetImageCount(), 4);
  dc.FillSolidRect(CRect(0, 0, 20, 20), RGB(255, 255, 255));
  // Image 1 this time, with a colour different from image 2's, shows that the images kept their
  // order. The white refill before it removes what the first drawing left.
  copy.Draw(&dc, 1, CPoint(0, 0), ILD_TRANSPARENT);
  EXPECT_EQ(At(dc, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(At(dc, 8, 7), RGB(0, 160, 0));
  ::SelectObject(dc.m_hDC, old);

  // A truncated archive leaves the list it would have replaced as it was.
  ULONGLONG whole = file.GetLength();
  // The cuts range from a couple of bytes to everything but the last one, so a read that fails
  // only at its very end must also leave the list alone.
  for (ULONGLONG cut : {ULONGLONG(2), ULONGLONG(10), whole - 1}) {
    SCOPED_TRACE(cut);
    std::vector<BYTE> bytes(static_cast<size_t>(cut));
    file.SeekToBegin();
    file.Read(bytes.data(), UINT(cut));
    // The memory file works directly on the vector's storage and does not own it, so the vector is
    // declared first and outlives both the file and the archive.
    CMemFile part(bytes.data(), UINT(cut));
    CArchive ar(&part, CArchive::load);
    bool read = true;
    // A short read may show itself as a FALSE return or as a thrown exception, and both count as
    // failure. Framework exceptions are thrown by pointer, so the handler has to release them with
    // Delete.
    try {
      read = copy.Read(&ar);
    } catch (CException* e) {
      e->Delete();
      read = false;
    }
    EXPECT_FALSE(read);
    EXPECT_EQ(copy.GetImageCount(), 4);
  }
}

TEST_F(CommonCtrls, ImageListDragImageFollowsAndLeavesNothingBehind) {
  CImageList list;
  ASSERT_TRUE(list.Create(IDB_BUTTONS, 16, 4, RGB(192, 192, 192)));
  // The drag functions are static because there is a single drag image at a time, not one per
  // list. The order matters: begin, enter a window, move, leave the window, end.
  ASSERT_TRUE(list.BeginDrag(0, CPoint(0, 0)));
  EXPECT_TRUE(CImageList::DragEnter(&parent_, CPoint(50, 50)));
  EXPECT_TRUE(CImageList::DragMove(CPoint(60, 60)));
  POINT at = {}, hot = {};
  // Returns the drag image with its current position, which is the last DragMove's: x is 60, not
  // the 50 given on entry. Once the drag has ended it returns null.
  EXPECT_NE(ImageList_GetDragImage(&at, &hot), nullptr);
  EXPECT_EQ(at.x, 60);
  EXPECT_TRUE(CImageList::DragLeave(&parent_));
  CImageList::EndDrag();
  EXPECT_EQ(ImageList_GetDragImage(&at, &hot), nullptr);
}

// Notes the index of each item it is asked to draw and paints nothing. Windows sends WM_DRAWITEM
// to the control's parent, and the framework reflects it back to the child's DrawItem.
class CDrawnList : public CListCtrl {
 public:
  std::vector<UINT> drawn;
  void DrawItem(LPDRAWITEMSTRUCT d) override { drawn.push_back(d->itemID); }
};

class CDrawnHeader : public CHeaderCtrl {
 public:
  std::vector<UINT> drawn;
  void DrawItem(LPDRAWITEMSTRUCT d) override { drawn.push_back(d->itemID); }
};

TEST_F(CommonCtrls, OwnerDrawnItemsReachTheClassDrawItem) {
  CDrawnList list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(0, 0, 300, 200), &parent_, 100));
  list.InsertColumn(0, "Recipient", LVCFMT_LEFT, 120);
  list.InsertColumn(1, "Number", LVCFMT_LEFT, 120, 1);
  for (int i = 0; i < 3; ++i) list.InsertItem(i, ("Contact " + std::to_string(i)).c_str());
  list.UpdateWindow();
  Pump();
  // Whole rows are drawn, so two columns still give one entry per item. The exact comparison also
  // fails if a row is painted twice or out of order.
  EXPECT_EQ(list.drawn, (std::vector<UINT>{0, 1, 2}));

  CDrawnHeader header;
  ASSERT_TRUE(header.Create(WS_CHILD | WS_VISIBLE, CRect(0, 210, 300, 230), &parent_, 101));
  HDITEM item = {};
  item.mask = HDI_FORMAT | HDI_WIDTH;
  item.cxy = 100;
  // The first item's mask has no HDI_TEXT, so its text pointer is ignored. The same structure is
  // then reused for the plain item, with the text flag added.
  item.fmt = HDF_OWNERDRAW;
  header.InsertItem(0, &item);
  item.fmt = HDF_STRING;
  item.mask |= HDI_TEXT;
  item.pszText = const_cast<LPSTR>("Plain");
  header.InsertItem(1, &item);
  header.UpdateWindow();
  Pump();
  EXPECT_EQ(header.drawn, (std::vector<UINT>{0})) << "only the owner-drawn item";
}

TEST_F(CommonCtrls, ListItemsTextDataAndSearch) {
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &parent_, 100));
  list.InsertColumn(0, "Recipient", LVCFMT_LEFT, 120);
  list.InsertColumn(1, "Number", LVCFMT_LEFT, 120, 1);
  std::string long_text(700, 'x');
  for (int i = 0; i < 3; ++i) {
    list.InsertItem(i, ("Contact " + std::to_string(i)).c_str());
    list.SetItemData(i, 1000 + i);
  }
  list.SetItemText(1, 1, long_text.c_str());
  EXPECT_EQ(std::string(list.GetItemText(1, 1)), long_text) << "texts longer than a first buffer";
  EXPECT_EQ(std::string(list.GetItemText(2, 0)), "Contact 2");
  LVFINDINFO find = {};
  find.flags = LVFI_PARAM;
  // Item data is 1000 plus the index, so searching for 1002 must give item 2.
  find.lParam = 1002;
  EXPECT_EQ(list.FindItem(&find), 2);
  EXPECT_EQ(list.GetItemData(0), DWORD_PTR(1000));
  // The second argument is the mask of state bits to change; bits outside it keep their value.
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
  EXPECT_EQ(list.GetSelectedCount(), 1u);
  CRect r;
  ASSERT_TRUE(list.GetItemRect(2, &r, LVIR_BOUNDS));
  EXPECT_EQ(list.HitTest(CPoint(r.left + 10, r.CenterPoint().y)), 2);
  int order[2] = {1, 0};
  // Entry i names the column shown at position i, so {1, 0} puts "Number" to the left of
  // "Recipient".
  list.SetColumnOrderArray(2, order);
  int back[2] = {};
  EXPECT_TRUE(list.GetHeaderCtrl()->GetOrderArray(back));
  EXPECT_EQ(back[0], 1);
  EXPECT_EQ(back[1], 0);

  CImageList small;
  small.Create(16, 16, ILC_COLOR24, 1, 1);
  EXPECT_EQ(list.SetImageList(&small, LVSIL_SMALL), nullptr);
  CImageList other;
  other.Create(16, 16, ILC_COLOR24, 1, 1);
  EXPECT_EQ(list.SetImageList(&other, LVSIL_SMALL), &small) << "the previous list's object";
  // The image lists are declared after the control and are destroyed before it. Detaching the last
  // one keeps the control from holding, or destroying again, a list that is already gone.
  list.SetImageList(nullptr, LVSIL_SMALL);
}

TEST_F(CommonCtrls, ValuesCarriedByTheSmallerControls) {
  CProgressCtrl progress;
  ASSERT_TRUE(progress.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 16), &parent_, 1));
  // A negative lower bound needs the 32-bit range message; the older one packs both limits into
  // 16-bit words.
  progress.SetRange32(-50, 5000);
  int lo = 0, hi = 0;
  progress.GetRange(lo, hi);
  EXPECT_EQ(lo, -50);
  EXPECT_EQ(hi, 5000);
  progress.SetPos(100);
  progress.SetStep(25);
  progress.StepIt();
  EXPECT_EQ(progress.GetPos(), 125);

  CEdit buddy;
  buddy.Create(WS_CHILD | WS_VISIBLE, CRect(0, 20, 60, 40), &parent_, 2);
  CSpinButtonCtrl spin;
  ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT, CRect(60, 20, 76, 40), &parent_, 3));
  // The buddy must be set before the position, since UDS_SETBUDDYINT writes each new position into
  // the buddy's text, which is read back below.
  spin.SetBuddy(&buddy);
  spin.SetBase(10);
  // The message behind this packs the upper limit into the low word and the lower limit into the
  // high word, the reverse of the argument order here.
  spin.SetRange(0, 100);
  spin.GetRange(lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 100) << "the range is not turned round";
  spin.SetPos(42);
  // The position is in the low word; the high word of the result reports an error.
  EXPECT_EQ(LOWORD(spin.GetPos()), 42);
  CString text;
  buddy.GetWindowText(text);
  EXPECT_EQ(std::string(text), "42");

  CTabCtrl tabs;
  ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(0, 50, 300, 150), &parent_, 4));
  tabs.InsertItem(0, "General");
  tabs.InsertItem(1, "Cover page");
  tabs.SetCurSel(1);
  EXPECT_EQ(tabs.GetItemCount(), 2);
  EXPECT_EQ(tabs.GetCurSel(), 1);
  CRect display(0, 0, 300, 100);
  tabs.AdjustRect(FALSE, &display);
  EXPECT_GT(display.top, 0) << "the tabs' row is above the display area";

  CStatusBarCtrl status;
  ASSERT_TRUE(status.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), &parent_, 5));
  // These are right edges, not widths: the first part ends at 150, and -1 runs the second to the
  // window's end.
  int edges[2] = {150, -1};
  status.SetParts(2, edges);
  status.SetText("Dialling", 1, 0);
  EXPECT_EQ(std::string(status.GetText(1)), "Dialling");
  EXPECT_EQ(status.GetTextLength(1), 8);

  CDateTimeCtrl date;
  ASSERT_TRUE(date.Create(WS_CHILD | WS_VISIBLE | DTS_SHORTDATEFORMAT, CRect(0, 160, 150, 180), &parent_, 6));
  // The third field is the day of the week, before the day of the month: Wednesday, 1 January
  // 2020.
  SYSTEMTIME lower = {2020, 1, 3, 1, 0, 0, 0, 0};
  EXPECT_TRUE(date.SetRange(&lower, nullptr));
  SYSTEMTIME got_lower = {}, got_upper = {};
  EXPECT_EQ(date.GetRange(&got_lower, &got_upper), DWORD(GDTR_MIN)) << "only the lower bound";
  EXPECT_EQ(got_lower.wYear, 2020);
  SYSTEMTIME early = {2019, 6, 0, 15, 12, 0, 0, 0};
  date.SetTime(&early);
  SYSTEMTIME now = {};
  EXPECT_EQ(date.GetTime(&now), DWORD(GDT_VALID));
  EXPECT_EQ(now.wYear, 2020) << "kept within the range";
  EXPECT_TRUE(date.SetFormat("yyyy'-'MM'-'dd"));

  CAnimateCtrl clip;
  ASSERT_TRUE(clip.Create(WS_CHILD | WS_VISIBLE, CRect(200, 160, 216, 176), &parent_, 7));
  EXPECT_TRUE(clip.Open(IDB_BUTTONS)) << "a clip from the resource module";
  EXPECT_TRUE(clip.Seek(2));
  EXPECT_EQ(clip.SendMessage(VX_ACM_GETFRAME), 2);
  EXPECT_TRUE(clip.Close());
}

TEST_F(CommonCtrls, ToolBarControlButtons) {
  CToolBarCtrl bar;
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT, CRect(0, 0, 300, 30), &parent_, 1));
  // The control learns the structure's size, and so its version, from this call, which has to come
  // before any buttons are added.
  bar.SetButtonStructSize(sizeof(TBBUTTON));
  EXPECT_EQ(bar.AddBitmap(4, IDB_BUTTONS), 0);
  TBBUTTON buttons[3] = {{0, ID_FILE_NEW, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, -1},
                         {0, 0, 0, TBSTYLE_SEP, {}, 0, -1},
                         {2, ID_FAX_SEND, TBSTATE_ENABLED, TBSTYLE_CHECK, {}, 0, -1}};
  ASSERT_TRUE(bar.AddButtons(3, buttons));
  EXPECT_EQ(bar.GetButtonCount(), 3);
  // The separator counts as a button, so the second command has index 2, not 1.
  EXPECT_EQ(bar.CommandToIndex(ID_FAX_SEND), 2);
  bar.CheckButton(ID_FAX_SEND);
  EXPECT_TRUE(bar.IsButtonChecked(ID_FAX_SEND));
  bar.EnableButton(ID_FILE_NEW, FALSE);
  EXPECT_FALSE(bar.IsButtonEnabled(ID_FILE_NEW));
  TBBUTTONINFOA info = {sizeof info, TBIF_IMAGE | TBIF_STYLE};
  ASSERT_TRUE(bar.GetButtonInfo(ID_FAX_SEND, &info));
  EXPECT_EQ(info.iImage, 2);
  EXPECT_EQ(info.fsStyle, TBSTYLE_CHECK);
  CRect a, b;
  bar.GetItemRect(0, &a);
  bar.GetItemRect(2, &b);
  EXPECT_GT(b.left, a.right) << "the separator between them";
}

class CTippedWindow : public CWnd {
 public:
  BOOL PreTranslateMessage(MSG* msg) override { return CWnd::PreTranslateMessage(msg); }
};

TEST_F(CommonCtrls, ToolTipsOfChildrenFromTheirStringResources) {
  // Tip delays are measured on this hand-moved clock, so the test never sleeps. It is installed
  // before tool tips are enabled.
  vx::kernel::ManualClock clock;
  vx::kernel::SetClockForTesting(&clock);
  CButton send, nameless;
  ASSERT_TRUE(send.Create("Send", WS_CHILD | WS_VISIBLE, CRect(20, 20, 120, 50), &parent_, IDC_TIPPED));
  ASSERT_TRUE(nameless.Create("Other", WS_CHILD | WS_VISIBLE, CRect(20, 80, 120, 110), &parent_, 0));
  ASSERT_TRUE(parent_.EnableToolTips(TRUE));

  TOOLINFOA ti = {sizeof ti};
  // The returned value is the child's control id, while uId in the structure carries the child's
  // window handle.
  EXPECT_EQ(parent_.OnToolHitTest(CPoint(30, 30), &ti), IDC_TIPPED);
  EXPECT_EQ(reinterpret_cast<HWND>(ti.uId), send.m_hWnd);
  EXPECT_EQ(parent_.OnToolHitTest(CPoint(30, 90), nullptr), -1) << "a child without an id is no tool";
  EXPECT_EQ(parent_.OnToolHitTest(CPoint(300, 200), nullptr), -1);

  // Acts as the message loop would for a mouse move: it places the real cursor in screen
  // coordinates, then offers the message, in client coordinates, to the parent's
  // PreTranslateMessage, where tool tips are followed. The message itself is not dispatched.
  auto move = [&](CWnd& over, int x, int y) {
    POINT s = {x, y};
    over.ClientToScreen(&s);
    SetCursorPos(s.x, s.y);
    MSG m = {over.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y)};
    parent_.PreTranslateMessage(&m);
    Pump();
  };
  // The tip is a top-level window, found by its class. A missing tip and a hidden one both give an
  // empty string.
  auto shown = [&]() -> std::string {
    HWND tip = FindWindowA(TOOLTIPS_CLASSA, nullptr);
    char text[128] = "";
    if (tip) GetWindowTextA(tip, text, sizeof text);
    return tip && IsWindowVisible(tip) ? text : "";
  };
  move(send, 10, 10);
  // The default delay before a tip appears is the double-click time, so with 500 ms the clock
  // moves 510, just past it.
  clock.Advance(int(GetDoubleClickTime()) + 10);
  Pump();
  EXPECT_EQ(shown(), "Send now") << "the part after the newline";
  move(parent_, 300, 200);
  EXPECT_EQ(shown(), "") << "gone when the mouse leaves the tool";
  // The same move and wait that showed the tip before must now show nothing.
  parent_.EnableToolTips(FALSE);
  move(send, 10, 10);
  clock.Advance(int(GetDoubleClickTime()) + 10);
  Pump();
  EXPECT_EQ(shown(), "");
  // The clock is a local of this test, so the global pointer to it is withdrawn before it goes out
  // of scope.
  vx::kernel::SetClockForTesting(nullptr);
}

}  // namespace
