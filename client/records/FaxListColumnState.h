// The column state of a fax list kept in a profile section: the visible-column mask, the header's
// order array and each column's width, the last two as one little-endian int32 per column. The
// main window and the fax history keep their lists' columns this way, each in its own section.
#pragma once

#include <vector>

#include "client/records/FaxListColumnBlob.h"

class CFaxListCtrl;

// Marks the list as the sent or the received list, turns on header dragging and full-row
// selection, makes it sortable, sets up its columns and applies what `section` holds: a stored
// order only when it is a permutation, stored widths (low 16 bits of each entry) else the
// defaults by header position. A stored value whose count differs from the header's is ignored,
// so a damaged or older value cannot reorder the header out of range.
void RestoreFaxListColumnState(CFaxListCtrl& list, const char* section, bool sentList,
                               const std::vector<int>& defaultWidths = {});
void SaveFaxListColumnState(CFaxListCtrl& list, const char* section, bool sentList);
