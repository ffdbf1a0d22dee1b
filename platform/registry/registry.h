// The registry: keys and typed values in hives kept as readable text files under the system root.
//
// HKEY_LOCAL_MACHINE lives in machine/registry.txt and HKEY_CURRENT_USER in user/registry.txt;
// HKEY_USERS has a file of its own (machine/users-registry.txt). HKEY_CLASSES_ROOT is
// HKEY_LOCAL_MACHINE\Software\Classes and HKEY_CURRENT_CONFIG is
// HKEY_LOCAL_MACHINE\System\CurrentControlSet\Hardware Profiles\Current. Performance and dynamic
// data are not kept: opening them fails with ERROR_CALL_NOT_IMPLEMENTED.
//
// Key and value names compare without case and keep the case they were created with. Every
// change is atomic and serialised across processes (lock file, fresh re-read, temporary file,
// rename), so concurrent writers never lose each other's values. A hive file that cannot be read
// makes every call on it fail with ERROR_REGISTRY_CORRUPT; it is never overwritten (a program's
// start may put it aside and begin a fresh one: hive_check.h).
//
// Narrow (A) texts are UTF-8, wide (W) texts UTF-16; string values are kept as UTF-16, so sizes
// reported by the W forms count 2-byte units and those of the A forms count UTF-8 bytes. Results
// are system error codes (ERROR_SUCCESS on success).
#pragma once

#include "platform/kernel/kernel.h"
#include "platform/kernel/types.h"

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define HKEY_USERS ((HKEY)(ULONG_PTR)((LONG)0x80000003))
#define HKEY_PERFORMANCE_DATA ((HKEY)(ULONG_PTR)((LONG)0x80000004))
#define HKEY_CURRENT_CONFIG ((HKEY)(ULONG_PTR)((LONG)0x80000005))
#define HKEY_DYN_DATA ((HKEY)(ULONG_PTR)((LONG)0x80000006))

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_RESOURCE_LIST 8
#define REG_QWORD 11
#define REG_QWORD_LITTLE_ENDIAN 11

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_READ 0x20019
#define KEY_EXECUTE 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F
#ifndef MAXIMUM_ALLOWED
#define MAXIMUM_ALLOWED 0x02000000L
#endif

#define REG_OPTION_RESERVED 0x0000
#define REG_OPTION_NON_VOLATILE 0x0000
#define REG_OPTION_VOLATILE 0x0001
#define REG_OPTION_CREATE_LINK 0x0002
#define REG_OPTION_BACKUP_RESTORE 0x0004
#define REG_OPTION_OPEN_LINK 0x0008

#define REG_CREATED_NEW_KEY 0x00000001
#define REG_OPENED_EXISTING_KEY 0x00000002

LONG RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD options, REGSAM access, PHKEY result);
LONG RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD options, REGSAM access, PHKEY result);
LONG RegOpenKeyA(HKEY key, LPCSTR sub_key, PHKEY result);
LONG RegOpenKeyW(HKEY key, LPCWSTR sub_key, PHKEY result);
// `disposition` (optional) receives REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY. Missing
// keys along the path are created too.
LONG RegCreateKeyExA(HKEY key, LPCSTR sub_key, DWORD reserved, LPSTR key_class, DWORD options,
                     REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                     LPDWORD disposition);
LONG RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD reserved, LPWSTR key_class, DWORD options,
                     REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                     LPDWORD disposition);
LONG RegCreateKeyA(HKEY key, LPCSTR sub_key, PHKEY result);
LONG RegCreateKeyW(HKEY key, LPCWSTR sub_key, PHKEY result);
LONG RegCloseKey(HKEY key);
// Only the local machine: a NULL or empty name, or this computer's name. Any other machine gives
// ERROR_BAD_NETPATH.
LONG RegConnectRegistryA(LPCSTR machine, HKEY key, PHKEY result);
LONG RegConnectRegistryW(LPCWSTR machine, HKEY key, PHKEY result);
LONG RegFlushKey(HKEY key);

// A NULL or empty name is the key's default value. With `data` NULL and `data_size` given, the
// size is reported (size probing). A buffer too small gives ERROR_MORE_DATA with the size needed
// in *data_size and the type in *type.
LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD data_size);
LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD data_size);
// String values without a terminator get one.
LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD data_size);
LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD data_size);
// The old forms: the default value (REG_SZ) of a sub-key.
LONG RegQueryValueA(HKEY key, LPCSTR sub_key, LPSTR data, PLONG data_size);
LONG RegQueryValueW(HKEY key, LPCWSTR sub_key, LPWSTR data, PLONG data_size);
LONG RegSetValueA(HKEY key, LPCSTR sub_key, DWORD type, LPCSTR data, DWORD data_size);
LONG RegSetValueW(HKEY key, LPCWSTR sub_key, DWORD type, LPCWSTR data, DWORD data_size);

LONG RegDeleteValueA(HKEY key, LPCSTR name);
LONG RegDeleteValueW(HKEY key, LPCWSTR name);
// Deletes a key without sub-keys (ERROR_ACCESS_DENIED when it has some).
LONG RegDeleteKeyA(HKEY key, LPCSTR sub_key);
LONG RegDeleteKeyW(HKEY key, LPCWSTR sub_key);

// Sub-keys enumerate in name order, values in the order they were first set. Name buffer sizes
// are in characters (A: bytes) and include the terminator on the way in, exclude it on the way
// out; too small gives ERROR_MORE_DATA. Past the end: ERROR_NO_MORE_ITEMS.
LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD reserved,
                   LPSTR key_class, LPDWORD class_size, LPFILETIME last_write);
LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD name_size, LPDWORD reserved,
                   LPWSTR key_class, LPDWORD class_size, LPFILETIME last_write);
LONG RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD name_size);
LONG RegEnumKeyW(HKEY key, DWORD index, LPWSTR name, DWORD name_size);
LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD reserved,
                   LPDWORD type, LPBYTE data, LPDWORD data_size);
LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD name_size, LPDWORD reserved,
                   LPDWORD type, LPBYTE data, LPDWORD data_size);
LONG RegQueryInfoKeyA(HKEY key, LPSTR key_class, LPDWORD class_size, LPDWORD reserved,
                      LPDWORD sub_keys, LPDWORD max_sub_key_len, LPDWORD max_class_len,
                      LPDWORD values, LPDWORD max_value_name_len, LPDWORD max_value_len,
                      LPDWORD security_descriptor_size, LPFILETIME last_write);
LONG RegQueryInfoKeyW(HKEY key, LPWSTR key_class, LPDWORD class_size, LPDWORD reserved,
                      LPDWORD sub_keys, LPDWORD max_sub_key_len, LPDWORD max_class_len,
                      LPDWORD values, LPDWORD max_value_name_len, LPDWORD max_value_len,
                      LPDWORD security_descriptor_size, LPFILETIME last_write);

#ifdef UNICODE
#define VX_REG_AW(name) name##W
#else
#define VX_REG_AW(name) name##A
#endif
#define RegOpenKeyEx VX_REG_AW(RegOpenKeyEx)
#define RegOpenKey VX_REG_AW(RegOpenKey)
#define RegCreateKeyEx VX_REG_AW(RegCreateKeyEx)
#define RegCreateKey VX_REG_AW(RegCreateKey)
#define RegConnectRegistry VX_REG_AW(RegConnectRegistry)
#define RegQueryValueEx VX_REG_AW(RegQueryValueEx)
#define RegSetValueEx VX_REG_AW(RegSetValueEx)
#define RegQueryValue VX_REG_AW(RegQueryValue)
#define RegSetValue VX_REG_AW(RegSetValue)
#define RegDeleteValue VX_REG_AW(RegDeleteValue)
#define RegDeleteKey VX_REG_AW(RegDeleteKey)
#define RegEnumKeyEx VX_REG_AW(RegEnumKeyEx)
#define RegEnumKey VX_REG_AW(RegEnumKey)
#define RegEnumValue VX_REG_AW(RegEnumValue)
#define RegQueryInfoKey VX_REG_AW(RegQueryInfoKey)
