#include "client/records/FaxListBox.h"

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
