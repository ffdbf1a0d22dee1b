// Loads arbitrary bytes as a workspace-state block. A refused block leaves the object exactly as
// it was; an accepted one stores to a block that loads and stores again to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "classlib/controls/WKWorkspaceState.h"

namespace {

std::vector<BYTE> Store(CWKWorkspaceState& state) {
  CByteArray bytes;
  if (!state.StoreToBytes(bytes)) std::abort();
  return std::vector<BYTE>(bytes.GetData(), bytes.GetData() + bytes.GetSize());
}

BOOL Load(CWKWorkspaceState& state, const uint8_t* data, size_t size) {
  CByteArray bytes;
  bytes.SetSize(static_cast<INT_PTR>(size));
  if (size) std::memcpy(bytes.GetData(), data, size);
  return state.LoadFromBytes(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CWKWorkspaceState state;
  state.m_bKeepDockState = FALSE;
  const std::vector<BYTE> before = Store(state);
  if (!Load(state, data, size)) {
    if (Store(state) != before) std::abort();
    return 0;
  }
  const std::vector<BYTE> first = Store(state);
  CWKWorkspaceState again;
  if (!Load(again, first.data(), first.size()) || Store(again) != first) std::abort();
  return 0;
}
