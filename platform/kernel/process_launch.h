// Starting a program under another account, for the platform folders that act for a user (the
// spooler starting the fax client as the user who printed). CreateProcess is this with no
// credentials.
#pragma once

#include <sys/types.h>

#include <vector>

#include "platform/kernel/kernel.h"

namespace vx::kernel {

// Who the new program runs as: its user, group and supplementary groups.
struct ProcessCredentials {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
};

// CreateProcessW, with the program running under `credentials` when given (the caller must be
// privileged to change them; the child fails to start otherwise). `environment` is a wide block
// when `flags` holds CREATE_UNICODE_ENVIRONMENT, else a narrow one; null is ours.
BOOL CreateProcessWithCredentials(const ProcessCredentials* credentials, LPCWSTR application,
                                  LPWSTR command_line, BOOL inherit_handles, DWORD flags,
                                  LPVOID environment, LPCWSTR current_directory,
                                  LPSTARTUPINFOW startup, LPPROCESS_INFORMATION info);

}  // namespace vx::kernel
