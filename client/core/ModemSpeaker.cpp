/*
 * Turns the stored speaker choice into a modem command and appends it to the fixed prefix.
 */
#include "client/core/ModemSpeaker.h"

#include "platform/mfc/winapp.h"

CString SpeakerCommandOf(UINT choice) {
  if (choice < kSpeakerOff || choice > kSpeakerAfterDialing) choice = kSpeakerUntilConnected;
  CString command;
  // For example, 32799 - 32797 gives "M2".
  command.Format("M%u", choice - kSpeakerOff);
  return command;
}

CString ModemSpeakerCommand() {
  return SpeakerCommandOf(AfxGetApp()->GetProfileInt("Modem", "Speaker", kSpeakerUntilConnected));
}

CString ModemInitString() { return CString(kModemInitPrefix) + ModemSpeakerCommand(); }
