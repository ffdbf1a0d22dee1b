// The server's tests and tools reach the channel through the shared client.
#pragma once

#include "server/ServerMessages.h"
#include "shared/ServerClient.h"

namespace vx::server {

using ServerClient = shared::ServerClient;

}  // namespace vx::server
