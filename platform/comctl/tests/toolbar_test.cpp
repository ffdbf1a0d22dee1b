// The tool bar: layout by style, text rows and image size; clicks and drop-downs; customising by
// Shift+drag and through the customise dialog; the saved layout and its damaged forms.
#include <cstring>

#include "platform/comctl/control_common.h"
#include "platform/comctl/pixels.h"
#include "platform/comctl/tests/gallery.h"
#include "platform/comctl/tests/parent_fixture.h"
#include "platform/comctl/tests/resources/comctl_ids.h"
#include "platform/registry/registry.h"
#include "platform/user/dialogs.h"
#include "tools/testmain/vx_test.h"

namespace vx::comctl::test {
namespace {

// Command ids, all nonzero because Commands() reports a separator as 0. kDelete is put on no bar:
// it is only a spare name for the customise dialog to offer.
enum { kSend = 1001, kReceive = 1002, kPrint = 1003, kDrop = 1004, kDelete = 1005 };

// For a separator the image argument is its width in pixels, so Btn(180, 0, TBSTYLE_SEP) makes a
// gap of 180, while 0 leaves the bar's default of 8.
TBBUTTON Btn(int image, int command, BYTE style = TBSTYLE_BUTTON, const char* text = nullptr) {
  return GalleryButton(image, command, style, text);
}

class ToolBarTest : public ParentFixture {
 protected:
  // The CCS_ styles stop the bar from docking to its parent, resizing itself or drawing a divider
  // line, so the positions the tests expect depend only on the buttons. The bar does not own the
  // image list it is given, so each list is kept in lists_ for TearDown to destroy.
  HWND MakeBar(DWORD style, int images = 4, SIZE bitmap = {16, 15}) {
    HWND tb = Make(TOOLBARCLASSNAMEA, style | CCS_NODIVIDER | CCS_NOPARENTALIGN | CCS_NORESIZE, 0, 0, 460, 60, 50);
    HIMAGELIST list = ImageList_Create(bitmap.cx, bitmap.cy, ILC_COLOR24 | ILC_MASK, images, 1);
    // A new list holds no images. Setting the count makes the indexes valid without drawing
    // anything; the contents are undefined, so no test may expect a particular picture from them.
    ImageList_SetImageCount(list, UINT(images));
    SendMessageA(tb, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list));
    lists_.push_back(list);
    return tb;
  }
  // The order matters. The modal hook goes first because the tests' hooks capture their own
  // locals. The lists go last, after the base fixture has finished, since a bar keeps only the
  // handle and could otherwise paint from a destroyed list.
  void TearDown() override {
    vx::user::SetModalTestHook(nullptr);
    ParentFixture::TearDown();
    for (HIMAGELIST l : lists_) ImageList_Destroy(l);
  }
  // Takes a position on the bar, not a command id, and answers in the bar's client coordinates.
  static RECT Rect(HWND tb, int index) {
    RECT r = {};
    SendMessageA(tb, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
    return r;
  }
  // Reads the bar's order from left to right through TB_GETBUTTON. A separator becomes 0 whatever
  // its idCommand, so Send, a gap and Receive read as {1001, 0, 1002}.
  static std::vector<int> Commands(HWND tb) {
    std::vector<int> out;
    int n = int(SendMessageA(tb, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      TBBUTTON b = {};
      SendMessageA(tb, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&b));
      out.push_back((b.fsStyle & TBSTYLE_SEP) ? 0 : b.idCommand);
    }
    return out;
  }
  std::vector<HIMAGELIST> lists_;
};

// Each case builds the same five buttons under another style, text row count and image size, then
// compares their rectangles with sums made from the image size and the measured text. Measuring
// with LineHeight and TextWidth keeps the sums independent of the font.
TEST_F(ToolBarTest, LayoutByStyleTextRowsAndImageSize) {
  struct Case {
    DWORD style;
    int text_rows;
    SIZE bitmap;
  } const kCases[] = {
      {0, 0, {16, 15}}, {TBSTYLE_FLAT, 0, {24, 24}}, {TBSTYLE_FLAT, 1, {16, 15}},
      {TBSTYLE_FLAT | TBSTYLE_LIST, 1, {16, 15}}, {TBSTYLE_FLAT | TBSTYLE_LIST, 1, {24, 24}}, {0, 1, {24, 24}},
  };
  const char* kShort = "Send";
  const char* kLong = "Receive later";
  for (const auto& c : kCases) {
    HWND tb = MakeBar(c.style, 4, c.bitmap);
    // Without this style a drop-down button has no arrow part of its own, and the extra 14 pixels
    // checked below would be missing.
    SendMessageA(tb, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    // Zero rows hides the text even though the buttons carry strings, so those cases measure the
    // image alone.
    SendMessageA(tb, TB_SETMAXTEXTROWS, c.text_rows, 0);
    TBBUTTON buttons[] = {Btn(0, kSend, TBSTYLE_BUTTON, kShort), Btn(0, 0, TBSTYLE_SEP),
                          Btn(1, kReceive, TBSTYLE_BUTTON, kLong), Btn(2, kDrop, TBSTYLE_DROPDOWN, kShort),
                          Btn(180, 0, TBSTYLE_SEP)};
    SendMessageA(tb, TB_ADDBUTTONSA, 5, reinterpret_cast<LPARAM>(buttons));
    std::string why = "style " + std::to_string(c.style) + " rows " + std::to_string(c.text_rows) + " image " +
                      std::to_string(c.bitmap.cx);
    RECT r[5];
    for (int i = 0; i < 5; ++i) r[i] = Rect(tb, i);
    for (int i = 1; i < 5; ++i) {
      EXPECT_EQ(r[i].left, r[i - 1].right) << why << " buttons follow each other";
      EXPECT_EQ(r[i].top, r[0].top) << why;
    }
    EXPECT_EQ(r[0].left, 0) << why;
    // Button 0 carries the short text. Finding the long text's width in it shows that the widest
    // button sets the width of them all.
    int w = r[0].right - r[0].left, h = r[0].bottom - r[0].top;
    int line = vx::comctl::LineHeight(tb);
    if (c.text_rows == 0) {
      EXPECT_EQ(w, c.bitmap.cx + 7) << why;  // 16 x 15 images make 23 x 22 buttons
      EXPECT_EQ(h, c.bitmap.cy + 7) << why;
    } else if (c.style & TBSTYLE_LIST) {
      EXPECT_EQ(w, c.bitmap.cx + vx::comctl::TextWidth(tb, kLong) + 13) << why << " text beside the image";
      // Beside each other, image and text share the height, so the taller one counts: a 24 pixel
      // image gives 31 as long as the text line is no taller than 24.
      EXPECT_EQ(h, std::max<int>(c.bitmap.cy, line) + 7) << why;
    } else {
      EXPECT_EQ(w, std::max(int(c.bitmap.cx), vx::comctl::TextWidth(tb, kLong)) + 13) << why << " all as wide as the widest text";
      // Stacked, the two heights add up: a 24 pixel image over a line of 13 would give 24 + 13 + 9
      // = 46.
      EXPECT_EQ(h, c.bitmap.cy + line + 9) << why << " text under the image";
    }
    EXPECT_EQ(r[2].right - r[2].left, w) << why;
    EXPECT_EQ(r[1].right - r[1].left, 8) << why << " a plain separator";
    // The arrow is added to the common width: with 16 pixel images and no text that is 23 + 14 =
    // 37.
    EXPECT_EQ(r[3].right - r[3].left, w + 14) << why << " the drop-down arrow";
    EXPECT_EQ(r[4].right - r[4].left, 180) << why << " a separator holding a control";
    // The width is in the low word and the height in the high word. It is the plain button's size,
    // without the arrow.
    EXPECT_EQ(SendMessageA(tb, TB_GETBUTTONSIZE, 0, 0), MAKELONG(w, h)) << why;
    DestroyWindow(tb);
  }
}

TEST_F(ToolBarTest, WrapableBarWrapsAndClicksCommand) {
  HWND tb = MakeBar(TBSTYLE_FLAT | TBSTYLE_WRAPABLE);
  // At the 23 pixels the layout test finds for a 16 pixel image without text, two buttons take 46
  // of the 60 pixels and a third would need 69.
  MoveWindow(tb, 0, 0, 60, 80, TRUE);
  TBBUTTON buttons[] = {Btn(0, kSend), Btn(1, kReceive), Btn(2, kPrint, TBSTYLE_CHECK)};
  SendMessageA(tb, TB_ADDBUTTONSA, 3, reinterpret_cast<LPARAM>(buttons));
  EXPECT_EQ(Rect(tb, 2).top, Rect(tb, 0).bottom) << "the third button wraps to a second row";
  EXPECT_EQ(SendMessageA(tb, TB_GETROWS, 0, 0), 2);
  RECT r = Rect(tb, 2);
  Click(tb, r.left + 5, r.top + 5);
  EXPECT_EQ(commands, (std::vector<std::string>{"cmd 1003 0"}));
  // A TBSTYLE_CHECK button toggles on a click, so one click leaves it pressed as well as sending
  // its command.
  EXPECT_TRUE(SendMessageA(tb, TB_ISBUTTONCHECKED, kPrint, 0));
  // TB_ENABLEBUTTON takes the command id, whereas Rect below finds the same button by its index 0.
  SendMessageA(tb, TB_ENABLEBUTTON, kSend, FALSE);
  commands.clear();
  r = Rect(tb, 0);
  Click(tb, r.left + 5, r.top + 5);
  EXPECT_TRUE(commands.empty()) << "a disabled button does nothing";
}

// Clicks the same drop-down button without and then with a drawn arrow, since the extended style
// decides whether the button's body drops down or sends a command.
TEST_F(ToolBarTest, DropDownClickSendsTbnDropDown) {
  HWND tb = MakeBar(TBSTYLE_FLAT);
  TBBUTTON buttons[] = {Btn(0, kSend), Btn(1, kDrop, TBSTYLE_DROPDOWN)};
  SendMessageA(tb, TB_ADDBUTTONSA, 2, reinterpret_cast<LPARAM>(buttons));
  RECT drop_rect = {};
  on_notify = [&](NMHDR* hdr) -> LRESULT {
    // The rectangle is copied out during the notification, because the structure belongs to the
    // sender and need not outlive the call.
    if (hdr->code == TBN_DROPDOWN) drop_rect = reinterpret_cast<NMTOOLBARA*>(hdr)->rcButton;
    return TBDDRET_DEFAULT;
  };
  RECT r = Rect(tb, 1);
  Click(tb, r.left + 4, r.top + 4);
  ASSERT_EQ(CountOf(TBN_DROPDOWN), 1);
  for (const auto& h : heard)
    if (h.code == TBN_DROPDOWN) EXPECT_EQ(h.item, kDrop);
  EXPECT_TRUE(EqualRect(&drop_rect, &r));
  EXPECT_TRUE(commands.empty()) << "without arrows the whole button drops down";
  // With drawn arrows, the button part is a command and the arrow part drops down.
  SendMessageA(tb, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
  heard.clear();
  // Measured again because the new style has widened the button by the arrow; the old right edge
  // would miss the arrow part.
  r = Rect(tb, 1);
  Click(tb, r.left + 4, r.top + 4);
  EXPECT_EQ(commands, (std::vector<std::string>{"cmd 1004 0"}));
  EXPECT_FALSE(HeardCode(TBN_DROPDOWN));
  // Four pixels in from the right edge lies within the 14 pixel arrow.
  Click(tb, r.right - 4, r.top + 4);
  EXPECT_EQ(CountOf(TBN_DROPDOWN), 1);
}

TEST_F(ToolBarTest, ShiftDragMovesAButtonOfAnAdjustableBar) {
  HWND tb = MakeBar(TBSTYLE_FLAT | CCS_ADJUSTABLE);
  TBBUTTON buttons[] = {Btn(0, kSend), Btn(1, kReceive), Btn(2, kPrint)};
  SendMessageA(tb, TB_ADDBUTTONSA, 3, reinterpret_cast<LPARAM>(buttons));
  bool allow = false;
  // Moving a button asks the parent for leave through these two queries. The handler captures
  // allow by reference, so the same handler refuses the first drag and permits the later ones.
  on_notify = [&](NMHDR* hdr) -> LRESULT { return (hdr->code == TBN_QUERYINSERT || hdr->code == TBN_QUERYDELETE) && allow; };
  RECT a = Rect(tb, 0), c = Rect(tb, 2);
  Drag(tb, {a.left + 5, a.top + 5}, {c.right - 2, c.top + 5}, true);
  EXPECT_EQ(Commands(tb), (std::vector<int>{kSend, kReceive, kPrint})) << "the parent refused";
  allow = true;
  heard.clear();
  // The drop point is two pixels inside the last button's right edge, so Send lands after it
  // rather than before it.
  Drag(tb, {a.left + 5, a.top + 5}, {c.right - 2, c.top + 5}, true);
  EXPECT_EQ(Commands(tb), (std::vector<int>{kReceive, kPrint, kSend}));
  EXPECT_TRUE(HeardCode(TBN_TOOLBARCHANGE));
  EXPECT_TRUE(commands.empty()) << "moving a button does not press it";
  // Dragged off the bar, it is removed.
  RECT b = Rect(tb, 0);
  // The bar is 60 pixels high, so y = 200 is well below it. Index 0 is Receive after the move
  // above, which leaves Print and Send.
  Drag(tb, {b.left + 5, b.top + 5}, {b.left + 5, 200}, true);
  EXPECT_EQ(Commands(tb), (std::vector<int>{kPrint, kSend}));
}

// The modal hook plays the user: it runs while the customise dialog is open, works its list boxes
// and buttons by message, and returns the answer that closes it. The bar is checked once
// TB_CUSTOMIZE has returned.
TEST_F(ToolBarTest, CustomizeDialogAddsAndRemovesThroughTheModalHook) {
  HWND tb = MakeBar(TBSTYLE_FLAT | CCS_ADJUSTABLE);
  TBBUTTON buttons[] = {Btn(0, kSend), Btn(1, kReceive)};
  SendMessageA(tb, TB_ADDBUTTONSA, 2, reinterpret_cast<LPARAM>(buttons));
  static const char* kNames[] = {"Send", "Receive", "Print", "Delete"};
  static const int kIds[] = {kSend, kReceive, kPrint, kDelete};
  on_notify = [&](NMHDR* hdr) -> LRESULT {
    if (hdr->code == TBN_GETBUTTONINFOA) {
      auto* nm = reinterpret_cast<NMTOOLBARA*>(hdr);
      // The dialog asks for item 0, 1, 2 and so on until it hears FALSE, so this ends the list and
      // also keeps the index inside the two arrays.
      if (nm->iItem >= 4) return FALSE;
      nm->tbButton = Btn(nm->iItem, kIds[nm->iItem]);
      strncpy(nm->pszText, kNames[nm->iItem], size_t(nm->cchText));
      return TRUE;
    }
    return hdr->code == TBN_QUERYINSERT || hdr->code == TBN_QUERYDELETE;
  };
  std::string seen;
  int rounds = 0;
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest& req) -> std::optional<int> {
    // Only the first dialog is worked. Any later request, or one of another kind, is cancelled at
    // once so that the test cannot hang.
    if (req.kind != vx::user::ModalRequest::Kind::Dialog || ++rounds > 1) return IDCANCEL;
    seen = req.text;
    HWND dlg = vx::user::CurrentModalDialog();
    HWND avail = GetDlgItem(dlg, VX_TBCUST_AVAILABLE);
    // Starting at -1 searches the whole list from its first entry.
    int print = int(SendMessageA(avail, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>("Print")));
    EXPECT_GE(print, 0);
    EXPECT_LT(SendMessageA(avail, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>("Send")), 0)
        << "a button on the bar is not offered again";
    SendMessageA(avail, LB_SETCURSEL, WPARAM(print), 0);
    SendDlgItemMessageA(dlg, VX_TBCUST_CURRENT, LB_SETCURSEL, 2, 0);  // after the last
    SendDlgItemMessageA(dlg, VX_TBCUST_ADD, BM_CLICK, 0, 0);
    // The bar now holds Send, Receive, Print, so removing entry 0 leaves Receive and Print.
    SendDlgItemMessageA(dlg, VX_TBCUST_CURRENT, LB_SETCURSEL, 0, 0);
    SendDlgItemMessageA(dlg, VX_TBCUST_REMOVE, BM_CLICK, 0, 0);
    return IDCANCEL;  // Close
  });
  SendMessageA(tb, TB_CUSTOMIZE, 0, 0);
  EXPECT_NE(seen.find("Customize Toolbar"), std::string::npos) << seen;
  EXPECT_EQ(Commands(tb), (std::vector<int>{kReceive, kPrint}));
  EXPECT_TRUE(HeardCode(TBN_BEGINADJUST));
  EXPECT_TRUE(HeardCode(TBN_ENDADJUST));
  // One change comes from Add and one from Remove.
  EXPECT_GE(CountOf(TBN_TOOLBARCHANGE), 2);
}

// Saves a layout, alters the bar and restores it, then feeds back damaged copies of the saved
// bytes. A refused value must leave the bar exactly as it was, not partly rebuilt.
TEST_F(ToolBarTest, SaveRestoreRoundTripAndDamagedValuesRefused) {
  HWND tb = MakeBar(TBSTYLE_FLAT);
  TBBUTTON buttons[] = {Btn(0, kSend, TBSTYLE_BUTTON, "Send"), Btn(0, 0, TBSTYLE_SEP), Btn(1, kReceive, TBSTYLE_CHECK),
                        Btn(2, kPrint)};
  SendMessageA(tb, TB_ADDBUTTONSA, 4, reinterpret_cast<LPARAM>(buttons));
  SendMessageA(tb, TB_CHECKBUTTON, kReceive, TRUE);
  TBSAVEPARAMSA where = {HKEY_CURRENT_USER, "Software\\Vendrix\\Test\\Bars", "Main"};
  ASSERT_TRUE(SendMessageA(tb, TB_SAVERESTOREA, TRUE, reinterpret_cast<LPARAM>(&where)));
  // Three different changes, to the set of buttons, their order and a checked state, so that the
  // restore has to bring back each of them.
  SendMessageA(tb, TB_DELETEBUTTON, 0, 0);
  SendMessageA(tb, TB_MOVEBUTTON, 0, 2);
  SendMessageA(tb, TB_CHECKBUTTON, kReceive, FALSE);
  ASSERT_TRUE(SendMessageA(tb, TB_SAVERESTOREA, FALSE, reinterpret_cast<LPARAM>(&where)));
  EXPECT_EQ(Commands(tb), (std::vector<int>{kSend, 0, kReceive, kPrint}));
  EXPECT_TRUE(SendMessageA(tb, TB_ISBUTTONCHECKED, kReceive, 0));
  char text[32] = "";
  // Send was deleted before the restore, so its text must return with it. The message carries no
  // buffer length, so text has to be large enough.
  SendMessageA(tb, TB_GETBUTTONTEXTA, kSend, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "Send");

  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, where.pszSubKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  DWORD size = 0, type = 0;
  // The first query passes no buffer and only learns the size; the second reads the bytes.
  RegQueryValueExA(key, "Main", nullptr, &type, nullptr, &size);
  std::vector<uint8_t> good(size);
  RegQueryValueExA(key, "Main", nullptr, &type, good.data(), &size);
  // Changes one byte in a fresh copy, so each such value has a single fault and the others cannot
  // hide whether it is noticed.
  auto with = [&](size_t at, uint8_t value) {
    auto b = good;
    b[at] = value;
    return b;
  };
  // The offsets follow the saved form: the version at byte 4, the count at 8, and the entries from
  // 12 with the style at byte 9 of each. Four buttons were saved, so a count of 3 leaves one entry
  // over, and the six byte value ends before the count.
  std::vector<std::vector<uint8_t>> bad = {
      {good.begin(), good.end() - 1},  // truncated
      {good.begin(), good.begin() + 6},
      with(8, 200),                    // a count beyond the bytes
      with(8, 3),                      // a count short of them
      with(4, 2),                      // a version we do not know
      with(0, 'W'),                    // not ours
      with(12 + 9, 0x80),              // a style no button has
  };
  // Takes the separator out so that the bar differs from the saved layout; otherwise a value
  // accepted by mistake could restore the same buttons and go unseen.
  SendMessageA(tb, TB_DELETEBUTTON, 1, 0);
  std::vector<int> before = Commands(tb);
  for (const auto& b : bad) {
    RegSetValueExA(key, "Main", 0, REG_BINARY, b.data(), DWORD(b.size()));
    EXPECT_FALSE(SendMessageA(tb, TB_SAVERESTOREA, FALSE, reinterpret_cast<LPARAM>(&where)));
    EXPECT_EQ(Commands(tb), before) << "a refused value changes nothing";
  }
  // The value has the right name but is a number rather than binary data.
  DWORD number = 7;
  RegSetValueExA(key, "Main", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4);
  EXPECT_FALSE(SendMessageA(tb, TB_SAVERESTOREA, FALSE, reinterpret_cast<LPARAM>(&where)));
  RegCloseKey(key);
  TBSAVEPARAMSA missing = {HKEY_CURRENT_USER, "Software\\Vendrix\\Test\\None", "Main"};
  EXPECT_FALSE(SendMessageA(tb, TB_SAVERESTOREA, FALSE, reinterpret_cast<LPARAM>(&missing)));
  EXPECT_EQ(Commands(tb), before);
}

TEST_F(ToolBarTest, CustomDrawHotItemAndInsertMark) {
  HWND tb = MakeBar(TBSTYLE_FLAT | TBSTYLE_LIST);
  SendMessageA(tb, TB_SETMAXTEXTROWS, 1, 0);
  TBBUTTON buttons[] = {Btn(0, kSend, TBSTYLE_BUTTON, "Send"), Btn(1, kReceive, TBSTYLE_BUTTON, "Receive")};
  SendMessageA(tb, TB_ADDBUTTONSA, 2, reinterpret_cast<LPARAM>(buttons));
  std::vector<std::pair<DWORD, DWORD_PTR>> stages;
  UINT hot_state = 0;
  on_notify = [&](NMHDR* hdr) -> LRESULT {
    if (hdr->code != NM_CUSTOMDRAW) return 0;
    auto* cd = reinterpret_cast<NMTBCUSTOMDRAW*>(hdr);
    stages.push_back({cd->nmcd.dwDrawStage, cd->nmcd.dwItemSpec});
    // Without this answer the bar would send no stages for single buttons.
    if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (cd->nmcd.dwItemSpec == kReceive) hot_state = cd->nmcd.uItemState;
    return cd->nmcd.dwItemSpec == kSend ? CDRF_SKIPDEFAULT : CDRF_DODEFAULT;
  };
  RECT r1 = Rect(tb, 1);
  POINT p = ScreenOf(tb, r1.left + 3, r1.top + 3);
  vx::user::InjectMouseMove(p.x, p.y);
  Pump();
  // The answer is the button's index, not its command id.
  EXPECT_EQ(SendMessageA(tb, TB_GETHOTITEM, 0, 0), 1);
  EXPECT_TRUE(HeardCode(TBN_HOTITEMCHANGE));
  // Forces a full repaint at once. The stages are not cleared, so the entries checked first come
  // from the earliest drawing recorded, while hot_state is overwritten each time and tells of the
  // latest.
  InvalidateRect(tb, nullptr, TRUE);
  UpdateWindow(tb);
  ASSERT_GE(stages.size(), 3u);
  EXPECT_EQ(stages[0].first, DWORD(CDDS_PREPAINT));
  EXPECT_EQ(stages[1], (std::pair<DWORD, DWORD_PTR>{CDDS_ITEMPREPAINT, kSend}));
  EXPECT_EQ(stages[2], (std::pair<DWORD, DWORD_PTR>{CDDS_ITEMPREPAINT, kReceive}));
  EXPECT_TRUE(hot_state & CDIS_HOT);
  uint32_t face = Sys(COLOR_BTNFACE);
  RECT r0 = Rect(tb, 0);
  EXPECT_EQ(Ink(tb, r0, face), 0) << "a skipped button is not drawn";
  EXPECT_GT(Ink(tb, r1, face), 10);
  // The insert mark: a dark bar at the left edge of its button.
  TBINSERTMARK mark = {1, 0};
  // The mark names button 1 with no flags, which puts it before the button and not after it.
  SendMessageA(tb, TB_SETINSERTMARK, 0, reinterpret_cast<LPARAM>(&mark));
  EXPECT_EQ(Pixel(tb, r1.left, (r1.top + r1.bottom) / 2), 0x000000u);
  TBINSERTMARK got = {};
  SendMessageA(tb, TB_GETINSERTMARK, 0, reinterpret_cast<LPARAM>(&got));
  EXPECT_EQ(got.iButton, 1);
}

TEST_F(ToolBarTest, ButtonTipsAskTheParentByCommand) {
  vx::kernel::ManualClock clock;
  // Installed before the bar exists, so that the tip's delay is counted on this clock from the
  // start.
  vx::kernel::SetClockForTesting(&clock);
  HWND tb = MakeBar(TBSTYLE_FLAT | TBSTYLE_TOOLTIPS);
  TBBUTTON buttons[] = {Btn(0, kSend), Btn(1, kPrint)};
  SendMessageA(tb, TB_ADDBUTTONSA, 2, reinterpret_cast<LPARAM>(buttons));
  on_notify = [](NMHDR* hdr) -> LRESULT {
    // The notification's idFrom is the button's command id, which is how one handler can name
    // every button.
    if (hdr->code == TTN_NEEDTEXTA)
      strcpy(reinterpret_cast<NMTTDISPINFOA*>(hdr)->szText, hdr->idFrom == kPrint ? "Print the fax" : "Send");
    return 0;
  };
  HWND tip = reinterpret_cast<HWND>(SendMessageA(tb, TB_GETTOOLTIPS, 0, 0));
  ASSERT_NE(tip, nullptr);
  RECT r = Rect(tb, 1);
  POINT p = ScreenOf(tb, r.left + 4, r.top + 4);
  vx::user::InjectMouseMove(p.x, p.y);
  // The move has to reach the bar and start the tip's delay before the clock is advanced.
  Pump();
  // A tip's default delay is the double-click time, so one millisecond more is enough to show it.
  clock.Advance(GetDoubleClickTime() + 1);
  Pump();
  char text[64] = "";
  GetWindowTextA(tip, text, sizeof text);
  EXPECT_TRUE(IsWindowVisible(tip));
  EXPECT_STREQ(text, "Print the fax");
  Click(tb, r.left + 4, r.top + 4);
  EXPECT_FALSE(IsWindowVisible(tip)) << "a click hides the tip";
  vx::kernel::SetClockForTesting(nullptr);
}

TEST_F(ToolBarTest, DisabledButtonsDrawFromTheDisabledList) {
  HWND tb = MakeBar(TBSTYLE_FLAT);
  // One flat colour in a list without a mask, so any pixel of the image proves which list was
  // drawn.
  std::vector<uint32_t> grey(size_t(16) * 15, 0x808080);
  HBITMAP bmp = MakeBitmap(grey.data(), 16, 15);
  HIMAGELIST disabled = ImageList_Create(16, 15, ILC_COLOR24, 1, 1);
  ImageList_Add(disabled, bmp, nullptr);
  // ImageList_Add copies the picture, so the bitmap can go at once.
  DeleteObject(bmp);
  lists_.push_back(disabled);
  SendMessageA(tb, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(disabled));
  TBBUTTON buttons[] = {Btn(0, kSend)};
  // Clearing the state drops TBSTATE_ENABLED, so the button is disabled from the moment it is
  // added.
  buttons[0].fsState = 0;
  SendMessageA(tb, TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(buttons));
  RECT r = Rect(tb, 0);
  EXPECT_EQ(Pixel(tb, (r.left + r.right) / 2, (r.top + r.bottom) / 2), 0x808080u);
  SendMessageA(tb, TB_ENABLEBUTTON, kSend, TRUE);
  // Enabled, the button draws from the ordinary list, whose images were never filled in, so only
  // the absence of the grey can be checked.
  EXPECT_NE(Pixel(tb, (r.left + r.right) / 2, (r.top + r.bottom) / 2), 0x808080u);
}

TEST_F(ToolBarTest, BitmapsFromAModuleBecomeImagesOnTheirGreyBackground) {
  setenv("VX_MODULE_PATH", vx::test::BuildPath("platform/comctl/test-bundles").c_str(), 1);
  HMODULE module = LoadLibraryA("vxcctest");
  ASSERT_NE(module, nullptr);
  HWND tb = Make(TOOLBARCLASSNAMEA, TBSTYLE_FLAT | CCS_NODIVIDER | CCS_NOPARENTALIGN | CCS_NORESIZE, 0, 0, 300, 40, 51);
  // The size comes before the bitmaps because it decides how the strip is cut into images.
  SendMessageA(tb, TB_SETBITMAPSIZE, 0, MAKELONG(16, 16));
  TBADDBITMAP add = {module, IDB_STRIP};
  EXPECT_EQ(SendMessageA(tb, TB_ADDBITMAP, 3, reinterpret_cast<LPARAM>(&add)), 0);
  // TB_ADDBITMAP answers the index of the first new image: 0 for the first strip of three, then 3.
  // Image 5 below is therefore the last image of the second copy, 3 + 2.
  EXPECT_EQ(SendMessageA(tb, TB_ADDBITMAP, 3, reinterpret_cast<LPARAM>(&add)), 3);
  TBADDBITMAP missing = {module, 4242};
  EXPECT_EQ(SendMessageA(tb, TB_ADDBITMAP, 1, reinterpret_cast<LPARAM>(&missing)), -1);
  TBBUTTON buttons[] = {Btn(0, kSend), Btn(5, kPrint)};
  SendMessageA(tb, TB_ADDBUTTONSA, 2, reinterpret_cast<LPARAM>(buttons));
  RECT r0 = Rect(tb, 0), r1 = Rect(tb, 1);
  int cx0 = (r0.left + r0.right) / 2, cy0 = (r0.top + r0.bottom) / 2;
  EXPECT_EQ(Pixel(tb, cx0, cy0), 0xFF0000u);
  EXPECT_EQ(Pixel(tb, r0.left + 4, r0.top + 4), Sys(COLOR_BTNFACE)) << "the grey is transparent";
  EXPECT_EQ(Pixel(tb, (r1.left + r1.right) / 2, (r1.top + r1.bottom) / 2), 0x0000FFu);
  FreeLibrary(module);
}

}  // namespace
}  // namespace vx::comctl::test
