// A sizeable bar holding a tool bar control; the buttons' tooltips are the text after the newline
// of the command's string resource.
#pragma once

#include <vector>

#include "classlib/frames/docking/WKSizeControlBar.h"

// The tool bar control of the sizeable tool bar: a press on no button (or on a separator) goes
// to its owner, so that the empty part of the tool bar drags the bar.
class CWKSizeToolBarCtrl : public CToolBarCtrl {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CWKSizeToolBar : public CWKSizeControlBar {
  DECLARE_DYNAMIC(CWKSizeToolBar)

 public:
  static constexpr UINT kToolBarId = 99;

  explicit CWKSizeToolBar(UINT nSizeBarStyle = 0) : CWKSizeControlBar(nSizeBarStyle) {}
  // The buttons offered for customisation (makes the tool bar adjustable).
  void SetCustomizeButtons(const UINT* ids, int count) { m_arrCustomIds.assign(ids, ids + count); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CWKSizeToolBarCtrl m_wndToolBar;
  std::vector<UINT> m_arrCustomIds;

 protected:
  BOOL OnToolNotify(NMHDR* hdr, LRESULT* result);
};
