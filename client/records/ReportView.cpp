/*
 * Shows the report's current page on a scrolling, zooming sheet and lets the user choose the
 * report and its period in a form beside it. The form builds nothing itself: a change in its
 * controls sends WM_REPORT_REGENERATE to the frame, and GetReportKind and GetRange give the
 * choices then in force. The page view keeps just the font and the paper size and leaves the
 * content to the generator it was given. Prepare puts the form into its starting state and can be
 * called again.
 */
#include "client/records/ReportView.h"

#include <cstring>
#include <string>

#include "client/core/VendrixMessageBox.h"
#include "client/records/ReportGenerator.h"
#include "faxservices/DateTexts.h"

// ---- splitter ----------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(NoMoveSplitter, CSplitterWnd)

BEGIN_MESSAGE_MAP(NoMoveSplitter, CSplitterWnd)
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

// Precision values of a font description that the page's font asks for.
namespace {
constexpr BYTE kOutStrokePrecision = 3;
constexpr BYTE kClipStrokePrecision = 2;
}  // namespace

// ---- page view ---------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(ReportZoomScrollView, CWKZoomView)

BEGIN_MESSAGE_MAP(ReportZoomScrollView, CWKZoomView)
  ON_WM_VSCROLL()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

ReportZoomScrollView::ReportZoomScrollView() {
  // Either way m_fontDescription ends up describing m_font: here it is read back from the finished
  // 10-point font, below it is filled in first and the font made from it.
  const int language = PRIMARYLANGID(::GetSystemDefaultLangID());
  if (language == 0x11 || language == 0x0D || language == 0x01 || language == 0x08 || language == 0x19) {
    m_font.CreatePointFont(100, language == 0x11 ? "ＭＳ Ｐゴシック" : "MS Sans Serif");
    ::GetObjectA(m_font.m_hObject, sizeof m_fontDescription, &m_fontDescription);
    return;
  }
  // A negative height asks for the height of the characters themselves, without the internal
  // leading.
  m_fontDescription.lfHeight = -16;
  m_fontDescription.lfWeight = FW_NORMAL;
  m_fontDescription.lfOutPrecision = kOutStrokePrecision;
  m_fontDescription.lfClipPrecision = kClipStrokePrecision;
  m_fontDescription.lfQuality = DRAFT_QUALITY;
  m_fontDescription.lfPitchAndFamily = FF_MODERN | FIXED_PITCH;
  std::strcpy(m_fontDescription.lfFaceName, "Arial");
  m_font.CreateFontIndirect(&m_fontDescription);
}

void ReportZoomScrollView::OnInitialUpdate() {
  CClientDC dc(this);
  // The paper's size in pixels at the screen's resolution. DrawPage works out its screen page from
  // inch sizes of its own, so the two must agree or text and paper would not match.
  const CSize page(int(::GetDeviceCaps(dc.m_hDC, LOGPIXELSX) * kReportPageWidthInches),
                   int(::GetDeviceCaps(dc.m_hDC, LOGPIXELSY) * kReportPageHeightInches));
  SetScrollSizes(MM_TEXT, page, CSize(0, 0), CSize(0, 0));
  CWKZoomView::OnInitialUpdate();
}

void ReportZoomScrollView::OnDraw(CDC* dc) {
  // The paper, then the page's text on it.
  CRect paper(0, 0, m_totalLog.cx, m_totalLog.cy);
  ::SetBkColor(dc->m_hDC, RGB(255, 255, 255));
  ::ExtTextOutA(dc->m_hDC, 0, 0, ETO_OPAQUE, &paper, nullptr, 0, nullptr);
  // Without a generator the sheet stays blank.
  if (!m_generator) return;
  // The generator measures its lines from the selected font, so this choice also decides how many
  // rows fit on a page.
  HGDIOBJ old = dc->SelectObject(m_font.m_hObject);
  ::SetTextColor(dc->m_hDC, RGB(0, 0, 0));
  m_generator->DrawPage(dc, -1);
  dc->SelectObject(old);
}

CRect ReportZoomScrollView::PageRectOnDevice() {
  CClientDC dc(this);
  // Brings the view's scroll position and scale into the device context; without it the conversion
  // below would ignore both.
  OnPrepareDC(&dc, nullptr);
  CRect page(0, 0, m_totalLog.cx, m_totalLog.cy);
  ::LPtoDP(dc.m_hDC, reinterpret_cast<POINT*>(&page), 2);
  page.NormalizeRect();
  return page;
}

// Paints the surroundings of the sheet; OnDraw lays the white paper over them. Returning TRUE
// tells Windows that the background is done.
BOOL ReportZoomScrollView::OnEraseBkgnd(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  ::SetBkColor(dc->m_hDC, ::GetSysColor(COLOR_APPWORKSPACE));
  ::ExtTextOutA(dc->m_hDC, 0, 0, ETO_OPAQUE, &client, nullptr, 0, nullptr);
  return TRUE;
}

void ReportZoomScrollView::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
  // Marks the whole view for repainting, not just the strip that scrolling uncovers.
  Invalidate();
  CWKZoomView::OnVScroll(code, pos, bar);
}

// ---- form --------------------------------------------------------------------------------------

namespace {

constexpr UINT kActivityKindText = 32863;
constexpr UINT kReceivedKindText = 32864;

SYSTEMTIME Today() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  return now;
}

COleDateTime DateOf(const CDateTimeCtrl& picker) {
  SYSTEMTIME t = {};
  // A picker without a valid date counts as the present moment; a valid one gives midnight of its
  // day.
  if (picker.GetTime(&t) != GDT_VALID) return COleDateTime::GetCurrentTime();
  return COleDateTime(t.wYear, t.wMonth, t.wDay, 0, 0, 0);
}

}  // namespace

IMPLEMENT_DYNCREATE(ReportFormView, CFormView)

BEGIN_MESSAGE_MAP(ReportFormView, CFormView)
  ON_CBN_SELCHANGE(kReportKindCombo, OnKindChanged)
  ON_NOTIFY(DTN_DATETIMECHANGE, kReportFromDate, OnFromDateChanged)
  ON_NOTIFY(DTN_DATETIMECHANGE, kReportToDate, OnToDateChanged)
  ON_BN_CLICKED(kReportLast7Days, OnLastDays)
  ON_BN_CLICKED(kReportLast30Days, OnLastDays)
  ON_BN_CLICKED(kReportChosenRange, OnChosenRange)
END_MESSAGE_MAP()

ReportFormView::ReportFormView() : CFormView(kReportFormTemplate) {}

// Attaches each control once. The handle checks allow repeated calls, so Prepare, GetRange and
// GetReportKind can each start with this and need no set order among themselves.
void ReportFormView::BindControls() {
  if (!m_kindCombo.m_hWnd) m_kindCombo.SubclassDlgItem(kReportKindCombo, this);
  if (!m_fromDate.m_hWnd) m_fromDate.SubclassDlgItem(kReportFromDate, this);
  if (!m_toDate.m_hWnd) m_toDate.SubclassDlgItem(kReportToDate, this);
}

void ReportFormView::Prepare(int kind) {
  BindControls();
  // Emptied first so that a second call does not double the entries. Their order matters:
  // GetReportKind takes index 1 as the received report.
  m_kindCombo.ResetContent();
  m_kindCombo.AddString(LoadResourceString(kActivityKindText));
  m_kindCombo.AddString(LoadResourceString(kReceivedKindText));
  m_kindCombo.SetCurSel(kind == kReceivedReport ? 1 : 0);
  // Setting buttons and the combo selection from code sends no change notification, so these calls
  // request no report.
  CheckDlgButton(kReportLast7Days, BST_CHECKED);
  CheckDlgButton(kReportLast30Days, BST_UNCHECKED);
  CheckDlgButton(kReportChosenRange, BST_UNCHECKED);
  if (CWnd* first = GetDlgItem(kReportLast7Days)) first->SetFocus();
  const std::string picture = vx::server::BuildLocaleDateFormat(LOCALE_USER_DEFAULT);
  const SYSTEMTIME today = Today();
  for (CDateTimeCtrl* picker : {&m_fromDate, &m_toDate}) {
    picker->SetFormat(picture.c_str());
    picker->SetTime(&today);
    picker->EnableWindow(FALSE);
  }
  // Both pickers start at today, so today is also the earliest to-date until the from-date
  // changes.
  m_toDate.SetRange(&today, nullptr);
}

void ReportFormView::GetRange(COleDateTime& from, COleDateTime& to) {
  BindControls();
  const COleDateTime now = COleDateTime::GetCurrentTime();
  if (IsDlgButtonChecked(kReportLast7Days)) {
    to = now;
    // Today counts as one of the days: on the 10th, going back 6 days gives the 4th to the 10th,
    // which is seven. The 29 below gives thirty in the same way. If no button is checked, both
    // arguments keep the caller's values.
    from = now - COleDateTimeSpan(6.0);
  } else if (IsDlgButtonChecked(kReportLast30Days)) {
    to = now;
    from = now - COleDateTimeSpan(29.0);
  } else if (IsDlgButtonChecked(kReportChosenRange)) {
    from = DateOf(m_fromDate);
    to = DateOf(m_toDate);
  }
}

int ReportFormView::GetReportKind() {
  BindControls();
  // No selection, which is -1, falls back to the activity report.
  return m_kindCombo.GetCurSel() == 1 ? kReceivedReport : kActivityReport;
}

void ReportFormView::Regenerate() {
  // SendMessage returns only when the frame has handled the request, so the calling handler waits
  // for it. Before the frame has a window, changes are ignored.
  if (m_frame && m_frame->m_hWnd) m_frame->SendMessage(WM_REPORT_REGENERATE);
}

void ReportFormView::OnKindChanged() { Regenerate(); }

void ReportFormView::OnFromDateChanged(NMHDR*, LRESULT* result) {
  // A to-date before the from-date cannot be chosen: the from-date is the earliest one.
  SYSTEMTIME from = {};
  // The limit moves before the report is requested, so the frame reads the pickers with the new
  // limit in force.
  if (m_fromDate.GetTime(&from) == GDT_VALID) m_toDate.SetRange(&from, nullptr);
  *result = 0;
  Regenerate();
}

void ReportFormView::OnToDateChanged(NMHDR*, LRESULT* result) {
  *result = 0;
  Regenerate();
}

// Serves both fixed periods; GetRange finds out from the buttons which one holds. The disabled
// pickers keep their dates for a later return to the chosen range.
void ReportFormView::OnLastDays() {
  m_fromDate.EnableWindow(FALSE);
  m_toDate.EnableWindow(FALSE);
  Regenerate();
}

void ReportFormView::OnChosenRange() {
  m_fromDate.EnableWindow(TRUE);
  m_toDate.EnableWindow(TRUE);
  Regenerate();
}
