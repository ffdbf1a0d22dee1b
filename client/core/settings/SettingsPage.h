// What the four pages of the settings sheet share: their settings live in members loaded when the
// page is constructed, so they are valid whether or not the page window was ever created, and the
// sheet saves them through SaveSettings (the page's own OK and Apply do nothing).
#pragma once

#include "client/core/VendrixDialogTest.h"
#include "platform/mfc/propsheet.h"

class SettingsPage : public CPropertyPage, public VendrixDialogTest {
 public:
  explicit SettingsPage(UINT templateId) : CPropertyPage(templateId), VendrixDialogTest(int(templateId)) {}

  // FALSE keeps the sheet open.
  virtual BOOL SaveSettings() = 0;

 protected:
  bool HasWindow() const { return m_hWnd != nullptr; }
  // Moves the controls' values into the members when the window exists.
  void TakeControls() {
    if (HasWindow()) UpdateData(TRUE);
  }
  HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }
  LRESULT ToItem(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendDlgItemMessageA(m_hWnd, id, message, wParam, lParam);
  }
  // Adds a text with its item data; the index it got.
  int AddEntry(int combo, const CString& text, DWORD_PTR data);
  int AddEntry(int combo, UINT stringId) { return AddEntry(combo, Text(stringId), 0); }
  CString SelectedText(int combo) const;
  static CString Text(UINT stringId);
  // The developer dialog's open list: shown once the page is up.
  void DropDownLater(int combo) { ::PostMessageA(Item(combo), CB_SHOWDROPDOWN, TRUE, 0); }
};
