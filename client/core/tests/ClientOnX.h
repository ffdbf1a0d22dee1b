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
class ClientOnX : public vx::xtest::OnTestDisplay<ClientFixture>, public ::testing::WithParamInterface<Param> {};

}  // namespace vx::client::testing
