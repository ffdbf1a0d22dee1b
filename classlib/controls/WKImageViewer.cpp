/*
 * Shows an image in a scrolling, zooming window and turns, mirrors or aligns it on command.
 * Successful loads end in InitializeImage, which makes an 8-bit copy where the display needs one
 * and sets the scroll sizes; turning and mirroring change m_image and take the same route through
 * RefreshImage. OnPaint then draws the whole image under the base class's scroll and zoom state.
 * On 8-bit displays the focus and palette messages also realise the image's palette, which
 * repaints the window when colours changed.
 */
#include "classlib/controls/WKImageViewer.h"

#include "classlib/controls/ClassLibResources.h"

IMPLEMENT_DYNAMIC(CWKImageViewer, CWKScrollWnd)

BEGIN_MESSAGE_MAP(CWKImageViewer, CWKScrollWnd)
  ON_WM_PAINT()
  ON_WM_SETFOCUS()
  ON_MESSAGE(WM_SETTINGCHANGE, OnSettingChange)
  ON_MESSAGE(WM_PALETTECHANGED, OnPaletteChanged)
  ON_MESSAGE(WM_QUERYNEWPALETTE, OnQueryNewPalette)
  ON_WM_ERASEBKGND()
  ON_COMMAND(ID_WKIMAGE_ROTATE_90, OnRotate90)
  ON_COMMAND_RANGE(ID_WKIMAGE_ROTATE_180, ID_WKIMAGE_ROTATE_270, OnRotate)
  ON_COMMAND_RANGE(ID_WKIMAGE_MIRROR_COLUMNS, ID_WKIMAGE_MIRROR_ROWS, OnMirror)
  ON_COMMAND_RANGE(ID_WKIMAGE_ALIGN_TOP_LEFT, ID_WKIMAGE_ALIGN_BOTTOM_RIGHT, OnAlign)
END_MESSAGE_MAP()

namespace {

// The display's bits per pixel, for every viewer of the process; -1 until read.
int g_display_bits = -1;

constexpr UINT kRedrawNow = RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW;
constexpr UINT kRedrawAll = 0x787;  // also frames, children and the internal paint
constexpr UINT kTextRotate = 26650, kTextMirror = 26654, kTextAlign = 26657;

}  // namespace

CWKImageViewer::CWKImageViewer() : m_crBackground(::GetSysColor(COLOR_WINDOW)) {
  m_bRubberBandZoom = TRUE;
  m_bSmoothScroll = TRUE;
}

CWKImageViewer::~CWKImageViewer() {
  m_displayCopy.Empty();
  m_image.Empty();
}

// The depth is read once and shared by the whole process; OnSettingChange sets it back to -1 so
// that the next call reads it again.
int CWKImageViewer::DisplayBitsPerPixel() {
  if (g_display_bits < 0) {
    CWindowDC dc(this);
    g_display_bits = ::GetDeviceCaps(dc.m_hDC, BITSPIXEL);
  }
  return g_display_bits;
}

// On an 8-bit display an image that reports no colour table cannot be shown directly and needs a
// reduced copy.
BOOL CWKImageViewer::NeedsDisplayCopy() { return DisplayBitsPerPixel() == 8 && m_image.GetNumColors() == 0; }

// On an 8-bit display this is TRUE for images reporting 0 or 256 colours and FALSE for one with
// 16; on a 24-bit display it is FALSE for them all.
BOOL CWKImageViewer::UsesPalette() {
  return NeedsDisplayCopy() || (DisplayBitsPerPixel() == 8 && m_image.GetNumColors() == 256);
}

// --- loading -----------------------------------------------------------------------------------

BOOL CWKImageViewer::LoadImageFromFile(CFile* file) {
  // Reading starts at the beginning whatever the file's position was. Closing the archive does not
  // close the file, which stays the caller's.
  file->SeekToBegin();
  CArchive ar(file, CArchive::load);
  const BOOL ok = m_image.Read(ar);
  ar.Close();
  if (ok) InitializeImage(CSize(100, 100), CSize(10, 10));
  return ok;
}

BOOL CWKImageViewer::LoadImageFromPath(LPCTSTR path) {
  CFile file;
  try {
    if (!file.Open(path, CFile::modeRead, nullptr)) return FALSE;
  } catch (CException* e) {
    // Nothing is shown: a failed load answers FALSE.
    e->Delete();
    return FALSE;
  }
  return LoadImageFromFile(&file);
}

BOOL CWKImageViewer::LoadImageFromResource(LPCTSTR name) {
  if (!m_image.LoadResource(name)) return FALSE;
  InitializeImage(CSize(100, 100), CSize(10, 10));
  return TRUE;
}

// Answers TRUE even if there was nothing to empty, but redraws only when an image was dropped. The
// scroll sizes stay as they were.
BOOL CWKImageViewer::EmptyImage(BOOL redraw) {
  if (!m_image.IsEmpty()) {
    m_image.Empty();
    m_displayCopy.Empty();
    if (redraw && m_hWnd) ::RedrawWindow(m_hWnd, nullptr, nullptr, kRedrawNow);
  }
  return TRUE;
}

BOOL CWKImageViewer::InitializeImage(const CSize& page, const CSize& line) {
  if (NeedsDisplayCopy()) {
    // The reduction is done on the copy, so m_image keeps its full colours and repeated turns do
    // not add up colour losses.
    m_displayCopy = m_image;
    m_displayCopy.HalftoneTo8Bit();
  } else {
    // Drops a copy left from an earlier image or display depth.
    m_displayCopy.Empty();
  }
  SetScrollSizes(MM_TEXT, GetImageSize(), page, line);
  SetZoomAlignment(3);
  if (m_bFitToWindow)
    ZoomToWindow();
  else if (m_hWnd)
    ::RedrawWindow(m_hWnd, nullptr, nullptr, kRedrawNow);
  return TRUE;
}

// Passes the current page and line steps back in, so a turned image keeps its scroll steps while
// its size and display copy are worked out anew.
BOOL CWKImageViewer::RefreshImage(BOOL redraw) {
  if (!InitializeImage(m_pageDev, m_lineDev)) return FALSE;
  if (redraw) {
    if (UsesPalette())
      RealizeImagePalette(TRUE, TRUE);
    else if (m_hWnd)
      ::RedrawWindow(m_hWnd, nullptr, nullptr, kRedrawNow);
  }
  return TRUE;
}

// --- drawing -----------------------------------------------------------------------------------

int CWKImageViewer::DrawImage(CDC* dc, const CRect& dest, const CRect& source) {
  // In MM_TEXT one unit is one pixel, so dest is taken in pixels whatever mapping mode the caller
  // has set. SetMapMode leaves the origins alone, so a scroll offset held there still applies.
  const int old_mode = ::SetMapMode(dc->m_hDC, MM_TEXT);
  const int result = Shown().Paint(dc, dest, source);
  ::SetMapMode(dc->m_hDC, old_mode);
  return result;
}

void CWKImageViewer::OnPaint() {
  // Must come before the test for an empty image: its BeginPaint validates the update region, and
  // without that Windows would keep sending WM_PAINT.
  CPaintDC dc(this);
  if (m_image.IsEmpty()) return;
  OnPrepareDC(&dc, nullptr);
  const CSize size = GetImageSize();
  CRect dest(0, 0, size.cx, size.cy);
  // Only the destination is zoomed; the source rectangle stays in image pixels, and the difference
  // between the two is the stretch.
  ZoomRect(dest);
  DrawImage(&dc, dest, CRect(0, 0, size.cx, size.cy));
}

BOOL CWKImageViewer::OnEraseBkgnd(CDC* dc) {
  CBrush brush;
  // The CBrush takes over the handle and deletes it when it goes out of scope, so repeated erasing
  // does not use up GDI objects.
  brush.Attach(::CreateSolidBrush(m_crBackground));
  FillOutsideRect(dc, &brush);
  return TRUE;
}

// --- palettes ----------------------------------------------------------------------------------

UINT CWKImageViewer::RealizeImagePalette(BOOL redraw, BOOL foreground) {
  CPalette* palette = GetImagePalette();
  if (!UsesPalette() || !palette) return 0;
  CClientDC dc(this);
  // The last argument of SelectPalette asks for background use, hence the negation of foreground.
  HPALETTE old = ::SelectPalette(dc.m_hDC, *palette, !foreground);
  const UINT realised = ::RealizePalette(dc.m_hDC);
  // RealizePalette answers how many entries it had to map anew. With zero the colours on screen
  // still hold and no repaint is needed; GDI_ERROR is turned into zero for the callers.
  if (realised != 0 && realised != GDI_ERROR) {
    if (redraw) ::RedrawWindow(m_hWnd, nullptr, nullptr, kRedrawAll);
  }
  ::SelectPalette(dc.m_hDC, old, TRUE);
  return realised == GDI_ERROR ? 0 : realised;
}

void CWKImageViewer::OnSetFocus(CWnd* old) {
  CWKScrollWnd::OnSetFocus(old);
  RealizeImagePalette(TRUE, TRUE);
}

LRESULT CWKImageViewer::OnSettingChange(WPARAM, LPARAM) {
  Default();
  g_display_bits = -1;
  return 0;
}

// Realised as a background palette, so the window that made the change keeps its colours and this
// one takes the nearest it can get.
LRESULT CWKImageViewer::OnPaletteChanged(WPARAM wParam, LPARAM) {
  // A change this window made itself needs no answer (it would loop).
  if (HWND(wParam) != m_hWnd) RealizeImagePalette(TRUE, FALSE);
  return 0;
}

// TRUE tells Windows that this window realised its palette; it is given only when entries changed.
LRESULT CWKImageViewer::OnQueryNewPalette(WPARAM, LPARAM) { return RealizeImagePalette(TRUE, FALSE) != 0; }

// --- commands ----------------------------------------------------------------------------------

void CWKImageViewer::OnRotate90() { OnRotate(ID_WKIMAGE_ROTATE_90); }

// The stored image itself is turned, so commands add up: 90 twice gives 180. An id other than
// those for 90 and 180 turns by 270.
void CWKImageViewer::OnRotate(UINT id) {
  CWaitCursor wait;
  m_image.Rotate(id == ID_WKIMAGE_ROTATE_90 ? 90 : id == ID_WKIMAGE_ROTATE_180 ? 180 : 270, FALSE, FALSE);
  RefreshImage(TRUE);
}

void CWKImageViewer::OnMirror(UINT id) {
  CWaitCursor wait;
  // With angle 0 only the two mirror flags act, the first for rows and the second for columns.
  m_image.Rotate(0, id == ID_WKIMAGE_MIRROR_ROWS, id == ID_WKIMAGE_MIRROR_COLUMNS);
  RefreshImage(TRUE);
}

// BuildContextMenu compares m_nContentAlign with the same 0, 4 and 8 to place its check mark, so
// the numbers must change in both places together.
void CWKImageViewer::OnAlign(UINT id) {
  SetContentAlignment(id == ID_WKIMAGE_ALIGN_TOP_LEFT ? 0 : id == ID_WKIMAGE_ALIGN_CENTRE ? 4 : 8);
}

// The align submenu and a separator go in front of the items already in the menu, rotate and
// mirror behind them. A null menu is accepted and left at that.
BOOL CWKImageViewer::BuildContextMenu(CMenu* menu, CPoint&) {
  if (!menu) return TRUE;
  using vx::classlib::LoadLibraryText;
  CMenu align, rotate, mirror;
  align.CreatePopupMenu();
  // A negative alignment is shown as top left too.
  align.AppendMenu(MF_STRING | (m_nContentAlign <= 0 ? MF_CHECKED : 0), ID_WKIMAGE_ALIGN_TOP_LEFT,
                   LoadLibraryText(26658));
  align.AppendMenu(MF_STRING | (m_nContentAlign == 4 ? MF_CHECKED : 0), ID_WKIMAGE_ALIGN_CENTRE,
                   LoadLibraryText(26659));
  align.AppendMenu(MF_STRING | (m_nContentAlign == 8 ? MF_CHECKED : 0), ID_WKIMAGE_ALIGN_BOTTOM_RIGHT,
                   LoadLibraryText(26660));
  // Detach hands the popup to the menu, which destroys it with itself; otherwise the local CMenu
  // would destroy it on return and leave a dead submenu.
  menu->InsertMenu(0, MF_BYPOSITION | MF_POPUP | MF_STRING, UINT_PTR(align.Detach()), LoadLibraryText(kTextAlign));
  menu->InsertMenu(1, MF_BYPOSITION | MF_SEPARATOR);
  rotate.CreatePopupMenu();
  rotate.AppendMenu(MF_STRING, ID_WKIMAGE_ROTATE_90, LoadLibraryText(26651));
  rotate.AppendMenu(MF_STRING, ID_WKIMAGE_ROTATE_180, LoadLibraryText(26652));
  rotate.AppendMenu(MF_STRING, ID_WKIMAGE_ROTATE_270, LoadLibraryText(26653));
  if (menu->GetMenuItemCount() > 0) menu->AppendMenu(MF_SEPARATOR);
  menu->AppendMenu(MF_POPUP | MF_STRING, UINT_PTR(rotate.Detach()), LoadLibraryText(kTextRotate));
  mirror.CreatePopupMenu();
  mirror.AppendMenu(MF_STRING, ID_WKIMAGE_MIRROR_COLUMNS, LoadLibraryText(26655));
  mirror.AppendMenu(MF_STRING, ID_WKIMAGE_MIRROR_ROWS, LoadLibraryText(26656));
  menu->AppendMenu(MF_POPUP | MF_STRING, UINT_PTR(mirror.Detach()), LoadLibraryText(kTextMirror));
  return TRUE;
}
