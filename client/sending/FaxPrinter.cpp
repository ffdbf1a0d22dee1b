/*
 * Borrows the system's default printer setting for a print job, with a marker in the application
 * profile as the record of what to put back. Switching, restoring and recovery after a dead run go
 * through one process-wide table of callables, which tests can partly replace. The marker is
 * cleared only by a successful restore or a refused switch, so a failed restore can be tried again
 * later.
 */
#include "client/sending/FaxPrinter.h"

#include <cstring>

#include "client/core/ClientUtilities.h"
#include "platform/gdi/print.h"
#include "platform/mfc/winapp.h"
#include "platform/shell/shellapi.h"
#include "platform/user/user.h"

namespace {

constexpr char kSection[] = "Printing";
constexpr char kMarker[] = "SwitchedFromPrinter";


CString ReadMarker() {
  CWinApp* app = AfxGetApp();
  return app ? app->GetProfileString(kSection, kMarker, "") : CString();
}

void WriteMarker(const CString& name) {
  if (CWinApp* app = AfxGetApp()) app->WriteProfileString(kSection, kMarker, name);
}

// Purging needs administer access to the printer, so the handle is opened with it. The name is
// copied because OpenPrinterA takes a non-const string.
bool PurgeFaxPrinter() {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSA defaults{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  char name[sizeof kFaxPrinterName];
  std::memcpy(name, kFaxPrinterName, sizeof name);
  if (!OpenPrinterA(name, &printer, &defaults)) return false;
  const BOOL purged = SetPrinterA(printer, 0, nullptr, PRINTER_CONTROL_PURGE);
  ClosePrinter(printer);
  return purged != FALSE;
}

}  // namespace

FaxPrinterAccess RealFaxPrinterAccess() {
  FaxPrinterAccess access;
  access.getDefault = GetDefaultPrinterName;
  access.setDefault = SetDefaultPrinterName;
  access.print = [](HWND owner, const CString& path) {
    return reinterpret_cast<INT_PTR>(ShellExecuteA(owner, "print", path, nullptr, nullptr, SW_HIDE));
  };
  access.purge = PurgeFaxPrinter;
  return access;
}

FaxPrinterAccess& CurrentFaxPrinterAccess() {
  static FaxPrinterAccess current = RealFaxPrinterAccess();
  return current;
}

void SetFaxPrinterAccessForTesting(const FaxPrinterAccess* access) {
  FaxPrinterAccess& current = CurrentFaxPrinterAccess();
  // Starting from the real calls drops whatever an earlier test installed.
  current = RealFaxPrinterAccess();
  if (!access) return;
  if (access->getDefault) current.getDefault = access->getDefault;
  if (access->setDefault) current.setDefault = access->setDefault;
  if (access->print) current.print = access->print;
  if (access->purge) current.purge = access->purge;
}

bool FaxPrinterDefault::Switch() {
  FaxPrinterAccess& access = CurrentFaxPrinterAccess();
  // A default left switched by a run that died is put back first, so it is the one remembered.
  const bool leftOver = !RestoreRememberedDefaultPrinter();
  char name[kDefaultPrinterBufferSize] = {};
  DWORD size = sizeof name;
  if (leftOver) {
    // The put-back failed, so the system's current default may still be the fax printer; the
    // marker holds the user's own.
    remembered = ReadMarker();
  } else {
    if (!access.getDefault(name, &size) || name[0] == '\0') return false;
    remembered = name;
  }
  // A 99-character name passes, one of 100 is refused for want of room for its NUL.
  if (remembered.IsEmpty() || static_cast<DWORD>(remembered.GetLength()) >= kDefaultPrinterBufferSize) return false;
  WriteMarker(remembered);
  if (!access.setDefault(kFaxPrinterName)) {
    WriteMarker(CString());
    return false;
  }
  switched = true;
  return true;
}

void FaxPrinterDefault::Restore() {
  if (!switched) return;
  // Cleared first, so the destructor does nothing after an explicit call. If setting the default
  // fails, the marker stays for RestoreRememberedDefaultPrinter.
  switched = false;
  if (CurrentFaxPrinterAccess().setDefault(remembered)) WriteMarker(CString());
}

bool RestoreRememberedDefaultPrinter() {
  const CString remembered = ReadMarker();
  if (remembered.IsEmpty()) return true;
  if (!CurrentFaxPrinterAccess().setDefault(remembered)) return false;
  WriteMarker(CString());
  return true;
}
