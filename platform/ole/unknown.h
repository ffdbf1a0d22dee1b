// The base of every COM-shaped interface: interface ids, IUnknown, and reference counting for
// the objects that implement them.
#pragma once

#include <atomic>

#include "platform/kernel/kernel.h"

typedef GUID IID;
typedef GUID CLSID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

#ifndef E_NOINTERFACE
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#endif

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

inline bool IsEqualIID(REFIID a, REFIID b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;

namespace vx::com {

// Reference counting for an object implementing `Interface`; it deletes itself at zero.
template <typename Interface>
class Counted : public Interface {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~Counted() = default;
  // Hands out this object with a new reference.
  HRESULT Give(void** object) {
    AddRef();
    *object = static_cast<IUnknown*>(this);
    return S_OK;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

}  // namespace vx::com
