#include "client/sending/JpegDnlRepair.h"

#include <string>

#include "client/sending/HostFilePath.h"
#include "platform/imaging/file_beside.h"
#include "platform/imaging/lbitmap.h"
#include "platform/imaging/tiff_pages.h"

namespace {

constexpr uint8_t kMarker = 0xFF;
constexpr uint8_t kStartOfImage = 0xD8, kEndOfImage = 0xD9, kStartOfScan = 0xDA, kDnl = 0xDC;

unsigned Be16(const std::vector<uint8_t>& b, size_t at) { return unsigned(b[at]) << 8 | b[at + 1]; }

// Frame headers: C0..CF except the Huffman (C4), arithmetic-conditioning (CC) and reserved (C8) ones.
bool IsStartOfFrame(uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }
// Markers that stand alone, without a length.
bool IsStandalone(uint8_t m) { return m == 0x01 || (m >= 0xD0 && m <= 0xD7); }

// From just after a scan header, the offset of the next marker past the entropy-coded data.
size_t SkipEntropyData(const std::vector<uint8_t>& b, size_t at) {
  while (at + 1 < b.size()) {
    if (b[at] == kMarker && b[at + 1] != 0 && !(b[at + 1] >= 0xD0 && b[at + 1] <= 0xD7) && b[at + 1] != kMarker)
      return at;
    ++at;
  }
  return b.size();
}

}  // namespace

std::vector<uint8_t> RepairedDnlJpeg(const std::vector<uint8_t>& b) {
  if (b.size() < 4 || b[0] != kMarker || b[1] != kStartOfImage) return {};
  size_t heightAt = 0;  // the frame's height field once a frame of height 0 was seen
  size_t at = 2;
  while (at + 1 < b.size()) {
    if (b[at] != kMarker) return {};
    while (at + 1 < b.size() && b[at + 1] == kMarker) ++at;  // fill bytes
    if (at + 1 >= b.size()) return {};
    const uint8_t marker = b[at + 1];
    at += 2;
    if (marker == kEndOfImage) return {};
    if (IsStandalone(marker)) continue;
    if (at + 2 > b.size()) return {};
    const size_t length = Be16(b, at);
    if (length < 2 || at + length > b.size()) return {};
    if (IsStartOfFrame(marker)) {
      if (length < 8 || Be16(b, at + 3) != 0) return {};  // a frame that knows its height needs nothing
      heightAt = at + 3;
    } else if (marker == kDnl) {
      if (!heightAt || length < 4) return {};
      std::vector<uint8_t> repaired = b;
      repaired[heightAt] = b[at + 2];
      repaired[heightAt + 1] = b[at + 3];
      return Be16(repaired, heightAt) ? repaired : std::vector<uint8_t>{};
    }
    at += length;
    if (marker == kStartOfScan) at = SkipEntropyData(b, at);
  }
  return {};
}

bool RepairJpegDnlHeight(const CString& file) {
  const std::string path = HostFilePath(file);
  std::vector<uint8_t> bytes;
  if (!vx::imaging::ReadWholeFile(path, bytes, nullptr)) return false;
  std::vector<uint8_t> repaired = RepairedDnlJpeg(bytes);
  if (repaired.empty()) return false;
  LBitmapBase check;
  if (check.LoadMemory(repaired, 24) != IMG_SUCCESS) return false;
  return vx::imaging::BuildFileBeside(path, repaired, [](const std::string&, std::string*) { return true; }, nullptr);
}

bool ReadFileInfoRepairingDnl(const CString& file, FILEINFO& info) {
  LFile reader;
  reader.SetFileName(file);
  if (reader.GetInfo(info, IMG_FILEINFO_TOTALPAGES) == IMG_SUCCESS && info.Height > 0) return true;
  // Reading the facts decodes a JPEG, which fails on a frame of height 0: the repair comes first.
  return RepairJpegDnlHeight(file) && reader.GetInfo(info, IMG_FILEINFO_TOTALPAGES) == IMG_SUCCESS;
}
