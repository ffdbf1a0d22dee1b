// The column state of the main window's two fax lists, kept in "WorkspaceState\MainDialog": the
// visible columns, the header's order and each column's width.
#pragma once

class CFaxListCtrl;

// Marks the list as the sent or the received list, turns on header dragging and full-row
// selection, makes it sortable, sets up its columns and applies what was stored. A stored order or size array whose
// count differs from the header's is ignored, so a damaged or older value cannot reorder the
// header out of range.
void RestoreFaxListColumns(CFaxListCtrl& list, bool sentList);
void SaveFaxListColumns(CFaxListCtrl& list, bool sentList);
