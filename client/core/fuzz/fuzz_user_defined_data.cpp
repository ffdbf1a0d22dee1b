// The user-data text comes back from the server's log as stored: whatever it holds must parse,
// and what Format writes of it must read back to the same members.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "client/core/UserDefinedData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\0'));
  UserDefinedData first;
  first.Parse(text.c_str(), kLastUserDataField);
  const CString written = first.Format();
  UserDefinedData second;
  second.Parse(written, kLastUserDataField);
  if (second.IsDeleted() != first.IsDeleted() || second.IsViewed() != first.IsViewed() ||
      second.IsColorFax() != first.IsColorFax() || second.GetFlagB() != first.GetFlagB() ||
      second.GetTrailingValue() != first.GetTrailingValue() ||
      second.GetLogoSettings().Rotation != first.GetLogoSettings().Rotation ||
      second.GetDocumentCount() != first.GetDocumentCount())
    std::abort();
  return 0;
}
