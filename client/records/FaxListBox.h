// The thin list box of the attach-documents page and the group dialogs: selecting one item,
// clamped to the items, in single- and multiple-selection boxes alike.
#pragma once

#include "classlib/controls/WKListBoxEx.h"

class FaxListBox : public CWKListBoxEx {
 public:
  ~FaxListBox() override;
  // -1 selects the first item, an index past the end the last; nothing in an empty box.
  void SelectItemClamped(int index);
  // Selects the item alone; nothing for an index outside the items.
  void SelectOnly(int index);
};
