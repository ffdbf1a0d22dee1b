// CFaxListCtrl: the owner-drawn report list of fax records in the client's windows. It keeps its
// own copy of every record it shows, keyed by job ID (each row's item data), builds the cells
// from the record and the display preferences, colours rows by state, lets the user choose the
// shown columns from a menu on the header and sorts by any column.
//
// The list and its record map belong to the thread that created the list: a call from any other
// thread ends the program at once rather than race with the user interface.
#pragma once

#include <map>
#include <optional>
#include <unordered_map>

#include "classlib/controls/WKGridList.h"
#include "client/core/VendrixDialogTest.h"
#include "client/records/FaxListColumns.h"

// Commands of the header menus: the sent list's seven columns, the received list's five.
inline constexpr UINT kSentColumnCommandFirst = 45183;
inline constexpr UINT kReceivedColumnCommandFirst = 45173;
inline constexpr UINT kSentColumnMenu = 198;
inline constexpr UINT kReceivedColumnMenu = 199;

class CFaxListCtrl : public CWKGridList, public VendrixDialogTest {
 public:
  CFaxListCtrl();
  ~CFaxListCtrl() override;

  void InsertRecord(LPCVOID record);
  // A fill: records inserted between BeginFill and the matching EndFill are sorted once, at the
  // end, instead of after each record (which made a fill cost the square of its length); the
  // rows are painted now and then meanwhile, so that a long fill shows as it goes. FillBatch
  // pairs the two calls.
  void BeginFill();
  void EndFill();
  class FillBatch {
   public:
    explicit FillBatch(CFaxListCtrl& list) : list_(list) { list_.BeginFill(); }
    ~FillBatch() { list_.EndFill(); }
    FillBatch(const FillBatch&) = delete;
    FillBatch& operator=(const FillBatch&) = delete;

   private:
    CFaxListCtrl& list_;
  };
  // How often the rows were sorted since the list was made.
  size_t GetSortCount() const { return sortCount; }
  void RemoveRecord(LPCVOID record);
  void RemoveAllRecords();
  // The first selected row's record as the server holds it now (the caller frees it with
  // FreeFaxServerRecord); null when nothing is selected or the server does not find it.
  LPVOID GetSelectedRecord();
  void SelectItemClamped(int index);
  void DeselectAll();
  void SetVisibleColumns(DWORD mask);
  DWORD GetVisibleColumns() const { return visibleColumns; }
  void SetColumnVisible(DWORD bit, BOOL show);
  void SortByColumnCaption(UINT stringId);
  void SetSentList(BOOL sent) { isSentList = sent ? 1 : 0; }
  BOOL IsSentList() const { return isSentList != 0; }

  // The stored copy of a job (null when the list holds none).
  LPCVOID FindRecord(LONG jobId) const;
  size_t GetRecordCount() const;
  // The row whose item data is the job ID; -1 when there is none.
  int FindRowByJobId(LONG jobId) const;

  void DrawItem(LPDRAWITEMSTRUCT draw) override;
  void InitGrid() override;
  BOOL SortColumn(int column) override;
  void SetTestMode(bool on) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  static int CALLBACK CompareRecords(LPARAM a, LPARAM b, LPARAM sortParameter);
  void AlignColumns(DWORD oldMask);
  // Rebuilds the rows of one job, or of every job for 0; a job known to have no row yet is not
  // searched for.
  void RebuildRows(LONG onlyJob, bool mayHaveRow = true);
  void ShowColumnMenu(CPoint point);
  void ToggleColumnCommand(UINT command);
  void CheckOwnerThread() const;
  void SortRows();
  // Paints the rows filled so far when a while has passed since the last time.
  void ShowFillProgress();

  std::map<DWORD, LPVOID> records;
  // During SortColumn only: each job's sort key, made once per row rather than looked up and
  // worked out twice in every comparison (a sort makes some n log n of them).
  std::unordered_map<DWORD, FaxSortKey> sortKeys;
  // During a fill only: the display preferences, read once for the fill rather than from the
  // settings file for every record.
  std::optional<FaxListPreferences> fillPreferences;
  DWORD visibleColumns = 0;
  DWORD isSentList = 1;
  DWORD ownerThread;
  int fillDepth = 0;
  DWORD lastFillPaint = 0;
  size_t sortCount = 0;
};
