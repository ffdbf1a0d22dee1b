// Reading and changing a fax job record held in a global block: the records the server link hands
// out (packed, texts inside the block) and the records the client builds (texts set through
// SetRecordText, kept outside the block until the client library packs them).
#pragma once

#include "platform/kernel/kernel.h"
#include "platform/mfc/cstring.h"
#include "shared/ByteOrder.h"
#include "shared/FaxSendRecord.h"

namespace fsr = vx::shared::fsr;
using vx::shared::FaxText;

template <class T>
T RecordGet(LPCVOID record, vx::shared::RecordField<T> field) {
  return vx::shared::LoadLE<T>(static_cast<const uint8_t*>(record) + field.offset);
}
template <class T>
void RecordSet(LPVOID record, vx::shared::RecordField<T> field, std::type_identity_t<T> value) {
  vx::shared::StoreLE(static_cast<uint8_t*>(record) + field.offset, value);
}

// A text of the record; empty when it cannot be read within the block.
CString RecordText(LPCVOID record, FaxText which);
void SetRecordText(LPVOID record, FaxText which, const CString& text);
// A fixed-width character field (RemoteID, ...).
CString RecordChars(LPCVOID record, vx::shared::CharField field);

// A new zero-filled 214-byte record block, and its release (texts set on it included).
LPVOID AllocFaxRecord();
void FreeFaxRecord(LPVOID record);
