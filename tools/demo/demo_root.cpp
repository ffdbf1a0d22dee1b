// The scripted modem of the engine's test support maps its port under the test's system root; in
// the demonstration that root is the one VENDRIX_ROOT names.
#include <cstdlib>
#include <string>

#include "tools/testmain/vx_test.h"

namespace vx::test {

const std::string& Root() {
  static const std::string root = [] {
    const char* r = getenv("VENDRIX_ROOT");
    return std::string(r ? r : "");
  }();
  return root;
}

}  // namespace vx::test
