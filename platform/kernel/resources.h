// Resources of a module: texts, dialog templates, menus, bitmaps, icons, version data and our own
// types (FAX_SCRIPT), read from the module's resource bundle in the binary layouts callers expect.
//
// A module is what LoadLibrary returned (a resource bundle by name) or NULL for the program.
// Resource types and names are integer ids (MAKEINTRESOURCE, or "#123") or texts compared
// without case. The data a resource handle gives stays valid while the module is loaded.
#pragma once

#include "platform/kernel/kernel.h"
#include "platform/kernel/types.h"

#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
#ifdef UNICODE
#define MAKEINTRESOURCE MAKEINTRESOURCEW
#else
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#endif

#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_FONTDIR MAKEINTRESOURCE(7)
#define RT_FONT MAKEINTRESOURCE(8)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_MESSAGETABLE MAKEINTRESOURCE(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
#define RT_VERSION MAKEINTRESOURCE(16)
#define RT_DLGINCLUDE MAKEINTRESOURCE(17)
#define RT_ANICURSOR MAKEINTRESOURCE(21)
#define RT_ANIICON MAKEINTRESOURCE(22)
#define RT_HTML MAKEINTRESOURCE(23)
#define RT_MANIFEST MAKEINTRESOURCE(24)

#ifndef MAKELANGID
#define MAKELANGID(primary, sub) ((WORD)((((WORD)(sub)) << 10) | (WORD)(primary)))
#define PRIMARYLANGID(lang) ((WORD)(lang) & 0x3ff)
#define SUBLANGID(lang) ((WORD)(lang) >> 10)
#endif
#ifndef LANG_NEUTRAL
#define LANG_NEUTRAL 0x00
#define LANG_ARABIC 0x01
#define LANG_GERMAN 0x07
#define LANG_ENGLISH 0x09
#define LANG_FRENCH 0x0c
#define LANG_HEBREW 0x0d
#define LANG_JAPANESE 0x11
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_SYS_DEFAULT 0x02
#define SUBLANG_ENGLISH_US 0x01
#endif

// Finds a resource of the module, in the module's language choice (see FindResourceEx for one
// language). Fails with ERROR_RESOURCE_TYPE_NOT_FOUND / ERROR_RESOURCE_NAME_NOT_FOUND, or
// ERROR_INVALID_HANDLE for a module without resources.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
// Note the order: type before name. A language without a resource of its own falls back to its
// primary language, then neutral, then US English.
HRSRC FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language);
HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
// The bytes of a loaded resource; read only.
LPVOID LockResource(HGLOBAL resource);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL resource);

// Copies string `id` into `buffer` (at most max-1 units, cut at a character boundary, then a NUL)
// and returns the units copied; 0 when the string is missing or empty. LoadStringW with max 0
// stores a read-only pointer to the string (not NUL-terminated) in *buffer and returns its length.
int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int max);
int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int max);

#ifdef UNICODE
#define FindResource FindResourceW
#define FindResourceEx FindResourceExW
#define LoadString LoadStringW
#else
#define FindResource FindResourceA
#define FindResourceEx FindResourceExA
#define LoadString LoadStringA
#endif

namespace vx::kernel {
// The language FindResource and LoadString prefer: the user's (GetUserDefaultLangID) unless set
// here; LANG_NEUTRAL goes back to the user's. A language without resources of its own falls back
// to its primary language, then neutral, then US English.
void SetResourceLanguage(WORD language);
WORD ResourceLanguage();
}  // namespace vx::kernel
