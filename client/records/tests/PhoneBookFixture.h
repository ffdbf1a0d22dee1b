// What the phone book tests stand on: the client's application and resources with its message
// boxes recorded (ClientFixture), the address book installed as the client finds it, cards
// written straight into its folder, and the folder read back by other tools.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "client/core/tests/ClientFixture.h"
#include "client/records/Contact.h"
#include "client/records/ContactDialog.h"
#include "client/records/PhoneBookFolder.h"
#include "tools/testmain/run_as_nobody.h"

namespace vx::client::testing {

class PhoneBookFixture : public ClientFixture {
 protected:
  // Installs the address book (library and program) and makes its folder, empty.
  void InstallAddressBook(bool makeFolder = true);
  const std::string& Folder() const { return folder_; }

  // Cards written as another tool would (vCard 4.0), into <folder>/<file>.
  void WriteCard(const std::string& file, const std::string& uid, const std::string& name, const std::string& fax,
                 const std::string& company = "");
  void WriteGroup(const std::string& file, const std::string& uid, const std::string& name,
                  const std::vector<std::string>& memberUids);

  // The folder as khard and python3-vobject read it (see card_oracle.py), one line each.
  std::vector<std::string> Oracle();
  // Every file of the folder with its bytes and modification time.
  std::map<std::string, std::string> Snapshot();

  std::string folder_;
};

// Saves the window's surface as a PNG under <build>/test-artefacts.
void SaveWindowArtefact(HWND window, const std::string& name);
// The contact the edit cases start from: "Smith" of "ACME", fax 123, in the edit dialog.
void StartEditingSmith(CContactDialog& dialog);
// A control's pixels as its dialog's surface holds them, row after row; `width` per row.
std::vector<COLORREF> ControlPixels(HWND window, int controlId, int* width);
bool IsDark(COLORREF c);
// Pixels darker than mid grey inside a control of a top-level window, as painted.
int DarkPixelsIn(HWND window, int controlId);
// The same over any control of the top-level window, a child of a child included.
int DarkPixelsOver(HWND window, HWND control);
// Pixels of a dialog's control, as painted, that are not the dialog's face colour (an etched line
// or a button's frame shows here where DarkPixelsIn sees nothing).
int DrawnPixelsIn(HWND window, int controlId);

// Helpers for driving dialogs: a window's title; a button press; whether a control is enabled.
std::string WindowText(HWND window);
// The text of a dialog item.
std::string ItemText(HWND dlg, int id);
void Press(HWND dlg, int id);
bool Enabled(HWND dlg, int id);
// A report list's rows by their first column, "*" after selected ones and, with `withData`,
// "#<item data>" after the text; each row ends in "|".
std::string ListRows(HWND dlg, int id, bool withData = false);
// Serves this thread's messages until a menu opens, at most `ms`; the menu as the window layer
// describes it ("" when none opened) and the milliseconds from `since` (a tick count; the call
// when not given) until it opened. The menu is dismissed; the modal hook stays the one installed
// here.
struct OpenedMenu {
  std::string items;
  DWORD after = 0;
};
OpenedMenu WaitForMenu(DWORD ms = 10000, DWORD since = GetTickCount());
// Selects exactly these rows of a report list.
void SelectRows(HWND dlg, int id, std::initializer_list<int> rows);

// Records as short texts: "group:<name>" or "<name>|<company>|<fax>".
std::vector<std::string> Describe(const std::vector<Contact>& entries);
// Folders as "<depth>:<name>", with " (hidden)" when hidden.
std::vector<std::string> Describe(const std::vector<PhoneBookFolder>& folders);
// The record of `entries` with this name; fails the test when there is none.
Contact Named(const std::vector<Contact>& entries, const std::string& name);
PhoneBookFolder Named(const std::vector<PhoneBookFolder>& folders, const std::string& name);

using vx::test::RunAsNobody;

}  // namespace vx::client::testing
