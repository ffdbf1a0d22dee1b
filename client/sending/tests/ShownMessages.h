// Whether a message of one of the client's strings was shown, by the string's text up to its
// first field.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "client/core/VendrixMessageBox.h"
#include "client/core/tests/ClientFixture.h"

namespace vx::client::testing {

inline bool WasShown(const std::vector<ShownMessage>& shown, UINT textId) {
  const std::string format = LoadResourceString(textId).GetString();
  const std::string head = format.substr(0, std::min(format.find('%'), size_t(20)));
  for (const auto& m : shown)
    if (!head.empty() && m.text.find(head) != std::string::npos) return true;
  return false;
}

}  // namespace vx::client::testing
