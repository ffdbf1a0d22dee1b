/*
 * Keeps small text files of name=value lines. WriteNote builds the whole text and swaps it into
 * place, while ReadNote checks the file before it hands the contents to ParseNote. A file that
 * cannot be opened or does not pass the checks reads as an empty note, without an error.
 */
#include "platform/kernel/user_notes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vx::kernel {
namespace {

// A note is a few short lines; anything much larger is no note of ours.
constexpr off_t kLargestNote = 8192;

// Bytes are taken as unsigned so that UTF-8 text passes; as signed values they would fall below
// 0x20.
bool Printable(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace

std::string NoteValue(const NoteValues& values, const std::string& name) {
  for (const auto& [key, value] : values)
    if (key == name) return value;
  // A missing name and an empty value look the same to the caller.
  return "";
}

NoteValues ParseNote(const std::string& text) {
  NoteValues values;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t equals = line.find('=');
    if (line.empty() || line[0] == '#' || equals == 0 || equals == std::string::npos || !Printable(line)) continue;
    const std::string name = line.substr(0, equals);
    bool seen = false;
    // The first line for a name wins. Just the first equals sign splits, so a=b=c gives the value
    // b=c.
    for (const auto& [key, value] : values) seen = seen || key == name;
    if (!seen) values.emplace_back(name, line.substr(equals + 1));
  }
  return values;
}

bool WriteNote(const std::string& path, const std::string& comment, const NoteValues& values, std::string* why) {
  std::string text = "# " + comment + "\n";
  // Pairs that would not read back as written, such as a value with a line break, are left out
  // silently.
  for (const auto& [name, value] : values)
    if (Printable(name) && Printable(value) && name.find('=') == std::string::npos) text += name + "=" + value + "\n";
  // The process id keeps two writers apart, and staying in the same folder lets rename replace the
  // target in one step.
  const std::string written = path + ".new" + std::to_string(getpid());
  const int fd = open(written.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    if (why) *why = "cannot write " + written + ": " + std::strerror(errno);
    return false;
  }
  const bool all = write(fd, text.data(), text.size()) == ssize_t(text.size());
  close(fd);
  // Whole or not at all: a reader never sees half a note.
  if (!all || rename(written.c_str(), path.c_str()) != 0) {
    if (why) *why = "cannot write " + path + ": " + std::strerror(errno);
    unlink(written.c_str());
    return false;
  }
  return true;
}

NoteValues ReadNote(const std::string& path, uid_t uid) {
  // O_NONBLOCK keeps the open from hanging on a pipe; O_NOFOLLOW refuses a symbolic link at the
  // end of the path.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat st;
  std::string text;
  // Checks the open descriptor, not the path, so the answer holds for the very file that is read.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == uid && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
      st.st_size <= kLargestNote) {
    text.resize(size_t(st.st_size));
    const ssize_t got = read(fd, text.data(), text.size());
    text.resize(got > 0 ? size_t(got) : 0);
  }
  close(fd);
  return ParseNote(text);
}

}  // namespace vx::kernel
