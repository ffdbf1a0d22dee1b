// Names a resource script may use without defining them (styles, virtual keys, version flags,
// languages).
#pragma once

#include <cstdint>
#include <string>

namespace vx::rc {

bool LookupConstant(const std::string& name, uint32_t* value);

}  // namespace vx::rc
