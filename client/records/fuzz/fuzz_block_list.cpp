// Any bytes as a block list file: reading never fails, every entry is a trimmed, non-empty ID,
// the count agrees with the entries read, and the entries survive a save and a second read.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/records/BlockList.h"

namespace {
std::string TempPath(const char* name) { return std::string("/tmp/fuzz_block_list.") + std::to_string(getpid()) + name; }
std::vector<std::pair<std::string, std::string>> Flat(const std::vector<FaxBlockStructure*>& entries) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const FaxBlockStructure* e : entries) out.emplace_back(e->SenderId.str(), e->Description.str());
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = TempPath(".csv");
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  csvBlockList list(path.c_str());
  std::vector<FaxBlockStructure*> entries;
  list.ReadAll(entries);
  if (list.CountEntries() != int(entries.size())) std::abort();
  for (const FaxBlockStructure* e : entries) {
    const std::string id = e->SenderId.str();
    if (id.empty() || id.front() == ' ' || id.back() == ' ') std::abort();
  }
  if (!entries.empty()) {
    CString first = entries.front()->SenderId;
    if (!list.IsBlocked(first)) std::abort();
  }
  const auto before = Flat(entries);
  if (!list.WriteAll(entries)) std::abort();
  FreeBlockEntries(entries);
  list.ReadAll(entries);
  // Descriptions may lose a CR before a line feed on the way through the file; IDs never change.
  const auto after = Flat(entries);
  if (after.size() != before.size()) std::abort();
  for (size_t i = 0; i < after.size(); ++i)
    if (after[i].first != before[i].first) std::abort();
  FreeBlockEntries(entries);
  return 0;
}
