// The parts of the client that the start-up, the main window and the settings pages reach
// through their seams, installed as faxdesk has them. Tests install recording ones instead.
#include "client/ClientParts.h"

#include <vector>

#include "client/core/ClientSeams.h"
#include "client/core/DialogTest.h"
#include "client/core/FaxWindowSeams.h"
#include "client/core/VendrixMessageBox.h"
#include "client/core/mainwindow/VendrixFaxDlg.h"
#include "client/core/settings/SettingsSeams.h"
#include "client/records/BlockDialogs.h"
#include "client/records/BlockList.h"
#include "client/records/FaxHistoryDialog.h"
#include "client/records/ModifyFaxInformation.h"
#include "client/records/OutlookPhoneBook.h"
#include "client/records/PhoneBookManagerDialog.h"
#include "client/records/ReportFrame.h"
#include "client/records/WabPhoneBook.h"
#include "client/sending/ConfigureCoverPageDialog.h"
#include "client/sending/EditRecipientDialog.h"
#include "client/sending/FaxPrinter.h"
#include "client/sending/AttachDocumentsPropPage.h"
#include "client/sending/SelectCoverPagePropPage.h"
#include "client/sending/SelectRecipientsPropPage.h"
#include "client/sending/SendFaxLauncher.h"
#include "client/sending/SendFaxPropertySheet.h"
#include "client/sending/SendOptionsPropPage.h"
#include "client/sending/StockTemplates.h"

namespace {

INT_PTR RunCoverPageDialog(int testFlag, int variant) {
  ConfigureCoverPageDialog dialog;
  if (testFlag) {
    dialog.SetTestFlag(testFlag);
    dialog.SetTemplateIndex(variant);
  }
  return dialog.DoModal();
}

PhoneBookResult RunPhoneBookManager() {
  // What the manager chose (a std::vector<Contact>) stays valid until the next run.
  static std::vector<Contact> chosen;
  PhoneBookManagerDialog dialog;
  dialog.DoModal();
  chosen = dialog.GetChosenContacts();
  PhoneBookResult result;
  result.sendRequested = dialog.IsSendRequested() != 0;
  result.chosenContacts = chosen.empty() ? nullptr : &chosen;
  return result;
}

// The wizard as the send path builds it, opened on one page in its test form; the page's test
// case is the developer's number, so 1133 and 1136 reach their own variants.
INT_PTR OpenTestSendWizard(const TestSendWizardCase& test) {
  SendFaxWizard wizard(kNewFaxCaption, nullptr);
  SendFaxPropertySheet& sheet = wizard.Sheet();
  if (test.documents) sheet.DocumentsPage()->SetDocuments(*test.documents);
  sheet.RecipientsPage()->SetMode(test.recipientsMode);
  CPropertyPage* active = nullptr;
  VendrixDialogTest* form = nullptr;
  switch (test.activePage) {
    case 0: active = sheet.RecipientsPage(); form = sheet.RecipientsPage(); break;
    case 1: active = sheet.DocumentsPage(); form = sheet.DocumentsPage(); break;
    case 2: active = sheet.OptionsPage(); form = sheet.OptionsPage(); break;
    case 3: active = sheet.CoverPage(); form = sheet.CoverPage(); break;
    default: return RefuseUnavailableWindow();
  }
  form->SetTestMode(true);
  form->SetTestCase(test.number);
  sheet.SetActivePage(active);
  return sheet.DoModal();
}

}  // namespace

void InstallClientParts() {
  SetDialogTestSeam([](int number) {
    DialogTest dialog;
    dialog.Number = number;
    return dialog.DoModal();
  });
  SetMainWindowSeam([]() -> std::unique_ptr<CDialog> { return std::make_unique<CVendrixFaxDlg>(); });
  SetCoverPageLocaliserSeam([](const CString& path) { LocalizeCoverPageFile(path); });
  // A conversion that died while "VendrixFax" was the default printer left the user's own
  // default in the profile: the start-up puts it back before the main window shows.
  SetDefaultPrinterRepairSeam([] { RestoreRememberedDefaultPrinter(); });

  FaxWindowSeams windows;
  windows.configureCoverPageDialog = RunCoverPageDialog;
  windows.phoneBookManagerDialog = RunPhoneBookManager;
  windows.newReportFrame = []() -> ReportFrameWindow* { return new ReportFrame; };
  SendFaxLauncher::Install(windows);
  windows.faxHistoryDialog = RunFaxHistory;
  // The developer dialog's forms of windows that the wizard and the lists otherwise open.
  windows.testFaxHistoryDialog = [](BOOL receivedView, int testCase) -> INT_PTR {
    FaxHistoryDialog dialog;
    dialog.SetReceivedView(receivedView);
    dialog.SetTestMode(true);
    dialog.SetTestCase(testCase);
    return dialog.DoModal();
  };
  windows.testSendWizard = OpenTestSendWizard;
  windows.editRecipientDialog = [](UINT captionId) -> INT_PTR {
    EditRecipientDialog dialog;
    dialog.SetCaption(LoadResourceString(captionId));
    return dialog.DoModal();
  };
  windows.modifyFaxInformationDialog = []() -> INT_PTR {
    ModifyFaxInformation dialog;  // no record: the fields start empty and OK writes nothing
    return dialog.DoModal();
  };
  SetFaxWindowSeams(windows);

  SetBlockListCountSeam([] { return csvBlockList().CountEntries(); });
  SetManageBlockListSeam([] {
    ManageBlockDialog dialog;
    dialog.DoModal();
  });
  SetCoverPageSettingsSeam([] { RunCoverPageDialog(0, 0); });
  SetPhoneBookStoresSeam([] {
    PhoneBookStores stores;
    stores.addressBookAvailable = IsWabPhoneBookAvailable() != FALSE;
    stores.outlookRegistered = IsOutlookRegistered();
    stores.outlookOpen = IsOutlookPhoneBookOpen() != FALSE;
    return stores;
  });
}
