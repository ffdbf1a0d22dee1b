/*
 * Converts a header's column order or widths to bytes and back, lowest byte first, so that encoded
 * integers decode to the same values. The permutation check is a separate step for the caller,
 * since a value of the right length can still hold unusable columns.
 */
#include "client/records/FaxListColumnBlob.h"

std::vector<int> DecodeColumnEntries(const BYTE* data, UINT length, int count) {
  std::vector<int> entries;
  if (!data || count <= 0 || length != UINT(count) * 4) return entries;
  entries.resize(size_t(count));
  for (int i = 0; i < count; ++i)
    entries[size_t(i)] = int(DWORD(data[i * 4]) | DWORD(data[i * 4 + 1]) << 8 | DWORD(data[i * 4 + 2]) << 16 |
                             DWORD(data[i * 4 + 3]) << 24);
  return entries;
}

std::vector<BYTE> EncodeColumnEntries(const std::vector<int>& entries) {
  std::vector<BYTE> bytes;
  for (int e : entries)
    for (int b = 0; b < 4; ++b) bytes.push_back(BYTE(DWORD(e) >> (8 * b)));
  return bytes;
}

bool IsColumnOrder(const std::vector<int>& order, int count) {
  if (count <= 0 || order.size() != size_t(count)) return false;
  // The seen flags catch repeats that the range check lets through: for three columns, {0, 2, 2}
  // fails at the second 2.
  std::vector<bool> seen(static_cast<size_t>(count));
  for (int c : order) {
    if (c < 0 || c >= count || seen[size_t(c)]) return false;
    seen[size_t(c)] = true;
  }
  return true;
}
