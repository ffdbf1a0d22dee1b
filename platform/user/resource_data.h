// Reading a module's resources for the window side (templates, images, tables).
#pragma once

#include <cstdint>
#include <span>

#include "platform/user/internal.h"

namespace vx::user {

// The bytes of resource `name` of `type` (an integer type), empty when the module has none.
template <typename Char>
std::span<const uint8_t> ResourceData(HINSTANCE module, const Char* name, WORD type) {
  HRSRC res;
  if constexpr (sizeof(Char) == 1) {
    res = FindResourceA(module, name, MAKEINTRESOURCEA(type));
  } else {
    res = FindResourceW(module, name, MAKEINTRESOURCEW(type));
  }
  HGLOBAL g = res ? LoadResource(module, res) : nullptr;
  const void* data = g ? LockResource(g) : nullptr;
  if (!data) return {};
  return {static_cast<const uint8_t*>(data), SizeofResource(module, res)};
}

// A 32-bit bitmap holding a DIB's pixels (`info`'s header gives the size and layout).
HBITMAP BitmapFromDib(const BITMAPINFO* info, const void* bits);

}  // namespace vx::user
