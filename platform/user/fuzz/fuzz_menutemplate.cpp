// Feeds arbitrary bytes to the menu template reader and builds the menus it accepts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/user/menu_template.h"
#include "platform/user/user.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<vx::user::TemplateItem> items;
  std::string why;
  vx::user::ParseMenuTemplate(data, size, &items, &why);
  if (HMENU m = vx::user::MenuFromTemplate(data, size)) DestroyMenu(m);
  return 0;
}
