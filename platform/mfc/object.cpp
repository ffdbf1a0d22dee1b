/*
 * Keeps the list of run-time class records and answers questions of type from it. Static
 * ClassRegistration objects add their records during start-up; FromName then searches the list by
 * name, and Load uses it to turn a record that Store wrote back into a class. Type tests do not
 * need the list: they follow the base pointers from record to record.
 */
#include "platform/mfc/object.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/mfc/archive.h"
#include "platform/mfc/exceptions.h"

namespace {
std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}
std::vector<CRuntimeClass*>& Registry() {
  // Made on first use, because registrations in other source files may run before this file's own
  // statics are set up.
  static std::vector<CRuntimeClass*> classes;
  return classes;
}
}  // namespace

vx::mfc::ClassRegistration::ClassRegistration(CRuntimeClass* record) {
  std::lock_guard<std::mutex> guard(RegistryLock());
  Registry().push_back(record);
}

CRuntimeClass CObject::classCObject = {"CObject", (int)sizeof(CObject), 0xFFFF, nullptr, nullptr};

CRuntimeClass* CObject::GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }
void CObject::Serialize(CArchive&) {}

BOOL CObject::IsKindOf(const CRuntimeClass* cls) const {
  return GetRuntimeClass()->IsDerivedFrom(cls);
}
BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }

CObject* CRuntimeClass::CreateObject() const {
  // IMPLEMENT_DYNAMIC lists a record without a creator, so a class found by name can still give
  // nullptr here.
  if (!m_pfnCreateObject) return nullptr;
  return m_pfnCreateObject();
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  // Starts at the class itself, so a class counts as derived from itself.
  for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
    if (c == base) return TRUE;
  return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(LPCSTR class_name) {
  if (!class_name) return nullptr;
  std::lock_guard<std::mutex> guard(RegistryLock());
  for (CRuntimeClass* c : Registry())
    if (std::strcmp(c->m_lpszClassName, class_name) == 0) return c;
  return nullptr;
}

// Class names in archives are at most 64 bytes; a longer count marks a damaged stream.
static constexpr WORD kMaxStoredClassName = 64;

void CRuntimeClass::Store(CArchive& ar) const {
  size_t length = std::strlen(m_lpszClassName);
  if (length > kMaxStoredClassName) AfxThrowArchiveException(CArchiveException::badClass);
  // The cast keeps the low 16 bits, which drops VERSIONABLE_SCHEMA: 0x80000002 is stored as 2.
  ar << (WORD)m_wSchema << (WORD)length;
  ar.Write(m_lpszClassName, (UINT)length);
}

CRuntimeClass* CRuntimeClass::Load(CArchive& ar, UINT* schema) {
  WORD stored_schema = 0, length = 0;
  ar >> stored_schema >> length;
  *schema = stored_schema;
  // `schema` is already set here, and the name's bytes are left unread in the archive.
  if (length == 0 || length > kMaxStoredClassName) return nullptr;
  char name[kMaxStoredClassName + 1];
  if (ar.Read(name, length) != length) AfxThrowArchiveException(CArchiveException::endOfFile);
  name[length] = '\0';
  return FromName(name);
}
