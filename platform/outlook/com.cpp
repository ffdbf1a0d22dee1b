/*
 * Allocates length-prefixed strings, clears variants, converts class ids to and from text and
 * starts the contacts application object. A client goes from CLSIDFromProgID, which reads the id's
 * text from the registry and parses it, to CoCreateInstance, which checks the registry for a
 * server entry and makes the object, and then to OleRun, which connects it. The order matters:
 * until OleRun has succeeded the object gives out no namespace. Strings made here go back through
 * SysFreeString, because their block begins before the pointer that callers hold.
 */
#include "platform/outlook/com.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/kernel/text.h"
#include "platform/outlook/outlook.h"
#include "platform/registry/registry.h"

namespace vx::outlook {
// Starts an application object (connects it to the contacts service).
HRESULT RunApplication(IUnknown* object);
}  // namespace vx::outlook

// Null text gives zeroed characters. For "Hi" with length 2 the block takes 4 + 3 * 2 = 10 bytes,
// and the prefix holds 4, which leaves out the terminator.
BSTR SysAllocStringLen(LPCOLESTR text, UINT length) {
  // The length in bytes stands before the characters, and a terminator after them.
  auto* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + (length + 1) * sizeof(OLECHAR)));
  if (!block) return nullptr;
  uint32_t bytes = length * sizeof(OLECHAR);
  std::memcpy(block, &bytes, sizeof bytes);
  auto* chars = reinterpret_cast<OLECHAR*>(block + sizeof(uint32_t));
  if (text) std::memcpy(chars, text, length * sizeof(OLECHAR));
  else std::memset(chars, 0, length * sizeof(OLECHAR));
  chars[length] = 0;
  return chars;
}

BSTR SysAllocString(LPCOLESTR text) {
  if (!text) return nullptr;
  UINT n = 0;
  while (text[n]) ++n;
  return SysAllocStringLen(text, n);
}

void SysFreeString(BSTR text) {
  // The block malloc returned starts four bytes before the characters, and free needs that
  // address.
  if (text) std::free(reinterpret_cast<char*>(text) - sizeof(uint32_t));
}

UINT SysStringLen(BSTR text) {
  if (!text) return 0;
  uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<char*>(text) - sizeof(uint32_t), sizeof bytes);
  return bytes / sizeof(OLECHAR);
}

void VariantInit(VARIANT* value) { std::memset(value, 0, sizeof *value); }

HRESULT VariantClear(VARIANT* value) {
  // A string and an interface pointer are the two kinds released here. The zeroing afterwards
  // leaves VT_EMPTY, so clearing twice does no harm.
  if (value->vt == VT_BSTR) SysFreeString(value->bstrVal);
  if (value->vt == VT_UNKNOWN && value->punkVal) value->punkVal->Release();
  VariantInit(value);
  return S_OK;
}

namespace vx::com {
std::string Narrow(const OLECHAR* text) {
  if (!text) return std::string();
  // The view ends at the first zero character, so a BSTR with a zero inside is cut there.
  std::u16string_view view(text);
  return vx::kernel::Utf16ToUtf8(view);
}
BSTR MakeBstr(const std::string& text) {
  std::u16string wide = vx::kernel::Utf8ToUtf16(text);
  return SysAllocStringLen(wide.c_str(), static_cast<UINT>(wide.size()));
}
}  // namespace vx::com

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
  if (!text || !clsid) return E_INVALIDARG;
  std::string s = vx::com::Narrow(text);
  unsigned a, b, c, d[8];
  char close = 0;
  // The braced form has 32 digits, 4 dashes and 2 braces, 38 characters. The twelfth conversion
  // picks up the closing brace, so text that stops matching earlier gives a lower count.
  if (s.size() != 38 ||
      std::sscanf(s.c_str(), "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x%c", &a, &b, &c, &d[0], &d[1], &d[2], &d[3], &d[4],
                  &d[5], &d[6], &d[7], &close) != 12 ||
      close != '}')
    return CO_E_CLASSSTRING;
  clsid->Data1 = a;
  clsid->Data2 = static_cast<WORD>(b);
  clsid->Data3 = static_cast<WORD>(c);
  for (int i = 0; i < 8; ++i) clsid->Data4[i] = static_cast<BYTE>(d[i]);
  return S_OK;
}

int StringFromGUID2(const GUID& g, OLECHAR* buffer, int size) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", (unsigned)g.Data1, g.Data2,
                g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  // 38 characters and the terminator; a smaller buffer is left untouched and 0 is returned.
  if (size < 39) return 0;
  for (int i = 0; i < 39; ++i) buffer[i] = static_cast<OLECHAR>(text[i]);
  return 39;
}

namespace {

std::string ClassesValue(const std::string& key_path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key_path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::string();
  char value[256] = {};
  // One byte is held back so that the zeroed buffer keeps a terminator. A value that does not fit
  // makes the query fail and reads as empty.
  DWORD size = sizeof value - 1, type = 0;
  LONG rc = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(value), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS && type == REG_SZ ? std::string(value) : std::string();
}

}  // namespace

HRESULT CLSIDFromProgID(LPCOLESTR prog_id, CLSID* clsid) {
  if (!prog_id || !clsid) return E_INVALIDARG;
  std::string text = ClassesValue(vx::com::Narrow(prog_id) + "\\CLSID");
  if (text.empty()) return CO_E_CLASSSTRING;
  return CLSIDFromString(vx::kernel::Utf8ToUtf16(text).c_str(), clsid);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  OLECHAR braced[39];
  StringFromGUID2(clsid, braced, 39);
  std::string server = ClassesValue("CLSID\\" + vx::com::Narrow(braced) + "\\LocalServer32");
  if (server.empty() || !(context & CLSCTX_LOCAL_SERVER) || !IsEqualIID(clsid, CLSID_OutlookApplication))
    return REGDB_E_CLASSNOTREG;
  IUnknown* created = vx::outlook::NewApplication();
  HRESULT hr = created->QueryInterface(iid, object);
  // The new object starts with one reference and a successful QueryInterface adds the caller's.
  // Dropping the first leaves the caller as sole owner, or deletes the object when the interface
  // was refused.
  created->Release();
  return hr;
}

HRESULT OleRun(IUnknown* object) {
  if (!object) return E_INVALIDARG;
  return vx::outlook::RunApplication(object);
}
