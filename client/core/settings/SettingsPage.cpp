/*
 * Combo box helpers for the settings pages: they add a text together with a number and read the
 * selected text back.
 */
#include "client/core/settings/SettingsPage.h"

#include "client/core/VendrixMessageBox.h"

int SettingsPage::AddEntry(int combo, const CString& text, DWORD_PTR data) {
  const int index = int(ToItem(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LPCSTR(text))));
  // A failed add gives a negative index, which is returned without setting item data.
  if (index >= 0) ToItem(combo, CB_SETITEMDATA, WPARAM(index), LPARAM(data));
  return index;
}

CString SettingsPage::SelectedText(int combo) const {
  const int index = int(ToItem(combo, CB_GETCURSEL));
  if (index < 0) return CString();
  char text[256] = {};
  // The length excludes the terminating zero, so 255 characters fit and longer texts come back
  // empty.
  if (ToItem(combo, CB_GETLBTEXTLEN, WPARAM(index)) >= LRESULT(sizeof text)) return CString();
  ToItem(combo, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text));
  return CString(text);
}

CString SettingsPage::Text(UINT stringId) { return LoadResourceString(stringId); }
