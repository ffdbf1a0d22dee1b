// CWKDIB: one device-independent bitmap held as a packed block (header, colour table, pixel rows
// bottom-up, each padded to 4 bytes) in a movable global block, with a palette made from its
// colour table. It reads and writes bitmap files through an archive, converts to and from device
// bitmaps, paints into any DC, reduces true colour to the halftone palette and turns by quarters.
//
// Files are checked before anything is trusted: every header field is held against the bytes
// that really arrive, so a damaged or hostile file ends with FALSE and an empty object. Top-down
// files are turned into the bottom-up form on reading. Longer headers (versions 4 and 5) and
// bit-field masks are read and the pixel offset is honoured; writing always uses the 40-byte form.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/file.h"
#include "platform/mfc/gdi_wrappers.h"
#include "platform/mfc/object.h"

class CWKDIB : public CObject {
  DECLARE_SERIAL(CWKDIB)

 public:
  CWKDIB();
  explicit CWKDIB(HGLOBAL packed);
  CWKDIB(const CWKDIB& other);
  ~CWKDIB() override;
  CWKDIB& operator=(const CWKDIB& other);
  // Ignored for NULL or a block that does not begin with a 40-byte info header.
  CWKDIB& operator=(HGLOBAL packed);

  void Empty();
  static HGLOBAL CopyHandle(HGLOBAL h);

  // bits 1, 4, 8 or 24 and a positive size; other depths are refused. A 1-bit image gets black
  // and white, deeper ones the 16 standard colours repeated.
  BOOL Create(int bits, int width, int height);
  static void InitHeader(LPBITMAPINFOHEADER header, int width, int height, int bits);
  HGLOBAL CreateFromBitmap(HBITMAP bitmap, CPalette* pal);
  // A new bitmap the caller owns; NULL when dc is NULL, the object is empty or creation fails.
  CBitmap* MakeBitmap(CDC* dc);
  BOOL LoadResource(LPCTSTR name, HINSTANCE instance = nullptr);

  BOOL SetColorTable(CPalette* pal, UINT usage);
  BOOL CreatePaletteFromTable(LPBITMAPINFOHEADER header);
  static BOOL CreateHalftonePalette(CPalette& pal);
  // Reduces a 24- or 32-bit image to 8 bits against the halftone palette with an ordered dither.
  BOOL HalftoneTo8Bit();
  // Turns by a multiple of 90 degrees (clockwise as displayed), then mirrors. Images of 1, 4, 8
  // and 24 bits only; a failure leaves the image as it was.
  BOOL Rotate(int angle, BOOL mirror_rows = FALSE, BOOL mirror_columns = FALSE);

  // Draws `source` (image coordinates, top-down) into `dest`; the scan lines drawn, 0 when empty.
  int Paint(CDC* dc, const CRect& dest, const CRect& source);

  void Serialize(CArchive& ar) override;
  BOOL Read(CArchive& ar);
  BOOL Write(CArchive& ar);
  BOOL ReadFromFile(CFile* file);

  BOOL IsEmpty() const { return m_hDIB == nullptr; }
  CPalette* GetPalette() const { return m_pPalette; }
  HGLOBAL GetHandle() const { return m_hDIB; }

  // Accessors; with no header given they lock and unlock the block themselves.
  int GetNumColors(LPBITMAPINFOHEADER header = nullptr) const;
  int GetPaletteSize(LPBITMAPINFOHEADER header = nullptr) const;
  CSize GetSize(LPBITMAPINFOHEADER header = nullptr) const;
  int GetBitCount(LPBITMAPINFOHEADER header = nullptr) const;
  // The pixel rows: after the header, the bit-field masks when there are any, and the table.
  LPBYTE FindBits(LPBITMAPINFOHEADER header) const;

  static int RowBytes(int bits, int width) { return ((bits * width + 31) / 32) * 4; }

 private:
  void Take(HGLOBAL block, CPalette* palette);

  HGLOBAL m_hDIB = nullptr;
  CPalette* m_pPalette = nullptr;
};
