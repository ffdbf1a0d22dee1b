// Reads arbitrary bytes as a port's saved serial settings (the 18-byte archive record). A record
// either loads or throws a clean archive exception; what loads saves to a record that loads back
// to the same settings.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "classlib/controls/WKSerialCommConfig.h"
#include "platform/mfc/exceptions.h"
#include "platform/mfc/file.h"
#include "platform/mfc/stored_bytes.h"

namespace {

// False when the archive refused the bytes.
bool Load(const uint8_t* data, size_t size, CWKSerialCommConfig* config) {
  CMemFile file(const_cast<BYTE*>(data), UINT(size));
  CArchive ar(&file, CArchive::load);
  try {
    config->Serialize(ar);
  } catch (CException* e) {
    e->Delete();
    return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);  // exact size, so ASan sees any overread
  CWKSerialCommConfig config;
  if (!Load(bytes.data(), bytes.size(), &config)) return 0;
  (void)config.GetPortName();
  std::vector<BYTE> saved = StoredBytes(config);
  if (saved.size() != 18) abort();
  CWKSerialCommConfig again;
  if (!Load(saved.data(), saved.size(), &again) || StoredBytes(again) != saved) abort();
  return 0;
}
