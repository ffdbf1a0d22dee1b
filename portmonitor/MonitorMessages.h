// The monitor's messages are shared with the client library, which reads them on the other end.
#pragma once

#include "shared/MonitorMessages.h"

namespace peltrane {

using namespace vx::shared::monitor;

}  // namespace peltrane
