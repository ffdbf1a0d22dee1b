/*
 * Builds a security descriptor and applies its DACL to kernel objects and registry keys. The base
 * class carries no descriptor, so its apply methods do nothing; SecurityEveryone fills one in
 * during construction. A null lpSecurityDescriptor is the shared sign that there is nothing to
 * apply.
 */
#include "devicemonitor/Common/Security.h"

#include <cstdlib>

#include "devicemonitor/Common/Exception.h"
#include "devicemonitor/Common/OsVersion.h"

namespace {
int LastError() { return static_cast<int>(GetLastError()); }
}  // namespace

Security::Security() : isNT_(OsVersion::instance().isNT()) {}

void Security::applyToKernelObject(HANDLE handle) {
  if (!isNT_ || !attributes_.lpSecurityDescriptor) return;
  if (!SetKernelObjectSecurity(handle, DACL_SECURITY_INFORMATION, attributes_.lpSecurityDescriptor))
    THROW_WIN32("Security::doApply() SetKernelObjectSecurity failed ", LastError());
}

bool Security::doApply(HKEY key) {
  if (!isNT_ || !attributes_.lpSecurityDescriptor) return false;
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(attributes_.lpSecurityDescriptor, &present, &dacl, &defaulted))
    THROW_WIN32("Security::doApply() GetSecurityDescriptorDacl failed ", LastError());
  // SetSecurityInfo returns its error code directly, so rc is thrown rather than the thread's last
  // error.
  if (DWORD rc = SetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                 dacl, nullptr);
      rc != ERROR_SUCCESS)
    THROW_WIN32("Security::doApply() SetSecurityInfo failed ", static_cast<int>(rc));
  return true;
}

SecurityEveryone::SecurityEveryone(bool containerInherit) {
  // Leaving here keeps the SID, the ACL and the descriptor pointer null, which the destructor and
  // the apply methods accept.
  if (!isNT_) return;
  constexpr const char* kFailed = "SecurityEveryone::SecurityEveryone() InitializeSecurityDescriptor failed";
  if (!InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION))
    THROW_WIN32(kFailed, LastError());
  setSecurityIdEveryone();
  if (!IsValidSid(everyone_))
    THROW_WIN32("SecurityEveryone::SecurityEveryone() IsValidSid failed", LastError());
  // ACL header, SID, then the ACE's header and access mask: a SID with one sub-authority takes 12
  // bytes, giving 8 + 12 + 8 = 28.
  const DWORD aclSize = 8 + GetLengthSid(everyone_) + 8;
  acl_ = static_cast<PACL>(std::calloc(1, aclSize));
  if (!acl_ || !InitializeAcl(acl_, aclSize, ACL_REVISION)) THROW_WIN32(kFailed, LastError());
  if (!AddAccessAllowedAceEx(acl_, ACL_REVISION, containerInherit ? CONTAINER_INHERIT_ACE : 0,
                             GENERIC_ALL, everyone_))
    THROW_WIN32(kFailed, LastError());
  // The descriptor refers to acl_ instead of copying it, so the ACL must live as long as this
  // object.
  if (!SetSecurityDescriptorDacl(&descriptor_, TRUE, acl_, FALSE)) THROW_WIN32(kFailed, LastError());
  // Set last, once the descriptor is complete.
  attributes_.lpSecurityDescriptor = &descriptor_;
}

SecurityEveryone::~SecurityEveryone() {
  if (everyone_) FreeSid(everyone_);
  std::free(acl_);
}

void SecurityEveryone::setSecurityIdEveryone() {
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone_))
    THROW_WIN32("SecurityEveryone::setSecurityIdEveryone() AllocateAndInitializeSid failed",
                LastError());
}
