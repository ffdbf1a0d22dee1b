// Little-endian loads and stores on byte blocks. Records that cross processes are packed byte
// layouts, so fields are read and written through these and never through casts of the block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vx::shared {

inline uint16_t LoadU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline int16_t LoadI16(const uint8_t* p) { return int16_t(LoadU16(p)); }
inline uint32_t LoadU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline int32_t LoadI32(const uint8_t* p) { return int32_t(LoadU32(p)); }

inline void StoreU16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void StoreI16(uint8_t* p, int16_t v) { StoreU16(p, uint16_t(v)); }
inline void StoreU32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline void StoreI32(uint8_t* p, int32_t v) { StoreU32(p, uint32_t(v)); }

// Typed access for the field tables of the records.
template <class T>
T LoadLE(const uint8_t* p);
template <>
inline uint16_t LoadLE<uint16_t>(const uint8_t* p) { return LoadU16(p); }
template <>
inline int16_t LoadLE<int16_t>(const uint8_t* p) { return LoadI16(p); }
template <>
inline uint32_t LoadLE<uint32_t>(const uint8_t* p) { return LoadU32(p); }
template <>
inline int32_t LoadLE<int32_t>(const uint8_t* p) { return LoadI32(p); }

inline void StoreLE(uint8_t* p, uint16_t v) { StoreU16(p, v); }
inline void StoreLE(uint8_t* p, int16_t v) { StoreI16(p, v); }
inline void StoreLE(uint8_t* p, uint32_t v) { StoreU32(p, v); }
inline void StoreLE(uint8_t* p, int32_t v) { StoreI32(p, v); }

// Length of the text in a fixed-width character field: up to its first NUL, or the whole width
// when every byte is used (such fields are not necessarily terminated).
inline size_t BoundedLength(const uint8_t* p, size_t width) {
  const void* nul = std::memchr(p, 0, width);
  return nul ? size_t(static_cast<const uint8_t*>(nul) - p) : width;
}

}  // namespace vx::shared
