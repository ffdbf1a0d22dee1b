/*
 * Hands out zeroed memory blocks and remembers which belong together, so that freeing a top block
 * frees what hangs on it. AllocateBuffer starts a top block, AllocateMore hangs others on it, and
 * the Copy helpers fill blocks they get from AllocateMore. Both maps are changed under mutex_.
 * Blocks still held when the last reference is released are freed with the object.
 */
#include "platform/wab/buffers.h"

#include <cstdlib>
#include <cstring>

#include "platform/kernel/text.h"

namespace vx::wab {

WabObject::~WabObject() {
  for (auto& [block, children] : blocks_) {
    for (void* c : children) std::free(c);
    std::free(block);
  }
}

HRESULT WabObject::QueryInterface(REFIID iid, void** object) {
  if (!object) return MAPI_E_INVALID_PARAMETER;
  if (IsEqualIID(iid, IID_IUnknown)) {
    AddRef();
    *object = static_cast<IUnknown*>(this);
    return S_OK;
  }
  *object = nullptr;
  return MAPI_E_INTERFACE_NOT_SUPPORTED;
}

ULONG WabObject::Release() {
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT WabObject::AllocateBuffer(ULONG size, void** buffer) {
  if (!buffer) return MAPI_E_INVALID_PARAMETER;
  *buffer = std::calloc(1, size ? size : 1);
  if (!*buffer) return MAPI_E_NOT_ENOUGH_MEMORY;
  std::lock_guard<std::mutex> lock(mutex_);
  blocks_[*buffer];
  return S_OK;
}

HRESULT WabObject::AllocateMore(ULONG size, void* parent, void** buffer) {
  if (!buffer || !parent) return MAPI_E_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(mutex_);
  // The parent may itself be a hung block; the new one then goes to that block's top, which keeps
  // the tree one level deep. With B hung on A, a request for C under B records A for C, and
  // freeing A frees both.
  auto up = parents_.find(parent);
  void* top = up != parents_.end() ? up->second : parent;
  auto it = blocks_.find(top);
  if (it == blocks_.end()) return MAPI_E_INVALID_PARAMETER;
  *buffer = std::calloc(1, size ? size : 1);
  if (!*buffer) return MAPI_E_NOT_ENOUGH_MEMORY;
  it->second.push_back(*buffer);
  parents_[*buffer] = top;
  return S_OK;
}

ULONG WabObject::FreeBuffer(void* buffer) {
  if (!buffer) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = blocks_.find(buffer);
  if (it == blocks_.end()) return 0;
  for (void* c : it->second) {
    // calloc may hand out this address again, and a stale entry would tie the new block to the old
    // top.
    parents_.erase(c);
    std::free(c);
  }
  blocks_.erase(it);
  std::free(buffer);
  return 0;
}

char* WabObject::CopyString(const std::string& text, void* parent) {
  void* out = nullptr;
  if (FAILED(AllocateMore(static_cast<ULONG>(text.size() + 1), parent, &out))) return nullptr;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return static_cast<char*>(out);
}

char16_t* WabObject::CopyWide(const std::string& text, void* parent) {
  std::u16string wide = vx::kernel::Utf8ToUtf16(text);
  void* out = nullptr;
  if (FAILED(AllocateMore(static_cast<ULONG>((wide.size() + 1) * sizeof(char16_t)), parent, &out))) return nullptr;
  std::memcpy(out, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
  return static_cast<char16_t*>(out);
}

BYTE* WabObject::CopyBytes(const std::string& bytes, void* parent) {
  void* out = nullptr;
  // Empty input still gives a non-null pointer, since AllocateMore allocates at least one byte.
  if (FAILED(AllocateMore(static_cast<ULONG>(bytes.size()), parent, &out))) return nullptr;
  if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
  return static_cast<BYTE*>(out);
}

}  // namespace vx::wab
