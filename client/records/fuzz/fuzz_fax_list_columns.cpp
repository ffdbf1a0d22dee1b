// Any bytes as a stored column value of a fax list (the first byte says how many columns the
// header has): a value is taken only when it holds exactly one entry per column, an order only
// when it names every column once, and what is taken is written back byte for byte.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "client/records/FaxListColumnBlob.h"

namespace {
[[noreturn]] void Fail(const char* why) {
  std::fprintf(stderr, "fuzz_fax_list_columns: %s\n", why);
  std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int count = data[0] % 9;  // a header of 0 to 8 columns
  const BYTE* blob = data + 1;
  const UINT length = UINT(size - 1);
  const std::vector<int> entries = DecodeColumnEntries(blob, length, count);
  if (entries.empty()) {
    if (count > 0 && length == UINT(count) * 4) Fail("a value of the header's size was refused");
    if (IsColumnOrder(entries, count)) Fail("no entries taken as an order");
    return 0;
  }
  if (length != UINT(count) * 4 || entries.size() != size_t(count)) Fail("a value of another size was taken");
  const std::vector<BYTE> written = EncodeColumnEntries(entries);
  if (written.size() != length || !std::equal(written.begin(), written.end(), blob)) Fail("not written back as read");
  std::vector<int> sorted = entries;
  std::sort(sorted.begin(), sorted.end());
  bool permutation = true;
  for (int i = 0; i < count; ++i) permutation = permutation && sorted[size_t(i)] == i;
  if (IsColumnOrder(entries, count) != permutation) Fail("an order judged wrongly");
  return 0;
}
