/*
 * Offers the retry count, the wait between tries and the header choice, and opens the dialogs for
 * sender, cover page, graphics and scanner. The numbers travel as item data: OnInitDialog fills
 * both combo boxes, Preselect looks up the stored number, and SaveSettings writes the item data of
 * the selected entries. Retry and Wait therefore stay as loaded, while RetryText and WaitText
 * follow the selection.
 */
#include "client/core/settings/SendingFaxPropPage.h"

#include <cstdlib>

#include "client/core/UserInformationDialog.h"
#include "client/core/VendrixMessageBox.h"
#include "client/core/settings/SettingsSeams.h"
#include "client/core/settings/TwainSourceSelection.h"
#include "client/sending/GraphicConversion.h"
#include "client/sending/RetrySettings.h"
#include "platform/mfc/ddx.h"
#include "platform/mfc/winapp.h"

namespace {
constexpr const char* kSection = "Sending";
constexpr UINT kRetryFormat = 32900;
constexpr UINT kWaitFormat = 32893;
// The position is the retry count stored as item data, 0 to 5, so the order of these ids matters.
constexpr UINT kRetryTexts[] = {32894, 32895, 32896, 32897, 32898, 32899};
constexpr UINT kWaitNumbers[] = {32887, 32888, 32889, 32890, 32891, 32892};
// Runs parallel to kWaitNumbers: the number shown comes from there, the number stored from here,
// so both must change together. The last step jumps, so index 5 means 10 minutes.
constexpr int kWaitMinutes[] = {1, 2, 3, 4, 5, 10};
// An index shared by both combo boxes: it stands for 3 retries in one and 4 minutes in the other.
constexpr int kPreselected = 3;

// One minute reads in the singular.
constexpr UINT kOneMinute = 32983;

// The singular replaces only the wait format; a retry count of 1 keeps its own. The loaded text
// must take exactly one integer.
CString Formatted(UINT formatId, int value) {
  CString text;
  text.Format(LoadResourceString(formatId == kWaitFormat && value == 1 ? kOneMinute : formatId), value);
  return text;
}
}  // namespace

SendingFaxPropPage::SendingFaxPropPage() : SettingsPage(kSendingPageTemplate) { LoadSettings(); }

void SendingFaxPropPage::LoadSettings() {
  CWinApp* app = AfxGetApp();
  Header = app->GetProfileInt(kSection, "Header", 1) != 0;
  Retry = StoredRetryCount();
  Wait = StoredWaitMinutes();
  // These texts serve until a window exists; OnInitDialog then replaces them with the texts of the
  // selected entries.
  RetryText = Formatted(kRetryFormat, Retry);
  WaitText = Formatted(kWaitFormat, Wait);
}

void SendingFaxPropPage::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Check(dx, kSendingHeaderCheck, Header);
}

BOOL SendingFaxPropPage::SaveSettings() {
  TakeControls();
  CWinApp* app = AfxGetApp();
  if (HasWindow() && Item(kSendingRetryCombo)) {
    // Read from the combo because Retry still holds the loaded number. Preselect has left an entry
    // selected, which gives a valid index here.
    const int index = int(ToItem(kSendingRetryCombo, CB_GETCURSEL));
    app->WriteProfileInt(kSection, "Retry", int(ToItem(kSendingRetryCombo, CB_GETITEMDATA, WPARAM(index))));
    app->WriteProfileInt(kSection, "Header", Header);
  }
  if (HasWindow() && Item(kSendingWaitCombo)) {
    const int index = int(ToItem(kSendingWaitCombo, CB_GETCURSEL));
    app->WriteProfileInt(kSection, "Wait", int(ToItem(kSendingWaitCombo, CB_GETITEMDATA, WPARAM(index))));
  }
  return TRUE;
}

BOOL SendingFaxPropPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  for (int value = 0; value < 6; ++value) AddEntry(kSendingRetryCombo, Text(kRetryTexts[value]), DWORD_PTR(value));
  for (int k = 0; k < 6; ++k)
    AddEntry(kSendingWaitCombo, Formatted(kWaitFormat, atoi(Text(kWaitNumbers[k]))), DWORD_PTR(kWaitMinutes[k]));
  // The stored numbers are found by the entries' item data: the texts are translated, and "no
  // retries" reads differently from the format the other counts are shown with.
  RetryText = Preselect(kSendingRetryCombo, Retry);
  WaitText = Preselect(kSendingWaitCombo, Wait);
  // Must follow Preselect, since it reads the selected retry entry. Test mode enables the wait
  // combo again afterwards, whatever the retry count.
  UpdateWaitState();
  if (IsTestMode()) {
    if (testCase == kSendingTestWaitList) DropDownLater(kSendingWaitCombo);
    else if (testCase == kSendingTestRetryList) DropDownLater(kSendingRetryCombo);
    ::EnableWindow(Item(kSendingWaitCombo), TRUE);
  }
  SendMessage(DM_SETDEFID, kSendingSenderButton);
  ::SetFocus(Item(kSendingSenderButton));
  return TRUE;
}

// Compares item data, so a stored wait of 10 selects index 5. A wait of 7 matches nothing and
// falls back to index 3, four minutes, which the next save then stores.
CString SendingFaxPropPage::Preselect(int combo, int stored) {
  const int count = int(ToItem(combo, CB_GETCOUNT));
  int index = kPreselected;
  for (int k = 0; k < count; ++k)
    if (int(ToItem(combo, CB_GETITEMDATA, WPARAM(k))) == stored) index = k;
  ToItem(combo, CB_SETCURSEL, WPARAM(index));
  return SelectedText(combo);
}

// No retries, no wait between them.
void SendingFaxPropPage::UpdateWaitState() {
  // The wait combo is also disabled when no retry entry is selected.
  const int index = int(ToItem(kSendingRetryCombo, CB_GETCURSEL));
  ::EnableWindow(Item(kSendingWaitCombo), index >= 0 && ToItem(kSendingRetryCombo, CB_GETITEMDATA, WPARAM(index)) != 0);
}

BOOL SendingFaxPropPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == CBN_SELCHANGE && id == kSendingWaitCombo) {
    WaitText = SelectedText(kSendingWaitCombo);
    return TRUE;
  }
  if (code == CBN_SELCHANGE && id == kSendingRetryCombo) {
    RetryText = SelectedText(kSendingRetryCombo);
    UpdateWaitState();
    return TRUE;
  }
  if (code == BN_CLICKED) {
    switch (id) {
      case kSendingSenderButton: {
        UserInformationDialog sender;
        // Save runs as soon as this dialog is confirmed, without waiting for the sheet's OK.
        if (sender.DoModal() == IDOK) sender.Save();
        return TRUE;
      }
      case kSendingCoverButton:
        RunCoverPageSettings();
        return TRUE;
      case kSendingGraphicsButton: {
        GraphicConversion graphics;
        graphics.DoModal();
        return TRUE;
      }
      case kSendingScannerButton:
        RunTwainSourceSelection();
        return TRUE;
      default:
        break;
    }
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}
