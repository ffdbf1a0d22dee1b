/*
 * Turns log walks and server events into rows of the two fax lists. A fill saves the selected job
 * IDs, empties the list, builds the filter (which also sets the row limit), walks the log, inserts
 * the records as one batch and then restores the selection. Single records go through
 * AddRecordWithLimit to InsertAndTrim, which cuts the list back to the limit. An arriving fax may
 * first go to a loader thread that prints it and posts it to a hidden window, so that the lists
 * are touched on the user interface thread alone.
 */
#include "client/records/FaxListFillers.h"

#include <algorithm>

#include "client/core/EventHandler.h"
#include "client/core/JobRecord.h"
#include "client/core/ServerLink.h"
#include "client/records/FaxRecordDates.h"
#include "faxservices/DateTexts.h"
#include "platform/mfc/winapp.h"

const char kReceivedNewestFilter[] = "Log = %d";
const char kReceivedDateFilter[] = "(SentDate >= CTOD(\"%s\") .AND. Log = %d )";
const char kSentNewestFilter[] = "Log=%d .or. Log=%d";
// Only records with Log above 2 are held to the date; those at 1 or 2 are listed however old they
// are.
const char kSentDateFilter[] = "(SentDate >= CTOD(\"%s\") .AND. Log > 2) .or. (log = 1) .or. (log = 2)";

namespace {

ReceivedFaxPrinter g_printer = nullptr;

int ProfileInt(LPCSTR entry, int fallback) {
  CWinApp* app = AfxGetApp();
  return app ? int(app->GetProfileInt("Preference", entry, fallback)) : fallback;
}

LONG JobIdOf(LPCVOID record) { return RecordGet(record, fsr::kID); }

// Every record a log walk with this filter delivers (the caller frees them).
std::vector<LPVOID> WalkLog(const CString& filter) {
  std::vector<LPVOID> records;
  if ((CallFaxLogQuery(filter) & 0xFFFF) != 1) return records;
  // Each round starts from null, so a call that hands over nothing ends the walk instead of adding
  // the previous record again.
  for (LPVOID record = nullptr; CallFaxLogNext(&record) == 103 && record; record = nullptr) records.push_back(record);
  return records;
}

void FreeAll(std::vector<LPVOID>& records) {
  for (LPVOID r : records) FreeFaxServerRecord(r);
  records.clear();
}

void SortNewestFirst(std::vector<LPVOID>& records) {
  std::stable_sort(records.begin(), records.end(), [](LPVOID a, LPVOID b) { return IsFaxRecordLater(a, b); });
}

}  // namespace

// Loader threads read this pointer without a lock, so it has to be installed before the first fax
// arrives.
void SetReceivedFaxPrinter(ReceivedFaxPrinter printer) { g_printer = printer; }

CString FaxListFilter(bool sentList, int recentTime, const SYSTEMTIME& today, int* rowLimit) {
  CString filter;
  if (recentTime == 2) {
    *rowLimit = kNewestRowLimit;
    if (sentList) {
      filter.Format(kSentNewestFilter, kLogCompleted, kLogSending);
    } else {
      filter.Format(kReceivedNewestFilter, kLogReceived);
    }
    return filter;
  }
  *rowLimit = -1;
  SYSTEMTIME from{};
  if (recentTime == 0) {
    // The filter includes the from-date itself, so six days back makes seven calendar days: on 10
    // May the list starts with 4 May. Mode 1 likewise covers yesterday and today.
    from = DaysBefore(today, 6);
  } else if (recentTime == 1) {
    from = DaysBefore(today, 1);
  } else {
    from.wYear = 1899, from.wMonth = 12, from.wDay = 30;  // the zero date: every record
  }
  const CString date = vx::server::FormatNumericDate(from).c_str();
  if (sentList) {
    filter.Format(kSentDateFilter, LPCSTR(date));
  } else {
    filter.Format(kReceivedDateFilter, LPCSTR(date), kLogReceived);
  }
  return filter;
}

// ---- shared parts ------------------------------------------------------------------------------

FaxListFiller::FaxListFiller() = default;
int FaxListFiller::FindRowByJobId(DWORD jobId) { return list ? list->FindRowByJobId(LONG(jobId)) : -1; }

void FaxListFiller::SaveSelectedJobIds(std::vector<DWORD>& ids) {
  if (!list) return;
  // Job IDs are kept rather than row numbers, because sorting, trimming and refilling move the
  // rows. The IDs are appended; what the vector already holds stays.
  for (int row = list->GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list->GetNextItem(row, LVNI_SELECTED))
    ids.push_back(DWORD(list->GetItemData(row)));
}

void FaxListFiller::RestoreSelectedJobIds(const std::vector<DWORD>& ids) {
  if (!list) return;
  for (DWORD id : ids) {
    int row = FindRowByJobId(id);
    // A job that no longer has a row selects the first row instead. On an empty list that is row 0
    // too, though no such row exists.
    if (row < 0) row = 0;
    list->SelectItem(row, TRUE);
    list->SetItemFocus(row, TRUE);
  }
  if (list->GetSelectedCount() == 1) list->EnsureCellVisible(list->GetCurSel(), 0, FALSE);
}

void FaxListFiller::AddRecordKeepSelection(LPVOID record) {
  std::vector<DWORD> selected;
  SaveSelectedJobIds(selected);
  AddRecordWithLimit(record);
  RestoreSelectedJobIds(selected);
}

void FaxListFiller::InsertAndTrim(LPVOID record) {
  list->InsertRecord(record);
  // The limit is checked after the insert, since a record that replaces its job's row need not
  // make the list longer.
  if (rowLimit == -1 || list->GetItemCount() <= rowLimit) return;
  std::vector<LPVOID> current;
  for (int row = 0; row < list->GetItemCount(); ++row) {
    LPVOID found = nullptr;
    CallFaxLogFind(&found, LONG(list->GetItemData(row)));
    if (found) current.push_back(found);  // a job the server lost keeps its row
  }
  // With a limit of 7 and eight jobs found, index 7 after the sort is the oldest, and that one
  // goes. If the server finds only seven of the eight, nothing is removed and the list stays one
  // row over.
  SortNewestFirst(current);
  for (size_t i = size_t(rowLimit); i < current.size(); ++i) list->RemoveRecord(current[i]);
  FreeAll(current);
}

void FaxListFiller::SelectOnlyJob(DWORD jobId) {
  list->DeselectAll();
  if (owner) {
    // The selection is exclusive across both lists, so the other list is cleared as well before
    // the job's row is selected.
    for (CFaxListCtrl* other : {owner->GetSentFaxList(), owner->GetReceivedFaxList()})
      if (other && other != list) other->DeselectAll();
  }
  RestoreSelectedJobIds({jobId});
}

CString FaxListFiller::Filter(bool sentList, int recentTime) {
  SYSTEMTIME today;
  GetLocalTime(&today);
  // Sets rowLimit as a side effect, so a fill must call this before it adds a record:
  // InsertAndTrim reads the limit.
  return FaxListFilter(sentList, recentTime, today, &rowLimit);
}

std::vector<DWORD> FaxListFiller::BeginFill(bool keepSelection) {
  std::vector<DWORD> selected;
  // The selection has to be read before the list is emptied; afterwards the rows and their job IDs
  // are gone.
  if (keepSelection) SaveSelectedJobIds(selected);
  list->RemoveAllRecords();
  return selected;
}

void FaxListFiller::AddNewest(std::vector<LPVOID>& records, bool displayDeleted) {
  SortNewestFirst(records);
  int added = 0;
  for (LPVOID record : records) {
    if (added >= kNewestRowLimit) break;
    // Deleted records are skipped before they count. If the two newest of nine are deleted, the
    // other seven still fill the list.
    if (!displayDeleted && IsFaxRecordDeleted(record)) continue;
    AddRecordWithLimit(record);
    ++added;
  }
}

// ---- received faxes ----------------------------------------------------------------------------

// A hidden window of the UI thread to which loader threads hand their records.
class ListControlEventReceive::Mailbox : public CWnd {
 public:
  static constexpr UINT kDelivered = WM_APP + 0x154;
  explicit Mailbox(ListControlEventReceive* owner) : owner_(owner) {
    CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr);
  }
  ~Mailbox() override { DestroyWindow(); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kDelivered) {
      owner_->Deliver(reinterpret_cast<Delivery*>(lParam));
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  ListControlEventReceive* owner_;
};

// The posted message carries ownership: once the post succeeds, the receiver frees both the
// delivery and its record.
struct ListControlEventReceive::Delivery {
  int ticket = 0;
  LPVOID record = nullptr;  // the loader's own copy
};

ListControlEventReceive::ListControlEventReceive()
    : mailbox(std::make_unique<Mailbox>(this)), cancelled(std::make_shared<std::atomic<bool>>(false)) {}

ListControlEventReceive::~ListControlEventReceive() {
  // The order matters: unsubscribing stops new loaders from being started, the flag lets running
  // ones skip printing and posting, and the joins keep this object alive until the last loader is
  // done with it. A print already under way is waited for.
  Unsubscribe();
  cancelled->store(true);
  for (auto& [ticket, thread] : loaders) thread.join();
  loaders.clear();
  // Records handed over but not yet delivered are dropped with the window's queue.
  MSG msg;
  // This must follow the joins, since a loader can post until it ends, and must precede the
  // window's destruction, since the messages hold the only pointers to their deliveries.
  while (mailbox->m_hWnd && PeekMessageA(&msg, mailbox->m_hWnd, Mailbox::kDelivered, Mailbox::kDelivered, PM_REMOVE)) {
    auto* delivery = reinterpret_cast<Delivery*>(msg.lParam);
    FreeFaxRecordCopy(delivery->record);
    delete delivery;
  }
}

void ListControlEventReceive::Fill(bool keepSelection) {
  if (!list) return;
  CWaitCursor wait;
  const std::vector<DWORD> selected = BeginFill(keepSelection);
  const int recentTime = ProfileInt("RecentTime", 0);
  const bool displayDeleted = ProfileInt("DisplayDel", 0) != 0;
  std::vector<LPVOID> records = WalkLog(Filter(false, recentTime));
  {
    CFaxListCtrl::FillBatch batch(*list);
    EventHandler* events = GetEventHandler();
    // The reception under way is copied, so the event window keeps its own record. In newest mode
    // the copy joins the vector, competes by date and is freed with the rest; otherwise it is
    // added last and freed at once.
    LPVOID inProgress = events && events->GetLastReceiveRecord() ? CallFaxCopy(events->GetLastReceiveRecord()) : nullptr;
    if (recentTime == 2) {
      if (inProgress) records.push_back(inProgress);
      AddNewest(records, displayDeleted);
    } else {
      for (LPVOID record : records) AddRecordWithLimit(record);
      if (inProgress) {
        AddRecordWithLimit(inProgress);
        FreeFaxServerRecord(inProgress);
      }
    }
  }
  FreeAll(records);
  // The batch has closed by now, so the rows are sorted and a single selected row is scrolled to
  // at its final place.
  if (keepSelection) RestoreSelectedJobIds(selected);
}

void ListControlEventReceive::AddRecordWithLimit(LPVOID record) {
  if (list && record) InsertAndTrim(record);
}

void ListControlEventReceive::OnReceivedAdded(LPVOID record) {
  if (!record) return;
  if (!printReceived) {
    AddRecordKeepSelection(record);
    return;
  }
  // The loader runs on after this call returns, so it gets its own copy of the record.
  LPVOID copy = CopyFaxRecord(record);
  if (copy) {
    const int ticket = nextTicket++;
    try {
      // The ticket is the key by which Deliver finds the thread to join. If the thread cannot
      // start, the copy is freed and the fax is handled below on this thread.
      loaders.emplace(ticket, std::thread(&ListControlEventReceive::Load, this, ticket, copy, cancelled));
      return;
    } catch (const std::system_error&) {
      FreeFaxRecordCopy(copy);
    }
  }
  // No copy or no thread: the same work here and now.
  if (RecordGet(record, fsr::kFe) == 0 && g_printer) g_printer(record);
  AddArrived(record);
}

// On the loader thread: print, then hand the record to the UI thread, which alone touches the
// list. The fetch waits for the UI thread: the client library answers a call through a window of
// the thread that registered, so a call from here would wait for a reply that never comes.
void ListControlEventReceive::Load(ListControlEventReceive* self, int ticket, LPVOID copy,
                                   std::shared_ptr<std::atomic<bool>> cancelled) {
  auto* delivery = new Delivery{ticket, copy};
  // The flag is read before printing and again after it, because the list may be closed while a
  // long print runs.
  if (RecordGet(copy, fsr::kFe) == 0 && !cancelled->load() && g_printer) g_printer(copy);
  // When the post fails, nobody else will receive the delivery, so the loader frees it itself.
  if (cancelled->load() || !PostMessageA(self->mailbox->m_hWnd, Mailbox::kDelivered, 0, LPARAM(delivery))) {
    FreeFaxRecordCopy(copy);
    delete delivery;
  }
}

void ListControlEventReceive::Deliver(Delivery* delivery) {
  auto it = loaders.find(delivery->ticket);
  if (it != loaders.end()) {
    it->second.join();  // it posted as its last act
    loaders.erase(it);
  }
  AddArrived(delivery->record);
  FreeFaxRecordCopy(delivery->record);
  delete delivery;
}

void ListControlEventReceive::AddArrived(LPVOID record) {
  ServerRecord fetched;
  // A fax with an error, or one the server does not find, is listed from the record passed in.
  if (RecordGet(record, fsr::kFe) == 0) CallFaxLogFind(fetched.out(), JobIdOf(record));
  AddRecordKeepSelection(fetched ? fetched.get() : record);
}

void ListControlEventReceive::OnReceivedRemoved(LPVOID record) {
  // A call the block list refused leaves the list again.
  if (list && record && RecordGet(record, fsr::kFe) == 29) list->RemoveRecord(record);
}

void ListControlEventReceive::OnReceiveStatus21(LPVOID record) {
  if (!list || !record) return;
  AddRecordWithLimit(record);
  SelectOnlyJob(DWORD(JobIdOf(record)));
}

void ListControlEventReceive::OnReceiveStatus22(LPVOID record) { AddRecordKeepSelection(record); }
void ListControlEventReceive::OnReceiveStatus24(LPVOID record) { AddRecordKeepSelection(record); }

// ---- sent faxes --------------------------------------------------------------------------------

void ListControlEventSent::Fill(bool keepSelection) {
  if (!list) return;
  CWaitCursor wait;
  const std::vector<DWORD> selected = BeginFill(keepSelection);
  const int recentTime = ProfileInt("RecentTime", 0);
  const bool displayDeleted = ProfileInt("DisplayDel", 0) != 0;
  classFilter = kLogAllStates;
  std::vector<LPVOID> records = WalkLog(Filter(true, recentTime));
  {
    CFaxListCtrl::FillBatch batch(*list);
    if (recentTime == 2) {
      AddNewest(records, displayDeleted);
    } else {
      // The sent date filter also lets through received records, whose Log of 16 is above 2, so
      // they are dropped here.
      for (LPVOID record : records)
        if (RecordGet(record, fsr::kLog) != kLogReceived) AddRecordWithLimit(record);
    }
  }
  FreeAll(records);
  if (keepSelection) RestoreSelectedJobIds(selected);
}

void ListControlEventSent::AddRecordWithLimit(LPVOID record) {
  if (!list || !record) return;
  if (classFilter != kLogAllStates && classFilter != RecordGet(record, fsr::kLog)) return;
  InsertAndTrim(record);
  if (owner) owner->UpdateSentFaxButtons();
}

void ListControlEventSent::RefillUnderLimit() {
  // Under a limit, a removed row leaves a place that only a new walk can fill with the next older
  // fax. Without one, the list already holds all that its filter allows.
  if (rowLimit != -1) Fill(true);
}

void ListControlEventSent::OnPendingAdded(LPVOID record) {
  if (!list || !record) return;
  AddRecordWithLimit(record);
  RefillUnderLimit();
  SelectOnlyJob(DWORD(JobIdOf(record)));
}

void ListControlEventSent::OnSendingAdded(LPVOID record) { AddRecordKeepSelection(record); }

void ListControlEventSent::OnCompletedAdded(LPVOID record) {
  AddRecordKeepSelection(record);
  RefillUnderLimit();
}

void ListControlEventSent::OnFailedAdded(LPVOID record) {
  AddRecordKeepSelection(record);
  RefillUnderLimit();
}

void ListControlEventSent::OnCompletedRemoved(LPVOID record) {
  // Removing a received fax frees no place in the sent list, so it causes no refill.
  if (record && RecordGet(record, fsr::kLog) != kLogReceived) RefillUnderLimit();
}

void ListControlEventSent::OnFailedRemoved(LPVOID) { RefillUnderLimit(); }
void ListControlEventSent::OnPendingRemoved(LPVOID) { RefillUnderLimit(); }
void ListControlEventSent::OnSendingRemoved(LPVOID) { RefillUnderLimit(); }
void ListControlEventSent::OnSendStatus2(LPVOID record) { AddRecordKeepSelection(record); }

void ListControlEventSent::OnSendStatus14(LPVOID record) {
  if (!record) return;
  const DWORD id = DWORD(JobIdOf(record));
  // Repeated progress for one job would rebuild its row each time. Only the last ID is compared:
  // notifications for jobs 5, 5, 6, 5 update the list for 5, 6 and 5.
  if (id == lastProgressJobId) return;
  lastProgressJobId = id;
  AddRecordKeepSelection(record);
}
