// Small services several client windows share: the default printer, the keystroke filter of fax
// and phone number fields, a minimum-length check for dialog data, horizontal mirroring of
// bitmaps for right-to-left layouts, and the flag the recipients page leaves for the cover page.
#pragma once

#include "platform/mfc/cstring.h"
#include "platform/user/user.h"

class CDataExchange;
class CEdit;
class CWnd;

inline constexpr char kListSeparator[] = "+";
inline constexpr char kClientVersionText[] = "1.0.4.0";

// The user's default printer. A buffer too small gives FALSE and the size needed (with the
// terminating zero) in `size`; no default printer gives FALSE and a size of 0.
BOOL GetDefaultPrinterName(LPSTR buffer, DWORD* size);
BOOL SetDefaultPrinterName(LPCSTR printer);

// Fails the exchange, telling the user, when a saved text is shorter than `minimum` characters.
void DDV_MinTextLength(CDataExchange* dx, const CString& text, int minimum);

BOOL IsPhoneNumberChar(int ch);

// Everything IsPhoneNumberKey judges a keystroke by.
struct PhoneKeyState {
  UINT scanCode;  // set-1 scan code (bits 16-23 of the key message's lParam)
  UINT vk;        // wParam
  bool ctrl, shift, numLock, kana;
  UINT codePage;
  LANGID language;
  // The key, with this Shift state, types "+" on the keyboard's layout (Shift with "=" on a US
  // keyboard). A number may start with "+" however it was typed, not only from the keypad.
  bool typesPlus = false;
};
BOOL IsPhoneNumberKey(const PhoneKeyState& key);
// The same for a key message of this thread: its modifiers and toggles, the system's code page
// and language.
BOOL IsPhoneNumberKey(const MSG* msg);

// On a Japanese system, Return in `edit` cuts its text at the first character a number field
// does not take; TRUE when it acted.
BOOL FilterImeNumberEntry(CEdit* edit, const MSG* msg);

void StripDotsAndSpaces(CString& text);

void SetRecipientsNextFlag();
void ClearRecipientsNextFlag();
BOOL IsRecipientsNextFlag();

void MirrorBitmap(HBITMAP bitmap);
void GetBitmapSize(HBITMAP bitmap, int* width, int* height);
