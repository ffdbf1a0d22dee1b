#include "client/core/controls/VendrixEdit.h"

#include "client/core/ClientUtilities.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/resources.h"
#include "platform/user/user.h"

namespace {

constexpr char kUsLayout[] = "00000409";

bool IsCommand(UINT message, WPARAM wParam, UINT code) { return message == WM_COMMAND && HIWORD(wParam) == code; }

}  // namespace

void TrimWindowText(CWnd& edit) {
  CString text;
  edit.GetWindowText(text);
  CString trimmed = text;
  trimmed.Trim();
  if (trimmed != text) edit.SetWindowText(trimmed);
}

// The parent still gets the notification: the reflection does not claim it.
BOOL CVendrixEdit::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (IsCommand(message, wParam, EN_KILLFOCUS)) TrimWindowText(*this);
  return CEdit::OnChildNotify(message, wParam, lParam, result);
}

CNumericEdit::CNumericEdit() : SystemLanguage(GetSystemDefaultLangID()) {}

bool CNumericEdit::IsJapanese() const { return PRIMARYLANGID(SystemLanguage) == LANG_JAPANESE; }

BOOL CNumericEdit::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (IsCommand(message, wParam, EN_SETFOCUS) && IsJapanese()) {
    GetKeyboardLayoutNameA(PreviousLayout);
    LoadKeyboardLayoutA(kUsLayout, KLF_ACTIVATE | KLF_REPLACELANG);
  } else if (IsCommand(message, wParam, EN_KILLFOCUS)) {
    TrimWindowText(*this);
    if (IsJapanese() && PreviousLayout[0]) LoadKeyboardLayoutA(PreviousLayout, KLF_ACTIVATE | KLF_REPLACELANG);
  }
  return CEdit::OnChildNotify(message, wParam, lParam, result);
}

// A paste that cannot read the clipboard inserts nothing, as one that finds no text.
bool CNumericEdit::PasteAllowed() {
  if (!OpenClipboard(nullptr)) return false;
  bool allowed = false;
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    if (const char* text = static_cast<const char*>(GlobalLock(data))) {
      allowed = true;
      for (const char* p = text; *p; ++p)
        if (!IsPhoneNumberChar(static_cast<unsigned char>(*p))) {
          allowed = false;
          break;
        }
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return allowed;
}

LRESULT CNumericEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CHAR) {
    // Ctrl combinations arrive as control characters (below 32): they pass; every printable
    // character is judged whatever the modifiers, so Shift cannot smuggle a letter in.
    const UINT ch = static_cast<UINT>(wParam);
    if (ch != 8 && ch >= 32 && !IsPhoneNumberChar(static_cast<int>(ch))) return 1;
  } else if (message == WM_PASTE) {
    if (!PasteAllowed()) return 0;
  }
  if (wParam == VK_RETURN && (message == WM_KEYDOWN || message == WM_CHAR)) {
    MSG msg{GetSafeHwnd(), message, wParam, lParam, 0, {}};
    if (FilterImeNumberEntry(this, &msg)) return 1;
  }
  return CEdit::WindowProc(message, wParam, lParam);
}
