// Small notes one program of a user leaves for another: "NAME=value" lines in a file of the
// user's own (the desktop session a program started in, a print that reached no fax program).
// A note is written whole or not at all, readable by its user alone; a reader trusts it only when
// it is a regular file of the expected user that nobody else may write, and no larger than a note.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace vx::kernel {

using NoteValues = std::vector<std::pair<std::string, std::string>>;

// The value of `name` ("" when the note has none).
std::string NoteValue(const NoteValues& values, const std::string& name);

// The lines of a note's text: "NAME=value" each, '#' lines and lines without '=' skipped, the
// first value of a name kept. Values keep no control characters: a line that has one is dropped.
NoteValues ParseNote(const std::string& text);

// Writes `values` (and a first comment line, `comment`) to `path`, mode 0600, replacing what was
// there at once. False with `why` when it cannot.
bool WriteNote(const std::string& path, const std::string& comment, const NoteValues& values,
               std::string* why = nullptr);

// The note at `path` when it is a regular file (not a link) of `uid` that only `uid` may write,
// of at most 8 KiB; empty otherwise.
NoteValues ReadNote(const std::string& path, uid_t uid);

}  // namespace vx::kernel
