// Fills a system root with what programs expect to find in the system's own folders: run for
// every fresh test root and by the fax client at each start, for the user's root. Safe to run
// again and cheap when all is there: what is there already is kept.
#pragma once

#include <string>

namespace vx::provision {

// The event sounds in the Windows folder's "media" folder, the scanner source manager
// "TWAIN_32.DLL" in the Windows folder and the address book's library
// and program in the registry (each when its module is found on the module path), and, for an
// installed program, the installation's stock cover pages in the client's all-users data folder.
// Every part is tried; false with `error` set to the first reason when something could not be made.
bool ProvisionRoot(std::string* error = nullptr);

}  // namespace vx::provision
