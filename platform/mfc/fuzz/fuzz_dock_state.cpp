// Loads arbitrary bytes as a stored docking state (an object of the framework's encoding).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/mfc/mfc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<BYTE> bytes(data, data + size);
  try {
    CMemFile file(bytes.data(), UINT(bytes.size()));
    CArchive ar(&file, CArchive::load);
    CObject* state = ar.ReadObject(RUNTIME_CLASS(CDockState));
    delete state;
  } catch (CException* e) {
    e->Delete();
  }
  return 0;
}
