/*
 * Keeps open printer handles and the job controls asked for in one process-wide ledger, with a
 * single mutex held around each access to it. Opening a printer yields a handle, SetJobW and
 * SetJobA both go through SetJob to append a record under that handle, and closing drops the
 * handle but leaves its records. Records pile up until ClearJobControls empties them.
 */
#include "platform/spooler/job_control.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/kernel/errors.h"
#include "platform/kernel/kernel.h"

namespace vx::spooler {
namespace {

struct Ledger {
  std::mutex lock;
  // Each open allocates its own string, so opening one name twice gives two distinct handles.
  std::map<HANDLE, std::unique_ptr<std::u16string>> printers;  // handle: the name's own address
  std::vector<JobControl> controls;
};

Ledger& TheLedger() {
  static Ledger ledger;
  return ledger;
}

}  // namespace

// Takes the ledger's non-recursive mutex, so it must not be called with that lock already held.
bool PrinterNameOf(HANDLE printer, std::u16string* name) {
  std::lock_guard<std::mutex> hold(TheLedger().lock);
  auto it = TheLedger().printers.find(printer);
  if (it == TheLedger().printers.end()) return false;
  *name = *it->second;
  return true;
}

std::vector<JobControl> JobControls() {
  std::lock_guard<std::mutex> hold(TheLedger().lock);
  return TheLedger().controls;
}

void ClearJobControls() {
  std::lock_guard<std::mutex> hold(TheLedger().lock);
  TheLedger().controls.clear();
}

}  // namespace vx::spooler

using vx::spooler::TheLedger;

BOOL OpenPrinterW(LPWSTR printer_name, PHANDLE printer, void*) {
  if (!printer || !printer_name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto name = std::make_unique<std::u16string>(printer_name);
  std::lock_guard<std::mutex> hold(TheLedger().lock);
  *printer = name.get();
  // Moving the unique_ptr does not move the string, so the handle given out stays its address.
  TheLedger().printers[*printer] = std::move(name);
  return TRUE;
}

BOOL ClosePrinter(HANDLE printer) {
  std::lock_guard<std::mutex> hold(TheLedger().lock);
  // Erase returns 0 for an unknown handle, so closing twice fails the second time.
  if (TheLedger().printers.erase(printer)) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

namespace {

BOOL SetJob(HANDLE printer, DWORD job_id, DWORD level, LPBYTE job, DWORD command, bool eight_bit) {
  std::lock_guard<std::mutex> hold(TheLedger().lock);
  auto it = TheLedger().printers.find(printer);
  if (it == TheLedger().printers.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Checked after the handle: a bad handle with command 9 reports ERROR_INVALID_HANDLE.
  if (level != 0 || job || command < 1 || command > 7) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The name is copied, so the record outlives ClosePrinter.
  TheLedger().controls.push_back({*it->second, job_id, command, eight_bit});
  return TRUE;
}

}  // namespace

BOOL SetJobW(HANDLE printer, DWORD job_id, DWORD level, LPBYTE job, DWORD command) {
  return SetJob(printer, job_id, level, job, command, false);
}

BOOL SetJobA(HANDLE printer, DWORD job_id, DWORD level, LPBYTE job, DWORD command) {
  return SetJob(printer, job_id, level, job, command, true);
}
