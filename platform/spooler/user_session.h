// The account a print job belongs to, and the session its programs run in. The spooler's backend
// runs as root; what it does for a job it does as the user who printed, in that user's session.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vx::spooler {

struct UserAccount {
  std::string name;
  std::string home;
  std::string shell;
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;  // supplementary groups, the primary one included
};

// The account of this machine named `name`; false when there is none.
bool LookUpUser(const std::string& name, UserAccount& out);
bool LookUpUser(uid_t uid, UserAccount& out);

// Where a program of `account` runs: "NAME=value" entries of its home, names and shell, a plain
// PATH, our language and time zone, and its session. systemd-logind names the session where it
// knows it: XDG_RUNTIME_DIR and the session bus when the user has a runtime folder, DISPLAY (and
// XAUTHORITY) of the user's graphical session, or of its only one. Otherwise the record that the
// user's own programs left at their last start on a display (platform/kernel/desktop_session.h)
// names it, when that display still answers. VENDRIX_ROOT and VX_MODULE_PATH stay only when that
// root belongs to the account: everywhere else the user's programs keep their own system root (and
// the record is looked for in that root, else in the user's home).
struct UserSession {
  std::vector<std::string> environment;
  std::string display;  // "" when no graphical session of the user was found
  std::string found_by;  // how the display was found, for the log ("logind", the record's path)
};
UserSession FindUserSession(const UserAccount& account);
std::vector<std::string> SessionEnvironment(const UserAccount& account);

// Makes this whole process `account` for good (groups, group, user), with the session's
// environment and the home folder as working folder. Needs root; false with `why` otherwise.
bool BecomeUser(const UserAccount& account, const UserSession& session, std::string& why);

// Gives this process the display variables of `session` that its environment lacks (a backend
// that runs as the printing user already keeps the rest of its environment).
void JoinSessionDisplay(const UserSession& session);

}  // namespace vx::spooler
