// The printing user's identity as a monitor sees it: the spooler runs a job's calls on a thread
// that impersonates the user who printed; the monitor takes that identity (OpenThreadToken,
// DuplicateTokenEx) to start the fax client as that user (CreateProcessAsUserW).
//
// A token names a user account. CreateProcessAsUserW starts a program as the process's own user
// as CreateProcess does; as another user only when the process is root, and then wholly as that
// user (groups too) in that user's session (user_session.h). Otherwise: ERROR_PRIVILEGE_NOT_HELD.
// A program started on the interactive desktop ("Winsta0\Default" in its startup record) needs the
// user's display there: with no DISPLAY in the environment it would get, it would run where nobody
// sees it, so it is not started (ERROR_NO_SUCH_LOGON_SESSION), unless that environment asks for
// no display (VX_DISPLAY=none, as tests and scripts do).
#pragma once

#include <string>

#include "platform/kernel/kernel.h"

#define TOKEN_ASSIGN_PRIMARY 0x0001
#define TOKEN_DUPLICATE 0x0002
#define TOKEN_IMPERSONATE 0x0004
#define TOKEN_QUERY 0x0008
#define TOKEN_ADJUST_DEFAULT 0x0080
#define TOKEN_ALL_ACCESS 0x000F01FF

#ifndef ERROR_NONE_MAPPED
#define ERROR_NONE_MAPPED 1332L  // no account of that name
#endif
#ifndef ERROR_NO_SUCH_LOGON_SESSION
#define ERROR_NO_SUCH_LOGON_SESSION 1312L  // the user has no desktop session to start a program in
#endif

enum SECURITY_IMPERSONATION_LEVEL {
  SecurityAnonymous = 0,
  SecurityIdentification = 1,
  SecurityImpersonation = 2,
  SecurityDelegation = 3,
};
enum TOKEN_TYPE { TokenPrimary = 1, TokenImpersonation = 2 };

// The thread's impersonation token: ERROR_NO_TOKEN when the thread impersonates nobody.
BOOL OpenThreadToken(HANDLE thread, DWORD access, BOOL open_as_self, PHANDLE token);
BOOL DuplicateTokenEx(HANDLE token, DWORD access, LPSECURITY_ATTRIBUTES attributes,
                      SECURITY_IMPERSONATION_LEVEL level, TOKEN_TYPE type, PHANDLE new_token);
// Ends the calling thread's impersonation.
BOOL RevertToSelf();
// Starts `application` with `command_line` as the token's user (see above). The handles in
// `info` are the caller's to close.
BOOL CreateProcessAsUserW(HANDLE token, LPCWSTR application, LPWSTR command_line,
                          LPSECURITY_ATTRIBUTES process_security, LPSECURITY_ATTRIBUTES thread_security,
                          BOOL inherit_handles, DWORD flags, LPVOID environment,
                          LPCWSTR current_directory, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION info);

namespace vx::spooler {

// The spooler's side: the calling thread impersonates `user_name` (an account of this machine)
// until RevertToSelf. FALSE (ERROR_NONE_MAPPED) for an unknown account.
BOOL ImpersonatePrintingUser(const std::string& user_name);
// The account the process runs as.
std::string ProcessUserName();

}  // namespace vx::spooler
