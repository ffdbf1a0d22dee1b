// Class lookup for window creation (by name without case, or by atom).
#pragma once

#include <memory>

#include "platform/user/internal.h"

namespace vx::user {

std::shared_ptr<WindowClass> FindClassA(LPCSTR name);
std::shared_ptr<WindowClass> FindClassW(LPCWSTR name);

}  // namespace vx::user
