/*
 * Decides which keystrokes and characters a phone number field takes, and adds helpers for the
 * default printer, text validation and bitmaps. A key message is first reduced to a PhoneKeyState,
 * then judged by one of three rule sets chosen by code page, so the rules themselves read no
 * keyboard state. The rules see keys, while IsPhoneNumberChar sees finished characters and serves
 * the clean-up on Return. The recipients flag is the only state kept between calls, and reading it
 * does not clear it.
 */
#include "client/core/ClientUtilities.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "client/core/VendrixMessageBox.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/print.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/resources.h"
#include "platform/mfc/ctrls.h"
#include "platform/mfc/ddx.h"

namespace {

BOOL g_recipientsNext = FALSE;

constexpr UINT kCaptionTooShort = 57388;
constexpr UINT kCaptionEmpty = 57429;
constexpr UINT kTextMinimumLength = 32805;

bool In(UINT value, std::initializer_list<UINT> set) { return std::find(set.begin(), set.end(), value) != set.end(); }
bool Between(UINT value, UINT low, UINT high) { return value >= low && value <= high; }

// Backspace, Delete, Left, Right, Tab, keypad minus, Home, keypad point, keypad plus, End.
constexpr std::initializer_list<UINT> kEditingKeys = {8, 46, 37, 39, 9, 109, 36, 110, 107, 35};

// Scan codes give key positions: 2 to 11 are the digit row and 71 to 82 the keypad. With Ctrl, 30,
// 46 and 47 are A, C and V, which keeps select all, copy and paste working.
bool DefaultRules(const PhoneKeyState& k) {
  if (k.ctrl && In(k.scanCode, {30, 46, 47})) return true;
  if (k.typesPlus && !k.ctrl) return true;
  const bool passes = Between(k.scanCode, 2, 11) || Between(k.scanCode, 71, 82) || In(k.vk, kEditingKeys) ||
                      In(k.scanCode, {12, 51, 55, 52, 57});
  if (!passes) return false;
  // Of the shifted digit row only "#", "*", "(" and ")" are number characters.
  if (k.shift && ((Between(k.scanCode, 2, 8) && k.scanCode != 4) || k.scanCode == 12 || k.scanCode == 51))
    return false;
  return true;
}

// Judges by virtual key rather than by key position, and lets every Ctrl combination through.
bool CentralEuropeanRules(const PhoneKeyState& k) {
  if (k.ctrl) return true;
  if (k.shift && k.vk == 187) return true;
  const bool key = Between(k.vk, 48, 57) || Between(k.vk, 96, 106) || k.vk == 32 ||
                   In(k.vk, {8, 46, 37, 39, 9, 189, 190, 109, 36, 110, 107, 35, 188});
  if (!key) return false;
  if (PRIMARYLANGID(k.language) == LANG_FRENCH) return true;  // digits are shifted on French keyboards
  if (!k.shift) return true;
  if (k.vk == 189 || k.vk == 188) return false;
  // With Shift, the keys 1, 2 and 4 to 7 (49, 50, 52 to 55) are refused, while 0, 3, 8 and 9 and
  // the remaining accepted keys pass.
  return k.vk < 49 || k.vk >= 56 || k.vk == 51;
}

// Japanese keyboards: the keypad counts only while NumLock is on; with Kana on, the digit row and
// the punctuation keys give kana, and a double-byte character is never part of a number.
bool JapaneseRules(const PhoneKeyState& k) {
  if (IsDBCSLeadByte(static_cast<BYTE>(k.vk))) return false;
  // Keypad plus, 78, is left out and goes on to DefaultRules whatever NumLock says. With NumLock
  // off, keypad 4 arrives as Left, 37, and passes, but keypad 8 arrives as Up, 38, and is refused.
  const bool keypad = Between(k.scanCode, 71, 83) && k.scanCode != 78;
  if (keypad && !k.numLock) return In(k.vk, kEditingKeys);
  if (k.kana && !keypad && (Between(k.scanCode, 2, 12) || In(k.scanCode, {51, 52})) && !k.ctrl) return false;
  return DefaultRules(k) || (keypad && !k.shift);
}

}  // namespace

BOOL GetDefaultPrinterName(LPSTR buffer, DWORD* size) {
  if (!size) return FALSE;
  if (GetDefaultPrinterA(buffer, size)) return TRUE;
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) *size = 0;
  return FALSE;
}

BOOL SetDefaultPrinterName(LPCSTR printer) {
  return printer && *printer && vx::gdi::SetDefaultPrinter(printer) ? TRUE : FALSE;
}

void DDV_MinTextLength(CDataExchange* dx, const CString& text, int minimum) {
  if (!dx->m_bSaveAndValidate || text.GetLength() >= minimum) return;
  CString message;
  message.Format(LoadResourceString(kTextMinimumLength), minimum);
  ShowMessageBoxText(text.IsEmpty() ? kCaptionEmpty : kCaptionTooShort, message, MB_ICONEXCLAMATION, 0);
  // Fail comes last because in MFC it throws to abandon the exchange.
  dx->Fail();
}

BOOL IsPhoneNumberChar(int ch) {
  return ch == ' ' || ch == '#' || (ch >= '0' && ch <= '9') || ch == '(' || ch == ')' || ch == '*' ||
         ch == '+' || ch == ',' || ch == '-' || ch == '.';
}

BOOL IsPhoneNumberKey(const PhoneKeyState& key) {
  if (key.codePage == 932) return JapaneseRules(key);
  if (Between(key.codePage, 1250, 1253) && !IsDBCSLeadByte(static_cast<BYTE>(key.vk)))
    return CentralEuropeanRules(key);
  return DefaultRules(key);
}

BOOL IsPhoneNumberKey(const MSG* msg) {
  if (!msg) return FALSE;
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  // VkKeyScanA gives the virtual key in the low byte and Shift as bit 0 of the high byte, or -1
  // when no key types the character. On a US layout "+" is 0x01BB, key 187 with Shift.
  const SHORT plus = VkKeyScanA('+');
  const PhoneKeyState key{static_cast<UINT>((msg->lParam >> 16) & 0xFF),
                          static_cast<UINT>(msg->wParam),
                          (GetKeyState(VK_CONTROL) & 0x8000) != 0,
                          shift,
                          (GetKeyState(VK_NUMLOCK) & 1) != 0,
                          (GetKeyState(VK_KANA) & 1) != 0,
                          GetACP(),
                          GetSystemDefaultLangID(),
                          plus != -1 && UINT(plus & 0xFF) == msg->wParam && ((plus >> 8) & 1) == (shift ? 1 : 0)};
  return IsPhoneNumberKey(key);
}

BOOL FilterImeNumberEntry(CEdit* edit, const MSG* msg) {
  if (!edit || !msg || PRIMARYLANGID(GetSystemDefaultLangID()) != LANG_JAPANESE) return FALSE;
  if (msg->hwnd != edit->GetSafeHwnd() || msg->wParam != VK_RETURN) return FALSE;
  CString text;
  edit->GetWindowText(text);
  // Keeps the leading run of characters that are number characters or that the layout types
  // without Shift: "03-12A4" becomes "03-12", since "A" needs Shift.
  int cut = 0;
  while (cut < text.GetLength()) {
    const unsigned char ch = static_cast<unsigned char>(text[cut]);
    const SHORT scan = VkKeyScanA(static_cast<CHAR>(ch));
    const bool unshifted = scan != -1 && ((scan >> 8) & 1) == 0;
    if (!IsPhoneNumberChar(ch) && !unshifted) break;
    ++cut;
  }
  edit->SetWindowText(text.Left(cut));
  edit->SendMessage(EM_SETSEL, cut, cut);
  return TRUE;
}

void StripDotsAndSpaces(CString& text) {
  text.Remove('.');
  text.Remove(' ');
}

void SetRecipientsNextFlag() { g_recipientsNext = TRUE; }
void ClearRecipientsNextFlag() { g_recipientsNext = FALSE; }
BOOL IsRecipientsNextFlag() { return g_recipientsNext; }

void GetBitmapSize(HBITMAP bitmap, int* width, int* height) {
  BITMAP info{};
  if (!bitmap || !GetObjectA(bitmap, sizeof info, &info)) info.bmWidth = info.bmHeight = 0;
  if (width) *width = info.bmWidth;
  if (height) *height = info.bmHeight;
}

// Swaps the left half with the mirrored right half by three exclusive-or copies, so no second
// bitmap is needed; the middle column of an odd width is its own mirror. A negative source width
// runs leftwards from the source rectangle's right edge.
void MirrorBitmap(HBITMAP bitmap) {
  int width = 0, height = 0;
  GetBitmapSize(bitmap, &width, &height);
  if (width < 2) return;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const int half = width / 2;
  // Width 5 gives half 2: columns 0 and 1 trade places with 4 and 3. For pixels 6 and 3 the steps
  // leave 5 on the left, 6 on the right, then 3 on the left, so their order matters.
  StretchBlt(dc, 0, 0, half, height, dc, width, 0, -half, height, SRCINVERT);
  StretchBlt(dc, width - half, 0, half, height, dc, half, 0, -half, height, SRCINVERT);
  StretchBlt(dc, 0, 0, half, height, dc, width, 0, -half, height, SRCINVERT);
  // The bitmap must leave the device context before that is deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
}
