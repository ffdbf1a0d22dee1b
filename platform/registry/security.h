// Security descriptors, SIDs and ACLs as the programs build them, and the calls that apply them
// to registry keys and kernel objects.
//
// On this system a key's or an object's access is the mode of the file that stores it (the
// hive, the named object's file), and every file belongs to the one user who runs the programs.
// So a DACL is checked for shape and then applied as a mode: whatever the DACL grants, the
// owner keeps read and write and everyone else may at most read; nothing becomes writable by
// other accounts. A null DACL ("everyone may open") is applied the same way.
#pragma once

#include "platform/kernel/kernel.h"

struct SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];
};
typedef SID_IDENTIFIER_AUTHORITY* PSID_IDENTIFIER_AUTHORITY;
typedef void* PSID;

#define SECURITY_WORLD_SID_AUTHORITY {{0, 0, 0, 0, 0, 1}}
#define SECURITY_WORLD_RID 0x00000000L

struct ACL {
  BYTE AclRevision;
  BYTE Sbz1;
  WORD AclSize;
  WORD AceCount;
  WORD Sbz2;
};
typedef ACL* PACL;

// The absolute form: 20 bytes on the original 32-bit layout; here the pointers are full width,
// and callers only ever size it with sizeof.
struct SECURITY_DESCRIPTOR {
  BYTE Revision;
  BYTE Sbz1;
  WORD Control;
  PSID Owner;
  PSID Group;
  PACL Sacl;
  PACL Dacl;
};
typedef void* PSECURITY_DESCRIPTOR;

#define SECURITY_DESCRIPTOR_REVISION 1
#define SECURITY_DESCRIPTOR_MIN_LENGTH 20
#define ACL_REVISION 2
#define SE_DACL_PRESENT 0x0004
#define SE_DACL_DEFAULTED 0x0008

#define OBJECT_INHERIT_ACE 0x1
#define CONTAINER_INHERIT_ACE 0x2

#define DACL_SECURITY_INFORMATION 0x00000004L
typedef DWORD SECURITY_INFORMATION;

enum SE_OBJECT_TYPE {
  SE_UNKNOWN_OBJECT_TYPE = 0,
  SE_FILE_OBJECT,
  SE_SERVICE,
  SE_PRINTER,
  SE_REGISTRY_KEY,
  SE_LMSHARE,
  SE_KERNEL_OBJECT,
};

BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision);
BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL dacl,
                               BOOL defaulted);
BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, LPBOOL present, PACL* dacl,
                               LPBOOL defaulted);
BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD a0, DWORD a1,
                              DWORD a2, DWORD a3, DWORD a4, DWORD a5, DWORD a6, DWORD a7,
                              PSID* sid);
PVOID FreeSid(PSID sid);
BOOL IsValidSid(PSID sid);
DWORD GetLengthSid(PSID sid);
BOOL InitializeAcl(PACL acl, DWORD size, DWORD revision);
BOOL AddAccessAllowedAce(PACL acl, DWORD revision, DWORD mask, PSID sid);
BOOL AddAccessAllowedAceEx(PACL acl, DWORD revision, DWORD flags, DWORD mask, PSID sid);
// SE_REGISTRY_KEY with an open key handle; DACL_SECURITY_INFORMATION only. Returns an error code.
DWORD SetSecurityInfo(HANDLE handle, SE_OBJECT_TYPE type, SECURITY_INFORMATION info, PSID owner,
                      PSID group, PACL dacl, PACL sacl);
// A named kernel object or a file opened by CreateFile.
BOOL SetKernelObjectSecurity(HANDLE handle, SECURITY_INFORMATION info,
                             PSECURITY_DESCRIPTOR descriptor);

namespace vx::registry {
// The mode a file takes when created with or set to a descriptor: never writable by others.
constexpr unsigned kSharedReadMode = 0644;
// Removes write access for group and others from a file; false when the file cannot be changed.
bool KeepOwnerWritableOnly(const char* path);
}  // namespace vx::registry
