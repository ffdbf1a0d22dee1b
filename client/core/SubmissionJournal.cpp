#include "client/core/SubmissionJournal.h"

#include <iterator>

#include "client/core/FaxRecordServices.h"
#include "client/core/JobRecord.h"
#include "client/core/ServerLink.h"
#include "client/core/VendrixMessageBox.h"
#include "platform/mfc/oledatetime.h"
#include "platform/mfc/winapp.h"

namespace {

constexpr char kSection[] = "Submission";
// Written last when a note begins and removed with the section when it ends: a note without it
// is no note.
constexpr char kRecipientsEntry[] = "Recipients";
constexpr char kFaxEntry[] = "Fax";
constexpr char kStartedEntry[] = "Started";
constexpr char kSettledEntry[] = "Settled";
constexpr char kQueuingEntry[] = "Queuing";
// Fields and records within one value: control characters that no name, number, path or user
// data text holds.
constexpr char kField = '\x1f';
constexpr char kRecord = '\x1e';

constexpr UINT kCaptionVendrixFax = 57355;
constexpr UINT kInterruptedText = 33105;
constexpr UINT kRecipientText = 33106;
constexpr UINT kMoreRecipients = 33103;
// A notice names this many recipients; the rest are counted.
constexpr size_t kRecipientsNamed = 40;
// The sent and unsent states: where a job queued for the submission may be by now.
constexpr DWORD kQueuedStates = kLogPending | kLogSending | kLogCompleted | kLogFailed;

std::vector<CString> Split(const CString& text, char separator) {
  std::vector<CString> parts;
  int start = 0;
  for (;;) {
    const int at = text.Find(separator, start);
    if (at < 0) {
      parts.push_back(text.Mid(start));
      return parts;
    }
    parts.push_back(text.Mid(start, at - start));
    start = at + 1;
  }
}

// What makes a queued job this submission's for one recipient: its texts as the client made them
// (the fax file is the submission's own, the user data holds the moment it was made). The log
// keeps the recipient's name and number in columns that cut them and drop trailing blanks, so
// those two are compared by what the log kept of them.
constexpr FaxText kMarkTexts[] = {FaxText::kDestName, FaxText::kDestFax, FaxText::kFileList, FaxText::kOptionText};
constexpr size_t kCutMarkTexts = 2;

CString JobMark(LPCVOID record) {
  CString mark;
  for (FaxText text : kMarkTexts) {
    if (!mark.IsEmpty()) mark += kField;
    mark += RecordText(record, text);
  }
  return mark;
}

bool BearsMark(LPCVOID record, const std::vector<CString>& mark) {
  if (mark.size() != std::size(kMarkTexts)) return false;
  for (size_t i = 0; i < mark.size(); ++i) {
    const CString kept = RecordText(record, kMarkTexts[i]);
    const bool same = i < kCutMarkTexts ? mark[i].Left(kept.GetLength()) == kept && (!kept.IsEmpty() || mark[i].IsEmpty())
                                        : mark[i] == kept;
    if (!same) return false;
  }
  return true;
}

// Whether the log holds a job that bears `mark`. A log that cannot be read holds none: the user is
// rather told once too often than a recipient forgotten.
bool LogHoldsJob(const std::vector<CString>& mark) {
  if ((CallFaxLogInit(kQueuedStates) & 0xFFFF) != kLogWalkStarted) return false;
  bool found = false;
  for (;;) {
    ServerRecord record;
    if (CallFaxLogNext(record.out()) != 103 || !record) return found;
    // The walk is read to its end: a walk left open keeps its rows until the next one.
    if (!found && !IsFaxRecordDeleted(record.get())) found = BearsMark(record.get(), mark);
  }
}

CString Profile(const char* entry) { return AfxGetApp()->GetProfileString(kSection, entry, ""); }

}  // namespace

SubmissionJournal::SubmissionJournal(const CString& description, const std::vector<JournalRecipient>& recipients) {
  CWinApp* app = AfxGetApp();
  CString list;
  for (const JournalRecipient& r : recipients) {
    if (!list.IsEmpty()) list += kRecord;
    list += r.name + kField + r.faxNumber;
  }
  app->WriteProfileString(kSection, nullptr, nullptr);
  app->WriteProfileString(kSection, kFaxEntry, description);
  app->WriteProfileString(kSection, kStartedEntry, COleDateTime::GetCurrentTime().Format());
  app->WriteProfileInt(kSection, kSettledEntry, 0);
  app->WriteProfileString(kSection, kRecipientsEntry, list);
}

SubmissionJournal::~SubmissionJournal() { AfxGetApp()->WriteProfileString(kSection, nullptr, nullptr); }

void SubmissionJournal::Queuing(int index, LPCVOID record) {
  CString note;
  note.Format("%d", index);
  AfxGetApp()->WriteProfileString(kSection, kQueuingEntry, note + kField + JobMark(record));
}

void SubmissionJournal::Settled(int index) { AfxGetApp()->WriteProfileInt(kSection, kSettledEntry, index + 1); }

CString TakeInterruptedSubmissionNotice() {
  CWinApp* app = AfxGetApp();
  const CString list = Profile(kRecipientsEntry);
  const CString description = Profile(kFaxEntry), started = Profile(kStartedEntry);
  const int settled = static_cast<int>(app->GetProfileInt(kSection, kSettledEntry, 0));
  const CString queuing = Profile(kQueuingEntry);
  app->WriteProfileString(kSection, nullptr, nullptr);
  if (list.IsEmpty()) return CString();

  // The one recipient whose job may have reached the server before the client stopped.
  int doubtful = -1;
  CString mark;
  if (const int at = queuing.Find(kField); at > 0) {
    doubtful = atoi(queuing.Left(at));
    mark = queuing.Mid(at + 1);
  }
  const std::vector<CString> recipients = Split(list, kRecord);
  CString names;
  size_t named = 0, unnamed = 0;
  for (int i = settled; i < static_cast<int>(recipients.size()); ++i) {
    if (i == doubtful && LogHoldsJob(Split(mark, kField))) continue;
    const std::vector<CString> fields = Split(recipients[static_cast<size_t>(i)], kField);
    if (named == kRecipientsNamed) {
      ++unnamed;
      continue;
    }
    CString one;
    one.Format(LoadResourceString(kRecipientText), fields[0].GetString(),
               fields.size() > 1 ? fields[1].GetString() : "");
    names += (named++ ? ", " : "") + one;
  }
  if (!named) return CString();
  if (unnamed) {
    CString more;
    more.Format(LoadResourceString(kMoreRecipients), int(unnamed));
    names += " " + more;
  }
  CString text;
  text.Format(LoadResourceString(kInterruptedText), description.GetString(), started.GetString(), names.GetString());
  return text;
}

void ReportInterruptedSubmission() {
  const CString text = TakeInterruptedSubmissionNotice();
  if (!text.IsEmpty()) ShowMessageBoxText(kCaptionVendrixFax, text, MB_ICONEXCLAMATION, 0);
}
