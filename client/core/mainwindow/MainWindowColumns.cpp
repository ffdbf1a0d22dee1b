/*
 * Binds the main window's two fax lists to one storage section, so that restoring and saving
 * cannot name different places.
 */
#include "client/core/mainwindow/MainWindowColumns.h"

#include "client/records/FaxListColumnState.h"

namespace {
constexpr char kSection[] = "WorkspaceState\\MainDialog";
}  // namespace

void RestoreFaxListColumns(CFaxListCtrl& list, bool sentList) { RestoreFaxListColumnState(list, kSection, sentList); }
void SaveFaxListColumns(CFaxListCtrl& list, bool sentList) { SaveFaxListColumnState(list, kSection, sentList); }
