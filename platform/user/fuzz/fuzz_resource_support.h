// Resource bundles made from fuzz input are files in one private folder, loaded as modules are.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"

namespace vx::user::fuzz {

// Writes the bundle bytes and loads them as a module (nullptr when the bundle is refused).
inline HMODULE LoadBundle(const std::vector<uint8_t>& bytes) {
  static const std::string path = [] {
    char tmpl[] = "/tmp/resource-fuzz.XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (!dir) std::abort();
    static std::string kept = dir;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(kept, ec);
    });
    return kept + "/fuzzres.vxres";
  }();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return LoadLibraryA(path.c_str());
}

}  // namespace vx::user::fuzz
