/*
 * Runs the modem page of the settings: the chosen modem, its exclusive use, the speaker mode and
 * the dialing location. The constructor reads the "Modem" profile section into members, the dialog
 * fills its controls from them, and SaveSettings writes them back. A changed speaker mode must
 * also be accepted by the fax device, or the save is undone. The location takes another path: a
 * selection goes straight to Locations and is not part of the save.
 */
#include "client/core/settings/ModemDialingPropPage.h"

#include "client/core/EventHandler.h"
#include "client/core/ModemSpeaker.h"
#include "client/core/SelectModemDialog.h"
#include "client/core/ServerLink.h"
#include "client/core/VendrixMessageBox.h"
#include "client/core/settings/SettingsSeams.h"
#include "platform/mfc/ddx.h"
#include "platform/mfc/winapp.h"

namespace {
constexpr const char* kSection = "Modem";
constexpr UINT kBusyCaption = 57355;
constexpr UINT kModemBusyText = 57418;
constexpr UINT kSpeakerRefusedText = 57417;
constexpr UINT kNoModemCaption = 32908;
constexpr UINT kNoModemText = 32954;
constexpr UINT kNoModemHelp = 229486;

// The choices form one unbroken range of ids, which the combo box filling and the index arithmetic
// below also depend on.
bool IsSpeakerChoice(UINT value) { return value >= kSpeakerOff && value <= kSpeakerAfterDialing; }
}  // namespace

// The profile is read here, before the window exists, so that the first data exchange in
// OnInitDialog already has values to show.
ModemDialingPropPage::ModemDialingPropPage() : SettingsPage(kModemPageTemplate) {
  CWaitCursor wait;
  ModemName.Empty();
  Exclusive = FALSE;
  LoadSettings();
}

// SpeakerAtLoad keeps the mode as stored, so that SaveSettings can tell whether the device needs
// configuring. The value is not range-checked here; OnInitDialog and GetSpeakerCommand do that
// themselves.
void ModemDialingPropPage::LoadSettings() {
  CWinApp* app = AfxGetApp();
  ModemName = app->GetProfileString(kSection, "Name", "");
  Exclusive = app->GetProfileInt(kSection, "Exclusive", 0) != 0;
  Speaker = SpeakerAtLoad = app->GetProfileInt(kSection, "Speaker", kSpeakerUntilConnected);
}

// Works from the profile, not from Speaker, so a choice not yet saved has no effect here. A stored
// value outside the range gives an empty string.
CString ModemDialingPropPage::GetSpeakerCommand() {
  const UINT stored = AfxGetApp()->GetProfileInt(kSection, "Speaker", kSpeakerUntilConnected);
  return IsSpeakerChoice(stored) ? SpeakerCommandOf(stored) : CString();
}

void ModemDialingPropPage::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Text(dx, kModemNameText, ModemName);
  DDX_Check(dx, kModemExclusiveCheck, Exclusive);
}

BOOL ModemDialingPropPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // Entries are added in id order so that index and id convert by an offset: kSpeakerOff + 2 is
  // selected as index 2, and OnCommand adds kSpeakerOff back.
  for (UINT id = kSpeakerOff; id <= kSpeakerAfterDialing; ++id) AddEntry(kModemSpeakerCombo, id);
  // A stored value that is none of the choices selects nothing (-1 clears the selection).
  ToItem(kModemSpeakerCombo, CB_SETCURSEL, IsSpeakerChoice(Speaker) ? WPARAM(Speaker - kSpeakerOff) : WPARAM(-1));
  FillLocations();
  if (IsTestMode()) {
    if (testCase == kModemTestLocationList) DropDownLater(kModemLocationCombo);
    else if (testCase == kModemTestSpeakerList) DropDownLater(kModemSpeakerCombo);
  }
  return TRUE;
}

void ModemDialingPropPage::FillLocations() {
  ToItem(kModemLocationCombo, CB_RESETCONTENT);
  const vx::server::DialLocation current = Locations.GetCurrentLocation();
  for (int k = 0; k < Locations.GetCount(); ++k) {
    vx::server::DialLocation location;
    if (Locations.GetLocation(unsigned(k), location)) AddEntry(kModemLocationCombo, location.GetName(), location.GetID());
  }
  // The current one by its exact name; a prefix search would pick "Home office" for "Home".
  int index = -1;
  // Both id and name must match. Without a match index stays -1, which leaves the combo box with
  // no selection.
  for (int k = 0; k < Locations.GetCount(); ++k) {
    vx::server::DialLocation location;
    if (Locations.GetLocation(unsigned(k), location) && location.GetID() == current.GetID() &&
        location.GetName() == current.GetName())
      index = k;
  }
  ToItem(kModemLocationCombo, CB_SETCURSEL, WPARAM(index));
}

void ModemDialingPropPage::ShowDialingProperties() {
  Locations.ShowDialingProperties(m_hWnd);
  // The user may have changed the locations in the system's dialog, so they are read again before
  // the list is rebuilt.
  Locations.Refresh();
  FillLocations();
}

void ModemDialingPropPage::SelectModem() {
  SelectModemDialog dialog;
  CWaitCursor wait;
  ::EnableWindow(Item(kModemSelectButton), FALSE);
  EventHandler* events = GetEventHandler();
  bool subscribed = false;
  // Without an event handler the server counts as not busy, and the in-use test below decides
  // alone.
  if (events && events->IsBusy()) {
    OutputDebugStringA("Server is busy.");
    ShowMessageBox(kBusyCaption, kModemBusyText, MB_ICONEXCLAMATION, 0);
  } else {
    OutputDebugStringA("Server is not busy.");
    dialog.Subscribe();
    subscribed = true;
    if (dialog.IsModemInUse()) {
      OutputDebugStringA("Modem is busy.");
      ShowMessageBox(kBusyCaption, kModemBusyText, MB_ICONEXCLAMATION, 0);
    } else {
      OutputDebugStringA("Modem is not in use.");
      // Automatic answering is off while the dialog works with the modem; both OK and Cancel reach
      // the line that turns it on again.
      CallFaxSetConfig(kCfgAutoReceive, "off");
      // The devices are learnt from the server's detection: only its end of the list lets the
      // dialog show the modems and its buttons.
      dialog.RequestDetection();
      dialog.SetAlwaysShow(TRUE);
      if (dialog.DoModal() == IDOK) {
        ModemName = dialog.GetSelectedModemName();
        // With no device found, any name taken from the dialog is dropped, so the page shows an
        // empty one. The profile changes only in SaveSettings.
        if (dialog.GetDeviceCount() == 0) {
          ShowMessageBox(kNoModemCaption, kNoModemText, MB_ICONEXCLAMATION, kNoModemHelp);
          ModemName.Empty();
        }
        UpdateData(FALSE);
      }
      // Whatever the user did, the server answers calls again, and gets the time to take the
      // modem back.
      CallFaxSetConfig(kCfgAutoReceive, "on");
      PauseFor(kModemReclaimPause);
    }
  }
  // No event may reach the dialog once it is gone.
  if (subscribed) dialog.Unsubscribe();
  ::EnableWindow(Item(kModemSelectButton), TRUE);
}

BOOL ModemDialingPropPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == CBN_SELCHANGE && id == kModemSpeakerCombo) {
    const int index = int(ToItem(kModemSpeakerCombo, CB_GETCURSEL));
    // An index of -1 means no selection and leaves Speaker as it was.
    if (index >= 0) Speaker = kSpeakerOff + UINT(index);
    return TRUE;
  }
  if (code == CBN_SELCHANGE && id == kModemLocationCombo) {
    const CString name = SelectedText(kModemLocationCombo);
    if (!name.IsEmpty()) Locations.SetCurrentLocation(name);
    return TRUE;
  }
  if (code == BN_CLICKED && id == kModemSelectButton) {
    SelectModem();
    return TRUE;
  }
  if (code == BN_CLICKED && id == kModemDialingButton) {
    ShowDialingProperties();
    return TRUE;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

BOOL ModemDialingPropPage::SaveSettings() {
  TakeControls();
  CWinApp* app = AfxGetApp();
  // The old values are fetched before the writes below replace them, as a refusal by the device
  // needs them back. The old speaker mode is already in SpeakerAtLoad.
  const UINT storedExclusive = app->GetProfileInt(kSection, "Exclusive", 0);
  const CString storedName = app->GetProfileString(kSection, "Name", "");
  app->WriteProfileInt(kSection, "Exclusive", Exclusive);
  app->WriteProfileInt(kSection, "Speaker", int(Speaker));
  app->WriteProfileString(kSection, "Name", ModemName);
  if (Speaker == SpeakerAtLoad) return TRUE;
  SelectModemDialog device;
  if (device.ConfigureFaxDevice()) {
    // The accepted mode becomes the new reference, so saving again without another change leaves
    // the device alone. After a refusal Speaker keeps the user's choice and still differs, so the
    // next save tries the device again.
    SpeakerAtLoad = Speaker;
    return TRUE;
  }
  // Refused: the profile is left as it was, so that Cancel keeps everything unchanged.
  app->WriteProfileInt(kSection, "Speaker", int(SpeakerAtLoad));
  app->WriteProfileInt(kSection, "Exclusive", int(storedExclusive));
  app->WriteProfileString(kSection, "Name", storedName);
  ShowMessageBox(kBusyCaption, kSpeakerRefusedText, MB_ICONEXCLAMATION, 0);
  return FALSE;
}
