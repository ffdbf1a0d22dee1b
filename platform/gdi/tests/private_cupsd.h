// A cupsd of the test's own on a local socket, with queues that print into files of its folder.
// The client side (CUPS_SERVER, CUPS_SERVERROOT for root's lpoptions, HOME for a user's) points
// at it, so no lpoptions outside the test is ever read or written.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vx::gdi::testing {

struct Queue {
  std::string name;
  std::string info;  // the queue's description
  bool is_default = false;
};

class PrivateCupsd {
 public:
  // Starts cupsd in a folder of its own under /tmp (its filters run as lp); empty `error()` on
  // success.
  explicit PrivateCupsd(const std::vector<Queue>& queues);
  ~PrivateCupsd();
  PrivateCupsd(const PrivateCupsd&) = delete;
  PrivateCupsd& operator=(const PrivateCupsd&) = delete;

  const std::string& error() const { return error_; }
  const std::string& dir() const { return dir_; }
  // The file a queue's device writes.
  std::string Output(const std::string& queue) const { return dir_ + "/out/" + queue + ".out"; }
  std::string ErrorLog() const;

 private:
  std::string dir_, error_;
  pid_t pid_ = -1;
};

}  // namespace vx::gdi::testing
