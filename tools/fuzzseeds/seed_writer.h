// Where seeds go: <source>/<folder>/fuzz/corpus/<target>/<name>. A seed of the same name is
// replaced; other files of the folder (crash reproducers, seeds collected by hand) stay.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzseeds {

class SeedWriter {
 public:
  explicit SeedWriter(std::string source_root) : root_(std::move(source_root)) {}

  void Put(const std::string& target_path, const std::string& name, const std::vector<uint8_t>& bytes) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(root_) / target_path;
    std::error_code ec;
    fs::create_directories(dir, ec);
    FILE* f = std::fopen((dir / name).c_str(), "wb");
    if (!f) {
      std::fprintf(stderr, "fuzzseeds: cannot write %s/%s\n", dir.c_str(), name.c_str());
      ++failures_;
      return;
    }
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    ++written_;
  }
  void Put(const std::string& target_path, const std::string& name, std::string_view text) {
    Put(target_path, name, std::vector<uint8_t>(text.begin(), text.end()));
  }
  int written() const { return written_; }
  int failures() const { return failures_; }

 private:
  std::string root_;
  int written_ = 0;
  int failures_ = 0;
};

}  // namespace fuzzseeds
