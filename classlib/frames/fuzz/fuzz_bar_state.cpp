// Reads arbitrary bytes as a tool bar's stored state: the first byte picks the blob (buttons or
// custom button places), the rest is the blob with its own length as the stored size. A blob is
// either refused or loads into records that store and load back to the same records.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "classlib/frames/toolbar/WKBarStateBlobs.h"

namespace {
using vx::frames::SavedBarButton;
using vx::frames::SavedCustomButtonPosition;

bool Same(const std::vector<SavedBarButton>& a, const std::vector<SavedBarButton>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].nID != b[i].nID || a[i].nImage != b[i].nImage || a[i].nStyle != b[i].nStyle ||
        a[i].bOwnText != b[i].bOwnText || a[i].strText != b[i].strText)
      return false;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::vector<BYTE> blob(data + 1, data + size);  // exact size, so ASan sees any overread
  if (data[0] & 1) {
    std::vector<SavedCustomButtonPosition> places;
    if (!vx::frames::DecodeCustomButtonPositions(blob.data(), blob.size(), blob.size(), &places)) return 0;
    std::vector<BYTE> again = vx::frames::EncodeCustomButtonPositions(places);
    if (again != blob) abort();  // this layout has one encoding only
    return 0;
  }
  std::vector<SavedBarButton> buttons;
  if (!vx::frames::DecodeBarButtons(blob.data(), blob.size(), blob.size(), &buttons)) return 0;
  std::vector<BYTE> again = vx::frames::EncodeBarButtons(buttons);
  std::vector<SavedBarButton> reread;
  if (!vx::frames::DecodeBarButtons(again.data(), again.size(), again.size(), &reread) || !Same(buttons, reread))
    abort();
  return 0;
}
