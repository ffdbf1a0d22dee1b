/*
 * Keeps the variables of the user's graphical session in a note and reads them back, and tests
 * whether an X display answers. Writing and reading apply the same value filter, and both depend
 * on DISPLAY: without it nothing is written, and a record read is emptied. Neither of them calls
 * DisplayAnswers, so a reader that needs a live display must ask separately.
 */
#include "platform/kernel/desktop_session.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/kernel/system_root.h"

namespace vx::kernel {
namespace {

bool SafeValue(const std::string& name, const std::string& value) {
  if (value.empty()) return false;
  // These two hold paths, and a relative one would depend on the working folder of whoever reads
  // it.
  if (name == "XAUTHORITY" || name == "XDG_RUNTIME_DIR") return value[0] == '/';
  return true;
}

bool Connects(const std::string& path, bool abstract) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const size_t offset = abstract ? 1 : 0;
  if (path.size() + offset >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  // An abstract name starts with a NUL, already there from the zeroed address, and its length is
  // part of the name, so no closing NUL may be counted. "/tmp/.X11-unix/X0" has 17 characters and
  // makes 18 bytes either way: a leading NUL or a closing one.
  const socklen_t size = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0;
  close(fd);
  return ok;
}

}  // namespace

bool RecordDesktopSession(std::string* why) {
  NoteValues values;
  for (const char* name : kDesktopSessionVariables)
    if (const char* value = std::getenv(name); value && SafeValue(name, value)) values.emplace_back(name, value);
  if (NoteValue(values, "DISPLAY").empty()) {
    if (why) *why = "no DISPLAY";
    return false;
  }
  return WriteNote(RootPath(RootArea::User, kDesktopSessionFile),
                   "The desktop session our programs last started in (written at their start).", values, why);
}

SessionVariables ReadDesktopSession(const std::string& path, uid_t uid) {
  SessionVariables found;
  for (const auto& [name, value] : ReadNote(path, uid))
    for (const char* known : kDesktopSessionVariables)
      if (name == known && SafeValue(name, value)) found.emplace_back(name, value);
  if (NoteValue(found, "DISPLAY").empty()) found.clear();
  return found;
}

bool DisplayAnswers(const std::string& display) {
  const size_t colon = display.rfind(':');
  if (colon == std::string::npos) return false;
  const std::string host = display.substr(0, colon);
  std::string number = display.substr(colon + 1);
  // The screen number is cut off: ":1.0" leaves "1".
  number = number.substr(0, number.find('.'));
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 6)
    return false;
  // A display of another machine (or one reached over TCP) cannot be looked at from here.
  if (!host.empty() && host != "unix") return true;
  const std::string socket = "/tmp/.X11-unix/X" + number;
  // An X server may listen on the socket file, the abstract name or both, so either answer is
  // enough.
  return Connects(socket, false) || Connects(socket, true);
}

}  // namespace vx::kernel
