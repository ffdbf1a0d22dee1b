/*
 * Shows a fax report in a frame with a zoomable preview on the left and a form on the right, and
 * prints it. The form supplies the date range and report kind, Regenerate passes them to
 * m_generator, and the preview, the page display and PrintOn all draw on that one generator.
 * CreateFrame has to come first, since it builds the panes; ShowReport then fills them and
 * RestoreAndShow makes the window visible. While shown, the frame keeps its owner disabled, and
 * closing it outside test mode only hides it.
 */
#include "client/records/ReportFrame.h"

#include <algorithm>

#include "client/core/VendrixMessageBox.h"
#include "client/core/WorkspaceStateFrame.h"
#include "platform/comctl/comctl.h"
#include "platform/mfc/printing.h"
#include "platform/mfc/winapp.h"
#include "platform/user/icons.h"

namespace {

// Indexed by the zoom list's entry, so the order must match the list: entry 0 is 200 percent. The
// fitting entries come after these and have no fixed percentage.
constexpr int kZoomPercents[] = {200, 150, 100, 75, 50};
constexpr char kPlacementName[] = "ViewReportFrame";
constexpr UINT kReportAccelerators = 161;
constexpr UINT kReportIcon = 128;
constexpr UINT kDocumentName = 32849;
constexpr UINT kNoRecordsCaption = 57366;
constexpr UINT kNoRecordsText = 57367;
constexpr int kMinimumPane = 10;
constexpr int kZoomListReach = 100;  // below the zoom button's top

}  // namespace

IMPLEMENT_DYNAMIC(ReportFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(ReportFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_MESSAGE(WM_REPORT_REGENERATE, OnRegenerate)
  ON_CBN_SELCHANGE(kZoomComboId, OnZoomChanged)
  ON_COMMAND(ID_REPORT_PRINT, OnPrint)
  ON_COMMAND(ID_REPORT_PREVIOUS_PAGE, OnPreviousPage)
  ON_COMMAND(ID_REPORT_NEXT_PAGE, OnNextPage)
  ON_COMMAND(ID_REPORT_CLOSE, OnCloseCommand)
  ON_COMMAND(ID_REPORT_HELP, OnHelp)
  ON_COMMAND(ID_REPORT_OPEN_ZOOM, OnOpenZoom)
  ON_UPDATE_COMMAND_UI(ID_REPORT_PREVIOUS_PAGE, OnUpdatePreviousPage)
  ON_UPDATE_COMMAND_UI(ID_REPORT_NEXT_PAGE, OnUpdateNextPage)
END_MESSAGE_MAP()

ReportFrame::ReportFrame() : VendrixDialogTest(0), m_generator(this) {}

ReportFrame::~ReportFrame() = default;

BOOL ReportFrame::CreateFrame(UINT resourceId, DWORD style, CWnd* parent) {
  ::InitCommonControls();
  const HICON icon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(resourceId));
  const LPCSTR windowClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW), nullptr, icon);
  // CreateEx sends WM_CREATE before it returns, so OnCreate and OnCreateClient have already built
  // the bars and panes when the next line runs.
  if (!CreateEx(0, windowClass, LoadResourceString(kReportTitle), style & ~WS_MINIMIZEBOX, CW_USEDEFAULT,
                CW_USEDEFAULT, 900, 700, parent ? parent->m_hWnd : nullptr, nullptr, nullptr))
    return FALSE;
  m_created = true;
  m_nIDHelp = kReportFrameResource;
  // Carries out a test request that was made before the window existed.
  if (m_testReportPending) EnterTestMode(m_testReceived, testCase);
  return TRUE;
}

// May be called before CreateFrame: the request is then only remembered, and CreateFrame calls
// this again with the stored values.
void ReportFrame::EnterTestMode(BOOL receivedFaxes, int number) {
  testMode = 1;
  m_testReceived = receivedFaxes;
  // The base version just records the number. This class's own SetTestCase also acts on the
  // report, so it waits until ShowReport has run.
  VendrixDialogTest::SetTestCase(number);
  m_testReportPending = !m_created;
  if (m_testReportPending) return;
  ShowReport(receivedFaxes ? 1 : 0);
  SetTestCase(number);
}

void ReportFrame::PostNcDestroy() {
  // The base version deletes the object. It is skipped when creation failed, because m_created is
  // still false then and the caller still holds the frame.
  if (m_created) CFrameWnd::PostNcDestroy();
}

BOOL ReportFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* context) {
  if (!m_splitter.CreateStatic(this, 1, 2)) return FALSE;
  if (!m_splitter.CreateView(0, 0, RUNTIME_CLASS(ReportZoomScrollView), CSize(kReportFormWidth, 0), context) ||
      !m_splitter.CreateView(0, 1, RUNTIME_CLASS(ReportFormView), CSize(kReportFormWidth, 0), context))
    return FALSE;
  m_view = DYNAMIC_DOWNCAST(ReportZoomScrollView, m_splitter.GetPane(0, 0));
  m_form = DYNAMIC_DOWNCAST(ReportFormView, m_splitter.GetPane(0, 1));
  if (!m_view || !m_form) return FALSE;
  // The generator is set before the view's initial update, so the view has it from the start.
  m_view->SetGenerator(&m_generator);
  m_view->OnInitialUpdate();
  m_form->SetFrame(this);
  m_formWidth = kReportFormWidth;
  // Set last: KeepPanes and RecalcLayout do nothing until both panes exist.
  m_panesMade = 1;
  return TRUE;
}

int ReportFrame::OnCreate(LPCREATESTRUCT cs) {
  // Returning -1 from WM_CREATE makes the window's creation fail.
  if (CFrameWnd::OnCreate(cs) == -1) return -1;
  if (!CreateToolBar()) return -1;
  static const UINT kIndicators[] = {ID_SEPARATOR};
  if (!m_statusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM) || !m_statusBar.SetIndicators(kIndicators, 1))
    return -1;
  // The single pane stretches over the bar and later takes the page text from UpdatePageDisplay.
  m_statusBar.SetPaneInfo(0, ID_SEPARATOR, SBPS_STRETCH, 0);
  // The same icon serves both sizes: the window system scales it for the title bar.
  m_largeIcon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kReportIcon));
  if (m_largeIcon) {
    SendMessage(WM_SETICON, 1, reinterpret_cast<LPARAM>(m_largeIcon));
    SendMessage(WM_SETICON, 0, reinterpret_cast<LPARAM>(m_largeIcon));
  }
  RecalcLayout();
  return 0;
}

BOOL ReportFrame::CreateToolBar() { return m_toolBar.CreateWithZoomList(this, kReportToolBar, kZoomListReach); }

// Prepares the form for the report kind, generates from it and then sets the zoom: fit to page, or
// 100 percent in test mode.
void ReportFrame::ShowReport(int kind) {
  if (!m_form) return;
  m_form->Prepare(kind);
  Regenerate();
  m_toolBar.m_zoomCombo.SetCurSel(kZoomEntryFitPage);
  // Setting the selection from code sends no CBN_SELCHANGE, so the zoom has to be applied
  // explicitly.
  ApplyZoom(kZoomEntryFitPage);
  if (testMode) {
    m_toolBar.m_zoomCombo.SetCurSel(kZoomEntry100);
    ApplyZoom(kZoomEntry100);
  }
  m_toolBar.OnUpdateCmdUI(this, TRUE);
}

void ReportFrame::RestoreAndShow() {
  CWorkspaceStateFrame state(static_cast<CFrameWnd*>(this));
  // The saved placement is applied before the window is shown, so it does not appear in one place
  // and jump to another.
  if (state.LoadFromRegistry(kPlacementName)) state.ApplyState();
  RecalcLayout();
  SetWindowText(LoadResourceString(kReportTitle));
  if (!m_hAccelTable) m_hAccelTable = ::LoadAcceleratorsA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kReportAccelerators));
  ShowWindow(SW_SHOW);
  // Makes the frame act like a modal window; OnClose and OnDestroy enable the owner again.
  if (m_owner && m_owner->m_hWnd) m_owner->EnableWindow(FALSE);
}

void ReportFrame::Regenerate() {
  if (!m_view || !m_form) return;
  COleDateTime from = COleDateTime::GetCurrentTime(), to = from;
  m_form->GetRange(from, to);
  m_generator.SetDateRange(from, to);
  m_generator.SetReportType(m_form->GetReportKind());
  if (m_generator.Generate(testMode != 0)) {
    CClientDC dc(m_view);
    // Pages are counted with the preview's font selected. The old font goes back before the device
    // context is released.
    HGDIOBJ old = dc.SelectObject(m_view->ReportFont().m_hObject);
    m_generator.CountPages(&dc, false);
    dc.SelectObject(old);
  } else if (!testMode) {
    ShowMessageBox(kNoRecordsCaption, kNoRecordsText, MB_ICONEXCLAMATION, 0);
  }
  // Runs after a report without records as well, so the preview and page text do not keep the
  // previous report.
  PageChanged();
}

LRESULT ReportFrame::OnRegenerate(WPARAM, LPARAM) {
  Regenerate();
  return 0;
}

void ReportFrame::PageChanged() {
  if (m_view) m_view->Invalidate();
  UpdatePageDisplay();
}

void ReportFrame::UpdatePageDisplay() {
  CString text;
  text.Format(LoadResourceString(kPageOfPagesText), m_generator.GetCurrentPage(), m_generator.GetPageCount());
  if (m_statusBar.m_hWnd) m_statusBar.SetPaneText(0, text);
  if (m_toolBar.m_hWnd) m_toolBar.OnUpdateCmdUI(this, TRUE);
}

void ReportFrame::ApplyZoom(int entry) {
  // Also turns away -1, which the combo box returns when nothing is selected.
  if (!m_view || !m_view->m_hWnd || entry < 0 || entry >= kZoomEntries) return;
  if (entry < kZoomEntryFitPage) {
    m_view->SetZoomLevel(kZoomPercents[entry]);
  } else if (entry == kZoomEntryFitPage) {
    m_view->ZoomToRectangle(m_view->PageRectOnDevice());
  } else {
    CRect client;
    m_view->GetClientRect(&client);
    CClientDC dc(m_view);
    const int pageWidth = int(::GetDeviceCaps(dc.m_hDC, LOGPIXELSX) * kReportPageWidthInches);
    // Fits the page width into the view less a vertical scroll bar. With a client width of 617, a
    // bar of 17 and a page 800 pixels wide, this gives 600 * 100 / 800 = 75 percent.
    const int percent = (client.right - ::GetSystemMetrics(SM_CXVSCROLL) - client.left) * 100 / std::max(1, pageWidth);
    m_view->SetZoomLevel(percent);
  }
  m_view->Invalidate();
}

void ReportFrame::OnZoomChanged() { ApplyZoom(m_toolBar.m_zoomCombo.GetCurSel()); }

// Gives the form its wanted width, but at most half the frame and at least 10; the preview gets
// the rest. With m_formWidth at 300, a frame 1000 wide leaves the form 300, and one 400 wide
// leaves it 200.
void ReportFrame::KeepPanes(int width) {
  if (!m_panesMade || m_keepingPanes) return;
  // Stops a layout pass set off by the splitter calls below from entering here again.
  m_keepingPanes = true;
  const int form = std::max(kMinimumPane, std::min(m_formWidth, width / 2));
  CRect room;
  m_splitter.GetClientRect(&room);
  const int view = std::max(kMinimumPane, room.Width() - m_splitter.m_cxSplitterGap - form);
  m_splitter.SetColumnInfo(0, view, kMinimumPane);
  m_splitter.SetColumnInfo(1, form, kMinimumPane);
  m_splitter.RecalcLayout();
  m_keepingPanes = false;
}

void ReportFrame::RecalcLayout(BOOL notify) {
  // The base places the bars and the splitter first; KeepPanes then measures the splitter's new
  // client area.
  CFrameWnd::RecalcLayout(notify);
  if (!m_panesMade || m_keepingPanes) return;
  CRect client;
  GetClientRect(&client);
  KeepPanes(client.Width());
  // The fitting entries fit the page to the view again.
  const int entry = m_toolBar.m_zoomCombo.m_hWnd ? m_toolBar.m_zoomCombo.GetCurSel() : -1;
  if (entry == kZoomEntryFitPage || entry == kZoomEntryFitWidth) ApplyZoom(entry);
}

void ReportFrame::OnSize(UINT type, int cx, int cy) {
  CFrameWnd::OnSize(type, cx, cy);
  // A minimized frame has no useful client area, so the panes and zoom stay as they were.
  if (type != SIZE_MINIMIZED) RecalcLayout();
}

BOOL ReportFrame::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
    // The first Escape closes an open zoom list, and only the next one closes the frame.
    if (!m_toolBar.CloseDroppedZoomList()) SendMessage(WM_CLOSE);
    return TRUE;
  }
  return CFrameWnd::PreTranslateMessage(msg);
}

// The owner is enabled and activated before this window hides; otherwise Windows could activate
// another program's window, as a disabled one cannot take over.
void ReportFrame::OnClose() {
  if (m_owner && m_owner->m_hWnd) {
    m_owner->EnableWindow(TRUE);
    ::SetActiveWindow(m_owner->m_hWnd);
  }
  CWorkspaceStateFrame state(static_cast<CFrameWnd*>(this));
  if (state.CaptureState()) state.StoreToRegistry(kPlacementName);
  ShowWindow(SW_HIDE);
  // In normal use the frame stays alive but hidden, so RestoreAndShow can bring it back.
  if (!testMode) return;
  // The developer dialog that opened the sample report ends with it.
  if (auto* dialog = dynamic_cast<CDialog*>(m_owner)) dialog->EndDialog(IDOK);
  // Destroying the window ends in PostNcDestroy, which deletes this object, so no member may be
  // used after this line.
  DestroyWindow();
}

void ReportFrame::OnCloseCommand() { SendMessage(WM_CLOSE); }

void ReportFrame::OnDestroy() {
  if (m_owner && m_owner->m_hWnd) {
    m_owner->EnableWindow(TRUE);
    // Sent, not posted, so the owner handles it while the object still exists. The pointer travels
    // as a ReportFrameWindow*, and the receiver must cast it back to that type.
    m_owner->SendMessage(WM_REPORTFRAME_DESTROYED, 0, reinterpret_cast<LPARAM>(static_cast<ReportFrameWindow*>(this)));
  }
  CFrameWnd::OnDestroy();
}

void ReportFrame::OnPreviousPage() {
  m_generator.PrevPage();
  PageChanged();
}

void ReportFrame::OnNextPage() {
  m_generator.NextPage();
  PageChanged();
}

// With three pages, page 1 allows only Next, page 2 both, and page 3 only Previous.
void ReportFrame::OnUpdatePreviousPage(CCmdUI* ui) { ui->Enable(m_generator.GetCurrentPage() >= 2); }
void ReportFrame::OnUpdateNextPage(CCmdUI* ui) {
  ui->Enable(m_generator.GetCurrentPage() < m_generator.GetPageCount());
}

void ReportFrame::OnHelp() {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(m_nIDHelp);
}

void ReportFrame::OnOpenZoom() {
  m_toolBar.m_zoomCombo.SetFocus();
  m_toolBar.m_zoomCombo.ShowDropDown(TRUE);
}

void ReportFrame::OnPrint() {
  // PD_USEDEVMODECOPIESANDCOLLATE leaves copies and collating to the printer driver, so PrintOn
  // sends each page once.
  CPrintDialog dialog(FALSE, PD_NOPAGENUMS | PD_NOSELECTION | PD_USEDEVMODECOPIESANDCOLLATE | PD_RETURNDC, this);
  if (dialog.DoModal() != IDOK) {
    // The dialog may hold a device context even when it was not confirmed, and it would leak if
    // not deleted here.
    if (dialog.m_pd.hDC) ::DeleteDC(dialog.m_pd.hDC);
    return;
  }
  HDC printer = dialog.GetPrinterDC() ? dialog.GetPrinterDC() : dialog.CreatePrinterDC();
  if (!printer) return;
  PrintOn(printer);
  ::DeleteDC(printer);
}

// Prints the whole report on a device context that remains the caller's.
void ReportFrame::PrintOn(HDC printer) {
  CDC dc;
  dc.Attach(printer);
  // The view's font at the printer's resolution: the printout reads like the preview.
  LOGFONTA description = m_view ? m_view->ReportFontDescription() : LOGFONTA{};
  CClientDC screen(m_view);
  // Keeps the printed size equal to the preview's: a height of -13 at 96 dots per inch becomes -81
  // at 600.
  description.lfHeight = ::MulDiv(description.lfHeight, ::GetDeviceCaps(dc.m_hDC, LOGPIXELSY), ::GetDeviceCaps(screen.m_hDC, LOGPIXELSY));
  CFont font;
  font.CreateFontIndirect(&description);
  HGDIOBJ old = font.m_hObject ? dc.SelectObject(font.m_hObject) : nullptr;

  // Counted again, because the printer's resolution and font can break the pages differently from
  // the screen.
  const int pages = m_generator.CountPages(&dc, true);
  const CString name = LoadResourceString(kDocumentName);
  DOCINFOA info = {sizeof(DOCINFOA), name, nullptr, nullptr, 0};
  if (::StartDocA(printer, &info) > 0) {
    bool failed = false;
    for (int page = 1; page <= pages && !failed; ++page) {
      ::StartPage(printer);
      m_generator.DrawPage(&dc, page, true);
      // EndPage returns 0 or less on an error or a cancelled job; the loop then stops and the
      // document is aborted, not ended.
      failed = ::EndPage(printer) <= 0;
    }
    if (failed) {
      ::AbortDoc(printer);
    } else {
      ::EndDoc(printer);
    }
  }
  // The font must leave the device context before the local CFont is destroyed.
  if (old) dc.SelectObject(old);
  // Without this the CDC destructor would delete the printer context, which OnPrint deletes
  // itself.
  dc.Detach();
}

// Needs a generated report, since the cases act on its pages and zoom; EnterTestMode calls
// ShowReport beforehand.
void ReportFrame::SetTestCase(int number) {
  VendrixDialogTest::SetTestCase(number);
  testMode = 1;
  if (number == 21001 || number == 21003) {
    // Goes to the last page through the normal command handler: from page 1 of 4 it runs three
    // times.
    for (int page = m_generator.GetCurrentPage(); page < m_generator.GetPageCount(); ++page) OnNextPage();
  } else if (number == 21004) {
    OnOpenZoom();
  } else if (number == 21005) {
    // Entry 0 is 200 percent; the list is then opened over the enlarged page.
    m_toolBar.m_zoomCombo.SetCurSel(0);
    ApplyZoom(0);
    OnOpenZoom();
  }
}
