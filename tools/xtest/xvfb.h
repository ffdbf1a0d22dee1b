// An X server of a test's own: Xvfb on a display number it picks itself, stopped with the object.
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

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace vx::xtest
