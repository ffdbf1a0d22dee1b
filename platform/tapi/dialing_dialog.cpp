// The dialing properties dialog. It edits a copy of the store: the list on the left, the selected
// location's fields on the right (taken into the copy whenever the selection moves), and writes
// the copy back on OK: removed locations' keys deleted, every other location rewritten, then the
// current one.
#include "platform/tapi/dialing_dialog.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/comctl/dialog_builder.h"
#include "platform/kernel/text.h"
#include "platform/tapi/location_store.h"
#include "platform/tapi/tapi.h"
#include "platform/user/controls.h"
#include "platform/user/dialogs.h"
#include "platform/user/user.h"

namespace {

using vx::tapi::Location;
using vx::tapi::Store;
using namespace vx::tapi;

// The dialog's whole state. It lives on the stack of lineTranslateDialog for as long as the modal
// dialog runs, and DialingProc reaches it through DWLP_USER. List rows and `store.locations` keep
// the same order, so one index serves both.
struct Editing {
  Store store;
  std::vector<DWORD> removed;  // numbers of the locations to delete on OK
  // A location's id, not its number or list index; 0 once the last location has been removed.
  DWORD current = 0;
  int shown = -1;  // the list index whose fields the dialog shows
  bool relisting = false;  // the list is being changed by the dialog itself
};

std::string ItemText(HWND dlg, int id) {
  char text[256] = {};
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}

// Empty or unparsable text gives 0.
DWORD ItemNumber(HWND dlg, int id) {
  DWORD value = 0;
  return vx::kernel::ParseDecimalU32(ItemText(dlg, id), &value) ? value : 0;
}

void ShowCurrent(HWND dlg, const Editing& e) {
  std::string name;
  for (const Location& l : e.store.locations)
    if (l.id == e.current) name = l.name;
  SetDlgItemTextA(dlg, kDialingCurrentText, ("Current location: " + name).c_str());
}

// Resetting the list also drops its selection, so both callers follow with Show to select a row
// again.
void FillList(HWND dlg, Editing& e) {
  HWND list = GetDlgItem(dlg, kDialingList);
  e.relisting = true;
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (const Location& l : e.store.locations) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(l.name.c_str()));
  e.relisting = false;
  ShowCurrent(dlg, e);
}

// The fields into the shown location of the copy.
void TakeFields(HWND dlg, Editing& e) {
  // With nothing shown (-1) the fields belong to no location and must not be written into one.
  if (e.shown < 0 || e.shown >= int(e.store.locations.size())) return;
  Location& l = e.store.locations[size_t(e.shown)];
  l.name = ItemText(dlg, kDialingName);
  // The dialog has one country field, so code and id get the same value: "44" sets both to 44.
  l.country_code = l.country_id = ItemNumber(dlg, kDialingCountry);
  l.area = ItemText(dlg, kDialingArea);
  l.local_access = ItemText(dlg, kDialingLocalAccess);
  l.long_distance_access = ItemText(dlg, kDialingLongDistance);
  l.options = IsDlgButtonChecked(dlg, kDialingPulse) == BST_CHECKED ? LINELOCATIONOPTION_PULSEDIAL : 0;
  // The renamed entry replaces the old one; the list's own selection stays where the user put it.
  const LRESULT selected = SendDlgItemMessageA(dlg, kDialingList, LB_GETCURSEL, 0, 0);
  // A list box has no message to rename a row, so the row is deleted and inserted again at the
  // same index. The flag keeps DialingProc from treating this as the user's own selection change.
  e.relisting = true;
  SendDlgItemMessageA(dlg, kDialingList, LB_DELETESTRING, WPARAM(e.shown), 0);
  SendDlgItemMessageA(dlg, kDialingList, LB_INSERTSTRING, WPARAM(e.shown), reinterpret_cast<LPARAM>(l.name.c_str()));
  SendDlgItemMessageA(dlg, kDialingList, LB_SETCURSEL, WPARAM(selected), 0);
  e.relisting = false;
  ShowCurrent(dlg, e);
}

// Overwrites the fields without saving them, so a caller that wants to keep edits calls TakeFields
// first. An index of -1 clears the selection, blanks the fields and disables them together with
// Remove and Make Current; New stays enabled, so an empty list can be filled again.
void Show(HWND dlg, Editing& e, int index) {
  e.shown = index;
  SendDlgItemMessageA(dlg, kDialingList, LB_SETCURSEL, WPARAM(index), 0);
  const bool any = index >= 0 && index < int(e.store.locations.size());
  const Location blank;
  const Location& l = any ? e.store.locations[size_t(index)] : blank;
  SetDlgItemTextA(dlg, kDialingName, l.name.c_str());
  SetDlgItemTextA(dlg, kDialingCountry, any ? std::to_string(l.country_code).c_str() : "");
  SetDlgItemTextA(dlg, kDialingArea, l.area.c_str());
  SetDlgItemTextA(dlg, kDialingLocalAccess, l.local_access.c_str());
  SetDlgItemTextA(dlg, kDialingLongDistance, l.long_distance_access.c_str());
  CheckDlgButton(dlg, kDialingPulse, (l.options & LINELOCATIONOPTION_PULSEDIAL) ? BST_CHECKED : BST_UNCHECKED);
  for (int id : {kDialingName, kDialingCountry, kDialingArea, kDialingLocalAccess, kDialingLongDistance, kDialingPulse,
                 kDialingRemove, kDialingMakeCurrent})
    EnableWindow(GetDlgItem(dlg, id), any);
}

void AddLocation(HWND dlg, Editing& e) {
  // Saves the edits in progress before Show replaces the fields with the new location's.
  TakeFields(dlg, e);
  Location l;
  for (const Location& o : e.store.locations) {
    l.number = std::max(l.number, o.number);
    l.id = std::max(l.id, o.id);
  }
  // Numbers waiting for deletion count too, so a new location does not take one of them: with 1, 2
  // and 3 stored and 3 removed, the next number is 4, not 3.
  for (DWORD n : e.removed) l.number = std::max(l.number, n);
  ++l.number;
  ++l.id;
  l.name = "New location";
  if (!e.store.locations.empty()) l.country_code = l.country_id = e.store.locations.front().country_code;
  e.store.locations.push_back(l);
  // The first location in an empty store becomes the current one at once.
  if (e.store.locations.size() == 1) e.current = l.id;
  FillList(dlg, e);
  Show(dlg, e, int(e.store.locations.size()) - 1);
  SetFocus(GetDlgItem(dlg, kDialingName));
  // Selects the whole placeholder name so that typing replaces it.
  SendDlgItemMessageA(dlg, kDialingName, EM_SETSEL, 0, -1);
}

void RemoveLocation(HWND dlg, Editing& e) {
  if (e.shown < 0 || e.shown >= int(e.store.locations.size())) return;
  // A copy, not a reference, because its number and id are still needed after the erase.
  const Location gone = e.store.locations[size_t(e.shown)];
  e.removed.push_back(gone.number);
  e.store.locations.erase(e.store.locations.begin() + e.shown);
  // The current location cannot be left without: the first one takes its place.
  if (gone.id == e.current) e.current = e.store.locations.empty() ? 0 : e.store.locations.front().id;
  // The next location has slid into this index; without the reset, the fields on screen would
  // still be tied to that index and could be taken into the wrong entry.
  e.shown = -1;
  FillList(dlg, e);
  Show(dlg, e, e.store.locations.empty() ? -1 : 0);
}

// Every location needs a name of its own: the first without one is shown and OK refused.
bool Validate(HWND dlg, Editing& e) {
  // Relies on the caller having run TakeFields, since it checks the copy and Show then replaces
  // the fields. With the names Home, Office, Home it stops at index 2.
  for (size_t k = 0; k < e.store.locations.size(); ++k) {
    const std::string& name = e.store.locations[k].name;
    // Of two equal names the later one is shown: it is usually the one just typed.
    const bool twice = std::any_of(e.store.locations.begin(), e.store.locations.begin() + long(k),
                                   [&](const Location& o) { return o.name == name; });
    if (name.empty() || twice) {
      Show(dlg, e, int(k));
      SetFocus(GetDlgItem(dlg, kDialingName));
      MessageBeep(MB_ICONEXCLAMATION);
      return false;
    }
  }
  return true;
}

bool Save(const Editing& e) {
  bool ok = true;
  // A number that a remaining location still uses is not deleted.
  for (DWORD number : e.removed)
    if (std::none_of(e.store.locations.begin(), e.store.locations.end(), [&](const Location& l) { return l.number == number; }))
      ok = DeleteLocation(number) && ok;
  // The call stands before `&& ok` so that it runs even after an earlier failure; the other way
  // round, one failed write would skip the rest.
  for (const Location& l : e.store.locations) ok = WriteLocation(l) && ok;
  if (!e.store.locations.empty()) ok = WriteCurrent(e.current) && ok;
  return ok;
}

INT_PTR CALLBACK DialingProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer; messages can arrive before that, hence the
  // null test further down.
  auto* e = reinterpret_cast<Editing*>(GetWindowLongPtrA(dlg, DWLP_USER));
  if (message == WM_INITDIALOG) {
    e = reinterpret_cast<Editing*>(lParam);
    SetWindowLongPtrA(dlg, DWLP_USER, LONG_PTR(e));
    FillList(dlg, *e);
    // Row 0 is shown if no location has the current id.
    int index = 0;
    for (size_t k = 0; k < e->store.locations.size(); ++k)
      if (e->store.locations[k].id == e->current) index = int(k);
    Show(dlg, *e, e->store.locations.empty() ? -1 : index);
    return TRUE;
  }
  if (message != WM_COMMAND || !e) return FALSE;
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  switch (id) {
    case kDialingList:
      if (code == LBN_SELCHANGE && !e->relisting) {
        // The list has already moved to the new row, but `shown` still names the old one. Going
        // from row 0 to row 2, the fields are first taken into location 0, then replaced with
        // those of location 2.
        TakeFields(dlg, *e);
        Show(dlg, *e, int(SendDlgItemMessageA(dlg, kDialingList, LB_GETCURSEL, 0, 0)));
      }
      return TRUE;
    case kDialingNew:
      AddLocation(dlg, *e);
      return TRUE;
    case kDialingRemove:
      RemoveLocation(dlg, *e);
      return TRUE;
    case kDialingMakeCurrent:
      // Takes the fields first so that the "Current location" text shows a name just typed. The
      // choice itself is stored only on OK.
      TakeFields(dlg, *e);
      if (e->shown >= 0) e->current = e->store.locations[size_t(e->shown)].id;
      ShowCurrent(dlg, *e);
      return TRUE;
    case IDOK:
      TakeFields(dlg, *e);
      if (!Validate(dlg, *e)) return TRUE;
      // A failed save ends the dialog with -1, which lineTranslateDialog reports as
      // LINEERR_OPERATIONFAILED; some of the writes may have gone through by then.
      EndDialog(dlg, Save(*e) ? IDOK : -1);
      return TRUE;
    case IDCANCEL:
      EndDialog(dlg, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

LONG lineTranslateDialog(HLINEAPP, DWORD, DWORD api_version, HWND owner, LPCSTR) {
  // The high word is the major version and the low word the minor, so 0x10004 is 1.4 and 0x10003
  // is refused.
  if (api_version < 0x10004) return LONG(LINEERR_INCOMPATIBLEAPIVERSION);
  Editing editing;
  editing.store = ReadStore();
  editing.current = CurrentId(editing.store);
  using vx::comctl::DialogBuilder;
  DialogBuilder d(DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 300, 160, "Dialing Properties");
  d.Add(vx::comctl::kStaticClass, "&Locations:", -1, 0, 7, 7, 110, 9);
  // LBS_NOTIFY makes the list report selection changes. There is no LBS_SORT, because sorted rows
  // would no longer match the store's indexes.
  d.Add(vx::comctl::kListBoxClass, "", kDialingList, LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 7, 18, 110, 96);
  d.Add(vx::comctl::kButtonClass, "&New", kDialingNew, BS_PUSHBUTTON | WS_TABSTOP, 7, 118, 53, 14);
  d.Add(vx::comctl::kButtonClass, "&Remove", kDialingRemove, BS_PUSHBUTTON | WS_TABSTOP, 64, 118, 53, 14);
  const char* labels[] = {"Na&me:", "C&ountry code:", "&Area code:", "Outside line for l&ocal calls:",
                          "Outside line for l&ong distance:"};
  const int fields[] = {kDialingName, kDialingCountry, kDialingArea, kDialingLocalAccess, kDialingLongDistance};
  // `labels` and `fields` run in parallel, one row every 16 units: the edits start at 18 and the
  // last at 18 + 64 = 82, ending at 94, above the check box at 100. Each label is added just
  // before its edit so that its mnemonic moves the focus there.
  for (int k = 0; k < 5; ++k) {
    d.Add(vx::comctl::kStaticClass, labels[k], -1, 0, 125, 20 + 16 * k, 110, 9);
    d.Add(vx::comctl::kEditClass, "", fields[k], WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 237, 18 + 16 * k, 56, 12);
  }
  d.Add(vx::comctl::kButtonClass, "&Pulse dialing", kDialingPulse, BS_AUTOCHECKBOX | WS_TABSTOP, 125, 100, 110, 10);
  d.Add(vx::comctl::kStaticClass, "", kDialingCurrentText, 0, 125, 121, 168, 9);
  d.Add(vx::comctl::kButtonClass, "Make &Current", kDialingMakeCurrent, BS_PUSHBUTTON | WS_TABSTOP, 7, 139, 70, 14);
  d.Add(vx::comctl::kButtonClass, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 189, 139, 50, 14);
  d.Add(vx::comctl::kButtonClass, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 243, 139, 50, 14);
  const INT_PTR r = DialogBoxIndirectParamA(nullptr, d.Template(), owner, DialingProc, reinterpret_cast<LPARAM>(&editing));
  // OK and Cancel both return 0; only a failed save or a dialog that could not be created gives an
  // error.
  return r < 0 ? LONG(LINEERR_OPERATIONFAILED) : 0;
}
