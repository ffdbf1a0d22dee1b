/*
 * Runs the wizard's frame and turns what its pages hold into fax records for the server. SubmitFax
 * walks the recipients, makes a document file for each, lets BuildSendRecord gather pages and user
 * settings into a record, and then rewrites the stored job or schedules a new one, with a journal
 * entry around the server call. OnPreview uses the same record builder but loads the result into a
 * preview frame. The sheet keeps its own copy of the source record, and checks the preview
 * window's handle before it uses the frame pointer.
 */
#include "client/sending/SendFaxPropertySheet.h"

#include <algorithm>

#include "client/core/DataFolders.h"
#include "client/core/FaxRecordServices.h"
#include "client/core/JobRecord.h"
#include "client/core/ServerLink.h"
#include "client/core/SubmissionJournal.h"
#include "client/core/UserDefinedData.h"
#include "client/core/VendrixMessageBox.h"
#include "client/sending/AttachDocumentsPropPage.h"
#include "client/sending/CoverLogoFiles.h"
#include "client/sending/HostFilePath.h"
#include "client/sending/PrintFaxes.h"
#include "client/sending/PxImage.h"
#include "client/sending/RerenderDocument.h"
#include "client/sending/RetrySettings.h"
#include "client/sending/SelectCoverPagePropPage.h"
#include "client/sending/SelectRecipientsPropPage.h"
#include "client/sending/SendOptionsPropPage.h"
#include "client/sending/ViewFaxFrame.h"
#include "platform/mfc/winapp.h"
#include "shared/CoverFile.h"

namespace {

constexpr char kUserSection[] = "UserInformation";
constexpr char kSendingSection[] = "Sending";
constexpr COLORREF kButtonTransparent = RGB(0, 255, 0);
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr UINT kButtonNormal = 164, kButtonPressed = 163, kButtonDisabled = 162;
constexpr UINT kHelpNormal = 215, kHelpPressed = 216;
constexpr int kHelpId = 9, kDividerId = 12326;
constexpr int kBackId = 12323, kNextId = 12324, kFinishId = 12325;

CString Profile(const char* section, const char* key, const char* fallback = "") {
  return AfxGetApp()->GetProfileString(section, key, fallback);
}
int ProfileInt(const char* section, const char* key, int fallback) {
  return int(AfxGetApp()->GetProfileInt(section, key, fallback));
}

void SetSendTime(LPVOID record, const COleDateTime& when) {
  // The same layout that SendTimeOf in the launcher reads back: 16-bit little-endian numbers, two
  // bytes apart, from year to second.
  const int parts[6] = {when.GetYear(), when.GetMonth(), when.GetDay(), when.GetHour(), when.GetMinute(), when.GetSecond()};
  for (int i = 0; i < 6; ++i)
    vx::shared::StoreLE(static_cast<uint8_t*>(record) + fsr::kSendTime.offset + 2 * i, int16_t(parts[i]));
}

// The moment the job may go: now, or the chosen date and time; with several recipients never
// sooner than the spacing from now, so the server does not take all of them at once.
COleDateTime SendMoment(SendOptionsPropPage* options, int spacing) {
  // Read once, so that the comparison below and the returned time use the same instant.
  const COleDateTime now = COleDateTime::GetCurrentTime();
  const COleDateTimeSpan span(0, 0, 0, spacing);
  if (!options || options->m_bSendNow) return spacing > 0 ? now + span : now;
  const COleDateTime date = options->GetLaterDate(), time = options->GetLaterTime();
  // Joins the date part of one value with the time part of the other.
  const COleDateTime chosen(date.GetYear(), date.GetMonth(), date.GetDay(), time.GetHour(), time.GetMinute(),
                            time.GetSecond());
  // With three recipients the spacing is 30 seconds: at 10:00:00 a chosen 10:00:10 becomes
  // 10:00:30, while 10:05:00 stays. With one recipient the spacing is 0 and the chosen time is
  // returned as it is.
  if (spacing > 0 && (chosen < now || chosen - now < span)) return now + span;
  return chosen;
}

// LocalID is a 20-byte field that the server reads up to its first NUL or its end: the 20
// characters a station identifier may have fill it.
void SetLocalId(LPVOID record, const CString& id) {
  char* field = static_cast<char*>(record) + fsr::kLocalID.offset;
  // Clearing the whole field first means that a shorter identifier is followed by NULs and nothing
  // of an earlier one remains.
  std::fill(field, field + fsr::kLocalID.width, '\0');
  const std::string text = id.GetString();
  // When the text is too long, the cut moves back as long as the first dropped byte is a
  // continuation byte. If bytes 19 and 20, counted from 0, form one character, the length goes
  // from 20 to 19 and the whole character is dropped. A text that fits is copied in full.
  size_t length = std::min<size_t>(text.size(), fsr::kLocalID.width);
  // Never end inside a UTF-8 sequence.
  while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  std::copy(text.begin(), text.begin() + std::ptrdiff_t(length), field);
}

// The wizard's buttons: white behind, the green of the pictures transparent, the caption drawn
// over the picture.
void MakeWizardButton(CVendrixHoverButton& button) {
  button.NormalBitmap = kButtonNormal;
  button.PressedBitmap = kButtonPressed;
  button.DisabledBitmap = kButtonDisabled;
  button.BackgroundColor = kWhite;
  button.TransparentColor = kButtonTransparent;
  button.TrackHover = TRUE;
  button.DrawCaption = TRUE;
}

// What the wizard still holds on disk: its documents' files and the logo its cover step composed.
std::vector<CString> WizardFiles(const AttachDocList& documents) {
  // The logo is listed whether or not a cover page was chosen.
  std::vector<CString> files = {CustomLogoPath()};
  for (int d = 0; d < documents.GetCount(); ++d) {
    const AttachDoc& doc = documents.GetAt(d);
    files.push_back(doc.path);
    files.push_back(doc.workPath);
    files.insert(files.end(), doc.pageFiles.begin(), doc.pageFiles.end());
  }
  return files;
}

void DeleteAllIfInDataFolder(const std::vector<CString>& paths) {
  // An empty path stands for a file the job does not have, so callers can pass record fields
  // without testing them first.
  for (const CString& path : paths)
    if (!path.IsEmpty()) DeleteIfInDataFolder(path);
}

// The fax as its sender knows it: the names of its documents, or that it is a cover page alone.
CString SubmissionDescription(const AttachDocList& documents) {
  CString names;
  for (int d = 0; d < documents.GetCount(); ++d) {
    const CString& path = documents.GetAt(d).path;
    // ReverseFind gives -1 when a separator is absent, so a bare name is kept whole. In
    // C:\in\a.pdf the last separator is at 5, and the text from 6 on, a.pdf, is used.
    const int slash = std::max(path.ReverseFind('/'), path.ReverseFind('\\'));
    if (!names.IsEmpty()) names += ", ";
    names += path.Mid(slash + 1);
  }
  return names.IsEmpty() ? LoadResourceString(kCoverPageAloneText) : names;
}

}  // namespace

int SubmissionSpacing(int recipients) {
  // The result is in seconds and grows in steps: 1 recipient gives 0, 4 give 30, 5 give 60 and 10
  // give 120. SendMoment takes 0 as no minimum delay.
  if (recipients <= 1) return 0;
  if (recipients <= 4) return 30;
  if (recipients <= 9) return 60;
  return 120;
}

IMPLEMENT_DYNAMIC(SendFaxPropertySheet, CVendrixWizardPropertySheet)

BEGIN_MESSAGE_MAP(SendFaxPropertySheet, CVendrixWizardPropertySheet)
  ON_MESSAGE(WM_INITDIALOG, OnInitDialogMessage)
  ON_MESSAGE(WM_SETTEXT, OnSetText)
  ON_COMMAND(IDCANCEL, OnCancel)
  ON_COMMAND(kPreviewButtonId, OnPreview)
  ON_MESSAGE(WM_SCANNED_IMAGE, OnScannedImage)
END_MESSAGE_MAP()

SendFaxPropertySheet::SendFaxPropertySheet(UINT captionId, CWnd* parent)
    : CVendrixWizardPropertySheet(captionId, parent) {}

SendFaxPropertySheet::SendFaxPropertySheet(LPCSTR caption, CWnd* parent)
    : CVendrixWizardPropertySheet(caption, parent) {}

SendFaxPropertySheet::~SendFaxPropertySheet() {
  // After the record copy is freed, a preview that is still open is closed through its window. It
  // is not deleted here, because the frame object goes with that window.
  SetSourceRecord(nullptr);
  if (ViewFaxFrame* frame = PreviewFrame()) frame->DestroyWindow();
}

ViewFaxFrame* SendFaxPropertySheet::PreviewFrame() const {
  // The frame object goes with its window: only a window still bound to it proves it lives.
  if (!m_pPreviewFrame || !::IsWindow(m_hPreviewFrame)) return nullptr;
  // Windows may give an old handle value to a new window. Looking the handle up in MFC's permanent
  // map and comparing the result with the pointer catches that without touching the object behind
  // the pointer.
  return CWnd::FromHandlePermanent(m_hPreviewFrame) == m_pPreviewFrame ? m_pPreviewFrame : nullptr;
}

void SendFaxPropertySheet::SetSourceRecord(LPCVOID record) {
  // The sheet owns this copy. The old one is freed before the new one is made, so the argument
  // must not point to the sheet's own record. Null just clears it.
  if (m_pSourceRecord) FreeFaxRecordCopy(m_pSourceRecord);
  m_pSourceRecord = record ? CopyFaxRecord(record) : nullptr;
}

SelectRecipientsPropPage* SendFaxPropertySheet::RecipientsPage() const {
  // The index depends on the order in which SendFaxWizard adds the pages. The cast gives null if a
  // page of another class stands there, which the sheet's own methods test for; the same holds for
  // the three getters below.
  return dynamic_cast<SelectRecipientsPropPage*>(GetPage(0));
}
SelectCoverPagePropPage* SendFaxPropertySheet::CoverPage() const {
  return dynamic_cast<SelectCoverPagePropPage*>(GetPage(1));
}
AttachDocumentsPropPage* SendFaxPropertySheet::DocumentsPage() const {
  return dynamic_cast<AttachDocumentsPropPage*>(GetPage(2));
}
SendOptionsPropPage* SendFaxPropertySheet::OptionsPage() const {
  return dynamic_cast<SendOptionsPropPage*>(GetPage(3));
}

int SendFaxPropertySheet::GetRecipientCount() const {
  SelectRecipientsPropPage* page = RecipientsPage();
  return page ? page->GetRecipientCount() : 0;
}

Contact SendFaxPropertySheet::GetRecipient(int index) const {
  // Without a recipients page the caller gets an empty contact.
  Contact recipient;
  if (SelectRecipientsPropPage* page = RecipientsPage()) page->GetRecipient(recipient, index);
  return recipient;
}

AttachDocList SendFaxPropertySheet::GetDocumentList() const {
  AttachDocumentsPropPage* page = DocumentsPage();
  return page ? page->GetDocuments() : AttachDocList();
}

int SendFaxPropertySheet::ShowSubmitMessage(UINT captionId, const CString& text, UINT style, UINT helpId) {
  return ShowMessageBoxText(captionId, text, style, helpId);
}

// Takes the documents as the page holds them now. SubmitFax uses the other form, so that its
// records describe the list it is working through.
LPVOID SendFaxPropertySheet::BuildSendRecord(const CString& faxFile, const Contact& recipient,
                                             SelectCoverPagePropPage* coverPage, SendOptionsPropPage* optionsPage,
                                             AttachDocumentsPropPage* documentsPage, BOOL preview, int spacing) {
  return BuildSendRecord(faxFile, recipient, coverPage, optionsPage,
                         documentsPage ? documentsPage->GetDocuments() : AttachDocList(), preview, spacing);
}

// Fills a new record and hands it to the caller, who frees it with FreeFaxRecord; null means that
// none could be allocated. Pages may be null: without a cover page step there is no cover, and
// without an options page the fax is black and white and goes as soon as the spacing allows.
LPVOID SendFaxPropertySheet::BuildSendRecord(const CString& faxFile, const Contact& recipient,
                                             SelectCoverPagePropPage* coverPage, SendOptionsPropPage* optionsPage,
                                             const AttachDocList& documents, BOOL preview, int spacing) {
  LPVOID record = AllocFaxRecord();
  if (!record) return nullptr;
  // Initialises the record, so it has to run before the fields below are set.
  CallFaxInitSendStruct(record);
  // A preview, or a fax that is a cover page alone, comes without a file name, and the file list
  // then stays as the initialisation left it.
  if (!faxFile.IsEmpty()) SetRecordText(record, FaxText::kFileList, faxFile);
  SetRecordText(record, FaxText::kDestName, recipient.GetName());
  SetLocalId(record, Profile(kUserSection, "FaxId"));
  SetRecordText(record, FaxText::kDestFax, recipient.GetFaxNumber());
  SetRecordText(record, FaxText::kSubject, Profile(kUserSection, "Address"));
  SetRecordText(record, FaxText::kFromLine, Profile(kUserSection, "Name"));
  // The banner is on unless the stored setting is 0.
  if (ProfileInt(kSendingSection, "Header", 1)) SetRecordText(record, FaxText::kBannerText, LoadResourceString(kBannerText));

  UserDefinedData data;
  data.SetAttachDocList(documents);
  CString coverFile;
  if (coverPage && coverPage->IsCoverPageChosen()) {
    // The record names the file that PrepareCoverPage returns. SubmitFax deletes that file again
    // if the job is refused.
    const SCoverPageSettings settings = coverPage->PrepareCoverPage(preview != FALSE);
    coverFile = settings.templatePath;
    data.SetLogoSettings(settings);
    data.SetTrailingValue(settings.templateIndex);
  }
  SetRecordText(record, FaxText::kCoverFile, coverFile);
  // The note is stored even when no cover page is chosen.
  if (coverPage) SetRecordText(record, FaxText::kCoverText, coverPage->GetNote());
  SetRecordText(record, FaxText::kFromComp, Profile(kUserSection, "Company"));
  SetRecordText(record, FaxText::kToCompany, recipient.GetCompany());
  SetRecordText(record, FaxText::kFromFax, Profile(kUserSection, "FaxNumber"));
  SetRecordText(record, FaxText::kFromPhon, Profile(kUserSection, "PhoneNumber"));

  const bool colour = optionsPage && !optionsPage->m_bBlackAndWhite;
  data.SetDateTime(COleDateTime::GetCurrentTime());
  data.SetColorFax(colour ? 1 : 0);
  // Follows the same rule as SendMoment: a missing options page counts as send now.
  data.SetFlagB(!optionsPage || optionsPage->m_bSendNow ? 1 : 0);
  // A colour fax is measured by its page files, a black and white one by its converted file, and
  // the cover is added to either: a file of 40000 with a cover of 2000 gives 42000. A black and
  // white preview has no converted file and counts the cover alone.
  ULONGLONG size = colour ? documents.GetTotalPageFileSize() : (faxFile.IsEmpty() ? 0 : GetFileLength(faxFile));
  if (!coverFile.IsEmpty()) size += vx::shared::GetCoverPageSize(coverFile.GetString());
  data.SetFaxSize(long(size));
  // Format turns the collected user data into the text the record stores, so it has to follow the
  // last setter.
  SetRecordText(record, FaxText::kOptionText, data.Format());

  RecordSet(record, fsr::kReserved78, 60);
  RecordSet(record, fsr::kRetries, int16_t(StoredRetryCount()));
  // The setting is in minutes and the record takes it times 60: a wait of 5 minutes is stored as
  // 300.
  RecordSet(record, fsr::kRetryDelay, int16_t(StoredWaitMinutes() * 60));
  RecordSet(record, fsr::kSendRes, 1);
  SetSendTime(record, SendMoment(optionsPage, spacing));
  return record;
}

// Replaces the stored job by giving the new record that job's id. The sheet must have a source
// record. On false no old file has been deleted, and the caller removes the files made for the
// change.
bool SendFaxPropertySheet::RewriteStoredJob(LPVOID record, const AttachDocList& documents) {
  const LONG id = RecordGet(m_pSourceRecord, fsr::kID);
  // The stored job as the server has it now: one being sent, or gone, is not overwritten.
  ServerRecord stored;
  // A low word of 0 means that the job was not found. The state is taken from the server because
  // the sheet's copy dates from before the wizard ran, and the job may have started since.
  if (!(CallFaxLogFind(stored.out(), id) & 0xFFFF) || !stored || RecordGet(stored.get(), fsr::kLog) == kLogSending)
    return false;
  UserDefinedData old;
  old.Parse(RecordText(stored.get(), FaxText::kOptionText), kLastUserDataField);
  old.SetDateTime(COleDateTime::GetCurrentTime());

  RecordSet(record, fsr::kID, id);
  RecordSet(record, fsr::kLog, uint16_t(kLogPending));
  const CString cover = RecordText(record, FaxText::kCoverFile);
  // The cover counts as one page: five page files with a cover are stored as 6.
  RecordSet(record, fsr::kTotalPages, int16_t(documents.GetPageFileCount() + (cover.IsEmpty() ? 0 : 1)));
  if (!CallFaxUpdate(record)) return false;

  // Only now that the server holds the new files are the old ones let go; a file the changed job
  // still names stays.
  std::vector<CString> oldFiles = {RecordText(stored.get(), FaxText::kFileList),
                                   RecordText(stored.get(), FaxText::kCoverFile), old.GetComposedLogo()};
  UserDefinedData now;
  now.Parse(RecordText(record, FaxText::kOptionText), kLastUserDataField);
  // If both jobs name the same file, such as an unchanged logo, it is taken off the list of old
  // files; otherwise the changed job would lose it.
  const CString kept[] = {RecordText(record, FaxText::kFileList), cover, now.GetComposedLogo()};
  std::erase_if(oldFiles, [&](const CString& f) { return std::find(std::begin(kept), std::end(kept), f) != std::end(kept); });
  DeleteAllIfInDataFolder(oldFiles);
  return true;
}

// Returns 1 if at least one recipient's fax was queued and 0 if none was, so a partly failed
// submission still counts as success. Most failures concern one recipient and the loop goes on,
// but a document that cannot be converted ends it, since the remaining recipients would get the
// same documents.
int SendFaxPropertySheet::SubmitFax() {
  int success = 0;
  bool rewritten = false;
  std::vector<LPVOID> printList;
  SelectCoverPagePropPage* coverPage = CoverPage();
  SendOptionsPropPage* optionsPage = OptionsPage();

  // A cover whose template or logo cannot be read would go out blank or without its logo.
  if (coverPage && coverPage->IsCoverPageChosen() && !coverPage->CheckChosenCoverFiles()) return 0;

  AttachDocList documents = GetDocumentList();
  const CString workPaths = documents.GetWorkPathString();
  const int count = GetRecipientCount();
  const int spacing = SubmissionSpacing(count);
  std::vector<JournalRecipient> everyone;
  for (int i = 0; i < count; ++i) {
    const Contact recipient = GetRecipient(i);
    everyone.push_back({recipient.GetName(), recipient.GetFaxNumber()});
  }
  // A client stopped before the last job is queued leaves the note for its next start.
  SubmissionJournal journal(SubmissionDescription(documents), everyone);

  for (int i = 0; i < count; ++i) {
    CWaitCursor wait;
    // A file for each recipient, so that deleting one job's file leaves the other jobs alone.
    CString faxFile = MakeUniqueFileName(GetSendingFolder(), "txf");
    if (documents.GetCount() > 0 && faxFile.IsEmpty()) {
      // The sending folder takes no new file: nothing can be made for this recipient.
      ShowSubmitMessage(kSubmitCaption, LoadResourceString(kNoRecordText), MB_ICONEXCLAMATION, UINT(-1));
      journal.Settled(i);
      continue;
    }
    if (documents.GetCount() == 0) {
      // A cover page alone needs no document file. The new file is given up, and the empty name
      // makes BuildSendRecord leave the file list alone.
      if (!faxFile.IsEmpty()) DeleteIfInDataFolder(faxFile);
      faxFile.Empty();
    } else {
      for (int d = 0; d < documents.GetCount(); ++d)
        if (!documents.GetAt(d).pageFiles.empty()) RerenderDocument(documents.GetAt(d));
      // The conversion reads and writes its files by host path: the data folders' names carry
      // backslashes.
      const LONG failed = CallFaxCreate(HostFilePath(workPaths).c_str(), HostFilePath(faxFile).c_str()) & 0xFFFF;
      if (failed > 0) {
        CString text;
        // A positive result is the number of the failed document, counted from 1. With three
        // documents, 2 gives index 1, the second one; a 7 is capped at 3 and gives index 2, the
        // last.
        const int index = std::min(int(failed), documents.GetCount()) - 1;
        text.Format(LoadResourceString(kDocumentFailedText), ShownPath(documents.GetAt(index).path).GetString());
        ShowSubmitMessage(kDocumentFailedCaption, text, MB_ICONHAND, kSubmitHelpId);
        DeleteIfInDataFolder(faxFile);
        // Recipients queued before this one stay queued, and the printing and clean-up after the
        // loop still run for them.
        break;
      }
    }

    const Contact recipient = GetRecipient(i);
    LPVOID record = BuildSendRecord(faxFile, recipient, coverPage, optionsPage, documents, FALSE, spacing);
    if (!record) {
      ShowSubmitMessage(kSubmitCaption, LoadResourceString(kNoRecordText), MB_ICONEXCLAMATION, UINT(-1));
      journal.Settled(i);
      continue;
    }

    bool queued = false;
    // Entered before the server is called and settled after it, whether the job was taken or
    // refused. A client that stops in between leaves this recipient unsettled.
    journal.Queuing(i, record);
    // The flag is set before the attempt, so the stored job is tried once. With three recipients
    // the first takes over its id and the other two become new jobs. A job sent again as new does
    // not come through here.
    if (m_pSourceRecord && !rewritten && !m_bSendAsNew) {
      rewritten = true;
      queued = RewriteStoredJob(record, documents);
      if (!queued) {
        // The stored job keeps its files; the ones made for the change go.
        ShowSubmitMessage(kSubmitCaption, LoadResourceString(kChangeRefusedText), MB_ICONHAND, kSubmitHelpId);
        DeleteAllIfInDataFolder({faxFile, RecordText(record, FaxText::kCoverFile)});
      }
    } else {
      const LONG id = CallFaxSchedule(record);
      RecordSet(record, fsr::kLog, uint16_t(kLogPending));
      // Zero is a refusal. Any other value is the new job's id, which the record needs before it
      // can be used for a printed copy.
      if (id == 0) {
        CString text;
        text.Format(LoadResourceString(kRefusedForText), recipient.GetName().GetString(),
                    recipient.GetFaxNumber().GetString());
        ShowSubmitMessage(kSubmitCaption, LoadResourceString(kNotQueuedText) + " " + text, MB_ICONHAND, kSubmitHelpId);
        // The files made for the refused job go, and with them what earlier sessions left.
        UserDefinedData made;
        // The logo's file name sits inside the record's user data text, so that is parsed again to
        // find the file.
        made.Parse(RecordText(record, FaxText::kOptionText), kLastUserDataField);
        DeleteAllIfInDataFolder({faxFile, RecordText(record, FaxText::kCoverFile), made.GetComposedLogo()});
        RemoveLeftOverFiles(WizardFiles(documents));
      } else {
        RecordSet(record, fsr::kID, id);
        queued = true;
      }
    }
    journal.Settled(i);
    if (queued) success = 1;
    // A queued record that is to be printed outlives the loop in printList; the others are freed
    // here. Either way a record is freed exactly once.
    if (optionsPage && optionsPage->m_bPrintCopy && queued) {
      printList.push_back(record);
    } else {
      FreeFaxRecord(record);
    }
  }

  if (!printList.empty()) {
    // The printing must be done with the records when this returns, because they are freed right
    // after.
    PrintCopies(std::vector<LPCVOID>(printList.begin(), printList.end()));
    for (LPVOID record : printList) FreeFaxRecord(record);
  }
  if (success) {
    // The list here is this method's own copy, so the page is told separately. When nothing was
    // queued both are skipped, and the page keeps its documents for another try.
    documents.RemoveAll(TRUE);
    if (AttachDocumentsPropPage* page = DocumentsPage()) page->FinishSubmission();
  }
  return success;
}

void SendFaxPropertySheet::PrintCopies(const std::vector<LPCVOID>& records) {
  // Printing copies runs behind the user's work, and the client's priorities come back after.
  HANDLE process = GetCurrentProcess();
  HANDLE thread = GetCurrentThread();
  // The old priorities are read before they are changed. A class of 0 means that the query failed,
  // and it is not a value that could be set back. The two handles are pseudo handles and need no
  // closing.
  const DWORD processClass = GetPriorityClass(process);
  const int threadPriority = GetThreadPriority(thread);
  SetPriorityClass(process, IDLE_PRIORITY_CLASS);
  SetThreadPriority(thread, THREAD_PRIORITY_IDLE);
  PrintFaxes(records, FALSE);
  if (processClass) SetPriorityClass(process, processClass);
  SetThreadPriority(thread, threadPriority);
}

LRESULT SendFaxPropertySheet::OnInitDialogMessage(WPARAM, LPARAM) {
  // Default handling comes first, because OnInitDialog looks up and changes the sheet's standard
  // controls, which have to exist by then.
  const LRESULT result = Default();
  OnInitDialog();
  return result;
}

// Hides the sheet's own help button and divider, turns the four standard buttons into picture
// buttons, lays them out from the right edge and adds the preview and help buttons. Positions come
// after subclassing, because place moves just those buttons that have a window.
BOOL SendFaxPropertySheet::OnInitDialog() {
  if (HWND help = ::GetDlgItem(m_hWnd, kHelpId)) {
    ::EnableWindow(help, FALSE);
    ::ShowWindow(help, SW_HIDE);
  }
  if (HWND divider = ::GetDlgItem(m_hWnd, kDividerId)) ::ShowWindow(divider, SW_HIDE);

  struct Wizard {
    CVendrixHoverButton* button;
    int id;
  } buttons[] = {{&m_btnBack, kBackId}, {&m_btnNext, kNextId}, {&m_btnCancel, IDCANCEL}, {&m_btnFinish, kFinishId}};
  for (const Wizard& b : buttons) {
    MakeWizardButton(*b.button);
    // The button is made owner-drawn, since with a standard style Windows would paint it itself
    // and not ask for the pictures. A control that is not there is passed over, and place later
    // skips its object.
    if (HWND control = ::GetDlgItem(m_hWnd, b.id)) {
      ::SendMessageA(control, BM_SETSTYLE, BS_OWNERDRAW, TRUE);
      b.button->SubclassDlgItem(UINT(b.id), this);
    }
  }

  CBitmap normal;
  normal.LoadBitmap(kButtonNormal);
  BITMAP size = {};
  if (normal.m_hObject) ::GetObjectA(normal, sizeof size, &size);
  // The buttons take the size of their picture, or 75 by 23 when it cannot be loaded.
  const int w = size.bmWidth > 0 ? size.bmWidth : 75, h = size.bmHeight > 0 ? size.bmHeight : 23;
  RECT client;
  GetClientRect(&client);
  const int y = client.bottom - h - 4;
  // Positions run from right to left. In a client area 500 wide with buttons of 75, Cancel starts
  // at 421, Next at 338, Back at 259 and, further down, Preview at 176.
  const int cancelX = client.right - w - 4;
  const int nextX = cancelX - 8 - w;
  const int backX = nextX - 4 - w;
  const auto place = [&](CWnd& button, int x) {
    if (button.m_hWnd) button.SetWindowPos(nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  };
  place(m_btnCancel, cancelX);
  place(m_btnNext, nextX);
  // Finish takes the place of Next, as a wizard shows one or the other.
  place(m_btnFinish, nextX);
  place(m_btnBack, backX);

  HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
  const int previewX = backX - 8 - w;
  MakeWizardButton(m_btnPreview);
  const RECT previewRect = {previewX, y, previewX + w, y + h};
  // Created without WS_VISIBLE, so it stays hidden until a call shows it. For a job that is
  // changed or sent again that happens further down.
  m_btnPreview.Create(LoadResourceString(kPreviewCaption), WS_CHILD | WS_TABSTOP | BS_OWNERDRAW, previewRect, this,
                      kPreviewButtonId);
  if (font) m_btnPreview.SendMessage(WM_SETFONT, WPARAM(font), FALSE);
  // The button is new, so the state kept in the flag is applied to it here.
  m_btnPreview.EnableWindow(m_bPreviewEnabled);

  CBitmap helpBitmap;
  helpBitmap.LoadBitmap(kHelpNormal);
  BITMAP helpSize = {};
  if (helpBitmap.m_hObject) ::GetObjectA(helpBitmap, sizeof helpSize, &helpSize);
  const int hw = helpSize.bmWidth > 0 ? helpSize.bmWidth : 23, hh = helpSize.bmHeight > 0 ? helpSize.bmHeight : 23;
  // Placed from the bottom left corner. With a picture 23 high in a client area 400 high, the
  // button reaches from 369 to 392.
  const RECT helpRect = {client.left + 13, client.bottom - 8 - hh, client.left + 13 + hw, client.bottom - 8};
  m_btnHelp.NormalBitmap = kHelpNormal;
  m_btnHelp.PressedBitmap = kHelpPressed;
  m_btnHelp.TransparentColor = kButtonTransparent;
  m_btnHelp.FocusMargins = {4, 4, 4, 4};
  m_btnHelp.DrawCaption = FALSE;  // the label beside it says it
  m_btnHelp.Create(LoadResourceString(kHelpCaption), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, helpRect,
                   this, kHelpButtonId);
  if (font) m_btnHelp.SendMessage(WM_SETFONT, WPARAM(font), FALSE);

  RECT labelRect = helpRect;
  ::OffsetRect(&labelRect, hw + 4, hh / 4);
  labelRect.right = labelRect.left + 120;
  m_helpLabel.Create(LoadResourceString(kHelpCaption), WS_CHILD | WS_VISIBLE, labelRect, this);
  if (font) m_helpLabel.SendMessage(WM_SETFONT, WPARAM(font), FALSE);
  m_helpLabel.m_nBackEffect = int(WKSTATIC_NO_BACKGROUND);
  // It stands on the dark side band, beside the round button.
  m_helpLabel.SetTextColor(RGB(255, 255, 255), FALSE);
  m_helpLabel.SetFitToText(TRUE);

  if (m_bEditJob || m_bSendAsNew) m_btnPreview.ShowWindow(SW_SHOW);
  // Opened on its last step, the wizard activated that page before these buttons existed.
  if (SendOptionsPropPage* options = OptionsPage(); options && GetActivePage() == options) options->ShowStepButtons();
  // This passes through OnSetText, which puts in the caption itself and uses the new-fax one when
  // m_strCaption is empty.
  SetWindowText(m_strCaption);
  return TRUE;
}

// The wizard keeps its own caption on every step (the pages' titles would replace it).
LRESULT SendFaxPropertySheet::OnSetText(WPARAM, LPARAM) {
  // The text that arrives with the message is ignored. Passing the caption straight to
  // DefWindowProc, and not through SetWindowText, keeps this handler from calling itself.
  const CString caption = m_strCaption.IsEmpty() ? LoadResourceString(kNewFaxCaption) : m_strCaption;
  return DefWindowProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(caption.GetString()));
}

void SendFaxPropertySheet::OnCancel() {
  AttachDocumentsPropPage* page = DocumentsPage();
  // For a changed job just the documents added in this run are taken, because the stored job still
  // needs its own; in the other modes it is the page's whole list. Entry 0 is removed until the
  // list is empty. Unchanged documents are left alone.
  if (page && page->m_bChanged) {
    // This run's converted files go, unless a job in the log uses them.
    AttachDocList made = m_bEditJob && m_pSourceRecord ? page->GetAddedDocuments() : page->GetDocuments();
    while (made.GetCount() > 0) made.RemoveAt(0, 0, 0);
  }
  // The normal cancel handling comes last, so the clean-up above can still read the page.
  Default();
}

void SendFaxPropertySheet::OnPreview() {
  SelectCoverPagePropPage* coverPage = CoverPage();
  // SubmitFax starts with the same test, so a preview stops where a submission would.
  if (coverPage && coverPage->IsCoverPageChosen() && !coverPage->CheckChosenCoverFiles()) return;
  AttachDocumentsPropPage* documents = DocumentsPage();
  // Has to come before GetDocumentList below, so that the record describes the documents as
  // prepared.
  if (documents) documents->PrepareDocuments(this);
  CWaitCursor wait;
  // The preview shows the fax as the first recipient would get it. Its record has no document file
  // and no spacing, and is not passed to the server.
  const Contact first = GetRecipient(0);
  LPVOID record = BuildSendRecord(CString(), first, coverPage, OptionsPage(), GetDocumentList(), TRUE, 0);
  if (!record) return;
  ViewFaxFrame* frame = PreviewFrame();
  // A preview that is still open is used again. A new frame is remembered together with its window
  // handle, because PreviewFrame needs both to tell whether it is alive.
  if (!frame) {
    frame = new ViewFaxFrame;
    frame->SetOwnerWindow(this);
    if (!frame->CreateFrame(0, WS_OVERLAPPEDWINDOW, this, nullptr)) {
      delete frame;
      FreeFaxRecord(record);
      return;
    }
    m_pPreviewFrame = frame;
    m_hPreviewFrame = frame->m_hWnd;
  }
  // The sheet is still disabled when this method returns, so its pages cannot be changed by hand
  // while the preview is up.
  EnableWindow(FALSE);
  frame->SetTitleText(LoadResourceString(kPreviewTitle));
  frame->RestoreAndShow();
  frame->LoadFax(record);
  // The preview's cover file and logo page were made for it alone: they go when it closes.
  frame->SetDeleteTempFilesOnClose(TRUE);
  FreeFaxRecord(record);
}

LRESULT SendFaxPropertySheet::OnScannedImage(WPARAM wParam, LPARAM) {
  AttachDocumentsPropPage* page = DocumentsPage();
  // wParam tells TakeScannedPage which page to fetch. A zero, a missing documents page or a page
  // that cannot be fetched adds nothing, and the answer is 0 in those cases too.
  if (wParam && page) {
    PxImage image;
    if (TakeScannedPage(DWORD(wParam), image)) page->AddScannedImage(image);
  }
  return 0;
}
