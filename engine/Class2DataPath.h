// The page data of a class 2 or class 2.0 session. Such a modem runs T.30 itself, so the host
// only passes page data: sent pages go as with class 1 (first bit in the least significant bit,
// DLE doubled, each page ended by DLE ETX, or in class 2.0 by DLE ',' or DLE '.'), and received
// class 2 pages arrive bit-reversed. What the modem reports around a page (+FPTS, +FET, +FHNG and
// their class 2.0 forms) is read by the script, not here.
#pragma once

#include "engine/ModemDataPath.h"

namespace vx::engine {

class Class2DataPath : public ModemDataPath {
 public:
  explicit Class2DataPath(FaxModem& modem) : ModemDataPath(modem) {}

 protected:
  int AfterReceivedPage() override { return 1; }
  // The modem answers the post-page command itself; the page is the modem's to confirm.
  bool HoldsReceivedPages() const override { return false; }
};

}  // namespace vx::engine
