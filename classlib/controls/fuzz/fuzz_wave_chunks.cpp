// Walks arbitrary bytes as RIFF wave data, in a block of exactly their size so that any read past
// it is caught. A walk that succeeds must give samples inside the block, no more of them than the
// block holds after their start, and the same answer a second time.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "classlib/controls/WKSound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  std::vector<BYTE> block(data, data + size);
  WAVEFORMATEX format{};
  const BYTE* samples = nullptr;
  DWORD bytes = 0;
  const bool found = FindWaveChunks(block.data(), DWORD(block.size()), &format, &samples, &bytes);
  if (!found) return 0;
  const BYTE* begin = block.data();
  const BYTE* end = begin + block.size();
  if (!samples || samples < begin + 12 || samples > end || bytes > DWORD(end - samples)) std::abort();
  WAVEFORMATEX again{};
  const BYTE* samples2 = nullptr;
  DWORD bytes2 = 0;
  if (!FindWaveChunks(block.data(), DWORD(block.size()), &again, &samples2, &bytes2) || samples2 != samples ||
      bytes2 != bytes || std::memcmp(&again, &format, sizeof format) != 0)
    std::abort();
  return 0;
}
