// The scan handler's reading of a scan message: what it scans, and the SANE front end's
// arguments for it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "devicemonitor/ScanMessage.h"

struct ScanJob {
  int dpi = 0;
  double widthMm = 0, heightMm = 0;
  bool color = false;
};

// The job of a message, or nullopt with the reason for a message that asks for no scan (not a
// scan to an application, an unknown resolution, an empty or oversized area).
std::optional<ScanJob> scanJobFor(const ScanMessage& message, std::string* why);
// The command that scans the job from `device` into the TIFF file `output`.
std::vector<std::string> scanCommand(const ScanJob& job, const std::string& device, const std::string& output);
