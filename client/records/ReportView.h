// The panes of the report window: the zooming page on the left, the form with the report kind
// and period on the right, and the splitter between them that the user cannot move.
#pragma once

#include "classlib/controls/WKZoomView.h"
#include "platform/mfc/common_ctrls.h"
#include "platform/mfc/docview.h"
#include "platform/mfc/oledatetime.h"
#include "platform/mfc/splitter.h"

class ReportGenerator;

// Sent by the form to the frame when the kind or the period changed.
inline constexpr UINT WM_REPORT_REGENERATE = WM_USER + 2;

inline constexpr UINT kReportFormTemplate = 146;
inline constexpr UINT kReportKindCombo = 1100;
inline constexpr UINT kReportLast7Days = 1101;
inline constexpr UINT kReportLast30Days = 1040;
inline constexpr UINT kReportChosenRange = 1102;
inline constexpr UINT kReportFromDate = 1104;
inline constexpr UINT kReportToDate = 1105;

// Page size of the view in inches: the generator's screen page.
inline constexpr double kReportPageWidthInches = 8.25;
inline constexpr double kReportPageHeightInches = 10.5;

class NoMoveSplitter : public CSplitterWnd {
  DECLARE_DYNAMIC(NoMoveSplitter)

 protected:
  // The bars are neither dragged nor show a sizing cursor.
  void OnLButtonDown(UINT, CPoint) {}
  void OnMouseMove(UINT, CPoint) {}
  DECLARE_MESSAGE_MAP()
};

class ReportZoomScrollView : public CWKZoomView {
  DECLARE_DYNCREATE(ReportZoomScrollView)

 public:
  ReportZoomScrollView();
  void SetGenerator(ReportGenerator* generator) { m_generator = generator; }
  void OnInitialUpdate() override;
  void OnDraw(CDC* dc) override;
  // The font the report is drawn in on the screen, and its description (for the printer).
  CFont& ReportFont() { return m_font; }
  const LOGFONTA& ReportFontDescription() const { return m_fontDescription; }
  // The page in the view's device coordinates at its current zoom.
  CRect PageRectOnDevice();

 protected:
  void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
  // Round the paper the view is grey, so the page's edges show at every zoom.
  BOOL OnEraseBkgnd(CDC* dc);
  DECLARE_MESSAGE_MAP()

 private:
  CFont m_font;
  LOGFONTA m_fontDescription = {};
  ReportGenerator* m_generator = nullptr;
};

class ReportFormView : public CFormView {
  DECLARE_DYNCREATE(ReportFormView)

 public:
  ReportFormView();
  void SetFrame(CWnd* frame) { m_frame = frame; }
  void Prepare(int kind);
  void GetRange(COleDateTime& from, COleDateTime& to);
  int GetReportKind();

  CComboBox m_kindCombo;
  CDateTimeCtrl m_fromDate;
  CDateTimeCtrl m_toDate;

 protected:
  void OnKindChanged();
  void OnFromDateChanged(NMHDR*, LRESULT* result);
  void OnToDateChanged(NMHDR*, LRESULT* result);
  void OnLastDays();
  void OnChosenRange();
  DECLARE_MESSAGE_MAP()

 private:
  void BindControls();
  void Regenerate();

  CWnd* m_frame = nullptr;
};
