// A message to the printing user's desktop, for a document printed to fax that failed where no
// fax client could say so: through the desktop's notification service (org.freedesktop.
// Notifications, reached with notify-send in the user's session). Nothing happens when the
// program or the service is missing: the job's failure stays in the spooler's log.
#pragma once

#include <string>

#include "platform/kernel/types.h"

namespace vx::spooler {

// Why a fax job failed, in the user's words, from the monitor's last error.
std::string FaxJobFailureReason(DWORD error);

// Shows "<title> could not be made into a fax: <reason>"; waits for the notifier a few seconds
// at most.
void NotifyFaxJobFailed(const std::string& title, DWORD error);

}  // namespace vx::spooler
