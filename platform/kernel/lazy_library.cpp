/*
 * Resolves a list of named calls from a library opened at run time, reporting failure as text.
 */
#include "platform/kernel/lazy_library.h"

#include <dlfcn.h>

namespace vx::kernel {

std::string LoadLazyCalls(const char* soname, std::initializer_list<LazyCall> calls) {
  // Never unloaded: the calls stay valid for the program's life.
  void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!library) {
    const char* why = dlerror();
    return std::string("cannot load ") + soname + ": " + (why ? why : "");
  }
  std::string missing;
  for (const LazyCall& call : calls) {
    *call.slot = dlsym(library, call.name);
    // The loop goes on after a miss, so later slots are still filled and missing ones become null.
    if (!*call.slot && missing.empty()) missing = std::string(soname) + " has no " + call.name;
  }
  return missing;
}

}  // namespace vx::kernel
