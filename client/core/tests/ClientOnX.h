// A client test on an X server of its own: the display is started before each case and closed
// after it; without Xvfb the case is skipped.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "client/core/tests/ClientFixture.h"
#include "tools/xtest/test_display.h"
#include "tools/xtest/x_matches_surface.h"
#include "tools/xtest/xvfb.h"

namespace vx::client::testing {

template <class Param>
class ClientOnX : public ClientFixture, public ::testing::WithParamInterface<Param> {
 protected:
  void SetUp() override {
    std::string why;
    dpy_ = vx::xtest::StartTestDisplay(xvfb_, &why);
    if (!dpy_) GTEST_SKIP() << why;
  }
  void TearDown() override {
    if (dpy_) XCloseDisplay(dpy_);
  }
  vx::xtest::Xvfb xvfb_;
  Display* dpy_ = nullptr;
};

}  // namespace vx::client::testing
