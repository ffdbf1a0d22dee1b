// The client's event sounds (answer, send, receive, busy, ring), played through the sound scheme
// under "AppEvents\Schemes\Apps\Corvane\" of the current user.
#pragma once

#include "platform/kernel/types.h"
#include "platform/mfc/cstring.h"

inline constexpr char kSoundSchemeKey[] = "AppEvents\\Schemes\\Apps\\Corvane\\";

// The sound file of an event key ("Busy\.Current\"): the scheme's value, a bare file name taken
// from the Windows folder's "media" folder; empty when the scheme has none.
CString GetEventSoundFile(LPCSTR eventKey);
// Plays the event's sound once without waiting, unless "Receiving"/"Notification" is set. TRUE
// when a sound started.
BOOL PlayEventSound(LPCSTR eventKey, HWND window);
void ReleaseEventSound();
