// The thin list box of the attach-documents page and the group dialogs: selecting one item,
// clamped to the items, in single- and multiple-selection boxes alike. The box has no horizontal
// scroll bar, so a text wider than it is shortened with "..." rather than cut mid-letter at its
// edge: at its end (names), or in the middle of a path, keeping the file's name.
#pragma once

#include "classlib/controls/WKListBoxEx.h"

class FaxListBox : public CWKListBoxEx {
 public:
  ~FaxListBox() override;
  // -1 selects the first item, an index past the end the last; nothing in an empty box.
  void SelectItemClamped(int index);
  // Selects the item alone; nothing for an index outside the items.
  void SelectOnly(int index);
  // DT_END_ELLIPSIS (the default) or DT_PATH_ELLIPSIS.
  void SetTextEllipsis(UINT ellipsis) { m_ellipsis = ellipsis; }
  void DrawItemText(CDC* dc, LPCTSTR text, const RECT* rect, COLORREF colour, CFont* font) override;

 private:
  UINT m_ellipsis = DT_END_ELLIPSIS;
};
