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

// The text's control, the buttons and the box grow until the whole text shows: wider for a word
// (a file's path) wider than the text's place, up to two thirds of the screen, then taller for
// the lines, up to the screen's height. A short text keeps the template's layout.
void CVendrixMessageBox::FitText() {
  HWND textWnd = ::GetDlgItem(m_hWnd, kMessageBoxText);
  RECT place;
  ::GetWindowRect(textWnd, &place);
  const int width = place.right - place.left, height = place.bottom - place.top;
  HDC dc = ::GetDC(textWnd);
  HGDIOBJ oldFont = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(textWnd, WM_GETFONT, 0, 0)));
  // As the static control draws it: broken between words.
  const auto measure = [&](int w) {
    RECT need = {0, 0, w, 0};
    ::DrawTextA(dc, text_, -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    return need;
  };
  RECT box;
  ::GetWindowRect(m_hWnd, &box);
  const int screenW = ::GetSystemMetrics(SM_CXSCREEN), screenH = ::GetSystemMetrics(SM_CYSCREEN);
  RECT need = measure(width);
  int newWidth = width;
  if (need.right > width) {
    newWidth = std::min<int>(need.right, std::max(width, screenW * 2 / 3 - (box.right - box.left - width)));
    need = measure(newWidth);
  }
  const int newHeight = std::max<int>(height, std::min<int>(need.bottom, screenH - (box.bottom - box.top - height)));
  ::SelectObject(dc, oldFont);
  ::ReleaseDC(textWnd, dc);
  const int dx = newWidth - width, dy = newHeight - height;
  if (dx == 0 && dy == 0) return;

  const auto moveBy = [this](HWND child, int x, int y, int w, int h) {
    RECT r;
    ::GetWindowRect(child, &r);
    POINT at = {r.left, r.top};
    ::ScreenToClient(m_hWnd, &at);
    ::MoveWindow(child, at.x + x, at.y + y, r.right - r.left + w, r.bottom - r.top + h, FALSE);
  };
  moveBy(textWnd, 0, 0, dx, dy);
  // The buttons keep their places from the right and below the text.
  for (int id : kMessageBoxButtons) moveBy(::GetDlgItem(m_hWnd, id), dx, dy, 0, 0);
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, box.right - box.left + dx, box.bottom - box.top + dy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CenterWindow();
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
