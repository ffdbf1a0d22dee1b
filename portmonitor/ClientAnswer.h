// The fax client's answer to a file-name request, and the checks a target path must pass before
// the monitor deletes or writes anything there.
//
// The answer is bare bytes: a path and its NUL, possibly in several writes. It must fit the port's
// 264-byte target field with its NUL; anything after the NUL, a missing NUL or an empty path is
// refused. The path must then name a new file in the fax client's data folder of the printing
// user, short enough for the job-done notice's 128-byte field: the monitor writes and deletes
// files there, so a path from another process is never trusted further than that.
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

// The fax client's data folder of the user the monitor runs for (no trailing '/').
std::string ClientDataFolder();

// "" when `path` may be a document's target: absolute, below `data_folder` (no "." or ".."
// component, no empty one), under 128 bytes, no control characters, in a folder that exists, and
// no file there yet. Otherwise why not. A '\' counts as a separator, as the file calls take it.
std::string CheckTargetPath(const std::string& path, const std::string& data_folder);

}  // namespace peltrane
