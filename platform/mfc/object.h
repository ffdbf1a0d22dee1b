// Run-time class records and the root object of the class framework.
//
// Each class that takes part declares itself with DECLARE_DYNAMIC (type test), DECLARE_DYNCREATE
// (also created by name) or DECLARE_SERIAL (also stored in and loaded from archives), and defines
// the record with the matching IMPLEMENT_ macro. Records of creatable classes are listed so an
// archive can find a class by the name it stored.
#pragma once

#include "platform/kernel/types.h"

class CObject;
class CArchive;

// A schema number with this bit set lets a class load older schemas itself (GetObjectSchema).
#define VERSIONABLE_SCHEMA (0x80000000)

struct CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;  // 0xFFFF for classes that are not serial
  CObject* (*m_pfnCreateObject)();
  CRuntimeClass* m_pBaseClass;

  CObject* CreateObject() const;
  BOOL IsDerivedFrom(const CRuntimeClass* base) const;
  // A listed (creatable) class by its exact name, or nullptr.
  static CRuntimeClass* FromName(LPCSTR class_name);
  // The class record as archives hold it: WORD schema, WORD name length, the name's bytes.
  void Store(CArchive& ar) const;
  // Reads a stored record and finds the listed class; nullptr when the name is unknown or
  // malformed. `schema` receives the stored schema.
  static CRuntimeClass* Load(CArchive& ar, UINT* schema);
};

namespace vx::mfc {
// Lists a class record so archives and FromName find it (done by the IMPLEMENT_ macros).
struct ClassRegistration {
  explicit ClassRegistration(CRuntimeClass* record);
};
}  // namespace vx::mfc

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                 \
 public:                                            \
  static CRuntimeClass class##class_name;           \
  static CRuntimeClass* GetThisClass() { return &class##class_name; } \
  CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

#define DECLARE_SERIAL(class_name)  \
  DECLARE_DYNCREATE(class_name)     \
  friend CArchive& operator>>(CArchive& ar, class_name*& object);

#define VX_IMPLEMENT_RUNTIMECLASS(class_name, base_name, schema, creator)                       \
  CRuntimeClass class_name::class##class_name = {#class_name, (int)sizeof(class_name), schema, \
                                                 creator, RUNTIME_CLASS(base_name)};            \
  CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }     \
  static ::vx::mfc::ClassRegistration vx_class_registration_##class_name(RUNTIME_CLASS(class_name));

#define IMPLEMENT_DYNAMIC(class_name, base_name) \
  VX_IMPLEMENT_RUNTIMECLASS(class_name, base_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_name)                     \
  CObject* class_name::CreateObject() { return new class_name; }       \
  VX_IMPLEMENT_RUNTIMECLASS(class_name, base_name, 0xFFFF, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_name, schema)                                  \
  CObject* class_name::CreateObject() { return new class_name; }                         \
  VX_IMPLEMENT_RUNTIMECLASS(class_name, base_name, schema, class_name::CreateObject)     \
  [[maybe_unused]] CArchive& operator>>(CArchive& ar, class_name*& object) {             \
    object = static_cast<class_name*>(ar.ReadObject(RUNTIME_CLASS(class_name)));         \
    return ar;                                                                           \
  }

class CObject {
 public:
  virtual ~CObject() = default;
  virtual CRuntimeClass* GetRuntimeClass() const;
  virtual void Serialize(CArchive& ar);
  virtual void AssertValid() const {}

  BOOL IsKindOf(const CRuntimeClass* cls) const;
  BOOL IsSerializable() const;

  static CRuntimeClass classCObject;
  static CRuntimeClass* GetThisClass() { return &classCObject; }

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

// Casts that check the run-time class (nullptr when the object is not of the class).
template <class T>
T* DynamicDowncast(CObject* object) {
  return object && object->IsKindOf(T::GetThisClass()) ? static_cast<T*>(object) : nullptr;
}
#define DYNAMIC_DOWNCAST(class_name, object) DynamicDowncast<class_name>(object)
#define STATIC_DOWNCAST(class_name, object) (static_cast<class_name*>(object))
#define ASSERT(expr) ((void)0)
#define VERIFY(expr) ((void)(expr))
#define ASSERT_VALID(object) ((void)0)
