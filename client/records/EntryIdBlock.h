// An address-book entry identifier as the phone book records carry it: a length and, apart from
// it, a private copy of the bytes (a length may stand without bytes, as "no container known").
#pragma once

#include <cstdint>
#include <vector>

#include "platform/kernel/types.h"

class EntryIdBlock {
 public:
  // Keeps `length`; the bytes are copied only when given and the length is not 0.
  void Set(uint32_t length, const BYTE* bytes);
  void Free();
  uint32_t Size() const { return length_; }
  // The owned bytes, or none.
  const BYTE* Bytes() const { return bytes_.empty() ? nullptr : bytes_.data(); }
  // Same length and, where both hold bytes, the same bytes (identifiers compare exactly).
  bool Equals(uint32_t length, const BYTE* bytes) const;

 private:
  uint32_t length_ = 0;
  std::vector<BYTE> bytes_;
};

// Two identifiers (length, bytes) are the same entry: equal lengths and equal bytes.
bool SameEntryId(uint32_t lengthA, const BYTE* bytesA, uint32_t lengthB, const BYTE* bytesB);
