#include "platform/spooler/tokens.h"

#include <pwd.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "platform/kernel/handle_table.h"

namespace vx::spooler {
namespace {

struct Account {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
};

class TokenObject : public vx::kernel::KernelObject {
 public:
  TokenObject(Account account, TOKEN_TYPE type) : account(std::move(account)), type(type) {}
  const Account account;
  const TOKEN_TYPE type;
};

thread_local std::unique_ptr<Account> t_impersonated;

bool LookUpAccount(const std::string& name, Account& out) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return false;
  out.name = found->pw_name;
  out.uid = found->pw_uid;
  out.gid = found->pw_gid;
  return true;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

BOOL ImpersonatePrintingUser(const std::string& user_name) {
  Account account;
  if (!LookUpAccount(user_name, account)) return Fail(ERROR_NONE_MAPPED);
  t_impersonated = std::make_unique<Account>(account);
  return TRUE;
}

std::string ProcessUserName() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
    return std::to_string(geteuid());
  return found->pw_name;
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
  // This layer starts programs only as the process's own user; a job host that serves other
  // users changes identity before it hosts the monitor.
  if (user->account.uid != geteuid()) return vx::spooler::Fail(ERROR_PRIVILEGE_NOT_HELD);
  return CreateProcessW(application, command_line, process_security, thread_security, inherit_handles,
                        flags, environment, current_directory, startup, info);
}
