// What uidrive and the agent inside a driven program say to each other.
//
// The agent is a hidden top-level window of the driven process, of class kAgentClass, listed in
// the window directory like any other. A request is a WM_COPYDATA sent to it, dwData kRequestTag,
// its bytes "<reply file>\n<verb> <arguments>": the verb acts inside the process (where the
// controls of a window can be found by id) and the answer text, when there is one, is written to
// the reply file. The result is 1 when the request was carried out, 0 when not.
#pragma once

#include <cstdint>

namespace vx::uidrive {

inline constexpr char kAgentClass[] = "VxUiDriveAgent";
inline constexpr uint32_t kRequestTag = 0x44555856;  // "VXUD"
// Set to 1 in a program's environment to start the agent.
inline constexpr char kAgentVariable[] = "VX_UIDRIVE";

}  // namespace vx::uidrive
