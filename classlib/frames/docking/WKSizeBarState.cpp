/*
 * Carries bar sizes between a frame's live bars, a record list in memory and a binary profile
 * entry. Capture and Apply deal with the frame, ToBytes and FromBytes with the stored layout, and
 * Save and Load connect that layout to the application's profile. Load fills the records and
 * touches no window: Apply has to follow, once the frame has its bars.
 */
#include "classlib/frames/docking/WKSizeBarState.h"

#include <algorithm>
#include <set>

#include "classlib/frames/docking/WKSizeControlBar.h"

namespace {
constexpr uint16_t kVersion = 1;
// An id and six sizes of four bytes each: 28 bytes a record.
constexpr size_t kRecordBytes = 4 + 6 * 4;
constexpr LONG kMaxExtent = 32767;
constexpr char kEntry[] = "SizeBars";

// Low byte first, whatever the machine's own order: 0x0102 in two bytes becomes 02 01, which
// GetWord joins again.
void PutWord(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
uint32_t GetWord(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint32_t(p[i]) << (8 * i);
  return v;
}
}  // namespace

void CWKSizeBarState::Capture(CFrameWnd* frame) {
  m_arrRecords.clear();
  for (POSITION p = frame->m_listControlBars.GetHeadPosition(); p;) {
    auto* bar = DYNAMIC_DOWNCAST(CWKSizeControlBar, static_cast<CObject*>(frame->m_listControlBars.GetNext(p)));
    // Without a window there is no control id to record the sizes under.
    if (!bar || !bar->m_hWnd) continue;
    m_arrRecords.push_back({UINT(bar->GetDlgCtrlID()), bar->m_sizeFloat, bar->m_sizeHorzDocked, bar->m_sizeVertDocked});
  }
}

void CWKSizeBarState::Apply(CFrameWnd* frame) const {
  for (const WKSizeBarRecord& r : m_arrRecords) {
    auto* bar = DYNAMIC_DOWNCAST(CWKSizeControlBar, frame->GetControlBar(r.nBarID));
    if (!bar) continue;
    bar->m_sizeFloat = r.sizeFloat;
    bar->m_sizeHorzDocked = r.sizeHorz;
    bar->m_sizeVertDocked = r.sizeVert;
    // The rows share their length out by the bars' windows: those take the recorded sizes first.
    if (bar->IsDocked()) {
      CSize size = bar->DockedSizeFor(bar->m_pDockBar->m_dwStyle);
      bar->SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  frame->RecalcLayout();
}

std::vector<uint8_t> CWKSizeBarState::ToBytes() const {
  std::vector<uint8_t> out;
  PutWord(out, kVersion, 2);
  PutWord(out, uint32_t(m_arrRecords.size()), 2);
  for (const WKSizeBarRecord& r : m_arrRecords) {
    PutWord(out, r.nBarID, 4);
    for (LONG v : {r.sizeFloat.cx, r.sizeFloat.cy, r.sizeHorz.cx, r.sizeHorz.cy, r.sizeVert.cx, r.sizeVert.cy})
      PutWord(out, uint32_t(v), 4);
  }
  return out;
}

BOOL CWKSizeBarState::FromBytes(const uint8_t* data, size_t size) {
  if (!data || size < 4 || GetWord(data, 2) != kVersion) return FALSE;
  size_t count = GetWord(data + 2, 2);
  // This exact match keeps the reads below inside the buffer: two records need 4 + 2 * 28 = 60
  // bytes.
  if (size != 4 + count * kRecordBytes) return FALSE;
  std::vector<WKSizeBarRecord> records;
  std::set<UINT> ids;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = data + 4 + i * kRecordBytes;
    WKSizeBarRecord r;
    r.nBarID = GetWord(p, 4);
    // The insertion reports false for an id already seen.
    if (r.nBarID == 0 || r.nBarID > 0xFFFF || !ids.insert(r.nBarID).second) return FALSE;
    LONG v[6];
    for (int k = 0; k < 6; ++k) {
      // The signed cast turns FFFFFFFF into -1, which the range check then refuses.
      v[k] = LONG(int32_t(GetWord(p + 4 + 4 * k, 4)));
      if (v[k] < 0 || v[k] > kMaxExtent) return FALSE;
    }
    r.sizeFloat = CSize(v[0], v[1]);
    r.sizeHorz = CSize(v[2], v[3]);
    r.sizeVert = CSize(v[4], v[5]);
    records.push_back(r);
  }
  // Replaced only after the last check, so a refusal halfway leaves the old records whole.
  m_arrRecords = std::move(records);
  return TRUE;
}

void CWKSizeBarState::Save(LPCSTR section) const {
  std::vector<uint8_t> bytes = ToBytes();
  if (CWinApp* app = AfxGetApp()) app->WriteProfileBinary(section, kEntry, bytes.data(), UINT(bytes.size()));
}

BOOL CWKSizeBarState::Load(LPCSTR section) {
  CWinApp* app = AfxGetApp();
  BYTE* data = nullptr;
  UINT size = 0;
  if (!app || !app->GetProfileBinary(section, kEntry, &data, &size)) return FALSE;
  BOOL ok = FromBytes(data, size);
  // GetProfileBinary allocates the array for its caller; FromBytes has copied what it needs.
  delete[] data;
  return ok;
}
