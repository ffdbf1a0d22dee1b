// The settings sheet as a person uses it on an X display: each tab clicked, a box ticked and a
// drop-down list changed on each page with the mouse, OK, and the sheet opened again shows what
// was chosen and the user's settings hold it; the keys that move between pages and controls
// never leave a page undrawn. Every action goes through the X server; the program is never asked
// anything, only the user's settings are read to check what it stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "client/e2e/FaxdeskOnX.h"
#include "platform/comctl/comctl.h"
#include "platform/comctl/propsheet.h"

namespace vx::client::testing {
namespace {

constexpr const char* kMainTitle = "Vendrix Fax";
constexpr UINT kSheetTitle = 32909;  // "Fax Settings"
constexpr int kTabControl = 12320;
constexpr int kFieldEdges = 6;  // a drop-down list's field is that much higher than its text
constexpr int kDialingButton = 1139;  // "Dialing Properties..." on the modem page
constexpr int kLocationList = 1138;   // the dialing locations, none on a fresh system
constexpr const char* kDialingTitle = "Dialing Properties";
constexpr int kPhoneBookList = 1159;  // on the preferences page, below the purge age's list

// One page's change: the box to click (its stored value then) and the list entry to choose (the
// number stored for it).
struct PageChange {
  const char* name;
  const char* section;
  int box;
  const char* boxValue;
  int boxStored;
  int list;
  int item;
  const char* listValue;
  int listStored;
};

// Each differs from the fresh user's value. The purge age's list only takes a choice once its box
// is ticked.
constexpr PageChange kChanges[] = {
    {"modem", "Modem", 1137, "Exclusive", 1, 1010, 0, "Speaker", 32797},
    {"sending", "Sending", 1142, "Header", 0, 1011, 5, "Wait", 10},
    {"receiving", "Receiving", 1150, "Block", 1, 1147, 0, "Rings", 1},
    {"preferences", "Preference", 1158, "AutoDel", 1, 1160, 3, "DelTime", 32804},
};

// A number the client stored in the user's settings (-1: none).
long Stored(const char* section, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, ClientProfileKey(section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
  DWORD value = 0, size = sizeof value, type = 0;
  const LONG read = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return read == ERROR_SUCCESS && type == REG_DWORD ? long(value) : -1;
}

// Pixels of the colour that marks a list's chosen entry.
int Highlighted(const vx::xtest::Shot& shot) {
  const COLORREF c = GetSysColor(COLOR_HIGHLIGHT);
  const uint32_t mark = uint32_t(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c);
  return int(std::count(shot.pixels.begin(), shot.pixels.end(), mark));
}

class SheetLayout {
 public:
  SheetLayout() {
    InitCommonControls();
    HMODULE resources = LoadLibraryA("Halvyn");
    PROPSHEETPAGEA pages[4] = {};
    for (int k = 0; k < 4; ++k) {
      pages[k].dwSize = sizeof pages[k];
      pages[k].hInstance = resources;
      pages[k].pszTemplate = MAKEINTRESOURCEA(150 + k);
      pages[k].pfnDlgProc = [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR { return message == WM_INITDIALOG; };
    }
    PROPSHEETHEADERA header = {};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS;
    header.hInstance = resources;
    header.pszCaption = "";
    header.nPages = 4;
    header.ppsp = pages;
    sheet_ = reinterpret_cast<HWND>(PropertySheetA(&header));
  }
  ~SheetLayout() { DestroyWindow(sheet_); }
  bool ok() const { return sheet_ != nullptr; }

  RECT Tabs() const { return Within(GetDlgItem(sheet_, kTabControl)); }
  RECT Tab(int k) const {
    HWND tab = GetDlgItem(sheet_, kTabControl);
    RECT r{};
    SendMessageA(tab, TCM_GETITEMRECT, WPARAM(k), reinterpret_cast<LPARAM>(&r));
    MapWindowPoints(tab, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return Within(r);
  }
  // Where each page lies, below the tabs.
  RECT PageArea() const { return Within(Page(0)); }
  // The client hides Apply and moves Cancel to its place, and OK to Cancel's.
  RECT Ok() const { return Within(GetDlgItem(sheet_, IDCANCEL)); }
  RECT Cancel() const { return Within(GetDlgItem(sheet_, VX_PSID_APPLY)); }
  RECT Control(int page, int id) const { return Within(GetDlgItem(Page(page), id)); }
  // A drop-down list's field (its window reaches down over where the list drops) and the height
  // of a row of its list.
  RECT Field(int page, int id) const {
    RECT r = Control(page, id);
    r.bottom = r.top + LONG(SendDlgItemMessageA(Page(page), id, CB_GETITEMHEIGHT, WPARAM(-1), 0)) + kFieldEdges;
    return r;
  }
  int RowHeight(int page, int id) const { return int(SendDlgItemMessageA(Page(page), id, CB_GETITEMHEIGHT, 0, 0)); }

 private:
  HWND Page(int k) const {
    SendMessageA(sheet_, PSM_SETCURSEL, WPARAM(k), 0);
    return reinterpret_cast<HWND>(SendMessageA(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0));
  }
  RECT Within(HWND w) const {
    RECT r{};
    GetWindowRect(w, &r);
    return Within(r);
  }
  RECT Within(RECT r) const {
    RECT window{};
    GetWindowRect(sheet_, &window);
    OffsetRect(&r, -window.left, -window.top);
    return r;
  }

  HWND sheet_ = nullptr;
};

class SettingsSheetOnX : public FaxdeskOnX {
 protected:
  void SetUp() override {
    FaxdeskOnX::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(layout_.ok());
  }

  // A rectangle of the sheet's window on the screen.
  vx::xtest::XBox OnScreen(const RECT& r) {
    const vx::xtest::XBox sheet = x_->Box(sheet_);
    return {sheet.x + int(r.left), sheet.y + int(r.top), int(r.right - r.left), int(r.bottom - r.top)};
  }
  void ClickMiddle(const RECT& r) {
    const vx::xtest::XBox b = OnScreen(r);
    x_->ClickAt(b.x + b.width / 2, b.y + b.height / 2);
  }

  // The main window, then Tools > Settings (the last of its five items) by the mouse; `typed_ahead`
  // is pressed the moment Settings is clicked, before the sheet shows.
  void OpenSheet(const char* typed_ahead = nullptr) {
    if (!main_) {
      main_ = Start({"dlg", "5000"}, kMainTitle);
      ASSERT_TRUE(main_) << "no main window";
    }
    x_->MoveTo(main_, 200, 200);  // the keys go to the window under the pointer without a window manager
    ASSERT_TRUE(x_->Press("Alt+T"));
    const Window tools = WaitForPopup();
    ASSERT_TRUE(tools) << "Alt+T did not open Tools";
    const vx::xtest::XBox menu = Settled(x_->Box(tools)).width ? x_->Box(tools) : vx::xtest::XBox{};
    x_->ClickAt(tools, menu.width / 2, menu.height * 9 / 10);
    if (typed_ahead) ASSERT_TRUE(x_->Press(typed_ahead));
    sheet_ = x_->WaitForTopLevel(String(kSheetTitle), 60000);
    ASSERT_TRUE(sheet_) << "no settings sheet";
    pages_ = OnScreen(layout_.Tabs());
    current_ = 0;
    ASSERT_NO_FATAL_FAILURE(WaitUntilDrawn());
  }

  // A person waits for the page's labels and frames before aiming at them.
  void WaitUntilDrawn() {
    const vx::xtest::XBox page = OnScreen(layout_.PageArea());
    ASSERT_TRUE(vx::xtest::PollUntil([&] { return x_->Grab(page).DarkPixels() >= 200; })) << "the page stays empty";
    Settled(pages_);
  }

  // Clicks page `k`'s tab and waits until another page shows there, and it is page `k`: the tab
  // shows as chosen before a page made on its first showing replaces the one shown.
  void ClickTab(int k) {
    const vx::xtest::Shot before = x_->Grab(pages_);
    ClickMiddle(layout_.Tab(k));
    if (k != current_) {
      ASSERT_TRUE(vx::xtest::PollUntil([&] { return x_->Grab(pages_).pixels != before.pixels; }))
          << "a click on tab " << k << " changed nothing";
      ASSERT_TRUE(vx::xtest::PollUntil([&] { return MarkPainted(k); })) << "a click on tab " << k << " showed no box of its page";
    }
    current_ = k;
    ASSERT_NO_FATAL_FAILURE(WaitUntilDrawn());
  }

  // The page as the screen shows it once drawn: what the program paints when asked, with its labels
  // and frames (at least `atLeast` dark pixels), not an empty face.
  vx::xtest::Shot Drawn(const std::string& name, int atLeast = 200) {
    const vx::xtest::Shot shown = Settled(pages_);
    x_->Keep(shown, "x11-input/settings-" + name + ".png");
    EXPECT_EQ(shown.pixels, Repainted(pages_).pixels) << name << ": the screen is not the page's own picture";
    EXPECT_GE(shown.DarkPixels(), atLeast) << name << ": the page is blank";
    return shown;
  }

  // The square of a check box, without the label its focus mark surrounds.
  vx::xtest::XBox MarkOf(int page, int id) {
    const vx::xtest::XBox b = OnScreen(layout_.Control(page, id));
    return {b.x, b.y, std::min(b.height, 13), b.height};
  }

  // A click on a drop-down list's button.
  void ClickListButton(int page, int list) {
    const vx::xtest::XBox field = OnScreen(layout_.Field(page, list));
    x_->ClickAt(field.x + field.width - 6, field.y + field.height / 2);
  }

  // Row `item` of the list dropped below a field: under the list's border.
  vx::xtest::XBox Row(Window dropped, int page, int list, int item) {
    const vx::xtest::XBox box = x_->Box(dropped);
    const int height = layout_.RowHeight(page, list);
    return {box.x + 1, box.y + 1 + item * height, box.width - 2, height};
  }

  // Whether page `k`'s box comes to show as `want` (a page may still be painting).
  bool MarkShows(int k, const vx::xtest::Shot& want) {
    const vx::xtest::XBox mark = MarkOf(k, kChanges[k].box);
    return vx::xtest::PollUntil([&] { return x_->Grab(mark).pixels == want.pixels; }, 5000);
  }

  // Whether page `k`'s box shows where the page has it: its square is white inside.
  bool MarkPainted(int k) {
    const vx::xtest::Shot shot = x_->Grab(MarkOf(k, kChanges[k].box));
    return std::count(shot.pixels.begin(), shot.pixels.end(), 0xFFFFFFu) >= 40;
  }

  // Page `k`'s box once painted.
  vx::xtest::Shot PaintedMark(int k) {
    EXPECT_TRUE(vx::xtest::PollUntil([&] { return MarkPainted(k); })) << kChanges[k].name << ": no box painted";
    return Settled(MarkOf(k, kChanges[k].box));
  }

  // What `box` shows once it shows what `shows` looks for and stays so: on a loaded machine a
  // dropped list can be mapped some time before it paints, and a person waits for its items
  // before reading them. When it never does, what it shows in the end.
  vx::xtest::Shot SettledShowing(const vx::xtest::XBox& box, const std::function<bool(const vx::xtest::Shot&)>& shows) {
    vx::xtest::PollUntil([&] { return shows(x_->Grab(box)); });
    return Settled(box);
  }

  // Opens the list by a click on its button and chooses row `item` by a click.
  void Choose(int page, int list, int item, const std::string& name) {
    const vx::xtest::XBox field = OnScreen(layout_.Field(page, list));
    const vx::xtest::Shot before = x_->Grab(field);
    ClickListButton(page, list);
    const Window dropped = WaitForPopup();
    ASSERT_TRUE(dropped) << name << ": the list did not open";
    Settled(x_->Box(dropped));
    KeepScreen("settings-" + name + "-list.png");
    const vx::xtest::XBox row = Row(dropped, page, list, item);
    x_->ClickAt(row.x + row.width / 2, row.y + row.height / 2);
    ASSERT_TRUE(vx::xtest::PollUntil([&] { return x_->Popups().empty(); })) << name << ": the list stayed open";
    EXPECT_TRUE(vx::xtest::PollUntil([&] { return x_->Grab(field).pixels != before.pixels; }))
        << name << ": the field shows the item it had";
  }

  SheetLayout layout_;
  Window main_ = 0, sheet_ = 0;
  vx::xtest::XBox pages_;
  int current_ = 0;
};

TEST_F(SettingsSheetOnX, AChangeOnEachPageIsKeptAfterOk) {
  ASSERT_NO_FATAL_FAILURE(OpenSheet());
  std::vector<vx::xtest::Shot> marks;
  for (int k = 0; k < int(std::size(kChanges)); ++k) {
    const PageChange& c = kChanges[k];
    ASSERT_NO_FATAL_FAILURE(ClickTab(k));
    Drawn(c.name);
    const vx::xtest::XBox mark = MarkOf(k, c.box);
    const vx::xtest::Shot before = PaintedMark(k);
    x_->ClickAt(mark.x + mark.width / 2, mark.y + mark.height / 2);
    EXPECT_TRUE(vx::xtest::PollUntil([&] { return x_->Grab(mark).pixels != before.pixels; }))
        << c.name << ": the click left the box as it was";
    ASSERT_NO_FATAL_FAILURE(Choose(k, c.list, c.item, c.name));
    marks.push_back(Settled(mark));
    KeepScreen("settings-" + std::string(c.name) + "-changed.png");
  }
  ClickMiddle(layout_.Ok());
  ASSERT_TRUE(vx::xtest::PollUntil([&] { return !x_->FindTopLevel(String(kSheetTitle)); })) << "OK left the sheet open";
  for (const PageChange& c : kChanges) {
    EXPECT_EQ(Stored(c.section, c.boxValue), c.boxStored) << c.section << "\\" << c.boxValue;
    EXPECT_EQ(Stored(c.section, c.listValue), c.listStored) << c.section << "\\" << c.listValue;
  }

  // Opened again, each page shows what was chosen: the box as it was left, and the list, dropped
  // again, marks the entry chosen.
  ASSERT_NO_FATAL_FAILURE(OpenSheet());
  for (int k = 0; k < int(std::size(kChanges)); ++k) {
    const PageChange& c = kChanges[k];
    ASSERT_NO_FATAL_FAILURE(ClickTab(k));
    Drawn(std::string(c.name) + "-reopened");
    EXPECT_TRUE(MarkShows(k, marks[size_t(k)])) << c.name << ": the box is not as it was left";
    ClickListButton(k, c.list);
    const Window dropped = WaitForPopup();
    ASSERT_TRUE(dropped) << c.name << ": the list did not open again";
    const vx::xtest::XBox row = Row(dropped, k, c.list, c.item);
    const vx::xtest::Shot marked =
        SettledShowing(row, [&](const vx::xtest::Shot& shot) { return Highlighted(shot) >= row.width * row.height / 3; });
    KeepScreen("settings-" + std::string(c.name) + "-reopened-list.png");
    EXPECT_GE(Highlighted(marked), row.width * row.height / 3) << c.name << ": the chosen entry is not the marked one";
    ClickListButton(k, c.list);
    ASSERT_TRUE(vx::xtest::PollUntil([&] { return x_->Popups().empty(); })) << c.name << ": the list stayed open";
  }
}

// On a page a person changes a box, opens a drop-down list and leaves it by Escape (the sheet
// stays), then Shift+Tab takes the focus back until Cancel shows the default border and Tab as
// many times brings it back to the box: OK has the border again and Enter keeps the change.
TEST_F(SettingsSheetOnX, EscapeOnAListKeepsTheSheetAndEnterAfterTabOverCancelIsOk) {
  ASSERT_NO_FATAL_FAILURE(OpenSheet());
  const int k = 1;
  const PageChange& c = kChanges[k];
  ASSERT_NO_FATAL_FAILURE(ClickTab(k));
  ClickListButton(k, c.list);
  const Window dropped = WaitForPopup();
  ASSERT_TRUE(dropped) << "the list did not open";
  Settled(x_->Box(dropped));
  KeepScreen("settings-list-before-escape.png");
  ASSERT_TRUE(x_->Press("Escape"));
  ASSERT_TRUE(vx::xtest::PollUntil([&] { return x_->Popups().empty(); })) << "Escape left the list open";
  usleep(500000);  // whatever else Escape would do
  ASSERT_TRUE(x_->FindTopLevel(String(kSheetTitle))) << "Escape on the open list closed the sheet";

  const vx::xtest::XBox mark = MarkOf(k, c.box);
  const vx::xtest::Shot unchanged = PaintedMark(k);
  x_->ClickAt(mark.x + mark.width / 2, mark.y + mark.height / 2);
  ASSERT_TRUE(vx::xtest::PollUntil([&] { return x_->Grab(mark).pixels != unchanged.pixels; })) << "the box did not change";
  // A button shows the default border as a black left edge.
  const auto bordered = [&](const RECT& button) {
    const vx::xtest::XBox b = OnScreen(button);
    return x_->Grab({b.x, b.y + b.height / 2, 1, 1}).pixels.at(0) == 0;
  };
  int steps = 0;
  for (; steps < 20 && !bordered(layout_.Cancel()); ++steps) {
    ASSERT_TRUE(x_->Press("Shift+Tab"));
    vx::xtest::PollUntil([&] { return bordered(layout_.Cancel()); }, 700);
  }
  ASSERT_TRUE(bordered(layout_.Cancel())) << "Shift+Tab never reached Cancel";
  EXPECT_FALSE(bordered(layout_.Ok()));
  KeepScreen("settings-focus-on-cancel.png");
  for (int i = 0; i < steps; ++i) ASSERT_TRUE(x_->Press("Tab"));
  EXPECT_TRUE(vx::xtest::PollUntil([&] { return bordered(layout_.Ok()) && !bordered(layout_.Cancel()); }))
      << "OK did not get the default border back";
  KeepScreen("settings-focus-back-on-the-box.png");
  ASSERT_TRUE(x_->Press("Return"));
  ASSERT_TRUE(vx::xtest::PollUntil([&] { return !x_->FindTopLevel(String(kSheetTitle)); })) << "Enter left the sheet open";
  EXPECT_EQ(Stored(c.section, c.boxValue), c.boxStored) << "Enter did not keep the change: it pressed Cancel";
}

TEST_F(SettingsSheetOnX, TabAndCtrlTabKeepThePageDrawn) {
  ASSERT_NO_FATAL_FAILURE(OpenSheet());
  // Each page's box as the page shows it, to tell the pages apart.
  std::vector<vx::xtest::Shot> marks;
  for (int k = 0; k < int(std::size(kChanges)); ++k) {
    ASSERT_NO_FATAL_FAILURE(ClickTab(k));
    marks.push_back(PaintedMark(k));
  }
  ASSERT_NO_FATAL_FAILURE(ClickTab(2));
  const int full = Drawn("receiving-clicked").DarkPixels();
  // Tab moves from the tab to the page's first control; the page stays.
  ASSERT_TRUE(x_->Press("Tab"));
  EXPECT_GE(Drawn("receiving-after-tab").DarkPixels(), full * 9 / 10);
  EXPECT_TRUE(MarkShows(2, marks[2])) << "Tab left the page";
  // Ctrl+Tab goes on to the next page, and from the last round to the first; Tab then stays there.
  for (int k : {3, 0}) {
    const vx::xtest::Shot before = x_->Grab(pages_);
    ASSERT_TRUE(x_->Press("Ctrl+Tab"));
    ASSERT_TRUE(vx::xtest::PollUntil([&] { return x_->Grab(pages_).pixels != before.pixels; })) << "Ctrl+Tab changed nothing";
    Drawn("ctrl-tab-to-" + std::string(kChanges[k].name));
    EXPECT_TRUE(MarkShows(k, marks[size_t(k)])) << "Ctrl+Tab did not show " << kChanges[k].name;
    ASSERT_TRUE(x_->Press("Tab"));
    Drawn("ctrl-tab-then-tab-" + std::string(kChanges[k].name));
    EXPECT_TRUE(MarkShows(k, marks[size_t(k)])) << "Tab left " << kChanges[k].name;
  }
}

// A key pressed the moment Settings is clicked waits for the sheet and acts there: Ctrl+Tab typed
// ahead shows the second page, not the first.
TEST_F(SettingsSheetOnX, AKeyTypedAsSettingsIsChosenActsInTheSheet) {
  ASSERT_NO_FATAL_FAILURE(OpenSheet());
  ASSERT_NO_FATAL_FAILURE(ClickTab(1));
  const vx::xtest::Shot sending = PaintedMark(1);
  ASSERT_TRUE(x_->Press("Escape"));
  ASSERT_TRUE(vx::xtest::PollUntil([&] { return !x_->FindTopLevel(String(kSheetTitle)); })) << "Escape left it open";
  ASSERT_NO_FATAL_FAILURE(OpenSheet("Ctrl+Tab"));
  EXPECT_TRUE(MarkShows(1, sending)) << "the key typed ahead did not reach the sheet";
  Drawn("sending-by-ctrl-tab-typed-ahead");
  x_->Press("Escape");
}

// A dialog opened from a page's button gives the keys back to that button as it closes: Space
// then opens it again, rather than acting on the page's first control.
TEST_F(SettingsSheetOnX, TheKeysComeBackToTheButtonThatOpenedADialog) {
  ASSERT_NO_FATAL_FAILURE(OpenSheet());
  ClickMiddle(layout_.Control(0, kDialingButton));
  ASSERT_TRUE(x_->WaitForTopLevel(kDialingTitle)) << "the button opened nothing";
  ASSERT_TRUE(x_->Press("Escape"));
  ASSERT_TRUE(vx::xtest::PollUntil([&] { return !x_->FindTopLevel(kDialingTitle); })) << "Escape left it open";
  Drawn("modem-after-dialing-properties");
  ASSERT_TRUE(x_->Press("space"));
  EXPECT_TRUE(x_->WaitForTopLevel(kDialingTitle, 10000)) << "Space went to another control";
  KeepScreen("settings-dialing-properties-by-space.png");
  x_->Press("Escape");
}

// A list drops as high as its items need, not as a tall box empty in its lower part: the dialing
// locations' list, with no location on a fresh system, one row high; the speaker's list, shorter
// than the room its control leaves below the field, with an item in its lowest row.
TEST_F(SettingsSheetOnX, AListDropsNoHigherThanItsItems) {
  ASSERT_NO_FATAL_FAILURE(OpenSheet());
  struct Case {
    const char* name;
    int list;
    bool empty;
  };
  for (const Case& c : {Case{"empty-location", kLocationList, true}, Case{"speaker", kChanges[0].list, false}}) {
    SCOPED_TRACE(c.name);
    const int row = layout_.RowHeight(0, c.list);
    ClickListButton(0, c.list);
    const Window dropped = WaitForPopup();
    ASSERT_TRUE(dropped) << "the list did not open";
    const vx::xtest::XBox box = x_->Box(dropped);
    if (c.empty) {
      Settled(box);
      KeepScreen("settings-" + std::string(c.name) + "-list.png");
      EXPECT_LE(box.height, row + 4) << "an empty list dropped " << box.height << " high";
    } else {
      const int edge = GetSystemMetrics(SM_CYBORDER);
      EXPECT_EQ((box.height - 2 * edge) % row, 0) << "the list is not a whole number of rows high: " << box.height;
      const auto lowestRowInk = [&](const vx::xtest::Shot& list) {
        return list.Part(edge, box.height - edge - row, box.width - 2 * edge, row).DarkPixels();
      };
      const vx::xtest::Shot list = SettledShowing(box, [&](const vx::xtest::Shot& shot) { return lowestRowInk(shot) > 0; });
      KeepScreen("settings-" + std::string(c.name) + "-list.png");
      EXPECT_GT(lowestRowInk(list), 0) << "the lowest row of the dropped list is empty";
    }
    ClickListButton(0, c.list);
    ASSERT_TRUE(vx::xtest::PollUntil([&] { return x_->Popups().empty(); })) << "the list stayed open";
  }
}

// The phone book's list lies below the purge age's, which stays disabled until its box is ticked,
// and whose window reaches down over the phone book's field: a click on the phone book's button
// drops its list all the same, and a second click closes it.
TEST_F(SettingsSheetOnX, AListBelowADisabledListDropsOnAClickOnItsButton) {
  ASSERT_NO_FATAL_FAILURE(OpenSheet());
  ASSERT_NO_FATAL_FAILURE(ClickTab(3));
  const vx::xtest::XBox field = OnScreen(layout_.Field(3, kPhoneBookList));
  ClickListButton(3, kPhoneBookList);
  const Window dropped = WaitForPopup();
  ASSERT_TRUE(dropped) << "the phone book's list did not open";
  const vx::xtest::XBox box = x_->Box(dropped);
  const vx::xtest::Shot list =
      SettledShowing(box, [](const vx::xtest::Shot& shot) { return shot.DarkPixels() + Highlighted(shot) > 0; });
  KeepScreen("settings-phone-book-list.png");
  EXPECT_NEAR(box.y, field.y + field.height, 3) << "the list did not drop below the phone book's field";
  EXPECT_GT(list.DarkPixels() + Highlighted(list), 0) << "the dropped list shows no entry";
  ClickListButton(3, kPhoneBookList);
  EXPECT_TRUE(vx::xtest::PollUntil([&] { return x_->Popups().empty(); })) << "the list stayed open";
}

}  // namespace
}  // namespace vx::client::testing
