// The ways into the send wizard against the real server program and client library: each mode's
// pages as the user finds them, what a cancelled wizard leaves in the log and the data folders,
// retrying a job, and the options page's choices. Each wizard is kept as a picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "client/ClientParts.h"
#include "client/core/FaxRecordServices.h"
#include "client/core/UserDefinedData.h"
#include "client/records/ModifyFaxInformation.h"
#include "client/sending/AttachDocumentsPropPage.h"
#include "client/sending/HostFilePath.h"
#include "client/sending/SelectCoverPagePropPage.h"
#include "client/sending/SendFaxLauncher.h"
#include "client/sending/SendFaxPropertySheet.h"
#include "client/sending/SendOptionsPropPage.h"
#include "client/sending/StockTemplates.h"
#include "client/sending/ViewFaxFrame.h"
#include "client/sending/tests/WizardOnSarvane.h"
#include "platform/comctl/comctl.h"
#include "platform/imaging/lbitmap.h"
#include "tools/testmain/vx_test.h"

// Drives the send wizard through its launcher while a server program holds the fax log. Tests of
// stored jobs queue a job, fetch its record with CallFaxLogFind, launch the wizard and act on it
// from the callback that Opened installs; afterwards they compare the stored job with what it was.
// The callback's answer ends the modal loop, so whatever is needed later is copied into locals
// while the sheet exists. Pages change in two ways: PSM_SETCURSEL lets the page being left check
// and hand over its data, whereas ShowPage skips that and suits tests that only need to see a
// page.
VX_TWO_COPIES_OF_THE_RECORD_CODE

namespace vx::client::testing {
namespace {

namespace fs = std::filesystem;

// Empties the thread's message queue and returns without waiting, since PeekMessageA reports
// nothing once the queue is empty. The null window argument takes in messages for all windows of
// the thread, so the preview frame is served as well as the sheet.
void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// The buffer holds 255 characters and the closing null, so a longer title comes back cut off.
std::string WindowText(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// The page the sheet shows after switching to `index` (as by its template: the page left is not
// asked whether it may be left).
HWND ShowPage(HWND sheet, int index) {
  // FromHandlePermanent finds only an object already attached to the window. The result is
  // therefore the launcher's own sheet, or null if the window belongs to something else.
  auto* wizard = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(sheet));
  EXPECT_NE(wizard, nullptr);
  if (!wizard) return nullptr;
  SendMessageA(sheet, PSM_SETCURSELID, 0, reinterpret_cast<LPARAM>(wizard->GetPage(index)->m_psp.pszTemplate));
  Pump();
  return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

HWND CurrentPageOf(HWND sheet) { return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }

RECT ChildRect(HWND parent, int id) {
  RECT r = {};
  GetWindowRect(GetDlgItem(parent, id), &r);
  // Passing two points converts both corners of the rectangle from screen to client coordinates of
  // the parent, which makes the result comparable with GetClientRect.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

class Launcher : public WizardOnSarvane {
 protected:
  void SetUp() override {
    WizardOnSarvane::SetUp();
    InitCommonControls();
    // The stock templates are placed where GetStockTemplatePath looks for them, before any wizard
    // opens. Overwriting lets the set-up succeed when a template is already there.
    for (int index = 0; index < kStockTemplateCount; ++index)
      fs::copy_file(vx::test::BuildPath(std::string("coverpgs/") + kStockTemplates[index].file),
                    HostFilePath(GetStockTemplatePath(index)), fs::copy_options::overwrite_existing);
  }
  // Runs `launch` with `drive` answering the wizard (or dialog) it opens; how many opened.
  int Opened(const std::function<void()>& launch, const std::function<int(HWND)>& drive) {
    // Counts the modal windows, so a test can tell a launcher that opened nothing (0) from one
    // that opened its wizard once (1). Checks written in `drive` do not run when the count is 0.
    int opened = 0;
    onModal = [&](HWND window) {
      ++opened;
      Pump();
      return drive(window);
    };
    launch();
    // The callback refers to locals of this call and to `launch` and `drive`, so it must not
    // outlive them. A modal window opened later would otherwise use references that are no longer
    // valid.
    onModal = nullptr;
    return opened;
  }
  // Gives null when the window is some other kind of dialog, so callers that may meet one have to
  // check.
  static SendFaxPropertySheet* SheetOf(HWND window) {
    return dynamic_cast<SendFaxPropertySheet*>(CWnd::FromHandlePermanent(window));
  }
};

// --- changing a queued job -----------------------------------------------------------------------

TEST_F(Launcher, AChangedJobOpensWithItsSendTimeAndCancelLeavesItsRowAsItWas) {
  struct Case {
    const char* name;
    COleDateTime when;
    bool sendNow;
  };
  // The send time alone decides the state of the options page: a job from 2020 is overdue and
  // opens as "send now", while one for 2099 opens as "later" with its date and time filled in.
  const Case cases[] = {{"past", COleDateTime(2020, 3, 4, 9, 30, 0), true},
                        {"future", COleDateTime(2099, 7, 8, 16, 45, 0), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LONG id = Queue({{FaxText::kDestName, "Ada Brindle"}, {FaxText::kToCompany, "Brindle Ltd"},
                           {FaxText::kCoverText, "Stored note"}},
                          1, "", c.when);
    // Taken before the wizard opens, together with the log row, so that both can be compared after
    // the cancel.
    const std::string before = Stored(id);
    const auto rowBefore = Row(id);
    ASSERT_EQ(StoredText(id, FaxText::kCoverText), "Stored note");
    ServerRecord record;
    ASSERT_TRUE(CallFaxLogFind(record.out(), id) & 0xFFFF);
    // Starts as the opposite of the expected answer, so the final check fails if the launcher was
    // not run.
    bool result = true;
    const int opened = Opened([&] { result = SendFaxLauncher::RunExistingFaxWizard(record.get(), false, nullptr); },
                              [&](HWND sheet) {
      EXPECT_EQ(WindowText(sheet), Resource(kChangeFaxCaption));
      SendFaxPropertySheet* wizard = SheetOf(sheet);
      EXPECT_NE(wizard, nullptr);
      // The expectation above does not stop the callback, so this return keeps a null sheet from
      // being used and still ends the modal loop.
      if (!wizard) return IDCANCEL;
      EXPECT_EQ(wizard->m_bEditJob, 1);
      EXPECT_EQ(std::string(wizard->CoverPage()->GetNote()), "Stored note");

      // Next on the recipients step: the stored job's recipient is the one recipient.
      SendMessageA(sheet, PSM_SETCURSEL, 1, 0);
      Pump();
      HWND cover = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
      EXPECT_EQ(cover, wizard->CoverPage()->m_hWnd);
      EXPECT_EQ(wizard->GetRecipientCount(), 1);
      EXPECT_EQ(std::string(wizard->GetRecipient(0).GetName()), "Ada Brindle");
      EXPECT_EQ(std::string(wizard->GetRecipient(0).GetCompany()), "Brindle Ltd");
      char heading[128] = {};
      GetDlgItemTextA(cover, 1202, heading, sizeof heading);
      EXPECT_STREQ(heading, "Cover page of the queued fax") << "the layout for changing a job";
      if (c.sendNow) SaveArtefact(sheet, "wizard_136_headless.png");

      // Pages count from 0: recipients, cover page, documents, options. The jump to 3 passes over
      // the documents page without asking the cover page step for its data.
      HWND options = ShowPage(sheet, 3);
      EXPECT_EQ(IsDlgButtonChecked(options, kSendNowButton), c.sendNow ? BST_CHECKED : BST_UNCHECKED);
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(options, kLaterDateControl)) != 0, !c.sendNow);
      if (!c.sendNow) {
        // Date and time live in two controls, so only the year, month and day are read from this
        // one, and the hour and minute from the other.
        SYSTEMTIME shown = {};
        SendDlgItemMessageA(options, kLaterDateControl, DTM_GETSYSTEMTIME, 0, LPARAM(&shown));
        EXPECT_EQ(shown.wYear, 2099);
        EXPECT_EQ(shown.wMonth, 7);
        EXPECT_EQ(shown.wDay, 8);
        SendDlgItemMessageA(options, kLaterTimeControl, DTM_GETSYSTEMTIME, 0, LPARAM(&shown));
        EXPECT_EQ(shown.wHour, 16);
        EXPECT_EQ(shown.wMinute, 45);
      }
      // The preview button stands left of Back on the button row, shown for a stored job; the
      // last step keeps Back, to go back to the documents.
      HWND preview = GetDlgItem(sheet, kPreviewButtonId);
      EXPECT_TRUE(preview && IsWindowVisible(preview));
      EXPECT_TRUE(IsWindowVisible(GetDlgItem(sheet, ID_WIZBACK)));
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, ID_WIZBACK)));
      EXPECT_FALSE(IsWindowVisible(GetDlgItem(sheet, ID_WIZNEXT)));
      // The button row is anchored at the bottom right corner. In a client area 500 wide Cancel
      // ends at 496, and if Back starts at 300 the preview button ends at 292.
      const RECT back = ChildRect(sheet, ID_WIZBACK), cancel = ChildRect(sheet, IDCANCEL),
                 shown = ChildRect(sheet, kPreviewButtonId);
      RECT client;
      GetClientRect(sheet, &client);
      EXPECT_EQ(cancel.right, client.right - 4);
      EXPECT_EQ(cancel.bottom, client.bottom - 4);
      EXPECT_EQ(shown.right, back.left - 8);
      EXPECT_EQ(shown.top, back.top);
      if (c.sendNow) SaveArtefact(sheet, "wizard_140_headless.png");

      // Preview: the job as it would be sent, in the viewer, with the wizard waiting behind it.
      if (c.sendNow) {
        // The button's command is sent straight to the sheet and handled before the call returns,
        // so the frame can be looked up right after the queue is emptied.
        SendMessageA(sheet, WM_COMMAND, MAKEWPARAM(kPreviewButtonId, BN_CLICKED), LPARAM(preview));
        Pump();
        ViewFaxFrame* frame = wizard->PreviewFrame();
        EXPECT_TRUE(frame && frame->m_hWnd && IsWindowVisible(frame->m_hWnd));
        // The preview is a frame window, not a modal dialog, so the sheet has to be disabled
        // explicitly while it is open and enabled again on close.
        EXPECT_FALSE(IsWindowEnabled(sheet));
        if (frame && frame->m_hWnd) {
          EXPECT_EQ(WindowText(frame->m_hWnd).find(Resource(kPreviewTitle)), 0u) << WindowText(frame->m_hWnd);
          SendMessageA(frame->m_hWnd, WM_CLOSE, 0, 0);
          Pump();
        }
        EXPECT_TRUE(IsWindowEnabled(sheet)) << "closing the preview gives the wizard back";
        // After closing, the sheet may hold no frame at all or one that is merely hidden; both are
        // accepted.
        if (ViewFaxFrame* closed = wizard->PreviewFrame()) EXPECT_FALSE(IsWindowVisible(closed->m_hWnd));
        // The wizard ends with the preview's window still made: the sheet must not touch it after
        // the window (and with it the frame object) is gone.
      }
      return IDCANCEL;
    });
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(result);
    // The past job was cancelled after a preview and the future one without, so this also shows
    // that previewing leaves the stored job alone.
    EXPECT_EQ(Stored(id), before) << "a cancelled change writes nothing";
    EXPECT_EQ(Row(id), rowBefore);
  }
}

// Through every step of the real pages to Finish: the changed job goes back under its own ID.
TEST_F(Launcher, FinishingAChangedJobRewritesItUnderItsOwnId) {
  const std::string document = PageFile("letter.tif", 150, 5);
  AttachDoc doc(document.c_str(), kDocConverted);
  // The work file is the document itself and no conversion is asked for, so Finish can use the
  // page as it is.
  doc.workPath = doc.path;
  doc.needsConversion = 0;
  AttachDocList documents;
  documents.Append(doc);
  UserDefinedData data;
  ASSERT_TRUE(data.SetAttachDocList(documents));
  data.SetTrailingValue(-1);
  // The job's earlier fax file is put in the sending folder. The rewritten job must point to a new
  // file, and this one must be gone afterwards.
  const std::string oldFax = HostFilePath(GetSendingFolder()) + "old.txf";
  fs::copy_file(PageFile("old.tif", 60, 9), oldFax);
  const LONG id = Queue({{FaxText::kDestName, "Ada Brindle"}, {FaxText::kFileList, oldFax},
                         {FaxText::kOptionText, data.Format().GetString()}});
  ServerRecord record;
  ASSERT_TRUE(CallFaxLogFind(record.out(), id) & 0xFFFF);
  bool result = false;
  Opened([&] { result = SendFaxLauncher::RunExistingFaxWizard(record.get(), false, nullptr); },
         [&](HWND sheet) {
           // Going one step at a time makes each of the first three pages answer whether it may be
           // left. If one refused, the sheet would stay there and the options page check below
           // would fail.
           for (int step = 1; step <= 3; ++step) {
             SendMessageA(sheet, PSM_SETCURSEL, WPARAM(step), 0);
             Pump();
           }
           EXPECT_EQ(CurrentPageOf(sheet), SheetOf(sheet)->OptionsPage()->m_hWnd) << "every step let the user on";
           SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_FINISH, 0);
           Pump();
           return IDOK;
         });
  EXPECT_TRUE(result);
  EXPECT_TRUE(boxes_.empty());
  bool ok = false;
  const auto rows = LogRows(&ok);
  // This has to stop the test on failure, because rows[0] is read next.
  ASSERT_EQ(rows.size(), 1u) << "no new job: the stored one was rewritten";
  auto row = rows[0];
  EXPECT_EQ(row["ID"], std::to_string(id));
  EXPECT_EQ(row["DESTNAME"], "Ada Brindle");
  EXPECT_EQ(row["LOG"], "1");
  const std::string faxFile = StoredText(id, FaxText::kFileList);
  EXPECT_NE(faxFile, oldFax);
  EXPECT_EQ(engine::testing::ReadWithLibtiff(HostFilePath(faxFile.c_str())).size(), 1u);
  EXPECT_FALSE(fs::exists(oldFax));
}

TEST_F(Launcher, ARecordActionOpensTheDialogOfItsKind) {
  const LONG received = Queue({{FaxText::kFromLine, "Sender"}}, kLogReceived, "STATION");
  const LONG queued = Queue({{FaxText::kDestName, "Queued"}});
  struct Case {
    LONG id;
    int answer;
    bool result;
    bool infoDialog;
  };
  // The result does not mean that something was changed: a cancelled wizard for a queued job gives
  // true here, although RunExistingFaxWizard itself gives false for a cancel. The cancelled dialog
  // for a received fax gives false.
  for (const Case c : {Case{received, IDCANCEL, false, true}, Case{queued, IDCANCEL, true, false}}) {
    SCOPED_TRACE(c.id);
    ServerRecord record;
    ASSERT_TRUE(CallFaxLogFind(record.out(), c.id) & 0xFFFF);
    // Starts opposite to the expected result, so a launcher that was not run cannot pass.
    bool result = !c.result;
    bool info = false;
    EXPECT_EQ(Opened([&] { result = SendFaxLauncher::RunFaxRecordAction(record.get(), nullptr); },
                     [&](HWND window) {
                       // The station control exists in the dialog for received faxes and not in
                       // the wizard, so its presence tells the two apart.
                       info = GetDlgItem(window, kModifyStationId) != nullptr;
                       return c.answer;
                     }),
              1);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(info, c.infoDialog);
  }
  // A missing record is refused with false rather than opening a dialog.
  EXPECT_FALSE(SendFaxLauncher::RunFaxRecordAction(nullptr, nullptr));
}

// --- sending again and forwarding ------------------------------------------------------------------

TEST_F(Launcher, ForwardingAFaxKnownToBeColourWritesNothing) {
  const std::string page = PageFile("received.tif", 80, 2);
  // Field 6 of the user data is the colour flag.
  const LONG id = Queue({{FaxText::kFileList, page}, {FaxText::kOptionText, "1,0,1,0,,1,0,,,1,1,0,,2024,5,6,7,8,9,,,-1,"}},
                        kLogReceived, "FAR");
  // In "1,0,1,0,,1,0" the sixth field is 1, so the colour is already on record and the launcher
  // has nothing to add. The next test queues the same text with 0 there and expects the server's
  // record to change.
  const std::string before = Stored(id);
  ServerRecord record;
  ASSERT_TRUE(CallFaxLogFind(record.out(), id) & 0xFFFF);
  // The second argument selects the mode: true sends the stored fax as a new job, with the new fax
  // caption and m_bSendAsNew set, while false changes the job in place.
  EXPECT_EQ(Opened([&] { SendFaxLauncher::RunExistingFaxWizard(record.get(), true, nullptr); },
                   [&](HWND sheet) {
                     SendFaxPropertySheet* wizard = SheetOf(sheet);
                     EXPECT_EQ(WindowText(sheet), Resource(kNewFaxCaption));
                     EXPECT_EQ(wizard->m_bSendAsNew, 1);
                     const AttachDocList documents = wizard->GetDocumentList();
                     EXPECT_EQ(documents.GetCount(), 1);
                     // The earlier fax itself becomes the one attached document, under a kind of
                     // its own.
                     if (documents.GetCount()) EXPECT_EQ(documents.GetAt(0).kind, kDocEarlierFax);
                     EXPECT_EQ(std::string(wizard->CoverPage()->GetNote()), Resource(kForwardedFaxNote));
                     return IDCANCEL;
                   }),
            1);
  EXPECT_EQ(Stored(id), before);
}

TEST_F(Launcher, ForwardingAColourFaxNotYetKnownAsSuchMarksItOnce) {
  // A received colour page, as a JPEG named like a page file.
  const std::string page = vx::test::Root() + "/forward000";
  LBitmap colour;
  colour.Create(400, 300, 24);
  colour.Fill(0xFFFFFF);
  // Rows 100 to 199 become red for x from 0 to 199 and blue from 200 on, so the picture really
  // contains colour and is not merely stored with 24 bits. PutPixelColor takes the row before the
  // column.
  for (int y = 100; y < 200; ++y)
    for (int x = 0; x < 400; ++x) colour.PutPixelColor(y, x, x < 200 ? RGB(200, 30, 30) : RGB(30, 30, 200));
  ASSERT_EQ(colour.Save(page.c_str(), IMG_FILE_JFIF_LAB, 24, 2), IMG_SUCCESS);
  // Queued with a page the server takes, then received with the colour page in its place.
  const LONG id = Queue({{FaxText::kFileList, PageFile("queued.tif", 80, 1)},
                         {FaxText::kOptionText, "1,0,1,0,,0,0,,,1,1,0,,2024,5,6,7,8,9,,,-1,"}},
                        kLogReceived, "FAR");
  {
    ServerRecord queued;
    ASSERT_TRUE(CallFaxLogFind(queued.out(), id) & 0xFFFF);
    // The change is made on a separate copy, since the fetched record is held by ServerRecord. The
    // copy belongs to this test and has to be freed after the update.
    LPVOID received = CopyFaxRecord(queued.get());
    SetRecordText(received, FaxText::kFileList, page.c_str());
    ASSERT_TRUE(CallFaxUpdate(received));
    FreeFaxRecordCopy(received);
  }
  ServerRecord record;
  ASSERT_TRUE(CallFaxLogFind(record.out(), id) & 0xFFFF);
  // Confirms that the server now names the colour page. Otherwise the launcher would look at the
  // queued black-and-white page and the test would fail for the wrong reason.
  ASSERT_EQ(std::string(RecordText(record.get(), FaxText::kFileList)), page);
  // Three records are told apart below: the one handed to the sheet and the one stored by the
  // server must carry the colour mark, while the one passed in by the caller must not.
  bool handedMarked = false;
  Opened([&] { SendFaxLauncher::RunExistingFaxWizard(record.get(), true, nullptr); },
         [&](HWND sheet) {
           UserDefinedData handed;
           // Read inside the callback, because the source record is reached through the sheet.
           handed.Parse(RecordText(SheetOf(sheet)->GetSourceRecord(), FaxText::kOptionText), kLastUserDataField);
           handedMarked = handed.IsColorFax();
           return IDCANCEL;
         });
  EXPECT_TRUE(handedMarked) << "the sheet gets the record as the server now holds it";
  UserDefinedData stored;
  stored.Parse(StoredText(id, FaxText::kOptionText).c_str(), kLastUserDataField);
  EXPECT_TRUE(stored.IsColorFax());
  UserDefinedData callers;
  callers.Parse(RecordText(record.get(), FaxText::kOptionText), kLastUserDataField);
  EXPECT_FALSE(callers.IsColorFax()) << "the caller's record stays the caller's";
}

TEST_F(Launcher, ResendingAColourJobWithColourPagesPreselectsColour) {
  AttachDoc colourDoc(PageFile("colour.tif", 80, 6).c_str(), kDocConverted);
  colourDoc.workPath = colourDoc.path;
  colourDoc.isColour = 1;
  colourDoc.colourPageCount = 1;
  AttachDocList documents;
  documents.Append(colourDoc);
  struct Case {
    int storedColour;
    bool colourChecked;
  };
  // The documents are the same in both rounds, so only the job's stored colour flag can move the
  // preselection. Colour stays available either way because it depends on the documents.
  for (const Case c : {Case{1, true}, Case{0, false}}) {
    SCOPED_TRACE(c.storedColour);
    UserDefinedData data;
    ASSERT_TRUE(data.SetAttachDocList(documents));
    data.SetColorFax(c.storedColour);
    const LONG id = Queue({{FaxText::kDestName, "Resent"}, {FaxText::kOptionText, data.Format().GetString()}}, kLogCompleted);
    ServerRecord record;
    ASSERT_TRUE(CallFaxLogFind(record.out(), id) & 0xFFFF);
    // Both start at the values that would fail, so a wizard that did not open cannot pass.
    bool checked = !c.colourChecked, enabled = false;
    Opened([&] { SendFaxLauncher::RunExistingFaxWizard(record.get(), true, nullptr); },
           [&](HWND sheet) {
             HWND options = ShowPage(sheet, 3);
             checked = IsDlgButtonChecked(options, kColourButton) == BST_CHECKED;
             enabled = IsWindowEnabled(GetDlgItem(options, kColourButton)) != 0;
             return IDCANCEL;
           });
    EXPECT_EQ(checked, c.colourChecked);
    EXPECT_TRUE(enabled) << "the documents still have colour pages";
  }
}

// --- printed documents -------------------------------------------------------------------------------

TEST_F(Launcher, APrintedDocumentOpensTheWizardByItsKindAndCancelDeletesItsPages) {
  const std::string folder = HostFilePath(GetPrinterFolder());
  // The files hold a word and not an image, as these cases only look at whether the files exist.
  const auto touch = [](const std::string& path) { std::ofstream(path) << "page"; };

  // Kind 2 is no document for the wizard.
  PrintJobBlock other;
  other.kind = 2;
  touch(folder + "other.tif");
  // A refused job opens nothing, and its file stays where it was.
  EXPECT_EQ(Opened([&] { EXPECT_FALSE(SendFaxLauncher::RunSendWizardForPrintJob(other, (folder + "other.tif").c_str())); },
                   [](HWND) { return IDCANCEL; }),
            0);
  EXPECT_TRUE(fs::exists(folder + "other.tif"));

  // A colour job of three pages: its page files 000 to 002 go; colour can be chosen.
  PrintJobBlock colour;
  colour.kind = 4;
  colour.pageCount = 3;
  // The path passed in names the last page, colourjob002. With a count of 3 the job's pages are
  // 000, 001 and 002; the extra 003 would reveal a deletion that runs one page too far.
  for (const char* n : {"000", "001", "002"}) touch(folder + "colourjob" + n);
  touch(folder + "colourjob003");  // not one of the job's pages
  bool colourOffered = false;
  EXPECT_EQ(Opened([&] { EXPECT_FALSE(SendFaxLauncher::RunSendWizardForPrintJob(colour, (folder + "colourjob002").c_str())); },
                   [&](HWND sheet) {
                     HWND options = ShowPage(sheet, 3);
                     // Colour has to be preselected as well as available for a job printed in
                     // colour.
                     colourOffered = IsWindowEnabled(GetDlgItem(options, kColourButton)) &&
                                     IsDlgButtonChecked(options, kColourButton) == BST_CHECKED;
                     return IDCANCEL;
                   }),
            1);
  EXPECT_TRUE(colourOffered);
  for (const char* n : {"000", "001", "002"}) EXPECT_FALSE(fs::exists(folder + "colourjob" + n)) << n;
  EXPECT_TRUE(fs::exists(folder + "colourjob003"));

  // A black-and-white job: its one file goes; colour is not offered.
  PrintJobBlock mono;
  mono.kind = 0;
  mono.pageCount = 1;
  touch(folder + "mono.tif");
  bool colourDisabled = false;
  // A job of kind 0 is a single file under its full name, so the path passed in is itself the file
  // to delete.
  EXPECT_EQ(Opened([&] { EXPECT_FALSE(SendFaxLauncher::RunSendWizardForPrintJob(mono, (folder + "mono.tif").c_str())); },
                   [&](HWND sheet) {
                     HWND options = ShowPage(sheet, 3);
                     colourDisabled = !IsWindowEnabled(GetDlgItem(options, kColourButton)) &&
                                      IsDlgButtonChecked(options, kBlackAndWhiteButton) == BST_CHECKED;
                     return IDCANCEL;
                   }),
            1);
  EXPECT_TRUE(colourDisabled);
  EXPECT_FALSE(fs::exists(folder + "mono.tif"));
}

// --- cancelling ------------------------------------------------------------------------------------

TEST_F(Launcher, CancelDeletesTheFilesOfThisRunOnlyOnceTheDocumentsStepWasShown) {
  const std::string converted = HostFilePath(GetSendingFolder()) + "converted.tif";
  const std::string scanned = HostFilePath(GetScannedFolder()) + "scanned1.tif";
  // The first round cancels without opening the documents page and both files stay; the second
  // shows it before cancelling and both go.
  for (bool shown : {false, true}) {
    SCOPED_TRACE(shown);
    // Written anew in each round, so that the second does not depend on what the first left
    // behind.
    std::ofstream(converted) << "fax";
    std::ofstream(scanned) << "scan";
    AttachDocList list;
    AttachDoc doc(converted.c_str(), kDocConverted);
    doc.workPath = doc.path;
    list.Append(doc);
    list.AddDocument(scanned.c_str(), kDocScanned);
    Opened([&] { EXPECT_FALSE(SendFaxLauncher::RunNewFaxWizard(nullptr)); },
           [&](HWND sheet) {
             SendFaxPropertySheet* wizard = SheetOf(sheet);
             // The list is handed to the page before it has been shown, so the first round has
             // documents to lose too and differs only in the page not being visited.
             wizard->DocumentsPage()->SetDocuments(list);
             if (shown) ShowPage(sheet, 2);
             // The cancel goes through the sheet as its button would send it. Returning IDCANCEL
             // alone, as other tests do, would end the loop without that command.
             SendMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
             Pump();
             return IDCANCEL;
           });
    EXPECT_EQ(fs::exists(converted), !shown);
    EXPECT_EQ(fs::exists(scanned), !shown);
  }
}

// --- the options page's date and time ---------------------------------------------------------------

TEST_F(Launcher, ChoosingTomorrowFreesTheTimeAndTodayHoldsItToNow) {
  EXPECT_EQ(Opened([&] { SendFaxLauncher::RunNewFaxWizard(nullptr); },
                   [&](HWND sheet) {
                     HWND options = ShowPage(sheet, 3);
                     SendMessageA(GetDlgItem(options, kSendLaterButton), BM_CLICK, 0, 0);
                     Pump();
                     EXPECT_TRUE(IsWindowEnabled(GetDlgItem(options, kLaterTimeControl)));
                     HWND date = GetDlgItem(options, kLaterDateControl), time = GetDlgItem(options, kLaterTimeControl);
                     // Picks a day as a user would: sets the date control, then sends the page the
                     // change notification that a pick gives rise to. Returns the flags that say
                     // which limits the time control now has.
                     const auto choose = [&](int daysAhead) {
                       SYSTEMTIME day;
                       GetLocalTime(&day);
                       // Date arithmetic carries over month and year ends: one day after 31
                       // January gives 1 February, where adding 1 to the day field would give an
                       // invalid date.
                       const COleDateTime chosen = COleDateTime(day) + COleDateTimeSpan(daysAhead, 0, 0, 0);
                       chosen.GetAsSystemTime(day);
                       SendMessageA(date, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&day));
                       NMDATETIMECHANGE change = {};
                       change.nmhdr.hwndFrom = date;
                       change.nmhdr.idFrom = kLaterDateControl;
                       change.nmhdr.code = DTN_DATETIMECHANGE;
                       change.dwFlags = GDT_VALID;
                       change.st = day;
                       SendMessageA(options, WM_NOTIFY, kLaterDateControl, LPARAM(&change));
                       SYSTEMTIME range[2] = {};
                       return DWORD(SendMessageA(time, DTM_GETRANGE, 0, LPARAM(range)));
                     };
                     // Tomorrow comes before today, so the second call shows the lower limit being
                     // put on and the time being moved, not just a state left from opening the
                     // page.
                     EXPECT_EQ(choose(1) & GDTR_MIN, 0u) << "tomorrow: any time of day";
                     EXPECT_NE(choose(0) & GDTR_MIN, 0u) << "today: not before now";
                     SYSTEMTIME shown = {}, now = {};
                     SendMessageA(time, DTM_GETSYSTEMTIME, 0, LPARAM(&shown));
                     GetLocalTime(&now);
                     // The two clocks are read at slightly different moments, so a difference of
                     // up to 120 seconds in either direction is accepted.
                     EXPECT_LE(std::abs((COleDateTime(now) - COleDateTime(shown)).GetTotalSeconds()), 120.0)
                         << "today moves the time to now";
                     // The printed copy is remembered at once, for the next fax too.
                     SendMessageA(GetDlgItem(options, kPrintCopyBox), BM_CLICK, 0, 0);
                     Pump();
                     // Checked while the wizard is still open and about to be cancelled, so the
                     // value cannot have been written by finishing.
                     EXPECT_EQ(app_.GetProfileInt("Wizard", "PrintCopy", 0), 1u);
                     return IDCANCEL;
                   }),
            1);
}

// --- retrying ------------------------------------------------------------------------------------------

TEST_F(Launcher, RetryQueuesTheJobAgainAndSaysWhetherTheServerTookIt) {
  const LONG id = Queue({{FaxText::kDestName, "Failed"}}, kLogFailed);
  ServerRecord record;
  ASSERT_TRUE(CallFaxLogFind(record.out(), id) & 0xFFFF);
  // Read from the caller's record before the retry, since the expected count is relative: a job
  // with 0 retries must be stored with 1.
  const int retries = RecordGet(record.get(), fsr::kRetryCount);
  EXPECT_TRUE(SendFaxLauncher::RetryFaxJob(record.get()));
  auto row = Row(id);
  EXPECT_EQ(row["LOG"], "1");
  EXPECT_EQ(row["RETRYCOUNT"], std::to_string(retries + 1));
  // The stored job has moved on to log 1, but the record passed in still says failed. Callers that
  // need the new state have to fetch it again.
  EXPECT_EQ(RecordGet(record.get(), fsr::kLog), kLogFailed) << "the caller's record stays the caller's";

  EXPECT_FALSE(SendFaxLauncher::RetryFaxJob(nullptr));
  // Kept for last, because nothing after it can reach the server. The same record that was
  // accepted above is now refused, so the false comes from the missing server and not from the
  // job.
  StopServer(SIGKILL);
  EXPECT_FALSE(SendFaxLauncher::RetryFaxJob(record.get())) << "a refused update is reported";
}

// --- the main window's seams ---------------------------------------------------------------------------

TEST_F(Launcher, TheClientPartsPutTheLauncherBehindTheMainWindowsSeams) {
  // Must come first: the free functions called below reach the launcher through the seams that
  // this call fills.
  InstallClientParts();
  std::string caption;
  EXPECT_EQ(Opened([&] { EXPECT_FALSE(RunNewFaxWizard(nullptr)); },
                   [&](HWND sheet) {
                     caption = WindowText(sheet);
                     return IDCANCEL;
                   }),
            1);
  EXPECT_EQ(caption, Resource(kNewFaxCaption));
  std::vector<Contact> two(2);
  two[0].SetName("One");
  two[0].SetFaxNumber("1");
  two[1].SetName("Two");
  two[1].SetFaxNumber("2");
  // -1 separates a wizard that did not open from one that opened with no recipients.
  int listed = -1;
  Opened([&] { RunSendWizardToRecipients(&two, nullptr); },
         [&](HWND sheet) {
           // Leaving the first page makes the listed contacts the recipients.
           SendMessageA(sheet, PSM_SETCURSEL, 1, 0);
           Pump();
           listed = SheetOf(sheet)->GetRecipientCount();
           return IDCANCEL;
         });
  EXPECT_EQ(listed, 2);
  // The seams are shared beyond this test, so they are emptied again and later tests do not
  // inherit them.
  SetFaxWindowSeams({});
}

}  // namespace
}  // namespace vx::client::testing
