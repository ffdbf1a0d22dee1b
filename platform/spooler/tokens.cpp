/*
 * Carries the identity of the user who printed from a spooler thread to a program started for that
 * user. ImpersonatePrintingUser stores the account in a thread-local slot, OpenThreadToken copies
 * the slot into a token behind a handle, DuplicateTokenEx makes a primary token from it, and
 * CreateProcessAsUserW accepts only that kind. The slot belongs to one thread, so impersonating,
 * opening and reverting have to happen on the same thread. A token, once made, no longer depends
 * on the slot.
 */
#include "platform/spooler/tokens.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <memory>
#include <vector>

extern char** environ;

#include "platform/kernel/handle_table.h"
#include "platform/kernel/process_launch.h"
#include "platform/kernel/text.h"
#include "platform/spooler/user_session.h"

namespace vx::spooler {
namespace {

using Account = UserAccount;

// Holds its own const copy of the account, so a token keeps its user after RevertToSelf or a later
// impersonation on the thread.
class TokenObject : public vx::kernel::KernelObject {
 public:
  TokenObject(Account account, TOKEN_TYPE type) : account(std::move(account)), type(type) {}
  const Account account;
  const TOKEN_TYPE type;
};

thread_local std::unique_ptr<Account> t_impersonated;

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Compares the whole name without regard to case: "WinSta0\Default" matches, a bare "Default" does
// not. No startup record or no desktop name counts as not interactive.
bool OnInteractiveDesktop(const STARTUPINFOW* startup) {
  if (!startup || !startup->lpDesktop) return false;
  std::string desktop = vx::kernel::Utf16ToUtf8(startup->lpDesktop);
  for (char& c : desktop) c = char(std::tolower(static_cast<unsigned char>(c)));
  return desktop == "winsta0\\default";
}

// Whether a program given `variables` ("NAME=value" each) has a display, or was asked to go without.
bool ShowsOrIsHeadless(const std::vector<std::string>& variables) {
  // "DISPLAY=" is 8 characters long, so the size test turns down an empty value: "DISPLAY=:0" (10)
  // counts as a display, "DISPLAY=" does not.
  for (const std::string& v : variables)
    if ((v.rfind("DISPLAY=", 0) == 0 && v.size() > 8) || v == "VX_DISPLAY=none") return true;
  return false;
}

std::vector<std::string> OwnEnvironment() {
  std::vector<std::string> variables;
  for (char** e = environ; *e; ++e) variables.push_back(*e);
  return variables;
}

}  // namespace

BOOL ImpersonatePrintingUser(const std::string& user_name) {
  Account account;
  if (!LookUpUser(user_name, account)) return Fail(ERROR_NONE_MAPPED);
  // Reached only for a known account, so a failed lookup leaves the thread's earlier impersonation
  // in place.
  t_impersonated = std::make_unique<Account>(account);
  return TRUE;
}

std::string ProcessUserName() {
  Account account;
  return LookUpUser(geteuid(), account) ? account.name : std::to_string(geteuid());
}

}  // namespace vx::spooler

using vx::spooler::t_impersonated;
using vx::spooler::TokenObject;

BOOL OpenThreadToken(HANDLE thread, DWORD, BOOL, PHANDLE token) {
  if (!token) return vx::spooler::Fail(ERROR_INVALID_PARAMETER);
  *token = nullptr;
  if (thread != GetCurrentThread()) return vx::spooler::Fail(ERROR_INVALID_HANDLE);
  if (!t_impersonated) return vx::spooler::Fail(ERROR_NO_TOKEN);
  *token = vx::kernel::AddHandle(std::make_shared<TokenObject>(*t_impersonated, TokenImpersonation));
  return *token ? TRUE : FALSE;
}

BOOL DuplicateTokenEx(HANDLE token, DWORD, LPSECURITY_ATTRIBUTES, SECURITY_IMPERSONATION_LEVEL,
                      TOKEN_TYPE type, PHANDLE new_token) {
  if (!new_token) return vx::spooler::Fail(ERROR_INVALID_PARAMETER);
  *new_token = nullptr;
  auto source = vx::kernel::LookupHandleAs<TokenObject>(token);
  if (!source) return FALSE;
  *new_token = vx::kernel::AddHandle(std::make_shared<TokenObject>(source->account, type));
  return *new_token ? TRUE : FALSE;
}

BOOL RevertToSelf() {
  t_impersonated.reset();
  return TRUE;
}

BOOL CreateProcessAsUserW(HANDLE token, LPCWSTR application, LPWSTR command_line,
                          LPSECURITY_ATTRIBUTES process_security, LPSECURITY_ATTRIBUTES thread_security,
                          BOOL inherit_handles, DWORD flags, LPVOID environment,
                          LPCWSTR current_directory, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION info) {
  auto user = vx::kernel::LookupHandleAs<TokenObject>(token);
  if (!user) return FALSE;
  if (user->type != TokenPrimary) return vx::spooler::Fail(ERROR_INVALID_PARAMETER);
  const bool interactive = vx::spooler::OnInteractiveDesktop(startup);
  // Both ids have to match: with effective uid 0 and real uid 1000, a token for 1000 takes the
  // route below, which switches credentials, instead of a plain start.
  if (user->account.uid == geteuid() && user->account.uid == getuid()) {
    if (interactive && !environment && !vx::spooler::ShowsOrIsHeadless(vx::spooler::OwnEnvironment()))
      return vx::spooler::Fail(ERROR_NO_SUCH_LOGON_SESSION);
    return CreateProcessW(application, command_line, process_security, thread_security, inherit_handles,
                          flags, environment, current_directory, startup, info);
  }
  // Another user's program: only root may start one, and it runs wholly as that user (its
  // groups too), in that user's session and home unless the caller says otherwise.
  if (geteuid() != 0) return vx::spooler::Fail(ERROR_PRIVILEGE_NOT_HELD);
  const vx::spooler::Account& account = user->account;
  vx::kernel::ProcessCredentials credentials{account.uid, account.gid, account.groups};
  // Declared outside the branch because `environment` may point into it until the launch at the
  // end.
  std::string block;
  if (!environment) {
    const std::vector<std::string> session = vx::spooler::SessionEnvironment(account);
    if (interactive && !vx::spooler::ShowsOrIsHeadless(session)) return vx::spooler::Fail(ERROR_NO_SUCH_LOGON_SESSION);
    // Each entry ends in a NUL and one more NUL ends the list: A=1 and B=2 become A=1\0B=2\0\0.
    for (const std::string& entry : session) block += entry + '\0';
    block += '\0';
    environment = block.data();
    // The block just built holds char text, not UTF-16, so a Unicode flag from the caller would
    // describe it wrongly.
    flags &= ~CREATE_UNICODE_ENVIRONMENT;
  }
  struct stat st;
  const bool has_home = stat(account.home.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  const std::u16string home = vx::kernel::Utf8ToUtf16(has_home ? account.home : "/");
  return vx::kernel::CreateProcessWithCredentials(&credentials, application, command_line, inherit_handles, flags,
                                                  environment, current_directory ? current_directory : home.c_str(),
                                                  startup, info);
}
