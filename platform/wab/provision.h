// Installs the address book where the client looks for it: the library linked as wab32.dll in
// the system folder and named by HKLM "SOFTWARE\Microsoft\WAB\DLLPath", and the address-book
// program named (with its icon index) by HKLM
// "SOFTWARE\Classes\certificate_wab_auto_file\DefaultIcon".
#pragma once

#include <string>

namespace vx::wab {

inline constexpr const char* kDllPathKey = "SOFTWARE\\Microsoft\\WAB\\DLLPath";
inline constexpr const char* kProgramIconKey = "SOFTWARE\\Classes\\certificate_wab_auto_file\\DefaultIcon";

// False with a reason (when `error` is given) when a link or a key cannot be made. An empty
// program path leaves the program unregistered.
bool ProvisionAddressBook(const std::string& library_path, const std::string& program_path, std::string* error);

}  // namespace vx::wab
