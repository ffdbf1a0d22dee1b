// Jobs the print server holds (they wait to be released): a program's own, by queue and job id.
#pragma once

#include <string>

namespace vx::gdi {

// Whether job `job` of the queue is held.
bool CupsJobHeld(const std::string& printer, int job);
// Lets a held job of the queue print; false with `error` when the server refuses.
bool CupsReleaseJob(const std::string& printer, int job, std::string* error = nullptr);

}  // namespace vx::gdi
