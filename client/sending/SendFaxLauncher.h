// Every way into the send-fax wizard: a new fax, a fax to contacts from the phone book, a queued
// job changed, a stored job sent again, a received fax forwarded, a document printed to the fax
// printer; and retrying a job. Each builds the wizard with its four pages, fills them for its mode,
// runs it and says whether the user finished it.
#pragma once

#include <vector>

#include "client/core/FaxWindowSeams.h"
#include "client/records/Contact.h"

class SendFaxPropertySheet;

inline constexpr UINT kChangeCoverPageTemplate = 209;

class SendFaxLauncher {
 public:
  // True unless the wizard was cancelled.
  static bool RunNewFaxWizard(CWnd* parent);
  static bool RunSendWizardToRecipients(std::vector<Contact> contacts, CWnd* parent);
  static bool RunExistingFaxWizard(LPCVOID record, bool sendAsNew, CWnd* parent);
  // A received fax opens its information dialog (false when that is cancelled); any other record
  // the wizard that changes it. False without a record.
  static bool RunFaxRecordAction(LPCVOID record, CWnd* parent);
  // Queues the job again; whether the server stored it. False without a record.
  static bool RetryFaxJob(LPCVOID record);
  // A document printed to the fax printer. Job kinds other than 0 (black and white) and 4 (colour)
  // open nothing. A cancelled wizard deletes the printed pages.
  static bool RunSendWizardForPrintJob(PrintJobBlock job, const CString& fileName);

  // Puts these into the main window's seams.
  static void Install(FaxWindowSeams& seams);
};

// The wizard as every mode builds it: the four pages in order, wizard mode, no help flag. The
// sheet owns its pages.
class SendFaxWizard {
 public:
  SendFaxWizard(UINT captionId, CWnd* parent);
  ~SendFaxWizard();
  SendFaxWizard(const SendFaxWizard&) = delete;
  SendFaxWizard& operator=(const SendFaxWizard&) = delete;

  SendFaxPropertySheet& Sheet() { return *sheet; }
  // Runs the wizard with the parent disabled meanwhile; true unless cancelled.
  bool Run(CWnd* parent);

 private:
  SendFaxPropertySheet* sheet;
  struct Pages;
  Pages* pages;
};
