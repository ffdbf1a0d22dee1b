/*
 * Redirects drawing to a bitmap that the destructor copies to Target, or borrows the target's
 * handle when printing.
 */
#include "client/core/controls/MemDC.h"

CMemDC::CMemDC(CDC* dc, const RECT* rect) : Target(dc), IsMemDC(!dc->IsPrinting()) {
  if (rect)
    Rect = *rect;
  else
    ::GetClipBox(dc->m_hDC, &Rect);
  if (!IsMemDC) {
    m_bPrinting = dc->m_bPrinting;
    Attach(dc->m_hDC);
    return;
  }
  CreateCompatibleDC(dc);
  Bitmap.CreateCompatibleBitmap(dc->m_hDC, Rect.right - Rect.left, Rect.bottom - Rect.top);
  OldBitmap = SelectObject(Bitmap.m_hObject);
  ::SetWindowOrgEx(m_hDC, Rect.left, Rect.top, nullptr);
}

CMemDC::~CMemDC() {
  if (IsMemDC) {
    Target->BitBlt(Rect.left, Rect.top, Rect.right - Rect.left, Rect.bottom - Rect.top, this, Rect.left, Rect.top,
                   SRCCOPY);
    // Bitmap must be out of the context before its destructor deletes it.
    SelectObject(OldBitmap);
  } else {
    // The handle still belongs to Target.
    Detach();
  }
}
