// The INI reader on arbitrary bytes: it must never fail or read out of bounds, a rewrite must
// read back as the same file, and edits must keep every other entry.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/kernel/ini_file.h"
#include "platform/kernel/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  vx::kernel::IniFile ini = vx::kernel::IniFile::Parse(text);
  std::string once = ini.Serialize();
  vx::kernel::IniFile again = vx::kernel::IniFile::Parse(once);
  if (again.Serialize() != once) std::abort();
  if (again.SectionNames() != ini.SectionNames()) std::abort();

  // Edit the first section: set a new key, then every other key must read the same as before.
  auto sections = ini.SectionNames();
  if (!sections.empty() && vx::kernel::IniFile::Writable(sections[0], "vxfuzzkey", "v")) {
    auto keys = ini.Keys(sections[0]);
    std::vector<std::string> before;
    for (const auto& k : keys) {
      const std::string* v = ini.Find(sections[0], k);
      before.push_back(v ? *v : "<none>");
    }
    again.Set(sections[0], "vxfuzzkey", "v");
    vx::kernel::IniFile edited = vx::kernel::IniFile::Parse(again.Serialize());
    const std::string* mine = edited.Find(sections[0], "vxfuzzkey");
    if (!mine || *mine != "v") std::abort();
    for (size_t i = 0; i < keys.size(); ++i) {
      if (vx::kernel::EqualsNoCase(keys[i], "vxfuzzkey")) continue;
      const std::string* v = edited.Find(sections[0], keys[i]);
      if ((v ? *v : "<none>") != before[i]) std::abort();
    }
    edited.DeleteSection(sections[0]);
    if (edited.Find(sections[0], "vxfuzzkey")) std::abort();
  }
  return 0;
}
