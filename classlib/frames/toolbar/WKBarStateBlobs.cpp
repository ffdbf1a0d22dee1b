/*
 * Packs a bar's button list and its custom button positions into archive bytes and unpacks them
 * again. Each encoder and its decoder stream the same fields in the same order and widths, so a
 * change to one must be made in both. The decoders fill a local list and swap it into the caller's
 * only after ReadArchiveWhole has accepted every byte, so a refused blob leaves the caller's list
 * as it was.
 */
#include "classlib/frames/toolbar/WKBarStateBlobs.h"

namespace vx::frames {
namespace {
// The smallest records: a button (id, image, style, flag, empty string) and a position.
constexpr size_t kMinButtonRecord = 4 + 4 + 1 + 4 + 1;
constexpr size_t kPositionRecord = 8;

}  // namespace

std::vector<BYTE> EncodeBarButtons(const std::vector<SavedBarButton>& buttons) {
  return ArchiveBytes([&](CArchive& ar) {
    ar << DWORD(buttons.size());
    for (const SavedBarButton& b : buttons)
      ar << DWORD(b.nID) << DWORD(b.nImage) << b.nStyle << DWORD(b.bOwnText ? 1 : 0) << b.strText;
  });
}

std::vector<BYTE> EncodeCustomButtonPositions(const std::vector<SavedCustomButtonPosition>& positions) {
  return ArchiveBytes([&](CArchive& ar) {
    ar << DWORD(positions.size());
    for (const SavedCustomButtonPosition& p : positions) ar << DWORD(p.nIndex) << DWORD(p.nCtrlID);
  });
}

BOOL DecodeBarButtons(const BYTE* data, size_t size, size_t declared, std::vector<SavedBarButton>* out) {
  std::vector<SavedBarButton> buttons;
  BOOL ok = ReadArchiveWhole(data, size, declared, [&](CArchive& ar) {
    DWORD count = 0;
    ar >> count;
    // Tested before the reserve, so a damaged count cannot ask for a huge allocation.
    // ReadArchiveWhole has already ensured four bytes; a 32-byte blob allows (32 - 4) / 14 = 2
    // buttons.
    if (count > (size - 4) / kMinButtonRecord) return false;
    buttons.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
      SavedBarButton b;
      DWORD id = 0, image = 0, flag = 0;
      ar >> id >> image >> b.nStyle >> flag >> b.strText;
      b.nID = id;
      b.nImage = int(image);
      b.bOwnText = flag == 1;
      buttons.push_back(b);
    }
    return true;
  });
  if (ok) out->swap(buttons);
  return ok;
}

BOOL DecodeCustomButtonPositions(const BYTE* data, size_t size, size_t declared,
                                 std::vector<SavedCustomButtonPosition>* out) {
  std::vector<SavedCustomButtonPosition> positions;
  BOOL ok = ReadArchiveWhole(data, size, declared, [&](CArchive& ar) {
    DWORD count = 0;
    ar >> count;
    // Records of fixed size let the count be matched exactly, not just limited: 20 bytes mean (20
    // - 4) / 8 = 2 positions.
    if (count != (size - 4) / kPositionRecord) return false;
    for (DWORD i = 0; i < count; ++i) {
      DWORD index = 0, id = 0;
      ar >> index >> id;
      if (index > 0xFFFF) return false;  // no bar has that many buttons
      positions.push_back({int(index), id});
    }
    return true;
  });
  if (ok) out->swap(positions);
  return ok;
}

}  // namespace vx::frames
