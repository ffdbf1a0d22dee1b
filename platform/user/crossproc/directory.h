// The window directory's files, process identity and socket names.
#pragma once

#include <cstdint>
#include <string>

#include "platform/user/internal.h"

namespace vx::user {

// run/windows: entries of top-level windows and the sockets of the processes that serve them.
std::string WindowDirectory();

// Reads the text of one directory entry (as another process wrote it); false, with `out`
// unchanged, for anything but a whole, well-formed entry.
bool ParseDirectoryEntry(const std::string& text, DirectoryEntry* out);

// A process's start time (clock ticks since boot), which tells a live process from a reused id;
// `alive` is false for an ended or zombie process.
uint64_t ProcessStartTime(DWORD pid, bool* alive);
uint64_t OwnStartTime();
bool ProcessIsAlive(DWORD pid, uint64_t start);

// The socket a process serves its windows on.
std::string SocketPath(DWORD pid, uint64_t start);

// The start time listed for a foreign window (0 when unknown).
uint64_t ForeignStartTime(DWORD handle);

// Removes this process's entries (at exit).
void RemoveOwnEntries();

}  // namespace vx::user
