/*
 * Looks up a column by scanning the fields in order, folding ASCII letters on both sides; the
 * first match wins.
 */
#include "platform/rqsdb/schema.h"

namespace vx::rqsdb {

int Schema::Find(std::string_view name) const {
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string& f = fields[i].name;
    // Equal lengths keep name[k] in range below.
    if (f.size() != name.size()) continue;
    bool same = true;
    for (size_t k = 0; k < f.size() && same; ++k) {
      char a = f[k], b = name[k];
      if (a >= 'a' && a <= 'z') a = char(a - 32);
      if (b >= 'a' && b <= 'z') b = char(b - 32);
      same = a == b;
    }
    if (same) return int(i);
  }
  return -1;
}

}  // namespace vx::rqsdb
