// A PNG of an X window as the X server holds it (the display named by DISPLAY).
#pragma once

#include <string>

namespace vx::uidrive {

bool SaveXWindowPng(unsigned long xid, const std::string& path);

}  // namespace vx::uidrive
