// The service-object library stand-in: hands out one handle per kind and takes it back.
extern "C" __attribute__((visibility("default"))) int CreateSCObject(int kind) { return 0x5c00 + kind; }
extern "C" __attribute__((visibility("default"))) int DestroySCObject(int kind, int handle) {
  return handle == 0x5c00 + kind ? 0 : 6;
}
