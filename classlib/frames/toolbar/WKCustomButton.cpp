/*
 * Holds the descriptors in a process-wide table guarded by one mutex: a vector fixes the order of
 * the control ids and a map finds a descriptor by its id. Registering fills both, so each id in
 * the vector has its map entry. The mutex is not recursive, so code holding it must not call
 * another function here that locks.
 */
#include "classlib/frames/toolbar/WKCustomButton.h"

#include <map>
#include <mutex>
#include <vector>

namespace vx::frames {
namespace {
struct Registry {
  std::mutex mu;
  std::vector<UINT> ids;  // the registration index is the position
  std::map<UINT, WKCUSTOMBUTTONDESCRIPTOR> descriptors;
};
Registry& R() {
  static Registry registry;
  return registry;
}
}  // namespace

int RegisterCustomButton(const WKCUSTOMBUTTONDESCRIPTOR& descriptor) {
  std::lock_guard<std::mutex> lock(R().mu);
  R().descriptors[descriptor.nControlID] = descriptor;
  // A known id keeps its place: registering 40, 41 and 40 again returns 0, 1 and 0.
  for (size_t i = 0; i < R().ids.size(); ++i)
    if (R().ids[i] == descriptor.nControlID) return int(i);
  R().ids.push_back(descriptor.nControlID);
  return int(R().ids.size()) - 1;
}

int GetRegisteredCustomButtonCount() {
  std::lock_guard<std::mutex> lock(R().mu);
  return int(R().ids.size());
}

UINT GetRegisteredCustomButtonID(int nRegIndex) {
  std::lock_guard<std::mutex> lock(R().mu);
  return nRegIndex >= 0 && nRegIndex < int(R().ids.size()) ? R().ids[size_t(nRegIndex)] : 0;
}

BOOL LookupRegisteredCustomButton(UINT nCtrlID, WKCUSTOMBUTTONDESCRIPTOR* pOut) {
  std::lock_guard<std::mutex> lock(R().mu);
  auto found = R().descriptors.find(nCtrlID);
  *pOut = found != R().descriptors.end() ? found->second : WKCUSTOMBUTTONDESCRIPTOR{};
  return found != R().descriptors.end();
}

void SetRegisteredCustomButton(UINT nCtrlID, const WKCUSTOMBUTTONDESCRIPTOR& descriptor) {
  WKCUSTOMBUTTONDESCRIPTOR copy = descriptor;
  // RegisterCustomButton takes the map key from nControlID, so the copy must carry nCtrlID. It
  // also takes the lock, which therefore must not be held here.
  copy.nControlID = nCtrlID;
  RegisterCustomButton(copy);
}

std::vector<WKCUSTOMBUTTONDESCRIPTOR> RegisteredCustomButtons() {
  std::lock_guard<std::mutex> lock(R().mu);
  std::vector<WKCUSTOMBUTTONDESCRIPTOR> out;
  for (UINT id : R().ids) out.push_back(R().descriptors[id]);
  return out;
}

void ClearRegisteredCustomButtons() {
  std::lock_guard<std::mutex> lock(R().mu);
  R().ids.clear();
  R().descriptors.clear();
}
}  // namespace vx::frames
