/*
 * Takes the port name out of a device URI by cutting the scheme and its slashes, then decoding in
 * one pass, so decoded text is not decoded again.
 */
#include "platform/spooler/cups/device_uri.h"

namespace vx::spooler {

namespace {

constexpr char kScheme[] = "peltrane:";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool PortOfUri(const std::string& uri, std::string& port) {
  port.clear();
  if (uri.compare(0, sizeof(kScheme) - 1, kScheme) != 0) return false;
  size_t at = sizeof(kScheme) - 1;
  while (at < uri.size() && uri[at] == '/') ++at;
  for (; at < uri.size(); ++at) {
    // Both digits must be there: %20 gives 2 * 16 + 0 = 32, a space, while a closing %2 is kept as
    // written.
    const int high = uri[at] == '%' && at + 2 < uri.size() ? HexDigit(uri[at + 1]) : -1;
    const int low = high >= 0 ? HexDigit(uri[at + 2]) : -1;
    if (low < 0) {
      port.push_back(uri[at]);
      continue;
    }
    port.push_back(static_cast<char>(high * 16 + low));
    at += 2;
  }
  if (port.find('\0') != std::string::npos) port.clear();
  return !port.empty();
}

}  // namespace vx::spooler
