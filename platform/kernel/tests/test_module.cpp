// A shared library for the module tests: one export by name, one by ordinal.
extern "C" int vx_test_add(int a, int b) { return a + b; }
extern "C" int vx_ordinal_3() { return 303; }

// Its entry point writes each reason it is called with to VX_TEST_ENTRY_LOG (the library itself
// is gone after the last free) and refuses to attach while VX_TEST_ENTRY_FAIL is set.
#include <cstdlib>
#include <string>
extern "C" int DllEntryPoint(void*, unsigned long reason, void*) {
  const char* log = std::getenv("VX_TEST_ENTRY_LOG");
  std::string text = (log ? log : "") + std::to_string(reason);
  setenv("VX_TEST_ENTRY_LOG", text.c_str(), 1);
  return reason == 1 && std::getenv("VX_TEST_ENTRY_FAIL") ? 0 : 1;
}
