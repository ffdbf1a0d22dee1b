// The two fillers of the main window's fax lists: each fills its list from a log query chosen by
// "Preference"/"RecentTime" and, as a listener of the event window, adds, replaces and removes
// rows as the server reports log changes and session progress. The received filler can print
// each fax that arrives without error before it lists it.
//
// Filling only reads: no record is ever written back to the server from here.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "client/core/FaxRecordServices.h"
#include "client/records/FaxListCtrl.h"
#include "client/records/FaxLogListener.h"

// Log filters of the fills ("%s" is a date written by FormatNumericDate).
extern const char kReceivedNewestFilter[];  // "Log = %d" with 16
extern const char kReceivedDateFilter[];    // from-date, 16
extern const char kSentNewestFilter[];      // 4, 2
extern const char kSentDateFilter[];        // from-date
inline constexpr int kNewestRowLimit = 7;

// The filter text of a fill for "RecentTime" `recentTime` on `today`; sets *rowLimit to 7 for
// the newest-seven mode, else -1.
CString FaxListFilter(bool sentList, int recentTime, const SYSTEMTIME& today, int* rowLimit);

// What the fillers need of the window that owns the two lists.
class FaxListOwner {
 public:
  // Brings the sent list's command buttons up to date (after every record added to it).
  virtual void UpdateSentFaxButtons() = 0;
  virtual CFaxListCtrl* GetSentFaxList() = 0;
  virtual CFaxListCtrl* GetReceivedFaxList() = 0;

 protected:
  ~FaxListOwner() = default;
};

// Prints a received fax on the default printer; the printing code installs it. Without one
// nothing is printed.
using ReceivedFaxPrinter = BOOL (*)(LPCVOID record);
void SetReceivedFaxPrinter(ReceivedFaxPrinter printer);

// What both fillers share: the list, the row limit, the owner and the selection helpers.
class FaxListFiller : public FaxLogListener {
 public:
  FaxListFiller();

  void SetListControl(CFaxListCtrl* list) { this->list = list; }
  void SetOwner(FaxListOwner* owner) { this->owner = owner; }
  int GetRowLimit() const { return rowLimit; }

  virtual void Fill(bool keepSelection) = 0;
  virtual void AddRecordWithLimit(LPVOID record) = 0;
  // Changes may have been missed while the server had dropped the client: the list is read anew.
  void OnLogReload() override { Fill(true); }
  void AddRecordKeepSelection(LPVOID record);
  void SaveSelectedJobIds(std::vector<DWORD>& ids);
  void RestoreSelectedJobIds(const std::vector<DWORD>& ids);
  int FindRowByJobId(DWORD jobId);

 protected:
  // Inserts the record and, under a row limit, keeps only the newest rows of the list.
  void InsertAndTrim(LPVOID record);
  // Clears the selection of both of the owner's lists, then selects the job's row.
  void SelectOnlyJob(DWORD jobId);
  // Starts the fill: the selection kept when asked, the list emptied.
  std::vector<DWORD> BeginFill(bool keepSelection);
  // The filter of a fill for today; sets the row limit it brings.
  CString Filter(bool sentList, int recentTime);
  // Adds the newest records of a walk, at most the row limit of them.
  void AddNewest(std::vector<LPVOID>& records, bool displayDeleted);

  CFaxListCtrl* list = nullptr;
  int rowLimit = -1;
  FaxListOwner* owner = nullptr;
};

class ListControlEventReceive : public FaxListFiller {
 public:
  ListControlEventReceive();
  // Waits for the loader threads and drops what they had not handed over yet.
  ~ListControlEventReceive() override;

  void SetPrintReceived(bool on) { printReceived = on ? 1 : 0; }
  bool GetPrintReceived() const { return printReceived != 0; }

  void Fill(bool keepSelection) override;
  void AddRecordWithLimit(LPVOID record) override;

  void OnReceivedAdded(LPVOID record) override;
  void OnReceivedRemoved(LPVOID record) override;
  void OnReceiveStatus21(LPVOID record) override;
  void OnReceiveStatus22(LPVOID record) override;
  void OnReceiveStatus24(LPVOID record) override;

  // Loader threads started and not yet handed over (for tests and shutdown).
  size_t PendingLoads() const { return loaders.size(); }

 private:
  class Mailbox;
  struct Delivery;
  void Deliver(Delivery* delivery);
  // Lists a fax that arrived: as the server holds it now when it came without error.
  void AddArrived(LPVOID record);
  static void Load(ListControlEventReceive* self, int ticket, LPVOID copy, std::shared_ptr<std::atomic<bool>> cancelled);

  DWORD printReceived = 1;
  std::unique_ptr<Mailbox> mailbox;
  std::map<int, std::thread> loaders;
  int nextTicket = 1;
  std::shared_ptr<std::atomic<bool>> cancelled;
};

class ListControlEventSent : public FaxListFiller {
 public:
  void Fill(bool keepSelection) override;
  void AddRecordWithLimit(LPVOID record) override;

  void OnPendingAdded(LPVOID record) override;
  void OnSendingAdded(LPVOID record) override;
  void OnCompletedAdded(LPVOID record) override;
  void OnFailedAdded(LPVOID record) override;
  void OnCompletedRemoved(LPVOID record) override;
  void OnFailedRemoved(LPVOID record) override;
  void OnPendingRemoved(LPVOID record) override;
  void OnSendingRemoved(LPVOID record) override;
  void OnSendStatus2(LPVOID record) override;
  void OnSendStatus14(LPVOID record) override;

 private:
  void RefillUnderLimit();

  DWORD classFilter = kLogAllStates;
  // The job whose progress notification this list handled last: each list keeps its own.
  DWORD lastProgressJobId = 0;
};
