// The fax log's shape is shared with the client library, which reads the same table.
#pragma once

#include "shared/FaxLogSchema.h"

namespace vx::server {

using namespace shared::faxlog;

}  // namespace vx::server
