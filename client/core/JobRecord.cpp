/*
 * Reads, writes, allocates and frees fax records kept in global memory blocks. A text is found
 * through an offset stored in the record, or outside the block when that offset is the
 * out-of-block mark. Texts set here go outside, so a record must be released through
 * FreeFaxRecord.
 */
#include "client/core/JobRecord.h"

#include <cstring>

#include "shared/RecordTexts.h"

namespace {

size_t BlockSize(LPCVOID record) {
  HGLOBAL handle = GlobalHandle(record);
  // A pointer GlobalHandle does not know is taken to have the standard record size.
  return handle ? GlobalSize(handle) : vx::shared::kFaxRecordAllocSize;
}

}  // namespace

CString RecordText(LPCVOID record, FaxText which) {
  if (!record) return CString();
  const auto* block = static_cast<const uint8_t*>(record);
  const uint32_t offset = vx::shared::LoadLE<uint32_t>(block + vx::shared::FaxTextPointerOffset(which));
  if (offset == vx::shared::kOutOfBlockText) {
    std::optional<std::string> text = vx::shared::OutOfBlockText(block, which);
    return text ? CString(text->c_str()) : CString();
  }
  const size_t size = BlockSize(record);
  if (offset < vx::shared::kFaxRecordFixedSize || offset >= size) return CString();
  // The terminator must lie inside the block, or building the string would read past its end.
  const void* end = std::memchr(block + offset, '\0', size - offset);
  if (!end) return CString();
  return CString(reinterpret_cast<const char*>(block + offset));
}

void SetRecordText(LPVOID record, FaxText which, const CString& text) {
  vx::shared::SetOutOfBlockText(static_cast<uint8_t*>(record), which, text.GetString());
}

CString RecordChars(LPCVOID record, vx::shared::CharField field) {
  const char* start = static_cast<const char*>(record) + field.offset;
  // A value that fills the field has no terminator, so the width caps the length.
  return CString(start, static_cast<int>(strnlen(start, field.width)));
}

LPVOID AllocFaxRecord() {
  HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, vx::shared::kFaxRecordAllocSize);
  return handle ? GlobalLock(handle) : nullptr;
}

void FreeFaxRecord(LPVOID record) {
  if (!record) return;
  // Must precede GlobalFree, since the texts are looked up through the record.
  vx::shared::FreeOutOfBlockTexts(static_cast<const uint8_t*>(record));
  if (HGLOBAL handle = GlobalHandle(record)) {
    GlobalUnlock(handle);
    GlobalFree(handle);
  }
}
