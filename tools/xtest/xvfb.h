// An X server of a test's own: Xvfb on a display number no other test of this suite uses at the
// same time, stopped with the object.
#pragma once

#include <sys/types.h>

#include <string>

namespace vx::xtest {

class Xvfb {
 public:
  Xvfb() = default;
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  ~Xvfb();
  // Starts the server and sets DISPLAY to it. False, with the reason, when Xvfb is missing or does
  // not come up.
  bool Start(std::string* why);
  const std::string& display() const { return display_; }
  pid_t pid() const { return pid_; }

 private:
  // Runs Xvfb on display `number`; true once it accepts clients there.
  bool StartOn(int number);
  void Stop();

  pid_t pid_ = -1;
  int claim_ = -1;  // this process's claim on the display number, held while the server runs
  std::string display_;
};

}  // namespace vx::xtest
