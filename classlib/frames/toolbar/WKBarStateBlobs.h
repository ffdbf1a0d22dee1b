// The byte layouts a cool tool bar stores in the profile: its buttons and where its custom buttons
// stand. Written through the framework's archive (strings in its length-escaped encoding); read
// back only when the bytes fit the size stored beside them exactly.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/mfc/mfc.h"

namespace vx::frames {

struct SavedBarButton {
  UINT nID = 0;
  int nImage = 0;  // a separator's width
  BYTE nStyle = 0;
  BOOL bOwnText = FALSE;  // the text is the button's own, not one hidden from it
  CString strText;
};

struct SavedCustomButtonPosition {
  int nIndex = 0;
  UINT nCtrlID = 0;
};

std::vector<BYTE> EncodeBarButtons(const std::vector<SavedBarButton>& buttons);
std::vector<BYTE> EncodeCustomButtonPositions(const std::vector<SavedCustomButtonPosition>& positions);

// FALSE when the bytes are not exactly one such blob of `declared` bytes (the stored "_Size"):
// a count larger than the bytes can hold, a string running past the end, bytes left over.
BOOL DecodeBarButtons(const BYTE* data, size_t size, size_t declared, std::vector<SavedBarButton>* out);
BOOL DecodeCustomButtonPositions(const BYTE* data, size_t size, size_t declared,
                                 std::vector<SavedCustomButtonPosition>* out);

// An archive over a memory file as the bar writes its blobs (growth 1024, buffer 4096); the bytes
// come out once `write` has run.
template <class Write>
std::vector<BYTE> ArchiveBytes(Write write) {
  CMemFile file(1024);
  {
    CArchive ar(&file, CArchive::store, 4096);
    write(ar);
    ar.Close();
  }
  std::vector<BYTE> bytes(size_t(file.GetLength()));
  file.SeekToBegin();
  if (!bytes.empty()) file.Read(bytes.data(), UINT(bytes.size()));
  return bytes;
}

// Runs `read` over the bytes as an archive; FALSE when the size is not the declared one, `read`
// refuses, the archive ran out or met a bad encoding, or bytes are left after the read.
template <class Read>
BOOL ReadArchiveWhole(const BYTE* data, size_t size, size_t declared, Read read) {
  if (size != declared || size < 4 || size > 0x7FFFFFFF) return FALSE;
  std::vector<BYTE> copy(data, data + size);
  CMemFile file(copy.data(), UINT(copy.size()));
  CArchive ar(&file, CArchive::load, 4096);
  try {
    if (!read(ar)) return FALSE;
    BYTE extra;
    return ar.Read(&extra, 1) == 0;
  } catch (CException* e) {
    e->Delete();
    return FALSE;
  }
}

}  // namespace vx::frames
