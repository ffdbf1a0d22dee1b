// The send wizard's recipients step and the edit recipient dialog: what may be added or left
// with, the list's bookkeeping when rows go, the final recipients the submission reads, the phone
// book reached through the address book (read back by khard), and pictures of both windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/ClientUtilities.h"
#include "client/records/WabPhoneBook.h"
#include "client/sending/EditRecipientDialog.h"
#include "client/sending/SelectCoverPagePropPage.h"
#include "client/sending/SelectRecipientsPropPage.h"
#include "client/sending/tests/WizardPagesSupport.h"
#include "platform/registry/registry.h"
#include "platform/user/user.h"
#include "platform/wab/provision.h"

namespace vx::client::testing {
namespace {

// The page's own control ids, usable with GetDlgItem on the page window only. The edit dialog
// numbers its fields differently: 1075 is its name and 1074 its fax number.
constexpr int kName = 1014, kCompany = 1015, kFax = 1016, kList = 1020;
constexpr int kRemoveLink = 1185, kAddPhoneBookLink = 1184, kEditLink = 1181, kAddLink = 1182,
              kLookUpLink = 1180, kAddAnotherLink = 1183;
constexpr int kPickerList = 1083, kPickerAdd = 1084;
constexpr int kEditCheck = 1073;
constexpr const char kAnnUid[] = "7d5e1c4e-0001-4000-8000-000000000001";

// Joins the fields with bars and skips none, so a contact with nothing in it reads "||" and one
// with only a number reads "||+49 1".
std::string Describe(const Contact& c) {
  return std::string(c.GetName().GetString()) + "|" + c.GetCompany().GetString() + "|" + c.GetFaxNumber().GetString();
}

// Every final recipient the submission would read, in order.
std::vector<std::string> Recipients(const SelectRecipientsPropPage& page) {
  // The result depends on when it is asked for. Until the page has been left through Next, the
  // count is 1 and the contact is what the fields hold, even with rows in the list; afterwards the
  // listed rows are read. An untouched page therefore gives one "||" and not an empty vector.
  std::vector<std::string> all;
  for (int i = 0; i < page.GetRecipientCount(); ++i) {
    Contact c;
    page.GetRecipient(c, i);
    all.push_back(Describe(c));
  }
  return all;
}

// IsWindowVisible also needs the parents to be visible, so ask while the page is the one the sheet
// shows.
bool Visible(HWND page, int id) { return ::IsWindowVisible(::GetDlgItem(page, id)) != FALSE; }

// Sets the texts directly and sends no keys, so the fax field's key filter is not run and blanks
// arrive as given.
void Type(HWND page, const char* name, const char* company, const char* fax) {
  ::SetDlgItemTextA(page, kName, name);
  ::SetDlgItemTextA(page, kCompany, company);
  ::SetDlgItemTextA(page, kFax, fax);
}

// The page is a member and outlives the sheet, so a case can read the final recipients after Run
// has returned. Cases that loop over a table make their own page for each row, as the list and
// fields would otherwise carry over.
class RecipientsStep : public WizardPagesFixture {
 protected:
  // The recipients page and the cover page step after it, `body` on the recipients page.
  void Run(const std::function<void(HWND sheet, HWND page)>& body) {
    // Next needs a page to go to: a case tells leaving from staying by comparing the window
    // PressNext returns with the recipients page.
    SelectCoverPagePropPage cover;
    // The page's window handle is read inside the callback because the window exists only while
    // the sheet runs.
    RunInSheet({&page_, &cover}, [&](HWND sheet) { body(sheet, page_.m_hWnd); });
  }
  // The address book with Ann, whose card is found by the picker.
  void InstallAnn() {
    InstallAddressBook();
    // A failed ASSERT in a helper returns from that helper only, so the failure has to be looked
    // for here before a card is written.
    ASSERT_FALSE(HasFatalFailure());
    WriteCard("ann.vcf", kAnnUid, "Ann Lee", "+49 30 1111", "Acme");
  }
  // Picks the picker's first entry once and confirms.
  void AnswerPickerWithFirstEntry() {
    // The handler stays in place until another is assigned, so it answers each opening of the
    // picker; a case that goes on to the edit dialog must replace it first.
    onModal = [](HWND dlg) {
      // A dialog with another caption is cancelled, as the picker's control ids would mean nothing
      // in it.
      if (WindowText(dlg) != "Select Recipients") return IDCANCEL;
      SelectRows(dlg, kPickerList, {0});
      Press(dlg, kPickerAdd);
      return IDOK;
    };
  }
  // Built together with the fixture, before the body of a case runs. Whatever must be arranged
  // before a page is constructed cannot be done in a case of this class.
  SelectRecipientsPropPage page_;
};

// A refused case leaves rows null, which is fine because it is read only when message is 0; a
// refusal expects an empty list instead.
struct FieldCase {
  const char* what;
  int link;  // pressed link; 0: the sheet's Next
  const char *name, *fax;
  UINT message;     // 0: accepted
  int focus;        // the field that has the focus after a refusal
  const char* rows;  // the list's names after an accepted add, "*" after the selected one
};

// A number without a name is enough for the list, while the phone book wants both. "*|" is one row
// with an empty name: the star marks it selected and the bar ends it.
TEST_F(RecipientsStep, TypedFieldsAreCheckedWithBlanksCountingAsEmpty) {
  InstallAddressBook();  // saving to the phone book needs one
  const FieldCase cases[] = {
      {"name without fax number", kAddAnotherLink, "Ann", "", 57386, kFax, nullptr},
      {"blank fax number", kAddAnotherLink, "Ann", "   ", 57386, kFax, nullptr},
      {"fax number without name", kAddAnotherLink, "", "+49 1", 0, 0, "*|"},
      {"blank name, emptied as the field it was typed in is left", kAddAnotherLink, "  ", "+49 2", 0, 0, "*|"},
      {"saving: nothing typed", kAddPhoneBookLink, "", "", 57384, kName, nullptr},
      {"saving: blank name", kAddPhoneBookLink, "   ", "+49 3", 57385, kName, nullptr},
      {"saving: no fax number", kAddPhoneBookLink, "Bo", " ", 57386, kFax, nullptr},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The recorded boxes pile up over the table, and the count of one below holds only if each row
    // starts from none.
    boxes_.clear();
    SelectRecipientsPropPage page;
    SelectCoverPagePropPage cover;
    RunInSheet({&page, &cover}, [&](HWND) {
      HWND p = page.m_hWnd;
      Type(p, c.name, "", c.fax);
      Press(p, c.link);
      PumpMessages();
      if (c.message) {
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].caption, Text(57383));
        EXPECT_EQ(boxes_[0].text, Text(c.message));
        // The focus goes to the field that has to be filled in, which for a blank name is the name
        // field although a number was typed.
        EXPECT_EQ(::GetDlgCtrlID(::GetFocus()), c.focus);
        EXPECT_EQ(ListRows(p, kList), "");
      } else {
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
        EXPECT_EQ(ListRows(p, kList), c.rows);
        char fax[64] = {};
        ::GetDlgItemTextA(p, kFax, fax, sizeof fax);
        EXPECT_STREQ(fax, "") << "the fields are emptied for the next one";
        EXPECT_TRUE(Visible(p, kList));
        EXPECT_TRUE(Visible(p, kAddLink));
        EXPECT_FALSE(Visible(p, kAddAnotherLink));
      }
    });
    // Not left yet: the typed recipient, as it stands in the fields. The step opens with the
    // keys in the name field, which drops the blanks around its text as the link takes them.
    const std::string name = std::string(c.name).find_first_not_of(' ') == std::string::npos ? "" : c.name;
    // A refusal leaves the fields alone apart from the blank name: "   " with "+49 3" gives "||+49
    // 3", while a blank fax number keeps its blanks, "Ann||   ". An accepted add has emptied the
    // fields, hence "||".
    const std::string typed = c.message ? name + "||" + c.fax : "||";
    EXPECT_EQ(Recipients(page), std::vector<std::string>{typed});
  }
  EXPECT_EQ(Oracle(), std::vector<std::string>{}) << "no refused entry reached the phone book";
}

TEST_F(RecipientsStep, LeavingWithNothingTypedOrListedStaysWithTheFaxNumberMessage) {
  Run([&](HWND sheet, HWND p) {
    EXPECT_EQ(PressNext(sheet), p);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(57386)});
    EXPECT_EQ(::GetDlgCtrlID(::GetFocus()), kFax);
    // The count is 1 with nothing typed or listed, so it does not show that there is somebody to
    // send to; the check on leaving does.
    EXPECT_EQ(page_.GetRecipientCount(), 1);
  });
}

TEST_F(RecipientsStep, AnEmptyListLeavesWithTheTypedRecipientAlone) {
  Run([&](HWND sheet, HWND p) {
    Type(p, "Bo Tan", "Tan & Co", "+49 30 2222");
    EXPECT_NE(PressNext(sheet), p);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  });
  EXPECT_EQ(page_.GetRecipientCount(), 1);
  EXPECT_EQ(Recipients(page_), std::vector<std::string>{"Bo Tan|Tan & Co|+49 30 2222"});
  Contact past;
  // Filled beforehand so that a call which left the contact untouched would show up as "x||".
  past.SetName("x");
  page_.GetRecipient(past, 1);
  EXPECT_EQ(Describe(past), "||") << "an index past the end gives an empty contact";
}

// Rows 0 and 2 are chosen because the indices shift as rows go: taking out A first makes index 2
// point at D, and a removal that ignored this would leave B and C.
TEST_F(RecipientsStep, RemovingRowsZeroAndTwoOfFourKeepsTheOthersInOrder) {
  page_.SetRecipients({Person("A", "a", "1"), Person("B", "b", "2"), Person("C", "c", "3"), Person("D", "d", "4")});
  Run([&](HWND sheet, HWND p) {
    EXPECT_TRUE(Visible(p, kList)) << "preloaded recipients open the list layout";
    EXPECT_EQ(ListRows(p, kList), "A|B|C|D|");
    SelectRows(p, kList, {0, 2});
    EXPECT_FALSE(Enabled(p, kEditLink)) << "edit is for one row";
    EXPECT_TRUE(Enabled(p, kRemoveLink));

    // A queued answer serves one box. Once the queue is used up, the next box is answered Yes,
    // which the second press below relies on.
    boxAnswers_ = {IDCANCEL};  // No: nothing goes, the selection moves to the first row
    Press(p, kRemoveLink);
    EXPECT_EQ(ListRows(p, kList), "A*|B|C|D|");
    SelectRows(p, kList, {0, 2});
    Press(p, kRemoveLink);  // Yes
    EXPECT_EQ(boxes_.back().text, Text(32930));
    EXPECT_EQ(boxes_.back().caption, Text(32931));
    EXPECT_EQ(ListRows(p, kList), "B*|D|") << "re-listed, the row of the first removed one selected";
    EXPECT_TRUE(Enabled(p, kEditLink));

    EXPECT_NE(PressNext(sheet), p);
  });
  // Read after Next, so these are the list's rows and no longer the contents of the fields.
  EXPECT_EQ(Recipients(page_), (std::vector<std::string>{"B|b|2", "D|d|4"}));
}

// Dark pixels of a rectangle of the window as it is painted.
int DarkPixels(HWND window, const RECT& r) {
  // The pixels are read in the window's client coordinates, so the rectangle must be in them too,
  // as RectInPage returns it.
  HDC dc = GetDC(window);
  int dark = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      // The three channels add up to 765 for white. Below 300 counts as dark: a grey of 99 gives
      // 297 and counts, a grey of 128 gives 384 and does not.
      dark += GetRValue(c) + GetGValue(c) + GetBValue(c) < 300;
    }
  ReleaseDC(window, dc);
  return dark;
}

RECT RectInPage(HWND page, int id) {
  RECT r;
  GetWindowRect(GetDlgItem(page, id), &r);
  // GetWindowRect answers in screen coordinates. The null source window stands for the screen, and
  // the 2 converts both corners of the rectangle as two points.
  MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The page lets the wizard's own painting show through it, so the line of the single-recipient
// layout must be painted over when the list takes its place, not left under the list's label.
TEST_F(RecipientsStep, TheListLayoutLeavesNothingOfTheSingleRecipientLine) {
  constexpr int kSingleLine = 1201, kListLabel = 1071;
  Run([&](HWND, HWND p) {
    // Measured while the single layout is up, and kept for the check after the list has taken
    // over.
    const RECT line = RectInPage(p, kSingleLine);
    PumpMessages();
    // Shows first that the rectangle really holds the line; without this, finding no dark pixels
    // later would prove nothing.
    EXPECT_GT(DarkPixels(p, line), 0) << "the single layout's line is not shown";
    Type(p, "Ann", "", "+49 1");
    Press(p, kAddAnotherLink);
    PumpMessages();
    ASSERT_TRUE(Visible(p, kList));
    // The part of the line beside the list's label, where nothing is drawn in the list layout.
    const RECT beside = {RectInPage(p, kListLabel).right, line.top, line.right, line.bottom};
    EXPECT_EQ(DarkPixels(p, beside), 0) << "the single layout's line is still painted";
  });
}

TEST_F(RecipientsStep, TextLeftInTheFieldsIsAskedAboutWhenListedRecipientsLeave) {
  page_.SetRecipients({Person("A", "a", "1")});
  Run([&](HWND sheet, HWND p) {
    Type(p, "Forgotten", "", "+49 9");
    // Only the first question gets No. The second Next finds the queue empty and so gets Yes.
    boxAnswers_ = {IDCANCEL};
    EXPECT_EQ(PressNext(sheet), p) << "No keeps the page";
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(57378)});
    EXPECT_NE(PressNext(sheet), p) << "Yes leaves without the typed one";
    char name[64] = {};
    ::GetDlgItemTextA(p, kName, name, sizeof name);
    EXPECT_STREQ(name, "");
  });
  // Yes drops the typed recipient: it is neither added to the list nor sent along with it.
  EXPECT_EQ(Recipients(page_), std::vector<std::string>{"A|a|1"});
}

// Picking does not look for duplicates. The edit dialog's check box serves as the sign that a
// picked row still knows its phone book entry.
TEST_F(RecipientsStep, AContactPickedTwiceIsListedTwiceWithItsStoreIdentifiers) {
  InstallAnn();
  AnswerPickerWithFirstEntry();
  bool checkShown = false;
  Run([&](HWND sheet, HWND p) {
    EXPECT_TRUE(Enabled(p, kLookUpLink));
    Press(p, kLookUpLink);
    Press(p, kLookUpLink);
    EXPECT_EQ(ListRows(p, kList), "Ann Lee|Ann Lee*|");
    // Takes over from the picker's handler before the edit link opens its dialog. The box's state
    // is noted here because the window is gone once the sheet has run.
    onModal = [&](HWND dlg) {
      checkShown = ::IsWindowVisible(::GetDlgItem(dlg, kEditCheck)) != FALSE;
      // Cancelling leaves the row as picked, so both recipients below still match the card.
      return IDCANCEL;
    };
    Press(p, kEditLink);
    EXPECT_NE(PressNext(sheet), p);
  });
  EXPECT_TRUE(checkShown) << "a phone book entry offers to change the entry too";
  EXPECT_EQ(Recipients(page_), (std::vector<std::string>{"Ann Lee|Acme|+49 30 1111", "Ann Lee|Acme|+49 30 1111"}));
}

TEST_F(RecipientsStep, ARecipientSavedToThePhoneBookReachesItsCardsAndTheList) {
  InstallAddressBook();
  Run([&](HWND, HWND p) {
    Type(p, "Cy Moss", "Moss Ltd", "+49 30 3333");
    Press(p, kAddPhoneBookLink);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(57423)});
    EXPECT_FALSE(Enabled(p, kAddPhoneBookLink)) << "saved once";
    Press(p, kAddAnotherLink);
    EXPECT_EQ(ListRows(p, kList), "Cy Moss*|");
  });
  // The strings read back hold the kind, name and number but not the company, so this does not
  // check that "Moss Ltd" was stored.
  EXPECT_EQ(Oracle(), std::vector<std::string>{"card|individual|Cy Moss|+49 30 3333"});
  // The default is the empty string, so a match shows that saving wrote the phone book's name to
  // the profile.
  EXPECT_EQ(std::string(app_.GetProfileString("PhoneBook", "DefaultPhoneBookName", "").GetString()), Text(57348));
}

// No page exists before the case starts: the stores are looked for when the first one is made.
class NoPhoneBook : public WizardPagesFixture {};

TEST_F(NoPhoneBook, LookUpAndSavingAreOffThenRefused) {
  // Both keys must go before the page below is constructed, since that is when the stores are
  // looked for.
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, vx::wab::kProgramIconKey);
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, vx::wab::kDllPathKey);
  SelectRecipientsPropPage page;
  SelectCoverPagePropPage cover;
  RunInSheet({&page, &cover}, [&](HWND) {
    HWND p = page.m_hWnd;
    EXPECT_FALSE(Enabled(p, kLookUpLink));
    EXPECT_FALSE(Enabled(p, kAddPhoneBookLink));
    // The press reaches the handler although the link is disabled, so the handler's own refusal is
    // tested as well; the two presses give the two equal boxes.
    Press(p, kLookUpLink);
    Type(p, "Cy", "", "1");
    Press(p, kAddPhoneBookLink);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(57399), Text(57399)}));
  });
}

// An edit always changes the fax's recipient; the phone book changes only when the box asks and
// the entry is in it.
struct EditCase {
  const char* what;
  bool fromPhoneBook;
  bool tick;
  const char* card;  // Ann's card afterwards
};

// The recipient ends as Ann Lee-Ray with +49 30 9999 in all three rows. The card follows in the
// third only, where the row came from the phone book and the box is ticked.
TEST_F(RecipientsStep, AnEditedRowAlwaysChangesAndThePhoneBookOnlyWhenAsked) {
  const EditCase cases[] = {
      {"typed recipient", false, false, "card|individual|Ann Lee|+49 30 1111"},
      {"phone book entry, box clear", true, false, "card|individual|Ann Lee|+49 30 1111"},
      {"phone book entry, box ticked", true, true, "card|individual|Ann Lee-Ray|+49 30 9999"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.what);
    InstallAnn();
    // Taken after the card is written, so the comparison at the end sees only what the edit did.
    const auto before = Snapshot();
    SelectRecipientsPropPage page;
    SelectCoverPagePropPage cover;
    if (c.fromPhoneBook)
      AnswerPickerWithFirstEntry();
    else
      page.SetRecipients({Person("Ann Lee", "Acme", "+49 30 1111")});
    bool checkVisible = false;
    RunInSheet({&page, &cover}, [&](HWND sheet) {
      HWND p = page.m_hWnd;
      // The picker must have answered before onModal is replaced below, or the edit handler would
      // be run on the picker.
      if (c.fromPhoneBook) Press(p, kLookUpLink);
      SelectRows(p, kList, {0});
      onModal = [&](HWND dlg) {
        EXPECT_EQ(WindowText(dlg), Text(57387));
        checkVisible = ::IsWindowVisible(::GetDlgItem(dlg, kEditCheck)) != FALSE;
        ::SetDlgItemTextA(dlg, 1075, "Ann Lee-Ray");
        ::SetDlgItemTextA(dlg, 1074, "+49 30 9999");
        if (c.tick) ::CheckDlgButton(dlg, kEditCheck, BST_CHECKED);
        return IDOK;
      };
      Press(p, kEditLink);
      EXPECT_EQ(ListRows(p, kList), "Ann Lee-Ray*|");
      EXPECT_NE(PressNext(sheet), p);
    });
    EXPECT_EQ(checkVisible, c.fromPhoneBook);
    // The company was not touched in the dialog, so Acme has to survive the edit.
    EXPECT_EQ(Recipients(page), std::vector<std::string>{"Ann Lee-Ray|Acme|+49 30 9999"});
    const std::vector<std::string> cards = Oracle();
    EXPECT_EQ(cards, std::vector<std::string>{c.card});
    if (!c.tick) EXPECT_EQ(Snapshot(), before) << "the phone book was not touched";
  }
}

TEST_F(RecipientsStep, LinkStatesFollowTheSelectionAndTheMenuOffersTheSame) {
  page_.SetRecipients({Person("A", "", "1"), Person("B", "", "2")});
  struct Row {
    std::initializer_list<int> rows;
    bool edit, remove;
  };
  Run([&](HWND, HWND p) {
    // Edit needs exactly one selected row and remove at least one: none gives off and off, one
    // gives on and on, two give off and on.
    for (const Row& r : {Row{{}, false, false}, Row{{1}, true, true}, Row{{0, 1}, false, true}}) {
      SCOPED_TRACE(r.rows.size());
      SelectRows(p, kList, r.rows);
      EXPECT_EQ(Enabled(p, kEditLink), r.edit);
      EXPECT_EQ(Enabled(p, kRemoveLink), r.remove);
      bool editOn = false, removeOn = false;
      // The menu's states are read while it is open. Returning 0 chooses nothing, so the list
      // stays as it is for the next round.
      onMenu = [&](const vx::user::ModalRequest& m) {
        // GetMenuState returns all bits set for an id the menu does not have, so a missing command
        // counts as off here.
        editOn = !(::GetMenuState(m.menu, 45224, MF_BYCOMMAND) & MF_GRAYED);
        removeOn = !(::GetMenuState(m.menu, 45225, MF_BYCOMMAND) & MF_GRAYED);
        return 0;
      };
      ::SendMessageA(p, WM_CONTEXTMENU, WPARAM(::GetDlgItem(p, kList)), MAKELPARAM(100, 100));
      EXPECT_EQ(editOn, r.edit);
      EXPECT_EQ(removeOn, r.remove);
    }
    onMenu = [](const vx::user::ModalRequest&) { return 45225; };  // the menu's remove
    SelectRows(p, kList, {0});
    ::SendMessageA(p, WM_CONTEXTMENU, WPARAM(::GetDlgItem(p, kList)), MAKELPARAM(100, 100));
    PumpMessages();
    EXPECT_EQ(ListRows(p, kList), "B*|");
  });
}

// The a, x and semicolon are dropped, while the plus key, digits, blank, brackets and hyphen pass:
// "a", plus, "4x9 (30)-1;" becomes "+49 (30)-1".
TEST_F(RecipientsStep, TheFaxFieldTakesOnlyNumberKeys) {
  Run([&](HWND, HWND p) {
    ::SetFocus(::GetDlgItem(p, kFax));
    vx::user::InjectText("a");
    vx::user::InjectKeyPress(VK_ADD);
    vx::user::InjectText("4x9 (30)-1;");
    // The sheet's loop runs the keys through the pages' filters.
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // A message the filter has taken must not be dispatched as well, or the refused character
      // would still reach the field.
      if (::CallMsgFilterA(&msg, MSGF_DIALOGBOX)) continue;
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
    char fax[64] = {};
    ::GetDlgItemTextA(p, kFax, fax, sizeof fax);
    EXPECT_STREQ(fax, "+49 (30)-1");
  });
}

TEST_F(RecipientsStep, AChangedJobUsesItsOwnLayout) {
  // The template has to be chosen before Run, because the page's window is created from it.
  page_.UseTemplate(kSelectRecipientsEditTemplate);
  page_.SetRecipients({Person("Ann Lee", "Acme", "+49 30 1111")});
  Run([&](HWND sheet, HWND p) {
    char heading[128] = {};
    ::GetDlgItemTextA(p, 1202, heading, sizeof heading);
    EXPECT_STREQ(heading, "Who receives this queued fax?");
    EXPECT_EQ(ListRows(p, kList), "Ann Lee|");
    EXPECT_NE(PressNext(sheet), p);
  });
  EXPECT_EQ(Recipients(page_), std::vector<std::string>{"Ann Lee|Acme|+49 30 1111"});
}

TEST_F(RecipientsStep, Pictures) {
  page_.SetRecipients({Person("Ann Lee", "Acme", "+49 30 1111"), Person("Bo Tan", "Tan & Co", "+49 30 2222")});
  Run([&](HWND sheet, HWND p) {
    SelectRows(p, kList, {1});
    SaveWindowArtefact(sheet, "recipients_page_133.png");
    EXPECT_GT(DarkPixelsOver(sheet, ::GetDlgItem(p, kList)), 100) << "the rows are drawn";
  });
  // The developer's menu case: the list's menu opens by itself over the list.
  SelectRecipientsPropPage test;
  // Mode and test case are set before the sheet creates the page, which then shows the sample row
  // and starts the timer.
  test.SetTestMode(true);
  test.SetTestCase(1133);
  test.SetMode(kRecipientsTestLayout);
  SelectCoverPagePropPage cover;
  HWND sheetWindow = nullptr;
  // Installed before the sheet runs, as the menu opens by itself. It uses sheetWindow, which the
  // sheet's callback fills in before it starts pumping messages.
  onMenu = [&](const vx::user::ModalRequest& m) {
    RECT list;
    ::GetWindowRect(::GetDlgItem(test.m_hWnd, kList), &list);
    // Both are screen coordinates: the rectangle from GetWindowRect and the point where the menu
    // opens.
    EXPECT_TRUE(::PtInRect(&list, m.where));
    SaveWindowArtefact(sheetWindow, "recipients_page_1133.png");
    EXPECT_NE(m.window, nullptr);
    if (m.window) SaveWindowArtefact(m.window, "recipients_menu_1133.png");
    return 0;
  };
  RunInSheet({&test, &cover}, [&](HWND sheet) {
    sheetWindow = sheet;
    EXPECT_TRUE(Enabled(test.m_hWnd, kEditLink)) << "the test layout offers every link";
    EXPECT_EQ(ListRows(test.m_hWnd, kList), Text(57410) + "|") << "with a sample row";
    const DWORD start = ::GetTickCount();
    // Pumping lets the timer fire. The loop ends with the first menu or after 5 seconds, so a menu
    // that never opens fails the count below instead of hanging; the unsigned difference also
    // holds when the tick count wraps.
    while (menus_.empty() && ::GetTickCount() - start < 5000) {
      PumpMessages();
      ::Sleep(20);
    }
    EXPECT_EQ(menus_.size(), 1u) << "the timer opened the menu";
  });

  EditRecipientDialog dialog;
  dialog.SetName("Ann Lee");
  dialog.SetCompany("Acme");
  dialog.SetFaxNumber("+49 30 1111");
  dialog.SetCaption(Text(57387).c_str());
  onModal = [&](HWND dlg) {
    SaveWindowArtefact(dlg, "edit_recipient_138.png");
    return IDCANCEL;
  };
  dialog.DoModal();
}

// ---- the edit recipient dialog on its own ---------------------------------------------------------

class EditRecipient : public WizardPagesFixture {};

// A message of 0 does not mean accepted here, unlike in FieldCase; closes says that. The row with
// 33 digits is refused with 0, so its box is counted but its text is not compared.
struct DialogCase {
  const char* what;
  int showCheck;
  const char *name, *fax;
  bool tick;
  bool closes;
  UINT message;  // the refusal's text, formatted with 1
  int check;     // checkValue after OK
  bool changed;
};

TEST_F(EditRecipient, OkChecksTheFieldsAndReportsWhatChanged) {
  const DialogCase cases[] = {
      {"unchanged", 1, "Ann", "+49 1", false, true, 0, 0, false},
      {"fax number changed, box ticked", 1, "Ann", "+49 2", true, true, 0, 1, true},
      {"box hidden", 0, "Ann", "+49 1", true, true, 0, 0, false},
      {"empty fax number", 1, "Ann", "", false, false, 32805, 0, false},
      {"empty name", 1, "", "+49 1", false, false, 32805, 0, false},
      {"fax number of 33", 1, "Ann", "123456789012345678901234567890123", false, false, 0, 0, false},
  };
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    EditRecipientDialog dialog;
    dialog.SetName("Ann");
    dialog.SetCompany("Acme");
    dialog.SetFaxNumber("+49 1");
    dialog.SetShowCheck(c.showCheck);
    int rounds = 0;
    bool checkVisible = true;
    onModal = [&](HWND dlg) {
      // The handler is called again while the dialog stays open. An accepted OK gives one round; a
      // refused one gives a second, where Cancel ends the dialog and rounds reaches 2.
      if (rounds++) return IDCANCEL;  // OK was refused
      checkVisible = ::IsWindowVisible(::GetDlgItem(dlg, kEditCheck)) != FALSE;
      ::SetDlgItemTextA(dlg, 1075, c.name);
      ::SetDlgItemTextA(dlg, 1074, c.fax);
      // A hidden box cannot be ticked by the user; a ticked hidden one must still read 0.
      if (c.tick) ::CheckDlgButton(dlg, kEditCheck, BST_CHECKED);
      return IDOK;
    };
    const INT_PTR result = dialog.DoModal();
    EXPECT_EQ(checkVisible, c.showCheck != 0);
    EXPECT_EQ(result == IDOK, c.closes);
    if (!c.closes) {
      EXPECT_EQ(rounds, 2) << "the dialog stayed open";
      ASSERT_EQ(boxes_.size(), 1u);
      if (c.message) {
        CString expected;
        // The resource text has a place for a number, so it must be formatted before it can equal
        // what the box showed.
        expected.Format(LoadResourceString(c.message), 1);
        EXPECT_EQ(boxes_[0].text, expected.GetString());
      }
      // The results below are defined for a dialog closed with OK; a refused one was cancelled.
      continue;
    }
    EXPECT_EQ(dialog.checkValue, c.check);
    // Measured against the values set before DoModal: "+49 1" to "+49 2" is a change, and ticking
    // the hidden box is none.
    EXPECT_EQ(dialog.IsChanged(), c.changed);
    EXPECT_EQ(std::string(dialog.GetFaxNumber().GetString()), c.fax);
  }
}

// The field goes from "12" to "12+", then "12+3", back to "12+" with the backspace, and ends as
// "12+45"; a, b and z leave no trace.
TEST_F(EditRecipient, TheFaxFieldSwallowsLettersAndTakesDigitsPlusAndEditingKeys) {
  EditRecipientDialog dialog;
  dialog.SetFaxNumber("12");
  std::string typed;
  int rounds = 0;
  onModal = [&](HWND dlg) {
    // The keys are only queued in the first round. Returning 0 keeps the dialog running so that it
    // works through them, and the second round reads the text while the field still exists.
    if (rounds++ == 0) {
      ::SetFocus(::GetDlgItem(dlg, 1074));
      ::SendDlgItemMessageA(dlg, 1074, EM_SETSEL, 2, 2);
      vx::user::InjectText("a");
      vx::user::InjectKeyPress(VK_ADD);
      vx::user::InjectText("b3");
      vx::user::InjectKeyPress(VK_BACK);
      vx::user::InjectText("4z5");
      return 0;  // the dialog's loop runs the keys first
    }
    char text[64] = {};
    ::GetDlgItemTextA(dlg, 1074, text, sizeof text);
    typed = text;
    return IDCANCEL;
  };
  dialog.DoModal();
  EXPECT_EQ(typed, "12+45");
}

}  // namespace
}  // namespace vx::client::testing
