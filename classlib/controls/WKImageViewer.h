// CWKImageViewer: a scroll window that shows one device-independent bitmap at the window's zoom,
// loaded from an open file, a path or a bitmap resource, turned and mirrored on command. On a
// 256-colour display a true-colour image is shown through an 8-bit halftone copy, and the
// image's palette is realised as the palette messages ask.
#pragma once

#include "classlib/controls/WKDIB.h"
#include "classlib/controls/WKScrollWnd.h"

#define ID_WKIMAGE_ROTATE_90 26700
#define ID_WKIMAGE_ROTATE_180 26771
#define ID_WKIMAGE_ROTATE_270 26772
#define ID_WKIMAGE_MIRROR_COLUMNS 26773
#define ID_WKIMAGE_MIRROR_ROWS 26774
#define ID_WKIMAGE_ALIGN_TOP_LEFT 26775
#define ID_WKIMAGE_ALIGN_CENTRE 26776
#define ID_WKIMAGE_ALIGN_BOTTOM_RIGHT 26777

class CWKImageViewer : public CWKScrollWnd {
  DECLARE_DYNAMIC(CWKImageViewer)

 public:
  CWKImageViewer();
  ~CWKImageViewer() override;

  BOOL BuildContextMenu(CMenu* menu, CPoint& point) override;
  virtual BOOL LoadImageFromFile(CFile* file);
  virtual BOOL LoadImageFromPath(LPCTSTR path);
  virtual BOOL LoadImageFromResource(LPCTSTR name);
  virtual BOOL EmptyImage(BOOL redraw);
  virtual BOOL IsEmpty() const { return m_image.IsEmpty(); }
  virtual BOOL InitializeImage(const CSize& page, const CSize& line);
  virtual int DrawImage(CDC* dc, const CRect& dest, const CRect& source);

  BOOL RefreshImage(BOOL redraw);
  // A true-colour image on an 8-bit display is shown through a halftone copy.
  BOOL NeedsDisplayCopy();
  BOOL UsesPalette();
  // The number of palette entries realised (0 when the shown image needs no palette).
  virtual UINT RealizeImagePalette(BOOL redraw, BOOL foreground);
  CPalette* GetImagePalette() { return Shown().GetPalette(); }
  CSize GetImageSize() { return Shown().GetSize(); }
  const CWKDIB& GetImage() const { return m_image; }

  CWKDIB m_image;
  CWKDIB m_displayCopy;
  COLORREF m_crBackground;

 protected:
  CWKDIB& Shown() { return NeedsDisplayCopy() ? m_displayCopy : m_image; }
  // The display's bits per pixel, read once and forgotten when the settings change.
  int DisplayBitsPerPixel();

  void OnPaint();
  void OnSetFocus(CWnd* old);
  LRESULT OnSettingChange(WPARAM, LPARAM);
  LRESULT OnPaletteChanged(WPARAM, LPARAM);
  LRESULT OnQueryNewPalette(WPARAM, LPARAM);
  BOOL OnEraseBkgnd(CDC* dc);
  void OnRotate90();
  void OnRotate(UINT id);
  void OnMirror(UINT id);
  void OnAlign(UINT id);
  DECLARE_MESSAGE_MAP()
};
