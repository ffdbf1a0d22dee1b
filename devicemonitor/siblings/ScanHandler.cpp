// The scan handler stand-in: started as {<prefix>oqle, "DeviceMonitorRequest", n}, it takes the
// scan message "ScanMsgData_<n>" from the monitor's settings key (deleting it), and scans the
// message's area at its resolution through SANE into a TIFF in the user's scanned folder. The
// scanner is $VX_SCAN_DEVICE, SANE's test scanner by default.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "devicemonitor/Launcher.h"
#include "devicemonitor/ScanHandoff.h"
#include "devicemonitor/siblings/ScanJob.h"
#include "platform/kernel/system_root.h"
#include "platform/session/session.h"

namespace {

int fail(const std::string& why) {
  std::fprintf(stderr, "scan handler: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[1]) != "DeviceMonitorRequest") return fail("usage: DeviceMonitorRequest <n>");
  char* end = nullptr;
  long number = std::strtol(argv[2], &end, 10);
  if (*end || number < 0 || number > 0x7fff) return fail("bad request number");

  Launcher config;
  auto path = config.configText(kConfigRegistryPath);
  auto product = config.configText(kConfigProductKey);
  if (!path || !product) return fail("no configuration");
  std::string key = *path + "\\" + *product + "\\AIO";
  auto bytes = takeScanValue(key, scanValueName(static_cast<int>(number)));
  if (!bytes) return fail("no scan message " + scanValueName(static_cast<int>(number)));
  auto message = ScanMessage::fromBytes(bytes->data(), bytes->size());
  if (!message) return fail("the scan message has " + std::to_string(bytes->size()) + " bytes, not 312");
  std::string why;
  auto job = scanJobFor(*message, &why);
  if (!job) return fail(why);

  const char* device = std::getenv("VX_SCAN_DEVICE");
  std::string folder = vx::kernel::RootPath(vx::kernel::RootArea::User, "Scanned", true);
  std::string output = folder + "/scan-" + std::to_string(std::time(nullptr)) + "-" + std::to_string(number) + ".tif";
  std::string partial = output + ".part";
  vx::session::SpawnOptions options;
  options.search_path = true;
  options.wait = true;
  int code = -1;
  if (!vx::session::Spawn(scanCommand(*job, device && *device ? device : "test", partial), options, &code) ||
      code != 0) {
    std::remove(partial.c_str());
    return fail("the scan failed");
  }
  // Only a whole scan appears under its name.
  if (std::rename(partial.c_str(), output.c_str()) != 0) return fail("cannot keep " + output);
  std::printf("%s\n", output.c_str());
  return 0;
}
