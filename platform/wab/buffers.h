// The address-book object's buffers: blocks that callers free with FreeBuffer, and blocks
// allocated "more" onto a parent that go with it.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/wab/mapi.h"

namespace vx::wab {

class WabObject final : public IWABObject {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;
  HRESULT AllocateBuffer(ULONG size, void** buffer) override;
  HRESULT AllocateMore(ULONG size, void* parent, void** buffer) override;
  // Freeing a block that belongs to a parent does nothing: it goes with the parent.
  ULONG FreeBuffer(void* buffer) override;

  // Helpers for the objects that fill buffers.
  char* CopyString(const std::string& text, void* parent);
  char16_t* CopyWide(const std::string& text, void* parent);
  BYTE* CopyBytes(const std::string& bytes, void* parent);

 private:
  ~WabObject();
  std::atomic<ULONG> refs_{1};
  std::mutex mutex_;
  std::map<void*, std::vector<void*>> blocks_;  // a top block and what hangs on it
  std::map<void*, void*> parents_;              // a block hung on another, and its top block
};

}  // namespace vx::wab
