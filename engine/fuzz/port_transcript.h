// The modem's side of a call, as the class 1 data path's fuzz target replays it and fuzzseeds
// records it from a real call: what the modem said before the host's first write, then after each
// write up to the next one. Each reply is its length (LEB128) and its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace vx::engine {

inline std::vector<uint8_t> EncodeTranscript(const std::vector<std::string>& replies) {
  std::vector<uint8_t> out;
  for (const std::string& r : replies) {
    for (size_t n = r.size();; n >>= 7) {
      out.push_back(uint8_t((n & 0x7F) | (n > 0x7F ? 0x80 : 0)));
      if (n <= 0x7F) break;
    }
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

// A reply cut short by the end of the bytes ends there.
inline std::deque<std::string> DecodeTranscript(const uint8_t* data, size_t size) {
  std::deque<std::string> replies;
  size_t at = 0;
  while (at < size) {
    size_t length = 0;
    for (int shift = 0; at < size && shift < 28; shift += 7) {
      const uint8_t b = data[at++];
      length |= size_t(b & 0x7F) << shift;
      if (!(b & 0x80)) break;
    }
    length = std::min(length, size - at);
    replies.emplace_back(reinterpret_cast<const char*>(data) + at, length);
    at += length;
  }
  return replies;
}

}  // namespace vx::engine
