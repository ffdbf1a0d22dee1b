// The tip that shows a report view's cut cell text whole (listview_tips.cpp).
#pragma once

#include "platform/comctl/listview_internal.h"

namespace vx::comctl::lv {

// Follows the pointer over the list's cells (mouse messages and WM_DESTROY of the list): a cell
// whose column cuts its text gets a tool of the list's tip, which the messages are relayed to.
void TipCutCell(HWND h, State& s, UINT message, WPARAM wp, LPARAM lp);

}  // namespace vx::comctl::lv
