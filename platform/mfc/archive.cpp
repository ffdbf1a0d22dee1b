/*
 * Turns numbers, texts and object graphs into a byte stream and back, through one buffer in front
 * of a CFile. The stream operators end in Write or Read, which move the buffer and throw when the
 * archive runs the other way or is closed. Classes and objects share one run of indexes, given out
 * in stream order, so a repeated item is stored as a short tag. Storing finds the index in a map
 * by address, loading finds the item in an array by index, and both sides must number in the same
 * order. Close ends the work and lets write errors reach the caller.
 */
#include "platform/mfc/archive.h"
#include "platform/mfc/read_line.h"

#include <cstring>

#include "platform/kernel/text.h"

namespace {
constexpr WORD kNullTag = 0;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
constexpr WORD kBigObjectTag = 0x7FFF;
constexpr DWORD kBigClassTag = 0x80000000;
// Every index stays below the class bit 0x80000000, so index and bit can share one DWORD.
constexpr DWORD kMaxMapCount = 0x3FFFFFFE;
constexpr size_t kReadChunk = 64 * 1024;  // long texts grow as their bytes arrive
}  // namespace

CArchive::CArchive(CFile* file, UINT mode, int buffer_size, void*)
    : m_pFile(file), m_nMode(mode), m_nBufSize(buffer_size > 0 ? size_t(buffer_size) : 4096) {
  // Slot 0 is null, so when loading the array's size equals m_nMapCount, which starts at 1, and
  // the next entry lands at its own index.
  m_loadArray.resize(1);
  if (IsStoring()) m_buffer.reserve(m_nBufSize);
}

CArchive::~CArchive() {
  if (m_closed) return;
  if (IsStoring() && !(m_nMode & bNoFlushOnDelete)) {
    try {
      Flush();
    } catch (CException* e) {
      e->Delete();  // a destructor must not throw; Close reports write errors
    }
  }
}

void CArchive::Fail(int cause) const {
  AfxThrowArchiveException(cause, m_pFile ? m_pFile->GetFilePath().GetString() : nullptr);
}

void CArchive::Flush() {
  if (IsStoring() && !m_buffer.empty() && m_pFile) {
    m_pFile->Write(m_buffer.data(), UINT(m_buffer.size()));
    // Reached only when the file took the bytes; if Write throws, they stay in the buffer.
    m_buffer.clear();
  }
}

// When loading, 4096 bytes read ahead with 100 used move the file back by 3996. A second call does
// nothing.
void CArchive::Close() {
  if (m_closed) return;
  if (IsStoring()) {
    Flush();
  } else if (m_pFile && m_nReadPos < m_buffer.size()) {
    // Give back what was read ahead, so the file stands right after the archive's last byte.
    LONGLONG unread = LONGLONG(m_buffer.size() - m_nReadPos);
    try {
      m_pFile->Seek(-unread, CFile::current);
    } catch (CException* e) {
      e->Delete();  // a stream that cannot seek back keeps its position
    }
  }
  m_buffer.clear();
  m_nReadPos = 0;
  m_closed = true;
}

// Buffered bytes are dropped unwritten, and the closed flag keeps the destructor from flushing.
void CArchive::Abort() {
  m_buffer.clear();
  m_closed = true;
}

CArchive& CArchive::Put(const void* data, UINT size) {
  Write(data, size);
  return *this;
}

CArchive& CArchive::Get(void* data, UINT size) {
  if (Read(data, size) != size) Fail(CArchiveException::endOfFile);
  return *this;
}

void CArchive::Write(const void* data, UINT count) {
  if (IsLoading()) Fail(CArchiveException::readOnly);
  if (m_closed) Fail(CArchiveException::genericException);
  const BYTE* bytes = static_cast<const BYTE*>(data);
  m_buffer.insert(m_buffer.end(), bytes, bytes + count);
  // The whole block is appended first, so a block larger than the buffer size goes to the file in
  // one piece.
  if (m_buffer.size() >= m_nBufSize) Flush();
}

// Returns fewer bytes than asked only when the file has no more to give; Get turns that into
// endOfFile.
UINT CArchive::Read(void* data, UINT count) {
  if (IsStoring()) Fail(CArchiveException::writeOnly);
  if (m_closed) Fail(CArchiveException::genericException);
  BYTE* out = static_cast<BYTE*>(data);
  UINT done = 0;
  while (done < count) {
    if (m_nReadPos >= m_buffer.size()) {
      m_buffer.resize(m_nBufSize);
      m_nReadPos = 0;
      UINT got = m_pFile ? m_pFile->Read(m_buffer.data(), UINT(m_nBufSize)) : 0;
      // Shrinking to what arrived keeps old bytes from being read as data; at the end of the file
      // the buffer is left empty.
      m_buffer.resize(got);
      if (got == 0) break;
    }
    size_t n = std::min<size_t>(count - done, m_buffer.size() - m_nReadPos);
    std::memcpy(out + done, m_buffer.data() + m_nReadPos, n);
    m_nReadPos += n;
    done += UINT(n);
  }
  return done;
}

BOOL CArchive::ReadString(CString& line) {
  return vx::mfc::ReadTextLine(line, [this](char& ch) { return Read(&ch, 1) == 1; });
}

LPTSTR CArchive::ReadString(LPTSTR buffer, UINT max) {
  if (!buffer || max == 0) return nullptr;
  UINT n = 0;
  char ch;
  // One place is kept for the closing zero. The rest of a longer line stays in the archive for the
  // next read.
  while (n + 1 < max && Read(&ch, 1) == 1) {
    if (ch == '\n') break;
    buffer[n++] = ch;
  }
  if (n && buffer[n - 1] == '\r') --n;
  buffer[n] = '\0';
  return buffer;
}

// Neither a length nor a closing zero is written, so the text must carry its own "\n" if it is to
// be read back as a line.
void CArchive::WriteString(LPCTSTR text) {
  if (text) Write(text, UINT(std::strlen(text)));
}

// ---- counts and texts --------------------------------------------------------------------------

DWORD_PTR CArchive::ReadCount() {
  WORD w;
  *this >> w;
  if (w != 0xFFFF) return w;
  DWORD d;
  *this >> d;
  if (d != 0xFFFFFFFF) return d;
  ULONGLONG q;
  *this >> q;
  return DWORD_PTR(q);
}

// 0xFFFF itself must take the long form, since that WORD is the escape: it becomes WORD 0xFFFF,
// DWORD 0x0000FFFF. A count of 0xFFFFFFFF or more goes one step further, to a ULONGLONG.
void CArchive::WriteCount(DWORD_PTR count) {
  if (count < 0xFFFF) {
    *this << WORD(count);
    return;
  }
  *this << WORD(0xFFFF);
  if (count < 0xFFFFFFFF) {
    *this << DWORD(count);
    return;
  }
  *this << DWORD(0xFFFFFFFF) << ULONGLONG(count);
}

UINT CArchive::ReadStringLength(bool* wide) {
  *wide = false;
  BYTE b;
  *this >> b;
  if (b < 0xFF) return b;
  WORD w;
  *this >> w;
  // This value marks UTF-16 text and is not a length; the real length starts afresh with a BYTE.
  if (w == 0xFFFE) {
    *wide = true;
    *this >> b;
    if (b < 0xFF) return b;
    *this >> w;
  }
  if (w < 0xFFFF) return w;
  DWORD d;
  *this >> d;
  if (d < 0xFFFFFFFF) return d;
  Fail(CArchiveException::badIndex);  // texts of 4 GB and more are not ours to hold
}

// A narrow text of 300 bytes starts FF 2C 01, a wide one of 5 units FF FE FF 05. Length 0xFFFE
// takes the DWORD form, because as a WORD it would read as the wide mark.
void CArchive::WriteStringLength(size_t length, bool wide) {
  if (wide) *this << BYTE(0xFF) << WORD(0xFFFE);
  if (length < 0xFF) {
    *this << BYTE(length);
  } else if (length < 0xFFFE) {
    *this << BYTE(0xFF) << WORD(length);
  } else {
    if (length >= 0xFFFFFFFF) Fail(CArchiveException::genericException);
    *this << BYTE(0xFF) << WORD(0xFFFF) << DWORD(length);
  }
}

CArchive& CArchive::operator<<(const CString& text) {
  WriteStringLength(size_t(text.GetLength()), false);
  Write(text.GetString(), UINT(text.GetLength()));
  return *this;
}

CArchive& CArchive::operator<<(const CStringW& text) {
  WriteStringLength(size_t(text.GetLength()), true);
  Write(text.GetString(), UINT(text.GetLength()) * 2);
  return *this;
}

namespace {
// Reads `count` units of `unit` bytes in chunks, so a damaged length cannot claim memory the
// stream does not hold.
template <class Ch>
std::basic_string<Ch> ReadUnits(CArchive& ar, size_t count) {
  std::basic_string<Ch> out;
  while (out.size() < count) {
    // The limit counts units, so a chunk of wide text is up to 128 KiB.
    size_t n = std::min(count - out.size(), kReadChunk);
    size_t at = out.size();
    out.resize(at + n);
    if (ar.Read(out.data() + at, UINT(n * sizeof(Ch))) != n * sizeof(Ch))
      AfxThrowArchiveException(CArchiveException::endOfFile);
  }
  return out;
}
}  // namespace

// The stream decides the form: wide text is converted to UTF-8 here, so either kind of stored text
// loads into either string type.
CArchive& CArchive::operator>>(CString& text) {
  bool wide;
  UINT length = ReadStringLength(&wide);
  if (wide)
    text = CString(vx::kernel::Utf16ToUtf8(ReadUnits<char16_t>(*this, length)));
  else
    text = CString(ReadUnits<char>(*this, length));
  return *this;
}

CArchive& CArchive::operator>>(CStringW& text) {
  bool wide;
  UINT length = ReadStringLength(&wide);
  if (wide)
    text = CStringW(ReadUnits<char16_t>(*this, length));
  else
    text = CStringW(vx::kernel::Utf8ToUtf16(ReadUnits<char>(*this, length)));
  return *this;
}

// ---- objects and classes -----------------------------------------------------------------------

void CArchive::StoreTag(DWORD index, bool is_class) {
  // Class 5 is written as 0x8005 and object 5 as 0x0005. Class 0x8000 no longer fits and becomes
  // WORD 0x7FFF, DWORD 0x80008000.
  if (index < kBigObjectTag) {
    *this << WORD(is_class ? (kClassTag | index) : index);
  } else {
    *this << kBigObjectTag << DWORD(is_class ? (kBigClassTag | index) : index);
  }
}

void CArchive::WriteClass(const CRuntimeClass* cls) {
  if (IsLoading()) Fail(CArchiveException::readOnly);
  if (!cls || cls->m_wSchema == 0xFFFF) Fail(CArchiveException::badClass);  // not serial
  auto found = m_storeMap.find(cls);
  if (found != m_storeMap.end()) {
    StoreTag(found->second, true);
    return;
  }
  *this << kNewClassTag;
  cls->Store(*this);
  if (m_nMapCount >= kMaxMapCount) Fail(CArchiveException::badIndex);
  // The index is taken once the class record is written, just before that of the object that
  // needed it; ReadClass adds its entry at the same point.
  m_storeMap[cls] = m_nMapCount++;
}

// The first object stored gives its class index 1 and itself 2; a second of that class writes tag
// 0x8001 and gets 3. Objects are known by address, so they must stay alive until storing ends, or
// a new one at the same address would pass for the old.
void CArchive::WriteObject(const CObject* object) {
  if (IsLoading()) Fail(CArchiveException::readOnly);
  if (!object) {
    *this << kNullTag;
    return;
  }
  auto found = m_storeMap.find(object);
  if (found != m_storeMap.end()) {
    StoreTag(found->second, false);
    return;
  }
  WriteClass(object->GetRuntimeClass());
  if (m_nMapCount >= kMaxMapCount) Fail(CArchiveException::badIndex);
  // Numbered before its data is written, so an object that points back to this one stores a tag
  // instead of recursing without end.
  m_storeMap[object] = m_nMapCount++;
  const_cast<CObject*>(object)->Serialize(*this);
}

// Calls must come at the same point in the stream when storing and loading, or the indexes after
// them no longer match. An object mapped here by a caller is not marked as made by the archive.
void CArchive::MapObject(const CObject* object) {
  if (m_nMapCount >= kMaxMapCount) Fail(CArchiveException::badIndex);
  if (IsStoring()) {
    if (object && !m_storeMap.count(object)) m_storeMap[object] = m_nMapCount++;
  } else {
    Loaded entry;
    entry.object = const_cast<CObject*>(object);
    m_loadArray.push_back(entry);
    ++m_nMapCount;
  }
}

// A null result means the tag names an object or null, not a class; tag_out then holds the index.
// Short tags are widened to the long form, so 0x8005 becomes 0x80000005 and one test serves both.
CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* requested, UINT* schema, DWORD* tag_out) {
  if (IsStoring()) Fail(CArchiveException::writeOnly);
  WORD tag;
  *this >> tag;
  DWORD tag32;
  if (tag == kBigObjectTag)
    *this >> tag32;
  else
    tag32 = (DWORD(tag & kClassTag) << 16) | (tag & ~kClassTag);
  if (tag_out) *tag_out = tag32;

  CRuntimeClass* cls = nullptr;
  UINT stored_schema = 0;
  // Must be tested before the class bit: 0xFFFF widens to 0x80007FFF and would otherwise be looked
  // up as class 0x7FFF.
  if (tag == kNewClassTag) {
    cls = CRuntimeClass::Load(*this, &stored_schema);
    if (!cls) Fail(CArchiveException::badClass);
    // A class whose schema differs loads only when it says it can read older schemas.
    if ((cls->m_wSchema & ~VERSIONABLE_SCHEMA) != stored_schema &&
        !(cls->m_wSchema & VERSIONABLE_SCHEMA))
      Fail(CArchiveException::badSchema);
    if (m_nMapCount >= kMaxMapCount) Fail(CArchiveException::badIndex);
    Loaded entry;
    entry.cls = cls;
    entry.schema = stored_schema;
    m_loadArray.push_back(entry);
    ++m_nMapCount;
  } else if (tag32 & kBigClassTag) {
    DWORD index = tag32 & ~kBigClassTag;
    // An index within range may still belong to an object, whose entry has no class.
    if (index == 0 || index >= m_loadArray.size() || !m_loadArray[index].cls)
      Fail(CArchiveException::badIndex);
    cls = const_cast<CRuntimeClass*>(m_loadArray[index].cls);
    stored_schema = m_loadArray[index].schema;
  } else {
    return nullptr;  // an object reference (or null); the caller reads it from tag_out
  }
  // Only a serial class is read: any other class could be made by name but has no encoding.
  if (cls->m_wSchema == 0xFFFF) Fail(CArchiveException::badClass);
  if (requested && !cls->IsDerivedFrom(requested)) Fail(CArchiveException::badClass);
  if (schema) *schema = stored_schema;
  return cls;
}

void CArchive::SerializeClass(const CRuntimeClass* cls) {
  if (IsStoring())
    WriteClass(cls);
  else
    ReadClass(cls);
}

UINT CArchive::GetObjectSchema() {
  UINT schema = m_nObjectSchema;
  m_nObjectSchema = UINT(-1);
  return schema;
}

CObject* CArchive::ReadObject(const CRuntimeClass* requested) {
  UINT schema = 0;
  DWORD tag = 0;
  CRuntimeClass* cls = ReadClass(requested, &schema, &tag);
  if (!cls) {
    if (tag == kNullTag) return nullptr;
    if (tag >= m_loadArray.size() || !m_loadArray[tag].object) Fail(CArchiveException::badIndex);
    CObject* seen = m_loadArray[tag].object;
    // ReadClass returned before its own class check, so a reference is checked here against the
    // object itself.
    if (requested && !seen->IsKindOf(requested)) Fail(CArchiveException::badClass);
    return seen;
  }
  CObject* object = cls->CreateObject();
  if (!object) AfxThrowMemoryException();
  if (m_nMapCount >= kMaxMapCount) {
    // The object is not in the array yet, so nothing else could free it.
    delete object;
    Fail(CArchiveException::badIndex);
  }
  // Listed before its data loads, so objects inside may refer back to it.
  MapObject(object);
  // Kept as an index, not a reference: objects read inside Serialize grow the array and may move
  // its entries.
  size_t entry = m_loadArray.size() - 1;
  m_loadArray[entry].made = true;
  // Objects nested in this one set their own schema; the outer value is put back after each, on
  // failure too.
  UINT saved = m_nObjectSchema;
  m_nObjectSchema = schema;
  try {
    object->Serialize(*this);
  } catch (...) {
    // Nobody holds the half-loaded object yet: free it (with what it already owns).
    m_loadArray[entry].object = nullptr;
    m_nObjectSchema = saved;
    delete object;
    throw;
  }
  m_nObjectSchema = saved;
  return object;
}

// Entries from the mark on are searched. Classes, objects mapped by a caller and objects whose
// load failed are left out.
std::vector<CObject*> CArchive::GetObjectsMadeSince(size_t mark) const {
  std::vector<CObject*> made;
  for (size_t i = mark; i < m_loadArray.size(); ++i)
    if (m_loadArray[i].made && m_loadArray[i].object) made.push_back(m_loadArray[i].object);
  return made;
}

// ---- collection elements -----------------------------------------------------------------------

void SerializeElements(CArchive& ar, CString* elements, DWORD_PTR count) {
  // Each text goes through its own operator, since the raw bytes of a CString object are not its
  // characters.
  for (DWORD_PTR i = 0; i < count; ++i) {
    if (ar.IsStoring())
      ar << elements[i];
    else
      ar >> elements[i];
  }
}

// Loading overwrites each pointer without freeing what it held. An object stored twice comes back
// as the same pointer twice, so an owner must not delete it for each element.
void SerializeElements(CArchive& ar, CObject** elements, DWORD_PTR count) {
  for (DWORD_PTR i = 0; i < count; ++i) {
    if (ar.IsStoring())
      ar << elements[i];
    else
      ar >> elements[i];
  }
}
