// What a client test stands on: the application object with the client's settings key, the
// resource library as the resource handle, and the modal windows it shows, recorded.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/mfc/winapp.h"
#include "platform/user/user.h"

namespace vx::client::testing {

// Handles every message waiting for this thread's windows.
inline void PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

struct ShownMessage {
  std::string caption;
  std::string text;
};

class ClientFixture : public ::testing::Test {
 protected:
  ClientFixture() : app_("Brindle") {
    app_.SetRegistryKey("VendrixFax");
    resources_ = LoadLibraryA("Halvyn");
    AfxSetResourceHandle(resources_);
    vx::user::SetModalTestHook([this](const vx::user::ModalRequest& r) -> std::optional<int> {
      // No help pages are installed for tests: Help says so in a box of its own.
      if (r.kind == vx::user::ModalRequest::Kind::MessageBox && r.text.find("No help is installed") != std::string::npos) {
        ++helpBoxes_;
        return IDOK;
      }
      if (r.kind != vx::user::ModalRequest::Kind::Dialog) return std::nullopt;
      HWND dlg = vx::user::CurrentModalDialog();
      char caption[256] = {}, text[512] = {};
      GetWindowTextA(dlg, caption, sizeof caption);
      GetDlgItemTextA(dlg, 1006, text, sizeof text);
      shown_.push_back({caption, text});
      return onModal ? onModal(dlg) : IDCANCEL;
    });
  }
  ~ClientFixture() override { vx::user::SetModalTestHook(nullptr); }

  std::vector<ShownMessage> shown_;
  int helpBoxes_ = 0;  // "no help is installed" boxes shown
  // Answers (or drives) a modal dialog; IDCANCEL when unset.
  std::function<int(HWND)> onModal;
  CWinApp app_;
  HMODULE resources_ = nullptr;
};

}  // namespace vx::client::testing
