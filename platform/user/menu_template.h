// Menu templates (the plain and the extended layout) as resources store them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/types.h"

namespace vx::user {

struct TemplateItem {
  UINT type = 0;   // MFT_* / MF_* type bits (separator, breaks, owner draw, radio check)
  UINT state = 0;  // MFS_* (grayed, checked, default)
  UINT id = 0;
  std::string text;  // UTF-8
  bool popup = false;
  std::vector<TemplateItem> children;
};

// Reads a template; false with a reason when it is cut short, nested too deep or malformed.
bool ParseMenuTemplate(const uint8_t* data, size_t size, std::vector<TemplateItem>* items,
                       std::string* error);

// Builds a menu (a menu bar whose popups are sub-menus) from a template of `size` bytes.
HMENU MenuFromTemplate(const void* data, size_t size);

}  // namespace vx::user
