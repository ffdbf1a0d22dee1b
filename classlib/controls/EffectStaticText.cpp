/*
 * Draws a text, turned, deepened or embossed as set, into an off-screen bitmap and paints that
 * bitmap into a window, where a worker thread can move it round and round. A request to prepare
 * travels as a registered message to WindowProc, which renders the bitmap, places its centre,
 * works out the step and the wrap vector, and redraws. The worker then adds one step per interval
 * and forces a paint, and OnPaint composes background and text in a second bitmap. The bitmap, its
 * size and its position are shared by both threads and change under m_paintLock. A background of
 * 0xFFFFFFFF means no fill colour: WM_ERASEBKGND is sent with the target DC instead.
 */
#include "classlib/controls/EffectStaticText.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// The two values of pi of the drawing and the moving code.
constexpr double kRadDrawing = 0.017453292222222222;
constexpr double kRadMoving = 0.017453292519444445;
// Turns radians into degrees (180 divided by pi), so that CalcMotion can compare an atan result
// with a direction.
constexpr double kDegrees = 180 * 0.31830988619288864;
constexpr double kPi = 3.1415926535;

// A direction in degrees brought into 0-359, so negative and large turns move as their equals.
int NormalDirection(int degrees) { return ((degrees % 360) + 360) % 360; }

// Locks the paint lock for a scope.
class PaintLock {
 public:
  // A critical section lets its owning thread enter again, so a paint or message handled on the
  // same thread while the lock is held does not block itself.
  explicit PaintLock(CRITICAL_SECTION* s) : s_(s) { ::EnterCriticalSection(s_); }
  ~PaintLock() { ::LeaveCriticalSection(s_); }
  PaintLock(const PaintLock&) = delete;
  PaintLock& operator=(const PaintLock&) = delete;

 private:
  CRITICAL_SECTION* s_;
};

}  // namespace

UINT EffectStaticPrepareMessage() {
  static const UINT message = ::RegisterWindowMessageA("_WKPREPARE_BITMAP_");
  return message;
}

EffectStaticText::EffectStaticText() {
  ::InitializeCriticalSection(&m_paintLock);
  // Manual reset: once set, the stop request stays visible until RestartWorker clears it, even if
  // the worker was busy drawing when it came.
  m_hStopEvent = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof(m_logFont), &m_logFont);
  m_logFont.lfHeight = -24;
  m_logFont.lfWeight = FW_BOLD;
  EffectStaticPrepareMessage();
}

EffectStaticText::~EffectStaticText() {
  // The worker goes first, because it uses this object, its lock and its stop event until it has
  // ended.
  RestartWorker(FALSE);
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
  delete m_pTextBitmap;
  if (m_hStopEvent) ::CloseHandle(m_hStopEvent);
  ::DeleteCriticalSection(&m_paintLock);
}

BOOL EffectStaticText::Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  m_strFull = text ? text : "";
  m_strDisplay.Empty();
  return CWnd::CreateEx(0, AfxRegisterWndClass(0, ::LoadCursorA(nullptr, IDC_ARROW)), text, style, rect, parent, id);
}

void EffectStaticText::SetText(LPCSTR text) {
  {
    // The lock ends before SetWindowText. Called from another thread, that waits for the window's
    // thread, which may itself be waiting for this lock in OnPaint.
    PaintLock lock(&m_paintLock);
    m_strFull = text ? text : "";
    m_strDisplay.Empty();
  }
  if (m_hWnd) {
    SetWindowText(m_strFull);
    RequestPrepare(TRUE);
  }
}

void EffectStaticText::SetTextFont(const LOGFONTA& font) { m_logFont = font; }

void EffectStaticText::SetColors(COLORREF text, COLORREF background) {
  m_crText = text;
  m_crBack = background;
}

void EffectStaticText::SetAngles(int compatible_tenths, int advanced_tenths) {
  m_nAngleCompatible = compatible_tenths;
  m_nAngleAdvanced = advanced_tenths;
}

void EffectStaticText::SetEmboss(BOOL emboss, COLORREF first, COLORREF second, BOOL order) {
  m_bEmboss = emboss;
  m_crEmboss1 = first;
  m_crEmboss2 = second;
  m_bEmbossOrder = order;
}

// A new interval counts from the worker's next wait. Speed and direction take effect when
// CalcMotion runs again, at the next preparation.
void EffectStaticText::SetMotion(int speed, int direction, int interval_ms) {
  PaintLock lock(&m_paintLock);  // a running worker reads the interval
  m_nSpeed = speed;
  m_nDirection = direction;
  m_nInterval = interval_ms;
}

void EffectStaticText::SetMargins(int left, int top, int right, int bottom) { m_rectMargins = {left, top, right, bottom}; }

// Whole degrees of the angle for the graphics mode in force; tenths are cut off, so 455 gives 45.
// The font itself keeps the full tenths.
int EffectStaticText::CurrentAngle() const {
  return (m_nGraphicsMode == GM_ADVANCED ? m_nAngleAdvanced : m_nAngleCompatible) / 10;
}

// On the window's own thread the preparation has run when this returns; from another thread it is
// only queued. With `now` FALSE the message arrives but WindowProc prepares nothing.
void EffectStaticText::RequestPrepare(BOOL now) {
  if (!m_hWnd) return;
  if (::GetWindowThreadProcessId(m_hWnd, nullptr) == ::GetCurrentThreadId())
    SendMessage(EffectStaticPrepareMessage(), now, 0);
  else
    PostMessage(EffectStaticPrepareMessage(), now, 0);  // the worker never waits on the window
}

// ---- Text and bitmap -----------------------------------------------------------------------

void EffectStaticText::FitDisplayText(HDC dc, const RECT& client) {
  m_strDisplay = m_strFull;
  double a = (m_nAngleCompatible / 10) * kRadMoving;
  // The usable width shrinks with the slope: a client 400 wide at 90 degrees leaves 400 - 100 =
  // 300.
  int available = client.right - int(std::sin(a) * (client.right / 4));
  const int length = m_strFull.GetLength();
  // `n` counts the characters given up. "ABCDEFGHIJ" cut in the middle with n = 3 keeps 7 and
  // becomes "ABC...GHIJ". If nothing fits, the loop ends with the three dots alone; without an
  // ellipsis mode the full text stays.
  for (int n = 0; length > n;) {
    SIZE s;
    if (!::GetTextExtentPoint32A(dc, m_strDisplay, m_strDisplay.GetLength(), &s)) break;
    if (s.cx < available) break;
    ++n;
    int m = length - n;
    if (m_nEllipsis == EST_ELLIPSIS_START)
      m_strDisplay = "..." + m_strFull.Right(m);
    else if (m_nEllipsis == EST_ELLIPSIS_MIDDLE)
      m_strDisplay = m_strFull.Left(m / 2) + "..." + m_strFull.Right(m - m / 2);
    else if (m_nEllipsis == EST_ELLIPSIS_END)
      m_strDisplay = m_strFull.Left(m) + "...";
    else
      break;
  }
}

CSize EffectStaticText::CalcTextExtent(HDC dc) {
  SIZE s = {0, 0};
  ::GetTextExtentPoint32A(dc, m_strDisplay, m_strDisplay.GetLength(), &s);
  double a = CurrentAngle() * kRadDrawing;
  double c = std::cos(a), n = std::sin(a);
  // The box around the turned text, each side the sum of both projections. The 1.5 rounds and adds
  // a spare pixel: text of 100 x 20 needs 101 x 21 at 0 degrees and 21 x 101 at 90, before
  // margins.
  int w = int(std::fabs(s.cx * c) + std::fabs(s.cy * n) + 1.5) + m_rectMargins.left + m_rectMargins.right;
  int h = int(std::fabs(s.cy * c) + std::fabs(s.cx * n) + 1.5) + m_rectMargins.top + m_rectMargins.bottom;
  return CSize(w, h);
}

void EffectStaticText::DrawEffectText(HDC dc, RECT rect) {
  rect.left += m_rectMargins.left;
  rect.top += m_rectMargins.top;
  rect.right -= m_rectMargins.right;
  rect.bottom -= m_rectMargins.bottom;
  TEXTMETRICA tm = {};
  ::GetTextMetricsA(dc, &tm);
  // TA_BASELINE places text by its baseline, so the reference point is moved from the middle of
  // the box by half of ascent minus descent, at right angles to the text. Ascent 20 and descent 4
  // give h = 8: at 0 degrees the baseline lies 7 pixels below the middle, at 90 degrees 7 to its
  // right.
  int h = (tm.tmAscent - tm.tmDescent) / 2;
  double a = CurrentAngle() * kRadDrawing;
  double sn = std::sin(a), cs = std::cos(a);
  int dx = int(sn > 0 ? h * sn - 0.5 : h * sn + 0.5);
  int dy = int(cs > 0 ? h * cs - 0.5 : h * cs + 0.5);
  UINT old_align = ::SetTextAlign(dc, TA_CENTER | TA_BASELINE);
  auto reference = [&](const RECT& r) { return POINT{(r.left + r.right) / 2 + dx, (r.top + r.bottom) / 2 + dy}; };
  COLORREF shade = ::GetNearestColor(dc, RGB(GetRValue(m_crText) / 2, GetGValue(m_crText) / 2, GetBValue(m_crText) / 2));
  COLORREF old_colour = ::SetTextColor(dc, shade);
  // Copies in half brightness go down first, each one pixel further right and down, and the face
  // lands on top. With depth 3 they sit at offsets 0, 1 and 2 and the face at 3. `rect` moves
  // along, so the embossing below lines up with the face.
  for (UINT i = 0; i < m_nDepth; ++i) {
    POINT p = reference(rect);
    ::TextOutA(dc, p.x, p.y, m_strDisplay, m_strDisplay.GetLength());
    ::OffsetRect(&rect, 1, 1);
  }
  ::SetTextColor(dc, ::GetNearestColor(dc, m_crText));
  POINT p = reference(rect);
  ::TextOutA(dc, p.x, p.y, m_strDisplay, m_strDisplay.GetLength());
  ::SetTextColor(dc, old_colour);
  ::SetTextAlign(dc, old_align);
  if (m_bEmboss) DrawEmbossed(dc, rect);
}

void EffectStaticText::DrawEmbossed(HDC dc, const RECT& rect) {
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (w <= 1 || h <= 1) return;
  HDC mem = ::CreateCompatibleDC(dc);
  HBITMAP masks[2] = {::CreateBitmap(w, h, 1, 1, nullptr), ::CreateBitmap(w, h, 1, 1, nullptr)};
  COLORREF old_bk = 0;
  bool has_back = m_crBack != 0xFFFFFFFF;
  // Copying colour to a one-bit bitmap turns pixels of the source DC's background colour white and
  // all others black. The nearest colour is used because that is what the background was filled
  // with.
  if (has_back) old_bk = ::SetBkColor(dc, ::GetNearestColor(dc, m_crBack));
  // Each mask is black on the text's edge pixels on one side: where a neighbour is ink and the
  // pixel itself is background. The first looks up and left, the second down and right, so the
  // two colours light and shade opposite edges.
  for (int i = 0; i < 2; ++i) {
    HGDIOBJ old = ::SelectObject(mem, masks[i]);
    ::PatBlt(mem, 0, 0, w, h, WHITENESS);
    // The first mask marks background pixels whose lower right neighbour is ink, the second those
    // whose upper left neighbour is ink. The row and column that the shifted copy does not reach
    // stay white from the fill and so count as background.
    if (i == 0)
      ::BitBlt(mem, 0, 0, w - 1, h - 1, dc, rect.left + 1, rect.top + 1, SRCCOPY);
    else
      ::BitBlt(mem, 1, 1, w - 1, h - 1, dc, rect.left, rect.top, SRCCOPY);
    ::BitBlt(mem, 0, 0, w, h, dc, rect.left, rect.top, MERGEPAINT);
    ::SelectObject(mem, old);
  }
  if (has_back) ::SetBkColor(dc, old_bk);
  // A one-bit source is expanded with the DC's text and background colours. Black and white make
  // the mask reach the raster operation as plain zeros and ones.
  COLORREF saved_bk = ::SetBkColor(dc, RGB(255, 255, 255));
  COLORREF saved_text = ::SetTextColor(dc, RGB(0, 0, 0));
  COLORREF first = m_bEmbossOrder ? m_crEmboss1 : m_crEmboss2;
  COLORREF second = m_bEmbossOrder ? m_crEmboss2 : m_crEmboss1;
  COLORREF colours[2] = {first, second};
  for (int i = 0; i < 2; ++i) {
    HBRUSH brush = ::CreateSolidBrush(::GetNearestColor(dc, colours[i]));
    HGDIOBJ old_brush = ::SelectObject(dc, brush);
    HGDIOBJ old = ::SelectObject(mem, masks[i]);
    ::BitBlt(dc, rect.left, rect.top, w, h, mem, 0, 0, 0x00B8074A);
    ::SelectObject(mem, old);
    ::SelectObject(dc, old_brush);
    ::DeleteObject(brush);
  }
  ::SetTextColor(dc, saved_text);
  ::SetBkColor(dc, saved_bk);
  ::DeleteObject(masks[0]);
  ::DeleteObject(masks[1]);
  ::DeleteDC(mem);
}

// Both callers hold m_paintLock, as this replaces the bitmap and its size. It leaves the text's
// position alone, so a redraw from OnPaint does not send moving text back to its start.
BOOL EffectStaticText::RenderTextBitmap() {
  HDC client_dc = ::GetDC(m_hWnd);
  if (!client_dc) return FALSE;
  if (m_crBack == 0xFFFFFFFF) SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(client_dc));
  HDC mem = ::CreateCompatibleDC(client_dc);
  if (!mem) {
    ::ReleaseDC(m_hWnd, client_dc);
    return FALSE;
  }
  // Restoring this state later takes m_font out of the DC, so the next call can delete a font that
  // is no longer selected.
  int saved = ::SaveDC(mem);
  ::SetViewportOrgEx(mem, 0, 0, nullptr);
  ::SetGraphicsMode(mem, m_nGraphicsMode);
  // The font turns with the angle of the mode in force.
  LOGFONTA lf = m_logFont;
  lf.lfEscapement = lf.lfOrientation = m_nGraphicsMode == GM_ADVANCED ? m_nAngleAdvanced : m_nAngleCompatible;
  m_font.DeleteObject();
  m_font.CreateFontIndirect(&lf);
  if (m_font.m_hObject) ::SelectObject(mem, m_font.m_hObject);
  ::SetBkMode(mem, TRANSPARENT);
  if (m_strDisplay.IsEmpty() && m_strFull.IsEmpty()) GetWindowText(m_strFull);
  RECT client;
  GetClientRect(&client);
  // The order matters: the font must already be selected for measuring, and the extent is taken
  // from the text as shortened here.
  FitDisplayText(mem, client);
  CSize extent = CalcTextExtent(mem);
  delete m_pTextBitmap;
  // Cleared at once because creating the new bitmap can fail; OnPaint then finds null and paints
  // the background alone.
  m_pTextBitmap = nullptr;
  m_nBitmapWidth = extent.cx + int(m_nDepth);
  m_nBitmapHeight = extent.cy + int(m_nDepth);
  auto* bitmap = new (std::nothrow) CBitmap;
  // Made to match the client DC, not `mem`: a new memory DC holds a one-bit bitmap, and a bitmap
  // matching it would have no colours.
  if (!bitmap || !bitmap->CreateCompatibleBitmap(client_dc, m_nBitmapWidth, m_nBitmapHeight)) {
    delete bitmap;
    ::RestoreDC(mem, saved);
    ::DeleteDC(mem);
    ::ReleaseDC(m_hWnd, client_dc);
    return FALSE;
  }
  HGDIOBJ old = ::SelectObject(mem, *bitmap);
  if (m_crBack == 0xFFFFFFFF) {
    SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(mem));
  } else {
    HBRUSH brush = ::CreateSolidBrush(::GetNearestColor(mem, m_crBack));
    RECT all = {0, 0, m_nBitmapWidth, m_nBitmapHeight};
    ::FillRect(mem, &all, brush);
    ::DeleteObject(brush);
  }
  // The rectangle leaves out the extra m_nDepth pixels, which take up the shift of the face.
  DrawEffectText(mem, RECT{0, 0, extent.cx, extent.cy});
  ::SelectObject(mem, old);
  ::RestoreDC(mem, saved);
  ::DeleteDC(mem);
  ::ReleaseDC(m_hWnd, client_dc);
  m_pTextBitmap = bitmap;
  return TRUE;
}

BOOL EffectStaticText::PrepareTextBitmap() {
  {
    PaintLock lock(&m_paintLock);
    if (!RenderTextBitmap()) return FALSE;
    RECT client;
    GetClientRect(&client);
    // Position and wrap vector both depend on the new bitmap's size, so they follow the rendering.
    // Each preparation thus starts the movement again from the aligned position.
    ResetTextPosition(client);
    CalcMotion();
  }
  ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  return TRUE;
}

// ---- Motion --------------------------------------------------------------------------------

void EffectStaticText::ResetTextPosition(const RECT& client) {
  const int cw = client.right - client.left, ch = client.bottom - client.top;
  // The position is kept as the bitmap's centre. Right-aligned, a bitmap 101 wide in a client of
  // 300 gets 300 - 50 - 1 = 249 and covers columns 199 to 299.
  if (m_nHAlign == EST_LEFT) m_dCenterX = m_nBitmapWidth / 2;
  else if (m_nHAlign == EST_HCENTER) m_dCenterX = cw / 2;
  else if (m_nHAlign == EST_RIGHT) m_dCenterX = client.right - m_nBitmapWidth / 2 - client.left - 1;
  if (m_nVAlign == EST_TOP) m_dCenterY = m_nBitmapHeight / 2;
  else if (m_nVAlign == EST_VCENTER) m_dCenterY = ch / 2;
  else if (m_nVAlign == EST_BOTTOM) m_dCenterY = client.bottom - m_nBitmapHeight / 2 - client.top - 1;
}

void EffectStaticText::CalcMotion() {
  const int d = NormalDirection(m_nDirection);
  const double r = d * kRadMoving;
  m_dStepX = std::cos(r) * m_nSpeed;
  // Directions run counter-clockwise from the right, while y grows downwards, hence the minus: 90
  // degrees moves up.
  m_dStepY = -(std::sin(r) * m_nSpeed);
  RECT client = {0, 0, 0, 0};
  if (m_hWnd) GetClientRect(&client);
  // The wrap vector points back against the movement, across a cell of W x H. The cell is at least
  // as large as the bitmap, so two copies one vector apart do not overlap. `c` is the angle of the
  // cell's diagonal and decides which side limits the vector. With W = 300 and H = 100, c is about
  // 18 degrees: direction 0 gives (-300, 0), direction 45 gives about (-100, 100).
  const double W = std::max(int(client.right - client.left), m_nBitmapWidth) + m_nGapX;
  const double H = std::max(int(client.bottom - client.top), m_nBitmapHeight) + m_nGapY;
  const double c = W > 0 ? std::atan(H / W) * kDegrees : 90;
  if (d <= c) {
    m_dWrapX = -W, m_dWrapY = W * std::tan(r);
  } else if (d <= 90) {
    m_dWrapX = -H / std::tan(r), m_dWrapY = H;
  } else if (d <= 180 - c) {
    m_dWrapX = H / std::tan(kPi - r), m_dWrapY = H;
  } else if (d <= 180) {
    m_dWrapX = W, m_dWrapY = W * std::tan(kPi - r);
  } else if (d <= 180 + c) {
    m_dWrapX = W, m_dWrapY = -W * std::tan(r);
  } else if (d <= 270) {
    m_dWrapX = H / std::tan(r), m_dWrapY = -H;
  } else if (d <= 360 - c) {
    m_dWrapX = -H / std::tan(kPi - r), m_dWrapY = -H;
  } else {
    m_dWrapX = -W, m_dWrapY = -W * std::tan(kPi - r);
  }
}

BOOL EffectStaticText::Step(const RECT& area) {
  PaintLock lock(&m_paintLock);
  const double x0 = m_dCenterX, y0 = m_dCenterY;
  m_dCenterX += m_dStepX;
  m_dCenterY += m_dStepY;
  // Without movement, as at speed 0, the worker is spared a repaint.
  if (m_dCenterX == x0 && m_dCenterY == y0) return FALSE;
  auto outside = [&] {
    return m_dCenterX - m_nBitmapWidth / 2 >= area.right || m_dCenterX + m_nBitmapWidth / 2 < 0 ||
           m_dCenterY - m_nBitmapHeight / 2 >= area.bottom || m_dCenterY + m_nBitmapHeight / 2 < 0;
  };
  // Once the bitmap has fully left the area, it jumps back by the wrap vector. In a client of 300
  // without gaps, a bitmap 100 wide moving right leaves at centre 350 and continues at 50. If the
  // jump does not bring it into view either, it is undone.
  if (outside()) {
    m_dCenterX += m_dWrapX;
    m_dCenterY += m_dWrapY;
    if (outside()) {
      m_dCenterX -= m_dWrapX;
      m_dCenterY -= m_dWrapY;
    }
  }
  return TRUE;
}

UINT EffectStaticText::ScrollWorker(LPVOID param) {
  auto* self = static_cast<EffectStaticText*>(param);
  self->RequestPrepare(TRUE);
  // Step reads the right and bottom edges, which the offset moves out by the gaps to match the
  // cell of CalcMotion. The size is read once per run, so WM_SIZE restarts a running worker.
  RECT area;
  ::GetClientRect(self->m_hWnd, &area);
  ::OffsetRect(&area, self->m_nGapX, self->m_nGapY);
  for (;;) {
    // Holds no lock while it waits: stopping has nothing to release.
    DWORD interval = DWORD(self->Locked([&] { return self->m_nInterval; }));
    if (::WaitForSingleObject(self->m_hStopEvent, interval) == WAIT_OBJECT_0) return 0;
    // The forced paint runs on the window's thread while this one waits. Step has released the
    // lock by then, so OnPaint can take it.
    if (self->Step(area))
      ::RedrawWindow(self->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }
}

BOOL EffectStaticText::IsWorkerRunning() const {
  return m_pWorker && m_pWorker->m_hThread && ::WaitForSingleObject(m_pWorker->m_hThread, 0) == WAIT_TIMEOUT;
}

void EffectStaticText::RestartWorker(BOOL start) {
  if (!m_hWnd) return;
  if (m_pWorker) {
    if (IsWorkerRunning()) {
      ::SetEvent(m_hStopEvent);
      // The worker may be waiting for this thread to paint: keep pumping until it has ended.
      bool quit = false;
      HANDLE thread = m_pWorker->m_hThread;
      while (::MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
        if (quit) continue;
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
          if (msg.message == WM_QUIT) {
            quit = true;
            break;
          }
          ::TranslateMessage(&msg);
          ::DispatchMessageA(&msg);
        }
      }
      // The WM_QUIT taken out above belongs to an outer message loop, so it is posted again.
      if (quit) {
        ::PostQuitMessage(0);
        ::Sleep(200);
      }
    }
    ::ResetEvent(m_hStopEvent);
    delete m_pWorker;
    m_pWorker = nullptr;
  }
  if (!start) return;
  // Started suspended so that automatic deletion is off before the thread can end; m_pWorker and
  // its handle must stay valid for IsWorkerRunning and the stop.
  m_pWorker = AfxBeginThread(ScrollWorker, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  if (m_pWorker) {
    m_pWorker->m_bAutoDelete = FALSE;
    m_pWorker->ResumeThread();
  }
}

// ---- Painting and messages -----------------------------------------------------------------

void EffectStaticText::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  {
    PaintLock lock(&m_paintLock);
    ++m_nPaints;
    m_dwPaintStart = ::GetTickCount();
    RECT client;
    GetClientRect(&client);
    const int cw = client.right, ch = client.bottom;
    HDC text_dc = ::CreateCompatibleDC(dc);
    HDC back_dc = ::CreateCompatibleDC(dc);
    // At least 1 x 1, so an empty client area still yields a bitmap.
    HBITMAP back = ::CreateCompatibleBitmap(dc, std::max(cw, 1), std::max(ch, 1));
    if (text_dc && back_dc && back) {
      HGDIOBJ old_back = ::SelectObject(back_dc, back);
      if (m_crBack == 0xFFFFFFFF) {
        SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(back_dc));
      } else {
        HBRUSH brush = ::CreateSolidBrush(::GetNearestColor(back_dc, m_crBack));
        ::FillRect(back_dc, &client, brush);
        ::DeleteObject(brush);
      }
      if (m_pTextBitmap) {
        HGDIOBJ old_text = ::SelectObject(text_dc, *m_pTextBitmap);
        const int w = m_nBitmapWidth, h = m_nBitmapHeight;
        ::BitBlt(back_dc, int(m_dCenterX - w / 2 + 0.5), int(m_dCenterY - h / 2 + 0.5), w, h, text_dc, 0, 0, SRCCOPY);
        // When the bitmap sticks out over an edge, a second copy one wrap vector away comes in on
        // the other side. In a client of 300, a bitmap 100 wide at centre 280 has its copy at -20,
        // which shows its last 30 columns on the left.
        bool inside = m_dCenterX + w / 2 < cw + m_nGapX && m_dCenterX - w / 2 >= -m_nGapX &&
                      m_dCenterY + h / 2 < ch + m_nGapY && m_dCenterY - h / 2 >= -m_nGapY;
        if (!inside)
          ::BitBlt(back_dc, int(m_dCenterX + m_dWrapX + 0.5) - w / 2, int(m_dCenterY + m_dWrapY + 0.5) - h / 2, w, h,
                   text_dc, 0, 0, SRCCOPY);
        ::SelectObject(text_dc, old_text);
      }
      ::BitBlt(dc, 0, 0, cw, ch, back_dc, 0, 0, SRCCOPY);
      ::SelectObject(back_dc, old_back);
    }
    if (back) ::DeleteObject(back);
    if (back_dc) ::DeleteDC(back_dc);
    if (text_dc) ::DeleteDC(text_dc);
    // A paint that takes twice as long (or half) as the one before means the drawing context
    // changed under the text: draw the text bitmap again.
    m_dwPaintEnd = ::GetTickCount();
    m_dwPreviousPaint = m_dwLastPaint;
    m_dwLastPaint = m_dwPaintEnd - m_dwPaintStart;
    bool similar = (m_dwLastPaint == 0 && m_dwPreviousPaint == 0) ||
                   (m_dwLastPaint < 2 * m_dwPreviousPaint && m_dwPreviousPaint < 2 * m_dwLastPaint);
    // A redraw clears the flag, so the next paint cannot trigger another one and uneven timings do
    // not redraw every time. Against a previous 16 ms, 31 ms still counts as similar and 32 ms
    // does not. The new bitmap shows from the next paint on.
    if (m_bTimingStable && !similar) {
      RenderTextBitmap();
      m_bTimingStable = FALSE;
    } else {
      m_bTimingStable = TRUE;
    }
  }
  ::EndPaint(m_hWnd, &ps);
}

LRESULT EffectStaticText::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A registered message has no constant number, so it cannot be a case below. If registering
  // failed the number is 0, which must not match WM_NULL.
  if (message == EffectStaticPrepareMessage() && message != 0) {
    if (wParam == 0) return 1;
    return PrepareTextBitmap() ? 1 : 0;
  }
  switch (message) {
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased: OnPaint covers the whole client area itself, and erasing
      // first would flicker.
      return TRUE;
    case WM_NCPAINT: {
      if (!m_bDottedFrame) break;
      HDC dc = ::GetWindowDC(m_hWnd);
      RECT r;
      // A window DC has its origin at the window's own corner, so the screen rectangle is moved to
      // 0, 0.
      GetWindowRect(&r);
      ::OffsetRect(&r, -r.left, -r.top);
      HPEN pen = ::CreatePen(PS_DOT, 1, RGB(0, 0, 0));
      HGDIOBJ old_pen = ::SelectObject(dc, pen);
      HGDIOBJ old_brush = ::SelectObject(dc, ::GetStockObject(HOLLOW_BRUSH));
      ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
      ::SelectObject(dc, old_brush);
      ::SelectObject(dc, old_pen);
      ::DeleteObject(pen);
      ::ReleaseDC(m_hWnd, dc);
      return 0;
    }
    case WM_SIZE: {
      LRESULT r = CWnd::WindowProc(message, wParam, lParam);
      // A restarted worker measures the new client area. The bitmap is prepared again as well,
      // since shortening, position and wrap vector depend on that size.
      if (IsWorkerRunning()) RestartWorker(TRUE);
      RequestPrepare(TRUE);
      return r;
    }
    case WM_DISPLAYCHANGE:
      // The bitmap was made to match the former display format.
      RequestPrepare(TRUE);
      break;
    case WM_DESTROY: {
      LRESULT r = CWnd::WindowProc(message, wParam, lParam);
      // The worker redraws through the window handle, so it is ended while the window is being
      // destroyed, not afterwards.
      RestartWorker(FALSE);
      return r;
    }
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
