// CArchive: a buffered binary stream over a CFile in the framework's encoding, so archives written
// by programs built on the original framework load here and the other way round.
//
// Encoding (little-endian):
//   numbers      BYTE/WORD/DWORD/ULONGLONG as they are; float and double in IEEE form
//   counts       WORD; a count of 0xFFFF or more is WORD 0xFFFF then DWORD
//   narrow text  length BYTE; 0xFF escapes to WORD; 0xFFFF escapes to DWORD; then the bytes.
//                Wide text writes BYTE 0xFF, WORD 0xFFFE, then the length (same escapes) in
//                characters and the UTF-16 units.
//   objects      WORD 0 for null; a class seen first: WORD 0xFFFF, WORD schema, WORD name
//                length, the name, then the object's data; a class seen before: WORD
//                0x8000|class index; an object seen before: WORD object index. Indexes count
//                classes and objects together from 1 in the order they appear. An index of
//                0x7FFF or more is WORD 0x7FFF then DWORD (0x80000000 marks a class).
// Every read is checked: running out of data throws CArchiveException::endOfFile; a bad tag,
// index, unknown class or unexpected class throws badIndex/badClass; a schema the class does not
// know throws badSchema.
#pragma once

#include <map>
#include <vector>

#include "platform/mfc/cstring.h"
#include "platform/mfc/exceptions.h"
#include "platform/mfc/file.h"
#include "platform/mfc/object.h"

class CDocument;

class CArchive {
 public:
  enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

  CArchive(CFile* file, UINT mode, int buffer_size = 4096, void* buffer = nullptr);
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  BOOL IsLoading() const { return (m_nMode & load) != 0; }
  BOOL IsStoring() const { return (m_nMode & load) == 0; }
  BOOL IsBufferEmpty() const { return m_nReadPos >= m_buffer.size(); }
  CFile* GetFile() const { return m_pFile; }
  // Writes what is buffered (storing) and ends the archive; the file stays open.
  void Close();
  void Abort();
  void Flush();

  UINT Read(void* buffer, UINT count);
  void Write(const void* buffer, UINT count);
  // A text line (ending at "\n", which is not kept; "\r" before it is dropped); FALSE at the end.
  BOOL ReadString(CString& line);
  LPTSTR ReadString(LPTSTR buffer, UINT max);
  void WriteString(LPCTSTR text);

  CArchive& operator<<(BYTE v) { return Put(&v, 1); }
  CArchive& operator<<(char v) { return Put(&v, 1); }
  CArchive& operator<<(bool v) { BYTE b = v; return Put(&b, 1); }
  CArchive& operator<<(WORD v) { return Put(&v, 2); }
  CArchive& operator<<(short v) { return Put(&v, 2); }
  CArchive& operator<<(DWORD v) { return Put(&v, 4); }
  CArchive& operator<<(int v) { return Put(&v, 4); }  // also LONG
  CArchive& operator<<(ULONGLONG v) { return Put(&v, 8); }
  CArchive& operator<<(LONGLONG v) { return Put(&v, 8); }
  CArchive& operator<<(float v) { return Put(&v, 4); }
  CArchive& operator<<(double v) { return Put(&v, 8); }
  CArchive& operator<<(const CString& text);
  CArchive& operator<<(const CStringW& text);
  CArchive& operator<<(const CObject* object) { WriteObject(object); return *this; }

  CArchive& operator>>(BYTE& v) { return Get(&v, 1); }
  CArchive& operator>>(char& v) { return Get(&v, 1); }
  CArchive& operator>>(bool& v) { BYTE b = 0; Get(&b, 1); v = b != 0; return *this; }
  CArchive& operator>>(WORD& v) { return Get(&v, 2); }
  CArchive& operator>>(short& v) { return Get(&v, 2); }
  CArchive& operator>>(DWORD& v) { return Get(&v, 4); }
  CArchive& operator>>(int& v) { return Get(&v, 4); }
  CArchive& operator>>(ULONGLONG& v) { return Get(&v, 8); }
  CArchive& operator>>(LONGLONG& v) { return Get(&v, 8); }
  CArchive& operator>>(float& v) { return Get(&v, 4); }
  CArchive& operator>>(double& v) { return Get(&v, 8); }
  CArchive& operator>>(CString& text);
  CArchive& operator>>(CStringW& text);
  CArchive& operator>>(CObject*& object) { object = ReadObject(nullptr); return *this; }

  // Objects with their class records. ReadObject(cls) checks the loaded object is a `cls`
  // (any class when nullptr); the caller owns a new object.
  void WriteObject(const CObject* object);
  CObject* ReadObject(const CRuntimeClass* cls);
  void WriteClass(const CRuntimeClass* cls);
  CRuntimeClass* ReadClass(const CRuntimeClass* cls = nullptr, UINT* schema = nullptr,
                           DWORD* tag = nullptr);
  void SerializeClass(const CRuntimeClass* cls);
  // The stored schema of the object being loaded, once (then (UINT)-1).
  UINT GetObjectSchema();
  void SetObjectSchema(UINT schema) { m_nObjectSchema = schema; }
  // Records an object as stored or loaded without writing it, so later references point to it.
  void MapObject(const CObject* object);

  DWORD_PTR ReadCount();
  void WriteCount(DWORD_PTR count);

  // Loading: a mark of how far the archive has read, and the objects it made since a mark that
  // are still alive (a failed object's own read frees it), in the order made. A reader that gives
  // the objects it takes owners frees the rest when a damaged block stops it half way.
  size_t GetLoadMark() const { return m_loadArray.size(); }
  std::vector<CObject*> GetObjectsMadeSince(size_t mark) const;

  CDocument* m_pDocument = nullptr;
  BOOL m_bForceFlat = FALSE;

 private:
  CArchive& Put(const void* data, UINT size);
  CArchive& Get(void* data, UINT size);
  UINT ReadStringLength(bool* wide);
  void WriteStringLength(size_t length, bool wide);
  void StoreTag(DWORD index, bool is_class);
  [[noreturn]] void Fail(int cause) const;

  CFile* m_pFile;
  UINT m_nMode;
  size_t m_nBufSize;
  std::vector<BYTE> m_buffer;  // storing: bytes not yet written; loading: bytes read ahead
  size_t m_nReadPos = 0;
  bool m_closed = false;
  UINT m_nObjectSchema = UINT(-1);

  // Storing: index of each object and class written. Loading: what each index names.
  std::map<const void*, DWORD> m_storeMap;
  struct Loaded {
    const CRuntimeClass* cls = nullptr;  // set for a class entry
    UINT schema = 0;
    CObject* object = nullptr;  // set for an object entry
    bool made = false;          // the archive made the object (not MapObject's caller)
  };
  std::vector<Loaded> m_loadArray;  // [0] stands for null
  DWORD m_nMapCount = 1;
};

// Collection elements in archives: raw bytes by default, counted texts and objects for their types.
template <class T>
void SerializeElements(CArchive& ar, T* elements, DWORD_PTR count) {
  if (ar.IsStoring()) {
    ar.Write(elements, UINT(count * sizeof(T)));
  } else if (ar.Read(elements, UINT(count * sizeof(T))) != count * sizeof(T)) {
    AfxThrowArchiveException(CArchiveException::endOfFile);
  }
}
void SerializeElements(CArchive& ar, CString* elements, DWORD_PTR count);
void SerializeElements(CArchive& ar, CObject** elements, DWORD_PTR count);
