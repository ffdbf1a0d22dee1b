#include "client/core/ClientSeams.h"

#include "client/core/AboutDialog.h"
#include "client/core/DisplaySettingsWarning.h"
#include "client/core/SelectModemDialog.h"
#include "client/core/UserInformationDialog.h"
#include "client/core/mainwindow/VendrixFaxDlg.h"

namespace {

// The dialogs of the client core by their numbers; other numbers show nothing.
INT_PTR StandInDialogTest(int number) {
  switch (number) {
    case 100: return CAboutDlg().DoModal();
    case 129: return DisplaySettingsWarning().DoModal();
    case 131: return UserInformationDialog().DoModal();
    case 130:
    case 1130:
    case 2130: {
      SelectModemDialog modem;
      modem.SetTestMode(true);
      if (number != 130) modem.SetTestCase(number == 1130 ? kModemTestList : kModemTestEmpty);
      return modem.DoModal();
    }
    default: return IDCANCEL;
  }
}

std::unique_ptr<CDialog> StandInMainWindow() { return std::make_unique<CVendrixFaxDlg>(); }

DialogTestSeam& DialogTestEntry() {
  static DialogTestSeam seam = StandInDialogTest;
  return seam;
}
MainWindowSeam& MainWindowEntry() {
  static MainWindowSeam seam = StandInMainWindow;
  return seam;
}
CoverPageLocaliserSeam& CoverPageEntry() {
  static CoverPageLocaliserSeam seam = [](const CString&) {};
  return seam;
}
DefaultPrinterRepairSeam& PrinterRepairEntry() {
  static DefaultPrinterRepairSeam seam = [] {};
  return seam;
}

}  // namespace

// An empty seam puts the stand-in back.
void SetDialogTestSeam(DialogTestSeam seam) { DialogTestEntry() = seam ? std::move(seam) : StandInDialogTest; }
void SetMainWindowSeam(MainWindowSeam seam) { MainWindowEntry() = seam ? std::move(seam) : StandInMainWindow; }
void SetCoverPageLocaliserSeam(CoverPageLocaliserSeam seam) {
  CoverPageEntry() = seam ? std::move(seam) : [](const CString&) {};
}
void SetDefaultPrinterRepairSeam(DefaultPrinterRepairSeam seam) {
  PrinterRepairEntry() = seam ? std::move(seam) : [] {};
}

INT_PTR RunDialogTest(int number) { return DialogTestEntry()(number); }
std::unique_ptr<CDialog> CreateVendrixFaxDlg() { return MainWindowEntry()(); }
void LocaliseCoverPageFile(const CString& path) { CoverPageEntry()(path); }
void RepairDefaultPrinter() { PrinterRepairEntry()(); }
