// Descriptors, SIDs and ACLs kept in their documented byte layouts, applied as file modes.
#include "platform/registry/security.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "platform/kernel/errors.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/kernel.h"
#include "platform/registry/handles.h"
#include "platform/registry/store.h"

namespace {

// A SID: revision 1, sub-authority count, 6-byte authority, then the sub-authorities.
constexpr BYTE kSidRevision = 1;
// Upper bound for a SID that is read. AllocateAndInitializeSid builds at most 8, since it takes
// the sub-authorities as eight separate arguments.
constexpr BYTE kMaxSubAuthorities = 15;
// Made of bytes only, so it has no padding: 1 + 1 + 6 = 8 bytes, and the sub-authorities start at
// offset 8.
struct SidHeader {
  BYTE Revision;
  BYTE SubAuthorityCount;
  SID_IDENTIFIER_AUTHORITY IdentifierAuthority;
};

// An ACE: type, flags, size, then the mask and the SID.
struct AceHeader {
  BYTE AceType;
  BYTE AceFlags;
  WORD AceSize;
};
constexpr BYTE kAccessAllowedAceType = 0;

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Gives null for a null pointer as well as for a wrong revision, so callers need a single test.
SECURITY_DESCRIPTOR* AsDescriptor(PSECURITY_DESCRIPTOR descriptor) {
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(descriptor);
  return sd && sd->Revision == SECURITY_DESCRIPTOR_REVISION ? sd : nullptr;
}

// Looks at the ACL header only; the entries behind it are checked by the walk in
// AddAccessAllowedAceEx.
bool ValidAcl(const ACL* acl) {
  return acl && acl->AclRevision == ACL_REVISION && acl->AclSize >= sizeof(ACL);
}

}  // namespace

BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision) {
  if (!descriptor) return Fail(ERROR_INVALID_PARAMETER);
  if (revision != SECURITY_DESCRIPTOR_REVISION) return Fail(ERROR_UNKNOWN_REVISION);
  // The caller's block must hold sizeof(SECURITY_DESCRIPTOR) bytes. Zeroing leaves no DACL marked
  // present and all pointers null.
  std::memset(descriptor, 0, sizeof(SECURITY_DESCRIPTOR));
  static_cast<SECURITY_DESCRIPTOR*>(descriptor)->Revision = SECURITY_DESCRIPTOR_REVISION;
  return TRUE;
}

BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL dacl,
                               BOOL defaulted) {
  SECURITY_DESCRIPTOR* sd = AsDescriptor(descriptor);
  if (!sd) return Fail(ERROR_INVALID_SECURITY_DESCR);
  // A null DACL that is marked present is accepted: it is a state of its own, different from
  // having no DACL.
  if (present && dacl && !ValidAcl(dacl)) return Fail(ERROR_INVALID_ACL);
  // Both flags are cleared first so that nothing from an earlier call survives, for example when
  // the DACL is now being removed.
  sd->Control &= ~(SE_DACL_PRESENT | SE_DACL_DEFAULTED);
  if (present) sd->Control |= SE_DACL_PRESENT;
  if (present && defaulted) sd->Control |= SE_DACL_DEFAULTED;
  // Only the pointer is stored, so the ACL must outlive the descriptor.
  sd->Dacl = present ? dacl : nullptr;
  return TRUE;
}

BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, LPBOOL present, PACL* dacl,
                               LPBOOL defaulted) {
  SECURITY_DESCRIPTOR* sd = AsDescriptor(descriptor);
  if (!sd || !present || !dacl || !defaulted) return Fail(ERROR_INVALID_PARAMETER);
  *present = (sd->Control & SE_DACL_PRESENT) ? TRUE : FALSE;
  *dacl = sd->Dacl;
  *defaulted = (sd->Control & SE_DACL_DEFAULTED) ? TRUE : FALSE;
  return TRUE;
}

BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD a0, DWORD a1,
                              DWORD a2, DWORD a3, DWORD a4, DWORD a5, DWORD a6, DWORD a7,
                              PSID* sid) {
  if (!authority || !sid || count == 0 || count > 8) return Fail(ERROR_INVALID_PARAMETER);
  // One sub-authority gives 8 + 4 = 12 bytes, two give 16.
  const size_t size = sizeof(SidHeader) + count * sizeof(DWORD);
  auto* block = static_cast<BYTE*>(std::calloc(1, size));
  if (!block) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  auto* header = reinterpret_cast<SidHeader*>(block);
  header->Revision = kSidRevision;
  header->SubAuthorityCount = count;
  header->IdentifierAuthority = *authority;
  const DWORD parts[8] = {a0, a1, a2, a3, a4, a5, a6, a7};
  std::memcpy(block + sizeof(SidHeader), parts, count * sizeof(DWORD));
  *sid = block;
  return TRUE;
}

// Takes only SIDs from AllocateAndInitializeSid, which come from calloc; null does nothing. The
// null result lets a caller clear its pointer in the same statement.
PVOID FreeSid(PSID sid) {
  std::free(sid);
  return nullptr;
}

BOOL IsValidSid(PSID sid) {
  const auto* header = static_cast<const SidHeader*>(sid);
  return header && header->Revision == kSidRevision &&
         header->SubAuthorityCount <= kMaxSubAuthorities;
}

// An invalid or null SID gives 0, and the last error is not set.
DWORD GetLengthSid(PSID sid) {
  if (!IsValidSid(sid)) return 0;
  return sizeof(SidHeader) + static_cast<const SidHeader*>(sid)->SubAuthorityCount * sizeof(DWORD);
}

BOOL InitializeAcl(PACL acl, DWORD size, DWORD revision) {
  // AclSize is a 16-bit field, hence the upper limit. The size covers the header and all entries
  // to be added later.
  if (!acl || size < sizeof(ACL) || size > 0xFFFF) return Fail(ERROR_INSUFFICIENT_BUFFER);
  if (revision != ACL_REVISION) return Fail(ERROR_INVALID_PARAMETER);
  std::memset(acl, 0, sizeof(ACL));
  acl->AclRevision = ACL_REVISION;
  acl->AclSize = static_cast<WORD>(size);
  return TRUE;
}

BOOL AddAccessAllowedAceEx(PACL acl, DWORD revision, DWORD flags, DWORD mask, PSID sid) {
  if (!ValidAcl(acl) || revision != ACL_REVISION) return Fail(ERROR_INVALID_ACL);
  if (!IsValidSid(sid)) return Fail(ERROR_INVALID_SID);
  // Walk the ACEs already there to find the free space.
  auto* base = reinterpret_cast<BYTE*>(acl);
  size_t used = sizeof(ACL);
  for (WORD i = 0; i < acl->AceCount; ++i) {
    if (used + sizeof(AceHeader) > acl->AclSize) return Fail(ERROR_INVALID_ACL);
    AceHeader header;
    std::memcpy(&header, base + used, sizeof(header));
    // The lower bound keeps the walk moving forward, as an entry of size 0 would never advance it;
    // the upper bound keeps it inside the ACL.
    if (header.AceSize < sizeof(AceHeader) || used + header.AceSize > acl->AclSize)
      return Fail(ERROR_INVALID_ACL);
    used += header.AceSize;
  }
  // With a 12-byte SID this is 4 + 4 + 12 = 20, so an ACL for one such entry needs 8 + 20 = 28
  // bytes.
  const size_t ace_size = sizeof(AceHeader) + sizeof(DWORD) + GetLengthSid(sid);
  // Checked before anything is written, so a full ACL stays unchanged.
  if (used + ace_size > acl->AclSize) return Fail(ERROR_ALLOTTED_SPACE_EXCEEDED);
  AceHeader header{kAccessAllowedAceType, static_cast<BYTE>(flags), static_cast<WORD>(ace_size)};
  std::memcpy(base + used, &header, sizeof(header));
  std::memcpy(base + used + sizeof(header), &mask, sizeof(mask));
  std::memcpy(base + used + sizeof(header) + sizeof(mask), sid, GetLengthSid(sid));
  ++acl->AceCount;
  return TRUE;
}

BOOL AddAccessAllowedAce(PACL acl, DWORD revision, DWORD mask, PSID sid) {
  return AddAccessAllowedAceEx(acl, revision, 0, mask, sid);
}

namespace vx::registry {

bool KeepOwnerWritableOnly(const char* path) {
  struct stat st;
  if (!path || stat(path, &st) != 0) return false;
  // Drops the file type bits, then group and other write: 0666 becomes 0644, while 0600 stays
  // 0600. Nothing is ever added.
  const mode_t wanted = st.st_mode & 07777 & ~static_cast<mode_t>(022);
  // A mode that is already right needs no chmod.
  return wanted == (st.st_mode & 07777) || chmod(path, wanted) == 0;
}

}  // namespace vx::registry

DWORD SetSecurityInfo(HANDLE handle, SE_OBJECT_TYPE type, SECURITY_INFORMATION info, PSID owner,
                      PSID group, PACL dacl, PACL sacl) {
  // The match is exact, so DACL_SECURITY_INFORMATION combined with another flag is refused. Owner,
  // group and sacl are not used.
  if (type != SE_REGISTRY_KEY || info != DACL_SECURITY_INFORMATION) return ERROR_INVALID_PARAMETER;
  if (dacl && !ValidAcl(dacl)) return ERROR_INVALID_ACL;
  vx::registry::KeyRef ref;
  if (LONG rc = vx::registry::ResolveKey(static_cast<HKEY>(handle), &ref); rc != ERROR_SUCCESS)
    return static_cast<DWORD>(rc);
  // The key's rights are its hive file's mode: the hive may be missing until its first write.
  const std::string hive = vx::registry::HivePath(ref.hive);
  struct stat st;
  if (stat(hive.c_str(), &st) != 0) return ERROR_SUCCESS;
  // The mode belongs to the whole file, so this affects every key in the hive, not just the one
  // passed in.
  return vx::registry::KeepOwnerWritableOnly(hive.c_str()) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

BOOL SetKernelObjectSecurity(HANDLE handle, SECURITY_INFORMATION info,
                             PSECURITY_DESCRIPTOR descriptor) {
  // Only the descriptor's revision is checked; its DACL does not influence the resulting mode.
  if (info != DACL_SECURITY_INFORMATION || !AsDescriptor(descriptor))
    return Fail(ERROR_INVALID_PARAMETER);
  std::shared_ptr<vx::kernel::KernelObject> object = vx::kernel::LookupHandle(handle);
  if (!object) return Fail(ERROR_INVALID_HANDLE);
  // Named objects are created private to their user already; a file is narrowed to its owner.
  const std::string path = object->BackingPath();
  // An object without a backing path has no mode to narrow, and the call succeeds.
  if (!path.empty() && !vx::registry::KeepOwnerWritableOnly(path.c_str()))
    return Fail(ERROR_ACCESS_DENIED);
  return TRUE;
}
