// What the scripted modem on the pseudo-terminal expects and answers during the demonstration's
// send: a class 1 modem reaching a fax machine that accepts one page.
#pragma once

#include <string>
#include <vector>

#include "engine/tests/support/PtyModem.h"

namespace vx::demo {

// The far machine's station id, as its CSI carries it.
constexpr const char* kRemoteId = "+1 212 555 1234";

std::vector<engine::testing::ModemStep> OnePageSendConversation(const std::string& dialled);

// The modem's transcript with each line given its T.30 meaning ("> " host to modem, "< " modem
// to host; frames and data in brackets).
std::string ExplainTranscript(const std::string& transcript);

}  // namespace vx::demo
