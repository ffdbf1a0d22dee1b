// A resource bundle from outside, read through every reader programs use on it: string tables,
// icon and cursor groups with their images, bitmaps, accelerator tables and version information.
// (The bundle's own layout has a target of its own; here the magic is set so the input's bytes go
// to the readers.) Each reader must refuse or give a well-formed object, never read outside the
// resource.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/modules.h"
#include "platform/kernel/resource_bundle.h"
#include "platform/kernel/resources.h"
#include "platform/user/controls.h"
#include "platform/user/fuzz/fuzz_resource_support.h"
#include "platform/user/icons.h"
#include "platform/user/user.h"
#include "platform/user/version_info.h"

namespace {

using vx::kernel::ResourceId;

// The name as the A functions take it: an integer resource or the text.
LPCSTR NameOf(const ResourceId& id) { return id.is_id() ? MAKEINTRESOURCEA(id.id()) : id.name().c_str(); }

void ReadStrings(HMODULE module, const ResourceId& block) {
  if (!block.is_id() || block.id() == 0) return;
  char narrow[300];
  char16_t wide[300];
  for (UINT i = 0; i < 16; ++i) {
    UINT id = (UINT(block.id()) - 1) * 16 + i;
    int n = LoadStringA(module, id, narrow, sizeof narrow);
    if (n < 0 || n >= int(sizeof narrow) || narrow[n] != '\0') abort();
    n = LoadStringW(module, id, reinterpret_cast<LPWSTR>(wide), 300);
    if (n < 0 || n >= 300) abort();
  }
}

void ReadVersion(const std::string& path) {
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  if (size == 0 || size > (1u << 20)) return;
  std::vector<uint8_t> block(size);
  if (!GetFileVersionInfoA(path.c_str(), handle, size, block.data())) return;
  const char* queries[] = {"\\", "\\VarFileInfo\\Translation", "\\StringFileInfo\\040904B0\\FileVersion",
                           "\\StringFileInfo\\040904E4\\ProductName", "\\StringFileInfo"};
  for (const char* q : queries) {
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), q, &value, &length)) continue;
    const uint8_t* p = static_cast<const uint8_t*>(value);
    if (p < block.data() || p + length > block.data() + block.size()) abort();
    volatile uint8_t sum = 0;
    for (UINT i = 0; i < length; ++i) sum = sum + p[i];
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  std::memcpy(bytes.data(), "VXRESBND", 8);  // never anything LoadLibrary would take for a program
  HMODULE module = vx::user::fuzz::LoadBundle(bytes);
  if (!module) return 0;
  const vx::kernel::ResourceBundle* bundle = vx::kernel::ModuleBundle(module);
  if (!bundle) abort();
  bool has_version = false;
  for (const auto& e : bundle->Entries()) {
    if (!e.type.is_id()) continue;
    LPCSTR name = NameOf(e.name);
    switch (e.type.id()) {
      case 6: ReadStrings(module, e.name); break;
      case 14:
        if (HICON icon = LoadIconA(module, name)) {
          ICONINFO info{};
          if (!GetIconInfo(icon, &info)) abort();
          if (info.hbmColor) DeleteObject(info.hbmColor);
          if (info.hbmMask) DeleteObject(info.hbmMask);
          DestroyIcon(icon);
        }
        break;
      case 12:
        if (HCURSOR cursor = LoadCursorA(module, name)) DestroyCursor(cursor);
        break;
      case 2:
        if (HBITMAP bitmap = LoadBitmapA(module, name)) {
          BITMAP bm{};
          if (!GetObjectA(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) abort();
          DeleteObject(bitmap);
        }
        break;
      case 9:
        if (HACCEL table = LoadAcceleratorsA(module, name)) {
          int count = CopyAcceleratorTableA(table, nullptr, 0);
          if (count < 0) abort();
          std::vector<ACCEL> entries(size_t(count) + 1);
          if (CopyAcceleratorTableA(table, entries.data(), count) != count) abort();
          DestroyAcceleratorTable(table);
        }
        break;
      case 16: has_version = true; break;
      default: break;
    }
  }
  std::string path = bundle->Path();
  if (has_version) ReadVersion(path);
  FreeLibrary(module);
  return 0;
}
