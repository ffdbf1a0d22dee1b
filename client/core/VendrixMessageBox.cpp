#include "client/core/VendrixMessageBox.h"

#include <algorithm>
#include <vector>

#include "platform/mfc/winapp.h"

namespace {

// The roles of each button type from left to right, as the system box shows them.
std::vector<int> RolesOfType(UINT type) {
  switch (type) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

UINT LabelOf(int role) {
  switch (role) {
    case IDCANCEL: return 32913;
    case IDABORT: return 32914;
    case IDRETRY: return 32915;
    case IDIGNORE: return 32916;
    case IDYES: return 32917;
    case IDNO: return 32918;
    default: return 32912;
  }
}

bool HasRole(const std::vector<int>& roles, int role) {
  for (int r : roles)
    if (r == role) return true;
  return false;
}

}  // namespace

// From the resource library the application chose (AfxSetResourceHandle), which holds the
// client's texts in the user's language.
CString LoadResourceString(UINT id) {
  char16_t* text = nullptr;
  const int n = ::LoadStringW(AfxGetResourceHandle(), id, reinterpret_cast<LPWSTR>(&text), 0);
  if (n <= 0 || !text) return CString();
  return CString(CStringW(std::u16string(text, static_cast<size_t>(n))));
}

CVendrixMessageBox::CVendrixMessageBox(const CString& caption, const CString& text, UINT style, UINT helpId,
                                       CWnd* parent)
    : CDialog(kMessageBoxTemplate, parent), caption_(caption), text_(text), style_(style), helpId_(helpId) {}

void CVendrixMessageBox::PlaceIcon() {
  UINT icon = 0;
  switch (style_ & MB_ICONMASK) {
    case MB_ICONEXCLAMATION: icon = kMessageBoxIconExclamation; break;
    case MB_ICONINFORMATION: icon = kMessageBoxIconInformation; break;
    case MB_ICONQUESTION: icon = kMessageBoxIconQuestion; break;
    case MB_ICONSTOP: icon = kMessageBoxIconStop; break;
    default: break;
  }
  HWND iconWnd = ::GetDlgItem(m_hWnd, kMessageBoxIcon);
  if (icon) {
    HICON image = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(icon));
    ::SendMessageA(iconWnd, STM_SETICON, reinterpret_cast<WPARAM>(image), 0);
    return;
  }
  // Without an icon the text takes over the icon's left edge.
  HWND textWnd = ::GetDlgItem(m_hWnd, kMessageBoxText);
  RECT iconRect, textRect;
  ::GetWindowRect(iconWnd, &iconRect);
  ::GetWindowRect(textWnd, &textRect);
  POINT topLeft{iconRect.left, textRect.top};
  ::ScreenToClient(m_hWnd, &topLeft);
  ::MoveWindow(textWnd, topLeft.x, topLeft.y, textRect.right - iconRect.left, textRect.bottom - textRect.top, TRUE);
  ::ShowWindow(iconWnd, SW_HIDE);
}

// A text taller (or with a word wider) than the template's text field gets the room it needs:
// the field grows, the buttons move down (and right) with it, and the box grows around them, up
// to the screen's size.
void CVendrixMessageBox::FitText() {
  HWND textWnd = ::GetDlgItem(m_hWnd, kMessageBoxText);
  RECT field;
  ::GetWindowRect(textWnd, &field);
  const int width = field.right - field.left, height = field.bottom - field.top;
  HDC dc = ::GetDC(textWnd);
  HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(textWnd, WM_GETFONT, 0, 0)));
  RECT needed = {0, 0, width, 0};
  ::DrawTextA(dc, text_.GetString(), -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  ::SelectObject(dc, old);
  ::ReleaseDC(textWnd, dc);
  RECT box;
  GetWindowRect(&box);
  const int room_x = std::max(0, ::GetSystemMetrics(SM_CXSCREEN) - int(box.right - box.left));
  const int room_y = std::max(0, ::GetSystemMetrics(SM_CYSCREEN) - int(box.bottom - box.top));
  const int grow_x = std::min(room_x, std::max(0, int(needed.right - needed.left) - width));
  const int grow_y = std::min(room_y, std::max(0, int(needed.bottom - needed.top) - height));
  if (!grow_x && !grow_y) return;
  POINT origin{field.left, field.top};
  ::ScreenToClient(m_hWnd, &origin);
  ::MoveWindow(textWnd, origin.x, origin.y, width + grow_x, height + grow_y, FALSE);
  for (int id : kMessageBoxButtons) {
    HWND button = ::GetDlgItem(m_hWnd, id);
    RECT r;
    ::GetWindowRect(button, &r);
    POINT at{r.left, r.top};
    ::ScreenToClient(m_hWnd, &at);
    ::MoveWindow(button, at.x + grow_x, at.y + grow_y, r.right - r.left, r.bottom - r.top, FALSE);
  }
  const int w = box.right - box.left + grow_x, h = box.bottom - box.top + grow_y;
  // Centred where it stood, kept on the screen.
  const int x = std::max(0, int(box.left) - grow_x / 2), y = std::max(0, int(box.top) - grow_y / 2);
  ::SetWindowPos(m_hWnd, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CVendrixMessageBox::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(caption_);
  SetDlgItemText(kMessageBoxText, text_);
  PlaceIcon();
  FitText();

  const UINT type = style_ & MB_TYPEMASK;
  const std::vector<int> roles = RolesOfType(type);
  int next = 0;
  if (helpId_) roles_[next++] = -1;
  for (auto role = roles.rbegin(); role != roles.rend(); ++role) roles_[next++] = *role;
  for (int i = 0; i < 4; ++i) {
    HWND button = ::GetDlgItem(m_hWnd, kMessageBoxButtons[i]);
    if (roles_[i] == 0) {
      ::EnableWindow(button, FALSE);
      ::ShowWindow(button, SW_HIDE);
      continue;
    }
    ::SetWindowTextA(button, LoadResourceString(roles_[i] < 0 ? kHelpButtonLabel : LabelOf(roles_[i])));
  }
  // Boxes without a Cancel or OK role cannot be closed from the window menu either.
  if (type == MB_ABORTRETRYIGNORE || type == MB_YESNO)
    ::DeleteMenu(::GetSystemMenu(m_hWnd, FALSE), SC_CLOSE, MF_BYCOMMAND);

  // The default button counts from the left among the role buttons, as in the system box.
  size_t defaultIndex = (style_ & MB_DEFMASK) >> 8;
  if (defaultIndex >= roles.size()) defaultIndex = 0;
  const int defaultId = ButtonOf(roles[defaultIndex]);
  for (int id : kMessageBoxButtons) {
    HWND button = ::GetDlgItem(m_hWnd, id);
    const LONG style = ::GetWindowLongA(button, GWL_STYLE) & ~LONG(BS_DEFPUSHBUTTON);
    ::SendMessageA(button, BM_SETSTYLE, style | (id == defaultId ? BS_DEFPUSHBUTTON : 0), TRUE);
  }
  SetDefID(defaultId);
  ::SetFocus(::GetDlgItem(m_hWnd, defaultId));
  return FALSE;
}

int CVendrixMessageBox::ButtonOf(int result) const {
  for (int i = 0; i < 4; ++i)
    if (roles_[i] == result) return kMessageBoxButtons[i];
  return 0;
}

int CVendrixMessageBox::roleOf(int controlId) const {
  for (int i = 0; i < 4; ++i)
    if (kMessageBoxButtons[i] == controlId) return roles_[i];
  return 0;
}

BOOL CVendrixMessageBox::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const int role = roleOf(id);
  if (role == -1) {
    if (CWinApp* app = AfxGetApp()) app->WinHelp(helpId_, HELP_CONTEXT);
    return TRUE;
  }
  if (role > 0) {
    EndDialog(role);
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

// Enter without a focused push button.
void CVendrixMessageBox::OnOK() {
  const int role = roleOf(static_cast<int>(LOWORD(GetDefID())));
  if (role > 0) EndDialog(role);
}

// Escape: Cancel where the box has one; No on a Yes/No box (never a result that is not one of its
// buttons); OK on an OK box; nothing on abort, retry and ignore, like the system box.
void CVendrixMessageBox::OnCancel() {
  const std::vector<int> roles = RolesOfType(style_ & MB_TYPEMASK);
  if (HasRole(roles, IDCANCEL)) EndDialog(IDCANCEL);
  else if (HasRole(roles, IDNO)) EndDialog(IDNO);
  else if (HasRole(roles, IDOK)) EndDialog(IDOK);
}

int ShowMessageBoxText(UINT captionId, const CString& text, UINT style, UINT helpId) {
  CVendrixMessageBox box(LoadResourceString(captionId), text, style, helpId);
  return static_cast<int>(box.DoModal());
}

int ShowMessageBox(UINT captionId, UINT textId, UINT style, UINT helpId) {
  if (helpId == UINT(-1)) helpId = textId + kMessageHelpBase;
  return ShowMessageBoxText(captionId, LoadResourceString(textId), style, helpId);
}
