/*
 * Turns a user name or uid into an account, and an account into the environment its programs need.
 * FindUserSession does the main work: it combines account data, a few of this process's own
 * variables, what logind reports and the record left by the user's programs, checking who owns a
 * folder or socket before relying on its path. Its result feeds either BecomeUser, which replaces
 * the identity and environment of the process, or JoinSessionDisplay, which only fills gaps.
 * FindUserSession has to run before BecomeUser, which clears the variables it reads.
 */
#include "platform/spooler/user_session.h"

#include "platform/kernel/desktop_session.h"

#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <systemd/sd-login.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vx::spooler {
namespace {

using vx::kernel::DisplayAnswers;
using vx::kernel::kDesktopSessionFile;
using vx::kernel::ReadDesktopSession;
using vx::kernel::NoteValue;
using vx::kernel::SessionVariables;

// A null entry means the lookup worked but found nobody. The strings are copied because the entry
// points into the caller's buffer.
bool FromEntry(const passwd* found, UserAccount& out) {
  if (!found) return false;
  out.name = found->pw_name;
  out.home = found->pw_dir ? found->pw_dir : "/";
  out.shell = found->pw_shell && *found->pw_shell ? found->pw_shell : "/bin/sh";
  out.uid = found->pw_uid;
  out.gid = found->pw_gid;
  int count = 32;
  out.groups.assign(count, 0);
  // When the array is too small, getgrouplist fails and puts the needed size in `count`: a user
  // with 40 groups fails at 32, then succeeds at 40. If the second try fails too, only the primary
  // group remains.
  if (getgrouplist(out.name.c_str(), out.gid, out.groups.data(), &count) < 0) {
    out.groups.assign(count, 0);
    if (getgrouplist(out.name.c_str(), out.gid, out.groups.data(), &count) < 0) count = 0;
  }
  // Cuts off the unused slots. They hold 0, which is root's group, and BecomeUser would hand them
  // to setgroups.
  out.groups.resize(count);
  if (out.groups.empty()) out.groups.push_back(out.gid);
  return true;
}

// stat follows symbolic links, so both the type and the owner are those of the link's target.
bool OwnedBy(const std::string& path, uid_t uid, mode_t type) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == type && st.st_uid == uid;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The X display of the user's graphical session: the one logind calls the user's display, else the
// only graphical session the user has. "" when there is none or more than one to choose from.
std::string SessionDisplay(uid_t uid) {
  std::string display;
  char* session = nullptr;
  if (sd_uid_get_display(uid, &session) >= 0 && session) {
    char* value = nullptr;
    if (sd_session_get_display(session, &value) >= 0 && value) display = value;
    std::free(value);
    std::free(session);
    if (!display.empty()) return display;
  }
  char** sessions = nullptr;
  // The 0 asks for inactive sessions as well. On an error `count` is negative, the loop does not
  // run, and freeing the null list does nothing.
  const int count = sd_uid_get_sessions(uid, 0, &sessions);
  std::vector<std::string> found;
  for (int i = 0; i < count; ++i) {
    char* value = nullptr;
    if (sd_session_get_display(sessions[i], &value) >= 0 && value && *value) found.push_back(value);
    std::free(value);
    std::free(sessions[i]);
  }
  std::free(sessions);
  return found.size() == 1 ? found[0] : std::string();
}

}  // namespace

bool LookUpUser(const std::string& name, UserAccount& out) {
  // The strings of `entry` live in this buffer, so FromEntry has to copy them before the function
  // returns. An entry too big for the buffer also gives false.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  return getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) == 0 && FromEntry(found, out);
}

bool LookUpUser(uid_t uid, UserAccount& out) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  return getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && FromEntry(found, out);
}

namespace {

// The record of the user's own programs: in the system root this backend passes on to the user
// (see FindUserSession), else in the user area of the user's home.
SessionVariables RecordedSession(const UserAccount& account, const std::string& root, std::string& path) {
  std::vector<std::string> places;
  if (!root.empty()) places.push_back(root + "/user/" + kDesktopSessionFile);
  places.push_back(account.home + "/.config/vendrix/" + kDesktopSessionFile);
  for (const std::string& place : places) {
    SessionVariables found = ReadDesktopSession(place, account.uid);
    // An empty record moves the search on to the next place; `path` is set only together with a
    // record that was found.
    if (found.empty()) continue;
    path = place;
    return found;
  }
  return {};
}

}  // namespace

UserSession FindUserSession(const UserAccount& account) {
  UserSession session;
  std::vector<std::string>& env = session.environment;
  env = {"HOME=" + account.home, "USER=" + account.name, "LOGNAME=" + account.name, "SHELL=" + account.shell,
         "PATH=/usr/local/bin:/usr/bin:/bin"};
  for (const char* name : {"LANG", "LC_ALL", "TZ"})
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  const char* own_root = std::getenv("VENDRIX_ROOT");
  // A root directory owned by someone else, such as one of root's own when the account is an
  // ordinary user, becomes "" and is neither searched for the record nor passed on.
  const std::string root = own_root && *own_root && OwnedBy(own_root, account.uid, S_IFDIR) ? own_root : "";

  std::string record_path;
  // Read even when logind knows the session, since it also supplies the fallback runtime folder
  // and bus, the X authority and the CUPS server.
  const SessionVariables record = RecordedSession(account, root, record_path);
  const std::string recorded_display = NoteValue(record, "DISPLAY");
  std::string runtime = "/run/user/" + std::to_string(account.uid);
  if (!OwnedBy(runtime, account.uid, S_IFDIR)) runtime = NoteValue(record, "XDG_RUNTIME_DIR");
  // Checks ownership again because the path may now come from the record instead of /run/user.
  if (!runtime.empty() && OwnedBy(runtime, account.uid, S_IFDIR)) {
    env.push_back("XDG_RUNTIME_DIR=" + runtime);
  } else {
    runtime.clear();
  }
  if (!runtime.empty() && OwnedBy(runtime + "/bus", account.uid, S_IFSOCK))
    env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtime + "/bus");
  else if (const std::string bus = NoteValue(record, "DBUS_SESSION_BUS_ADDRESS"); !bus.empty())
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus);

  session.display = SessionDisplay(account.uid);
  if (!session.display.empty()) {
    session.found_by = "logind";
  } else if (!recorded_display.empty() && DisplayAnswers(recorded_display)) {
    session.display = recorded_display;
    session.found_by = record_path;
  }
  if (!session.display.empty()) {
    env.push_back("DISPLAY=" + session.display);
    // The authority the user's programs use on that display, else where display managers keep it.
    std::vector<std::string> authorities;
    // The recorded authority file belongs to the recorded display: if logind says ":0" and the
    // record ":1", it is left out.
    if (session.display == recorded_display) authorities.push_back(NoteValue(record, "XAUTHORITY"));
    authorities.push_back("/run/user/" + std::to_string(account.uid) + "/gdm/Xauthority");
    authorities.push_back(account.home + "/.Xauthority");
    for (const std::string& file : authorities)
      if (!file.empty() && Exists(file)) {
        env.push_back("XAUTHORITY=" + file);
        break;
      }
  }
  if (const std::string cups = NoteValue(record, "CUPS_SERVER"); !cups.empty()) env.push_back("CUPS_SERVER=" + cups);
  if (!root.empty()) {
    env.push_back("VENDRIX_ROOT=" + root);
    if (const char* modules = std::getenv("VX_MODULE_PATH")) env.push_back(std::string("VX_MODULE_PATH=") + modules);
  }
  return session;
}

std::vector<std::string> SessionEnvironment(const UserAccount& account) { return FindUserSession(account).environment; }

bool BecomeUser(const UserAccount& account, const UserSession& session, std::string& why) {
  const std::vector<std::string>& env = session.environment;
  // The order matters: setgroups and setgid need the privilege that setuid gives up. The chain
  // stops at the first failure, so errno is that call's, but the steps before it have already
  // taken effect.
  if (setgroups(account.groups.size(), account.groups.data()) != 0 || setgid(account.gid) != 0 ||
      setuid(account.uid) != 0) {
    why = "cannot act as " + account.name + ": " + std::strerror(errno);
    return false;
  }
  // Wholly the user's now, the process may be traced and dumped as the user's own programs are
  // (the kernel stopped that at the change of user; the leak checker of a sanitizer build needs it).
  prctl(PR_SET_DUMPABLE, 1);
  clearenv();
  for (const std::string& entry : env) {
    // Splits at the first '=' only, so DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus keeps
    // "unix:path=/run/user/1000/bus" whole as its value.
    const size_t equals = entry.find('=');
    setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
  }
  // Done after the change of user, so the home folder is entered with the user's own rights; "/"
  // is the fallback.
  if (chdir(account.home.c_str()) != 0 && chdir("/") != 0) {
    why = "no working folder";
    return false;
  }
  return true;
}

void JoinSessionDisplay(const UserSession& session) {
  // A DISPLAY that is set but empty counts as lacking.
  if (session.display.empty() || (std::getenv("DISPLAY") && *std::getenv("DISPLAY"))) return;
  for (const std::string& entry : session.environment) {
    const size_t equals = entry.find('=');
    const std::string name = entry.substr(0, equals);
    // XAUTHORITY is overwritten along with DISPLAY, because an old value would go with another
    // display. The bus and runtime folder are set only if absent; even an empty value keeps its
    // place.
    if (name == "DISPLAY" || name == "XAUTHORITY" || ((name == "DBUS_SESSION_BUS_ADDRESS" || name == "XDG_RUNTIME_DIR") &&
                                                      !std::getenv(name.c_str())))
      setenv(name.c_str(), entry.substr(equals + 1).c_str(), 1);
  }
}

}  // namespace vx::spooler
