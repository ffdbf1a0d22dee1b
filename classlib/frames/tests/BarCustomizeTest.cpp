// Tool bar customisation: who may customise, the owner's say before every step, the context
// menu's choices, hidden texts, separators, and custom buttons kept in step with the buttons.
#include <gtest/gtest.h>

#include "classlib/frames/tests/BarFixture.h"
#include "classlib/frames/tests/SurfacePixels.h"

#include <tuple>

namespace {

using vx::frames::test::BarFixture;
using vx::frames::test::CColourButton;
using vx::frames::test::SaveArtefact;
using vx::frames::test::SurfacePixel;

// Layout() writes these as 57600, 57601 and 57602, a plain separator as | and a place that hosts a
// custom button as the window's id in brackets.
constexpr UINT A = ID_TEST_SEND, B = ID_TEST_PRINT, C = ID_TEST_BARE;

using Customize = BarFixture;

CPoint Centre(CWKCoolToolBar& bar, int index) {
  CRect r;
  bar.GetItemRect(index, &r);
  return r.CenterPoint();
}

// SetCustomizable has no effect until the bar has a command list. After that, plain customisation
// goes through the control's CCS_ADJUSTABLE style, while the advanced kind takes that style away
// and lets a right click select a button.
TEST_F(Customize, ABarWithoutACommandListNeverBecomesCustomizable) {
  Make({A, B});
  for (BOOL advanced : {FALSE, TRUE}) {
    bar_.SetCustomizable(TRUE, advanced);
    EXPECT_FALSE(bar_.GetStyle() & CCS_ADJUSTABLE);
    EXPECT_FALSE(bar_.IsCustomizable(FALSE));
    EXPECT_FALSE(bar_.IsCustomizable(TRUE));
  }
  bar_.SetCustomizeMode(TRUE);
  CPoint p = Centre(bar_, 0);
  bar_.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(p.x, p.y));
  EXPECT_EQ(bar_.GetCustomizedButton(), -1) << "the mouse keeps its normal behaviour";

  GiveCommandList();
  bar_.SetCustomizable(TRUE, FALSE);
  EXPECT_TRUE(bar_.GetStyle() & CCS_ADJUSTABLE);
  EXPECT_FALSE(bar_.IsCustomizable(TRUE));
  bar_.SetCustomizable(TRUE, TRUE);
  EXPECT_FALSE(bar_.GetStyle() & CCS_ADJUSTABLE) << "advanced customisation replaces the control's own";
  EXPECT_TRUE(bar_.IsCustomizable(TRUE));
  bar_.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(p.x, p.y));
  EXPECT_EQ(bar_.GetCustomizedButton(), 0);
  EXPECT_EQ(host_.commands.back(), DWORD(ID_WKTB_SELECT)) << "selecting tells the owner";
}

// Each command runs with the owner answering 1, which means the owner has dealt with it, so
// buttons and text must stay as they were.
TEST_F(Customize, EveryCommandAsksTheOwnerFirstAndItsAnswerTakesOver) {
  Make({A, B, C});
  bar_.SetButtonText(1, "Print");
  const UINT commands[] = {ID_WKTB_DELETE, ID_WKTB_OWNER, ID_WKTB_HIDETEXT, ID_WKTB_SHOWTEXT,
                           ID_WKTB_SEPARATORBEFORE, ID_WKTB_SEPARATORAFTER};
  for (UINT command : commands) {
    bar_.SelectCustomizedButton(1);
    // Cleared only after the selection, because selecting notifies the owner too and would add an
    // entry in front of the command.
    host_.commands.clear();
    host_.counts_when_asked.clear();
    host_.answers[command] = 1;
    bar_.SendMessage(WM_COMMAND, command);
    ASSERT_EQ(host_.commands, std::vector<DWORD>{command});
    EXPECT_EQ(Layout(), std::to_string(A) + " " + std::to_string(B) + " " + std::to_string(C)) << std::hex << command;
    EXPECT_EQ(std::string(bar_.GetButtonText(1)), "Print") << std::hex << command;
  }
  // Left to the bar, the deletion comes after the owner was asked.
  host_.answers.clear();
  host_.counts_when_asked.clear();
  bar_.SelectCustomizedButton(1);
  bar_.SendMessage(WM_COMMAND, ID_WKTB_DELETE);
  EXPECT_EQ(host_.counts_when_asked.front(), 3);
  EXPECT_EQ(Layout(), std::to_string(A) + " " + std::to_string(C));
}

// Texts are hidden per command id, not per position: HIDETEXT keeps the text under A's id and
// blanks the button, and SHOWTEXT brings it back from there.
TEST_F(Customize, HiddenTextsComeBackAndSeparatorsGoWhereAsked) {
  Make({A, B, C});
  bar_.SetButtonText(0, "Mine");
  bar_.SelectCustomizedButton(0);
  bar_.SendMessage(WM_COMMAND, ID_WKTB_HIDETEXT);
  EXPECT_EQ(std::string(bar_.GetButtonText(0)), "");
  EXPECT_EQ(std::string(bar_.GetHiddenText(A)), "Mine");
  bar_.SendMessage(WM_COMMAND, ID_WKTB_SHOWTEXT);
  EXPECT_EQ(std::string(bar_.GetButtonText(0)), "Mine");
  // Without a hidden text, the command's string after its newline.
  bar_.SelectCustomizedButton(0);
  bar_.SetButtonText(0, "");
  bar_.SendMessage(WM_COMMAND, ID_WKTB_HIDETEXT);  // nothing to hide
  // The stored text survives being shown again, and hiding an empty text must not overwrite it
  // with an empty one.
  EXPECT_EQ(std::string(bar_.GetHiddenText(A)), "Mine");
  bar_.SelectCustomizedButton(1);
  bar_.SendMessage(WM_COMMAND, ID_WKTB_SHOWTEXT);
  EXPECT_EQ(std::string(bar_.GetButtonText(1)), "Print") << "no newline: the whole string";

  bar_.SendMessage(WM_COMMAND, ID_WKTB_SEPARATORAFTER);
  // The selected button is 1. The separator after it went in at 2 and shifted nothing before it;
  // this one goes in at 1 and pushes the button to 2.
  bar_.SendMessage(WM_COMMAND, ID_WKTB_SEPARATORBEFORE);
  EXPECT_EQ(Layout(), std::to_string(A) + " | " + std::to_string(B) + " | " + std::to_string(C));
  EXPECT_EQ(bar_.GetCustomizedButton(), 2) << "the selection moves with its button";
}

TEST_F(Customize, TheContextMenuOffersWhatTheButtonAllows) {
  Make({A, ID_SEPARATOR, B, C});
  bar_.SetButtonText(3, "Bare");
  // Each case states the full menu for one button. Button 0 has no text to hide, nothing in front
  // of it and a separator behind it. Button 1 is a separator, so the text commands are absent
  // altogether. Button 3 is last and shows a text, which can be hidden but not shown again.
  struct Case {
    int index;
    std::map<UINT, bool> greyed;  // command -> greyed; a command not listed is absent
  } cases[] = {
      {0, {{ID_WKTB_DELETE, false}, {ID_WKTB_OWNER, false}, {ID_WKTB_HIDETEXT, true}, {ID_WKTB_SHOWTEXT, false},
           {ID_WKTB_SEPARATORBEFORE, true}, {ID_WKTB_SEPARATORAFTER, true}}},
      {1, {{ID_WKTB_DELETE, false}, {ID_WKTB_OWNER, false}, {ID_WKTB_SEPARATORBEFORE, false},
           {ID_WKTB_SEPARATORAFTER, false}}},
      {2, {{ID_WKTB_DELETE, false}, {ID_WKTB_OWNER, false}, {ID_WKTB_HIDETEXT, true}, {ID_WKTB_SHOWTEXT, false},
           {ID_WKTB_SEPARATORBEFORE, true}, {ID_WKTB_SEPARATORAFTER, false}}},
      {3, {{ID_WKTB_DELETE, false}, {ID_WKTB_OWNER, false}, {ID_WKTB_HIDETEXT, false}, {ID_WKTB_SHOWTEXT, true},
           {ID_WKTB_SEPARATORBEFORE, false}, {ID_WKTB_SEPARATORAFTER, true}}},
  };
  for (const Case& c : cases) {
    HMENU menu = bar_.BuildCustomizeMenu(c.index);
    ASSERT_NE(menu, nullptr);
    std::map<UINT, bool> got;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      UINT id = GetMenuItemID(menu, i);
      // Menu separators report id 0 and submenus -1; neither is a command.
      if (id == 0 || id == UINT(-1)) continue;
      got[id] = (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0;
    }
    // Comparing whole maps also catches a command that should not be there.
    EXPECT_EQ(got, c.greyed) << "button " << c.index;
    DestroyMenu(menu);
  }
  EXPECT_EQ(bar_.BuildCustomizeMenu(4), nullptr);
}

TEST_F(Customize, InsertDeleteAndMoveKeepTheCustomButtonsInStep) {
  Make({A, B, C});
  CColourButton first, second;
  const int r1 = Register(&first, 500), r2 = Register(&second, 501);
  ASSERT_TRUE(bar_.InsertCustomButton(1, r1, WS_CHILD | WS_VISIBLE));
  // Index 3, because the first custom button has already pushed B to 2; the second one thus lands
  // between B and C.
  ASSERT_TRUE(bar_.InsertCustomButton(3, r2, WS_CHILD | WS_VISIBLE));
  ASSERT_EQ(Layout(), "57600 [500] 57601 [501] 57602");
  TBBUTTON sep{};
  sep.iBitmap = -1;
  sep.fsStyle = TBSTYLE_SEP;
  // The steps build on each other, so their order cannot change. A move counts its target after
  // the button has been taken out: moving 2 to 4 in | 57600 [500] 57601 [501] 57602 puts [500]
  // behind [501].
  struct Step {
    UINT message;
    WPARAM w;
    LPARAM l;
    const char* layout;
  } steps[] = {
      {TB_INSERTBUTTONA, 0, reinterpret_cast<LPARAM>(&sep), "| 57600 [500] 57601 [501] 57602"},
      {TB_MOVEBUTTON, 2, 4, "| 57600 57601 [501] [500] 57602"},
      {TB_MOVEBUTTON, 4, 1, "| [500] 57600 57601 [501] 57602"},
      {TB_MOVEBUTTON, 3, 3, "| [500] 57600 57601 [501] 57602"},
      {TB_DELETEBUTTON, 2, 0, "| [500] 57601 [501] 57602"},
      {TB_DELETEBUTTON, 1, 0, "| 57601 [501] 57602"},
      {TB_DELETEBUTTON, 0, 0, "57601 [501] 57602"},
      {TB_DELETEBUTTON, 9, 0, "57601 [501] 57602"},  // refused: nothing moves
  };
  for (const Step& s : steps) {
    bar_.SendMessage(s.message, s.w, s.l);
    EXPECT_EQ(Layout(), s.layout) << std::hex << s.message << " " << s.w;
  }
  // Only the step that deleted index 1 removed this button's place; the moves must not count as
  // deletions.
  EXPECT_EQ(first.deleted_places, 1);
  EXPECT_EQ(bar_.FindCustomButton(501), 1);
  EXPECT_EQ(bar_.FindCustomButton(500), -1);
  // The windows went with their places.
  CRect place, window;
  bar_.GetItemRect(1, &place);
  second.wnd.GetWindowRect(&window);
  // Converts just the top left corner, which is all that is compared; right and bottom stay in
  // screen coordinates.
  bar_.ScreenToClient(reinterpret_cast<LPPOINT>(&window.left));
  EXPECT_EQ(window.left, place.left);
  EXPECT_EQ(window.top, place.top + 2);
}

TEST_F(Customize, DeletingAtEitherEndLeavesNoStraySeparatorButKeepsAHostingPlace) {
  Make({A, ID_SEPARATOR, B, ID_SEPARATOR, C});
  // Once C is gone, the separator before it would be left at the end, so it goes too. Deleting A
  // next does the same at the front.
  bar_.SendMessage(TB_DELETEBUTTON, 4);
  EXPECT_EQ(Layout(), "57600 | 57601");
  bar_.SendMessage(TB_DELETEBUTTON, 0);
  EXPECT_EQ(Layout(), "57601");

  CColourButton hosted;
  const int reg = Register(&hosted, 600);
  TBBUTTON sep{}, plain{};
  sep.iBitmap = -1;
  sep.fsStyle = TBSTYLE_SEP;
  plain.idCommand = int(A);
  plain.fsState = TBSTATE_ENABLED;
  // The place is itself an item with the separator style, so only the window it hosts sets it
  // apart from a stray one.
  ASSERT_TRUE(bar_.InsertCustomButton(0, reg, WS_CHILD | WS_VISIBLE));
  bar_.SendMessage(TB_DELETEBUTTON, 1);
  EXPECT_EQ(Layout(), "[600]") << "a place hosting a window is no stray separator";
  // A separator that becomes first when the first button goes, goes with it.
  bar_.SendMessage(TB_INSERTBUTTONA, 1, reinterpret_cast<LPARAM>(&sep));
  bar_.SendMessage(TB_INSERTBUTTONA, 2, reinterpret_cast<LPARAM>(&plain));
  bar_.SendMessage(TB_DELETEBUTTON, 0);
  EXPECT_EQ(Layout(), "57600");
}

TEST_F(Customize, ACustomButtonOutsideItsModesShowsTheSubstituteAndHidesItsWindow) {
  Make({A, B});
  CColourButton vertical_only, anywhere;
  const int r1 = Register(&vertical_only, 700, WK_CBM_DOCKED_VERT);
  // Despite the variable's name this one is registered for horizontal docking only. On a docked
  // bar just one of the two shows its window, while a normal button stands in for the other.
  const int r2 = Register(&anywhere, 701, WK_CBM_DOCKED_HORZ);
  ASSERT_TRUE(bar_.InsertCustomButton(1, r1, WS_CHILD | WS_VISIBLE));
  ASSERT_TRUE(bar_.InsertCustomButton(3, r2, WS_CHILD | WS_VISIBLE));
  TBBUTTON b{};
  // Index 1 is the vertical button on a horizontal bar, so a button that can be pressed stands
  // there; index 3 is the real place of the other.
  bar_.SendMessage(TB_GETBUTTON, 1, reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(b.idCommand, 700) << "pressing the substitute sends the window's id";
  EXPECT_FALSE(b.fsStyle & TBSTYLE_SEP);
  EXPECT_TRUE(b.fsStyle & TBSTYLE_AUTOSIZE);
  EXPECT_EQ(b.iBitmap, 2);
  EXPECT_FALSE(vertical_only.wnd.GetStyle() & WS_VISIBLE);

  bar_.SendMessage(TB_GETBUTTON, 3, reinterpret_cast<LPARAM>(&b));
  EXPECT_TRUE(b.fsStyle & TBSTYLE_SEP);
  EXPECT_EQ(b.iBitmap, 60) << "the place is as wide as the descriptor asks";
  EXPECT_TRUE(anywhere.wnd.GetStyle() & WS_VISIBLE);

  // What a user sees: the green window in its place, nothing green where the substitute stands.
  bar_.SetButtonText(0, "Send");
  bar_.SetButtonText(2, "Print");
  // The new texts can change the button widths, so the windows are placed afresh. Painting has to
  // be finished before the pixels are read.
  bar_.PlaceCustomButtons();
  ::UpdateWindow(host_.m_hWnd);
  vx::user::PumpPendingMessages();
  CRect shown, substitute;
  bar_.GetItemRect(3, &shown);
  bar_.GetItemRect(1, &substitute);
  EXPECT_EQ(SurfacePixel(host_.m_hWnd, shown.CenterPoint().x, shown.CenterPoint().y), RGB(0, 160, 0));
  EXPECT_NE(SurfacePixel(host_.m_hWnd, substitute.CenterPoint().x, substitute.CenterPoint().y), RGB(0, 160, 0));
  SaveArtefact(host_.m_hWnd, "toolbar-custom-buttons.png");

  // Docked at the left edge the roles turn round.
  bar_.m_dwStyle = (bar_.m_dwStyle & ~CBRS_ALIGN_ANY) | CBRS_ALIGN_LEFT;
  // The style was written straight into the member, which moves nothing by itself; this call makes
  // the custom buttons follow the new docking side.
  bar_.PlaceCustomButtons();
  EXPECT_TRUE(vertical_only.wnd.GetStyle() & WS_VISIBLE);
  EXPECT_FALSE(anywhere.wnd.GetStyle() & WS_VISIBLE);
}

TEST_F(Customize, InsertingACustomButtonChecksItsIndexAndRegistration) {
  Make({A});
  CColourButton button;
  const int reg = Register(&button, 800);
  // With one button on the bar, 0 and 1 are the valid places, the latter meaning the end. The
  // third call uses a number that Register did not return here.
  EXPECT_FALSE(bar_.InsertCustomButton(-1, reg, WS_CHILD));
  EXPECT_FALSE(bar_.InsertCustomButton(2, reg, WS_CHILD));
  EXPECT_FALSE(bar_.InsertCustomButton(0, reg + 1, WS_CHILD));
  EXPECT_EQ(Layout(), "57600");
  // An object whose window is already made, and which cannot copy itself, is refused without a
  // trace on the bar.
  ASSERT_TRUE(bar_.InsertCustomButton(1, reg, WS_CHILD | WS_VISIBLE));
  EXPECT_FALSE(bar_.InsertCustomButton(0, reg, WS_CHILD | WS_VISIBLE));
  EXPECT_EQ(Layout(), "57600 [800]");
}

}  // namespace

namespace {

using vx::frames::test::BarFixture;
using ReflectedNotifications = BarFixture;

TEST_F(ReflectedNotifications, TheCustomiseDialogGetsTheCommandListAndMayChangeTheBar) {
  Make({ID_TEST_SEND});
  GiveCommandList();
  // Plays the control's part: fills in the notification, sends it to the host window and returns
  // the answer with the structure as the receiver left it. pszText points to the caller's buffer,
  // so the text is checked there.
  auto ask = [&](UINT code, int item, char* text, int size) {
    NMTOOLBARA n{};
    n.hdr = {bar_.m_hWnd, 100, code};
    n.iItem = item;
    n.pszText = text;
    n.cchText = size;
    LRESULT answer = host_.SendMessage(WM_NOTIFY, 100, reinterpret_cast<LPARAM>(&n));
    return std::make_pair(answer, n);
  };
  // Starts with a known text, so a handler that writes nothing is noticed.
  char text[64] = "untouched";
  auto [first, info] = ask(UINT(TBN_GETBUTTONINFOA), 0, text, sizeof text);
  EXPECT_EQ(first, TRUE);
  EXPECT_EQ(info.tbButton.idCommand, int(ID_TEST_SEND));
  EXPECT_EQ(info.tbButton.iBitmap, 0);
  EXPECT_EQ(info.tbButton.fsState, TBSTATE_ENABLED);
  EXPECT_STREQ(text, "Send") << "the part after the newline";
  std::tie(first, info) = ask(UINT(TBN_GETBUTTONINFOA), 1, text, sizeof text);
  EXPECT_STREQ(text, "???") << "a string without a newline";
  // Room for two characters and the terminator.
  char tiny[3] = "xx";
  ask(UINT(TBN_GETBUTTONINFOA), 0, tiny, sizeof tiny);
  EXPECT_STREQ(tiny, "Se") << "cut to the buffer";
  EXPECT_EQ(ask(UINT(TBN_GETBUTTONINFOA), 3, text, sizeof text).first, FALSE) << "beyond the list";
  EXPECT_EQ(ask(UINT(TBN_QUERYINSERT), 0, nullptr, 0).first, TRUE);
  EXPECT_EQ(ask(UINT(TBN_QUERYDELETE), 0, nullptr, 0).first, TRUE);
}

TEST_F(ReflectedNotifications, InCustomisationModeClicksSelectAndDoNotPress) {
  Make({ID_TEST_SEND, ID_TEST_PRINT});
  GiveCommandList();
  bar_.SetCustomizable(TRUE, TRUE);
  bar_.SetCustomizeMode(TRUE);
  CRect r;
  bar_.GetItemRect(1, &r);
  const LPARAM at = MAKELPARAM(r.CenterPoint().x, r.CenterPoint().y);
  // The click lands on the second button. It must change the selection without reaching the
  // control as a press, which would set the pressed bit.
  bar_.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
  EXPECT_EQ(bar_.GetCustomizedButton(), 1);
  EXPECT_FALSE(bar_.SendMessage(TB_GETSTATE, ID_TEST_PRINT) & TBSTATE_PRESSED);
  bar_.SendMessage(WM_LBUTTONUP, 0, at);
  bar_.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(590, 5));
  EXPECT_EQ(bar_.GetCustomizedButton(), -1) << "a click beside the buttons clears the selection";
  // The bar takes no drop of its own while customising.
  SHBDropTargetAction action{};
  // A zero answer to both messages means the bar refuses the drop in this mode.
  EXPECT_EQ(bar_.SendMessage(WM_SHB_DRAGENTER, 0, reinterpret_cast<LPARAM>(&action)), 0);
  EXPECT_EQ(bar_.SendMessage(WM_SHB_DROP, 0, reinterpret_cast<LPARAM>(&action)), 0);
}

}  // namespace
