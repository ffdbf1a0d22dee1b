// The sizes of a frame's sizeable bars (floating, horizontal and vertical), kept beside the
// frame's docking state so that bars docked back in their rows get their own lengths again.
//
// Stored bytes, little-endian: WORD layout version (1), WORD record count, then per record
// DWORD bar id (1..0xFFFF) and six LONGs: floating cx, cy; horizontal cx, cy; vertical cx, cy
// (each 0..32767). Bytes that contradict themselves (another version, a count that does not match
// the length, an id out of range or recorded twice, a size out of range) are refused whole.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/mfc/mfc.h"

struct WKSizeBarRecord {
  UINT nBarID = 0;
  CSize sizeFloat, sizeHorz, sizeVert;
  bool operator==(const WKSizeBarRecord& o) const {
    return nBarID == o.nBarID && sizeFloat == o.sizeFloat && sizeHorz == o.sizeHorz && sizeVert == o.sizeVert;
  }
};

class CWKSizeBarState {
 public:
  // The sizes of every sizeable bar whose dock site is `frame`.
  void Capture(CFrameWnd* frame);
  // Gives the frame's bars their recorded sizes (a record of a bar the frame lacks is passed
  // over) and lays the frame out again.
  void Apply(CFrameWnd* frame) const;

  std::vector<uint8_t> ToBytes() const;
  // FALSE (the state unchanged) for bytes that do not hold a valid record list.
  BOOL FromBytes(const uint8_t* data, size_t size);
  void Save(LPCSTR section) const;
  BOOL Load(LPCSTR section);

  std::vector<WKSizeBarRecord> m_arrRecords;
};
