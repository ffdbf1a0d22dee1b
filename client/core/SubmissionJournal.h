// A submission of the send wizard queues one job a recipient, one after another. While it runs it
// is noted in the user's settings, so that a client stopped in its middle (killed, or the machine
// gone down) tells the user at its next start which fax was interrupted and for whom it was not
// queued, to be sent to them again. Each note is one atomic write of the settings file.
#pragma once

#include <vector>

#include "platform/kernel/types.h"
#include "platform/mfc/cstring.h"

struct JournalRecipient {
  CString name;
  CString faxNumber;
};

class SubmissionJournal {
 public:
  // Notes a submission of the fax `description` (its documents, as the user knows them) to
  // `recipients`, in the order their jobs are queued.
  SubmissionJournal(const CString& description, const std::vector<JournalRecipient>& recipients);
  // Ending the submission, however it ended, ends the note: what went wrong was said meanwhile.
  ~SubmissionJournal();
  SubmissionJournal(const SubmissionJournal&) = delete;
  SubmissionJournal& operator=(const SubmissionJournal&) = delete;

  // The job of recipient `index` is about to go to the server as `record`: should the client stop
  // before it hears back, the next start looks for the job in the log.
  void Queuing(int index, LPCVOID record);
  // Recipient `index` has its outcome: queued, or refused and the user told.
  void Settled(int index);
};

// The notice for a submission a stopped client left, empty when there is none; the note is
// cleared either way. Recipients whose job is in the log after all are not named.
CString TakeInterruptedSubmissionNotice();
// Shows that notice in a message box when there is one.
void ReportInterruptedSubmission();
