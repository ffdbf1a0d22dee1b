/*
 * Treats the settings pages as one unit: OK saves them in page order and then purges old log
 * entries, while any other ending restores the dialing location that was current at opening.
 * WindowProc handles the OK click before the base class does, so a page that refuses to save keeps
 * the sheet open.
 */
#include "client/core/settings/SetupSettingsPropertySheet.h"

#include "client/core/FaxRecordServices.h"
#include "client/core/VendrixMessageBox.h"
#include "client/core/settings/SettingsPage.h"
#include "faxservices/DialLocation.h"

namespace {
constexpr LANGID kArabic = 1;
constexpr LANGID kHebrew = 13;

// Window rectangles are in screen coordinates, but child controls are positioned in the sheet's
// client area, so both corners are mapped.
RECT ClientRectOf(HWND sheet, HWND control) {
  RECT r;
  ::GetWindowRect(control, &r);
  ::MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&r), 2);
  return r;
}
}  // namespace

SetupSettingsPropertySheet::SetupSettingsPropertySheet(LPCSTR caption, CWnd* parent, UINT selectPage)
    : CPropertySheet(caption, parent, selectPage) {}

INT_PTR SetupSettingsPropertySheet::DoModal() {
  vx::server::DialLocationList locations;
  LocationAtOpen = locations.GetCurrentLocation().GetName();
  const INT_PTR result = CPropertySheet::DoModal();
  // An empty name means there was no location to go back to.
  if (result != IDOK && !LocationAtOpen.IsEmpty()) {
    // Read afresh, because the list above dates from before the sheet was shown.
    vx::server::DialLocationList now;
    if (now.GetCurrentLocation().GetName() != LocationAtOpen) now.SetCurrentLocation(LocationAtOpen);
  }
  return result;
}

void SetupSettingsPropertySheet::ArrangeButtons() {
  // The mask drops the sublanguage, so 0x0401 becomes 1 and matches kArabic.
  const LANGID primary = GetSystemDefaultLangID() & 0x3FF;
  if (primary == kArabic || primary == kHebrew) {
    SetDlgItemText(IDOK, LoadResourceString(kSheetOkRtl));
    SetDlgItemText(IDCANCEL, LoadResourceString(kSheetCancelRtl));
    SetDlgItemText(IDHELP, LoadResourceString(kSheetHelpRtl));
  }
  HWND ok = ::GetDlgItem(m_hWnd, IDOK), cancel = ::GetDlgItem(m_hWnd, IDCANCEL);
  HWND apply = ::GetDlgItem(m_hWnd, kSheetApplyButton);
  if (!ok || !cancel) return;
  // Taken before Cancel moves to the place of Apply, because OK then goes where Cancel was.
  const RECT cancelAt = ClientRectOf(m_hWnd, cancel);
  const UINT keep = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
  if (apply) {
    const RECT applyAt = ClientRectOf(m_hWnd, apply);
    ::SetWindowPos(cancel, nullptr, applyAt.left, applyAt.top, 0, 0, keep);
    ::ShowWindow(apply, SW_HIDE);
  }
  ::SetWindowPos(ok, nullptr, cancelAt.left, cancelAt.top, 0, 0, keep);
}

BOOL SetupSettingsPropertySheet::SaveAll() {
  // The modem page goes first: when the device refuses its change, nothing else is stored and
  // no entry is purged, so Cancel still leaves everything as it was.
  for (int k = 0; k < GetPageCount(); ++k) {
    auto* page = dynamic_cast<SettingsPage*>(GetPage(k));
    // Pages of another type have no SaveSettings and are skipped.
    if (!page) continue;
    if (!page->SaveSettings()) return FALSE;
  }
  PurgeOldLogEntries();
  return TRUE;
}

LRESULT SetupSettingsPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // The base class goes first, so the buttons are in place before they are relabelled and moved.
    const LRESULT result = CPropertySheet::WindowProc(message, wParam, lParam);
    ArrangeButtons();
    return result;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
    if (!SaveAll()) return 0;
  }
  return CPropertySheet::WindowProc(message, wParam, lParam);
}
