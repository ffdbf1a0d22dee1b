// The compound index's page and header readers, and walking a tag of an arbitrary file.
#include <string>

#include "platform/rqsdb/cdx_page.h"
#include "platform/rqsdb/fuzz/fuzz_support.h"
#include "platform/rqsdb/index_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vx::rqsdb;
  std::string error;
  // The first byte picks the key length and the filler, and a full page must follow it. An odd
  // byte gives a space, an even one a NUL.
  if (size >= kCdxPage + 1) {
    CdxNode node;
    int key_len = 1 + data[0] % kCdxMaxKey;
    DecodeNode(data + 1, key_len, data[0] & 1 ? ' ' : '\0', node, error);
  }
  if (size >= kCdxHeader) {
    CdxTagHeader header;
    DecodeTagHeader(data, header, error);
  }
  std::string path = fuzz::WriteFile("i.cdx", data, size);
  IndexFile index;
  if (!index.Open(path, true, error)) return 0;
  for (size_t tag = 0; tag < index.tags().size(); ++tag) {
    index.SetFill(tag, tag % 2 ? ' ' : '\0');
    IndexPos pos;
    if (!index.First(tag, pos, error)) continue;
    // Page links in arbitrary bytes may form a loop, so the step cap is what guarantees that the
    // walk ends.
    for (int steps = 0; pos.valid && steps < 5000; ++steps) {
      if (!index.At(tag, pos, error) || !index.Next(tag, pos, error)) break;
    }
    index.Last(tag, pos, error);
    // The search key is built to the tag's own key_len, which comes from the opened file.
    index.LowerBound(tag, std::string(size_t(index.tags()[tag].key_len), 'A'), 7, pos, error);
  }
  return 0;
}
