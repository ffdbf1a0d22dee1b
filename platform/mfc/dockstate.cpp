/*
 * Turns a frame's docking layout into a checked binary block and back, and keeps that block in the
 * application's settings. CDockState writes a header and lets each CControlBarInfo write itself;
 * loading reads the same fields in the same order, so the two branches of each Serialize must
 * change together. SaveState and LoadState wrap this in an archive over a memory file. Data that
 * contradicts itself raises an archive exception, and new records replace the old ones only once
 * the whole block has passed.
 */
#include "platform/mfc/dockstate.h"

#include <map>
#include <memory>
#include <set>

#include "platform/mfc/exceptions.h"
#include "platform/mfc/file.h"
#include "platform/mfc/winapp.h"

IMPLEMENT_SERIAL(CDockState, CObject, 1)

namespace {
constexpr WORD kLayoutVersion = 1;
// The sum of the flag bits 1, 2, 4, 8 and 16. A new flag must be added here too, or loading will
// refuse it.
constexpr DWORD kKnownFlags = 31;
constexpr DWORD kMaxId = 0xFFFF;
const char kProfileEntry[] = "DockState";

void WritePoint(CArchive& ar, POINT p) { ar << LONG(p.x) << LONG(p.y); }
void ReadPoint(CArchive& ar, POINT& p) {
  LONG x, y;
  ar >> x >> y;
  p = {x, y};
}
[[noreturn]] void Contradiction() { AfxThrowArchiveException(CArchiveException::badIndex); }
}  // namespace

// Stores or loads one record. A load that throws may leave the fields half changed, so the caller
// must drop the record, as CDockState does.
void CControlBarInfo::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    DWORD flags = (m_bVisible ? kVisible : 0) | (m_bFloating ? kFloating : 0) | (m_bHorz ? kHorizontal : 0) |
                  (m_bDockBar ? kDockBar : 0) | (m_bDocking ? kDockMemory : 0);
    ar << DWORD(m_nBarID) << flags;
    WritePoint(ar, m_pointPos);
    ar << WORD(m_arrBarID.size());
    for (UINT id : m_arrBarID) ar << DWORD(id);
    if (m_bDocking) {
      ar << LONG(m_nMRUWidth) << DWORD(m_uMRUDockID);
      ar << LONG(m_rectMRUDockPos.left) << LONG(m_rectMRUDockPos.top) << LONG(m_rectMRUDockPos.right)
         << LONG(m_rectMRUDockPos.bottom);
      ar << m_dwMRUFloatStyle;
      WritePoint(ar, m_ptMRUFloatPos);
    }
    return;
  }
  DWORD id, flags;
  ar >> id >> flags;
  // Id 0 is refused because it marks the end of a row in the lists of held bars. Flags of 5 mean
  // visible and horizontal; 32 is unknown and fails.
  if (id == 0 || id > kMaxId || (flags & ~kKnownFlags)) Contradiction();
  m_nBarID = id;
  m_bVisible = (flags & kVisible) != 0;
  m_bFloating = (flags & kFloating) != 0;
  m_bHorz = (flags & kHorizontal) != 0;
  m_bDockBar = (flags & kDockBar) != 0;
  m_bDocking = (flags & kDockMemory) != 0;
  ReadPoint(ar, m_pointPos);
  WORD count;
  ar >> count;
  if (count && !m_bDockBar) Contradiction();  // only dock bars hold bars
  m_arrBarID.clear();
  for (WORD i = 0; i < count; ++i) {  // grows only as far as the block really holds ids
    DWORD held;
    ar >> held;
    // Zero passes here as a row end. Whether a held id has a record can be told only after all
    // records are read, so CDockState checks that.
    if (held > kMaxId) Contradiction();
    m_arrBarID.push_back(held);
  }
  if (m_bDocking) {
    LONG width, l, t, r, b;
    DWORD dock_id;
    ar >> width >> dock_id >> l >> t >> r >> b >> m_dwMRUFloatStyle;
    if (dock_id > kMaxId) Contradiction();
    m_nMRUWidth = width;
    m_uMRUDockID = dock_id;
    m_rectMRUDockPos.SetRect(l, t, r, b);
    ReadPoint(ar, m_ptMRUFloatPos);
  }
}

// The docking memory counts only when both records have it, just as it is stored only then. m_pBar
// is left out, being no part of the stored state.
bool CControlBarInfo::operator==(const CControlBarInfo& o) const {
  return m_nBarID == o.m_nBarID && m_bVisible == o.m_bVisible && m_bFloating == o.m_bFloating && m_bHorz == o.m_bHorz &&
         m_bDockBar == o.m_bDockBar && m_bDocking == o.m_bDocking && CPoint(m_pointPos) == o.m_pointPos &&
         m_arrBarID == o.m_arrBarID && (!m_bDocking || (m_nMRUWidth == o.m_nMRUWidth && m_uMRUDockID == o.m_uMRUDockID &&
                                                         m_rectMRUDockPos == o.m_rectMRUDockPos &&
                                                         m_dwMRUFloatStyle == o.m_dwMRUFloatStyle &&
                                                         CPoint(m_ptMRUFloatPos) == o.m_ptMRUFloatPos));
}

CDockState::~CDockState() { Clear(); }

void CDockState::Clear() {
  for (CControlBarInfo* info : m_arrBarInfo) delete info;
  m_arrBarInfo.clear();
}

void CDockState::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    CSize screen = m_sizeScreen;
    // A width of zero stands for a size not yet set, and the present screen is stored instead.
    if (screen.cx == 0) screen = CSize(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    ar << kLayoutVersion << LONG(screen.cx) << LONG(screen.cy) << WORD(m_arrBarInfo.size());
    for (CControlBarInfo* info : m_arrBarInfo) info->Serialize(ar);
    return;
  }
  WORD version, count;
  LONG cx, cy;
  ar >> version;
  if (version != kLayoutVersion) Contradiction();
  ar >> cx >> cy >> count;
  if (cx < 0 || cy < 0) Contradiction();
  // The records are owned locally until every check has passed, so an exception frees them and
  // leaves the members alone.
  std::vector<std::unique_ptr<CControlBarInfo>> read;
  std::set<UINT> ids;
  for (WORD i = 0; i < count; ++i) {
    auto info = std::make_unique<CControlBarInfo>();
    info->Serialize(ar);
    if (!ids.insert(info->m_nBarID).second) Contradiction();  // one record a bar
    read.push_back(std::move(info));
  }
  // Every bar a dock bar holds has its record, and sits in one place only.
  std::set<UINT> held;
  for (const auto& info : read) {
    for (UINT id : info->m_arrBarID) {
      if (id == 0) continue;
      // If two dock bars both list bar 5, the second insert into held fails and the block is
      // refused.
      if (!ids.count(id) || !held.insert(id).second) Contradiction();
    }
  }
  Clear();
  for (auto& info : read) m_arrBarInfo.push_back(info.release());
  m_sizeScreen = CSize(cx, cy);
}

// Scales each axis by itself: a point (400,300) stored on a 1600 by 1200 screen becomes (200,150)
// on one of 800 by 600. The products are 64 bits wide to avoid overflow. With no stored size, or
// the same one, the point is returned as it is.
CPoint CDockState::ScalePoint(CPoint p) const {
  int w = ::GetSystemMetrics(SM_CXSCREEN), h = ::GetSystemMetrics(SM_CYSCREEN);
  if (m_sizeScreen.cx <= 0 || m_sizeScreen.cy <= 0 || (m_sizeScreen.cx == w && m_sizeScreen.cy == h)) return p;
  return CPoint(int(int64_t(p.x) * w / m_sizeScreen.cx), int(int64_t(p.y) * h / m_sizeScreen.cy));
}

void CDockState::SaveState(LPCSTR profile) const {
  CWinApp* app = AfxGetApp();
  if (!app) return;
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    // Serialize serves both directions and so is not const, but its storing branch changes no
    // member.
    const_cast<CDockState*>(this)->Serialize(ar);
    // Closing flushes the archive's buffer; the length read below would otherwise miss data.
    ar.Close();
  }
  UINT size = UINT(file.GetLength());
  // Detach hands over the buffer, which the memory file allocated in the malloc family, hence free
  // and not delete.
  BYTE* bytes = file.Detach();
  app->WriteProfileBinary(profile, kProfileEntry, bytes, size);
  free(bytes);
}

BOOL CDockState::LoadState(LPCSTR profile) {
  CWinApp* app = AfxGetApp();
  if (!app) return FALSE;
  BYTE* bytes = nullptr;
  UINT size = 0;
  if (!app->GetProfileBinary(profile, kProfileEntry, &bytes, &size) || !bytes) return FALSE;
  BOOL ok = TRUE;
  try {
    CMemFile file(bytes, size);
    CArchive ar(&file, CArchive::load);
    // The block is read into a separate state and swapped in on success. After the swap that state
    // holds the emptied list, so its destructor deletes none of the records taken over.
    CDockState read;
    read.Serialize(ar);
    Clear();
    m_arrBarInfo.swap(read.m_arrBarInfo);
    m_sizeScreen = read.m_sizeScreen;
  } catch (CException* e) {
    e->Delete();
    ok = FALSE;
  }
  delete[] bytes;
  return ok;
}
