// The user's graphical session as our programs started in it see it: its X display and X
// authority, its session bus, its runtime folder and its print server. Each program of ours that
// opens the display writes them into a small record in the user's area at every start, so that a
// program started for the user from outside the session (the fax printer's backend, which the
// print spooler runs) can show its windows on that display when systemd-logind cannot say where
// the user's session is, as in a container, a remote desktop or an X server started by hand.
//
// The record is "NAME=value" lines of the variables below, in the user area (the system root's
// user folder: ~/.config/vendrix by default) as "desktop-session". It is the user's own file: a
// reader trusts it only when the user owns it and nobody else may write it.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/kernel/user_notes.h"

namespace vx::kernel {

inline constexpr char kDesktopSessionFile[] = "desktop-session";

// The variables a record keeps, in the order it keeps them.
inline constexpr const char* kDesktopSessionVariables[] = {"DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS",
                                                           "XDG_RUNTIME_DIR", "CUPS_SERVER"};

using SessionVariables = NoteValues;

// Writes this process's session (the variables above that are set) over the user area's record.
// Nothing is written without DISPLAY. False, with `why`, when the record cannot be written.
bool RecordDesktopSession(std::string* why = nullptr);

// The record at `path` as user `uid` left it (a note of `uid`'s, user_notes.h): the known variables
// with values that are safe to hand to a program (no control characters; paths absolute). Empty
// when there is no such note or it names no display.
SessionVariables ReadDesktopSession(const std::string& path, uid_t uid);

// Whether the X display `display` takes connections now: a display of this machine (":N",
// "unix:N", with or without a screen number) whose socket answers. A display on another host
// counts as there; a name that is no display name does not.
bool DisplayAnswers(const std::string& display);

}  // namespace vx::kernel
