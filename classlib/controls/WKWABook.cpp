/*
 * Copies address-book data out of library buffers into objects with plain C++ ownership, and
 * writes changes back. Values fetched by a mail user are deep-copied and the library's buffer is
 * returned at once through the IWABObject, so the copies do not depend on it. A book has to be
 * opened before entries can be reached through it. Mail users hold their own references, but the
 * book's destructor gives up the library that implements those objects, so delete mail users and
 * release containers first. Book and mail user each keep their own last error code.
 */
#include "classlib/controls/WKWABook.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/registry/registry.h"

// ---- property values --------------------------------------------------------------------------

namespace {

// Multi-valued properties keep a count and an array where a binary keeps its size and bytes.
size_t ElementSize(ULONG type) {
  // Zero means the value is not a known array. CopyValue and FreeValue both rely on this answer,
  // so a new array type belongs here, and in both of them too if its elements own memory.
  switch (type) {
    case 0x1002: return sizeof(int16_t);
    case 0x1003: case 0x1004: return 4;
    case 0x1005: case 0x1006: case 0x1007: case 0x1014: case 0x1040: return 8;
    case 0x1048: return sizeof(GUID);
    case 0x101E: return sizeof(char*);
    case 0x101F: return sizeof(char16_t*);
    case 0x1102: return sizeof(SBinary);
    default: return 0;
  }
}

// Allocated with new[] to match the delete[] in FreeValue; a null string stays null.
char* CopyString8(const char* s) {
  if (!s) return nullptr;
  size_t n = std::strlen(s) + 1;
  auto* copy = new char[n];
  std::memcpy(copy, s, n);
  return copy;
}

char16_t* CopyString16(const char16_t* s) {
  if (!s) return nullptr;
  size_t n = 0;
  while (s[n]) ++n;
  auto* copy = new char16_t[n + 1];
  std::memcpy(copy, s, (n + 1) * sizeof(char16_t));
  return copy;
}

// A null pointer or a zero size becomes an empty pair, so the size never promises bytes that are
// not there.
SBinary CopyBinary(const SBinary& b) {
  SBinary copy{b.cb, nullptr};
  if (b.lpb && b.cb) {
    copy.lpb = new BYTE[b.cb];
    std::memcpy(copy.lpb, b.lpb, b.cb);
  } else {
    copy.cb = 0;
  }
  return copy;
}

}  // namespace

void WabPropValue::CopyValue(SPropValue& target, const SPropValue& source) {
  // Until a case below replaces them, the target shares the source's pointers; a type that owns
  // memory but has no case would be freed twice.
  target = source;  // the tag and, for plain values, the value itself
  const ULONG type = PROP_TYPE(source.ulPropTag);
  switch (type) {
    case PT_STRING8: target.Value.lpszA = CopyString8(source.Value.lpszA); return;
    case PT_UNICODE: target.Value.lpszW = CopyString16(source.Value.lpszW); return;
    case 0x0048:
      target.Value.lpguid = source.Value.lpguid ? new GUID(*source.Value.lpguid) : nullptr;
      return;
    case PT_BINARY: target.Value.bin = CopyBinary(source.Value.bin); return;
    default: break;
  }
  const size_t size = ElementSize(type);
  if (!size) return;  // a value held in the record itself
  // Array values are read through the binary member, as a count and a pointer. Three elements of
  // type 0x1003 make 3 * 4 = 12 bytes.
  const ULONG count = source.Value.bin.lpb ? source.Value.bin.cb : 0;
  target.Value.bin = {count, nullptr};
  if (!count) return;
  auto* array = new BYTE[count * size];
  // This copies the elements as they are; for strings and binaries the loops below then swap each
  // borrowed pointer for a copy of its own.
  std::memcpy(array, source.Value.bin.lpb, count * size);
  if (type == 0x101E) {
    auto** s = reinterpret_cast<char**>(array);
    for (ULONG i = 0; i < count; ++i) s[i] = CopyString8(s[i]);
  } else if (type == 0x101F) {
    auto** s = reinterpret_cast<char16_t**>(array);
    for (ULONG i = 0; i < count; ++i) s[i] = CopyString16(s[i]);
  } else if (type == 0x1102) {
    auto* b = reinterpret_cast<SBinary*>(array);
    for (ULONG i = 0; i < count; ++i) b[i] = CopyBinary(b[i]);
  }
  target.Value.bin.lpb = array;
}

// Mirrors CopyValue case by case and may only be given values made by it, because memory from the
// library has a different allocator.
void WabPropValue::FreeValue(SPropValue& value) {
  const ULONG type = PROP_TYPE(value.ulPropTag);
  switch (type) {
    case PT_STRING8: delete[] value.Value.lpszA; break;
    case PT_UNICODE: delete[] value.Value.lpszW; break;
    case 0x0048: delete value.Value.lpguid; break;
    case PT_BINARY: delete[] value.Value.bin.lpb; break;
    default:
      if (ElementSize(type) && value.Value.bin.lpb) {
        const ULONG count = value.Value.bin.cb;
        if (type == 0x101E) {
          auto** s = reinterpret_cast<char**>(value.Value.bin.lpb);
          for (ULONG i = 0; i < count; ++i) delete[] s[i];
        } else if (type == 0x101F) {
          auto** s = reinterpret_cast<char16_t**>(value.Value.bin.lpb);
          for (ULONG i = 0; i < count; ++i) delete[] s[i];
        } else if (type == 0x1102) {
          auto* b = reinterpret_cast<SBinary*>(value.Value.bin.lpb);
          for (ULONG i = 0; i < count; ++i) delete[] b[i].lpb;
        }
        // Freed as bytes because CopyValue allocated the array as bytes, after the elements' own
        // memory is gone.
        delete[] value.Value.bin.lpb;
      }
      break;
  }
  // With the tag cleared, a second call finds nothing to free.
  std::memset(&value, 0, sizeof value);
}

WabPropValue::WabPropValue() { std::memset(&m_value, 0, sizeof m_value); }

WabPropValue::WabPropValue(const SPropValue& source) { CopyValue(m_value, source); }

WabPropValue::WabPropValue(const WabPropValue& other) : m_strText(other.m_strText) { CopyValue(m_value, other.m_value); }

WabPropValue& WabPropValue::operator=(const WabPropValue& other) {
  if (this == &other) return *this;
  SPropValue copy;
  // The new value is complete before the old one is freed, so an allocation that throws leaves
  // this object as it was.
  CopyValue(copy, other.m_value);
  FreeValue(m_value);
  m_value = copy;
  m_strText = other.m_strText;
  return *this;
}

WabPropValue::~WabPropValue() { FreeValue(m_value); }

// Rebuilds the cached text on each call; the reference returned changes with the next call or
// assignment.
const CString& WabPropValue::GetText() {
  m_strText.Empty();
  if (PROP_TYPE(m_value.ulPropTag) == PT_STRING8 && m_value.Value.lpszA) {
    m_strText = m_value.Value.lpszA;
  } else if (PROP_TYPE(m_value.ulPropTag) == PT_UNICODE && m_value.Value.lpszW) {
    std::u16string wide(m_value.Value.lpszW);
    std::string narrow;
    // Each 16-bit unit outside ASCII becomes one question mark, so a character stored as a
    // surrogate pair gives two.
    for (char16_t c : wide) narrow += c < 0x80 ? static_cast<char>(c) : '?';
    m_strText = narrow.c_str();
  }
  return m_strText;
}

// ---- one entry --------------------------------------------------------------------------------

CWKMailUser::CWKMailUser(IWABObject* pWABObject, IMailUser* pMailUser)
    : m_pMailUser(pMailUser), m_pWABObject(pWABObject) {
  if (m_pWABObject) m_pWABObject->AddRef();
  if (m_pMailUser) m_pMailUser->AddRef();
}

CWKMailUser::~CWKMailUser() {
  // The entry id came from the library's allocator, so it must be returned before the last use of
  // the WAB object below.
  if (m_pEntryID && m_pWABObject) m_pWABObject->FreeBuffer(m_pEntryID);
  delete[] reinterpret_cast<BYTE*>(m_pProblems);
  if (m_pMailUser) m_pMailUser->Release();
  if (m_pWABObject) m_pWABObject->Release();
}

// Success leaves the earlier code in place. A result of 0x8004010F is kept as 0x010F.
BOOL CWKMailUser::Failed(HRESULT hr) {
  if (!FAILED(hr)) return FALSE;
  m_wLastError = static_cast<WORD>(hr & 0xFFFF);
  return TRUE;
}

WabPropValue* CWKMailUser::GetProps(const SPropTagArray* pTags, ULONG* pCount) {
  if (pCount) *pCount = 0;
  if (!m_pMailUser) return nullptr;
  ULONG count = 0;
  LPSPropValue values = nullptr;
  HRESULT hr = m_pMailUser->GetProps(const_cast<SPropTagArray*>(pTags), 0, &count, &values);
  if (Failed(hr)) {
    // A failed call may still have handed over a buffer.
    if (values && m_pWABObject) m_pWABObject->FreeBuffer(values);
    return nullptr;
  }
  // At least one element is allocated, so an answer with no values still differs from the NULL
  // that means failure.
  auto* copies = new WabPropValue[count ? count : 1];
  for (ULONG i = 0; i < count && values; ++i) copies[i] = WabPropValue(values[i]);
  if (values && m_pWABObject) m_pWABObject->FreeBuffer(values);
  if (pCount) *pCount = count;
  return copies;
}

// Replaces the problems of the previous call whatever the result, so GetLastProblems speaks of the
// latest write that reached the library. The error code is reset to 0 only after a successful
// save.
BOOL CWKMailUser::SetProps(ULONG count, const SPropValue* pValues) {
  if (!m_pMailUser) return FALSE;
  SPropProblemArray* problems = nullptr;
  HRESULT hr = m_pMailUser->SetProps(count, const_cast<LPSPropValue>(pValues), &problems);
  delete[] reinterpret_cast<BYTE*>(m_pProblems);
  m_pProblems = nullptr;
  if (problems) {
    // The structure ends in an array of variable length, so its size is the offset of that array
    // plus one element per problem.
    const size_t size = offsetof(SPropProblemArray, aProblem) + problems->cProblem * sizeof(SPropProblem);
    auto* copy = new BYTE[std::max(size, sizeof(SPropProblemArray))];
    std::memcpy(copy, problems, size);
    m_pProblems = reinterpret_cast<SPropProblemArray*>(copy);
    if (m_pWABObject) m_pWABObject->FreeBuffer(problems);
  }
  if (Failed(hr)) return FALSE;
  // The call can succeed as a whole while single properties are refused. The first refusal
  // supplies the error code, and nothing is saved.
  if (m_pProblems && m_pProblems->cProblem) {
    m_wLastError = static_cast<WORD>(m_pProblems->aProblem[0].scode & 0xFFFF);
    return FALSE;
  }
  if (Failed(m_pMailUser->SaveChanges(KEEP_OPEN_READWRITE))) return FALSE;
  m_wLastError = 0;
  return TRUE;
}

// Fetches the id once and keeps it; the pointer belongs to this object and must not be freed by
// the caller. After a failure nothing is cached, so the next call tries again.
LPENTRYID CWKMailUser::GetEntryID(ULONG* pSize) {
  if (!m_pEntryID) {
    SPropTagArray tags{1, {PR_ENTRYID}};
    ULONG count = 0;
    WabPropValue* values = GetProps(&tags, &count);
    // A property that cannot be read comes back with an error type in its tag, so comparing the
    // whole tag rejects it.
    if (values && count == 1 && values[0].GetTag() == PR_ENTRYID && m_pWABObject) {
      const SBinary& bin = values[0].GetValue().Value.bin;
      void* buffer = nullptr;
      if (!Failed(m_pWABObject->AllocateBuffer(bin.cb ? bin.cb : 1, &buffer))) {
        std::memcpy(buffer, bin.lpb, bin.cb);
        m_pEntryID = static_cast<LPENTRYID>(buffer);
        m_cbEntryID = bin.cb;
      }
    }
    delete[] values;
  }
  if (pSize) *pSize = m_cbEntryID;
  return m_pEntryID;
}

CString CWKMailUser::GetText(ULONG tag) {
  SPropTagArray tags{1, {tag}};
  ULONG count = 0;
  WabPropValue* values = GetProps(&tags, &count);
  CString text;
  // A missing property has no string type and gives "", the same answer as a failed read.
  if (values && count == 1) text = values[0].GetText();
  delete[] values;
  return text;
}

BOOL CWKMailUser::SetText(ULONG tag, LPCTSTR text) {
  SPropValue value = {};
  value.ulPropTag = tag;
  // The text goes in as 8-bit characters, so the tag must be of the 8-bit string type. Null is
  // written as an empty string.
  value.Value.lpszA = const_cast<LPSTR>(text ? text : "");
  return SetProps(1, &value);
}

// ---- the book ---------------------------------------------------------------------------------

CWKWABook::CWKWABook(LPCTSTR lpszFileName, HWND hWndOwner)
    : m_strFileName(lpszFileName ? lpszFileName : ""), m_hWndOwner(hWndOwner) {}

CWKWABook::~CWKWABook() {
  // Both interfaces are released before the library is unloaded, since their code lives in it.
  if (m_pAddrBook) m_pAddrBook->Release();
  if (m_pWABObject) m_pWABObject->Release();
  if (m_hLibrary) ::FreeLibrary(m_hLibrary);
}

BOOL CWKWABook::Failed(HRESULT hr) {
  if (!FAILED(hr)) return FALSE;
  m_wLastError = static_cast<WORD>(hr & 0xFFFF);
  return TRUE;
}

CString CWKWABook::LibraryPath() {
  char path[260] = {};
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\WAB\\DLLPath", 0, KEY_READ, &key) == ERROR_SUCCESS) {
    // One byte is held back in the zeroed buffer, because a registry string need not end in a
    // terminator.
    DWORD size = sizeof path - 1;
    DWORD type = 0;
    LONG rc = ::RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(path), &size);
    ::RegCloseKey(key);
    if (rc == ERROR_SUCCESS && path[0]) return path;
  }
  UINT n = ::GetSystemDirectoryA(path, sizeof path);
  // A length of at least the buffer size means the path did not fit.
  if (n == 0 || n >= sizeof path) return "";
  CString dir(path);
  if (dir.Right(1) != "\\") dir += "\\";
  return dir + "wab32.dll";
}

// Only a failure of the library's open function sets the error code; the earlier returns leave it
// unchanged.
BOOL CWKWABook::Open() {
  if (m_hLibrary) return FALSE;
  CString path = LibraryPath();
  if (path.IsEmpty()) return FALSE;
  m_hLibrary = ::LoadLibraryA(path);
  if (!m_hLibrary) return FALSE;
  m_pfnWABOpen = reinterpret_cast<LPWABOPEN>(::GetProcAddress(m_hLibrary, WAB_OPEN_NAME));
  if (!m_pfnWABOpen) return FALSE;
  WAB_PARAM param = {WAB_PARAM_SIZE, m_hWndOwner,
                     m_strFileName.IsEmpty() ? nullptr : const_cast<LPSTR>(m_strFileName.GetString()), 0};
  return !Failed(m_pfnWABOpen(&m_pAddrBook, &m_pWABObject, &param, 0));
}

CWKMailUser* CWKWABook::OpenEntry(ULONG cbEntryID, LPENTRYID pEntryID, ULONG flags) {
  if (!m_pAddrBook) return nullptr;
  ULONG type = 0;
  IUnknown* object = nullptr;
  if (Failed(m_pAddrBook->OpenEntry(cbEntryID, pEntryID, nullptr, flags, &type, &object))) return nullptr;
  IMailUser* user = nullptr;
  // Entries that do not offer the mail user interface are turned away here, with the error kept.
  HRESULT hr = object->QueryInterface(IID_IMailUser, reinterpret_cast<void**>(&user));
  object->Release();
  if (Failed(hr) || !user) return nullptr;
  auto* wrapped = new CWKMailUser(m_pWABObject, user);
  // The wrapper has added its own reference, so the one from the query is given up.
  user->Release();
  return wrapped;
}

IABContainer* CWKWABook::OpenPAB(ULONG flags) {
  if (!m_pAddrBook) return nullptr;
  ULONG cb = 0;
  LPENTRYID id = nullptr;
  if (Failed(m_pAddrBook->GetPAB(&cb, &id))) return nullptr;
  ULONG type = 0;
  IUnknown* object = nullptr;
  HRESULT hr = m_pAddrBook->OpenEntry(cb, id, nullptr, flags, &type, &object);
  // Freed before the result is tested, so that success and failure both return it.
  if (id) m_pWABObject->FreeBuffer(id);
  if (Failed(hr)) return nullptr;
  IABContainer* container = nullptr;
  hr = object->QueryInterface(IID_IABContainer, reinterpret_cast<void**>(&container));
  object->Release();
  return Failed(hr) ? nullptr : container;
}

BOOL CWKWABook::DeleteEntry(ULONG cbEntryID, LPENTRYID pEntryID) {
  // Deleting needs a container opened for modification, not just with the best access available.
  IABContainer* pab = OpenPAB(MAPI_MODIFY);
  if (!pab) return FALSE;
  // The list only points at the caller's id, which must stay valid until the call returns.
  SBinary one{cbEntryID, reinterpret_cast<LPBYTE>(pEntryID)};
  ENTRYLIST list{1, &one};
  HRESULT hr = pab->DeleteEntries(&list, 0);
  pab->Release();
  return !Failed(hr);
}
