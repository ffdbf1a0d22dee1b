// The server reads and writes its table through the shared column layer.
#pragma once

#include "shared/DbField.h"

namespace vx::server {

using shared::CutAtCharBoundary;
using shared::DbDate;
using shared::DbField;
using shared::kLocFieldNotMemo;
using shared::kLocFieldNullText;
using shared::kLocFieldUnbound;
using shared::LookUpTag;

}  // namespace vx::server
