// Any bytes as a block list file: reading never fails, every entry is a trimmed, non-empty ID,
// the count agrees with the entries read, and the entries survive a save and a second read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
[[noreturn]] void Fail(const char* why) {
  std::fprintf(stderr, "fuzz_block_list: %s\n", why);
  std::abort();
}
}  // namespace

#include "client/records/BlockList.h"
#include "tools/fuzzsupport/scratch_folder.h"

namespace {
std::string LineFeeds(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}
std::vector<std::pair<std::string, std::string>> Flat(const std::vector<FaxBlockStructure*>& entries) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const FaxBlockStructure* e : entries) out.emplace_back(e->SenderId.str(), e->Description.str());
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = vx::fuzz::WriteScratchFile("blkidlst.csv", data, size);

  csvBlockList list(path.c_str());
  std::vector<FaxBlockStructure*> entries;
  list.ReadAll(entries);
  if (list.CountEntries() != int(entries.size())) Fail("count differs from the entries read");
  for (const FaxBlockStructure* e : entries) {
    const std::string id = e->SenderId.str();
    if (id.empty() || id.front() == ' ' || id.back() == ' ') Fail("an ID is empty or untrimmed");
  }
  if (!entries.empty()) {
    CString first = entries.front()->SenderId;
    if (!list.IsBlocked(first)) Fail("the first ID does not block");
  }
  const auto before = Flat(entries);
  if (!list.WriteAll(entries)) Fail("the entries could not be saved");
  FreeBlockEntries(entries);
  list.ReadAll(entries);
  // A line break inside a field reads back as a line feed alone; nothing else changes.
  const auto after = Flat(entries);
  if (after.size() != before.size()) Fail("a saved list reads back with another length");
  for (size_t i = 0; i < after.size(); ++i)
    if (after[i].first != LineFeeds(before[i].first) || after[i].second != LineFeeds(before[i].second))
      Fail("an entry changed through a save");
  FreeBlockEntries(entries);
  return 0;
}
