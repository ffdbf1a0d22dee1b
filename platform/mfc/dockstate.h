// The docking state of a frame's control bars as data: one record per bar (and per dock bar, with
// the ids of the bars it holds, row by row), stored in the framework's object encoding and in the
// application's settings.
//
// Layout of CDockState's data (after its class record, schema 1), little-endian:
//   WORD  layout version (1)
//   LONG  screen width, LONG screen height at the time of storing
//   WORD  number of records, then each record:
//     DWORD bar id (at most 0xFFFF)
//     DWORD flags: 1 visible, 2 floating, 4 horizontal, 8 a dock bar, 16 has docking memory
//     LONG  x, LONG y: the bar's place (screen position of a floating bar's frame, else its
//           position in its dock bar)
//     WORD  number of ids, then DWORD each: the bars a dock bar holds in order, 0 ending a row
//     with docking memory: LONG last docked width; DWORD dock bar id it was docked in; LONG left,
//           top, right, bottom of its place there; DWORD float style; LONG x, y where it last floated
// A block that contradicts itself (an unknown version or flag, an id out of range, a bar recorded
// twice, a dock bar holding a bar without a record or a bar held twice) fails with
// CArchiveException::badIndex, and the state keeps what it had.
#pragma once

#include <vector>

#include "platform/mfc/archive.h"
#include "platform/mfc/geometry.h"
#include "platform/mfc/object.h"

class CControlBar;

class CControlBarInfo {
 public:
  enum Flags : DWORD { kVisible = 1, kFloating = 2, kHorizontal = 4, kDockBar = 8, kDockMemory = 16 };

  UINT m_nBarID = 0;
  BOOL m_bVisible = TRUE;
  BOOL m_bFloating = FALSE;
  BOOL m_bHorz = TRUE;
  BOOL m_bDockBar = FALSE;
  BOOL m_bDocking = FALSE;  // the bar remembers where it was docked and floated
  CPoint m_pointPos;
  std::vector<UINT> m_arrBarID;  // a dock bar's bars, 0 ending a row
  CControlBar* m_pBar = nullptr;  // while applying: the frame's bar with the id (not stored)
  int m_nMRUWidth = 32767;
  UINT m_uMRUDockID = 0;
  CRect m_rectMRUDockPos;
  DWORD m_dwMRUFloatStyle = 0;
  CPoint m_ptMRUFloatPos;

  void Serialize(CArchive& ar);
  bool operator==(const CControlBarInfo& o) const;
};

class CDockState : public CObject {
  DECLARE_SERIAL(CDockState)

 public:
  ~CDockState() override;
  void Serialize(CArchive& ar) override;
  void Clear();
  // The records kept in the settings under `profile` (one binary value); FALSE when absent or
  // unreadable (the state is then unchanged).
  void SaveState(LPCSTR profile) const;
  BOOL LoadState(LPCSTR profile);
  // Positions scaled from the screen the state was stored on to this one.
  CPoint ScalePoint(CPoint p) const;
  CSize GetScreenSize() const { return m_sizeScreen; }

  std::vector<CControlBarInfo*> m_arrBarInfo;  // owned
  CSize m_sizeScreen;
};
