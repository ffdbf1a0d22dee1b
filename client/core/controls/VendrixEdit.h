// Edit fields of the client's dialogs: one that trims what was typed when the focus leaves it, and
// the field for fax and phone numbers, which lets only number characters in (typed or pasted) and
// on Japanese systems holds the US keyboard layout while it has the focus, so the input method
// does not take the number over.
#pragma once

#include "platform/mfc/ctrls.h"

// Removes leading and trailing white space from the window text.
void TrimWindowText(CWnd& edit);

class CVendrixEdit : public CEdit {
 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class CNumericEdit : public CEdit {
 public:
  CNumericEdit();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  // FALSE when the clipboard holds no text or a text with a character a number does not take.
  static bool PasteAllowed();
  bool IsJapanese() const;

  char PreviousLayout[9] = {};
  BYTE Reserved[3] = {};
  LANGID SystemLanguage;
};
