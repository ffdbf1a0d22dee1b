// Embedded objects of documents: the OLE start-up calls, a lock-bytes object over a global memory
// block, a storage opened on it, and an object loaded from that storage and drawn.
//
// No object server runs here: an object is drawn from the presentation its storage keeps cached
// (the "\2OlePres000" stream) when that is a device-independent bitmap (CF_DIB). An object
// without one cannot be loaded (REGDB_E_CLASSNOTREG, as when its server is not installed).
#pragma once

#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/ole/unknown.h"

#ifndef REGDB_E_CLASSNOTREG
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)
#endif
#define STG_E_FILENOTFOUND ((HRESULT)0x80030002L)
#define STG_E_INVALIDHEADER ((HRESULT)0x800300FBL)
#define DV_E_DVASPECT ((HRESULT)0x8004006BL)
#define OLE_E_NOTRUNNING ((HRESULT)0x80040005L)
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0L)
#define STGM_READ 0x00000000L
#define STGM_SHARE_DENY_WRITE 0x00000020L
#define STGM_SHARE_EXCLUSIVE 0x00000010L
#define STGM_TRANSACTED 0x00010000L
#define STGM_PRIORITY 0x00040000L
#define DVASPECT_CONTENT 1
#define CF_DIB 8

inline constexpr IID IID_ILockBytes = {0x0000000A, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IStorage = {0x0000000B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Bytes at offsets of something that holds them (here: a global memory block).
struct ILockBytes : IUnknown {
  virtual HRESULT ReadAt(ULONGLONG offset, void* buffer, ULONG count, ULONG* read) = 0;
  virtual HRESULT GetSize(ULONGLONG* size) = 0;
};

// A compound file's root storage, read side.
struct IStorage : IUnknown {
  // The bytes of the named stream of the root; STG_E_FILENOTFOUND when there is none.
  virtual HRESULT ReadStreamBytes(const char* name, std::vector<BYTE>* bytes) = 0;
};

// Counted: OleUninitialize undoes one OleInitialize.
HRESULT OleInitialize(LPVOID reserved);
void OleUninitialize();

// A lock-bytes object over `global` (a movable block); with `delete_on_release` the block is freed
// with the object.
HRESULT CreateILockBytesOnHGlobal(HGLOBAL global, BOOL delete_on_release, ILockBytes** out);
// The storage held in the bytes; STG_E_INVALIDHEADER when they are not a compound file. Only
// reading is offered.
HRESULT StgOpenStorageOnILockBytes(ILockBytes* bytes, IStorage* priority, DWORD mode, void* exclude, DWORD reserved,
                                   IStorage** out);
// The object kept in `storage`, asked for as `iid` (IID_IUnknown); the client site is not used.
HRESULT OleLoad(IStorage* storage, REFIID iid, void* client_site, void** out);
// Draws an object from OleLoad into `bounds` of `dc`; only the content aspect exists.
HRESULT OleDraw(IUnknown* object, DWORD aspect, HDC dc, LPCRECT bounds);
