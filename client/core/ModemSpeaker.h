// The modem's speaker as the user chose it ("Modem"/"Speaker", a string id of the four choices)
// and the command that sets it; the modem settings and the modem selection append it to the
// initialisation string they give the server.
#pragma once

#include "platform/mfc/cstring.h"

inline constexpr UINT kSpeakerOff = 32797;
inline constexpr UINT kSpeakerUntilConnected = 32798;  // the default
inline constexpr UINT kSpeakerAlwaysOn = 32799;
inline constexpr UINT kSpeakerAfterDialing = 32800;
// What every device the client configures starts with, before the speaker command.
inline constexpr char kModemInitPrefix[] = "AT&FE0V1&C1&D2S0=0";

// "M0" to "M3" for a choice; an unknown value gives the default's command.
CString SpeakerCommandOf(UINT choice);
// The command of the stored choice.
CString ModemSpeakerCommand();
// The client's initialisation string: the prefix and the speaker command.
CString ModemInitString();
