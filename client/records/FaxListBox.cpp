#include "client/records/FaxListBox.h"

#include <algorithm>

FaxListBox::~FaxListBox() = default;

void FaxListBox::SelectItemClamped(int index) {
  const int count = GetCount();
  if (count <= 0) return;
  if (index < 0) index = 0;
  if (index >= count) index = count - 1;
  SelectOnly(index);
}

void FaxListBox::SelectOnly(int index) {
  const int count = GetCount();
  if (index < 0 || index >= count) return;
  if (GetStyle() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
    SendMessage(LB_SELITEMRANGEEX, WPARAM(count - 1), 0);  // from the last down to 0: clears all
    SendMessage(LB_SETSEL, TRUE, LPARAM(index));
  } else {
    SetCurSel(index);
  }
}

void FaxListBox::DrawItemText(CDC* dc, LPCTSTR text, const RECT* rect, COLORREF colour, CFont* font) {
  // The item's text rectangle is as wide as its text; what the box shows of it ends at the client
  // area's right edge, less the margin the item keeps on its left.
  RECT shown = *rect;
  RECT client = {0, 0, 0, 0};
  GetClientRect(&client);
  shown.right = std::min(shown.right, client.right - 2);
  DrawItemTextWith(dc, text, &shown, colour, font, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | m_ellipsis);
}
