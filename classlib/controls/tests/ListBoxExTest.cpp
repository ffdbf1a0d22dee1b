// The extended list box: records that follow their texts, the MRU block and its profile values,
// item geometry, tooltips per visible item, the one-item wheel and what the box paints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/controls/WKListBoxEx.h"
#include "classlib/controls/tests/SquareImages.h"
#include "platform/gdi/window_surface.h"
#include "platform/mfc/mfc.h"
#include "tools/testmain/vx_test.h"

namespace {

// Drives a real list box inside a popup parent window and checks it through list box messages,
// item records, profile values and pixels read back from the window. SetUp creates the parent,
// then each test calls Make for a list with the style and height it needs, and TearDown destroys
// the child before the parent. Map folds texts, colours and MRU positions into one string, so one
// comparison shows whether records still belong to their texts. Before pixels are read, pending
// messages are pumped so that painting has finished.
void Pump() { vx::user::PumpPendingMessages(); }

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp("HalvynListTest") {}
};

class ListBoxEx : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCommonControls();
    // A fatal failure here makes the framework skip the test body, but TearDown still runs.
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), "list",
                                 WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 10, 10, 300, 220, nullptr, nullptr));
  }
  void TearDown() override {
    // The list has no window when Make was not reached or failed, hence the test of the handle.
    if (list_.m_hWnd) list_.DestroyWindow();
    parent_.DestroyWindow();
  }
  // A failed assertion leaves only this helper, not the calling test. The height decides how many
  // rows are visible, which the tooltip test relies on; the width is fixed at 250.
  void Make(DWORD extra_style = 0, int height = 200) {
    ASSERT_TRUE(list_.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_HASSTRINGS | LBS_NOTIFY | extra_style,
                             CRect(5, 5, 255, 5 + height), &parent_, 200));
  }
  // "text:textcolour" for every item, from the records.
  std::string Map() {
    std::string out;
    for (int i = 0; i < list_.GetCount(); ++i) {
      CString text;
      list_.GetText(i, text);
      const WKLISTBOXITEM* r = list_.GetItemRecord(i);
      out += std::string(text) + ":" + (r ? std::to_string(r->text_colour) : "none");
      // A negative position means the item is outside the MRU block. An item with colour 4 at the
      // block's start therefore reads "d:4@0", and one outside it "d:4".
      if (r && r->mru_position >= 0) out += "@" + std::to_string(r->mru_position);
      out += " ";
    }
    return out;
  }
  // The small colour numbers act as tags: if "b" was added with 2, any other number beside it
  // means that texts and records have slipped apart. The index is dropped, so tests that check it
  // call AddString directly.
  void AddColoured(const char* text, COLORREF colour) { list_.AddString(text, WKLBI_TEXTCOLOR, nullptr, colour); }

  CWnd parent_;
  CWKListBoxEx list_;
};

// Both deletion paths (the list box's WM_DELETEITEM on NT 4 and later, the list box's own
// clean-up before) keep every record with its text.
class ListBoxExSystems : public ListBoxEx, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    // The version is switched before the base SetUp creates a window, so the whole test runs on
    // one deletion path. The parameter true keeps the default version.
    if (!GetParam()) vx::kernel::SetVersionForTesting(4, 10, VER_PLATFORM_WIN32_WINDOWS);
    ListBoxEx::SetUp();
  }
};

TEST_P(ListBoxExSystems, RecordsFollowTheirTextsOnInsertAndDelete) {
  EXPECT_EQ(WKListBoxDeletesThroughNotification(), GetParam() ? TRUE : FALSE);
  Make();
  AddColoured("a", 1);
  AddColoured("b", 2);
  AddColoured("c", 3);
  EXPECT_EQ(Map(), "a:1 b:2 c:3 ");
  EXPECT_EQ(list_.InsertString(1, "x", WKLBI_TEXTCOLOR, nullptr, 9), 1);
  EXPECT_EQ(Map(), "a:1 x:9 b:2 c:3 ");
  list_.DeleteString(0);
  EXPECT_EQ(Map(), "x:9 b:2 c:3 ");
  list_.DeleteString(2);
  EXPECT_EQ(Map(), "x:9 b:2 ");
  list_.SetMRUMaxNumber(3);
  AddColoured("d", 4);
  // The move takes "d" from index 2 into a still empty block, where it gets MRU position 0.
  EXPECT_EQ(list_.MoveItem(2, 0), 0);
  EXPECT_EQ(Map(), "d:4@0 x:9 b:2 ");
  list_.DeleteString(0);
  EXPECT_EQ(Map(), "x:9 b:2 ");
  // Deleting the block's only item must shrink the block as well; -1 is the last index of an empty
  // block.
  EXPECT_EQ(list_.GetMRULast(), -1);
  list_.ResetContent();
  EXPECT_EQ(list_.GetCount(), 0);
  EXPECT_EQ(list_.GetItemRecord(0), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Systems, ListBoxExSystems, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? std::string("NT51") : std::string("Win98"); });

TEST_F(ListBoxEx, SortedListBoxAddTreatedAsInsert) {
  Make(LBS_SORT);
  AddColoured("m", 1);
  AddColoured("z", 2);
  // In a sorted box the returned index is where the text landed, and the record has to go to that
  // same place. "b" sorts before "m" and "z" and gives 0; "q" then falls between "m" and "z" and
  // gives 2.
  EXPECT_EQ(list_.AddString("b", WKLBI_TEXTCOLOR, nullptr, 3), 0);
  EXPECT_EQ(Map(), "b:3 m:1 z:2 ");
  EXPECT_EQ(list_.AddString("q", WKLBI_TEXTCOLOR, nullptr, 4), 2);
  EXPECT_EQ(Map(), "b:3 m:1 q:4 z:2 ");
}

TEST_F(ListBoxEx, MoveItemIntoAFullBlock) {
  Make();
  // The colours 0 to 5 equal the starting indexes, so Map shows where each item came from.
  for (int i = 0; i < 6; ++i) AddColoured(std::string(1, char('a' + i)).c_str(), COLORREF(i));
  list_.SetMRUMaxNumber(3);
  list_.SetItemData(4, 444);
  // Each move takes an item from behind the block, so later sources keep their indexes: d a b c e
  // f, then d e a b c f, then d e f a b c.
  EXPECT_EQ(list_.MoveItem(3, 0), 0);
  EXPECT_EQ(list_.MoveItem(4, 1), 1);
  EXPECT_EQ(list_.MoveItem(5, 2), 2);
  EXPECT_EQ(Map(), "d:3@0 e:4@1 f:5@2 a:0 b:1 c:2 ");
  EXPECT_EQ(list_.GetItemData(1), DWORD_PTR(444)) << "item data moves with the item";
  EXPECT_EQ(list_.MoveItem(3, 0, FALSE), -1) << "full block, no force";
  EXPECT_EQ(Map(), "d:3@0 e:4@1 f:5@2 a:0 b:1 c:2 ");
  // Forcing the move makes room by putting "f", the block's last item, at the end of the list. It
  // keeps its colour 5 but loses its MRU position, while "d" and "e" move down by one.
  EXPECT_EQ(list_.MoveItem(3, 0, TRUE), 0);
  EXPECT_EQ(Map(), "a:0@0 d:3@1 e:4@2 b:1 c:2 f:5 ") << "the block's last item went to the end first";
  EXPECT_EQ(list_.MoveItem(9, 0), -1);
  EXPECT_EQ(list_.MoveItem(0, 5), -1) << "beyond the block's end";
  EXPECT_EQ(list_.RemoveFromMRU(4), -1) << "not in the block";
}

TEST_F(ListBoxEx, SavedAndLoadedThroughTheProfile) {
  TestApp app;
  Make();
  for (const char* t : {"Modem 1", "Modem 2", "Modem 3", "Modem 4", "Modem 5", "Modem 6"}) list_.AddString(t);
  // With -1 as the maximum, all five moves below are accepted. Moving an item to its own index
  // changes no order but still adds it to the block, so the last block index becomes 4.
  list_.SetMRUMaxNumber(-1);
  for (int i = 0; i < 5; ++i) list_.MoveItem(i, i);
  ASSERT_EQ(list_.GetMRULast(), 4);
  list_.SaveMRU("Dial");
  list_.SetMRUMaxNumber(2);
  // The second save writes only the two entries now allowed and leaves the higher ones from the
  // first save in place. MRU_Count tells how many entries are current.
  list_.SaveMRU("Dial");
  EXPECT_EQ(app.GetProfileInt("Dial", "MRU_Count", 0), 2u);
  EXPECT_EQ(app.GetProfileInt("Dial", "MRU_MaxNumber", 0), 2u);
  EXPECT_EQ(std::string(app.GetProfileString("Dial", "MRU_Entry_4", "")), "Modem 5") << "older entries stay";

  // Loading: an unknown text is skipped, an empty entry ends the list.
  app.WriteProfileInt("Dial", "MRU_MaxNumber", 4);
  // The count covers entries 0 to 3, but only two can be placed. "Modem 6" takes position 0,
  // "Modem 99" matches no item and uses up no position, so "Modem 3" lands at 1 rather than 2.
  app.WriteProfileInt("Dial", "MRU_Count", 4);
  app.WriteProfileString("Dial", "MRU_Entry_0", "Modem 6");
  app.WriteProfileString("Dial", "MRU_Entry_1", "Modem 99");
  app.WriteProfileString("Dial", "MRU_Entry_2", "Modem 3");
  app.WriteProfileString("Dial", "MRU_Entry_3", "");
  // A second list starts with an empty block and its items in their first order. Its items are
  // added before loading, because the saved texts are matched against items already there.
  CWKListBoxEx other;
  ASSERT_TRUE(other.Create(WS_CHILD | LBS_HASSTRINGS, CRect(0, 0, 100, 100), &parent_, 201));
  for (const char* t : {"Modem 1", "Modem 2", "Modem 3", "Modem 4", "Modem 5", "Modem 6"}) other.AddString(t);
  other.LoadMRU("Dial");
  EXPECT_EQ(other.GetMRUMaxNumber(), 4);
  EXPECT_EQ(other.GetMRULast(), 1);
  CString first, second;
  other.GetText(0, first);
  other.GetText(1, second);
  EXPECT_EQ(std::string(first), "Modem 6");
  EXPECT_EQ(std::string(second), "Modem 3");

  // Saved by itself when the window goes.
  other.SetSaveMRUOnDestroy(TRUE);
  other.DestroyWindow();
  // The save on destruction goes to the section WKLISTBOXEX_MRU, not to "Dial", from which this
  // list was loaded.
  EXPECT_EQ(app.GetProfileInt("WKLISTBOXEX_MRU", "MRU_Count", 0), 2u);
  EXPECT_EQ(std::string(app.GetProfileString("WKLISTBOXEX_MRU", "MRU_Entry_1", "")), "Modem 3");
}

TEST_F(ListBoxEx, ItemGeometry) {
  Make();
  CImageList images;
  images.Create(16, 12, ILC_COLOR24, 2, 0);
  CBitmap strip;
  // The strip is 32 pixels wide, so the image list cuts it into two images of 16.
  strip.CreateBitmap(32, 12, 1, 32, nullptr);
  images.Add(&strip, nullptr);
  list_.AddString("Fax line", WKLBI_INDENT, nullptr, 0, 0, CString(), 0, 5);
  int wt = 0, ht = 0;
  list_.GetTextSize(0, &wt, &ht);
  ASSERT_GT(wt, 0);
  ASSERT_GT(ht, 0);
  struct Case {
    bool image;
    bool last_mru;
  };
  // The order of the cases matters: the last one puts the item into the MRU block, and nothing in
  // the loop takes it out again.
  for (Case c : {Case{false, false}, Case{true, false}, Case{true, true}}) {
    SCOPED_TRACE(std::to_string(c.image) + std::to_string(c.last_mru));
    list_.SetImageList(c.image ? &images : nullptr);
    if (c.last_mru) {
      list_.SetMRUMaxNumber(1);
      list_.MoveItem(0, 0);
    }
    // The call returns the rectangle cut to the client area and also fills the uncut rectangles in
    // the record, so it has to come before the checks on the record.
    RECT cut = list_.CalcItemRects(0);
    const WKLISTBOXITEM* r = list_.GetItemRecord(0);
    const int wi = c.image ? 16 : 0, hi = c.image ? 12 : 0, gap = c.image ? 2 : 0;
    // The taller of image and text sets the row height, and both are centred in it. With a text 16
    // high, the 12 high image starts at (16 - 12) / 2 = 2. The separator's 4 pixels are added
    // below and do not shift either of them.
    const int height = std::max(hi, ht);
    EXPECT_EQ(r->item_rect.right, 5 + gap + wi + wt + 4);
    EXPECT_EQ(r->item_rect.bottom, height + (c.last_mru ? 4 : 0));
    // With an image the text starts at 5 + 2 + 16 + 2 = 25, without one at 5 + 0 + 0 + 2 = 7.
    EXPECT_EQ(r->text_rect.left, 5 + gap + wi + 2);
    EXPECT_EQ(r->text_rect.top, (height - ht) / 2);
    if (c.image) {
      EXPECT_EQ(r->image_rect.left, 7);
      EXPECT_EQ(r->image_rect.top, (height - hi) / 2);
    } else {
      EXPECT_TRUE(::IsRectEmpty(&r->image_rect));
    }
    EXPECT_EQ(cut.bottom, r->item_rect.bottom);
    list_.UpdateItemSize(0);
    EXPECT_EQ(int(list_.SendMessage(LB_GETITEMHEIGHT, 0)), r->item_rect.bottom);
  }
  list_.SetItemInfo(0, WKLBI_INDENT, nullptr, 0, 0, CString(), -1, 400);
  RECT cut = list_.CalcItemRects(0);
  RECT client;
  list_.GetClientRect(&client);
  EXPECT_EQ(cut.right, client.right) << "cut to the client width";
  EXPECT_GE(int(list_.SendMessage(LB_GETHORIZONTALEXTENT)), 400) << "the extent grows with the widest item";
}

TEST_F(ListBoxEx, TooltipsForTheVisibleItemsAndTheOneItemWheel) {
  Make(0, 60);
  // Odd items get a tooltip text and even ones an empty string, which must not produce a tool.
  for (int i = 0; i < 20; ++i)
    list_.AddString(("Group " + std::to_string(i)).c_str(), WKLBI_TOOLTIP, nullptr, 0, 0,
                    i % 2 ? CString(("members of " + std::to_string(i)).c_str()) : CString());
  const int height = int(list_.SendMessage(LB_GETITEMHEIGHT, 0));
  ASSERT_GT(height, 0);
  // Rounding up counts a partly visible last row. At a row height of 16 this gives (60 + 15) / 16
  // = 4 rows, 0 to 3, of which 1 and 3 have a text: three tools with the whole-area one.
  const int visible = (60 + height - 1) / height;
  // The whole-area tool, and one per visible item that has a text.
  auto tools = [&]() { return list_.GetToolTipCtrl()->GetToolCount(); };
  int expected = 1;
  for (int i = 0; i < visible && i < 20; ++i) expected += i % 2;
  EXPECT_EQ(tools(), expected);

  // The size of the delta must not matter. Starting at the top, the five steps lead to the top
  // indexes 0, 1, 2, 3 and 2.
  for (int delta : {120, -120, -600, -1, 360}) {
    const int top = int(list_.SendMessage(LB_GETTOPINDEX));
    // The delta travels as a signed 16-bit number in the high word, so -120 is masked to 0xFF88
    // before the shift.
    list_.SendMessage(WM_MOUSEWHEEL, WPARAM(DWORD(delta & 0xFFFF) << 16), 0);
    EXPECT_EQ(int(list_.SendMessage(LB_GETTOPINDEX)), delta <= 0 ? top + 1 : std::max(0, top - 1)) << delta;
  }
  list_.SendMessage(LB_SETTOPINDEX, 1);
  // Setting the top index sends no scroll message by itself, so the end of a scroll is sent by
  // hand to have the tools rebuilt.
  list_.SendMessage(WM_VSCROLL, SB_ENDSCROLL);
  expected = 1;
  for (int i = 1; i < 1 + visible && i < 20; ++i) expected += i % 2;
  EXPECT_EQ(tools(), expected) << "rebuilt for the items now shown";
}

TEST_F(ListBoxEx, LastMruItemCarriesTheSeparatorAndEmptyBoxesPaintTheirBackground) {
  Make();
  Pump();
  list_.Invalidate();
  list_.UpdateWindow();
  Pump();
  {
    CClientDC dc(&list_);
    EXPECT_EQ(dc.GetPixel(100, 100), ::GetSysColor(COLOR_WINDOW)) << "an empty box paints its background";
    // The message goes to the parent, as the system would send it, and MFC passes it back to the
    // list box named in the last parameter.
    HBRUSH brush = reinterpret_cast<HBRUSH>(parent_.SendMessage(WM_CTLCOLORLISTBOX, WPARAM(dc.m_hDC), LPARAM(list_.m_hWnd)));
    ASSERT_NE(brush, nullptr) << "the empty box answers WM_CTLCOLOR";
    LOGBRUSH lb = {};
    ::GetObjectA(brush, sizeof lb, &lb);
    EXPECT_EQ(lb.lbColor, ::GetSysColor(COLOR_WINDOW));
  }
  CImageList images;
  vx::classlib::test::MakeSquareImages(images);
  list_.SetImageList(&images);
  CFont bold;
  LOGFONTA lf = {};
  lf.lfHeight = 16;
  lf.lfWeight = FW_BOLD;
  bold.CreateFontIndirect(&lf);
  list_.AddString("Berlin office", WKLBI_TEXTCOLOR | WKLBI_FONT, &bold, RGB(0, 0, 160));
  list_.AddString("Hamburg", WKLBI_BKCOLOR, nullptr, 0, RGB(255, 255, 200));
  // A new item's record takes every value given, whatever the mask: callers pass the defaults.
  const COLORREF window = ::GetSysColor(COLOR_WINDOW);
  list_.AddString("Munich", WKLBI_TEXTCOLOR | WKLBI_IMAGE, nullptr, RGB(160, 0, 0), window, CString(), 0);
  list_.AddString("Cologne", WKLBI_IMAGE | WKLBI_INDENT, nullptr, 0, window, CString(), 1, 10);
  // Both heights are taken while the block is empty, as the base for the 4 extra pixels checked
  // below.
  const int munich = int(list_.SendMessage(LB_GETITEMHEIGHT, 2));
  const int hamburg = int(list_.SendMessage(LB_GETITEMHEIGHT, 1));
  list_.SetMRUMaxNumber(2);
  list_.MoveItem(2, 0);
  EXPECT_EQ(int(list_.SendMessage(LB_GETITEMHEIGHT, 0)), munich + 4) << "the block's last item";
  // After the first move the order is Munich, Berlin office, Hamburg, Cologne, so index 2 now
  // means Hamburg. It becomes the block's last item, and Munich must give its extra height back.
  list_.MoveItem(2, 1);  // Munich, Hamburg | Berlin office, Cologne
  EXPECT_EQ(int(list_.SendMessage(LB_GETITEMHEIGHT, 1)), hamburg + 4);
  EXPECT_EQ(int(list_.SendMessage(LB_GETITEMHEIGHT, 0)), munich) << "only the block's last item";
  EXPECT_EQ(parent_.SendMessage(WM_CTLCOLORLISTBOX, 0, LPARAM(list_.m_hWnd)), 0) << "with items, the default colours";
  Pump();
  list_.Invalidate();
  list_.UpdateWindow();
  Pump();
  RECT last;
  list_.SendMessage(LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&last));
  CClientDC dc(&list_);
  // The separator strip is the row's lowest 4 pixels, and only its two middle lines are drawn in
  // the shadow colour. For a row ending at 40 the strip starts at 36 and the lines are 37 and 38.
  const int strip = last.bottom - 4;
  const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
  EXPECT_NE(dc.GetPixel(150, strip), shadow);
  EXPECT_EQ(dc.GetPixel(150, strip + 1), shadow);
  EXPECT_EQ(dc.GetPixel(150, strip + 2), shadow);
  EXPECT_NE(dc.GetPixel(150, strip + 3), shadow);
  EXPECT_EQ(dc.GetPixel(200, (last.top + strip) / 2), RGB(255, 255, 200)) << "the row in its own background";

  std::string dir = vx::test::BuildPath("test-artefacts");
  CreateDirectoryA(dir.c_str(), nullptr);
  // The selection is set after the colour checks and on Cologne, so its highlight touches none of
  // the rows checked.
  list_.SetCurSel(3);
  list_.UpdateWindow();
  Pump();
  EXPECT_TRUE(vx::gdi::SaveWindowSurfacePng(VxHandleToUlong(parent_.m_hWnd), (dir + "/list_box_mru.png").c_str()));
  RECT first_row;
  list_.SendMessage(LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first_row));
  const WKLISTBOXITEM* r = list_.GetItemRecord(0);
  CClientDC after(&list_);
  // The image rectangle is relative to the item, so the row's top is added. Munich, now first, was
  // added with image 0, the green square.
  EXPECT_EQ(after.GetPixel(r->image_rect.left + 5, first_row.top + r->image_rect.top + 5), vx::classlib::test::kGreenSquare)
      << "the item's image inside its image rectangle";
  // The image list is local to this test while the list box lives until TearDown, so it is
  // detached before it goes.
  list_.SetImageList(nullptr);
}

}  // namespace
