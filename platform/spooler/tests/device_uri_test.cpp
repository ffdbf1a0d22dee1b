// The port a device URI names, as the backend takes it from CUPS.
#include <gtest/gtest.h>

#include <string>

#include "platform/spooler/cups/device_uri.h"

namespace vx::spooler {
namespace {

TEST(DeviceUri, ThePortIsDecodedAndNeverHoldsANul) {
  struct Case {
    const char* uri;
    bool ok;
    const char* port;
  };
  const Case cases[] = {
      {"peltrane:/FAX1", true, "FAX1"},
      {"peltrane:///FAX1", true, "FAX1"},
      {"peltrane:/Fax%20Port%2f2", true, "Fax Port/2"},
      {"peltrane:/100%", true, "100%"},          // a '%' at the end stands for itself
      {"peltrane:/A%4", true, "A%4"},            // one digit only
      {"peltrane:/A%zzB", true, "A%zzB"},        // not hexadecimal: kept, not a NUL
      {"peltrane:/A%00B", false, ""},            // a NUL in the name
      {"peltrane:/", false, ""},
      {"ipp://host/FAX1", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    std::string port = "left over";
    EXPECT_EQ(PortOfUri(c.uri, port), c.ok);
    if (c.ok) EXPECT_EQ(port, c.port);
  }
}

}  // namespace
}  // namespace vx::spooler
