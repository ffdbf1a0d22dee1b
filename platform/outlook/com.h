// Automation's strings and variants, and starting a server's class the way a client does: its
// class id from the program id, CoCreateInstance, OleRun.
#pragma once

#include <string>

#include "platform/ole/unknown.h"

typedef char16_t OLECHAR;
typedef OLECHAR* BSTR;
typedef const OLECHAR* LPCOLESTR;
typedef uint16_t VARTYPE;

// A length-prefixed wide string.
BSTR SysAllocString(LPCOLESTR text);
BSTR SysAllocStringLen(LPCOLESTR text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);

#define VT_EMPTY 0
#define VT_I2 2
#define VT_I4 3
#define VT_BSTR 8
#define VT_ERROR 10
#define VT_UNKNOWN 13

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1, wReserved2, wReserved3;
  union {
    int16_t iVal;
    LONG lVal;
    BSTR bstrVal;
    LONG scode;
    IUnknown* punkVal;
  };
};
void VariantInit(VARIANT* value);
HRESULT VariantClear(VARIANT* value);

#define DISP_E_PARAMNOTFOUND ((HRESULT)0x80020004L)
#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005L)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)
#define CO_E_CLASSSTRING ((HRESULT)0x800401F3L)
#define CO_E_SERVER_EXEC_FAILURE ((HRESULT)0x80080005L)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110L)

#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" both ways.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
int StringFromGUID2(const GUID& guid, OLECHAR* buffer, int size);
// HKEY_CLASSES_ROOT "<program id>\CLSID".
HRESULT CLSIDFromProgID(LPCOLESTR prog_id, CLSID* clsid);
// Classes this system serves are made only when HKEY_CLASSES_ROOT "CLSID\{...}\LocalServer32"
// names their server, as setup registers them.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
// Puts a created object into its running state (for the contacts server: connected to the
// desktop's contacts service).
HRESULT OleRun(IUnknown* object);

namespace vx::com {
std::string Narrow(const OLECHAR* text);
// A new BSTR the caller frees.
BSTR MakeBstr(const std::string& text);
}  // namespace vx::com
