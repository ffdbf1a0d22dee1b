// A shared library for the module tests: one export by name, one by ordinal.
extern "C" int vx_test_add(int a, int b) { return a + b; }
extern "C" int vx_ordinal_3() { return 303; }
