// Version resources: a module's VS_VERSION_INFO block and the queries on it ("\\" for the fixed
// part, "\\VarFileInfo\\Translation" for the languages, "\\StringFileInfo\\<lang><cp>\\<name>"
// for texts). The A forms give UTF-8 texts.
#pragma once

#include "platform/kernel/types.h"

struct VS_FIXEDFILEINFO {
  DWORD dwSignature;  // 0xFEEF04BD
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};

// The size of the block GetFileVersionInfo fills for a module (a bundle name or a path); 0 when
// it has no version resource.
DWORD GetFileVersionInfoSizeA(LPCSTR module_name, LPDWORD handle);
DWORD GetFileVersionInfoSizeW(LPCWSTR module_name, LPDWORD handle);
BOOL GetFileVersionInfoA(LPCSTR module_name, DWORD handle, DWORD size, LPVOID block);
BOOL GetFileVersionInfoW(LPCWSTR module_name, DWORD handle, DWORD size, LPVOID block);
// `value` points into `block`; `length` counts characters for texts (with the terminator) and
// bytes otherwise.
BOOL VerQueryValueA(LPCVOID block, LPCSTR sub_block, LPVOID* value, PUINT length);
BOOL VerQueryValueW(LPCVOID block, LPCWSTR sub_block, LPVOID* value, PUINT length);
#ifdef UNICODE
#define GetFileVersionInfoSize GetFileVersionInfoSizeW
#define GetFileVersionInfo GetFileVersionInfoW
#define VerQueryValue VerQueryValueW
#else
#define GetFileVersionInfoSize GetFileVersionInfoSizeA
#define GetFileVersionInfo GetFileVersionInfoA
#define VerQueryValue VerQueryValueA
#endif
