// A client test beside the real server program (ServerOnModems starts sarvane, modemsim and
// tolvexctl in the test's root): the client's resource library and an application object with
// the client's registry key, as faxdesk has them.
#pragma once

#include <memory>

#include "platform/mfc/winapp.h"
#include "server/tests/e2e/ServerOnModems.h"

namespace vx::client::testing {

class ClientBesideServer : public server::testing::ServerOnModems {
 protected:
  void SetUp() override {
    ServerOnModems::SetUp();
    halvyn_ = LoadLibraryA("Halvyn");
    ASSERT_NE(halvyn_, nullptr);
    AfxSetResourceHandle(halvyn_);
    app_ = std::make_unique<CWinApp>("Brindle");
    app_->SetRegistryKey("VendrixFax");
  }
  void TearDown() override {
    vx::user::SetModalTestHook(nullptr);
    app_.reset();
    AfxSetResourceHandle(nullptr);
    if (halvyn_) FreeLibrary(halvyn_);
    ServerOnModems::TearDown();
  }

  HMODULE halvyn_ = nullptr;
  std::unique_ptr<CWinApp> app_;
};

}  // namespace vx::client::testing
