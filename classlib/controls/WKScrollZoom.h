// The scrolling and zooming that the scroll window and the zoom view share: a content of a fixed
// logical size in a GDI map mode, shown in device pixels at a zoom of 10 to 1000 per cent, with
// the scroll bars kept in step with the client area. The class that mixes it in is the window;
// it names itself through Host() and overrides what it does differently.
#pragma once

#include "platform/mfc/mfc.h"

namespace vx::classlib {

class ScrollZoom {
 public:
  virtual ~ScrollZoom() = default;

  // Content size and steps: a page or line of (0, 0) becomes a tenth of the content or page.
  void SetScrollSizes(int map_mode, CSize total, const CSize& page, const CSize& line);
  // Returns the former zoom; align 0 means the default anchor.
  int SetZoomLevel(int zoom, int align = 0);
  int GetZoomLevel() const { return m_nZoom; }
  void SetZoomAlignment(int align) {
    if (align) m_nZoomAlign = align;
  }
  // Multiplies each coordinate by zoom / 100, truncating toward zero.
  void ZoomRect(CRect& rect) const;

  virtual CPoint GetDeviceScrollPosition() const;
  CPoint GetZoomAnchor(int align);
  virtual void ScrollToLogicalPoint(CPoint point, int align);
  virtual void ScrollToDevicePosition(CPoint point);
  void UpdateBars();
  // The room the content would have if the window showed no scroll bars; FALSE when that room
  // cannot even hold the bars.
  BOOL GetTrueClientSize(CSize& size, CSize& bars);
  void GetScrollBarSizes(CSize& bars);
  void GetScrollBarState(CSize client, CSize& need, CSize& range, CPoint& move, BOOL inside_client);

  // adjustOutside (1) makes room for the bars the content needs; adjustBorder (0) for the frame.
  void CalcWindowRect(LPRECT rect, UINT type);

  virtual BOOL OnScroll(UINT code, UINT pos, BOOL do_scroll);
  virtual BOOL OnScrollBy(CSize by, BOOL do_scroll);
  BOOL DoMouseWheel(UINT flags, short delta, CPoint point);

  // The mapping of the content on a DC, without the zoom (see ApplyZoom).
  void PrepareMapMode(HDC dc) const;
  void ApplyZoom(HDC dc) const;

  CSize GetTotalSize() const { return m_totalLog; }
  CSize GetDeviceSize() const { return m_totalDev; }
  CSize GetPageSize() const { return m_pageDev; }
  CSize GetLineSize() const { return m_lineDev; }

  // Where wheel lines come from: the wheel helper's window, else 3, else the user's setting.
  static UINT ReadMouseScrollLines();

  // Fields open to derived classes.
  int m_nMapMode = 0;
  CSize m_totalLog = CSize(0, 0);
  CRect m_rectLog = CRect(0, 0, 0, 0);
  CSize m_totalDev = CSize(0, 0);
  CSize m_pageDev = CSize(0, 0);
  CSize m_lineDev = CSize(0, 0);
  CSize m_viewportExt = CSize(0, 0);
  int m_nPagePercent = 0;
  int m_nLinePercent = 0;
  BOOL m_bRelativeSteps = FALSE;
  int m_nZoom = 100;
  int m_nZoomAlign = 1;
  BOOL m_bInUpdateBars = FALSE;

 protected:
  virtual CWnd& Host() = 0;
  const CWnd& Host() const { return const_cast<ScrollZoom*>(this)->Host(); }
  // The wheel lines of this kind of window, read once.
  virtual UINT GetMouseScrollLines() = 0;
  // Whether the window scrolls on that axis: an (enabled) bar control, or its own bar's style.
  BOOL HasBar(int bar, BOOL enabled_control_only) const;
  CSize ClientSize() const;
  // Device <-> logical on the screen with the mapping, the zoom and the window origin.
  CPoint LogicalToDevice(CPoint point) const { return Convert(point, true); }
  CPoint DeviceToLogical(CPoint point) const { return Convert(point, false); }
  CPoint Convert(CPoint point, bool to_device) const;
  // The device point of a logical one placed at the anchor (align 0: the default): the top-left
  // corner (1), the bottom-left (2) or the centre (3) of the client area.
  CPoint AnchoredDevicePoint(CPoint point, int align) const;
  // The zoom that fits `room` (logical units) around `content` (logical units); 0 when there
  // is no content to fit.
  static int FittingZoom(CSize room, CSize content);
  // The logical size of a device rectangle at the client origin, without zoom.
  CSize RoomInLogicalUnits(CSize device) const;
};

}  // namespace vx::classlib
