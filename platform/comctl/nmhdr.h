// The record every WM_NOTIFY carries first: the sender, its id and the notification code.
#pragma once

#include "platform/kernel/types.h"

struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
typedef NMHDR* LPNMHDR;
