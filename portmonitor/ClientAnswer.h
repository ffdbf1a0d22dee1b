// The fax client's answer to a file-name request, and the checks a target path must pass before
// the monitor deletes or writes anything there.
//
// The answer is bare bytes: a path and its NUL, possibly in several writes. It must fit the port's
// 264-byte target field with its NUL; anything after the NUL, a missing NUL or an empty path is
// refused. The path must then name a file in the fax client's data folder of the printing user,
// new or the empty one the client reserved for it, short enough for the job-done notice's
// 128-byte field: the monitor writes and deletes files there, so a path from another process is
// never trusted further than that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace peltrane {

inline constexpr size_t kTargetFieldSize = 264;

class AnswerReader {
 public:
  enum Status { kPending, kComplete, kRefused };

  // Takes the next bytes of the answer; returns the status after them.
  Status Take(const uint8_t* data, size_t size);
  Status status() const { return status_; }
  const std::string& path() const { return path_; }  // once complete
  const std::string& error() const { return error_; }  // once refused

 private:
  Status Refuse(std::string why);
  Status status_ = kPending;
  std::string path_;
  std::string error_;
};

// The fax client's data folder of the user the monitor runs for (no trailing '/'): its data root
// in the user's application data folder, found as the client finds it.
std::string ClientDataFolder();

// "" when `path` may be a document's target: absolute, below `data_folder` (no "." or ".."
// component, no empty one), under 128 bytes, no control characters, in a folder that exists with
// no symbolic link between it and `data_folder`, and at the path either nothing or an empty
// regular file (the client's reservation; never a link). Otherwise why not. A '\' counts as a
// separator, as the file calls take it.
std::string CheckTargetPath(const std::string& path, const std::string& data_folder);

// A checked target as the page writers open it: they take only '/', while the client may name its
// files with '\' (the notice still carries the client's own spelling).
std::string TargetWritePath(const std::string& path);

}  // namespace peltrane
