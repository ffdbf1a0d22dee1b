/*
 * Loads the preferences from the application's profile into members at construction, shows them in
 * the controls and writes them back in SaveSettings. The check boxes reach their members through
 * DoDataExchange, while the radio buttons and both combo boxes update theirs from OnCommand as the
 * user picks. The phone book store also depends on the machine: OnInitDialog compares the stored
 * name with what QueryPhoneBookStores reports and may replace it. RefillStores rebuilds the store
 * list each time it drops down, so it shows what is offered at that moment.
 */
#include "client/core/settings/PreferencePropPage.h"

#include "client/core/settings/SettingsSeams.h"
#include "platform/mfc/ddx.h"
#include "platform/mfc/winapp.h"

namespace {
constexpr const char* kSection = "Preference";
constexpr const char* kPhoneBookSection = "PhoneBook";
constexpr const char* kPhoneBookKey = "DefaultPhoneBookName";
// These ids name the combo's texts and are also the values stored in DelTime, so they must stay
// consecutive and in list order: index 2 is 32801 + 2 = 32803, the default age.
constexpr UINT kPurgeFirst = 32801;
constexpr UINT kPurgeLast = 32804;

// Only the value 1 counts as registered; with any other number the store is offered only while
// outlookOpen is set.
bool OutlookOffered(const PhoneBookStores& stores) { return stores.outlookRegistered == 1 || stores.outlookOpen; }
}  // namespace

PreferencePropPage::PreferencePropPage() : SettingsPage(kPreferencePageTemplate) { LoadSettings(); }

void PreferencePropPage::LoadSettings() {
  CWinApp* app = AfxGetApp();
  RecentTime = int(app->GetProfileInt(kSection, "RecentTime", 0));
  IncludePath = app->GetProfileInt(kSection, "IncludePath", 0) != 0;
  IncludeFaxNum = app->GetProfileInt(kSection, "IncludeFaxNum", 1) != 0;
  DisplayDel = app->GetProfileInt(kSection, "DisplayDel", 0) != 0;
  AutoDel = app->GetProfileInt(kSection, "AutoDel", 0) != 0;
  DelTime = app->GetProfileInt(kSection, "DelTime", 32803);
  PhoneBookName = app->GetProfileString(kPhoneBookSection, kPhoneBookKey, "");
}

BOOL PreferencePropPage::SaveSettings() {
  // The check boxes reach the members only by data exchange, so without this their last state
  // would not be written.
  TakeControls();
  CWinApp* app = AfxGetApp();
  app->WriteProfileInt(kSection, "RecentTime", RecentTime);
  app->WriteProfileInt(kSection, "IncludePath", IncludePath);
  app->WriteProfileInt(kSection, "IncludeFaxNum", IncludeFaxNum);
  app->WriteProfileInt(kSection, "DisplayDel", DisplayDel);
  app->WriteProfileInt(kSection, "AutoDel", AutoDel);
  app->WriteProfileInt(kSection, "DelTime", int(DelTime));
  app->WriteProfileString(kPhoneBookSection, kPhoneBookKey, PhoneBookName);
  return TRUE;
}

void PreferencePropPage::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Check(dx, kPreferenceIncludePath, IncludePath);
  DDX_Check(dx, kPreferenceIncludeFaxNum, IncludeFaxNum);
  DDX_Check(dx, kPreferenceDisplayDel, DisplayDel);
  DDX_Check(dx, kPreferenceAutoDel, AutoDel);
}

// Member and profile change together, so a later Cancel of the sheet does not bring the old name
// back.
void PreferencePropPage::StorePhoneBookName(const CString& name) {
  PhoneBookName = name;
  AfxGetApp()->WriteProfileString(kPhoneBookSection, kPhoneBookKey, name);
}

BOOL PreferencePropPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  for (UINT id = kPurgeFirst; id <= kPurgeLast; ++id) AddEntry(kPreferencePurgeCombo, id);
  // An age that is none of the four selects nothing (-1 clears the selection).
  ToItem(kPreferencePurgeCombo, CB_SETCURSEL,
         DelTime >= kPurgeFirst && DelTime <= kPurgeLast ? WPARAM(DelTime - kPurgeFirst) : WPARAM(-1));
  // Test mode lists both names whatever the machine offers, and returns before any store is
  // queried or any name written.
  if (IsTestMode()) {
    AddEntry(kPreferenceStoreCombo, kOutlookName);
    AddEntry(kPreferenceStoreCombo, kAddressBookName);
    ToItem(kPreferenceStoreCombo, CB_SETCURSEL, 0);
    if (testCase == kPreferenceTestStoreList) DropDownLater(kPreferenceStoreCombo);
    else if (testCase == kPreferenceTestPurgeList) DropDownLater(kPreferencePurgeCombo);
    return TRUE;
  }
  const PhoneBookStores stores = QueryPhoneBookStores();
  const CString addressBook = Text(kAddressBookName), outlook = Text(kOutlookName);
  // Read again because the member dates from construction and the profile may have been written
  // since.
  PhoneBookName = AfxGetApp()->GetProfileString(kPhoneBookSection, kPhoneBookKey, "");
  // With no name stored, the address book is preferred over the other store; if neither is
  // offered, the name stays empty and the combo is disabled below.
  if (PhoneBookName.IsEmpty()) {
    CString chosen;
    if (stores.addressBookAvailable) chosen = addressBook;
    else if (OutlookOffered(stores)) chosen = outlook;
    StorePhoneBookName(chosen);
  }
  if (PhoneBookName.IsEmpty()) {
    ::EnableWindow(Item(kPreferenceStoreCombo), FALSE);
  } else {
    ::EnableWindow(Item(kPreferenceStoreCombo), TRUE);
    // A name other than the address book gives way to it unless outlookRegistered is 1;
    // outlookOpen alone does not keep it. The address book gives way only when it is unavailable
    // and the other store is offered. In the remaining cases the stored name stands.
    if (PhoneBookName != addressBook && stores.outlookRegistered != 1 && stores.addressBookAvailable)
      StorePhoneBookName(addressBook);
    else if (PhoneBookName == addressBook && !stores.addressBookAvailable && OutlookOffered(stores))
      StorePhoneBookName(outlook);
    // The name must be in the list and selected before RefillStores runs, because that method
    // takes the selected text as the entry to restore.
    ToItem(kPreferenceStoreCombo, CB_SETCURSEL, WPARAM(AddEntry(kPreferenceStoreCombo, PhoneBookName, 0)));
    RefillStores();
  }
  const int radios[] = {kPreferenceRecent0, kPreferenceRecent1, kPreferenceRecent2};
  // A stored number outside 0 to 2 checks no button, and RecentTime keeps it until one is clicked.
  if (RecentTime >= 0 && RecentTime <= 2) CheckDlgButton(radios[RecentTime], BST_CHECKED);
  UpdateData(TRUE);
  ::EnableWindow(Item(kPreferencePurgeCombo), AutoDel);
  return TRUE;
}

void PreferencePropPage::RefillStores() {
  if (IsTestMode()) return;
  CWaitCursor wait;
  const PhoneBookStores stores = QueryPhoneBookStores();
  // Taken before CB_RESETCONTENT, which clears the selection along with the entries.
  CString remembered = SelectedText(kPreferenceStoreCombo);
  ToItem(kPreferenceStoreCombo, CB_RESETCONTENT);
  const CString addressBook = Text(kAddressBookName);
  if (stores.addressBookAvailable) AddEntry(kPreferenceStoreCombo, addressBook, 0);
  if (OutlookOffered(stores)) AddEntry(kPreferenceStoreCombo, kOutlookName);
  if (remembered.IsEmpty()) remembered = stores.addressBookAvailable ? addressBook : CString();
  // Searches from the top for an entry beginning with the remembered text. When none matches, the
  // combo stays without a selection and PhoneBookName is left as it was.
  ToItem(kPreferenceStoreCombo, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(LPCSTR(remembered)));
}

BOOL PreferencePropPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  HWND combo = Item(kPreferenceStoreCombo);
  if (id == kPreferenceStoreCombo) {
    switch (code) {
      case CBN_SELCHANGE:
        // A choice by the user only changes the member; the profile gets it in SaveSettings.
        PhoneBookName = SelectedText(kPreferenceStoreCombo);
        return TRUE;
      case CBN_DROPDOWN:
        RefillStores();
        return TRUE;
      case CBN_SETFOCUS:
        if (ToItem(kPreferenceStoreCombo, CB_GETDROPPEDSTATE)) ::SetCapture(combo);
        return TRUE;
      case CBN_CLOSEUP:
        // Released only while the combo still holds the capture, so a capture taken by another
        // window in the meantime is left alone.
        if (::GetCapture() == combo) ::ReleaseCapture();
        return TRUE;
      default:
        break;
    }
  }
  if (code == CBN_SELCHANGE && id == kPreferencePurgeCombo) {
    const int index = int(ToItem(kPreferencePurgeCombo, CB_GETCURSEL));
    // The reverse of the selection in OnInitDialog: index 3 gives 32804. With no selection the
    // index is -1 and DelTime is kept.
    if (index >= 0) DelTime = kPurgeFirst + UINT(index);
    return TRUE;
  }
  if (code == BN_CLICKED) {
    switch (id) {
      case kPreferenceRecent0:
        RecentTime = 0;
        return TRUE;
      case kPreferenceRecent1:
        RecentTime = 1;
        return TRUE;
      case kPreferenceRecent2:
        RecentTime = 2;
        return TRUE;
      case kPreferenceAutoDel:
        // Brings the new check state into AutoDel, which then decides whether the purge combo is
        // enabled.
        UpdateData(TRUE);
        ::EnableWindow(Item(kPreferencePurgeCombo), AutoDel);
        return TRUE;
      default:
        break;
    }
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}
