// The bytes an object's Serialize stores in an archive: what a file of that object holds (tests,
// tools and fuzzing compare and replay them).
#pragma once

#include <vector>

#include "platform/mfc/archive.h"
#include "platform/mfc/file.h"
#include "platform/mfc/object.h"

inline std::vector<BYTE> StoredBytes(CObject& object) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    object.Serialize(ar);
    ar.Close();
  }
  std::vector<BYTE> bytes(size_t(file.GetLength()));
  file.SeekToBegin();
  file.Read(bytes.data(), UINT(bytes.size()));
  return bytes;
}
