// What the server, the engine, the port monitor and the client library compile alike: the send
// record and device record layouts, the status codes, and the channel stream.
#pragma once

#include "shared/DeviceRecord.h"
#include "shared/FaxSendRecord.h"
#include "shared/FaxStatus.h"
