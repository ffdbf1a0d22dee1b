// The in-memory dialog templates of platform/user, by the names this layer's dialogs use.
#pragma once

#include "platform/user/dialog_builder.h"

namespace vx::comctl {
using vx::user::DialogBuilder;
using vx::user::kButtonClass;
using vx::user::kEditClass;
using vx::user::kListBoxClass;
using vx::user::kStaticClass;
}  // namespace vx::comctl
