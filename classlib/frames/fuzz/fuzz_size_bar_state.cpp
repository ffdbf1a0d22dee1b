// Feeds arbitrary bytes to the sizeable bars' stored sizes: a refused block leaves the state as it
// was, and an accepted one writes back to exactly the same bytes.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>

#include "classlib/frames/docking/WKSizeBarState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CWKSizeBarState state;
  state.m_arrRecords.push_back({7, CSize(1, 2), CSize(3, 4), CSize(5, 6)});
  const auto before = state.m_arrRecords;
  if (!state.FromBytes(data, size)) {
    if (!(state.m_arrRecords == before)) abort();
    return 0;
  }
  auto bytes = state.ToBytes();
  if (bytes.size() != size || !std::equal(bytes.begin(), bytes.end(), data)) abort();
  return 0;
}
