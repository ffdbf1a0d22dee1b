// Reads arbitrary bytes as a bitmap file through an archive. A refused file leaves the object
// empty; an accepted one must hold every pixel row it claims, survive turning, the halftone
// reduction and painting, and write a file that reads back to the same block.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "classlib/controls/WKDIB.h"

namespace {

std::vector<BYTE> Block(const CWKDIB& dib) {
  HGLOBAL h = dib.GetHandle();
  auto* p = static_cast<BYTE*>(GlobalLock(h));
  std::vector<BYTE> b(p, p + GlobalSize(h));
  GlobalUnlock(h);
  return b;
}

BOOL ReadFrom(CWKDIB& dib, BYTE* data, size_t size) {
  CMemFile file(data, UINT(size));
  return dib.ReadFromFile(&file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<BYTE> bytes(data, data + size);
  CWKDIB dib;
  if (!ReadFrom(dib, bytes.data(), bytes.size())) {
    if (!dib.IsEmpty() || dib.GetPalette()) std::abort();
    return 0;
  }
  CSize s = dib.GetSize();
  if (s.cx <= 0 || s.cy <= 0) std::abort();
  const std::vector<BYTE> first = Block(dib);

  CMemFile out;
  {
    CArchive ar(&out, CArchive::store);
    BOOL written = dib.Write(ar);
    ar.Close();
    if (!written) std::abort();
  }
  std::vector<BYTE> file(size_t(out.GetLength()));
  out.SeekToBegin();
  out.Read(file.data(), UINT(file.size()));
  CWKDIB again;
  if (!ReadFrom(again, file.data(), file.size()) || Block(again) != first) std::abort();

  // Keep the drawing work small for large images.
  if (int64_t(s.cx) * s.cy <= 4096) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateCompatibleBitmap(dc, 16, 16);
    HGDIOBJ old = SelectObject(dc, target);
    CDC cdc;
    cdc.Attach(dc);
    dib.Paint(&cdc, CRect(0, 0, 16, 16), CRect(0, 0, s.cx, s.cy));
    dib.Paint(&cdc, CRect(0, 0, s.cx, s.cy), CRect(0, 0, s.cx, s.cy));
    cdc.Detach();
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    CWKDIB turned(dib);
    if (turned.Rotate(90, TRUE, FALSE) && turned.GetSize() != CSize(s.cy, s.cx)) std::abort();
    vx::gdi::SetDisplayBitsPerPixel(8);
    turned.HalftoneTo8Bit();
    vx::gdi::SetDisplayBitsPerPixel(32);
  }
  return 0;
}
