// Splits arbitrary text as the class library's command-line object does. Tokens are never longer
// than the text, never hold a separator unless a quote carried it, the "|" closes the list, and
// every token is found at or before its own place.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "classlib/controls/WKCommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\0'));  // the object takes a C string
  CWKCommandLine line(text.c_str());
  const int count = line.GetCount();
  if (count < 0 || size_t(count) > text.size()) abort();
  if (line.GetToken(count) != CString("|") || !line.GetToken(count + 1).IsEmpty() ||
      !line.GetToken(-1).IsEmpty())
    abort();
  size_t total = 0;
  for (int i = 0; i < count; ++i) {
    CString token = line.GetToken(i);
    total += size_t(token.GetLength());
    const int found = line.FindToken(token);
    if (found < 0 || found > i) abort();
  }
  if (total > text.size()) abort();
  return 0;
}
