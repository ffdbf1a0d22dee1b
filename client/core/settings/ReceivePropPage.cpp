/*
 * Shows and stores how calls are answered: the members come from the profile at construction,
 * OnCommand changes them as the user clicks, and SaveSettings writes them. The ring count is
 * carried as the item data of the combo entries, so FindRings and the selection handler work with
 * numbers instead of texts. It is also the one setting handed on through CallFaxSetConfig, and
 * only when it differs from the profile. The block list's size and its dialog are reached through
 * the settings seams.
 */
#include "client/core/settings/ReceivePropPage.h"

#include <cstring>

#include "client/core/ServerLink.h"
#include "client/core/VendrixMessageBox.h"
#include "client/core/settings/SettingsSeams.h"
#include "client/core/settings/SetupSettingsPropertySheet.h"
#include "platform/mfc/ddx.h"
#include "platform/mfc/winapp.h"

namespace {
constexpr const char* kSection = "Receiving";
constexpr UINT kRingTexts[] = {32948, 32949, 32950, 32951, 32952};
// An index, not a ring count: the entry at index 2 carries item data 3.
constexpr int kPreselected = 2;  // three rings
constexpr int kTestRings = 3;
}  // namespace

ReceivePropPage::ReceivePropPage() : SettingsPage(kReceivePageTemplate) { LoadSettings(); }

void ReceivePropPage::LoadSettings() {
  CWinApp* app = AfxGetApp();
  Answer = int(app->GetProfileInt(kSection, "Answer", 0));
  Rings = int(app->GetProfileInt(kSection, "Rings", 2));
  Block = app->GetProfileInt(kSection, "Block", 0) != 0;
  Notification = int(app->GetProfileInt(kSection, "Notification", 0));
}

void ReceivePropPage::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Check(dx, kReceiveBlockCheck, Block);
}

// Needs the combo already filled. A count of 2 is found at index 1, while 0 or 6 has no entry.
int ReceivePropPage::FindRings(int rings) const {
  const int count = int(ToItem(kReceiveRingsCombo, CB_GETCOUNT));
  for (int k = 0; k < count; ++k)
    if (int(ToItem(kReceiveRingsCombo, CB_GETITEMDATA, WPARAM(k))) == rings) return k;
  return -1;
}

void ReceivePropPage::ShowBlockCount(int count) {
  CString text;
  text.Format(Text(kBlockCountFormat), count);
  SetDlgItemText(kReceiveBlockCount, text);
}

BOOL ReceivePropPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // The item data runs from 1 to 5, one more than the position in kRingTexts, so the texts must
  // stay in ascending order of rings.
  for (int k = 0; k < 5; ++k) AddEntry(kReceiveRingsCombo, Text(kRingTexts[k]), DWORD_PTR(k + 1));
  ToItem(kReceiveRingsCombo, CB_SETCURSEL, kPreselected);
  // Test mode shows fixed values and leaves the members as loaded; the block list is not asked for
  // its size.
  if (IsTestMode()) {
    ToItem(kReceiveRingsCombo, CB_SETCURSEL, WPARAM(FindRings(kTestRings)));
    ShowBlockCount(0);
    DropDownLater(kReceiveRingsCombo);
    return TRUE;
  }
  // The entries' texts are translated ("2 rings"): the count is found by its item data.
  const int found = FindRings(Rings);
  // A stored count without an entry becomes 3, the preselected one. As that differs from the
  // profile, the next save writes it and passes it on.
  if (found >= 0) ToItem(kReceiveRingsCombo, CB_SETCURSEL, WPARAM(found));
  else Rings = int(ToItem(kReceiveRingsCombo, CB_GETITEMDATA, kPreselected));
  // Only 1 shows as manual; any other stored number shows as automatic, and the ring count can be
  // chosen only then.
  const bool manual = Answer == 1;
  CheckDlgButton(manual ? kReceiveManual : kReceiveAutomatic, BST_CHECKED);
  ::EnableWindow(Item(kReceiveRingsCombo), !manual);
  // The sense is inverted: a nonzero Notification means the sounds are off.
  CheckDlgButton(Notification ? kReceiveSoundsOff : kReceiveSoundsOn, BST_CHECKED);
  ShowBlockCount(CountBlockListEntries());
  ::EnableWindow(Item(kReceiveManageBlock), Block);
  return TRUE;
}

BOOL ReceivePropPage::SaveSettings() {
  TakeControls();
  CWinApp* app = AfxGetApp();
  // The default must match the one in LoadSettings: with no stored value both give 2, so an
  // untouched page sees no change and makes no configuration call.
  const int stored = int(app->GetProfileInt(kSection, "Rings", 2));
  app->WriteProfileInt(kSection, "Answer", Answer);
  if (stored != Rings) {
    app->WriteProfileInt(kSection, "Rings", Rings);
    CString count;
    // The configuration call takes its value as text, so 4 rings go out as "4".
    count.Format("%d", Rings);
    CallFaxSetConfig(kCfgRingCount, count);
  }
  app->WriteProfileInt(kSection, "Block", Block);
  app->WriteProfileInt(kSection, "Notification", Notification);
  return TRUE;
}

BOOL ReceivePropPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == CBN_SELCHANGE && id == kReceiveRingsCombo) {
    // The item data, not the number at the start of a translated text.
    const int index = int(ToItem(kReceiveRingsCombo, CB_GETCURSEL));
    // With no selection the index is -1 and Rings keeps its value.
    if (index >= 0) Rings = int(ToItem(kReceiveRingsCombo, CB_GETITEMDATA, WPARAM(index)));
    return TRUE;
  }
  if (code != BN_CLICKED) return CPropertyPage::OnCommand(wParam, lParam);
  switch (id) {
    case kReceiveAutomatic:
      Answer = 0;
      ::EnableWindow(Item(kReceiveRingsCombo), TRUE);
      return TRUE;
    case kReceiveManual:
      Answer = 1;
      ::EnableWindow(Item(kReceiveRingsCombo), FALSE);
      return TRUE;
    case kReceiveSoundsOff:
      Notification = 1;
      return TRUE;
    case kReceiveSoundsOn:
      Notification = 0;
      return TRUE;
    case kReceiveBlockCheck:
      UpdateData(TRUE);
      ::EnableWindow(Item(kReceiveManageBlock), Block);
      return TRUE;
    case kReceiveManageBlock:
      RunManageBlockDialog();
      // Counted again because the dialog may have changed the list.
      ShowBlockCount(CountBlockListEntries());
      return TRUE;
    case kReceiveSoundSettings: {
      STARTUPINFOA startup = {};
      startup.cb = sizeof startup;
      PROCESS_INFORMATION process = {};
      // CreateProcessA takes a non-const command line, so the constant is copied into a local
      // buffer; sizeof counts the terminating zero, so that is copied too.
      char commandLine[sizeof kSoundSettingsCommand];
      std::memcpy(commandLine, kSoundSettingsCommand, sizeof commandLine);
      // With no application name given, the program is taken from the first word of the command
      // line.
      if (CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                         &startup, &process)) {
        // The caller owns both handles; closing them does not end the started program.
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
      } else {
        // A desktop without a sound settings program: say so rather than do nothing.
        ShowMessageBox(kSettingsSheetCaption, kNoSoundSettingsProgram, MB_ICONEXCLAMATION, 0);
      }
      return TRUE;
    }
    default:
      return CPropertyPage::OnCommand(wParam, lParam);
  }
}
