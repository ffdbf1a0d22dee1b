// A system library loaded on its first use rather than linked: a library that brings dozens of
// others with it costs every program start their loading, though most starts never call it. The
// user lists the calls it makes in an X-macro and keeps them in a struct of function pointers:
//
//   #define MY_CALLS(X) X(libFunction) X(otherFunction)
//   struct MyCalls { MY_CALLS(VX_LAZY_MEMBER) std::string missing; };
//   calls.missing = vx::kernel::LoadLazyCalls("libmy.so.1", {MY_CALLS(VX_LAZY_SLOT)});
#pragma once

#include <initializer_list>
#include <string>

namespace vx::kernel {

struct LazyCall {
  const char* name;
  void** slot;
};

// Loads the library named `soname` for the rest of the program's life and fills each call's slot:
// "" when every call is there, otherwise why the library cannot be used (it did not load, or the
// first call it lacks).
std::string LoadLazyCalls(const char* soname, std::initializer_list<LazyCall> calls);

}  // namespace vx::kernel

// A member of the calls' struct, of the call's own type.
#define VX_LAZY_MEMBER(name) decltype(&::name) name = nullptr;
// The call's entry in LoadLazyCalls's list, filling member `name` of a struct named `calls`.
#define VX_LAZY_SLOT(name) vx::kernel::LazyCall{#name, reinterpret_cast<void**>(&calls.name)},
