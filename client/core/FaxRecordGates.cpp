// The gates of the list commands: each looks the selected jobs up and releases what it found.
#include "client/core/FaxRecordServices.h"
#include "client/core/JobRecord.h"
#include "client/core/ServerLink.h"
#include "platform/comctl/comctl.h"
#include "platform/comctl/listview.h"

namespace {

// The other fields mean something only when found is true. A failed lookup leaves fs at 0, which
// would pass the fs < 2 tests below, so found has to be tested first.
struct Found {
  bool found = false;
  bool deleted = false;
  int log = 0;
  int fs = 0;
};

Found Look(LONG id) {
  ServerRecord record;
  Found f;
  // A zero low word of the answer and a null record both count as not found.
  if (!(CallFaxLogFind(record.out(), id) & 0xFFFF) || !record) return f;
  f.found = true;
  f.deleted = IsFaxRecordDeleted(record.get());
  f.log = RecordGet(record.get(), fsr::kLog);
  f.fs = RecordGet(record.get(), fsr::kFs);
  return f;
}

// Exactly one job, found, not deleted, and passing `more`.
template <class More>
BOOL OneLiveJob(const std::vector<LONG>& ids, More more) {
  if (ids.size() != 1) return FALSE;
  const Found f = Look(ids[0]);
  return f.found && !f.deleted && more(f);
}

}  // namespace

std::vector<LONG> GetSelectedJobIds(HWND list) {
  std::vector<LONG> ids;
  // Starting at -1 makes the search include row 0. Each hit becomes the start of the next search,
  // and the answer -1 ends the loop.
  for (int row = -1; (row = int(SendMessageA(list, LVM_GETNEXTITEM, WPARAM(row), LVNI_SELECTED))) >= 0;) {
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    ids.push_back(LONG(item.lParam));
  }
  return ids;
}

BOOL CanRetryFaxes(const std::vector<LONG>& ids) {
  return OneLiveJob(ids, [](const Found& f) { return f.log == kLogFailed; });
}

BOOL CanPrintFaxes(const std::vector<LONG>& ids) {
  if (ids.empty()) return FALSE;
  bool all = true;
  for (LONG id : ids) {
    const Found f = Look(id);
    // A deleted job blocks the command only with fs 0, 1 or 18; with fs 5 it still passes. A job
    // not found also ends in FALSE, through all.
    if (f.found && f.deleted && (f.fs < 2 || f.fs == 18)) return FALSE;
    all = all && f.found;
  }
  return all;
}

BOOL CanModifyReceivedFaxes(const std::vector<LONG>& ids) {
  return OneLiveJob(ids, [](const Found&) { return true; });
}

BOOL CanModifySentFaxes(const std::vector<LONG>& ids) {
  return OneLiveJob(ids, [](const Found& f) { return f.log != kLogCompleted && f.log != kLogSending; });
}

BOOL CanViewFaxes(const std::vector<LONG>& ids) {
  // A job being sent passes whatever its fs. A failed one passes with fs 18 but not with fs 5.
  return OneLiveJob(ids, [](const Found& f) { return f.log == kLogSending || f.fs < 2 || f.fs == 18; });
}

BOOL CanDeleteFaxes(const std::vector<LONG>& ids) {
  if (ids.empty()) return FALSE;
  bool all = true, anyLive = false;
  for (LONG id : ids) {
    const Found f = Look(id);
    all = all && f.found;
    // Deleted jobs may be in the selection as long as one is not: a live and a deleted job give
    // TRUE, two deleted ones FALSE.
    anyLive = anyLive || !f.found || !f.deleted;
  }
  return anyLive && all;
}

BOOL CanRetrySelectedFax(HWND list) { return CanRetryFaxes(GetSelectedJobIds(list)); }
BOOL CanPrintSelectedFaxes(HWND list) { return CanPrintFaxes(GetSelectedJobIds(list)); }
BOOL CanModifySelectedReceivedFax(HWND list) { return CanModifyReceivedFaxes(GetSelectedJobIds(list)); }
BOOL CanModifySelectedSentFax(HWND list) { return CanModifySentFaxes(GetSelectedJobIds(list)); }
BOOL CanViewSelectedFax(HWND list) { return CanViewFaxes(GetSelectedJobIds(list)); }
BOOL CanDeleteSelectedFaxes(HWND list) { return CanDeleteFaxes(GetSelectedJobIds(list)); }
