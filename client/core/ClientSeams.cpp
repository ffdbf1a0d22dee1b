/*
 * Holds one replaceable callable for each service and forwards requests to whichever was installed
 * last. The setters overwrite the stored callable, and the calling functions test it first,
 * because calling an empty std::function throws.
 */
#include "client/core/ClientSeams.h"

#include "client/core/FaxWindowSeams.h"

namespace {

// A function-local static is built on first use, so an entry is ready even for a setter called
// during another file's static initialisation.
DialogTestSeam& DialogTestEntry() {
  static DialogTestSeam seam;
  return seam;
}
MainWindowSeam& MainWindowEntry() {
  static MainWindowSeam seam;
  return seam;
}
CoverPageLocaliserSeam& CoverPageEntry() {
  static CoverPageLocaliserSeam seam;
  return seam;
}
DefaultPrinterRepairSeam& PrinterRepairEntry() {
  static DefaultPrinterRepairSeam seam;
  return seam;
}

}  // namespace

void SetDialogTestSeam(DialogTestSeam seam) { DialogTestEntry() = std::move(seam); }
void SetMainWindowSeam(MainWindowSeam seam) { MainWindowEntry() = std::move(seam); }
void SetCoverPageLocaliserSeam(CoverPageLocaliserSeam seam) { CoverPageEntry() = std::move(seam); }
void SetDefaultPrinterRepairSeam(DefaultPrinterRepairSeam seam) { PrinterRepairEntry() = std::move(seam); }

INT_PTR RunDialogTest(int number) { return DialogTestEntry() ? DialogTestEntry()(number) : RefuseUnavailableWindow(); }
std::unique_ptr<CDialog> CreateVendrixFaxDlg() { return MainWindowEntry() ? MainWindowEntry()() : nullptr; }
void LocaliseCoverPageFile(const CString& path) {
  if (CoverPageEntry()) CoverPageEntry()(path);
}
void RepairDefaultPrinter() {
  if (PrinterRepairEntry()) PrinterRepairEntry()();
}
