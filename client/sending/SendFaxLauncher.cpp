/*
 * Builds the sheet and its four pages, preloads them from a contact list, a stored record or a
 * print job, and runs the sheet modally. The path for an existing fax splits into forwarding,
 * resending and changing; each fills the pages in its own way and marks the mode on the sheet,
 * after which the flags are copied to the pages and the sheet gets the source record. Preloading
 * comes before Run, which returns once the wizard has closed. Install hands these entry points to
 * the main window as callbacks.
 */
#include "client/sending/SendFaxLauncher.h"

#include "client/core/FaxRecordServices.h"
#include "client/core/JobRecord.h"
#include "client/core/ServerLink.h"
#include "client/core/UserDefinedData.h"
#include "client/core/VendrixMessageBox.h"
#include "client/records/ModifyFaxInformation.h"
#include "client/sending/AttachDocumentsPropPage.h"
#include "client/sending/FaxPageLoader.h"
#include "client/sending/SelectCoverPagePropPage.h"
#include "client/sending/SelectRecipientsPropPage.h"
#include "client/sending/SendFaxPropertySheet.h"
#include "client/sending/SendOptionsPropPage.h"
#include "platform/mfc/winapp.h"

namespace {

constexpr WORD kPrintJobBlackAndWhite = 0;
constexpr WORD kPrintJobColour = 4;

// A stored job's cover page as the cover page step takes it: the user data's logo and template
// index, the record's own cover page file.
SCoverPageSettings CoverSettingsOf(LPCVOID record, const UserDefinedData& data) {
  // The logo fields are the base part of the cover settings, so the cast assigns them together and
  // leaves the template fields to the next two lines.
  SCoverPageSettings settings;
  static_cast<SLogoSettings&>(settings) = data.GetLogoSettings();
  settings.templateIndex = data.GetTrailingValue();
  settings.templatePath = RecordText(record, FaxText::kCoverFile);
  return settings;
}

COleDateTime SendTimeOf(LPCVOID record) {
  // The send time is six little-endian 16-bit numbers in a row: year, month, day, hour, minute,
  // second. The minute, for instance, is part 4 and sits 8 bytes into the field. Numbers that form
  // no date give a value whose status is not valid, which the caller has to test.
  const auto* p = static_cast<const uint8_t*>(record) + fsr::kSendTime.offset;
  int parts[6];
  for (int i = 0; i < 6; ++i) parts[i] = vx::shared::LoadLE<int16_t>(p + 2 * i);
  return COleDateTime(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
}

}  // namespace

struct SendFaxWizard::Pages {
  SelectRecipientsPropPage recipients;
  SelectCoverPagePropPage cover;
  AttachDocumentsPropPage documents;
  SendOptionsPropPage options;
};

SendFaxWizard::SendFaxWizard(UINT captionId, CWnd* parent)
    : sheet(new SendFaxPropertySheet(captionId, parent)), pages(new Pages) {
  sheet->SetWizardMode();
  // The order of these calls is a contract: the sheet finds its pages by index, recipients 0,
  // cover 1, documents 2 and options 3.
  sheet->AddPage(&pages->recipients);
  sheet->AddPage(&pages->cover);
  sheet->AddPage(&pages->documents);
  sheet->AddPage(&pages->options);
  pages->documents.m_pCoverPage = &pages->cover;
}

SendFaxWizard::~SendFaxWizard() {
  // The sheet goes first because it holds pointers to the pages, which are members of Pages and
  // not allocated one by one. The other order would leave its destructor with dangling pages.
  delete sheet;
  delete pages;
}

bool SendFaxWizard::Run(CWnd* parent) {
  // The parent is enabled again only if it was enabled on entry, so a window already disabled by
  // something else stays that way.
  const bool enabled = parent && parent->m_hWnd && parent->IsWindowEnabled();
  if (enabled) parent->EnableWindow(FALSE);
  const INT_PTR result = sheet->DoModal();
  if (enabled) parent->EnableWindow(TRUE);
  return result != IDCANCEL;
}

bool SendFaxLauncher::RunNewFaxWizard(CWnd* parent) {
  SendFaxWizard wizard(kNewFaxCaption, parent);
  return wizard.Run(parent);
}

bool SendFaxLauncher::RunSendWizardToRecipients(std::vector<Contact> contacts, CWnd* parent) {
  SendFaxWizard wizard(kNewFaxCaption, parent);
  wizard.Sheet().RecipientsPage()->SetRecipients(std::move(contacts));
  return wizard.Run(parent);
}

// With sendAsNew a received record is forwarded and another record is resent; without it the
// queued job is changed in place. The caller's record is not altered, and a null one returns false
// before a wizard is built.
bool SendFaxLauncher::RunExistingFaxWizard(LPCVOID record, bool sendAsNew, CWnd* parent) {
  if (!record) return false;
  CWaitCursor wait;
  SendFaxWizard wizard(sendAsNew ? kNewFaxCaption : kChangeFaxCaption, parent);
  SendFaxPropertySheet& sheet = wizard.Sheet();
  SelectRecipientsPropPage& recipients = *sheet.RecipientsPage();
  SelectCoverPagePropPage& cover = *sheet.CoverPage();
  AttachDocumentsPropPage& documents = *sheet.DocumentsPage();
  SendOptionsPropPage& options = *sheet.OptionsPage();
  sheet.EnablePreview();

  UserDefinedData data;
  data.Parse(RecordText(record, FaxText::kOptionText), kLastUserDataField);
  // The record handed to the sheet: the caller's, or the one the server holds after a change.
  ServerRecord refreshed;
  // This moves to refreshed when the forwarding branch has stored a change. refreshed is declared
  // outside that branch so that it still exists when SetSourceRecord is called.
  LPCVOID source = record;

  if (sendAsNew && RecordGet(record, fsr::kLog) == kLogReceived) {
    // Forwarding: the received pages are the documents.
    std::vector<CString> pageFiles;
    ExpandPageFileNames(RecordText(record, FaxText::kFileList), pageFiles);
    AttachDocList pagesAsDocuments;
    for (const CString& page : pageFiles) pagesAsDocuments.AddDocument(page, kDocEarlierFax);
    documents.SetDocuments(pagesAsDocuments);
    cover.SetNote(LoadResourceString(kForwardedFaxNote));
    if (!data.IsColorFax()) {
      // A page shows its colours once it is loaded.
      FaxPageLoader loader;
      // Pages are loaded until one shows colour: a fax whose second page is the first in colour
      // stops after page index 1.
      if (loader.LoadFaxDocuments(record))
        for (int page = 0; page < loader.GetPageCount() && !loader.IsColourFax(); ++page) loader.LoadPage(page);
      if (loader.IsColourFax()) {
        // Marked once, so that the server and later forwards know it without loading the pages.
        data.SetColorFax(1);
        LPVOID copy = CopyFaxRecord(record);
        SetRecordText(copy, FaxText::kOptionText, data.Format());
        const BOOL stored = CallFaxUpdate(copy);
        FreeFaxRecordCopy(copy);
        // The low word of the lookup's result says whether the record was found. If the update or
        // the lookup fails, source stays the caller's record and the wizard still opens.
        if (stored && (CallFaxLogFind(refreshed.out(), RecordGet(record, fsr::kID)) & 0xFFFF) && refreshed)
          source = refreshed.get();
      }
    }
    sheet.m_bSendAsNew = 1;
  } else if (sendAsNew) {
    // Resending: the stored documents, converted afresh.
    AttachDocList list = data.GetAttachDocList();
    list.ResetConversions();
    documents.SetDocuments(list);
    cover.SetCoverSettings(CoverSettingsOf(record, data));
    sheet.m_bSendAsNew = 1;
  } else {
    // Changing a queued job.
    recipients.UseTemplate(kSelectRecipientsEditTemplate);
    cover.m_psp.pszTemplate = MAKEINTRESOURCEA(kChangeCoverPageTemplate);
    Contact recipient;
    recipient.SetName(RecordText(record, FaxText::kDestName));
    recipient.SetCompany(RecordText(record, FaxText::kToCompany));
    recipient.SetFaxNumber(RecordText(record, FaxText::kDestFax));
    recipients.SetRecipients({recipient});
    cover.SetCoverSettings(CoverSettingsOf(record, data));
    cover.SetNote(RecordText(record, FaxText::kCoverText));
    documents.SetDocuments(data.GetAttachDocList());
    const COleDateTime when = SendTimeOf(record);
    // A time that is no valid date, or has been reached, becomes send now. A job set for 18:00
    // keeps its time when opened at 17:00, but not when opened at 18:00 or after.
    if (when.GetStatus() != COleDateTime::valid || when <= COleDateTime::GetCurrentTime()) {
      options.m_bSendNow = 1;
    } else {
      options.m_bSendNow = 0;
      options.SetLaterDateTime(when);
    }
    sheet.m_bEditJob = 1;
    options.SetStoredJobBlackAndWhite(!data.IsColorFax());
  }
  // This has to follow the branches, because forwarding may just have marked data as colour. The
  // changing branch makes the same call itself.
  if (sendAsNew) options.SetStoredJobBlackAndWhite(!data.IsColorFax());

  // The pages hold their own copies of the mode flags, so these lines come after the branches that
  // set them on the sheet.
  recipients.m_bEditJob = cover.m_bEditJob = documents.m_bEditJob = sheet.m_bEditJob;
  recipients.m_bSendAsNew = cover.m_bSendAsNew = documents.m_bSendAsNew = sheet.m_bSendAsNew;
  documents.m_bHasSourceRecord = TRUE;
  documents.m_nSourceJobId = RecordGet(source, fsr::kID);
  // The sheet makes its own copy, so it does not depend on how long refreshed or the caller's
  // record lasts.
  sheet.SetSourceRecord(source);
  return wizard.Run(parent);
}

bool SendFaxLauncher::RunFaxRecordAction(LPCVOID record, CWnd* parent) {
  if (!record) return false;
  if (RecordGet(record, fsr::kLog) == kLogReceived) {
    ModifyFaxInformation dialog(parent);
    dialog.SetRecord(record);
    return dialog.DoModal() == IDOK;
  }
  // The wizard's outcome is dropped: true means that the record was handled, even if the user
  // cancelled.
  RunExistingFaxWizard(record, false, parent);
  return true;
}

bool SendFaxLauncher::RetryFaxJob(LPCVOID record) {
  if (!record) return false;
  LPVOID copy = CopyFaxRecord(record);
  if (!copy) return false;
  // The changes go into the copy, so the caller's record keeps its old count and state. A job with
  // a retry count of 2 is stored with 3 and as pending.
  RecordSet(copy, fsr::kRetryCount, int16_t(RecordGet(copy, fsr::kRetryCount) + 1));
  RecordSet(copy, fsr::kLog, uint16_t(kLogPending));
  const BOOL stored = CallFaxUpdate(copy);
  FreeFaxRecordCopy(copy);
  return stored != FALSE;
}

bool SendFaxLauncher::RunSendWizardForPrintJob(PrintJobBlock job, const CString& fileName) {
  if (job.kind != kPrintJobBlackAndWhite && job.kind != kPrintJobColour) return false;
  AttachDoc printed(fileName, kDocConverted);
  printed.workPath = fileName;
  printed.needsConversion = 1;
  if (job.kind == kPrintJobColour) {
    printed.isColour = 1;
    printed.colourPageCount = job.pageCount;
  }
  AttachDocList list;
  list.Append(printed);

  SendFaxWizard wizard(kNewFaxCaption, nullptr);
  wizard.Sheet().DocumentsPage()->SetDocuments(list);
  if (wizard.Run(nullptr)) return true;
  // A colour job's file name is expanded with the page count into the names of its page files
  // before they are deleted. A black and white job is the single file itself.
  if (job.kind == kPrintJobColour) {
    std::vector<CString> pages;
    AppendPageFileNames(fileName, job.pageCount, pages);
    DeleteUnusedJobFiles(pages, 0);
  } else {
    DeleteIfInDataFolder(fileName);
  }
  return false;
}

void SendFaxLauncher::Install(FaxWindowSeams& seams) {
  seams.runNewFaxWizard = RunNewFaxWizard;
  seams.runSendWizardToRecipients = [](LPVOID contacts, CWnd* parent) {
    std::vector<Contact> list;
    // The untyped pointer must point to a std::vector<Contact>. The list is copied, so the caller
    // keeps its own, and null opens the wizard with no recipients loaded.
    if (contacts) list = *static_cast<const std::vector<Contact>*>(contacts);
    return RunSendWizardToRecipients(std::move(list), parent);
  };
  seams.runExistingFaxWizard = RunExistingFaxWizard;
  seams.runFaxRecordAction = RunFaxRecordAction;
  seams.retryFaxJob = RetryFaxJob;
  seams.runSendWizardForPrintJob = [](const PrintJobBlock& job, const CString& fileName) {
    return RunSendWizardForPrintJob(job, fileName);
  };
}
