// The three calls of the fax client library that the server links, on records held in locked
// movable global blocks. Each bounds its work by the block's real size (GlobalSize); a pointer that
// is not the start of a global block, or a record that does not fit its block, is refused with the
// last error ERROR_INVALID_DATA and nothing changed.
#pragma once

#include "platform/kernel/types.h"

// Fills a zero-filled block of at least 214 bytes as a new record: magic "TLVX", version 1, its
// size, and every text pointed at one shared empty string inside the block. The application
// handle is not used.
void WINAPI _FaxInitSendStruct(HANDLE app, LPVOID record);

// A new locked movable block holding a packed copy of the record (texts in string-area order,
// pointers re-based, size computed from the texts), or NULL. The argument is unchanged. The caller
// frees the copy with GlobalUnlock and GlobalFree of its handle.
LPVOID WINAPI _FaxCopy(LPVOID record);

// Re-points the 13 text pointers at the successive texts of the record's own string area from
// offset 212. For packed records only (see FaxResetInternalPointers in FaxSendRecord.h).
void WINAPI _FaxResetInternalPointers(LPVOID record);
