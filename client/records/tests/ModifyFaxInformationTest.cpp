// The sender of a received fax typed into its log record, against the real server and client
// library; python3-dbfread reads the log row the dialog wrote.
#include <gtest/gtest.h>

#include <string>

#include "client/core/FaxRecordServices.h"
#include "client/records/ModifyFaxInformation.h"
#include "client/sending/tests/WizardOnSarvane.h"

VX_TWO_COPIES_OF_THE_RECORD_CODE

namespace vx::client::testing {
namespace {

// Text beyond 255 characters is cut off.
std::string Text(HWND dlg, int id) {
  char text[256] = {};
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}
// The message is sent, not posted, so the dialog has finished handling the button when this
// returns and the next line can check the outcome.
void Click(HWND dlg, int id) { SendMessageA(GetDlgItem(dlg, id), BM_CLICK, 0, 0); }

class FaxInformation : public WizardOnSarvane {
 protected:
  // A received fax in the log with a station ID and sender texts; its ID.
  LONG Received(const std::string& station, const std::string& company = "Old Company",
                const std::string& line = "Old Sender") {
    return Queue({{FaxText::kFromComp, company}, {FaxText::kFromLine, line}}, kLogReceived, station);
  }
  // Runs the dialog on a record (none for 0) with `drive` answering it; its result.
  INT_PTR Run(LONG id, const std::function<int(HWND)>& drive) {
    // Must be set before DoModal, which does not return until the dialog closes. A driver either
    // clicks OK itself and returns 0, or returns IDCANCEL to leave with that result.
    onModal = drive;
    ModifyFaxInformation dialog;
    ServerRecord record;
    // Only the low 16 bits of the result say whether the record was found. For ID 0 the lookup is
    // skipped and the dialog is handed the still unfilled record.
    if (id) EXPECT_TRUE(CallFaxLogFind(record.out(), id) & 0xFFFF);
    dialog.SetRecord(record.get());
    return dialog.DoModal();
  }
};

TEST_F(FaxInformation, ShowsTheTrimmedStationAndWritesBothTexts) {
  const LONG id = Received("  +49 30 123  ");
  const std::string company64(64, 'c'), line64(64, 'l');
  const INT_PTR result = Run(id, [&](HWND dlg) {
    EXPECT_EQ(Text(dlg, kModifyStationId), "+49 30 123");
    EXPECT_EQ(Text(dlg, kModifyFromCompany), "Old Company");
    EXPECT_EQ(Text(dlg, kModifyFromLine), "Old Sender");
    // The limit is checked on its own because an edit control applies it to typing, not to text
    // set by a program as below.
    for (int edit : {kModifyFromCompany, kModifyFromLine})
      EXPECT_EQ(SendDlgItemMessageA(dlg, edit, EM_GETLIMITTEXT, 0, 0), kModifyTextMaxChars) << edit;
    SaveArtefact(dlg, "dlg145_stored_headless.png");
    SetDlgItemTextA(dlg, kModifyFromCompany, company64.c_str());
    SetDlgItemTextA(dlg, kModifyFromLine, line64.c_str());
    Click(dlg, IDOK);
    return 0;
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(boxes_.empty());
  // Each text is checked twice, through StoredText and in the log row, so a write that reaches
  // only one of them fails the test.
  EXPECT_EQ(StoredText(id, FaxText::kFromComp), company64);
  EXPECT_EQ(StoredText(id, FaxText::kFromLine), line64);
  auto row = Row(id);
  EXPECT_EQ(row["FROMCOMP"], company64);
  EXPECT_EQ(row["FROMLINE"], line64);
  EXPECT_EQ(row["LOG"], "16");
  // The dialog showed the station trimmed, but the leading blanks are still in the log: saving the
  // sender must not write the displayed station back.
  EXPECT_EQ(row["REMOTEID"], "  +49 30 123");
}

TEST_F(FaxInformation, AnEmptySenderKeepsTheDialogOpenUntilOneIsTyped) {
  const LONG id = Received("REMOTE");
  const INT_PTR result = Run(id, [&](HWND dlg) {
    SetDlgItemTextA(dlg, kModifyFromCompany, "");
    SetDlgItemTextA(dlg, kModifyFromLine, "");
    Click(dlg, IDOK);
    EXPECT_TRUE(IsWindow(dlg) && IsWindowVisible(dlg));
    EXPECT_EQ(StoredText(id, FaxText::kFromLine), "Old Sender") << "nothing written while the check fails";
    // The company stays empty for the second attempt, so this also shows that a sender line alone
    // is enough.
    SetDlgItemTextA(dlg, kModifyFromLine, "Ada Brindle");
    Click(dlg, IDOK);
    return 0;
  });
  EXPECT_EQ(result, IDOK);
  // Exactly one box: the first OK raised it and the second, accepted one added none.
  ASSERT_EQ(boxes_.size(), 1u);
  CString expected;
  expected.Format(Resource(32805).c_str(), 1);
  EXPECT_EQ(boxes_[0].text, expected.GetString());
  EXPECT_EQ(boxes_[0].caption, Resource(57429));
  EXPECT_EQ(StoredText(id, FaxText::kFromComp), "") << "an emptied company is stored empty";
  EXPECT_EQ(StoredText(id, FaxText::kFromLine), "Ada Brindle");
}

TEST_F(FaxInformation, CancelAndNoRecordWriteNothing) {
  const LONG id = Received("  STATION");
  const std::string before = Stored(id);
  auto rowBefore = Row(id);
  // Guards the comparisons below, which would pass for two failed reads that both came back empty.
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(Run(id, [&](HWND dlg) {
              SetDlgItemTextA(dlg, kModifyFromCompany, "Changed");
              SetDlgItemTextA(dlg, kModifyFromLine, "Changed");
              return IDCANCEL;
            }),
            IDCANCEL);
  EXPECT_EQ(Stored(id), before);
  EXPECT_EQ(Row(id), rowBefore);

  // Without a record the fields are empty and OK has nothing to write.
  EXPECT_EQ(Run(0, [&](HWND dlg) {
              EXPECT_EQ(Text(dlg, kModifyStationId), "");
              EXPECT_EQ(Text(dlg, kModifyFromLine), "");
              SetDlgItemTextA(dlg, kModifyFromLine, "Someone");
              Click(dlg, IDOK);
              return 0;
            }),
            IDOK);
  // Confirms that OK without a record did not fall back on the fax already in the log.
  EXPECT_EQ(Stored(id), before);
}

// Run is not used here because the server has to stop between fetching the record and opening the
// dialog. The lookup then succeeds and only the store fails.
TEST_F(FaxInformation, ARecordTheServerDoesNotTakeKeepsTheDialogOpen) {
  const LONG id = Received("STATION");
  ModifyFaxInformation dialog;
  {
    ServerRecord record;
    ASSERT_TRUE(CallFaxLogFind(record.out(), id) & 0xFFFF);
    dialog.SetRecord(record.get());
  }
  StopServer(SIGKILL);
  // Starts false so the test also fails if the driver never runs. It is set inside the driver
  // because the window no longer exists once DoModal returns.
  bool stayedOpen = false;
  onModal = [&](HWND dlg) {
    SetDlgItemTextA(dlg, kModifyFromLine, "Typed");
    Click(dlg, IDOK);
    stayedOpen = IsWindow(dlg) && IsWindowVisible(dlg);
    EXPECT_EQ(Text(dlg, kModifyFromLine), "Typed");
    // The failed OK leaves the dialog open, so the driver has to cancel for DoModal to return.
    return IDCANCEL;
  };
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, Resource(kModifyFaxInformationNotStored));
}

}  // namespace
}  // namespace vx::client::testing
