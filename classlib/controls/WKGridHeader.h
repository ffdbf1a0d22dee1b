// CWKGridHeader: the grid's column header. It takes over the list view's own header and draws
// the sort arrow in the item of the sorted column; that item alone is owner-drawn, every other
// item keeps the header control's drawing.
#pragma once

#include "platform/mfc/common_ctrls.h"
#include "platform/mfc/gdi_wrappers.h"

class CWKGridHeader : public CHeaderCtrl {
  DECLARE_DYNAMIC(CWKGridHeader)

 public:
  CWKGridHeader() = default;
  ~CWKGridHeader() override = default;

  // Moves the arrow to `column`: direction 1 points up (ascending), any other non-zero value
  // down, 0 removes the arrow. Always TRUE.
  BOOL SetSortMark(int column, int direction);
  int GetSortColumn() const { return m_nSortColumn; }
  int GetSortDirection() const { return m_nSortDirection; }

  void DrawItem(LPDRAWITEMSTRUCT draw) override;

 protected:
  BOOL m_bSizingAllowed = TRUE;
  int m_nSortColumn = -1;
  int m_nSortDirection = 0;

  DECLARE_MESSAGE_MAP()
};
