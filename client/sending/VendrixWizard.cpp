/*
 * Paints the wizard's step band and lets the pages control it. A page calls ShowWizardStep, which
 * stores the step in the sheet and invalidates it; the sheet's OnEraseBkgnd then loads that step's
 * header, copies it onto the band and draws the band over white.
 */
#include "client/sending/VendrixWizard.h"

IMPLEMENT_DYNAMIC(CVendrixWizardPropertySheet, CPropertySheet)
IMPLEMENT_DYNCREATE(CVendrixWizardPropertyPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CVendrixWizardPropertySheet, CPropertySheet)
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CVendrixWizardPropertyPage, CPropertyPage)
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CVendrixWizardPropertySheet::CVendrixWizardPropertySheet(UINT caption_id, CWnd* parent, UINT select_page)
    : CPropertySheet(caption_id, parent, select_page) {
  m_bmpBand.LoadBitmap(kWizardBandBitmap);
}

CVendrixWizardPropertySheet::CVendrixWizardPropertySheet(LPCSTR caption, CWnd* parent, UINT select_page)
    : CPropertySheet(caption, parent, select_page) {
  m_bmpBand.LoadBitmap(kWizardBandBitmap);
}

CVendrixWizardPropertySheet::~CVendrixWizardPropertySheet() {
  m_bmpStep.DeleteObject();
  m_bmpBand.DeleteObject();
}

BOOL CVendrixWizardPropertySheet::OnEraseBkgnd(CDC* dc) {
  // A step outside 0..3 has no header bitmap, so the sheet gets its ordinary background.
  if (m_nStep < 0 || m_nStep >= kWizardStepCount) return CPropertySheet::OnEraseBkgnd(dc);
  m_bmpStep.DeleteObject();
  m_bmpStep.LoadBitmap(kWizardStepBitmap + UINT(m_nStep));

  BITMAP band = {}, step = {};
  if (m_bmpBand.m_hObject) ::GetObjectA(m_bmpBand, sizeof band, &band);
  if (m_bmpStep.m_hObject) ::GetObjectA(m_bmpStep, sizeof step, &step);
  HDC target = dc->m_hDC;
  HDC bandDC = ::CreateCompatibleDC(target);
  HGDIOBJ oldBand = ::SelectObject(bandDC, m_bmpBand);
  // The band keeps the header drawn into it: the next step's header covers it whole.
  if (step.bmWidth > 0) {
    HDC stepDC = ::CreateCompatibleDC(target);
    HGDIOBJ oldStep = ::SelectObject(stepDC, m_bmpStep);
    ::BitBlt(bandDC, 0, 0, step.bmWidth, step.bmHeight, stepDC, 0, 0, SRCCOPY);
    ::SelectObject(stepDC, oldStep);
    ::DeleteDC(stepDC);
  }
  RECT client;
  GetClientRect(&client);
  ::FillRect(target, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  // Only the height is stretched, to the client area's; the band keeps its bitmap's width.
  if (band.bmWidth > 0)
    ::StretchBlt(target, 0, 0, band.bmWidth, client.bottom, bandDC, 0, 0, band.bmWidth, band.bmHeight, SRCCOPY);
  ::SelectObject(bandDC, oldBand);
  ::DeleteDC(bandDC);
  return TRUE;
}

void CVendrixWizardPropertyPage::ShowWizardStep(int step, DWORD buttons) {
  // Falls back to the parent window when the sheet object has no window of its own.
  CWnd* sheet = GetSheet() && GetSheet()->m_hWnd ? GetSheet() : GetParent();
  if (!sheet || !sheet->m_hWnd) return;
  // Posted, so the sheet sets the buttons after the message now being handled is finished.
  sheet->PostMessage(PSM_SETWIZBUTTONS, 0, LPARAM(buttons));
  // Stored before the repaint below, which reads it. A sheet of another class gets only the
  // buttons and the repaint.
  if (auto* wizard = dynamic_cast<CVendrixWizardPropertySheet*>(sheet)) wizard->m_nStep = step;
  sheet->InvalidateRect(nullptr, TRUE);
}

void CVendrixWizardPropertyPage::RedrawWithSheet() {
  HWND sheet = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
  if (!sheet) return;
  RECT area;
  // The rectangle comes in screen coordinates and is mapped to the sheet's, which RedrawWindow
  // expects.
  GetWindowRect(&area);
  ::MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&area), 2);
  ::RedrawWindow(sheet, &area, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

BOOL CVendrixWizardPropertyPage::OnEraseBkgnd(CDC* dc) {
  RECT client;
  GetClientRect(&client);
  ::FillRect(dc->m_hDC, &client, static_cast<HBRUSH>(::GetStockObject(HOLLOW_BRUSH)));
  // Reporting the background as erased keeps Windows from filling it with the class brush.
  return TRUE;
}
