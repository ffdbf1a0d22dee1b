/*
 * Checks a scan message and turns its pixel area into millimetres, then spells the result out as
 * scanimage arguments. The command builder checks nothing itself, so it relies on the limits
 * enforced when the job was made.
 */
#include "devicemonitor/siblings/ScanJob.h"

#include <cstdio>

namespace {

std::string millimetres(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

}  // namespace

std::optional<ScanJob> scanJobFor(const ScanMessage& message, std::string* why) {
  if (message.Request != SCAN_TO_APP) {
    *why = "not a scan request";
    return std::nullopt;
  }
  // Passing this check also keeps the divisions below from dividing by zero.
  if (message.dpiX != message.dpiY || (message.dpiX != 75 && message.dpiX != 150 && message.dpiX != 300 &&
                                       message.dpiX != 600)) {
    *why = "unknown resolution";
    return std::nullopt;
  }
  // The largest paper is 8.5 x 11.6929 inches.
  const uint32_t maxX = message.dpiX * 9, maxY = message.dpiY * 12;
  // Extents are pixels, so 300 dpi allows up to 2700 x 3600. Offsets must be zero because the
  // command always scans from 0, 0.
  if (message.xExtent == 0 || message.yExtent == 0 || message.xExtent > maxX || message.yExtent > maxY ||
      message.xPos != 0 || message.yPos != 0) {
    *why = "no scan area";
    return std::nullopt;
  }
  ScanJob job;
  job.dpi = static_cast<int>(message.dpiX);
  // 300 pixels at 75 dpi give 101.6 mm.
  job.widthMm = message.xExtent * 25.4 / message.dpiX;
  job.heightMm = message.yExtent * 25.4 / message.dpiY;
  job.color = message.ColorMode == 1;
  return job;
}

std::vector<std::string> scanCommand(const ScanJob& job, const std::string& device, const std::string& output) {
  return {"scanimage",
          "--device-name=" + device,
          "--format=tiff",
          "--output-file=" + output,
          "--resolution=" + std::to_string(job.dpi),
          std::string("--mode=") + (job.color ? "Color" : "Gray"),
          "-l", "0", "-t", "0",
          "-x", millimetres(job.widthMm),
          "-y", millimetres(job.heightMm)};
}
