// The fax list control: columns by bit, rows by job, what each row state looks like on screen,
// sorting and the header's column menu.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "client/core/JobRecord.h"
#include "client/core/VendrixFaxApp.h"
#include "client/records/FaxListBox.h"
#include "client/records/MenuAlignment.h"
#include "client/core/tests/RecordFixture.h"
#include "client/records/FaxRecordDates.h"
#include "client/records/tests/FaxListFixture.h"
#include "platform/comctl/header.h"
#include "platform/user/user.h"

namespace vx::client::testing {
namespace {

// Drives the fax list through whole user-visible cycles and reads the result back as column
// captions, cell texts, job order or pixels. A test sets the preferences it needs, creates the
// list with a direction and a column mask, inserts jobs and then compares. The list, its parent
// window and the application are shared through the fixture, so a preference or selection set
// early in a test shapes what later steps see. The colour tests also paint the window, then count
// pixels of an exact colour inside one cell. Two tests leave the list control aside, for the menu
// flags and for the list box.
class FaxList : public FaxListFixture {};

TEST_F(FaxList, ColumnsFollowTheMaskByBitRank) {
  MakeList(true, 127);
  EXPECT_EQ(Captions(),
            "Status@113|Date and Time@113|Recipient@113|Pages@113|Size@113|Documents@113|Cover Page@113|");
  // The row goes in before the date column is hidden, so the cell texts read at the end show that
  // a column added back later is filled for rows already present.
  Insert({.id = 7, .name = "Ada", .pages = 3});
  list_.SetColumnVisible(kColumnDate, FALSE);
  EXPECT_EQ(Captions(), "Status@113|Recipient@113|Pages@113|Size@113|Documents@113|Cover Page@113|");
  // A changed width is not kept: the column comes back new, in second place.
  list_.SetColumnWidth(0, 60);
  // Only the date column is rebuilt. Status keeps its 60 while the date returns at 113, at index 1
  // because its bit ranks second.
  list_.SetColumnVisible(kColumnDate, TRUE);
  EXPECT_EQ(Captions(),
            "Status@60|Date and Time@113|Recipient@113|Pages@113|Size@113|Documents@113|Cover Page@113|");
  EXPECT_EQ(list_.GetItemText(0, 1).str(), "Tue 3/10/2026 12:00 PM");
  EXPECT_EQ(list_.GetItemText(0, 3).str(), "3");
  EXPECT_EQ(list_.GetItemText(0, 4).str(), "2 KB");
}

// A job that another program queued stores no size of its own: its row shows the size of the files
// it names, the fax file and the cover page file.
TEST_F(FaxList, AJobWithoutAStoredSizeShowsTheSizeOfItsFiles) {
  MakeList(true, kColumnParty | kColumnPages | kColumnSize);
  const std::string fax = vx::test::Root() + "/queued.tif", cover = vx::test::Root() + "/queued.pg";
  // The temporary stream is closed at the end of the statement, so the bytes are on disk before
  // the list looks at the file. Binary mode keeps the length exact.
  std::ofstream(fax, std::ios::binary) << std::string(3000, 'f');
  std::ofstream(cover, std::ios::binary) << std::string(1500, 'c');
  shared::FaxSendRecord record = MakeFaxJob({.id = 4, .log = 2, .name = "Channel", .pages = 2});
  // The option text is emptied so that the record carries no size; the size must then come from
  // the two files named below.
  record.SetText(shared::FaxText::kOptionText, "");
  record.SetText(shared::FaxText::kFileList, fax);
  record.SetText(shared::FaxText::kCoverFile, cover);
  list_.InsertRecord(HeldRecord(record).get());
  // The files hold 3000 + 1500 = 4500 bytes, about 4.4 units of 1024, and a started unit counts as
  // a whole one: 5 KB. The fax file alone would give 3 KB.
  EXPECT_EQ(RowTexts(0), "Channel (555 0100)|2|5 KB|");
}

TEST_F(FaxList, AReceivedListNeverShowsTheSentOnlyColumns) {
  MakeList(false, 127);
  // The mask is cut to its low five bits: 127 & 31 = 31. Asking for the documents column
  // afterwards is refused in the same way.
  EXPECT_EQ(list_.GetVisibleColumns(), 31u);
  EXPECT_EQ(Captions(), "Status@113|Date and Time@113|Sender@113|Pages@113|Size@113|");
  list_.SetColumnVisible(kColumnDocuments, TRUE);
  EXPECT_EQ(list_.GetVisibleColumns(), 31u);
}

TEST_F(FaxList, CellTextsFollowThePreferences) {
  struct Case {
    int includePath, includeFaxNumber;
    const char* party;
    const char* documents;
    const char* cover;
  } cases[] = {
      {0, 1, "Ada (555 0100)", "report.tif; 41_a.tif; Printed document", "plan.cov"},
      // Whole paths in the host's form, also those of the data folders, stored with backslashes.
      {1, 0, "Ada", "/home/ada/May/report.tif; /home/ada/Data/Halvyn/printer/41_a.tif; Printed document",
       "/home/ada/Data/Halvyn/coverpgs/plan.cov"},
  };
  for (const Case& c : cases) {
    // Both preferences are written before the list is made and filled, so each round's cells are
    // built under its own settings.
    app_.WriteProfileInt("Preference", "IncludePath", c.includePath);
    app_.WriteProfileInt("Preference", "IncludeFaxNum", c.includeFaxNumber);
    MakeList(true, kColumnParty | kColumnDocuments | kColumnCover);
    // Documents and kinds are parallel lists joined by a plus sign. The third document has kind 0,
    // so its cell text is "Printed document" and the name scan.tif never appears.
    Insert({.id = 3,
            .documents = "/home/ada/May/report.tif+/home/ada/Data\\Halvyn\\printer\\41_a.tif+scan.tif",
            .kinds = "1+2+0+",
            .coverFile = "/home/ada/Data\\Halvyn\\coverpgs\\plan.cov"});
    EXPECT_EQ(RowTexts(0), std::string(c.party) + "|" + c.documents + "|" + c.cover + "|");
    // The same list object serves both rounds, so its window has to go before the next round
    // creates it again.
    list_.DestroyWindow();
  }
}

TEST_F(FaxList, OneRowPerJobAndDeletedRowsFollowDisplayDel) {
  MakeList(true, kColumnStatus | kColumnParty);
  Insert({.id = 5, .name = "First"});
  // A second insert with a known job id replaces the row's contents, so three inserts leave two
  // rows.
  Insert({.id = 5, .name = "Second"});
  Insert({.id = 9, .name = "Other"});
  EXPECT_EQ(list_.GetItemCount(), 2);
  EXPECT_EQ(list_.GetRecordCount(), 2u);
  EXPECT_EQ(RowTexts(0), "Sent|Second (555 0100)|");
  // Marked deleted and inserted again: gone while deleted records are hidden...
  Insert({.id = 5, .name = "Second", .deleted = true});
  EXPECT_EQ(JobOrder(), "9 ");
  // ...kept (in its old place) once they are shown.
  app_.WriteProfileInt("Preference", "DisplayDel", 1);
  Insert({.id = 9, .name = "Other", .deleted = true});
  EXPECT_EQ(JobOrder(), "9 ");
  Insert({.id = 5, .name = "Second", .deleted = true});
  // Job 5 lost its row while deleted records were hidden, so it came back at the end. Job 9 still
  // had one and is updated in place, which gives "9 5 " and not "5 9 ".
  Insert({.id = 9, .name = "Other", .deleted = true});
  EXPECT_EQ(JobOrder(), "9 5 ");
  // The record passed here is newly built and shares only the id with the listed one, so removal
  // has to match by job id and not by object.
  list_.RemoveRecord(HeldRecord(MakeFaxJob({.id = 9})).get());
  EXPECT_EQ(JobOrder(), "5 ");
  EXPECT_EQ(list_.FindRecord(9), nullptr);
  list_.RemoveAllRecords();
  EXPECT_EQ(list_.GetItemCount(), 0);
  EXPECT_EQ(list_.GetRecordCount(), 0u);
}

TEST_F(FaxList, SortsByTheColumnKeyAndKeepsSortingAsRecordsArrive) {
  MakeList(true, kColumnDate | kColumnParty | kColumnPages);
  Insert({.id = 1, .date = {2026, 3, 9, 8, 0, 0}, .name = "Cy", .pages = 12});
  Insert({.id = 2, .date = {2026, 3, 10, 8, 0, 0}, .name = "Ann", .pages = 2});
  Insert({.id = 3, .date = {2025, 12, 31, 23, 59, 59}, .name = "Bo", .pages = 7});
  // Page counts are 12, 2 and 7. Compared as text, "12" would come before "2" and job 1 would
  // lead; as numbers the order is 2, 7, 12.
  list_.SortByColumnCaption(32824);  // pages, as numbers
  EXPECT_EQ(JobOrder(), "2 3 1 ");
  list_.SortByColumnCaption(32821);  // date
  EXPECT_EQ(JobOrder(), "3 1 2 ");
  list_.SortByColumnCaption(32822);  // recipient name
  EXPECT_EQ(JobOrder(), "2 3 1 ");
  // The name order chosen last stays in force, so "Al" goes in ahead of "Ann" instead of at the
  // end.
  Insert({.id = 4, .name = "Al"});
  EXPECT_EQ(JobOrder(), "4 2 3 1 ");
}

TEST_F(FaxList, TheNewestFirstOrderIsStrict) {
  // The two times lie one second apart across midnight. A comparison that looked at the time of
  // day before the date would get them the wrong way round.
  const shared::FaxTime earlier{2026, 3, 9, 23, 59, 59}, same{2026, 3, 10, 0, 0, 0};
  const auto a = MakeFaxJob({.id = 1, .date = earlier});
  const auto b = MakeFaxJob({.id = 2, .date = same});
  const auto c = MakeFaxJob({.id = 3, .date = same});
  // Same time as job 3 but another log value: being pending must not make a record count as later.
  const auto pending = MakeFaxJob({.id = 4, .log = 1, .date = same});
  struct Case {
    const shared::FaxSendRecord* x;
    const shared::FaxSendRecord* y;
    bool later;
  } cases[] = {{&b, &a, true}, {&a, &b, false}, {&b, &c, false}, {&c, &b, false},
               {&b, &b, false}, {&pending, &a, true}, {&pending, &c, false}};
  // Equal times must give false in both directions, and a record is not later than itself. A sort
  // relies on this; an ordering that breaks it has undefined results in the standard algorithms.
  for (const Case& t : cases)
    EXPECT_EQ(IsFaxRecordLater(t.x->Data(), t.y->Data()), t.later) << t.x->Get(shared::fsr::kID) << " " << t.y->Get(shared::fsr::kID);
}

TEST_F(FaxList, HeaderMenuChecksTheShownColumnsAndTogglesThem) {
  MakeList(false, kColumnStatus | kColumnParty | kColumnSize);
  std::string shown;
  // Starting with every bit set makes the alignment check below fail if the menu never opens.
  UINT flags = ~0u;
  // Stands in for the user: it records the menu as it was before the choice, then answers with a
  // command id. Other modal requests are passed over with an empty result.
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest& r) -> std::optional<int> {
    if (r.kind != vx::user::ModalRequest::Kind::Menu) return std::nullopt;
    shown = vx::user::DescribeMenu(r.menu);
    flags = r.flags;
    return 45174;  // the date column
  });
  CWnd* header = list_.GetHeaderCtrl();
  list_.SendMessage(WM_CONTEXTMENU, WPARAM(header->m_hWnd), MAKELPARAM(40, 12));
  PumpMessages();
  EXPECT_EQ(shown, "&Status = 45173 [x]\n&Date and Time = 45174\nS&ender = 45175 [x]\n&Pages = 45176\nSi&ze = 45177 [x]\n");
  EXPECT_EQ(flags & TPM_RIGHTALIGN, 0u);  // a left-to-right application
  // The list began with 1 + 4 + 16 = 21; choosing the unchecked date entry adds bit 2, giving 23.
  EXPECT_EQ(list_.GetVisibleColumns(), 1u | 2u | 4u | 16u);
  EXPECT_EQ(Captions(), "Status@113|Date and Time@113|Sender@113|Size@113|");
}

TEST(ContextMenus, OpenToTheLeftOfThePointWhenTheApplicationRunsRightToLeft) {
  CVendrixFaxApp app;
  // Right-to-left must return the given flags whole. Left-to-right must return 0, so the
  // right-button flag goes too, not just the alignment.
  for (BOOL rtl : {TRUE, FALSE}) {
    app.RightToLeft = rtl;
    EXPECT_EQ(ContextMenuFlags(TPM_RIGHTALIGN | TPM_RIGHTBUTTON, 0), rtl ? UINT(TPM_RIGHTALIGN | TPM_RIGHTBUTTON) : 0u);
  }
}

TEST_F(FaxList, ClicksBelowTheLastRowChangeNothing) {
  MakeList(true, kColumnStatus | kColumnParty);
  Insert({.id = 1});
  Insert({.id = 2});
  list_.SelectItemClamped(5);  // past the end: the last row
  EXPECT_EQ(list_.GetCurSel(), 1);
  RECT last{};
  list_.GetItemRect(1, &last, LVIR_BOUNDS);
  // A plain list view drops its selection when the empty area is clicked. Here the press and
  // release land 40 pixels below the last row and row 1 must stay selected.
  list_.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, last.bottom + 40));
  list_.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(30, last.bottom + 40));
  EXPECT_EQ(list_.GetCurSel(), 1);
  EXPECT_EQ(list_.GetSelectedCount(), 1u);
  list_.SelectItemClamped(-1);
  EXPECT_EQ(list_.GetCurSel(), 0);
  list_.DeselectAll();
  EXPECT_EQ(list_.GetSelectedCount(), 0u);
}

// Ink of a text drawn alone in the list's font, in one weight, counted on a memory surface.
int InkOf(CWnd& list, const char* text, int weight) {
  CClientDC screen(&list);
  HDC dc = CreateCompatibleDC(screen.m_hDC);
  HBITMAP bitmap = CreateCompatibleBitmap(screen.m_hDC, 200, 40);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  LOGFONTA font{};
  // WM_GETFONT returns null when a window uses the system font, so a stock font stands in for the
  // description.
  GetObjectA(HFONT(list.SendMessage(WM_GETFONT)) ? HGDIOBJ(list.SendMessage(WM_GETFONT)) : GetStockObject(DEFAULT_GUI_FONT),
             sizeof font, &font);
  font.lfWeight = weight;
  HFONT f = CreateFontIndirectA(&font);
  HGDIOBJ oldFont = SelectObject(dc, f);
  RECT all{0, 0, 200, 40};
  // A new bitmap has undefined contents; the white ground makes sure that the black pixels counted
  // come from the text.
  FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  DrawTextA(dc, text, -1, &all, DT_NOPREFIX | DT_SINGLELINE);
  int ink = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x) ink += GetPixel(dc, x, y) == RGB(0, 0, 0);
  // The old objects go back first, because a font or bitmap must not be deleted while it is
  // selected into a device context.
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(f);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return ink;
}

TEST_F(FaxList, EachRowStateIsDrawnInItsColours) {
  MakeList(true, kColumnStatus | kColumnDate | kColumnParty);
  Insert({.id = 1, .log = 4, .name = "Plain"});
  Insert({.id = 2, .log = 8, .name = "Failed", .fe = 3});
  Insert({.id = 3, .log = 1, .name = "Pending"});
  Insert({.id = 4, .log = 4, .name = "Selected"});
  // Has to come before the deleted job is inserted, or that job would get no row and row 4 would
  // not exist.
  app_.WriteProfileInt("Preference", "DisplayDel", 1);
  Insert({.id = 5, .log = 4, .name = "Deleted", .deleted = true});
  list_.SelectItem(3, TRUE);
  // A list view without the focus does not draw its selection in the highlight colours the cases
  // expect.
  list_.SetFocus();
  Paint();
  SaveArtefact(parent_.m_hWnd, "fax_list_sent_rows.png");

  const COLORREF text = GetSysColor(COLOR_WINDOWTEXT), grey = GetSysColor(COLOR_GRAYTEXT);
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT), highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
  struct Case {
    int row, column;
    COLORREF ink;
  } cases[] = {{0, 0, text}, {0, 2, text}, {1, 0, red},  {1, 2, text}, {2, 0, blue},
               {2, 1, blue}, {2, 2, text}, {3, 0, highlightText}, {3, 2, highlightText}, {4, 0, grey}, {4, 2, grey}};
  // Red is expected in the status cell alone and blue in status and date but not the recipient,
  // while selection and deletion colour the whole row. The limit of 8 pixels is a low floor, so
  // the test does not hang on exact glyph shapes.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "row " << c.row << " column " << c.column);
    EXPECT_GT(CountPixels(list_, Cell(c.row, c.column), c.ink), 8);
    for (COLORREF other : {red, blue, grey})
      if (other != c.ink && other != text) EXPECT_EQ(CountPixels(list_, Cell(c.row, c.column), other), 0);
  }
  // The selected row is filled with the highlight, the others are not.
  RECT selected = Cell(3, 1);
  // More than half of the cell's area must be highlight; the rest is left for the text.
  EXPECT_GT(CountPixels(list_, selected, highlight), (selected.right - selected.left) * (selected.bottom - selected.top) / 2);
  EXPECT_EQ(CountPixels(list_, Cell(0, 1), highlight), 0);
  // The failed status is bold: its ink is that of the bold text.
  const std::string status = list_.GetItemText(1, 0).str();
  const int normal = InkOf(list_, status.c_str(), FW_NORMAL), bold = InkOf(list_, status.c_str(), FW_BOLD);
  // If the font gave no heavier bold, the midpoint below could not tell the weights apart.
  ASSERT_GT(bold, normal);
  // The limit lies midway between the weights. With 100 pixels for normal and 140 for bold it
  // would be 120, which normal text misses and bold text passes.
  EXPECT_GT(CountPixels(list_, Cell(1, 0), red), (normal + bold) / 2);
}

TEST_F(FaxList, AnUnreadReceivedFaxIsBlueInEveryColumn) {
  MakeList(false, kColumnStatus | kColumnDate | kColumnParty);
  // The two rows have the same log value and differ in the viewed flag, which decides the colour.
  Insert({.id = 1, .log = 16, .viewed = false, .station = "+49 30 1234"});
  Insert({.id = 2, .log = 16, .viewed = true, .station = "+49 30 5678"});
  Paint();
  SaveArtefact(parent_.m_hWnd, "fax_list_received_rows.png");
  for (int c = 0; c < 3; ++c) {
    EXPECT_GT(CountPixels(list_, Cell(0, c), RGB(0, 0, 255)), 8) << c;
    EXPECT_EQ(CountPixels(list_, Cell(1, c), RGB(0, 0, 255)), 0) << c;
  }
}

TEST_F(FaxList, OnlyTheOwningThreadMayTouchTheRecords) {
  MakeList(true, kColumnStatus);
  HeldRecord r(MakeFaxJob({.id = 1}));
  // The death test runs the statement in a child process, so this process and its list survive.
  // The record is made outside the thread, leaving the insert as the only call from the wrong one.
  EXPECT_DEATH(std::thread([&] { list_.InsertRecord(r.get()); }).join(), "thread other than the one that owns it");
}

TEST_F(FaxList, TheListBoxSelectsOneItemClamped) {
  for (DWORD style : {DWORD(0), DWORD(LBS_EXTENDEDSEL)}) {
    FaxListBox box;
    ASSERT_TRUE(box.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS | style, CRect(5, 5, 200, 120),
                           &parent_, 1002));
    box.SelectItemClamped(0);  // empty: nothing
    for (const char* s : {"a.tif", "b.doc", "c.pdf"}) box.AddString(s);
    // Lists the selected indexes as digits, so a leftover selection shows up as an extra digit.
    // With multiple selection GetCurSel gives the focused item, so each item is asked instead.
    auto selected = [&] {
      std::string all;
      for (int i = 0; i < box.GetCount(); ++i)
        if (style ? box.GetSel(i) > 0 : box.GetCurSel() == i) all += std::to_string(i);
      return all;
    };
    box.SelectItemClamped(-1);
    EXPECT_EQ(selected(), "0");
    // Now items 0 and 1 are both selected; the next call must clear them as well as select item 2.
    if (style) box.SetSel(1, TRUE);
    box.SelectItemClamped(9);
    EXPECT_EQ(selected(), "2");
    // Unlike the clamped call, which turned 9 into 2, an index out of range is ignored here.
    box.SelectOnly(7);  // outside: unchanged
    EXPECT_EQ(selected(), "2");
    box.DestroyWindow();
  }
}

}  // namespace
}  // namespace vx::client::testing
