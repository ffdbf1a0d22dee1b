// Fuzz inputs become files in one private folder, because the readers under test read files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vx::rqsdb::fuzz {

inline const std::string& Folder() {
  static std::string folder = [] {
    char tmpl[] = "/tmp/rqsdb-fuzz.XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (!made) std::abort();
    static std::string kept = made;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(kept, ec);
    });
    return kept;
  }();
  return folder;
}

inline std::string WriteFile(const std::string& name, const uint8_t* data, size_t size) {
  std::string path = Folder() + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  return path;
}

}  // namespace vx::rqsdb::fuzz
