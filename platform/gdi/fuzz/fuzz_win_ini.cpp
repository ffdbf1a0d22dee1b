// win.ini's device entry: the queue a program's entry names ("queue,driver,port"), and the entry
// written for a queue read back as that queue. The input is a written entry, then (after a NUL)
// a queue's name, make and model, and device URI, NUL-separated.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gdi/print.h"

namespace {

bool Trimmed(const std::string& s) {
  return s.empty() || (s.front() != ' ' && s.front() != '\t' && s.back() != ' ' && s.back() != '\t');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && parts.size() < 4)
      parts.emplace_back();
    else
      parts.back().push_back(char(data[i]));
  }
  parts.resize(4);
  const std::string queue = vx::gdi::QueueOfDeviceEntry(parts[0]);
  if (queue.find(',') != std::string::npos || !Trimmed(queue) || queue.size() > parts[0].size()) abort();

  vx::gdi::PrinterInfo p;
  p.name = parts[1];
  p.description = parts[2];
  p.device_uri = parts[3];
  const std::string entry = vx::gdi::DeviceEntryOf(p);
  // A queue name that itself has no comma and no blanks around it comes back as it is.
  if (p.name.find(',') == std::string::npos && Trimmed(p.name) && vx::gdi::QueueOfDeviceEntry(entry) != p.name)
    abort();
  // The driver never splits the entry: the device URI starts after the second comma.
  const size_t first = entry.find(','), second = entry.find(',', first + 1);
  if (p.name.find(',') == std::string::npos && entry.substr(second + 1) != p.device_uri) abort();
  return 0;
}
