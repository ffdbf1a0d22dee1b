// Fills a system root with what programs expect to find in the system's own folders: run for
// every fresh test root and by the install command for a user's root. Safe to run again: what
// is there already is kept.
#pragma once

#include <string>

namespace vx::provision {

// The event sounds in the Windows folder's "media" folder, the scanner source manager
// "TWAIN_32.DLL" in the Windows folder and the address book's library
// and program in the registry (each when its module is found on the module path). False with
// `error` set when something could not be made.
bool ProvisionRoot(std::string* error = nullptr);

}  // namespace vx::provision
