// Image files for tests and tools: PNG output, BMP input and output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/gdi/surface.h"

namespace vx::gdi {

// The whole surface or the part of it inside `part`.
bool WritePng(const Surface& s, const char* path, const RECT* part = nullptr);
// Parses a BMP file image; null with `error` set when the bytes are not a valid BMP.
std::unique_ptr<Surface> ParseBmp(const uint8_t* data, size_t size, std::string* error);
bool WriteBmp(const Surface& s, const char* path);

}  // namespace vx::gdi
