// The user's settings file, looked at once a start before anything reads it. A file that is no
// settings file at all (empty, cut short, written in another encoding) is put aside unchanged and
// new settings are started, so that the answers the start asks for are kept; the user is told
// where the old file went. Lines of a readable file that could not be read are named to the user
// and left in the file as they are.
#pragma once

#include "platform/mfc/cstring.h"

// What the user is told, empty when the file is sound (or there is none yet).
CString CheckSettingsFile();
// Checks the file and shows what CheckSettingsFile says, in a message box.
void CheckAndReportSettingsFile();
