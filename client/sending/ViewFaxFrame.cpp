/*
 * Runs the fax viewer: a toolbar with a zoom list, thumbnails on the left and the current page on
 * the right. LoadFax copies the record, opens its pages through the loader and fills both panes.
 * Changes of page, rotation or colour go through ShowCurrentPage, which makes m_picture afresh
 * from the loader's page, and then ApplyZoom, which brings it into the pane. The owner window is
 * disabled while the frame is shown, and OnClose and OnDestroy enable it again. Closing only hides
 * the frame, so LoadFax can use it for another fax.
 */
#include "client/sending/ViewFaxFrame.h"

#include <algorithm>

#include "client/core/DataFolders.h"
#include "client/core/FaxRecordServices.h"
#include "client/core/JobRecord.h"
#include "client/core/UserDefinedData.h"
#include "client/core/VendrixMessageBox.h"
#include "client/core/WorkspaceStateFrame.h"
#include "client/sending/AdjustForFax.h"
#include "client/sending/FaxViewerWnd.h"
#include "client/sending/GraphicConversion.h"
#include "client/sending/PrintFaxes.h"
#include "client/sending/ThumbnailViewer.h"
#include "platform/comctl/comctl.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/winapp.h"
#include "platform/user/icons.h"

namespace {

constexpr UINT kViewerCaption = 57355;

// Indexed by the zoom list's entry, so the order must match the strings that CreateWithZoomList
// adds: entry 0 is 200 percent. The fit-page and fit-width entries come after these and have no
// percentage here.
constexpr int kZoomPercents[] = {200, 150, 100, 75, 50};

// The page the test cases show in the page pane: a white fax page with the thumbnail's picture,
// twice its size, as its letterhead and lines of words below, so the pane holds a page as a user
// opens one, not the thumbnail's picture alone on the grey.
LBitmap SampleFaxPage() {
  LBitmap page;
  page.Create(kFullPageWidth, kFullPageHeight, 24);
  page.Fill(0xFFFFFF);
  constexpr int kMargin = 100;
  int top = kMargin;
  LBitmap head = ThumbnailViewer::SamplePage();
  // The letterhead is used only if it fits between the margins at double size; otherwise the lines
  // of words start at the top margin.
  if (head.IsAllocated() && head.GetWidth() * 2 < kFullPageWidth - 2 * kMargin) {
    head.Size(head.GetWidth() * 2, head.GetHeight() * 2);
    page.CombineExt(head, head.GetWidth(), head.GetHeight(), kMargin, kMargin, 0, 0);
    top += head.GetHeight() + 60;
  }
  for (int line = 0; top + 14 < kFullPageHeight - kMargin && line < 36; ++line, top += 44) {
    // Every fourth line ends a paragraph short of the right margin.
    const int right = kFullPageWidth - kMargin - (line % 4 == 3 ? 700 : 0);
    for (int x = kMargin, word = 0; x < right; ++word) {
      const int end = std::min(right, x + 50 + (line * 37 + word * 53) % 140);
      for (int y = top; y < top + 14; ++y)
        for (int column = x; column < end; ++column) page.PutPixelColor(y, column, 0);
      x = end + 24;
    }
  }
  return page;
}

}  // namespace

LRESULT CComboToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The combo box is a child of the toolbar, so its notifications arrive here. They are sent on to
  // the frame, whose message map handles the zoom selection; lParam holds the window of the
  // control that sent them.
  if (message == WM_COMMAND && m_zoomCombo.m_hWnd && HWND(lParam) == m_zoomCombo.m_hWnd) {
    if (CWnd* frame = GetParentFrame()) return frame->SendMessage(WM_COMMAND, wParam, lParam);
  }
  return CWKCoolToolBar::WindowProc(message, wParam, lParam);
}

IMPLEMENT_DYNAMIC(ViewFaxFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(ViewFaxFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_COMMAND(ID_VIEWER_NEXT_PAGE, OnNextPage)
  ON_COMMAND(ID_VIEWER_PREVIOUS_PAGE, OnPreviousPage)
  ON_COMMAND(ID_VIEWER_BLACK_AND_WHITE, OnBlackAndWhite)
  ON_COMMAND(ID_VIEWER_COLOUR, OnColour)
  ON_COMMAND(ID_VIEWER_GRAPHICS, OnGraphicsSettings)
  ON_COMMAND(ID_VIEWER_ROTATE, OnRotate)
  ON_COMMAND(ID_VIEWER_PRINT, OnPrint)
  ON_COMMAND(ID_VIEWER_HELP, OnHelp)
  ON_COMMAND(ID_VIEWER_OPEN_ZOOM, OnOpenZoom)
  ON_CBN_SELCHANGE(kZoomComboId, OnZoomChanged)
  ON_UPDATE_COMMAND_UI(ID_VIEWER_NEXT_PAGE, OnUpdateNextPage)
  ON_UPDATE_COMMAND_UI(ID_VIEWER_PREVIOUS_PAGE, OnUpdatePreviousPage)
  ON_UPDATE_COMMAND_UI(ID_VIEWER_BLACK_AND_WHITE, OnUpdateBlackAndWhite)
  ON_UPDATE_COMMAND_UI(ID_VIEWER_COLOUR, OnUpdateColour)
  ON_UPDATE_COMMAND_UI(ID_VIEWER_GRAPHICS, OnUpdateGraphics)
  ON_UPDATE_COMMAND_UI(ID_VIEWER_ROTATE, OnUpdateNeedsPages)
  ON_UPDATE_COMMAND_UI(ID_VIEWER_PRINT, OnUpdateNeedsPages)
END_MESSAGE_MAP()

ViewFaxFrame::ViewFaxFrame() : VendrixDialogTest(0), m_title(LoadResourceString(kViewerTitle)) {}

ViewFaxFrame::~ViewFaxFrame() { FreeRecord(); }

// m_record is the frame's own copy, made by CopyFaxRecord. Clearing the pointer lets LoadFax,
// OnClose and the destructor each call this without freeing a copy twice.
void ViewFaxFrame::FreeRecord() {
  if (m_record) FreeFaxRecordCopy(m_record);
  m_record = nullptr;
}

BOOL ViewFaxFrame::CreateFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context) {
  // The thumbnails are a list view; the bars are common controls too.
  ::InitCommonControls();
  const LPCSTR windowClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW));
  if (!CreateEx(0, windowClass, m_title, style & ~WS_MINIMIZEBOX, CW_USEDEFAULT, CW_USEDEFAULT, 800, 600,
                parent ? parent->m_hWnd : nullptr, nullptr, context))
    return FALSE;
  m_nIDHelp = 213;
  return TRUE;
}

// The base class calls this from within CFrameWnd::OnCreate, so both panes exist by the time
// OnCreate goes on to use m_pagePane.
BOOL ViewFaxFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* context) {
  if (!m_splitter.CreateStatic(this, 1, 2)) return FALSE;
  if (!m_splitter.CreateView(0, 0, RUNTIME_CLASS(ThumbnailViewer), CSize(kThumbnailPaneWidth, 0), context) ||
      !m_splitter.CreateView(0, 1, RUNTIME_CLASS(FaxViewerWnd), CSize(kThumbnailPaneWidth, 0), context))
    return FALSE;
  m_thumbnails = DYNAMIC_DOWNCAST(ThumbnailViewer, m_splitter.GetPane(0, 0));
  m_pagePane = DYNAMIC_DOWNCAST(FaxViewerWnd, m_splitter.GetPane(0, 1));
  if (!m_thumbnails || !m_pagePane) return FALSE;
  m_thumbnails->pageChosen = [this](int page) { GoToPage(page); };
  return TRUE;
}

int ViewFaxFrame::OnCreate(LPCREATESTRUCT cs) {
  if (CFrameWnd::OnCreate(cs) == -1) return -1;
  if (!CreateToolBar()) return -1;
  static const UINT kIndicators[] = {ID_SEPARATOR};
  if (!m_statusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM) || !m_statusBar.SetIndicators(kIndicators, 1))
    return -1;
  m_pagePane->m_bitmapWindow.SetWndHandle(m_pagePane->m_hWnd);
  SelectZoomEntry(kZoomEntry100);
  RecalcLayout();
  return 0;
}

BOOL CComboToolBar::CreateWithZoomList(CFrameWnd* frame, UINT resourceId, int listReach) {
  if (!CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS, CRect(0, 0, 0, 0),
                AFX_IDW_TOOLBAR) ||
      !LoadToolBar(resourceId))
    return FALSE;
  // MFC wants a button at least 7 pixels wider and 6 pixels higher than its image.
  SetSizes(CSize(16 + 7, 16 + 6), CSize(16, 16));
  // Button 5 becomes a separator as wide as the combo box, and its rectangle then says where to
  // put the combo box. This needs the toolbar resource to be loaded first.
  SetButtonInfo(5, kZoomComboId, TBBS_SEPARATOR, kZoomComboWidth);
  CRect r;
  GetItemRect(5, &r);
  // For a drop-down combo box, the height given at creation includes the open list. A listReach of
  // 150 ends the list 150 pixels below the button's top; 0 gives 100 pixels below its bottom.
  r.bottom = listReach > 0 ? r.top + listReach : r.bottom + 100;  // room for the dropped list
  if (!m_zoomCombo.Create(CBS_DROPDOWNLIST | WS_VSCROLL | WS_CHILD | WS_VISIBLE, r, this, kZoomComboId))
    return FALSE;
  for (int i = 0; i < kZoomEntries; ++i) m_zoomCombo.AddString(LoadResourceString(kZoomFirstString + UINT(i)));
  const bool japanese = PRIMARYLANGID(::GetSystemDefaultLangID()) == 0x11;
  // Sizes are in tenths of a point: 100 is 10 points, 85 is 8.5. The font is a member because the
  // combo box goes on using the handle and does not copy it.
  if (m_comboFont.CreatePointFont(japanese ? 100 : 85, japanese ? "ＭＳ Ｐゴシック" : "MS Sans Serif"))
    m_zoomCombo.SendMessage(WM_SETFONT, WPARAM(m_comboFont.m_hObject), TRUE);
  return TRUE;
}

// Returns true only if a list was open, which tells the Escape handling whether the key has been
// used up.
bool CComboToolBar::CloseDroppedZoomList() {
  if (!m_zoomCombo.m_hWnd || !m_zoomCombo.GetDroppedState()) return false;
  m_zoomCombo.ShowDropDown(FALSE);
  return true;
}

BOOL ViewFaxFrame::CreateToolBar() { return m_toolBar.CreateWithZoomList(this, kViewerResource); }

void ViewFaxFrame::RestoreAndShow() {
  CWorkspaceStateFrame state(static_cast<CFrameWnd*>(this));
  // The saved placement is applied before the frame becomes visible; without one, the 800 x 600
  // size from CreateFrame stays.
  if (state.LoadFromRegistry("ViewFaxFrame")) state.ApplyState();
  SetWindowText(m_title);
  ShowWindow(SW_SHOW);
  // A disabled owner makes the viewer act like a modal window. Each way out has to enable it
  // again, or it would stay dead to input.
  if (m_owner && m_owner->m_hWnd) m_owner->EnableWindow(FALSE);
  if (!m_hAccelTable) m_hAccelTable = ::LoadAcceleratorsA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kViewerAccelerators));
}

void ViewFaxFrame::LoadFax(LPCVOID record) {
  CWaitCursor wait;
  // A preview shown again in the same frame: the previous preview's files go with it.
  if (m_deleteTempFilesOnClose) DeleteTempFiles();
  // Cleared on each load, so the flag covers one fax only: a caller that wants the new fax's files
  // deleted has to set it after this call.
  m_deleteTempFilesOnClose = 0;
  m_recordPages = 0;
  m_currentPage = 0;
  // -1 means that no page has been shown yet, so ShowCurrentPage has none to release.
  m_shownBefore = -1;
  m_rotation = 0;
  m_pageCount = 0;
  // Must come after DeleteTempFiles, which reads the file names from this record.
  FreeRecord();
  m_loader.reset();
  m_picture = LBitmap();
  if (record) {
    if (RecordGet(record, fsr::kLog) == kLogReceived) MarkReceivedFaxViewed(record);
    m_record = CopyFaxRecord(record);
    m_loader = std::make_unique<FaxPageLoader>();
    // If loading fails, m_pageCount stays 0, and GoToPage, ShowCurrentPage and the commands that
    // need pages do nothing.
    if (m_loader->LoadFaxDocuments(m_record)) {
      UserDefinedDataBase data;
      data.Parse(RecordText(m_record, FaxText::kOptionText), 6);
      // Mode 2 shows colour, 1 greys and 0 black and white.
      m_colourMode = data.IsColorFax() ? 2 : 0;
      m_pageCount = m_loader->GetPageCount();
      // A fax file cut short holds fewer pages than the server counted for the job, sent or
      // received: said, not hidden. (A job not yet in the log has no count of the server's.)
      const int counted = RecordGet(m_record, fsr::kTotalPages);
      const int log = RecordGet(m_record, fsr::kLog);
      const bool logged = log == kLogPending || log == kLogSending || log == kLogCompleted || log == kLogFailed ||
                          log == kLogReceived;
      // Kept as 0 unless pages are missing. With 5 pages counted and 3 loaded it becomes 5, and
      // ShowCurrentPage then repeats the notice in the status bar for each page.
      m_recordPages = logged && counted > m_pageCount ? counted : 0;
      if (m_recordPages) {
        CString text;
        text.Format(LoadResourceString(kDamagedFaxText), m_pageCount, m_recordPages);
        ShowMessageBoxText(kViewerCaption, text, MB_ICONEXCLAMATION, 0);
      }
      // m_pageCount has to be set by now: Fill selects the first thumbnail, and that selection
      // calls GoToPage, which turns down any index not below the count.
      m_thumbnails->Fill(m_loader.get());
      ShowCurrentPage();
      ApplyZoom(kZoomEntryFitPage);
    }
  } else {
    m_thumbnails->Fill(nullptr);
    // The new object does not know the pane's window, so the handle is set again.
    m_pagePane->m_bitmapWindow = LBitmapWindow();
    m_pagePane->m_bitmapWindow.SetWndHandle(m_pagePane->m_hWnd);
    m_pagePane->Invalidate();
  }
  m_toolBar.OnUpdateCmdUI(this, TRUE);
  SelectZoomEntry(kZoomEntryFitPage);
}

void ViewFaxFrame::GoToPage(int index) {
  if (index < 0 || index >= m_pageCount) return;
  // Ends a circle: ShowCurrentPage selects the thumbnail, and the selection calls back here with
  // the same index. Without this test the two would call each other endlessly. A page whose
  // picture has not been made yet still gets through.
  if (index == m_currentPage && m_picture.IsAllocated()) return;
  m_currentPage = index;
  m_rotation = 0;
  ShowCurrentPage();
}

void ViewFaxFrame::ShowCurrentPage() {
  CWaitCursor wait;
  m_showingCoverPage = 0;
  if (!m_loader || m_pageCount == 0) return;
  // The loader's copy is released only when another page takes its place, so rotating or changing
  // colours keeps the current one loaded.
  if (m_shownBefore != m_currentPage) {
    if (m_shownBefore >= 0) m_loader->ReleasePage(m_shownBefore);
    m_shownBefore = m_currentPage;
  }
  const LBitmap* page = m_loader->LoadPage(m_currentPage);
  if (page) {
    // Works on a copy because the steps below alter it. Each call therefore starts from the
    // unrotated, unconverted page, and m_rotation is the total angle, not a further turn.
    m_picture.Copy(*page);
  } else {
    // A page that cannot be read shows as an empty page saying so, never as the page before.
    m_picture.Create(kFullPageWidth, kFullPageHeight, 24);
    m_picture.Fill(0xFFFFFF);
  }
  // Rotate takes hundredths of a degree, so 90 becomes 9000.
  if (m_rotation > 0) m_picture.Rotate(m_rotation * 100, 1, 0);
  m_showingCoverPage = m_currentPage == 0 && m_loader->HasCoverPage();
  // Mode 0 converts only pictures with more than two colours, mode 1 only those with 16 bits per
  // pixel or more, and mode 2 changes nothing. A cover page stays as it is in each mode.
  if (page && m_convertColours && !m_showingCoverPage) {
    // As a fax would carry it: the user's brightness and contrast first, then the dithering.
    if (m_colourMode == 0 && m_picture.GetColorCount() > 2)
      AdjustForFax(&m_picture);
    else if (m_colourMode == 1 && m_picture.GetBitsPerPixel() >= 16)
      m_picture.GrayScale(8);
  }
  if (!page) {
    // Drawn onto the empty page so the user sees why it is blank.
    std::vector<BYTE> dib = m_picture.ToDib();
    // The text is drawn with GDI on a screen bitmap. The pixels are then read back through the
    // same header, so they fit the buffer they came from, and m_picture is rebuilt from it.
    auto* info = reinterpret_cast<BITMAPINFO*>(dib.data());
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, kFullPageWidth, kFullPageHeight);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    ::SetDIBits(dc, bitmap, 0, kFullPageHeight, dib.data() + info->bmiHeader.biSize, info, DIB_RGB_COLORS);
    // The negative height asks for characters 60 pixels high, not counting the font's internal
    // leading.
    HFONT font = ::CreateFontA(-60, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ oldFont = ::SelectObject(dc, font);
    const CString text = LoadResourceString(kPageNotLoaded);
    ::TextOutA(dc, 100, 200, text, text.GetLength());
    ::SelectObject(dc, oldFont);
    ::DeleteObject(font);
    ::GetDIBits(dc, bitmap, 0, kFullPageHeight, dib.data() + info->bmiHeader.biSize, info, DIB_RGB_COLORS);
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    m_picture.FromDib(info, dib.data() + info->bmiHeader.biSize);
  }
  CString text;
  text.Format(LoadResourceString(kPageOfPagesText), m_currentPage + 1, m_pageCount);
  if (m_recordPages) {
    CString damaged;
    damaged.Format(LoadResourceString(kDamagedFaxText), m_pageCount, m_recordPages);
    text += " - " + damaged;
  }
  m_statusBar.SetPaneText(0, text);
  // Zero makes ApplyZoom copy the new picture into the pane. With the old percentage kept, an
  // unchanged zoom would leave the previous page on view.
  m_lastZoomPercent = 0;
  ApplyZoom(m_toolBar.m_zoomCombo.GetCurSel() >= 0 ? m_toolBar.m_zoomCombo.GetCurSel() : kZoomEntry100);
  if (m_thumbnails) m_thumbnails->SelectPage(m_currentPage);
}

void ViewFaxFrame::ApplyZoom(int entry) {
  if (!m_picture.IsAllocated() || entry < 0 || entry >= kZoomEntries) return;
  CWaitCursor wait;
  LBitmapWindow& window = m_pagePane->m_bitmapWindow;
  // Painting stays off until the zoom and the picture agree, so no half-finished state shows.
  window.EnableAutoPaint(FALSE);
  const int last = m_lastZoomPercent;
  // The zoom modes measure the picture, so the pane needs it first when it has none yet.
  if (!window.IsAllocated()) window.Copy(m_picture);
  if (entry < kZoomEntryFitPage)
    window.SetZoomPercent(kZoomPercents[entry]);
  else
    window.SetZoomMode(entry == kZoomEntryFitPage ? kZoomFitPage : kZoomFitWidth);
  const int percent = window.GetZoomPercent();
  // The pane's copy is replaced only when the zoom crosses 100 percent, or after a reset to 0,
  // when exactly one of the two flags is true. Going from 75 to 50 keeps the copy already
  // smoothed; going from 75 to 150 fetches the sharp picture again, since smoothing has altered
  // the pane's copy.
  const bool crossesUp = percent >= 100 && (last < 100 || last == 0);
  const bool crossesDown = percent < 100 && (last >= 100 || last == 0);
  if (m_showingCoverPage || crossesUp || crossesDown) {
    window.Copy(m_picture);
    // Colour pages shown smaller are smoothed so that reduced text stays legible.
    if (crossesDown && m_colourMode == 2 && !m_showingCoverPage) window.AverageFilter(3);
  }
  m_lastZoomPercent = percent;
  window.EnableAutoPaint(TRUE);
  window.Repaint();
}

void ViewFaxFrame::SelectZoomEntry(int entry) {
  // Setting the selection from code sends no CBN_SELCHANGE, so callers that want the zoom to take
  // effect call ApplyZoom themselves.
  if (m_toolBar.m_zoomCombo.m_hWnd) m_toolBar.m_zoomCombo.SetCurSel(entry);
}

void ViewFaxFrame::RecalcLayout(BOOL notify) {
  // The fit-page zoom depends on the pane's size and is worked out anew with each layout. During
  // creation there is no picture yet, and ApplyZoom returns before it touches the pane.
  if (m_toolBar.m_zoomCombo.m_hWnd && m_toolBar.m_zoomCombo.GetCurSel() == kZoomEntryFitPage)
    ApplyZoom(kZoomEntryFitPage);
  CFrameWnd::RecalcLayout(notify);
}

BOOL ViewFaxFrame::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
    // Escape first closes an open zoom list and only otherwise the viewer. The key is consumed in
    // both cases.
    if (!m_toolBar.CloseDroppedZoomList()) SendMessage(WM_CLOSE);
    return TRUE;
  }
  return CFrameWnd::PreTranslateMessage(msg);
}

void ViewFaxFrame::DeleteTempFiles() {
  // The file names come from the record, so this has to run before FreeRecord; after it, nothing
  // would be deleted.
  if (!m_record) return;
  // Only files inside the client's data folders are ever deleted.
  DeleteIfInDataFolder(RecordText(m_record, FaxText::kCoverFile));
  UserDefinedData data;
  data.Parse(RecordText(m_record, FaxText::kOptionText), kLastUserDataField);
  if (!data.GetComposedLogo().IsEmpty()) DeleteIfInDataFolder(data.GetComposedLogo());
}

void ViewFaxFrame::OnClose() {
  CWorkspaceStateFrame state(static_cast<CFrameWnd*>(this));
  if (state.CaptureState()) state.StoreToRegistry("ViewFaxFrame");
  if (m_owner && m_owner->m_hWnd) {
    // Enabled before the frame is hidden: Windows cannot activate a disabled owner and would bring
    // some other window to the front.
    m_owner->EnableWindow(TRUE);
    ::SetActiveWindow(m_owner->m_hWnd);
  }
  ShowWindow(SW_HIDE);
  if (m_deleteTempFilesOnClose) DeleteTempFiles();
  m_deleteTempFilesOnClose = 0;
  // A hidden frame holds no fax: the full pages go, the loader waits for the next LoadFax.
  FreeRecord();
  if (m_thumbnails) m_thumbnails->Clear();
  m_picture = LBitmap();
  // Replaces only the bitmap part of the window object. Its handle stays set, unlike in LoadFax,
  // where the whole object is replaced.
  static_cast<LBitmap&>(m_pagePane->m_bitmapWindow) = LBitmap();
  m_pagePane->m_bitmapWindow.Repaint();
  // With no pages counted, the next, previous, rotate and print commands are disabled.
  m_currentPage = m_pageCount = m_lastZoomPercent = 0;
  m_shownBefore = -1;
  // The developer dialog that opened the sample viewer ends with it: hidden behind the frame, it
  // would otherwise keep the program running with no window left to see.
  if (testMode)
    if (auto* dialog = dynamic_cast<CDialog*>(m_owner); dialog && dialog->m_hWnd) dialog->EndDialog(IDOK);
}

void ViewFaxFrame::OnDestroy() {
  // Destroyed without a close (its owner went first): the temporary files go all the same.
  if (m_deleteTempFilesOnClose) DeleteTempFiles();
  m_deleteTempFilesOnClose = 0;
  if (m_owner && m_owner->m_hWnd) {
    m_owner->EnableWindow(TRUE);
    // Sent rather than posted, so the frame still exists when the owner receives its pointer.
    m_owner->SendMessage(WM_VIEWFAXFRAME_DESTROYED, 0, reinterpret_cast<LPARAM>(this));
  }
  CFrameWnd::OnDestroy();
}

// At the last page the index is out of range and GoToPage ignores it, as it does -1 from the first
// page.
void ViewFaxFrame::OnNextPage() { GoToPage(m_currentPage + 1); }
void ViewFaxFrame::OnPreviousPage() { GoToPage(m_currentPage - 1); }

void ViewFaxFrame::OnBlackAndWhite() {
  if (m_colourMode == 0) return;
  m_colourMode = 0;
  ShowCurrentPage();
}

void ViewFaxFrame::OnColour() {
  if (m_colourMode == 2) return;
  m_colourMode = 2;
  ShowCurrentPage();
}

void ViewFaxFrame::SetTestCase(int number) {
  VendrixDialogTest::SetTestCase(number);
  testMode = 1;
  if (!m_thumbnails) return;
  // Must be set before Fill, which checks it to choose the sample page instead of the loader.
  m_thumbnails->SetTestMode(true);
  m_thumbnails->Fill(nullptr);
  CString text;
  text.Format(LoadResourceString(kPageOfPagesText), 1, 1);
  m_statusBar.SetPaneText(0, text);
  if (number == 20004) SelectZoomEntry(0);
  // The page pane shows a sample page at the selected zoom, so the case shows the viewer as a
  // user meets it rather than beside an empty pane.
  m_picture = SampleFaxPage();
  // Forces the copy into the pane, as for a new page.
  m_lastZoomPercent = 0;
  const int zoom = m_toolBar.m_zoomCombo.GetCurSel();
  ApplyZoom(zoom >= 0 ? zoom : kZoomEntry100);
  if (number == 20003 || number == 20004) OnOpenZoom();
}

void ViewFaxFrame::OnGraphicsSettings() {
  GraphicConversion dialog(this);
  // The page is made again from the loader's copy, so an adjustment is never applied on top of an
  // earlier one.
  if (dialog.DoModal() == IDOK) ShowCurrentPage();
}

void ViewFaxFrame::OnRotate() {
  // A fourth turn gives 360 % 360 = 0, upright again. GoToPage also sets 0, so a rotation does not
  // carry over to another page.
  m_rotation = (m_rotation + 90) % 360;
  ShowCurrentPage();
}

void ViewFaxFrame::OnPrint() {
  // Printing starts from the record, so the rotation and zoom on screen are not passed on.
  if (m_record) PrintFaxRecord(m_record, FALSE);
}

void ViewFaxFrame::OnHelp() { AfxGetApp() ? AfxGetApp()->WinHelp(m_nIDHelp) : void(); }

void ViewFaxFrame::OnOpenZoom() {
  m_toolBar.m_zoomCombo.SetFocus();
  m_toolBar.m_zoomCombo.ShowDropDown(TRUE);
}

// With nothing selected the index is -1, which ApplyZoom ignores.
void ViewFaxFrame::OnZoomChanged() { ApplyZoom(m_toolBar.m_zoomCombo.GetCurSel()); }

bool ViewFaxFrame::PagesAreFinal() const {
  if (!m_record) return false;
  const int log = RecordGet(m_record, fsr::kLog);
  // Pending and failed jobs are not in this list, so the colour commands stay available for them.
  return log == kLogSending || log == kLogCompleted || log == kLogReceived;
}

// The index counts from 0: with 3 pages, the command is off at index 2.
void ViewFaxFrame::OnUpdateNextPage(CCmdUI* ui) { ui->Enable(m_loader && m_currentPage < m_pageCount - 1); }
void ViewFaxFrame::OnUpdatePreviousPage(CCmdUI* ui) { ui->Enable(m_currentPage >= 1); }
void ViewFaxFrame::OnUpdateBlackAndWhite(CCmdUI* ui) {
  ui->Enable(m_convertColours && !PagesAreFinal());
  ui->SetCheck(m_colourMode == 0);
}
void ViewFaxFrame::OnUpdateColour(CCmdUI* ui) {
  ui->Enable(m_convertColours && !PagesAreFinal());
  ui->SetCheck(m_colourMode == 2);
}
// The settings matter only in black and white, the one mode in which ShowCurrentPage calls
// AdjustForFax.
void ViewFaxFrame::OnUpdateGraphics(CCmdUI* ui) { ui->Enable(m_colourMode == 0 && m_convertColours && !PagesAreFinal()); }
void ViewFaxFrame::OnUpdateNeedsPages(CCmdUI* ui) { ui->Enable(m_pageCount > 0); }
