/*
 * Stores an entry identifier as a length with its own copy of the bytes, and compares two of them.
 */
#include "client/records/EntryIdBlock.h"

#include <cstring>

void EntryIdBlock::Set(uint32_t length, const BYTE* bytes) {
  length_ = length;
  if (length && bytes) bytes_.assign(bytes, bytes + length);
  else bytes_.clear();
}

void EntryIdBlock::Free() {
  length_ = 0;
  bytes_.clear();
}

bool EntryIdBlock::Equals(uint32_t length, const BYTE* bytes) const { return SameEntryId(length_, Bytes(), length, bytes); }

bool SameEntryId(uint32_t lengthA, const BYTE* bytesA, uint32_t lengthB, const BYTE* bytesB) {
  if (lengthA != lengthB) return false;
  if (lengthA == 0) return true;
  // With equal lengths, a missing byte block matches only another missing one.
  if (!bytesA || !bytesB) return bytesA == bytesB;
  return std::memcmp(bytesA, bytesB, lengthA) == 0;
}
