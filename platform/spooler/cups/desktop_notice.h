// A message to the printing user's desktop, for a document printed to fax that no fax program
// could tell the user of: through the desktop's notification service (org.freedesktop.
// Notifications, reached with notify-send in the user's session). Nothing happens when the
// program or the service is missing: the job's state and message in the print queue still say it.
#pragma once

#include <string>

#include "platform/kernel/types.h"

namespace vx::spooler {

// Why a fax job failed, in the user's words, from the monitor's last error.
std::string FaxJobFailureReason(DWORD error);

// Why a job the monitor refused before it began (no fax program took it) reached no fax program,
// in the user's words; "" when `error` says something else (the job itself was at fault).
std::string ClientUnreachedReason(DWORD error);

// Shows "<title> could not be made into a fax: <reason>"; waits for the notifier a few seconds
// at most.
void NotifyFaxJobFailed(const std::string& title, DWORD error);

// Shows that "<title>" waits in the print queue and why (`reason`); as above.
void NotifyFaxJobHeld(const std::string& title, const std::string& reason);

}  // namespace vx::spooler
